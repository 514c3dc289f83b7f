// Entity-to-entity checks on explicit integer boxes: touch, circle, solid
// box and one-way platform, with the motion fields of path-grip movement,
// and the debug list of the boxes they tested.
#include <Engine/Scene.h>
#include <Engine/Types/Entity.h>

#include <climits>

bool Scene::ShowHitboxes = false;
DebugHitbox Scene::DebugHitboxList[Scene::DEBUG_HITBOX_MAX];
// Counts the filled slots at the front of the list. A record's index is its handle: the checks
// hold it to set collision bits later, and -1 stands for no record.
int Scene::DebugHitboxCount = 0;

namespace {

// Script boxes may hold any int; the most negative one mirrors to the
// largest.
int32 Negated(int32 value) {
    return value == INT_MIN ? INT_MAX : -value;
}

// The box as a this-entity facing `direction` sees it: bit 0 mirrors it
// horizontally, bit 1 vertically.
CollisionBox Mirrored(CollisionBox box, int direction) {
    // With bit 0 set, a box from Left -10 to Right 20 becomes Left -20 to Right 10. The edges swap
    // as well as change sign, so Left stays the smaller one. The old Left is kept because the next
    // line overwrites it.
    if (direction & 1) {
        int32 left = box.Left;
        box.Left = Negated(box.Right);
        box.Right = Negated(left);
    }
    if (direction & 2) {
        int32 top = box.Top;
        box.Top = Negated(box.Bottom);
        box.Bottom = Negated(top);
    }
    return box;
}

// A box edge, one pixel in or out, as the float the tests compare.
float Edge(int32 value, int nudge = 0) {
    // The sum is made in 64 bits because a box edge may be INT_MAX, and adding a pixel to that in
    // 32 bits would overflow.
    return (float)((int64)value + nudge);
}

// Bits are added to those already there, so a record shared by several checks gathers all their
// hits. A record of -1 is skipped, which lets callers mark without asking whether the display is
// on or the list is full.
void MarkHitbox(int record, int32 bits) {
    if (record >= 0)
        Scene::DebugHitboxList[record].Collision |= bits;
}

// The records of both boxes of a check, or -1 each while the display is off.
struct HitboxRecords {
    int This = -1, Other = -1;
};

HitboxRecords RecordBoxes(int type, int direction, Entity* thisEntity, CollisionBox* thisBox, Entity* otherEntity,
    CollisionBox* otherBox) {
    HitboxRecords records;
    if (Scene::ShowHitboxes) {
        records.This = Scene::AddDebugHitbox(type, direction, thisEntity, thisBox);
        records.Other = Scene::AddDebugHitbox(type, direction, otherEntity, otherBox);
    }
    return records;
}

// What every box check starts from: both boxes as the solid entity's
// direction mirrors them, both positions, and the debug records.
struct BoxPair {
    CollisionBox This, Other;
    float ThisX, ThisY, OtherX, OtherY;
    HitboxRecords Records;
};

// False when an entity or a box is missing.
bool PrepareBoxes(int type, Entity* thisEntity, CollisionBox* thisBox, Entity* otherEntity, CollisionBox* otherBox,
    BoxPair* pair) {
    // On this path the pair is left unfilled, so a caller must return without reading it.
    if (!thisEntity || !thisBox || !otherEntity || !otherBox)
        return false;
    // This one direction mirrors both boxes; the other entity's own direction plays no part.
    int direction = thisEntity->Direction;
    pair->This = Mirrored(*thisBox, direction);
    pair->Other = Mirrored(*otherBox, direction);
    pair->ThisX = thisEntity->X;
    pair->ThisY = thisEntity->Y;
    pair->OtherX = otherEntity->X;
    pair->OtherY = otherEntity->Y;
    // Hands over the unmirrored boxes, since AddDebugHitbox applies the direction itself. Passing
    // the pair's boxes would mirror them twice.
    pair->Records = RecordBoxes(type, direction, thisEntity, thisBox, otherEntity, otherBox);
    return true;
}

void LandOnTop(Entity* other) {
    other->GroundVel = other->VelocityX;
    other->Angle = 0;
    other->OnGround = 1;
}

void LandUpsideDown(Entity* other) {
    // Ground speed runs opposite to VelocityX when upside down. StopAgainstSide turns the sign
    // back for CMODE_ROOF.
    other->GroundVel = -other->VelocityX;
    other->Angle = 0x80;
    other->OnGround = 1;
}

// Stops an other pushed out sideways when it was moving into this one.
void StopAgainstSide(Entity* other, int side) {
    // A grounded entity is judged by its ground speed and an airborne one by VelocityX. Only
    // movement towards this entity is stopped, so one already walking away keeps its speed.
    float speed = other->VelocityX;
    if (other->OnGround)
        speed = other->CollisionMode == CMODE_ROOF ? -other->GroundVel : other->GroundVel;
    if ((side == C_LEFT && speed > 0.0f) || (side == C_RIGHT && speed < 0.0f)) {
        other->VelocityX = 0.0f;
        other->GroundVel = 0.0f;
    }
}

} // namespace

