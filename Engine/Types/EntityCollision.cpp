// Entity-to-entity tests on the entities' own float hitboxes: inside,
// overlap, solid push-out and one-way platforms. "this" is the solid
// entity, `other` the one tested and moved.

#include <Engine/Types/Entity.h>

#include <cmath>

namespace {

// Hitbox edges of an entity in whole pixels from its truncated position,
// mirrored by its FlipFlag. Sums are taken in 64 bits: positions come from
// scripts and may be anywhere.
struct IntEdges {
    // Left, Top, Right and Bottom are offsets from X and Y, so an edge in the scene is a sum such
    // as X + Left.
    int64 X, Y, Left, Top, Right, Bottom;
};

// Position and edge are cut to whole pixels separately, before they are added: X 10.6 with a right
// edge of 8.5 gives 10 + 8 = 18, not 19.
IntEdges EdgesOf(const Entity* entity) {
    bool flipX = (entity->FlipFlag & 1) != 0, flipY = (entity->FlipFlag & 2) != 0;
    return IntEdges{SaturateCast<int32>(entity->X), SaturateCast<int32>(entity->Y),
        SaturateCast<int32>(entity->Hitbox.GetLeft(flipX)), SaturateCast<int32>(entity->Hitbox.GetTop(flipY)),
        SaturateCast<int32>(entity->Hitbox.GetRight(flipX)), SaturateCast<int32>(entity->Hitbox.GetBottom(flipY))};
}

// Mirroring turns the box about the entity's position; the half width is the same on both sides,
// so only the offset changes sign.
float32 MirroredOffsetX(const Entity* entity) {
    return (entity->FlipFlag & 1) ? -entity->Hitbox.OffsetX : entity->Hitbox.OffsetX;
}

float32 MirroredOffsetY(const Entity* entity) {
    return (entity->FlipFlag & 2) ? -entity->Hitbox.OffsetY : entity->Hitbox.OffsetY;
}

// Lands `other` on a surface it came down on.
void Land(Entity* other) {
    other->GroundSpeed = other->XSpeed;
    other->Angle = 0;
    other->Ground = 1;
}

} // namespace

// Tests containment, not overlap, and ignores FlipFlag. Left and top edges may coincide but right
// and bottom must lie strictly inside, so a box of exactly the same size and place fails.
bool Entity::BasicCollideWithObject(Entity* other) {
    if (!other || other->Hitbox.Width == 0.0f || other->Hitbox.Height == 0.0f)
        return false;
    return other->X + other->Hitbox.GetLeft(false) >= X + Hitbox.GetLeft(false) &&
           other->Y + other->Hitbox.GetTop(false) >= Y + Hitbox.GetTop(false) &&
           other->X + other->Hitbox.GetRight(false) < X + Hitbox.GetRight(false) &&
           other->Y + other->Hitbox.GetBottom(false) < Y + Hitbox.GetBottom(false);
}

bool Entity::CollideWithObject(Entity* other) {
    if (!other)
        return false;
    // Centres are floored after the offset is added, while half sizes keep their fraction. Two
    // boxes 16 wide with centres at 0 and 16 touch at 8 and count as colliding.
    float32 thisX = floorf(X + MirroredOffsetX(this)), thisY = floorf(Y + MirroredOffsetY(this));
    float32 otherX = floorf(other->X + MirroredOffsetX(other)), otherY = floorf(other->Y + MirroredOffsetY(other));
    float32 thisHalfW = Hitbox.Width / 2, thisHalfH = Hitbox.Height / 2;
    float32 otherHalfW = other->Hitbox.Width / 2, otherHalfH = other->Hitbox.Height / 2;
    // Edges that touch count as overlapping.
    return !(otherY + otherHalfH < thisY - thisHalfH || otherY - otherHalfH > thisY + thisHalfH ||
             thisX - thisHalfW > otherX + otherHalfW || thisX + thisHalfW < otherX - otherHalfW);
}

