#ifndef TESTS_TESTUTILS_H
#define TESTS_TESTUTILS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : Name(name) {
        const char* old = getenv(name);
        Had = old != NULL;
        if (Had)
            Old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (Had)
            setenv(Name, Old.c_str(), 1);
        else
            unsetenv(Name);
    }

private:
    const char* Name;
    bool Had;
    std::string Old;
};

// A fresh folder under the test working directory, removed afterwards.
class TempDir {
public:
    TempDir() {
        char pattern[] = "tmp-XXXXXX";
        char* made = mkdtemp(pattern);
        if (made)
            Path = std::string(getcwd(Cwd, sizeof Cwd)) + "/" + made;
    }
    ~TempDir() {
        if (!Path.empty())
            std::system(("rm -rf '" + Path + "'").c_str());
    }
    std::string File(const std::string& name) const { return Path + "/" + name; }
    std::string Path;

private:
    char Cwd[4096];
};

static inline std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The names of the folder's files that end in `ending`, without it, in
// order: the cases of a folder of script files.
static inline std::vector<std::string> FileNamesEndingIn(const std::string& folder, const std::string& ending) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            names.push_back(name.substr(0, name.size() - ending.size()));
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

static inline void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The same, making the folders of the path that are missing first.
static inline void WriteTextFileInFolders(const std::string& path, const std::string& text) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0777);
    WriteTextFile(path, text);
}

// n bytes that do not repeat in short cycles and do not compress: the high
// bytes of a linear congruential sequence from seed.
static inline std::string NoiseBytes(size_t n, uint32_t seed) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = (char)(seed >> 24);
    }
    return bytes;
}

// A script case of a folder of them: NAME.zsl, run by the test, and
// NAME.expected, what it must print. With ZAVEL_UPDATE_EXPECTED set, Check
// writes the expected file anew from what was printed (and still compares
// with the old one, so the run shows what changed).
struct ScriptCase {
    std::string Folder; // ends in "/"
    std::string Name;

    std::string Source() const { return ReadTextFile(Folder + Name + ".zsl"); }
    std::string Expected() const { return ReadTextFile(Folder + Name + ".expected"); }
    // Fails at once for a case without its source, or without its expected
    // output unless it is being written.
    void ExpectFiles() const {
        ASSERT_FALSE(Source().empty()) << Folder << Name << ".zsl";
        ASSERT_TRUE(!Expected().empty() || getenv("ZAVEL_UPDATE_EXPECTED")) << Folder << Name << ".expected";
    }
    void Check(const std::string& printed) const {
        std::string expected = Expected();
        if (getenv("ZAVEL_UPDATE_EXPECTED"))
            WriteTextFile(Folder + Name + ".expected", printed);
        EXPECT_EQ(printed, expected);
    }
};

// Each line appears in the text, in this order.
static inline void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << "\"" << line << "\" missing or out of order in:\n" << text;
        if (found != std::string::npos)
            at = found + line.size();
    }
}

// The scripts ("*.zsl") of a folder below the source tree, by name
// without the ending, sorted.
static inline std::vector<std::string> ScriptNamesIn(const std::string& folder) {
    return FileNamesEndingIn(std::string(ZAVEL_SOURCE_DIR) + "/" + folder, ".zsl");
}

// Folder of the shared test files made by others; tests that need it skip
// with a message when it is absent.
static inline std::string TestDataDir() {
    return ZAVEL_TESTDATA_DIR;
}

#define SKIP_WITHOUT_TESTDATA(sub)                                                           \
    do {                                                                                     \
        if (access((TestDataDir() + "/" + (sub)).c_str(), R_OK) != 0)                        \
            GTEST_SKIP() << "test data folder " << TestDataDir() << "/" << (sub) << " absent"; \
    } while (0)

// The full path of a program on the PATH, empty when it is not there.
static inline std::string FindOnPath(const char* name) {
    const char* path = getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

#endif /* TESTS_TESTUTILS_H */
