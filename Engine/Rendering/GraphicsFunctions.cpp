// Slot names and kinds of the back-end operation table, from its one list.

#include <Engine/Rendering/GraphicsFunctions.h>

#define ZAVEL_GFX_NAME(index, kind, result, name, params) #name,
#define ZAVEL_GFX_RESERVED_NAME(index) "Reserved" #index,
const char* const GraphicsFunctions::SlotNames[SLOT_COUNT] = {
    ZAVEL_GRAPHICS_FUNCTIONS(ZAVEL_GFX_NAME, ZAVEL_GFX_RESERVED_NAME)};
#undef ZAVEL_GFX_NAME
#undef ZAVEL_GFX_RESERVED_NAME

#define ZAVEL_GFX_KIND(index, kind, result, name, params) kind,
#define ZAVEL_GFX_RESERVED_KIND(index) GFXSLOT_RESERVED,
const GraphicsSlotKind GraphicsFunctions::SlotKinds[SLOT_COUNT] = {
    ZAVEL_GRAPHICS_FUNCTIONS(ZAVEL_GFX_KIND, ZAVEL_GFX_RESERVED_KIND)};
#undef ZAVEL_GFX_KIND
#undef ZAVEL_GFX_RESERVED_KIND

void* GraphicsFunctions::Slot(int index) const {
    if (index < 0 || index >= SLOT_COUNT)
        return NULL;
    // Every slot is a function pointer of the same size; the record is
    // read as the array of them that its layout checks make it.
    void (*slots[SLOT_COUNT])();
    memcpy(slots, this, sizeof slots);
    return (void*)slots[index];
}
