/*
 * Creates the compute pipelines of the RSP passes and of their depth tests. The four processing
 * passes each use one template set and their own push-constant block. The depth tests share a
 * two-set layout shape and come in single-sampled and multisampled shader variants.
 */
#include "library_pipelines.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/embedded_shaders.hpp"

namespace Lumora {

using namespace tessel;

void setupRspPasses(ShaderLibrary& library, const ShaderMaker& shaders, RenderDevice* device) {
    makeComputeRecord(library.rspModify, shaders, device, RSPModifyDescriptorSet(), EmbeddedShaders::RSPModifyCS,
                      sizeof(RSPModifyCB));
    makeComputeRecord(library.rspProcess, shaders, device, RSPProcessDescriptorSet(), EmbeddedShaders::RSPProcessCS,
                      sizeof(RSPProcessCB));
    makeComputeRecord(library.rspSmoothNormal, shaders, device, RSPSmoothNormalDescriptorSet(),
                      EmbeddedShaders::RSPSmoothNormalCS, sizeof(RSPSmoothNormalCB));
    makeComputeRecord(library.rspWorld, shaders, device, RSPWorldDescriptorSet(), EmbeddedShaders::RSPWorldCS,
                      sizeof(RSPWorldCB));
}

void setupRspDepthTests(ShaderLibrary& library, const ShaderMaker& shaders, RenderDevice* device) {
    const RSPVertexTestZDescriptorSet faces;
    const FramebufferPairDescriptorSet pair;
    // Both variants get layouts of the same shape: the face set as set 0, the framebuffer pair as
    // set 1, and an RSPVertexTestZCB push-constant range.
    library.rspVertexTestZ.pipelineLayout = layoutOf(device, {&faces, &pair}, sizeof(RSPVertexTestZCB), COMPUTE_STAGE);
    library.rspVertexTestZMS.pipelineLayout =
        layoutOf(device, {&faces, &pair}, sizeof(RSPVertexTestZCB), COMPUTE_STAGE);
    const auto singleSampled = shaders.make(EmbeddedShaders::RSPVertexTestZCS, "CSMain");
    makeComputePipeline(device, library.rspVertexTestZ, singleSampled.get());
    const auto multisampled = shaders.make(EmbeddedShaders::RSPVertexTestZMSCS, "CSMain");
    makeComputePipeline(device, library.rspVertexTestZMS, multisampled.get());
}

}  // namespace Lumora
