// The natives of the Settings class: the user settings document (the INI
// document the engine read at start-up), its sections and properties read
// and changed, saved, or replaced by another file.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Application.h>
#include <Engine/Bytecode/Values.h>
#include <Engine/TextFormats/INI/INI.h>


// The document the setters change. The engine always has one once it has
// started; without one (a bare script runtime) an empty document is made
// under the settings file name, so that changes are kept.
static INI* Document() {
    if (!Application::Settings)
        Application::Settings = INI::New(Application::SettingsFile);
    return Application::Settings;
}

// A section argument: a section's name, or null for the top section. Any
// other value is reported and then counts as null.
static const char* GetSection(VMValue* args, int index, uint32 threadID) {
    if (IS_NULL(args[index]))
        return NULL;
    return LOCAL::GetString(args, index, threadID);
}

// The section and the key of the natives that name a property; false when
// the key is missing (reported by the getter).
static bool PropertyArguments(VMValue* args, uint32 threadID, const char** section, char** key) {
    *section = GetSection(args, 0, threadID);
    *key = LOCAL::GetString(args, 1, threadID);
    return *key != NULL;
}

// The natives that need the section to be there report its absence.
static bool SectionMustExist(INI* settings, const char* section, uint32 threadID) {
    if (settings && (!section || settings->SectionExists(section)))
        return true;
    THROW_ERROR("Section \"%s\" does not exist.", section ? section : "");
    return false;
}

// ---------------------------------------------------------------- the document

// The natives whose one argument is a path for the application shell.
static VMValue WithPath(int argCount, VMValue* args, uint32 threadID, void (*apply)(const char* path)) {
    CHECK_ARGCOUNT(1);
    char* path = LOCAL::GetString(args, 0, threadID);
    if (path)
        apply(path);
    return NULL_VAL;
}

VMValue Settings_Load(int argCount, VMValue* args, uint32 threadID) {
    return WithPath(argCount, args, threadID, Application::ReloadSettings);
}

VMValue Settings_Save(int argCount, VMValue* args, uint32 threadID) {
    if (argCount > 1) {
        LOCAL::CheckArgCount(argCount, 1, threadID);
        return NULL_VAL;
    }
    if (argCount == 0) {
        Application::SaveSettings();
        return NULL_VAL;
    }
    return WithPath(argCount, args, threadID, Application::SaveSettings);
}

VMValue Settings_SetFilename(int argCount, VMValue* args, uint32 threadID) {
    return WithPath(argCount, args, threadID, Application::SetSettingsFilename);
}

// ---------------------------------------------------------------- getters

// A missing section or key gives null quietly.
VMValue Settings_GetString(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    const char* section;
    char* key;
    bool named = PropertyArguments(args, threadID, &section, &key);
    if (!named || !Application::Settings)
        return NULL_VAL;
    return LOCAL::ReturnString(Application::Settings->GetProperty(section, key));
}

// The typed getters: the document's own reading of the text, then its
// script value; null when the property is missing or its text does not
// read as that type.
template <typename T, bool (INI::*Read)(const char*, const char*, T*), VMValue (*Make)(T)>
static VMValue GetTyped(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    const char* section;
    char* key;
    bool named = PropertyArguments(args, threadID, &section, &key);
    T value;
    if (!named || !Application::Settings || !(Application::Settings->*Read)(section, key, &value))
        return NULL_VAL;
    return Make(value);
}

// Read as a 64-bit float, given as a 32-bit one.
static VMValue NumberValue(double value) {
    return DECIMAL_VAL((float)value);
}
static VMValue IntegerValue(int value) {
    return INTEGER_VAL(value);
}
// "true" and "1" are 1, any other text 0.
static VMValue TruthValue(bool value) {
    return INTEGER_VAL(value);
}

VMValue Settings_GetNumber(int argCount, VMValue* args, uint32 threadID) {
    return GetTyped<double, &INI::GetDecimal, NumberValue>(argCount, args, threadID);
}

