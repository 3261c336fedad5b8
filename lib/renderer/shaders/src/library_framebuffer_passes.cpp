/*
 * Creates the pipelines of the framebuffer passes in a shader library. These are compute passes
 * that clear a change count, compare or record changes, reinterpret framebuffers and read colour
 * or depth, plus full-screen pixel passes that draw changes as colour or depth. Each layout is
 * built from template descriptor sets declared in a local scope and, where a constant block is
 * named, one push-constant range sized to it. Every shader object is made, turned into a pipeline,
 * and released at the end of its scope.
 */
#include "library_pipelines.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/embedded_shaders.hpp"
#include "lumora/frame/render_target.hpp"

namespace Lumora {

using namespace tessel;

void setupFramebufferPasses(ShaderLibrary& library, const ShaderMaker& shaders, RenderDevice* device) {
    // Push-constant size 0 gives the clear-count layout no push-constant range at all.
    makeComputeRecord(library.fbChangesClearCount, shaders, device, FramebufferChangesClearDescriptorSet(),
                      EmbeddedShaders::FbChangesClearCountCS, 0);
    {
        const FramebufferChangesInputDescriptorSet input;
        const FramebufferChangesOutputDescriptorSet output;
        // Compare and new-change passes get separate layouts of the same shape: the input set as
        // set 0, the output set as set 1, and a push-constant range of FbCommonCB for the compute
        // stage.
        library.fbChangesCompare.pipelineLayout = layoutOf(device, {&input, &output}, sizeof(FbCommonCB), COMPUTE_STAGE);
        library.fbChangesNew.pipelineLayout = layoutOf(device, {&input, &output}, sizeof(FbCommonCB), COMPUTE_STAGE);
        const auto compare = shaders.make(EmbeddedShaders::FbChangesCompareCS, "CSMain");
        makeComputePipeline(device, library.fbChangesCompare, compare.get());
        const auto changes = shaders.make(EmbeddedShaders::FbChangesNewCS, "CSMain");
        makeComputePipeline(device, library.fbChangesNew, changes.get());
    }
    makeComputeRecord(library.fbReinterpret, shaders, device, FramebufferReinterpretDescriptorSet(),
                      EmbeddedShaders::FbReinterpretCS, sizeof(FbReinterpretCB));
    {
        const FramebufferReadOutputDescriptorSet output;
        const FramebufferReadInputDescriptorSet input;
        // All three read passes share one layout shape, with the sets in the reverse order of the
        // change passes: output is set 0 and input is set 1.
        for (PipelineRecord* record : {&library.fbReadColor, &library.fbReadDepth, &library.fbReadDepthMS}) {
            record->pipelineLayout = layoutOf(device, {&output, &input}, sizeof(FbCommonCB), COMPUTE_STAGE);
        }
        const auto color = shaders.make(EmbeddedShaders::FbReadColorCS, "CSMain");
        makeComputePipeline(device, library.fbReadColor, color.get());
        const auto depth = shaders.make(EmbeddedShaders::FbReadDepthCS, "CSMain");
        makeComputePipeline(device, library.fbReadDepth, depth.get());
        const auto depthMS = shaders.make(EmbeddedShaders::FbReadDepthMSCS, "CSMain");
        makeComputePipeline(device, library.fbReadDepthMS, depthMS.get());
    }
}

void setupFramebufferChangeDrawing(ShaderLibrary& library, const ShaderMaker& shaders, RenderDevice* device,
                                   const RenderShader* vertexShader, const RenderMultisampling& multisampling) {
    const FramebufferChangesDrawDescriptorSet set;
    library.fbChangesDrawColor.pipelineLayout = layoutOf(device, {&set}, sizeof(FbChangesDrawCommonCB), PIXEL_STAGE);
    library.fbChangesDrawDepth.pipelineLayout = layoutOf(device, {&set}, sizeof(FbChangesDrawCommonCB), PIXEL_STAGE);
    // Both draw pipelines render into the colour format chosen by usesHDR at the moment this runs.
    const RenderFormat colorFormat = RenderTarget::colorBufferFormat(library.usesHDR);
    {
        const auto shader = shaders.make(EmbeddedShaders::FbChangesDrawColorPS, "PSMain");
        RenderGraphicsPipelineDesc desc =
            fullScreenPipelineDesc(library.fbChangesDrawColor.pipelineLayout.get(), vertexShader, shader.get(), colorFormat);
        // Multisampling is set after the full-screen description, which leaves it at its default.
        desc.multisampling = multisampling;
        library.fbChangesDrawColor.pipeline = device->createGraphicsPipeline(desc);
    }
    {
        const auto shader = shaders.make(EmbeddedShaders::FbChangesDrawDepthPS, "PSMain");
        // The depth pass keeps the colour target and adds a depth target whose comparison always
        // passes, so every drawn fragment overwrites the stored depth.
        RenderGraphicsPipelineDesc desc = depthWritingDesc(
            fullScreenPipelineDesc(library.fbChangesDrawDepth.pipelineLayout.get(), vertexShader, shader.get(), colorFormat));
        desc.multisampling = multisampling;
        library.fbChangesDrawDepth.pipeline = device->createGraphicsPipeline(desc);
    }
}

}  // namespace Lumora