int Scene::AddDebugHitbox(int type, int direction, Entity* entity, CollisionBox* box) {
    if (!entity || !box)
        return -1;
    CollisionBox stored = Mirrored(*box, direction);
    // Converting a float outside the int range directly is undefined in C++, hence the saturating
    // cast.
    int32 x = SaturateCast<int32>(entity->X), y = SaturateCast<int32>(entity->Y);
    // The same box at the same place is recorded once, and later checks get the existing index.
    // The type is not compared, so a record keeps the type of the check that first made it.
    for (int i = 0; i < DebugHitboxCount; i++) {
        const DebugHitbox& record = DebugHitboxList[i];
        if (record.Entity == entity && record.X == x && record.Y == y && record.Left == stored.Left &&
            record.Top == stored.Top && record.Right == stored.Right && record.Bottom == stored.Bottom)
            return i;
    }
    // A full list only costs the debug record; the collision result does not depend on it.
    if (DebugHitboxCount >= DEBUG_HITBOX_MAX)
        return -1;
    DebugHitbox& record = DebugHitboxList[DebugHitboxCount];
    record.Type = type;
    record.Collision = 0;
    record.Entity = entity;
    record.Left = stored.Left;
    record.Top = stored.Top;
    record.Right = stored.Right;
    record.Bottom = stored.Bottom;
    record.X = x;
    record.Y = y;
    return DebugHitboxCount++;
}

bool Scene::CheckObjectCollisionTouch(Entity* thisEntity, CollisionBox* thisBox, Entity* otherEntity,
    CollisionBox* otherBox) {
    BoxPair pair;
    if (!PrepareBoxes(H_TYPE_TOUCH, thisEntity, thisBox, otherEntity, otherBox, &pair))
        return false;
    const CollisionBox &tb = pair.This, &ob = pair.Other;
    float tx = pair.ThisX, ty = pair.ThisY, ox = pair.OtherX, oy = pair.OtherY;
    // All four comparisons are strict, so boxes that merely share an edge do not touch. With this
    // at X 100 and Right 16, an other with Left -8 misses at X 124 (116 against 116) and hits at
    // 123.
    bool hit = tx + Edge(tb.Left) < ox + Edge(ob.Right) && tx + Edge(tb.Right) > ox + Edge(ob.Left) &&
               ty + Edge(tb.Top) < oy + Edge(ob.Bottom) && ty + Edge(tb.Bottom) > oy + Edge(ob.Top);
    if (hit) {
        MarkHitbox(pair.Records.This, 1);
        MarkHitbox(pair.Records.Other, 1);
    }
    return hit;
}