int Entity::SolidCollideWithObject(Entity* other, int setValues) {
    if (!other)
        return C_NONE;
    // Each axis first works out its own side and target position from the unmoved entity; only
    // then is one of the two applied.
    IntEdges t = EdgesOf(this), o = EdgesOf(other);

    int horizontal = C_NONE;
    float32 newX = other->X;
    // The boxes must share at least two pixels of height for a side hit, so an entity sunk one
    // pixel into the top is not pushed sideways.
    bool verticalOverlap = t.Y + t.Top < o.Y + o.Bottom - 1 && o.Y + o.Top + 1 < t.Y + t.Bottom;
    // The side depends on the other's position against the middle of this box: X 100 with edges -8
    // and 8 gives 200 >> 1 = 100, so 101 is right and 100 is left.
    if (o.X > ((t.Left + t.Right + 2 * t.X) >> 1)) {
        if (o.X + o.Left < t.X + t.Right && verticalOverlap) {
            horizontal = C_RIGHT;
            newX = X + (float32)(t.Right - o.Left);
        }
    }
    else if (o.X + o.Right >= t.X + t.Left && verticalOverlap) {
        horizontal = C_LEFT;
        newX = X + (float32)(t.Left - o.Right);
    }

    int vertical = C_NONE;
    float32 newY = other->Y;
    bool horizontalOverlap = t.X + t.Left < o.X + o.Right - 1 && o.X + o.Left + 1 < t.X + t.Right;
    if (o.Y < ((t.Top + t.Bottom + 2 * t.Y) >> 1)) {
        // Touching is enough here, so an entity resting exactly on the top still reports C_TOP on
        // every call.
        if (o.Y + o.Bottom >= t.Y + t.Top && horizontalOverlap) {
            vertical = C_TOP;
            // Y is cut to a whole pixel, whereas newX keeps this entity's fraction: 100.5 - 8 - 8
            // = 84.5 becomes 84.
            newY = (float32)SaturateCast<int32>(Y + (float32)(t.Top - o.Bottom));
        }
    }
    else if (o.Y + o.Top < t.Y + t.Bottom && horizontalOverlap) {
        vertical = C_BOTTOM;
        newY = (float32)SaturateCast<int32>(Y + (float32)(t.Bottom - o.Top));
    }

    if (horizontal == C_NONE && vertical == C_NONE)
        return C_NONE;
    // The smaller move wins; an equal one goes vertical.
    float32 moveX = newX - other->X, moveY = newY - other->Y;
    // Squares compare the lengths without their signs. An axis without a hit has a move of 0 and
    // would look smallest, so the choice below falls back to the axis that did hit.
    bool preferVertical = moveX * moveX >= moveY * moveY;
    int side;
    if (preferVertical)
        side = vertical != C_NONE ? vertical : horizontal;
    else
        side = horizontal != C_NONE ? horizontal : vertical;
    if (side == C_TOP || side == C_BOTTOM)
        other->Y = newY;
    else
        other->X = newX;

    // The push-out above happens whatever setValues is; only the value 1 also changes speeds and
    // ground state.
    if (setValues == 1) {
        switch (side) {
        case C_TOP:
            if (other->YSpeed > 0.0f)
                other->YSpeed = 0.0f;
            // A falling entity has just had its YSpeed zeroed and passes; one still rising keeps
            // its speed and does not land.
            if (!other->Ground && other->YSpeed >= 0.0f)
                Land(other);
            break;
        case C_BOTTOM:
            if (other->YSpeed < 0.0f)
                other->YSpeed = 0.0f;
            break;
        default: {
            float32 speed = other->XSpeed;
            // On the ground GroundSpeed decides, with its sign reversed in AngleMode 2. The entity
            // is stopped only when it moves into the solid, so it can still walk away.
            if (other->Ground)
                speed = other->AngleMode == 2 ? -other->GroundSpeed : other->GroundSpeed;
            if ((side == C_LEFT && speed > 0.0f) || (side == C_RIGHT && speed < 0.0f)) {
                other->GroundSpeed = 0.0f;
                other->XSpeed = 0.0f;
            }
            break;
        }
        }
    }
    return side;
}

bool Entity::TopSolidCollideWithObject(Entity* other, int setValues) {
    if (!other)
        return false;
    float32 thisX = floorf(X), thisY = floorf(Y);
    float32 otherX = floorf(other->X), otherY = floorf(other->Y);
    // Where the entity was before its current YSpeed was applied, used to tell whether it came
    // from above the platform's underside.
    float32 previousY = floorf(other->Y - other->YSpeed);
    float32 reach = other->Hitbox.Height / 2 + MirroredOffsetY(other); // other's bottom below its position
    float32 top = thisY + MirroredOffsetY(this) - Hitbox.Height / 2;
    float32 bottom = thisY + MirroredOffsetY(this) + Hitbox.Height / 2;
    float32 thisLeft = thisX + MirroredOffsetX(this) - Hitbox.Width / 2;
    float32 thisRight = thisX + MirroredOffsetX(this) + Hitbox.Width / 2;
    float32 otherLeft = otherX + MirroredOffsetX(other) - other->Hitbox.Width / 2;
    float32 otherRight = otherX + MirroredOffsetX(other) + other->Hitbox.Width / 2;
    // With top 100, bottom 116 and reach 8, an entity at Y 95 with YSpeed 6 has its lower edge at
    // 103, previously 97, and lands. A rising one passes through.
    if (!(reach + otherY >= top && reach + previousY <= bottom && thisLeft < otherRight && thisRight > otherLeft &&
            other->YSpeed >= 0.0f))
        return false;
    // The unfloored Y is used, so the entity takes on the platform's fraction; in the example it
    // goes to 92.
    other->Y = Y + MirroredOffsetY(this) - Hitbox.Height / 2 - reach;
    if (setValues) {
        other->YSpeed = 0.0f;
        if (!other->Ground)
            Land(other);
    }
    return true;
}
