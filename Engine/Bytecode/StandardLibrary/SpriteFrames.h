#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_SPRITEFRAMES_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_SPRITEFRAMES_H

// What the sprite, animator and drawing natives share about sprite frames:
// the lookups of an animation and a frame by index, the hitbox arrays they
// hand to scripts, and the snapping of a rotation by an animation's style.

#include <Engine/Bytecode/Types.h>
#include <Engine/ResourceTypes/ISprite.h>

namespace SpriteFrames {

// The animation or frame at those indices, or null when the sprite is null
// or an index lies outside it; nothing is reported.
Animation* FindAnimation(ISprite* sprite, int32 animation);
AnimFrame* FindFrame(ISprite* sprite, int32 animation, int32 frame);

// A new array of four decimals in the order top, left, right, bottom (not
// the box's own left, top, right, bottom), made under the script lock; a
// null box gives four zeros. Null when the lock cannot be taken.
VMValue HitboxArray(const CollisionBox* box);

// A rotation in 512ths of a turn snapped by a rotation style and made
// radians: style 0 never rotates, 1 any of 512 steps, 2 eighth turns, 3
// quarter turns, 4 half turns, 5 and above unchanged.
float SnapRotation(float rotation, int32 style);

// The sprite that an animator's handle names. A handle of -1 (or any
// negative one) names none, quietly; a handle outside the sprite list, or
// one whose sprite was freed since (the scope of a sprite can end before
// the animator's), is reported on the thread and gives null.
ISprite* AnimatorSprite(int32 animator, int32 handle, uint32 threadID);

} // namespace SpriteFrames

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_SPRITEFRAMES_H */
