#ifndef ENGINE_RENDERING_MODELANIM_H
#define ENGINE_RENDERING_MODELANIM_H

#include <Engine/Includes/Standard.h>
#include <Engine/Math/VectorTypes.h>
#include <Engine/Utilities/HashMap.h>

#include <vector>

struct AnimVectorKey {
    float64 Time;
    Vector3 Value; // 16.16
};

struct AnimQuaternionKey {
    float64 Time;
    Vector4 Value; // x, y, z, w in 16.16
};

// The keys of one node in one skeletal animation. Key i belongs to key
// frame i; the times are kept but animation does not read them.
class NodeAnim {
public:
    char* NodeName = NULL;
    std::vector<AnimVectorKey> PositionKeys;
    std::vector<AnimQuaternionKey> RotationKeys;
    std::vector<AnimVectorKey> ScalingKeys;
    uint64 NumPositionKeys = 0; // the sizes of the three lists
    uint64 NumRotationKeys = 0;
    uint64 NumScalingKeys = 0;
    int32 PostState = 0; // 0 default, 1 constant, 2 linear, 3 repeat; stored only
    int32 PreState = 0;

    NodeAnim() = default;
    ~NodeAnim();
    NodeAnim(const NodeAnim&) = delete;
    NodeAnim& operator=(const NodeAnim&) = delete;
};

class ModelAnim;

// The channels of a skeletal animation, also found by node name. Owns its
// channels and the lookup map.
class SkeletalAnim {
public:
    ModelAnim* ParentAnim = NULL;
    std::vector<NodeAnim*> Channels;
    HashMap<NodeAnim*>* NodeLookup = NULL; // by the Murmur hash of the node name
    int32 Duration = 0;                    // in 60 Hz frames
    float64 DurationInTicks = 0.0;
    float64 TicksPerSecond = 0.0;

    SkeletalAnim();
    ~SkeletalAnim();
    SkeletalAnim(const SkeletalAnim&) = delete;
    SkeletalAnim& operator=(const SkeletalAnim&) = delete;

    // Appends the channel and files it under its node name.
    void AddChannel(NodeAnim* channel);
    // The channel of the node of exactly that name, or null. Two names of
    // one hash share a map key, so the name is compared before use.
    NodeAnim* FindChannel(const char* nodeName);
};

// A named animation of a model: a range of vertex frames, or a skeletal
// animation when Skeletal is set. Owns its name and skeletal part.
class ModelAnim {
public:
    char* Name = NULL;
    uint32 StartFrame = 0;
    uint32 Length = 0; // in frames
    SkeletalAnim* Skeletal = NULL;

    ModelAnim() = default;
    ~ModelAnim();
    ModelAnim(const ModelAnim&) = delete;
    ModelAnim& operator=(const ModelAnim&) = delete;
};

#endif /* ENGINE_RENDERING_MODELANIM_H */
