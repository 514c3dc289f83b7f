// Functions for terminated byte strings and paths.

#include <Engine/Utilities/StringUtils.h>

#include <Engine/Diagnostics/Memory.h>

#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

char* StringUtils::Create(void* data, size_t n) {
    char* block = (char*)Memory::Malloc(n + 1);
    if (!block)
        return NULL;
    if (n)
        memcpy(block, data, n);
    block[n] = '\0';
    return block;
}

char* StringUtils::Create(std::string text) {
    return Create((void*)text.data(), text.size());
}

char* StringUtils::Create(Token token) {
    size_t length = token.Length > 0 && token.Start ? (size_t)token.Length : 0;
    return Create(token.Start, length);
}

char* StringUtils::Duplicate(const char* text) {
    if (!text)
        return NULL;
    return Create((void*)text, strlen(text));
}

char* StringUtils::Duplicate(const char* text, size_t max) {
    if (!text)
        return NULL;
    // Only the first max bytes are looked at, so text need not be
    // terminated within them.
    const void* end = memchr(text, '\0', max);
    size_t length = end ? (size_t)((const char*)end - text) : max;
    return Create((void*)text, length);
}

char* StringUtils::Resize(char* text, size_t length) {
    size_t old = text ? strlen(text) : 0;
    char* block = (char*)Memory::Realloc(text, length + 1);
    if (!block)
        return NULL;
    if (old < length)
        memset(block + old, 0, length + 1 - old);
    else
        block[length] = '\0';
    return block;
}

bool StringUtils::StartsWith(const char* text, const char* prefix) {
    if (!text || !prefix)
        return false;
    size_t length = strlen(prefix);
    return strncmp(text, prefix, length) == 0;
}

char* StringUtils::StrCaseStr(const char* haystack, const char* needle) {
    if (!haystack || !needle)
        return NULL;
    if (!*needle)
        return (char*)haystack;
    for (const char* start = haystack; *start; start++) {
        const char* h = start;
        const char* n = needle;
        while (*n && *h && tolower((unsigned char)*h) == tolower((unsigned char)*n)) {
            h++;
            n++;
        }
        if (!*n)
            return (char*)start;
        // The haystack ran out mid-comparison: no later start can fit.
        if (!*h)
            return NULL;
    }
    return NULL;
}

// match(i, j) = the text from i matches the pattern from j, defined as:
//   both at their end: true;
//   text at its end and the pattern at "*" with more after it: false;
//   "*": match(i, j + 1) or match(i + 1, j);
//   "?" over a character, or equal characters: match(i + 1, j + 1);
//   anything else: false.
// "*" is tested before equality so that it stays a wildcard where the text
// itself holds a "*". Computed bottom-up over one row per text position,
// so a pattern of many stars costs length x length steps rather than
// exponential time.
bool StringUtils::WildcardMatch(const char* text, const char* pattern) {
    if (!text || !pattern)
        return false;
    size_t n = strlen(text), m = strlen(pattern);

    uint8 local[512];
    uint8* rows = local;
    if (2 * (m + 1) > sizeof local) {
        rows = (uint8*)Memory::Malloc(2 * (m + 1));
        if (!rows)
            return false;
    }
    uint8* next = rows;        // row i + 1
    uint8* here = rows + m + 1; // row i
    for (size_t i = n + 1; i-- > 0;) {
        unsigned char tc = i < n ? (unsigned char)text[i] : 0;
        for (size_t j = m + 1; j-- > 0;) {
            unsigned char pc = j < m ? (unsigned char)pattern[j] : 0;
            bool match;
            if (!tc && !pc)
                match = true;
            else if (!tc && pc == '*' && j + 1 < m)
                match = false;
            else if (pc == '*')
                match = here[j + 1] || (tc && next[j]);
            else if ((pc == '?' && tc) || pc == tc)
                match = next[j + 1];
            else
                match = false;
            here[j] = match;
        }
        std::swap(here, next);
    }
    bool result = next[0];
    if (rows != local)
        Memory::Free(rows);
    return result;
}

size_t StringUtils::Copy(char* dest, const char* src, size_t size) {
    size_t length = strlen(src);
    if (size) {
        size_t count = length < size - 1 ? length : size - 1;
        memcpy(dest, src, count);
        dest[count] = '\0';
    }
    return length;
}

size_t StringUtils::Concat(char* dest, const char* src, size_t size) {
    size_t srcLength = strlen(src);
    const void* end = memchr(dest, '\0', size);
    if (!end)
        return size + srcLength;
    size_t destLength = (size_t)((const char*)end - dest);
    size_t room = size - destLength - 1;
    size_t count = srcLength < room ? srcLength : room;
    memcpy(dest + destLength, src, count);
    dest[destLength + count] = '\0';
    return destLength + srcLength;
}

