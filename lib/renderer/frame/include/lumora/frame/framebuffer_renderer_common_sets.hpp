#pragma once
// The descriptor sets and push constants of the two compute passes over a workload's RSP
// vertices: the process pass turns the vertices appended since the last bind into screen
// positions, texture coordinates and colours, and the modify pass applies the vertex edits to
// the positions.

#include <cstdint>

#include "lumora/descriptor_sets.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {

class RenderWorker;
struct DrawBuffers;
struct DrawData;

class FramebufferRendererCommonSets {
public:
    explicit FramebufferRendererCommonSets(tessel::RenderDevice* device);

    // Points both sets at the workload's buffers and takes the vertices past the position
    // output's fill mark, advancing the three fill marks past them.
    void bindWorkload(const DrawData& data, DrawBuffers& buffers, float prevFrameWeight, float curFrameWeight);
    // The two dispatches with their barriers; nothing for a pass with nothing to do.
    void recordCommandList(RenderWorker* worker, const ShaderLibrary& library, DrawBuffers& buffers) const;

    RSPProcessCB processConstants{};
    RSPModifyCB modifyConstants{};
    RSPProcessDescriptorSet processSet;
    RSPModifyDescriptorSet modifySet;
};

}  // namespace Lumora
