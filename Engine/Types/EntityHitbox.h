#ifndef ENGINE_TYPES_ENTITYHITBOX_H
#define ENGINE_TYPES_ENTITYHITBOX_H

#include <Engine/Types/CollisionBox.h>

// An entity's own hitbox: a box of Width by Height centred on the entity's
// position plus the offset. The edge getters give edges relative to the
// position, the offset mirrored when `flip` is set; the setters always move
// one edge of the unflipped box and keep the opposite edge where it was.
struct EntityHitbox {
    float32 Width = 0.0f;
    float32 Height = 0.0f;
    float32 OffsetX = 0.0f;
    float32 OffsetY = 0.0f;

    void Clear() { Width = Height = OffsetX = OffsetY = 0.0f; }

    float32 GetLeft(bool flip) const { return -Width / 2 + (flip ? -OffsetX : OffsetX); }
    float32 GetRight(bool flip) const { return Width / 2 + (flip ? -OffsetX : OffsetX); }
    float32 GetTop(bool flip) const { return -Height / 2 + (flip ? -OffsetY : OffsetY); }
    float32 GetBottom(bool flip) const { return Height / 2 + (flip ? -OffsetY : OffsetY); }

    void SetLeft(float32 x) {
        float32 right = GetRight(false);
        Width = right - x;
        OffsetX = x + Width / 2;
    }
    void SetRight(float32 x) {
        float32 left = GetLeft(false);
        Width = x - left;
        OffsetX = x - Width / 2;
    }
    void SetTop(float32 y) {
        float32 bottom = GetBottom(false);
        Height = bottom - y;
        OffsetY = y + Height / 2;
    }
    void SetBottom(float32 y) {
        float32 top = GetTop(false);
        Height = y - top;
        OffsetY = y - Height / 2;
    }
    void Set(CollisionBox box) {
        Width = (float32)box.Right - (float32)box.Left;
        Height = (float32)box.Bottom - (float32)box.Top;
        OffsetX = box.Left + Width * 0.5f;
        OffsetY = box.Top + Height * 0.5f;
    }
};

#endif /* ENGINE_TYPES_ENTITYHITBOX_H */
