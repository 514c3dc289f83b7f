// The natives of the File class: existence tests and whole-file reads and
// writes of host files, "save://" paths in the user's save folder.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Filesystem/File.h>
#include <Engine/IO/FileStream.h>

// A save path looks where opening it would: in the save folder, and where
// the platform has none (or the file is not there), at the name itself.
VMValue File_Exists(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* path = LOCAL::GetString(args, 0, threadID);
    if (!path)
        return NULL_VAL;
    const char* saveName = FileStream::GetSaveName(path);
    if (!saveName)
        return INTEGER_VAL(File::Exists(path));
    if (!FileStream::IsSafeSaveName(saveName))
        return INTEGER_VAL(0);
    char full[4096];
    bool exists = FileStream::GetSavePath(saveName, full, sizeof full) && File::Exists(full);
    return INTEGER_VAL(exists || File::Exists(saveName));
}

VMValue File_ReadAllText(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* path = LOCAL::GetString(args, 0, threadID);
    if (!path)
        return NULL_VAL;
    return LOCAL::ReturnStreamText(FileStream::NewFromScriptPath(path, FileStream::READ_ACCESS));
}

// 1 only when every byte reached the file; an argument of the wrong type
// gives null, as every native's does, and writes nothing.
VMValue File_WriteAllText(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    char* path = LOCAL::GetString(args, 0, threadID);
    ObjString* text = LOCAL::GetVMString(args, 1, threadID);
    if (!path || !text)
        return NULL_VAL;
    if (!ScriptManager::Lock())
        return INTEGER_VAL(0);
    FileStream* stream = FileStream::NewFromScriptPath(path, FileStream::WRITE_ACCESS);
    bool written = false;
    if (stream) {
        written = stream->WriteAll(text->Chars, text->Length);
        stream->Close();
    }
    ScriptManager::Unlock();
    return INTEGER_VAL(written);
}
