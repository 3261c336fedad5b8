#pragma once
// The data one output frame draws with: the view-projections, world transforms, tiles and
// lookAts of the current game frame moved towards the previous one by the frame's weight
// (with the aspect correction and the inspector's free camera applied to projections), the
// same for the output frame before it, the uploads that bring them to the GPU, and the world
// compute pass that transforms the vertices with the interpolated world matrices.

#include <cstdint>
#include <memory>
#include <vector>

#include "lumora/buffer_uploader.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {

class GameFrame;
class RenderWorker;
class WorkloadQueue;
struct DrawBuffers;
struct DrawData;

struct InterpolationContext {
    RenderWorker* worker = nullptr;
    WorkloadQueue* queue = nullptr;
    const GameFrame* current = nullptr;
    const GameFrame* previous = nullptr;
    // 1 shows the current game frame itself; below 1 lies between the previous one and it.
    float weight = 1.0f;
    // The weight of the output frame before this one.
    float previousWeight = 0.0f;
    // Projections that the aspect correction applies to have their first column divided by it.
    float aspectScale = 1.0f;
};

// One uploader with its reused request list.
class UploadChannel {
public:
    // Makes the channel's uploader, replacing an earlier one.
    void setup(RenderWorker* worker);

    // Each clears the list, adds the requests of the frame's workloads in order and submits.
    // Tiles and lookAts come only from workloads with a valid match and are submitted only
    // when there are any; world transforms and view-projections always are.
    void uploadTiles(const InterpolationContext& context);
    void uploadLookAts(const InterpolationContext& context);
    void uploadWorldTransforms(const InterpolationContext& context);
    void uploadViewProjections(const InterpolationContext& context);

    std::unique_ptr<BufferUploader> uploader;
    std::vector<BufferUpload> uploads;

private:
    void submit(RenderWorker* worker);
};

// The world compute pass of one workload: its four push constants and its descriptor set.
struct WorldPass {
    void createDescriptorSet(tessel::RenderDevice* device);

    RSPWorldCB constants{};
    std::unique_ptr<RSPWorldDescriptorSet> descriptorSet;
};

// What the world pass of one workload reads and writes.
struct WorldPassContext {
    RenderWorker* worker = nullptr;
    const DrawData* data = nullptr;
    DrawBuffers* buffers = nullptr;
    float weight = 1.0f;
    float previousWeight = 0.0f;
};

namespace FrameInterpolation {

// Copies every workload's views, projections and view-projections into its current and
// previous output arrays, then interpolates and corrects those of each projection group.
void interpolateViewProjections(const InterpolationContext& context);
void interpolateWorldTransforms(const InterpolationContext& context);
void interpolateTiles(const InterpolationContext& context);
void interpolateLookAts(const InterpolationContext& context);

// Takes the workload's vertices past the world outputs' fill mark and binds the pass's set.
void prepareWorldPass(WorldPass& pass, const WorldPassContext& context);
// Records the dispatch with its barriers; nothing without vertices or outputs.
void recordWorldPass(const WorldPass& pass, RenderWorker* worker, const ShaderLibrary& library,
                     const DrawBuffers& buffers);

}  // namespace FrameInterpolation

}  // namespace Lumora
