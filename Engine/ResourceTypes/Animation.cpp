// Animation frames: their hitboxes owned and copied with them.
#include <Engine/ResourceTypes/Animation.h>

#include <Engine/Diagnostics/Memory.h>

#include <tuple>

// Every field of a frame, as references, so that copying and swapping
// name each once.
template <typename Frame>
static auto Fields(Frame& f) {
    return std::tie(f.X, f.Y, f.Width, f.Height, f.OffsetX, f.OffsetY, f.SheetNumber, f.Duration, f.ID,
        f.BufferOffset, f.BoxCount, f.Boxes);
}

AnimFrame::AnimFrame(const AnimFrame& other) {
    Fields(*this) = Fields(other);
    // The field copy has just brought over the other frame's Boxes pointer. It must be dropped
    // before SetBoxCount, which frees whatever Boxes holds and would otherwise free the other
    // frame's boxes.
    Boxes = NULL;
    BoxCount = 0;
    if (other.BoxCount > 0 && other.Boxes && SetBoxCount(other.BoxCount))
        memcpy(Boxes, other.Boxes, (size_t)BoxCount * sizeof(CollisionBox));
}

AnimFrame::AnimFrame(AnimFrame&& other) noexcept {
    // The fields start at their defaults, so the swap leaves the other frame without boxes to
    // free.
    Swap(other);
}

// The parameter is already a separate frame, so after the swap its destructor frees the old boxes,
// and self-assignment works too.
AnimFrame& AnimFrame::operator=(AnimFrame other) noexcept {
    Swap(other);
    return *this;
}

void AnimFrame::Swap(AnimFrame& other) noexcept {
    auto mine = Fields(*this);
    auto theirs = Fields(other);
    // Swapping tuples of references exchanges the fields they refer to.
    mine.swap(theirs);
}

AnimFrame::~AnimFrame() {
    Memory::Free(Boxes);
}

bool AnimFrame::SetBoxCount(int32 count) {
    Memory::Free(Boxes);
    Boxes = NULL;
    BoxCount = 0;
    if (count <= 0)
        return true;
    Boxes = (CollisionBox*)Memory::Calloc((size_t)count, sizeof(CollisionBox));
    if (!Boxes)
        return false;
    BoxCount = count;
    return true;
}

void Animation::FreeNames(std::vector<Animation>& animations) {
    for (Animation& animation : animations)
        Memory::Free(animation.Name);
    animations.clear();
}
