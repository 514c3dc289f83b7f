// Host folders: existence, creation, the working folder and listings by wildcard.

#include <Engine/Filesystem/Directory.h>

#include <Engine/Utilities/StringUtils.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool Directory::IgnoreListedEntryTypes = false;

bool Directory::Exists(const char* path) {
    if (!path)
        return false;
    DIR* dir = opendir(path);
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

bool Directory::Create(const char* path) {
    return path && mkdir(path, 0777) == 0;
}

bool Directory::GetCurrentWorkingDirectory(char* buffer, size_t size) {
    return buffer && size && getcwd(buffer, size) != NULL;
}

bool Directory::CompareFunction(char* a, char* b) {
    return strcmp(a, b) < 0;
}

namespace {

struct Entry {
    std::string Name;
    bool IsDirectory;
};

} // namespace

// Reads a folder's entries (without "." and "..") in listing order and
// closes it before anything is done with them, so a deep tree does not
// hold one open folder per level.
static bool ReadEntries(const char* path, std::vector<Entry>* entries) {
    DIR* dir = opendir(path);
    if (!dir)
        return false;
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (!strcmp(name, ".") || !strcmp(name, ".."))
            continue;
        unsigned char type = Directory::IgnoreListedEntryTypes ? (unsigned char)DT_UNKNOWN : entry->d_type;
        if (type == DT_UNKNOWN) {
            // lstat, so that a link is a link here too, as the listing
            // would have said; that also keeps link loops out of the
            // recursive listings.
            struct stat info;
            if (fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
                type = DT_DIR;
        }
        entries->push_back({name, type == DT_DIR});
    }
    closedir(dir);
    return true;
}

// "path/name" as a calloc block, exactly as long as needed.
static char* JoinEntry(const char* path, const char* name) {
    size_t size = strlen(path) + 1 + strlen(name) + 1;
    char* joined = (char*)calloc(size, 1);
    if (joined)
        snprintf(joined, size, "%s/%s", path, name);
    return joined;
}

// Longest folder path the listings search, terminator included; a deeper
// folder is not searched (a cut path could name some other folder).
static const size_t SubfolderPathLimit = 4096;

// The folder below path to search next; false when its path would not fit
// the limit. The path is built on the heap: a listing recurses once per
// level, and a tree can be some two thousand levels deep within the limit.
static bool JoinSubfolder(std::string* subfolder, const char* path, const std::string& name) {
    size_t length = strlen(path) + 1 + name.size();
    if (length >= SubfolderPathLimit)
        return false;
    subfolder->assign(path);
    *subfolder += '/';
    *subfolder += name;
    return true;
}

static bool NameMatches(const std::string& name, const char* pattern) {
    return !pattern || StringUtils::WildcardMatch(name.c_str(), pattern);
}

static void ListFiles(std::vector<char*>* list, const char* path, const char* pattern, bool recursive) {
    std::vector<Entry> entries;
    if (!ReadEntries(path, &entries))
        return;
    for (const Entry& entry : entries) {
        if (entry.IsDirectory) {
            std::string subfolder;
            if (recursive && JoinSubfolder(&subfolder, path, entry.Name))
                ListFiles(list, subfolder.c_str(), pattern, true);
        }
        else if (NameMatches(entry.Name, pattern)) {
            if (char* joined = JoinEntry(path, entry.Name.c_str()))
                list->push_back(joined);
        }
    }
}

static void ListDirectories(std::vector<char*>* list, const char* path, const char* pattern, bool recursive) {
    std::vector<Entry> entries;
    if (!ReadEntries(path, &entries))
        return;
    for (const Entry& entry : entries) {
        if (!entry.IsDirectory)
            continue;
        if (NameMatches(entry.Name, pattern)) {
            if (char* joined = JoinEntry(path, entry.Name.c_str()))
                list->push_back(joined);
        }
        std::string subfolder;
        if (recursive && JoinSubfolder(&subfolder, path, entry.Name))
            ListDirectories(list, subfolder.c_str(), pattern, true);
    }
}

void Directory::GetFiles(std::vector<char*>* list, const char* path, const char* pattern, bool recursive) {
    if (path)
        ListFiles(list, path, pattern, recursive);
    // One sort of the whole list orders the entries of every level by
    // their full strings.
    std::sort(list->begin(), list->end(), CompareFunction);
}

std::vector<char*> Directory::GetFiles(const char* path, const char* pattern, bool recursive) {
    std::vector<char*> list;
    GetFiles(&list, path, pattern, recursive);
    return list;
}

void Directory::GetDirectories(std::vector<char*>* list, const char* path, const char* pattern, bool recursive) {
    if (path)
        ListDirectories(list, path, pattern, recursive);
}

std::vector<char*> Directory::GetDirectories(const char* path, const char* pattern, bool recursive) {
    std::vector<char*> list;
    GetDirectories(&list, path, pattern, recursive);
    return list;
}
