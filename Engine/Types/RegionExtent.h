#ifndef ENGINE_TYPES_REGIONEXTENT_H
#define ENGINE_TYPES_REGIONEXTENT_H

#include <Engine/Includes/Standard.h>

// One axis of an entity's update or render region: its two edges as
// explicit extents from the position when either of them is non-zero, else
// a size centred on the position. An axis with neither has no extent
// (Sized false): tests of the region against a view pass on it.
struct RegionExtent {
    float32 Low, High;
    bool Sized;
};

inline RegionExtent GetRegionExtent(float32 position, float32 lowEdge, float32 highEdge, float32 size) {
    if (lowEdge != 0.0f || highEdge != 0.0f)
        return RegionExtent{position - lowEdge, position + highEdge, true};
    return RegionExtent{position - size / 2, position + size / 2, size != 0.0f};
}

#endif /* ENGINE_TYPES_REGIONEXTENT_H */
