#pragma once
// One game frame as frame interpolation sees it: the workloads it was drawn in, their
// perspective and orthographic projections grouped by the image they draw into and the camera
// they use, the scene preset of the frame, and per workload slot the record of what it was
// paired with in the previous game frame. Used on the "Lumora Workload" thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "lumora/frame/transform_interpolation.hpp"
#include "lumora/textures/presets.hpp"

namespace Lumora {

class WorkloadQueue;

// A projection of a game frame: workload slot, framebuffer pair within it, projection within
// that pair.
struct ProjectionReference {
    std::uint32_t workload = 0;
    std::uint32_t pair = 0;
    std::uint32_t projection = 0;
};

using ProjectionGroup = std::vector<ProjectionReference>;

// What one workload of this game frame was paired with in the previous one.
struct WorkloadMatch {
    // One per view-projection transform of the workload (same index).
    std::vector<TransformInterpolation> viewInterpolations;
    // One per world transform of the workload.
    std::vector<TransformInterpolation> worldInterpolations;
    // Set bits: elements of the paired previous workload already matched by a current one.
    std::vector<bool> previousWorldUsed;
    std::vector<bool> previousTilesUsed;
    std::vector<bool> previousLookAtsUsed;
    std::uint32_t previousWorkload = 0;
    std::uint8_t valid = 0;
};

class GameFrame {
public:
    static constexpr std::uint32_t workloadSlots = 4;

    // Fills the frame from the queue's workloads at `slots`: the projection groups, the scene
    // lights of each workload given to its perspective projections, the default scene preset
    // and four empty matching records. The frame is not valid afterwards.
    void build(WorkloadQueue& queue, const std::uint32_t* slots, std::uint32_t count);
    // Whether `candidate` draws into the same images with the same view and projection
    // matrices as the first projection of `group`.
    static bool isSameProjectionGroup(WorkloadQueue& queue, const ProjectionGroup& group,
                                      const ProjectionReference& candidate);

    PresetScene scene;
    std::vector<WorkloadMatch> workloadMatches;
    std::vector<ProjectionGroup> groupsType1;
    std::vector<ProjectionGroup> groupsType2;
    std::vector<std::uint32_t> workloadIndices;
    // 1 once the frame was matched against its predecessor.
    std::uint8_t valid = 0;
};

}  // namespace Lumora
