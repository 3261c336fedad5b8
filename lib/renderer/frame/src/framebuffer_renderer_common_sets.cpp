#include "lumora/frame/framebuffer_renderer_common_sets.hpp"

#include "lumora/frame/draw_buffers.hpp"
#include "lumora/frame/draw_data.hpp"
#include "lumora/render_worker.hpp"

namespace Lumora {
namespace {

using namespace tessel;

constexpr std::uint32_t groupSize = 64;

void bindFormatted(RenderDescriptorSet& set, std::uint32_t descriptor, const BufferPair& pair, std::size_t view = 0) {
    const RenderBufferFormattedView* formatted = view < pair.formattedViews.size() ? pair.formattedViews[view].get() : nullptr;
    set.setBuffer(descriptor, pair.gpuBuffer.get(), 0, nullptr, formatted);
}

// An output not made yet (no vertices so far) stays unbound: no pass runs over it.
void bindStructured(RenderDescriptorSet& set, std::uint32_t descriptor, const RenderBuffer* buffer, std::uint32_t stride) {
    if (buffer == nullptr) return;
    const RenderBufferStructuredView view{stride, 0};
    set.setBuffer(descriptor, buffer, 0, &view);
}

void barrier(RenderCommandList& list, RenderBarrierStages stages, RenderBufferAccessBits access,
             std::initializer_list<RenderBuffer*> buffers) {
    RenderBufferBarrier barriers[3];
    std::uint32_t count = 0;
    for (RenderBuffer* buffer : buffers) barriers[count++] = {buffer, access};
    list.barriers(stages, barriers, count, nullptr, 0);
}

}  // namespace

FramebufferRendererCommonSets::FramebufferRendererCommonSets(RenderDevice* device) : processSet(device), modifySet(device) {}

void FramebufferRendererCommonSets::bindWorkload(const DrawData& data, DrawBuffers& buffers, float prevFrameWeight,
                                                 float curFrameWeight) {
    auto& outputs = buffers.outputs;
    const auto vertexStart = static_cast<std::uint32_t>(outputs[DrawBuffers::DstPos].fillMark / 16);
    const auto vertices = static_cast<std::uint32_t>(data.worldIndices.size());
    const std::uint32_t vertexCount = vertices > vertexStart ? vertices - vertexStart : 0;
    processConstants = {vertexStart, vertexCount, prevFrameWeight, curFrameWeight};
    outputs[DrawBuffers::DstPos].fillMark += 16ull * vertexCount;
    outputs[DrawBuffers::DstTc].fillMark += 8ull * vertexCount;
    outputs[DrawBuffers::DstCol].fillMark += 16ull * vertexCount;

    RenderDescriptorSet& p = *processSet.descriptorSet;
    const auto& d = buffers.destinations;
    bindFormatted(p, processSet.srcPos, d[DrawBuffers::SrcPos]);
    bindFormatted(p, processSet.srcVel, d[DrawBuffers::SrcVel]);
    bindFormatted(p, processSet.srcTc, d[DrawBuffers::SrcTc]);
    bindFormatted(p, processSet.srcTcVel, d[DrawBuffers::SrcTcVel]);
    bindFormatted(p, processSet.srcCol, d[DrawBuffers::SrcNormCol], 0);
    bindFormatted(p, processSet.srcNorm, d[DrawBuffers::SrcNormCol], 1);
    bindFormatted(p, processSet.srcViewProjIndices, d[DrawBuffers::SrcViewProjIndices]);
    bindFormatted(p, processSet.srcWorldIndices, d[DrawBuffers::SrcWorldIndices]);
    bindFormatted(p, processSet.srcFogIndices, d[DrawBuffers::SrcFogIndices]);
    bindFormatted(p, processSet.srcLightIndices, d[DrawBuffers::SrcLightIndices]);
    bindFormatted(p, processSet.srcLightCounts, d[DrawBuffers::SrcLightCounts]);
    bindFormatted(p, processSet.srcLookAtIndices, d[DrawBuffers::SrcLookAtIndices]);
    bindStructured(p, processSet.rspViewportVector, d[DrawBuffers::ViewportVector].gpuBuffer.get(), 32);
    bindStructured(p, processSet.rspFogVector, d[DrawBuffers::FogVector].gpuBuffer.get(), 8);
    bindStructured(p, processSet.rspLightVector, d[DrawBuffers::LightVector].gpuBuffer.get(), 48);
    bindStructured(p, processSet.rspLookAtVector, d[DrawBuffers::LookAtVector].gpuBuffer.get(), 32);
    bindStructured(p, processSet.viewProjTransforms, buffers.viewProjTransforms.gpuBuffer.get(), 64);
    bindStructured(p, processSet.worldTransforms, buffers.worldTransforms.gpuBuffer.get(), 64);
    bindStructured(p, processSet.dstPos, outputs[DrawBuffers::DstPos].buffer.get(), 16);
    bindStructured(p, processSet.dstTc, outputs[DrawBuffers::DstTc].buffer.get(), 8);
    bindStructured(p, processSet.dstCol, outputs[DrawBuffers::DstCol].buffer.get(), 16);

    modifyConstants.modifyCount = static_cast<std::uint32_t>(data.modifyPosUints.size() / 2);
    RenderDescriptorSet& m = *modifySet.descriptorSet;
    bindFormatted(m, modifySet.srcModifyPos, d[DrawBuffers::ModifyPos]);
    bindStructured(m, modifySet.screenPos, outputs[DrawBuffers::DstPos].buffer.get(), 16);
}

void FramebufferRendererCommonSets::recordCommandList(RenderWorker* worker, const ShaderLibrary& library,
                                                      DrawBuffers& buffers) const {
    RenderCommandList& list = *worker->commandList;
    RenderBuffer* pos = buffers.outputs[DrawBuffers::DstPos].buffer.get();
    RenderBuffer* tc = buffers.outputs[DrawBuffers::DstTc].buffer.get();
    RenderBuffer* col = buffers.outputs[DrawBuffers::DstCol].buffer.get();
    if (processConstants.vertexCount != 0) {
        barrier(list, RenderBarrierStage::COMPUTE, RenderBufferAccess::WRITE, {pos, tc, col});
        list.setPipeline(library.rspProcess.pipeline.get());
        list.setComputePipelineLayout(library.rspProcess.pipelineLayout.get());
        list.setComputePushConstants(0, &processConstants);
        list.setComputeDescriptorSet(processSet.descriptorSet.get(), 0);
        list.dispatch((processConstants.vertexCount + groupSize - 1) / groupSize, 1, 1);
        barrier(list, RenderBarrierStage::GRAPHICS, RenderBufferAccess::READ, {pos, tc, col});
    }
    if (modifyConstants.modifyCount != 0) {
        barrier(list, RenderBarrierStage::COMPUTE, RenderBufferAccess::WRITE, {pos});
        list.setPipeline(library.rspModify.pipeline.get());
        list.setComputePipelineLayout(library.rspModify.pipelineLayout.get());
        list.setComputePushConstants(0, &modifyConstants);
        list.setComputeDescriptorSet(modifySet.descriptorSet.get(), 0);
        list.dispatch((modifyConstants.modifyCount + groupSize - 1) / groupSize, 1, 1);
        barrier(list, RenderBarrierStage::GRAPHICS, RenderBufferAccess::READ, {pos});
    }
}

}  // namespace Lumora
