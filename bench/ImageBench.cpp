// Image decoding: the engine's PNG loader against libspng's own decode of
// the same 2048 x 2048 RGBA file (both read the file and decode to 8-bit
// RGBA), and the engine's GIF decoder on a 1024 x 1024 file. The inputs are
// made here: smooth gradients with noise, so that they compress about as
// well as game art does.

#include "BenchGame.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/ResourceTypes/ImageFormats/GIF.h>
#include <Engine/ResourceTypes/ImageFormats/PNG.h>

#include <benchmark/benchmark.h>
#include <spng.h>

#include <random>
#include <string>
#include <vector>
#include <unistd.h>

static std::string BenchFile(const char* name) {
    return std::string("/tmp/zavel-bench-") + std::to_string(getpid()) + "-" + name;
}

static void Cleanup() {
    unlink(BenchFile("rgba.png").c_str());
    unlink(BenchFile("image.gif").c_str());
}

static const std::string& PNGFile() {
    static std::string path;
    if (!path.empty())
        return path;
    const uint32 size = 2048;
    std::vector<uint8> rgba(size * size * 4);
    std::mt19937 random(5112);
    for (uint32 y = 0; y < size; y++)
        for (uint32 x = 0; x < size; x++) {
            uint8* p = &rgba[(y * size + x) * 4];
            uint32 noise = random() & 15;
            p[0] = (uint8)(x / 8 + noise);
            p[1] = (uint8)(y / 8 + noise);
            p[2] = (uint8)((x + y) / 16);
            p[3] = (x / 64 + y / 64) % 5 ? 255 : (uint8)(x ^ y);
        }
    path = BenchFile("rgba.png");
    atexit(Cleanup);
    WriteBenchFile(path, EncodePNG(rgba, size, size));
    return path;
}

static const std::string& GIFFile() {
    static std::string path;
    if (!path.empty())
        return path;
    const uint32 size = 1024;
    std::vector<uint32> pixels(size * size);
    std::mt19937 random(5112);
    for (uint32 y = 0; y < size; y++)
        for (uint32 x = 0; x < size; x++)
            pixels[y * size + x] = ((x / 16 + y / 32) & 0xF0) | ((random() & 7) == 0 ? random() & 15 : (x / 64) & 15);
    GIF gif;
    gif.Width = gif.Height = size;
    gif.Data = pixels.data();
    gif.Colors = (uint32*)Memory::Malloc(256 * sizeof(uint32));
    gif.NumPaletteColors = 256;
    for (uint32 i = 0; i < 256; i++)
        gif.Colors[i] = 0xFF000000 | i * 0x010203;
    path = BenchFile("image.gif");
    atexit(Cleanup);
    gif.Save(path.c_str());
    gif.Data = NULL;
    return path;
}

static void BM_PNGLoad(benchmark::State& state) {
    ImageOptions options;
    options.PixelFormat = state.range(0) ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888;
    std::string path = "file://" + PNGFile();
    for (auto _ : state) {
        PNG* png = PNG::Load(path.c_str(), options);
        if (!png) {
            state.SkipWithError("PNG did not load");
            break;
        }
        benchmark::DoNotOptimize(png->Data[1234]);
        Memory::Free(png->Data);
        delete png;
    }
}
// ARGB needs a reorder after decoding; ABGR (OpenGL) takes the bytes as they are.
BENCHMARK(BM_PNGLoad)->ArgName("abgr")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peer: libspng reading the same file, with its default settings, and
// with checksums unchecked as the engine's loader has them.
static void BM_SpngDecode(benchmark::State& state) {
    const std::string& path = PNGFile();
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "rb");
        fseek(file, 0, SEEK_END);
        long length = ftell(file);
        fseek(file, 0, SEEK_SET);
        std::vector<uint8> bytes(length);
        size_t got = fread(bytes.data(), 1, length, file);
        fclose(file);
        spng_ctx* ctx = spng_ctx_new(0);
        if (state.range(0))
            spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);
        spng_set_png_buffer(ctx, bytes.data(), got);
        size_t size = 0;
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
        uint8* out = (uint8*)malloc(size);
        if (spng_decode_image(ctx, out, size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
            state.SkipWithError("libspng did not decode");
        benchmark::DoNotOptimize(out[1234]);
        free(out);
        spng_ctx_free(ctx);
    }
}
BENCHMARK(BM_SpngDecode)->ArgName("crc_unchecked")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_GIFLoad(benchmark::State& state) {
    ImageOptions options;
    options.KeepIndices = state.range(0) != 0;
    std::string path = "file://" + GIFFile();
    for (auto _ : state) {
        GIF* gif = GIF::Load(path.c_str(), options);
        if (!gif) {
            state.SkipWithError("GIF did not load");
            break;
        }
        benchmark::DoNotOptimize(gif->Data[1234]);
        Memory::Free(gif->Data);
        delete gif;
    }
}
// Colour words, then palette indices.
BENCHMARK(BM_GIFLoad)->ArgName("paletted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
