#pragma once
// One game frame as frame interpolation sees it: the workloads it was drawn in, their
// perspective and orthographic projections grouped by the image they draw into and the camera
// they use, the scene preset of the frame, and per workload slot the record of what it was
// paired with in the previous game frame. Used on the "Lumora Workload" thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "lumora/frame/tile_matching.hpp"
#include "lumora/frame/transform_interpolation.hpp"
#include "lumora/textures/presets.hpp"

namespace Lumora {

class BufferUploader;
class RenderWorker;
class WorkloadQueue;

// A projection of a game frame: workload slot, framebuffer pair within it, projection within
// that pair.
struct ProjectionReference {
    std::uint32_t workload = 0;
    std::uint32_t pair = 0;
    std::uint32_t projection = 0;
};

using ProjectionGroup = std::vector<ProjectionReference>;

// What one workload of this game frame was paired with in the previous one: one record per
// view-projection transform, world transform, tile and lookAt of the workload.
struct WorkloadMatch {
    std::vector<TransformInterpolation> viewInterpolations;
    std::vector<TransformInterpolation> worldInterpolations;
    std::vector<TileInterpolation> tileInterpolations;
    std::vector<LookAtInterpolation> lookAtInterpolations;
    // Set bits: elements of the paired previous workload already matched by a current one.
    std::vector<bool> previousWorldUsed;
    std::vector<bool> previousTilesUsed;
    std::vector<bool> previousLookAtsUsed;
    std::uint32_t previousWorkload = 0;
    std::uint8_t valid = 0;
};

// The workloads whose velocity arrays a match wrote, by slot, with what to upload of each.
class VelocityUploadMap {
public:
    static constexpr std::uint32_t slotCount = 4;

    void clear() { present_ = {}, flags_ = {}; }
    bool empty() const { return present_ == std::array<bool, slotCount>{}; }
    // ORs the flags into the entry of `slot`, inserting it when missing.
    void add(std::uint32_t slot, const VelocityFlags& flags) {
        slot %= slotCount;
        present_[slot] = true;
        flags_[slot].vertex |= flags.vertex;
        flags_[slot].texcoord |= flags.texcoord;
    }
    bool contains(std::uint32_t slot) const { return present_[slot % slotCount]; }
    const VelocityFlags& flags(std::uint32_t slot) const { return flags_[slot % slotCount]; }

private:
    std::array<bool, slotCount> present_{};
    std::array<VelocityFlags, slotCount> flags_{};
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
    // Pairs this frame's workloads, transforms, tiles and lookAts with those of `previous`,
    // uploads the velocity arrays that matching wrote with `uploader`, and makes the frame
    // valid. The flags tell what the output frames have to interpolate and upload.
    void match(RenderWorker* worker, WorkloadQueue& queue, const GameFrame& previous, BufferUploader& uploader,
               bool& velocitiesUploaded, bool& tilesMoved, bool& lookAtsMoved);
    // Whether a workload of the frame has the inspector's free camera on.
    bool usesFreeCamera(WorkloadQueue& queue) const;
    // Matches the view transform, world transforms, tiles and lookAts of the projection
    // group `current` of this frame with those of `previousGroup` of `previous`.
    void matchGroupContents(WorkloadQueue& queue, const GameFrame& previous, const ProjectionGroup& current,
                            const ProjectionGroup& previousGroup, VelocityUploadMap& velocityUploads,
                            bool& tilesMoved, bool& lookAtsMoved);

    PresetScene scene;
    std::vector<WorkloadMatch> workloadMatches;
    std::vector<ProjectionGroup> groupsType1;
    std::vector<ProjectionGroup> groupsType2;
    std::vector<std::uint32_t> workloadIndices;
    // 1 once the frame was matched against its predecessor.
    std::uint8_t valid = 0;
};

// Pairs the projection groups of two game frames by how close their cameras are, and matches
// the contents of each pair.
struct GameFrameMatcher {
    void matchProjectionGroups(const std::vector<ProjectionGroup>& current, const std::vector<ProjectionGroup>& previous);

    WorkloadQueue& queue;
    GameFrame& currentFrame;
    const GameFrame& previousFrame;
    VelocityUploadMap& velocityUploads;
    bool& tilesMoved;
    bool& lookAtsMoved;
};

}  // namespace Lumora
