// The natives of the Ease class: each reads the progress t (an integer is
// taken as a decimal) and gives the engine's curve of that name, which
// clamps t to 0 .. 1 first.

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Math/Ease.h>

namespace {

template <float (*Curve)(float)>
VMValue Eased(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    return DECIMAL_VAL(Curve(LOCAL::GetDecimal(args, 0, threadID)));
}

} // namespace

#define EASE_NATIVE(name)                                               \
    VMValue Ease_##name(int argCount, VMValue* args, uint32 threadID) { \
        return Eased<Ease::name>(argCount, args, threadID);             \
    }
EASE_NATIVE(InSine)
EASE_NATIVE(OutSine)
EASE_NATIVE(InOutSine)
EASE_NATIVE(InQuad)
EASE_NATIVE(OutQuad)
EASE_NATIVE(InOutQuad)
EASE_NATIVE(InCubic)
EASE_NATIVE(OutCubic)
EASE_NATIVE(InOutCubic)
EASE_NATIVE(InQuart)
EASE_NATIVE(OutQuart)
EASE_NATIVE(InOutQuart)
EASE_NATIVE(InQuint)
EASE_NATIVE(OutQuint)
EASE_NATIVE(InOutQuint)
EASE_NATIVE(InExpo)
EASE_NATIVE(OutExpo)
EASE_NATIVE(InOutExpo)
EASE_NATIVE(InCirc)
EASE_NATIVE(OutCirc)
EASE_NATIVE(InOutCirc)
EASE_NATIVE(InBack)
EASE_NATIVE(OutBack)
EASE_NATIVE(InOutBack)
EASE_NATIVE(InElastic)
EASE_NATIVE(OutElastic)
EASE_NATIVE(InOutElastic)
EASE_NATIVE(InBounce)
EASE_NATIVE(OutBounce)
EASE_NATIVE(InOutBounce)
EASE_NATIVE(Triangle)
#undef EASE_NATIVE
