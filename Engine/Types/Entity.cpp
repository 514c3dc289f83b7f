// The entity record's own behaviour: sprite animation stepping, the plain
// motion step, and copying one entity into another.

#include <Engine/Types/Entity.h>

#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/ResourceType.h>
#include <Engine/Scene.h>
#include <Engine/Scene/DrawGroupList.h>
#include <Engine/Scene/ObjectList.h>

ISprite* Entity::GetSprite() const {
    ResourceType* resource = Scene::GetSpriteResource(Sprite);
    return resource ? (ISprite*)resource->Object : NULL;
}

static Animation* AnimationOf(ISprite* sprite, int animation) {
    if (!sprite || animation < 0 || (size_t)animation >= sprite->Animations.size())
        return NULL;
    return &sprite->Animations[animation];
}

static AnimFrame* FrameOf(Animation* animation, int frame) {
    if (!animation || frame < 0 || (size_t)frame >= animation->Frames.size())
        return NULL;
    return &animation->Frames[frame];
}

void Entity::SetAnimation(int animation, int frame) {
    if (animation != CurrentAnimation)
        ResetAnimation(animation, frame);
}

void Entity::ResetAnimation(int animation, int frame) {
    Animation* anim = AnimationOf(GetSprite(), animation);
    AnimFrame* first = FrameOf(anim, frame);
    if (!first)
        return;
    CurrentAnimation = animation;
    AnimationTimer = 0.0f;
    CurrentFrame = frame;
    CurrentFrameCount = (int32)anim->Frames.size();
    AnimationFrameDuration = first->Duration;
    AnimationSpeed = (float32)anim->AnimationSpeed;
    AnimationLoopIndex = anim->FrameToLoop;
}

void Entity::Animate() {
    // Most entities have no animation: they are told so before the sprite
    // list is searched.
    if (CurrentAnimation < 0 || !AnimationOf(GetSprite(), CurrentAnimation))
        return;
    // A frame without duration never advances.
    if ((float32)AnimationFrameDuration - AnimationTimer <= 0.0f) {
        AnimationTimer = 0.0f;
        return;
    }
    AnimationTimer += AnimationSpeed * AnimationSpeedMult + (float32)AnimationSpeedAdd;
    if ((float32)AnimationFrameDuration - AnimationTimer > 0.0f)
        return;

    CurrentFrame++;
    if (CurrentFrame >= CurrentFrameCount) {
        CurrentFrame = AnimationLoopIndex;
        OnAnimationFinish();
    }
    // Looked up again: the event may have changed the sprite or the
    // animation. Scripts and files can set the frame, the frame count and
    // the loop index to anything, so the frame is checked against the
    // frames the animation really has.
    AnimFrame* frame = NULL;
    if (CurrentFrame < CurrentFrameCount)
        frame = FrameOf(AnimationOf(GetSprite(), CurrentAnimation), CurrentFrame);
    AnimationFrameDuration = frame ? frame->Duration : 1;
    // No remainder is carried into the next frame.
    AnimationTimer = 0.0f;
}

void Entity::ApplyMotion() {
    YSpeed += Gravity;
    X += XSpeed;
    Y += YSpeed;
}

void Entity::Copy(Entity* destination) {
    if (!destination)
        return;
    // Either entity may be in no class list (one just spawned, or one whose
    // list went away): the destination then simply follows this one.
    if (destination->List != List) {
        if (destination->List)
            destination->List->Remove(destination);
        destination->List = List;
        if (List)
            List->Add(destination);
    }
    if (Scene::PriorityLists) {
        for (int i = 0; i < Scene::PriorityPerLayer; i++) {
            DrawGroupList& group = Scene::PriorityLists[i];
            if (!group.Contains(this))
                group.Remove(destination);
            else if (!group.Contains(destination))
                group.Add(destination);
        }
    }
    CopyFields(destination);
}

// The engine fields CopyFields copies, in declaration order; Created,
// PostCreated, Direction and TileCollisions stay the destination's.
#define ENTITY_COPIED_FIELDS(F)                                                                                   \
    F(InitialX) F(InitialY) F(Active) F(Pauseable) F(Interactable) F(Persistence) F(Activity) F(InRange) F(X)   \
    F(Y) F(Z) F(XSpeed) F(YSpeed) F(GroundSpeed) F(Gravity) F(Ground) F(WasOffScreen) F(OnScreen)              \
    F(UpdateRegionW) F(UpdateRegionH) F(UpdateRegionTop) F(UpdateRegionLeft) F(UpdateRegionRight)              \
    F(UpdateRegionBottom) F(Visible) F(ViewRenderFlag) F(ViewOverrideFlag) F(RenderRegionW) F(RenderRegionH)   \
    F(RenderRegionTop) F(RenderRegionLeft) F(RenderRegionRight) F(RenderRegionBottom) F(Angle) F(AngleMode)    \
    F(ScaleX) F(ScaleY) F(Rotation) F(Alpha) F(AutoPhysics) F(Priority) F(PriorityListIndex) F(PriorityOld)    \
    F(Depth) F(DepthOld) F(ZDepth) F(Sprite) F(CurrentAnimation) F(CurrentFrame) F(CurrentFrameCount)          \
    F(AnimationSpeedMult) F(AnimationSpeedAdd) F(AutoAnimate) F(AnimationSpeed) F(AnimationTimer)              \
    F(AnimationFrameDuration) F(AnimationLoopIndex) F(Hitbox) F(FlipFlag) F(SensorX) F(SensorY)                \
    F(SensorCollided) F(SensorAngle) F(VelocityX) F(VelocityY) F(GroundVel) F(OnGround) F(CollisionLayers)     \
    F(CollisionPlane) F(CollisionMode) F(SlotID) F(Removed)

void Entity::CopyFields(Entity* destination) {
    if (!destination || destination == this)
        return;
#define COPY_FIELD(name) destination->name = name;
    ENTITY_COPIED_FIELDS(COPY_FIELD)
#undef COPY_FIELD
}