bool StringUtils::ToNumber(int* out, const char* text) {
    if (!text)
        return false;
    char* end;
    errno = 0;
    long long value = strtoll(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    *out = (int)value;
    return true;
}

bool StringUtils::ToNumber(int* out, std::string text) {
    return ToNumber(out, text.c_str());
}

bool StringUtils::ToDecimal(double* out, const char* text) {
    if (!text)
        return false;
    char* end;
    errno = 0;
    double value = strtod(text, &end);
    if (*end != '\0')
        return false;
    // ERANGE also marks underflow, which is accepted; only a result that
    // overflowed to an infinity is refused.
    if (errno == ERANGE && std::isinf(value))
        return false;
    *out = value;
    return true;
}

bool StringUtils::ToDecimal(double* out, std::string text) {
    return ToDecimal(out, text.c_str());
}

// The last "/" of path, or without one the last backslash; null for none.
static const char* LastSeparator(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash : strrchr(path, '\\');
}

char* StringUtils::GetPath(const char* path) {
    if (!path)
        return NULL;
    const char* separator = LastSeparator(path);
    if (!separator)
        return NULL;
    return Create((void*)path, (size_t)(separator - path));
}

const char* StringUtils::GetFilename(const char* path) {
    if (!path)
        return NULL;
    const char* separator = LastSeparator(path);
    return separator ? separator + 1 : path;
}

char* StringUtils::GetFilename(char* path) {
    return (char*)GetFilename((const char*)path);
}

const char* StringUtils::GetExtension(const char* path) {
    if (!path)
        return NULL;
    const char* dot = strrchr(path, '.');
    return dot ? dot + 1 : NULL;
}

char* StringUtils::GetExtension(char* path) {
    return (char*)GetExtension((const char*)path);
}

char* StringUtils::ConcatPaths(const char* a, const char* b) {
    if (!a || !b)
        return NULL;
    size_t la = strlen(a), lb = strlen(b);
    bool separated = la && (a[la - 1] == '/' || a[la - 1] == '\\');
    size_t total = la + (separated ? 0 : 1) + lb;
    char* block = (char*)Memory::Malloc(total + 1);
    if (!block)
        return NULL;
    memcpy(block, a, la);
    if (!separated)
        block[la] = '/';
    memcpy(block + total - lb, b, lb);
    block[total] = '\0';
    return block;
}

char* StringUtils::ReplacePathSeparators(const char* path) {
    return ReplacePathSeparatorsInPlace(Duplicate(path));
}

char* StringUtils::ReplacePathSeparatorsInPlace(char* path) {
    if (!path)
        return NULL;
    for (char* c = path; *c; c++) {
        if (*c == '\\')
            *c = '/';
    }
    return path;
}

char* StringUtils::NormalizePath(const char* path) {
    if (!path)
        return NULL;
    if (!*path)
        return Create(std::string());

    bool rooted = path[0] == '/';
    // Kept elements as (start, length) into path; trailing is whether the
    // result ends with a separator (after a "/" at the end, or after an
    // element that "." or ".." removed).
    std::vector<std::pair<const char*, size_t>> kept;
    bool trailing = false;
    const char* c = path;
    while (*c) {
        if (*c == '/') {
            trailing = true;
            c++;
            continue;
        }
        const char* start = c;
        while (*c && *c != '/')
            c++;
        size_t length = (size_t)(c - start);
        bool isDot = length == 1 && start[0] == '.';
        bool isDotDot = length == 2 && start[0] == '.' && start[1] == '.';
        if (isDot) {
            trailing = true;
        }
        else if (isDotDot) {
            bool parentKept = !kept.empty() && !(kept.back().second == 2 && !strncmp(kept.back().first, "..", 2));
            if (parentKept) {
                kept.pop_back();
                trailing = true;
            }
            else if (rooted && kept.empty()) {
                // ".." directly after the root is the root.
                trailing = true;
            }
            else {
                kept.push_back({start, length});
                trailing = false;
            }
        }
        else {
            kept.push_back({start, length});
            trailing = false;
        }
    }
    // A last ".." element keeps no separator after it.
    if (!kept.empty() && kept.back().second == 2 && !strncmp(kept.back().first, "..", 2))
        trailing = false;

    std::string normal;
    if (rooted)
        normal += '/';
    for (size_t i = 0; i < kept.size(); i++) {
        if (i)
            normal += '/';
        normal.append(kept[i].first, kept[i].second);
    }
    if (trailing && !kept.empty())
        normal += '/';
    if (normal.empty())
        normal = ".";

    char* result = Create(normal);
    return ReplacePathSeparatorsInPlace(result);
}
