// The constants and linked globals of the script API, made from
// ScriptConstants.def.

#include <Engine/Bytecode/StandardLibrary/ScriptConstants.h>

#include <Engine/Application.h>
#include <Engine/Audio/AudioManager.h>
#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>
#include <Engine/Input/KeyTable.h>
#include <Engine/Scene.h>

// Each macro turns one line of the definition list into a brace initializer, so the table keeps
// the list's order and every initializer must match the field order of ScriptConstantInfo. Linked
// rows hold the address of an engine variable rather than a copy of its value.
const ScriptConstantInfo ScriptConstants::Entries[] = {
#define CONSTANTS_AFTER(klass) {ScriptConstantInfo::AFTER, #klass, NULL, NATIVE_CLASS_##klass, 0.0f, NULL, NULL},
#define CONSTANT_FAMILY(prefix, summary) {ScriptConstantInfo::FAMILY, prefix, summary, 0, 0.0f, NULL, NULL},
#define CONSTANT_INTEGER(name, value) {ScriptConstantInfo::INTEGER, #name, NULL, (int32)(value), 0.0f, NULL, NULL},
#define CONSTANT_DECIMAL(name, value) {ScriptConstantInfo::DECIMAL, #name, NULL, 0, (float)(value), NULL, NULL},
#define LINKED_INTEGER(name, variable, summary) \
    {ScriptConstantInfo::LINKED_INTEGER, #name, summary, 0, 0.0f, &(variable), NULL},
#define LINKED_DECIMAL(name, variable, summary) \
    {ScriptConstantInfo::LINKED_DECIMAL, #name, summary, 0, 0.0f, NULL, &(variable)},
#include <Engine/Bytecode/StandardLibrary/ScriptConstants.def>
#undef LINKED_DECIMAL
#undef LINKED_INTEGER
#undef CONSTANT_DECIMAL
#undef CONSTANT_INTEGER
#undef CONSTANT_FAMILY
#undef CONSTANTS_AFTER
};

// Counts AFTER and FAMILY rows too: one of each plus three integers gives 5. It must follow the
// table, because the header declares Entries without a bound and sizeof needs the complete array.
const int32 ScriptConstants::Count = (int32)(sizeof Entries / sizeof Entries[0]);