bool Scene::CheckObjectCollisionCircle(Entity* thisEntity, float thisRadius, Entity* otherEntity, float otherRadius) {
    if (!thisEntity || !otherEntity)
        return false;
    HitboxRecords records;
    if (ShowHitboxes) {
        // A circle's record carries its radius in Left and zeros elsewhere. It is recorded with
        // direction 0, since mirroring would move the radius into Right with its sign changed.
        CollisionBox thisCircle = {SaturateCast<int32>(thisRadius), 0, 0, 0};
        CollisionBox otherCircle = {SaturateCast<int32>(otherRadius), 0, 0, 0};
        records = RecordBoxes(H_TYPE_CIRCLE, 0, thisEntity, &thisCircle, otherEntity, &otherCircle);
    }
    float dx = thisEntity->X - otherEntity->X, dy = thisEntity->Y - otherEntity->Y;
    float reach = thisRadius + otherRadius;
    // Comparing squares saves the square root. Circles that just meet do not count.
    bool hit = dx * dx + dy * dy < reach * reach;
    if (hit) {
        MarkHitbox(records.This, 1);
        MarkHitbox(records.Other, 1);
    }
    return hit;
}

bool Scene::CheckObjectCollisionBox(Entity* thisEntity, CollisionBox* thisBox, Entity* otherEntity,
    CollisionBox* otherBox, bool setValues) {
    BoxPair pair;
    if (!PrepareBoxes(H_TYPE_BOX, thisEntity, thisBox, otherEntity, otherBox, &pair))
        return false;
    const CollisionBox &tb = pair.This, &ob = pair.Other;
    float tx = pair.ThisX, ty = pair.ThisY, ox = pair.OtherX, oy = pair.OtherY;
    HitboxRecords records = pair.Records;
    // An axis without contact keeps the current position, so its push below is zero.
    float collideX = ox, collideY = oy;

    // The sides: other's box a pixel shorter at both ends for the side
    // test, a pixel narrower at both sides for the top and bottom test, so
    // that a box resting on top is not also against a side.
    int horizontal = C_NONE;
    // Take this with its top edge at 92 and an other resting on it, bottom edge also 92. The
    // shortened bottom is 91, and 92 < 91 fails, so walking along the top never reads as hitting a
    // side.
    bool besideThis = ty + Edge(tb.Top) < oy + Edge(ob.Bottom, -1) && ty + Edge(tb.Bottom) > oy + Edge(ob.Top, 1);
    // The middle of the box decides which side is tried, with a tie going left. Doubles keep Left
    // + Right from overflowing and preserve the half pixel: -7 and 8 give 0.5.
    if ((double)ox <= (double)tx + ((double)tb.Left + (double)tb.Right) / 2.0) {
        if (ox + Edge(ob.Right) >= tx + Edge(tb.Left) && besideThis) {
            horizontal = C_LEFT;
            collideX = tx + Edge(tb.Left) - Edge(ob.Right);
        }
    }
    else if (ox + Edge(ob.Left) < tx + Edge(tb.Right) && besideThis) {
        horizontal = C_RIGHT;
        collideX = tx + Edge(tb.Right) - Edge(ob.Left);
    }

    int vertical = C_NONE;
    bool overThis = tx + Edge(tb.Left) < ox + Edge(ob.Right, -1) && tx + Edge(tb.Right) > ox + Edge(ob.Left, 1);
    if ((double)oy <= (double)ty + ((double)tb.Top + (double)tb.Bottom) / 2.0) {
        // Equality counts here, so an other resting exactly on the top edge stays in contact frame
        // after frame. The bottom test below is strict.
        if (oy + Edge(ob.Bottom) >= ty + Edge(tb.Top) && overThis) {
            vertical = C_TOP;
            collideY = ty + Edge(tb.Top) - Edge(ob.Bottom);
        }
    }
    else if (oy + Edge(ob.Top) < ty + Edge(tb.Bottom) && overThis) {
        vertical = C_BOTTOM;
        collideY = ty + Edge(tb.Bottom) - Edge(ob.Top);
    }

    // The shorter push wins; an equal one goes vertical.
    float moveX = collideX - ox, moveY = collideY - oy;
    int side;
    if (moveX * moveX >= moveY * moveY)
        side = vertical != C_NONE ? vertical : horizontal;
    else
        side = horizontal != C_NONE ? horizontal : vertical;
    if (side == C_NONE)
        return false;
    // Sides count from 1 and opposite ones add up to 5, so side 1 sets bit value 1 on this and 8,
    // the facing side, on other.
    MarkHitbox(records.This, 1 << (side - 1));
    MarkHitbox(records.Other, 1 << (4 - side));

    // Without setValues the check only reports and marks; the other entity is left as it was.
    if (setValues) {
        switch (side) {
        case C_TOP:
            otherEntity->Y = collideY;
            if (otherEntity->VelocityY > 0.0f)
                otherEntity->VelocityY = 0.0f;
            // Falling speed is already zeroed, so this condition only turns away an other that is
            // still rising. One already on the ground is skipped too, which keeps its GroundVel.
            if (otherEntity->TileCollisions != TILECOLLISION_UP && !otherEntity->OnGround &&
                otherEntity->VelocityY >= 0.0f)
                LandOnTop(otherEntity);
            break;
        case C_BOTTOM:
            otherEntity->Y = collideY;
            if (otherEntity->VelocityY < 0.0f)
                otherEntity->VelocityY = 0.0f;
            if (otherEntity->TileCollisions == TILECOLLISION_UP && !otherEntity->OnGround &&
                otherEntity->VelocityY <= 0.0f)
                LandUpsideDown(otherEntity);
            break;
        default:
            otherEntity->X = collideX;
            StopAgainstSide(otherEntity, side);
            break;
        }
    }
    return true;
}

