// The natives of the Object class: whether an entity class has its class
// list yet, and when the class-wide global update runs. None of them makes a
// class list.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/StandardLibrary/SceneArguments.h>

// Object.Loaded(className)
VMValue Object_Loaded(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    return INTEGER_VAL(SceneArguments::FindObjectList(LOCAL::GetString(args, 0, threadID)) != NULL);
}

// Object.SetActivity(className, activity): stored unchecked; values other
// than 1 to 3 mean the global update never runs.
VMValue Object_SetActivity(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ObjectList* list = SceneArguments::FindObjectList(LOCAL::GetString(args, 0, threadID));
    int32 activity = LOCAL::GetInteger(args, 1, threadID);
    if (list)
        list->Activity = activity;
    return NULL_VAL;
}

// Object.GetActivity(className): -1 for a class without a list.
VMValue Object_GetActivity(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ObjectList* list = SceneArguments::FindObjectList(LOCAL::GetString(args, 0, threadID));
    return INTEGER_VAL(list ? list->Activity : -1);
}
