#include "library_pipelines.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/embedded_shaders.hpp"

namespace Lumora {

using namespace tessel;

namespace {

template <typename Set>
void makeCompute(ShaderLibrary& library, PipelineRecord& record, const ShaderMaker& shaders, RenderDevice* device,
                 std::span<const std::uint32_t> module, std::uint32_t pushConstantSize) {
    const Set set;
    record.pipelineLayout = layoutOf(device, {&set}, pushConstantSize, COMPUTE_STAGE);
    const auto shader = shaders.make(module, "CSMain");
    makeComputePipeline(device, record, shader.get());
}

}  // namespace

void setupRspPasses(ShaderLibrary& library, const ShaderMaker& shaders, RenderDevice* device) {
    makeCompute<RSPModifyDescriptorSet>(library, library.rspModify, shaders, device, EmbeddedShaders::RSPModifyCS,
                                        sizeof(RSPModifyCB));
    makeCompute<RSPProcessDescriptorSet>(library, library.rspProcess, shaders, device, EmbeddedShaders::RSPProcessCS,
                                         sizeof(RSPProcessCB));
    makeCompute<RSPSmoothNormalDescriptorSet>(library, library.rspSmoothNormal, shaders, device,
                                              EmbeddedShaders::RSPSmoothNormalCS, sizeof(RSPSmoothNormalCB));
    makeCompute<RSPWorldDescriptorSet>(library, library.rspWorld, shaders, device, EmbeddedShaders::RSPWorldCS,
                                       sizeof(RSPWorldCB));
}

void setupRspDepthTests(ShaderLibrary& library, const ShaderMaker& shaders, RenderDevice* device) {
    const RSPVertexTestZDescriptorSet faces;
    const FramebufferPairDescriptorSet pair;
    library.rspVertexTestZ.pipelineLayout = layoutOf(device, {&faces, &pair}, sizeof(RSPVertexTestZCB), COMPUTE_STAGE);
    library.rspVertexTestZMS.pipelineLayout =
        layoutOf(device, {&faces, &pair}, sizeof(RSPVertexTestZCB), COMPUTE_STAGE);
    const auto singleSampled = shaders.make(EmbeddedShaders::RSPVertexTestZCS, "CSMain");
    makeComputePipeline(device, library.rspVertexTestZ, singleSampled.get());
    const auto multisampled = shaders.make(EmbeddedShaders::RSPVertexTestZMSCS, "CSMain");
    makeComputePipeline(device, library.rspVertexTestZMS, multisampled.get());
}

}  // namespace Lumora
