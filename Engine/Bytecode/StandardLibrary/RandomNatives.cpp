// The natives of the Random class: the engine's seeded float generator, one
// state for the whole program.

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Math/Random.h>

VMValue Random_SetSeed(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Random::SetSeed(LOCAL::GetInteger(args, 0, threadID));
    return NULL_VAL;
}

VMValue Random_GetSeed(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Random::Seed);
}

VMValue Random_Max(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    return DECIMAL_VAL(Random::Max(LOCAL::GetDecimal(args, 0, threadID)));
}

VMValue Random_Range(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    float min = LOCAL::GetDecimal(args, 0, threadID);
    float max = LOCAL::GetDecimal(args, 1, threadID);
    return DECIMAL_VAL(Random::Range(min, max));
}
