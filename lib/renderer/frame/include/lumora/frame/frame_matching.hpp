#pragma once
// Helpers of matching one game frame against the previous one: the transform-ID lookups of a
// workload, the camera check of a projection group, and the sort of the pair lists.

#include <cstdint>
#include <vector>

#include "lumora/frame/game_frame.hpp"

namespace Lumora {

struct Workload;

namespace FrameInterpolation {

// A pair list entry: current index in the upper half, previous index in the lower half, so
// that the numeric order is the order by (current, previous).
inline std::uint64_t packPair(std::uint32_t current, std::uint32_t previous) {
    return (std::uint64_t{current} << 32) | previous;
}
inline std::uint32_t pairCurrent(std::uint64_t pair) { return static_cast<std::uint32_t>(pair >> 32); }
inline std::uint32_t pairPrevious(std::uint64_t pair) { return static_cast<std::uint32_t>(pair); }

// Sorts `pairs` ascending with a least-significant-byte-first radix sort that skips every byte
// that is zero in all values, then removes duplicates. `scratch` is the sort's second buffer.
void sortPairs(std::vector<std::uint64_t>& pairs, std::vector<std::uint64_t>& scratch);

// Rebuilds the workload's `transformIdMap` (explicit IDs matched across the frame, the first
// transform of each ID) and `zeroIdTransforms` (transforms of ID 0).
void buildTransformIdMap(Workload& workload);

// Whether the view and projection matrices of the group's first projection are all finite.
bool groupMatricesFinite(WorkloadQueue& queue, const ProjectionGroup& group);

}  // namespace FrameInterpolation
}  // namespace Lumora