VMValue Settings_GetInteger(int argCount, VMValue* args, uint32 threadID) {
    return GetTyped<int, &INI::GetInteger, IntegerValue>(argCount, args, threadID);
}

VMValue Settings_GetBool(int argCount, VMValue* args, uint32 threadID) {
    return GetTyped<bool, &INI::GetBool, TruthValue>(argCount, args, threadID);
}

// ---------------------------------------------------------------- setters

VMValue Settings_SetString(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    const char* section;
    char* key;
    bool named = PropertyArguments(args, threadID, &section, &key);
    char* value = LOCAL::GetString(args, 2, threadID);
    if (named && value && Document())
        Document()->SetString(section, key, value);
    return NULL_VAL;
}

VMValue Settings_SetNumber(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    const char* section;
    char* key;
    bool named = PropertyArguments(args, threadID, &section, &key);
    float value = LOCAL::GetDecimal(args, 2, threadID);
    // "%lf" of a float where it reads back as the same number (1.5 is
    // "1.500000"); the exact digits where it does not (0.0000001).
    char text[Values::NumberTextMax];
    Values::ExactDecimalText(value, text);
    if (named && Document())
        Document()->SetString(section, key, text);
    return NULL_VAL;
}

// A decimal is cut toward zero and held to the 32-bit range; an integer is
// stored as it is (through a float, one above 2^24 would lose its last
// digits).
VMValue Settings_SetInteger(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    const char* section;
    char* key;
    bool named = PropertyArguments(args, threadID, &section, &key);
    int32 value;
    if (IS_ANY_INTEGER(args[2]))
        value = AS_ANY_INTEGER(args[2]);
    else
        value = SaturateCast<int32>(LOCAL::GetDecimal(args, 2, threadID));
    if (named && Document())
        Document()->SetInteger(section, key, value);
    return NULL_VAL;
}

VMValue Settings_SetBool(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    const char* section;
    char* key;
    bool named = PropertyArguments(args, threadID, &section, &key);
    int32 value = LOCAL::GetInteger(args, 2, threadID);
    if (named && Document())
        Document()->SetBool(section, key, value != 0);
    return NULL_VAL;
}

// ---------------------------------------------------------------- sections and properties

VMValue Settings_AddSection(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* name = LOCAL::GetString(args, 0, threadID);
    if (name && Document())
        Document()->AddSection(name);
    return NULL_VAL;
}

VMValue Settings_RemoveSection(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    const char* section = GetSection(args, 0, threadID);
    if (SectionMustExist(Application::Settings, section, threadID))
        Application::Settings->RemoveSection(section);
    return NULL_VAL;
}

VMValue Settings_SectionExists(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NULL_VAL;
    return INTEGER_VAL(Application::Settings && Application::Settings->SectionExists(name));
}

VMValue Settings_GetSectionCount(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::Settings ? Application::Settings->GetSectionCount() : 0);
}

VMValue Settings_PropertyExists(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    const char* section;
    char* key;
    bool named = PropertyArguments(args, threadID, &section, &key);
    if (!named || !SectionMustExist(Application::Settings, section, threadID))
        return NULL_VAL;
    return INTEGER_VAL(Application::Settings->PropertyExists(section, key));
}

VMValue Settings_RemoveProperty(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    const char* section;
    char* key;
    bool named = PropertyArguments(args, threadID, &section, &key);
    if (named && SectionMustExist(Application::Settings, section, threadID))
        Application::Settings->RemoveProperty(section, key);
    return NULL_VAL;
}

VMValue Settings_GetPropertyCount(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    const char* section = GetSection(args, 0, threadID);
    if (!SectionMustExist(Application::Settings, section, threadID))
        return NULL_VAL;
    return INTEGER_VAL(Application::Settings->GetPropertyCount(section));
}
