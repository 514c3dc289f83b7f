// The natives of the Directory class: host folders created, tested and
// listed by wildcard pattern.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Filesystem/Directory.h>

#include <vector>

VMValue Directory_Create(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* path = LOCAL::GetString(args, 0, threadID);
    if (!path)
        return NULL_VAL;
    return INTEGER_VAL(Directory::Create(path));
}

VMValue Directory_Exists(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* path = LOCAL::GetString(args, 0, threadID);
    if (!path)
        return NULL_VAL;
    return INTEGER_VAL(Directory::Exists(path));
}

// A listing as a new array of new strings; the listing's own texts (from
// the C library's allocator) are released here.
static VMValue ListingValue(std::vector<char*>& listing) {
    VMValue value = NULL_VAL;
    if (ScriptManager::Lock()) {
        ObjArray* array = NewArray();
        array->Values->reserve(listing.size());
        for (char* path : listing)
            array->Values->push_back(OBJECT_VAL(CopyString(path)));
        value = OBJECT_VAL(array);
        ScriptManager::Unlock();
    }
    for (char* path : listing)
        free(path);
    return value;
}

typedef void (*ListFn)(std::vector<char*>* list, const char* path, const char* pattern, bool recursive);

static VMValue List(int argCount, VMValue* args, uint32 threadID, ListFn list) {
    CHECK_ARGCOUNT(3);
    char* path = LOCAL::GetString(args, 0, threadID);
    char* pattern = LOCAL::GetString(args, 1, threadID);
    int32 recursive = LOCAL::GetInteger(args, 2, threadID);
    // The integer getter gives 0 after its report; a listing would follow.
    if (!path || !pattern || !IS_ANY_INTEGER(args[2]))
        return NULL_VAL;
    std::vector<char*> listing;
    list(&listing, path, pattern, recursive != 0);
    return ListingValue(listing);
}

VMValue Directory_GetFiles(int argCount, VMValue* args, uint32 threadID) {
    return List(argCount, args, threadID, Directory::GetFiles);
}

VMValue Directory_GetDirectories(int argCount, VMValue* args, uint32 threadID) {
    return List(argCount, args, threadID, Directory::GetDirectories);
}