bool Scene::CheckObjectCollisionPlatform(Entity* thisEntity, CollisionBox* thisBox, Entity* otherEntity,
    CollisionBox* otherBox, bool setValues) {
    BoxPair pair;
    if (!PrepareBoxes(H_TYPE_PLAT, thisEntity, thisBox, otherEntity, otherBox, &pair))
        return false;
    const CollisionBox &tb = pair.This, &ob = pair.Other;
    float tx = pair.ThisX, ty = pair.ThisY, ox = pair.OtherX, oy = pair.OtherY;
    HitboxRecords records = pair.Records;
    // Where other stood one step of its velocity ago, used to tell whether it came from the open
    // side.
    float previousY = oy - otherEntity->VelocityY;
    // Uses the full widths, without the one-pixel trim of the box check.
    bool across = tx + Edge(tb.Left) < ox + Edge(ob.Right) && tx + Edge(tb.Right) > ox + Edge(ob.Left);
    float top = ty + Edge(tb.Top), bottom = ty + Edge(tb.Bottom), reach = Edge(ob.Bottom);

    if (otherEntity->TileCollisions == TILECOLLISION_UP) {
        // Hangs below platforms: its feet are above its position.
        if (!(oy - reach >= top && previousY - reach <= bottom && across && otherEntity->VelocityY <= 0.0f))
            return false;
        MarkHitbox(records.This, 8);
        MarkHitbox(records.Other, 1);
        otherEntity->Y = bottom + reach;
        if (setValues) {
            otherEntity->VelocityY = 0.0f;
            if (!otherEntity->OnGround)
                LandUpsideDown(otherEntity);
        }
        return true;
    }

    // Say top is 92, bottom 108 and reach 20, with other at Y 75 falling by 6. Its feet are at 95,
    // past the top, and were at 89 before, so it lands and Y becomes 72. A rising other passes
    // through.
    if (!(oy + reach >= top && previousY + reach <= bottom && across && otherEntity->VelocityY >= 0.0f))
        return false;
    MarkHitbox(records.This, 1);
    MarkHitbox(records.Other, 8);
    // The position is corrected even without setValues, which here governs only the velocity and
    // the landing.
    otherEntity->Y = top - reach;
    if (setValues) {
        otherEntity->VelocityY = 0.0f;
        if (!otherEntity->OnGround)
            LandOnTop(otherEntity);
    }
    return true;
}
