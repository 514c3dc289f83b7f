#ifndef BENCH_BENCHGAME_H
#define BENCH_BENCHGAME_H

// What several benchmarks share: a throw-away game folder that the
// benchmark works in, started as the program starts its scene and script
// runtime, and images encoded as PNG.

#include <Engine/Bytecode/VMThread.h>
#include <Engine/Includes/Standard.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Scene.h>

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// 8-bit RGBA pixels as a PNG file's bytes.
inline std::vector<uint8> EncodePNG(const std::vector<uint8>& rgba, uint32 width, uint32 height) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header = {width, height, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, 0};
    spng_set_ihdr(ctx, &header);
    spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t length = 0;
    int error = 0;
    uint8* bytes = (uint8*)spng_get_png_buffer(ctx, &length, &error);
    spng_ctx_free(ctx);
    std::vector<uint8> png(bytes, bytes + length);
    free(bytes);
    return png;
}

inline void WriteBenchFile(const std::string& path, const std::vector<uint8>& bytes) {
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// A game folder under /tmp with "Scripts" and "Resources" folders: the
// constructor makes it the working directory, lets `fill` write the game's
// files there, and starts the runtime (script errors go to standard error
// and the script goes on); the destructor stops it and removes the folder.
struct BenchGame {
    char Saved[4096];
    std::string Folder;

    template <typename Fill>
    BenchGame(const char* name, Fill fill) {
        std::string pattern = std::string("/tmp/zavel-") + name + "-bench-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        Folder = mkdtemp(buffer.data());
        if (!getcwd(Saved, sizeof Saved) || chdir(Folder.c_str()) != 0)
            abort();
        mkdir("Scripts", 0777);
        mkdir("Resources", 0777);
        fill();
        VMThread::ShowErrorBox = [](const char*, const char* message, bool) {
            fprintf(stderr, "%s\n", message);
            return (int)ERROR_RES_CONTINUE;
        };
        ResourceManager::Init(NULL, NULL);
        Scene::Init();
    }
    ~BenchGame() {
        Scene::Dispose();
        ResourceManager::Dispose();
        if (chdir(Saved) != 0)
            perror("chdir");
        std::string command = "rm -rf '" + Folder + "'";
        if (system(command.c_str()) != 0)
            perror("rm");
    }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;
};

#endif /* BENCH_BENCHGAME_H */
