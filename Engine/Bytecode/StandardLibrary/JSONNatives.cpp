// The natives of the JSON class: JSON text turned into script maps, arrays,
// strings and numbers (JSONReader), and script values written back as JSON
// text (JSONWriter).

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/StandardLibrary/JSONReader.h>
#include <Engine/Bytecode/StandardLibrary/JSONWriter.h>

// Text that is not valid JSON gives an empty map, and the reason is
// logged; null only when memory for the reading runs out.
VMValue JSON_Parse(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ObjString* text = LOCAL::GetVMString(args, 0, threadID);
    if (!text || !ScriptManager::Lock())
        return NULL_VAL;
    VMValue value = JSONReader::Read(text->Chars, text->Length);
    ScriptManager::Unlock();
    return value;
}

// A string is given back as it is; anything else as JSON: strings and
// keys escaped, decimals that read back exactly, other objects as strings
// of their descriptions; a container that holds itself, or nests deeper
// than the printer goes, is written as null there.
VMValue JSON_ToString(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 prettyPrint = LOCAL::GetInteger(args, 1, threadID);
    if (IS_STRING(args[0]))
        return args[0];
    if (!ScriptManager::Lock())
        return NULL_VAL;
    ObjString* text = JSONWriter::Write(args[0], prettyPrint != 0);
    ScriptManager::Unlock();
    return text ? OBJECT_VAL(text) : NULL_VAL;
}
