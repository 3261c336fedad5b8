/*
 * Records Direct3D 12 commands for the renderer's command-list interface. The constructor makes
 * one allocator and one list and leaves the list closed; begin() reopens both and end() closes the
 * list and forgets every cached binding. Push constants and descriptor sets look up root indices
 * in the pipeline layout set last, so a layout must be set before them. Topology and stencil
 * reference are applied lazily at each draw. Descriptor heaps are bound once per recording. Custom
 * sample positions for multisampled depth targets are set around their transitions, draws, clears
 * and copies, then reset. Barriers turn abstract stages, access and layouts into resource states,
 * tracked on each buffer or texture object.
 */
#include "d3d12_command_list.hpp"

#include <optional>
#include <vector>

#include "d3d12_check.hpp"
#include "d3d12_command_queue.hpp"
#include "d3d12_descriptor_set.hpp"
#include "d3d12_device.hpp"
#include "d3d12_framebuffer.hpp"
#include "d3d12_pipeline.hpp"
#include "d3d12_pipeline_layout.hpp"
#include "d3d12_query_pool.hpp"
#include "d3d12_raytracing.hpp"
#include "d3d12_resources.hpp"

namespace tessel {

namespace {

// Every transition covers the whole resource, so only one state per resource is tracked.
constexpr UINT allSubresources = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;

// This relies on the block-compressed formats being contiguous in RenderFormat; any format placed
// between these two bounds would also count as compressed.
bool isBlockCompressed(RenderFormat format) {
    const auto value = static_cast<std::uint32_t>(format);
    return value >= static_cast<std::uint32_t>(RenderFormat::BC1_TYPELESS) &&
           value <= static_cast<std::uint32_t>(RenderFormat::BC7_UNORM_SRGB);
}

// The caller passes the resource's tracked state as before.
D3D12_RESOURCE_BARRIER transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after) {
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Flags = D3D12_RESOURCE_BARRIER_FLAG_NONE;
    barrier.Transition = {resource, allSubresources, before, after};
    return barrier;
}

// Orders unordered-access work on one resource when its state stays the same between barriers.
D3D12_RESOURCE_BARRIER unorderedAccess(ID3D12Resource* resource) {
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
    barrier.UAV.pResource = resource;
    return barrier;
}

// For a subresource, the index is arrayIndex * mipLevels + mipLevel: layer 2, mip 1 of a 5-level
// texture gives 11. For a placed footprint, the width and height of compressed formats are rounded
// up to whole 4x4 blocks (6 becomes 8). The row pitch is the format size times the number of
// columns, and for compressed formats that is (rowWidth + 3) / 4 blocks, so rowWidth 10 gives 3.
// Any other copy type returns a zeroed location.
D3D12_TEXTURE_COPY_LOCATION copyLocation(const RenderTextureCopyLocation& location) {
    D3D12_TEXTURE_COPY_LOCATION copy{};
    if (location.type == RenderTextureCopyType::SUBRESOURCE) {
        const auto* texture = static_cast<const D3D12Texture*>(location.texture);
        copy.pResource = texture->resource();
        copy.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        copy.SubresourceIndex =
            location.subresource.arrayIndex * texture->desc().mipLevels + location.subresource.mipLevel;
    } else if (location.type == RenderTextureCopyType::PLACED_FOOTPRINT) {
        const RenderTextureCopyLocation::PlacedFootprint& footprint = location.placedFootprint;
        const auto* buffer = static_cast<const D3D12Buffer*>(location.buffer);
        // A null buffer yields a null resource rather than a dereference.
        copy.pResource = buffer != nullptr ? buffer->resource() : nullptr;
        copy.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        const bool blocks = isBlockCompressed(footprint.format);
        const auto roundUp = [](std::uint32_t texels) { return (texels + 3) / 4 * 4; };
        copy.PlacedFootprint.Offset = footprint.offset;
        copy.PlacedFootprint.Footprint.Format = static_cast<DXGI_FORMAT>(toDXGI(footprint.format));
        copy.PlacedFootprint.Footprint.Width = blocks ? roundUp(footprint.width) : footprint.width;
        copy.PlacedFootprint.Footprint.Height = blocks ? roundUp(footprint.height) : footprint.height;
        copy.PlacedFootprint.Footprint.Depth = footprint.depth;
        copy.PlacedFootprint.Footprint.RowPitch =
            RenderFormatSize(footprint.format) * (blocks ? (footprint.rowWidth + 3) / 4 : footprint.rowWidth);
    }
    return copy;
}

}  // namespace

// The order of checks matters. Acceleration-structure buffers always stay in their ray-tracing
// state, whatever the stages. Copy access must match exactly; READ together with WRITE falls
// through. A buffer flagged CONSTANT and UNORDERED_ACCESS maps to the unordered-access state when
// written and to the vertex-and-constant state when graphics reads it. A compute-only read falls
// through to COMMON.
D3D12_RESOURCE_STATES d3d12BufferBarrierState(RenderBufferFlags flags, RenderBarrierStages stages,
                                              RenderBufferAccessBits access) {
    using namespace RenderBarrierStage;
    if ((flags & RenderBufferFlag::ACCELERATION_STRUCTURE) != 0) {
        return D3D12_RESOURCE_STATE_RAYTRACING_ACCELERATION_STRUCTURE;
    }
    if (stages == COPY && access == RenderBufferAccess::WRITE) return D3D12_RESOURCE_STATE_COPY_DEST;
    if (stages == COPY && access == RenderBufferAccess::READ) return D3D12_RESOURCE_STATE_COPY_SOURCE;
    if ((flags & RenderBufferFlag::UNORDERED_ACCESS) != 0 && (access & RenderBufferAccess::WRITE) != 0) {
        return D3D12_RESOURCE_STATE_UNORDERED_ACCESS;
    }
    if (stages == (GRAPHICS | COMPUTE) && access == RenderBufferAccess::READ) {
        return static_cast<D3D12_RESOURCE_STATES>(D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE |
                                                  D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    }
    if (stages == GRAPHICS && access == RenderBufferAccess::READ) {
        if ((flags & (RenderBufferFlag::VERTEX | RenderBufferFlag::CONSTANT)) != 0) {
            return D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER;
        }
        if ((flags & RenderBufferFlag::INDEX) != 0) return D3D12_RESOURCE_STATE_INDEX_BUFFER;
        return D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
    }
    return D3D12_RESOURCE_STATE_COMMON;
}

// shaderRead picks the pixel, the non-pixel or both shader-resource states from the stages; any
// mix other than exactly GRAPHICS or exactly COMPUTE gets both.
D3D12_RESOURCE_STATES d3d12TextureBarrierState(RenderTextureLayout layout, RenderBarrierStages stages,
                                               RenderTextureFlags flags) {
    using namespace RenderBarrierStage;
    const UINT shaderRead = stages == GRAPHICS  ? D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE
                            : stages == COMPUTE ? D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE
                                                : D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE |
                                                      D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
    UINT state;
    switch (layout) {
        case RenderTextureLayout::GENERAL:
            state = (flags & RenderTextureFlag::UNORDERED_ACCESS) != 0 ? D3D12_RESOURCE_STATE_UNORDERED_ACCESS
                                                                       : D3D12_RESOURCE_STATE_COMMON;
            break;
        case RenderTextureLayout::SHADER_READ:
            state = shaderRead;
            break;
        case RenderTextureLayout::COLOR_WRITE:
            state = D3D12_RESOURCE_STATE_RENDER_TARGET;
            break;
        case RenderTextureLayout::DEPTH_WRITE:
            state = D3D12_RESOURCE_STATE_DEPTH_WRITE;
            break;
        case RenderTextureLayout::DEPTH_READ:
            // DEPTH_READ adds both shader-resource states, so the depth texture can also be
            // sampled in any shader stage.
            state = D3D12_RESOURCE_STATE_DEPTH_READ | D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE |
                    D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
            break;
        case RenderTextureLayout::COPY_SOURCE:
            state = D3D12_RESOURCE_STATE_COPY_SOURCE;
            break;
        case RenderTextureLayout::COPY_DEST:
            state = D3D12_RESOURCE_STATE_COPY_DEST;
            break;
        case RenderTextureLayout::RESOLVE_SOURCE:
            state = D3D12_RESOURCE_STATE_RESOLVE_SOURCE;
            break;
        case RenderTextureLayout::RESOLVE_DEST:
            state = D3D12_RESOURCE_STATE_RESOLVE_DEST;
            break;
        default:
            state = D3D12_RESOURCE_STATE_COMMON;  // also PRESENT
            break;
    }
    return static_cast<D3D12_RESOURCE_STATES>(state);
}

// If the queue type has no list type, or a creation step fails, list_ stays null and begin() and
// end() do nothing. The newer interfaces are optional. Without list1_, sample positions and region
// resolves are skipped; without list4_, ray-tracing pipelines are not bound.
D3D12CommandList::D3D12CommandList(D3D12CommandQueue* queue) : queue_(queue), device_(queue->device()) {
    D3D12_COMMAND_LIST_TYPE type;
    if (!d3d12ListType(queue->type(), &type)) return;
    ID3D12Device* device = device_->device();
    HRESULT result =
        device->CreateCommandAllocator(type, IID_ID3D12CommandAllocator, reinterpret_cast<void**>(&allocator_));
    if (FAILED(result)) {
        reportD3D12Failure("CreateCommandAllocator", result);
        allocator_ = nullptr;
        return;
    }
    result = device->CreateCommandList(0, type, allocator_, nullptr, IID_ID3D12GraphicsCommandList,
                                       reinterpret_cast<void**>(&list_));
    if (FAILED(result)) {
        reportD3D12Failure("CreateCommandList", result);
        list_ = nullptr;
        return;
    }
    if (FAILED(list_->QueryInterface(IID_ID3D12GraphicsCommandList1, reinterpret_cast<void**>(&list1_)))) {
        list1_ = nullptr;
    }
    if (FAILED(list_->QueryInterface(IID_ID3D12GraphicsCommandList4, reinterpret_cast<void**>(&list4_)))) {
        list4_ = nullptr;
    }
    // A list is created open, so it is closed here and the first begin() can reset it.
    list_->Close();
}

// Released in reverse order of creation; releaseCom skips null pointers.
D3D12CommandList::~D3D12CommandList() {
    releaseCom(list4_);
    releaseCom(list1_);
    releaseCom(list_);
    releaseCom(allocator_);
}

// Resetting the allocator discards its recorded commands, so the caller must not call this while
// the GPU still runs the previous recording.
void D3D12CommandList::begin() {
    if (list_ == nullptr) return;
    allocator_->Reset();
    list_->Reset(allocator_, nullptr);
}

// Sample positions are reset before closing so the list does not end with custom positions set.
// Clearing the caches forces the next recording to bind them again: a topology of 0 matches no
// pipeline, so the first draw sets one, and the heaps are bound again on the first descriptor set.
void D3D12CommandList::end() {
    if (list_ == nullptr) return;
    if (samplePositionsSet_) resetSamplePositions();
    list_->Close();
    target_ = nullptr;
    targetSamplePositionsSet_ = false;
    activeTopology_ = 0;
    activeStencilReference_ = 0;
    computeLayout_ = nullptr;
    graphicsLayout_ = nullptr;
    graphicsPipeline_ = nullptr;
    descriptorHeapsSet_ = false;
}

// Only a graphics pipeline is remembered, for the state each draw applies. Pipeline layouts are
// not set here, and a ray-tracing pipeline is silently ignored without list4_.
void D3D12CommandList::setPipeline(const RenderPipeline* pipeline) {
    const auto* d3d12Pipeline = static_cast<const D3D12Pipeline*>(pipeline);
    switch (d3d12Pipeline->kind()) {
        case D3D12PipelineKind::COMPUTE:
            list_->SetPipelineState(static_cast<const D3D12ComputePipeline*>(d3d12Pipeline)->pipelineState());
            break;
        case D3D12PipelineKind::GRAPHICS:
            graphicsPipeline_ = static_cast<const D3D12GraphicsPipeline*>(d3d12Pipeline);
            list_->SetPipelineState(graphicsPipeline_->pipelineState());
            break;
        case D3D12PipelineKind::RAYTRACING:
            if (list4_ != nullptr) {
                list4_->SetPipelineState1(static_cast<const D3D12RaytracingPipeline*>(d3d12Pipeline)->stateObject());
            }
            break;
        default:
            break;
    }
}

// Runs before every draw and records a change only when the pipeline's value differs from the one
// last set.
void D3D12CommandList::applyPipelineDrawState() {
    if (graphicsPipeline_ == nullptr) return;
    // Our topology numbers 1 to 5 are Direct3D's own list and strip topologies.
    const auto topology = static_cast<std::uint32_t>(graphicsPipeline_->topology());
    if (topology != activeTopology_) {
        list_->IASetPrimitiveTopology(static_cast<D3D12_PRIMITIVE_TOPOLOGY>(topology));
        activeTopology_ = topology;
    }
    if (graphicsPipeline_->stencilReference() != activeStencilReference_) {
        list_->OMSetStencilRef(graphicsPipeline_->stencilReference());
        activeStencilReference_ = graphicsPipeline_->stencilReference();
    }
}

// Push constants and descriptor sets for compute read their root indices from this layout, so it
// must be set first.
void D3D12CommandList::setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    computeLayout_ = static_cast<const D3D12PipelineLayout*>(pipelineLayout);
    list_->SetComputeRootSignature(computeLayout_->rootSignature());
}

// Graphics push constants and descriptor sets read their root indices from this layout, so it must
// be set first.
void D3D12CommandList::setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    graphicsLayout_ = static_cast<const D3D12PipelineLayout*>(pipelineLayout);
    list_->SetGraphicsRootSignature(graphicsLayout_->rootSignature());
}

namespace {

// The 32-bit values a push covers and where they start: range i is root parameter i.
struct RootConstants {
    UINT count;
    UINT firstValue;
};

// A size of 0 means the range's whole size. Offset and size are turned into 32-bit values, each
// rounded up: offset 6 and size 10 give firstValue 2 and count 3.
RootConstants rootConstantsOf(const D3D12PipelineLayout& layout, std::uint32_t rangeIndex, std::uint32_t offset,
                              std::uint32_t size) {
    const std::uint32_t bytes = size != 0 ? size : layout.pushConstantRanges()[rangeIndex].size;
    return {(bytes + 3) / 4, (offset + 3) / 4};
}

}  // namespace

// data must hold count * 4 bytes; the values land at firstValue within root parameter rangeIndex.
void D3D12CommandList::setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                               std::uint32_t size) {
    const RootConstants constants = rootConstantsOf(*computeLayout_, rangeIndex, offset, size);
    list_->SetComputeRoot32BitConstants(rangeIndex, constants.count, data, constants.firstValue);
}

void D3D12CommandList::setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                                std::uint32_t size) {
    const RootConstants constants = rootConstantsOf(*graphicsLayout_, rangeIndex, offset, size);
    list_->SetGraphicsRoot32BitConstants(rangeIndex, constants.count, data, constants.firstValue);
}

// The view run and the sampler run go to separate root tables, whose indices the layout stores per
// set, at the set's offsets in the device's shared heaps. An empty run binds nothing, so a table
// bound earlier stays in place.
void D3D12CommandList::setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    checkDescriptorHeaps();
    const auto* set = static_cast<const D3D12DescriptorSet*>(descriptorSet);
    if (set->viewRunCount() != 0) {
        list_->SetComputeRootDescriptorTable(computeLayout_->setTableRootIndices()[setIndex],
                                             device_->viewHeap().getGPUHandleAt(set->viewRunOffset()));
    }
    if (set->samplerRunCount() != 0) {
        list_->SetComputeRootDescriptorTable(computeLayout_->setSamplerTableRootIndices()[setIndex],
                                             device_->samplerHeap().getGPUHandleAt(set->samplerRunOffset()));
    }
}

// Same as the compute version, but it uses the graphics layout's root indices.
void D3D12CommandList::setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    checkDescriptorHeaps();
    const auto* set = static_cast<const D3D12DescriptorSet*>(descriptorSet);
    if (set->viewRunCount() != 0) {
        list_->SetGraphicsRootDescriptorTable(graphicsLayout_->setTableRootIndices()[setIndex],
                                              device_->viewHeap().getGPUHandleAt(set->viewRunOffset()));
    }
    if (set->samplerRunCount() != 0) {
        list_->SetGraphicsRootDescriptorTable(graphicsLayout_->setSamplerTableRootIndices()[setIndex],
                                              device_->samplerHeap().getGPUHandleAt(set->samplerRunOffset()));
    }
}

// The thread_local batch is reused across calls on one thread. On a copy queue no barriers are
// recorded, but the tracked states and layouts are still updated.
void D3D12CommandList::barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                                std::uint32_t bufferBarrierCount, const RenderTextureBarrier* textureBarriers,
                                std::uint32_t textureBarrierCount) {
    thread_local std::vector<D3D12_RESOURCE_BARRIER> batch;
    batch.clear();
    const bool copyQueue = queue_->type() == RenderCommandListType::COPY;

    for (std::uint32_t i = 0; i < bufferBarrierCount; ++i) {
        auto* buffer = static_cast<D3D12Buffer*>(bufferBarriers[i].buffer);
        const RenderBufferFlags flags = buffer->desc().flags;
        const D3D12_RESOURCE_STATES state = d3d12BufferBarrierState(flags, stages, bufferBarriers[i].accessBits);
        if (!copyQueue) {
            if (state != buffer->resourceStates) {
                batch.push_back(transition(buffer->resource(), buffer->resourceStates, state));
            } else if ((flags & (RenderBufferFlag::UNORDERED_ACCESS | RenderBufferFlag::ACCELERATION_STRUCTURE)) != 0) {
                batch.push_back(unorderedAccess(buffer->resource()));
            }
        }
        buffer->resourceStates = state;
    }

    bool recordedAtOnce = false;
    for (std::uint32_t i = 0; i < textureBarrierCount; ++i) {
        auto* texture = static_cast<D3D12Texture*>(textureBarriers[i].texture);
        const RenderTextureDesc& desc = texture->desc();
        const D3D12_RESOURCE_STATES state = d3d12TextureBarrierState(textureBarriers[i].layout, stages, desc.flags);
        if (!copyQueue) {
            std::optional<D3D12_RESOURCE_BARRIER> barrier;
            if (state != texture->resourceStates) {
                barrier = transition(texture->resource(), texture->resourceStates, state);
            } else if ((desc.flags & RenderTextureFlag::UNORDERED_ACCESS) != 0) {
                barrier = unorderedAccess(texture->resource());
            }
            // A multisampled depth target with its own sample positions is moved under them.
            const bool ownPositions = (desc.flags & RenderTextureFlag::DEPTH_TARGET) != 0 &&
                                      desc.multisampling.sampleCount >= 2 && desc.multisampling.sampleLocationsEnabled;
            // This transition is recorded at once, under the texture's positions, rather than
            // batched, because the positions are reset before the batch is recorded. Immediate
            // barriers therefore come before all batched ones, including buffer barriers given
            // earlier.
            if (barrier && ownPositions) {
                applySamplePositions(texture);
                list_->ResourceBarrier(1, &*barrier);
                recordedAtOnce = true;
            } else if (barrier) {
                batch.push_back(*barrier);
            }
        }
        texture->resourceStates = state;
        texture->layout = textureBarriers[i].layout;
    }

    // The batch below is recorded with the default positions.
    if (recordedAtOnce && samplePositionsSet_) resetSamplePositions();
    if (!batch.empty()) list_->ResourceBarrier(static_cast<UINT>(batch.size()), batch.data());
}

// Copies at most sampleCount positions for a single pixel. The flag is set even without list1_, so
// a later reset still runs. A texture without custom positions clears any that are set.
void D3D12CommandList::applySamplePositions(const D3D12Texture* texture) {
    const RenderMultisampling& multisampling = texture->desc().multisampling;
    if (multisampling.sampleLocationsEnabled) {
        thread_local std::vector<D3D12_SAMPLE_POSITION> positions;
        positions.clear();
        for (std::uint32_t i = 0; i < multisampling.sampleCount && i < multisampling.sampleLocations.size(); ++i) {
            positions.push_back({multisampling.sampleLocations[i].x, multisampling.sampleLocations[i].y});
        }
        if (list1_ != nullptr) list1_->SetSamplePositions(multisampling.sampleCount, 1, positions.data());
        samplePositionsSet_ = true;
    } else if (samplePositionsSet_) {
        resetSamplePositions();
    }
}

// A count of zero restores the standard pattern. Clearing targetSamplePositionsSet_ makes the next
// draw or clear apply the framebuffer's depth positions again.
void D3D12CommandList::resetSamplePositions() {
    if (list1_ != nullptr) list1_->SetSamplePositions(0, 0, nullptr);
    samplePositionsSet_ = false;
    targetSamplePositionsSet_ = false;
}

// Applied once per framebuffer binding, or again after a reset. A framebuffer without a depth
// target is just marked done.
void D3D12CommandList::applyTargetSamplePositions() {
    if (targetSamplePositionsSet_ || target_ == nullptr) return;
    if (target_->depthTarget() != nullptr) applySamplePositions(target_->depthTarget());
    targetSamplePositionsSet_ = true;
}

// Copies and resolves run under the destination's sample positions.
void D3D12CommandList::beginTransfer(const RenderTexture* destination) {
    applySamplePositions(static_cast<const D3D12Texture*>(destination));
}

// The reset also makes the framebuffer's depth positions apply again at the next draw or clear.
void D3D12CommandList::endTransfer() {
    if (samplePositionsSet_) resetSamplePositions();
}

// Null unbinds every target. The color handles go in as a separate array rather than as one
// descriptor range, and sample positions wait for the first draw or clear.
void D3D12CommandList::setFramebuffer(const RenderFramebuffer* framebuffer) {
    const auto* target = static_cast<const D3D12Framebuffer*>(framebuffer);
    if (target == nullptr) {
        list_->OMSetRenderTargets(0, nullptr, FALSE, nullptr);
        target_ = nullptr;
        return;
    }
    const auto& handles = target->colorHandles();
    const D3D12_CPU_DESCRIPTOR_HANDLE depth = target->depthHandle();
    list_->OMSetRenderTargets(static_cast<UINT>(handles.size()), handles.empty() ? nullptr : handles.data(), FALSE,
                              target->depthTarget() != nullptr ? &depth : nullptr);
    target_ = target;
    targetSamplePositionsSet_ = false;
}

// Binds the device's shader-visible view and sampler heaps once per recording; end() clears the
// flag.
void D3D12CommandList::checkDescriptorHeaps() {
    if (descriptorHeapsSet_) return;
    ID3D12DescriptorHeap* heaps[] = {device_->viewHeap().heap(), device_->samplerHeap().heap()};
    list_->SetDescriptorHeaps(2, heaps);
    descriptorHeapsSet_ = true;
}

void D3D12CommandList::copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                                        std::uint64_t size) {
    list_->CopyBufferRegion(static_cast<const D3D12Buffer*>(dstBuffer.ref)->resource(), dstBuffer.offset,
                            static_cast<const D3D12Buffer*>(srcBuffer.ref)->resource(), srcBuffer.offset, size);
}

void D3D12CommandList::copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) {
    list_->CopyResource(static_cast<const D3D12Buffer*>(dstBuffer)->resource(),
                        static_cast<const D3D12Buffer*>(srcBuffer)->resource());
}

// Dispatch applies no lazy state, unlike the draws.
void D3D12CommandList::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) { list_->Dispatch(x, y, z); }

// Applies the cached pipeline state and the target's sample positions before the draw.
void D3D12CommandList::drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                                     std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) {
    applyPipelineDrawState();
    applyTargetSamplePositions();
    list_->DrawInstanced(vertexCountPerInstance, instanceCount, startVertexLocation, startInstanceLocation);
}

void D3D12CommandList::drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                                            std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                                            std::uint32_t startInstanceLocation) {
    applyPipelineDrawState();
    applyTargetSamplePositions();
    list_->DrawIndexedInstanced(indexCountPerInstance, instanceCount, startIndexLocation, baseVertexLocation,
                                startInstanceLocation);
}

// Null unbinds the index buffer. The address is the buffer's device address plus the view's
// offset, or 0 for a null buffer.
void D3D12CommandList::setIndexBuffer(const RenderIndexBufferView* view) {
    if (view == nullptr) {
        list_->IASetIndexBuffer(nullptr);
        return;
    }
    const auto* buffer = static_cast<const D3D12Buffer*>(view->buffer.ref);
    D3D12_INDEX_BUFFER_VIEW indexView{};
    indexView.BufferLocation = buffer != nullptr ? buffer->getDeviceAddress() + view->buffer.offset : 0;
    indexView.SizeInBytes = view->size;
    indexView.Format = static_cast<DXGI_FORMAT>(toDXGI(view->format));
    list_->IASetIndexBuffer(&indexView);
}

// Null views unbind viewCount slots from startSlot on.
void D3D12CommandList::setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views,
                                        std::uint32_t viewCount, const RenderInputSlot* inputSlots) {
    if (views == nullptr) {
        list_->IASetVertexBuffers(startSlot, viewCount, nullptr);
        return;
    }
    thread_local std::vector<D3D12_VERTEX_BUFFER_VIEW> vertexViews;
    vertexViews.clear();
    for (std::uint32_t i = 0; i < viewCount; ++i) {
        const auto* buffer = static_cast<const D3D12Buffer*>(views[i].buffer.ref);
        D3D12_VERTEX_BUFFER_VIEW vertexView{};
        vertexView.BufferLocation = buffer != nullptr ? buffer->getDeviceAddress() + views[i].buffer.offset : 0;
        vertexView.SizeInBytes = views[i].size;
        // Looks for inputSlots[s].index == startSlot + i, scanning viewCount entries, so
        // inputSlots needs at least that many. With startSlot 2 and two views, it looks for slots
        // 2 and 3; no match leaves a stride of 0.
        for (std::uint32_t s = 0; inputSlots != nullptr && s < viewCount; ++s) {
            if (inputSlots[s].index == startSlot + i) {
                vertexView.StrideInBytes = inputSlots[s].stride;
                break;
            }
        }
        vertexViews.push_back(vertexView);
    }
    list_->IASetVertexBuffers(startSlot, viewCount, vertexViews.data());
}

void D3D12CommandList::setViewports(const RenderViewport* viewports, std::uint32_t count) {
    static_assert(sizeof(RenderViewport) == sizeof(D3D12_VIEWPORT));
    // A count of 0 or 1 sets one viewport, so viewports must point at one even when count is 0.
    // The static_assert checks only the size, not the field order.
    list_->RSSetViewports(count < 2 ? 1 : count, reinterpret_cast<const D3D12_VIEWPORT*>(viewports));
}

void D3D12CommandList::setScissors(const RenderRect* scissorRects, std::uint32_t count) {
    static_assert(sizeof(RenderRect) == sizeof(D3D12_RECT));
    // As with viewports, a count of 0 still reads one rectangle.
    list_->RSSetScissorRects(count < 2 ? 1 : count, reinterpret_cast<const D3D12_RECT*>(scissorRects));
}

void D3D12CommandList::clearColor(std::uint32_t attachmentIndex, RenderColor colorValue, const RenderRect* clearRects,
                                  std::uint32_t clearRectCount) {
    // A call without a framebuffer, or with an index past its color targets, does nothing. A rect
    // count of 0 clears the whole view.
    if (target_ == nullptr || attachmentIndex >= target_->colorHandles().size()) return;
    applyTargetSamplePositions();
    const float color[4] = {colorValue.r, colorValue.g, colorValue.b, colorValue.a};
    list_->ClearRenderTargetView(target_->colorHandles()[attachmentIndex], color, clearRectCount,
                                 clearRectCount != 0 ? reinterpret_cast<const D3D12_RECT*>(clearRects) : nullptr);
}

void D3D12CommandList::clearDepth(bool clearDepth, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                                  const RenderRect* clearRects, std::uint32_t clearRectCount) {
    if (target_ == nullptr || target_->depthTarget() == nullptr) return;
    applyTargetSamplePositions();
    // With both booleans false the flags are 0. The stencil value keeps only its low 8 bits, so
    // 0x1FF clears to 0xFF.
    const UINT flags = (clearDepth ? D3D12_CLEAR_FLAG_DEPTH : 0) | (clearStencil ? D3D12_CLEAR_FLAG_STENCIL : 0);
    list_->ClearDepthStencilView(target_->depthHandle(), static_cast<D3D12_CLEAR_FLAGS>(flags), depthValue,
                                 static_cast<UINT8>(stencilValue & 0xFF), clearRectCount,
                                 clearRectCount != 0 ? reinterpret_cast<const D3D12_RECT*>(clearRects) : nullptr);
}

void D3D12CommandList::copyTextureRegion(const RenderTextureCopyLocation& dstLocation,
                                         const RenderTextureCopyLocation& srcLocation, std::uint32_t dstX,
                                         std::uint32_t dstY, std::uint32_t dstZ, const RenderBox* srcBox) {
    static_assert(sizeof(RenderBox) == sizeof(D3D12_BOX));
    const D3D12_TEXTURE_COPY_LOCATION destination = copyLocation(dstLocation);
    const D3D12_TEXTURE_COPY_LOCATION source = copyLocation(srcLocation);
    // A buffer destination sets no sample positions. A null srcBox copies the whole source
    // subresource.
    if (dstLocation.texture != nullptr) beginTransfer(dstLocation.texture);
    list_->CopyTextureRegion(&destination, dstX, dstY, dstZ, &source, reinterpret_cast<const D3D12_BOX*>(srcBox));
    endTransfer();
}

// Copies whole resources under the destination's sample positions.
void D3D12CommandList::copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    beginTransfer(dstTexture);
    list_->CopyResource(static_cast<const D3D12Texture*>(dstTexture)->resource(),
                        static_cast<const D3D12Texture*>(srcTexture)->resource());
    endTransfer();
}

// Resolves subresource 0 only, in the destination's format.
void D3D12CommandList::resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    const auto* destination = static_cast<const D3D12Texture*>(dstTexture);
    beginTransfer(dstTexture);
    list_->ResolveSubresource(destination->resource(), 0, static_cast<const D3D12Texture*>(srcTexture)->resource(), 0,
                              static_cast<DXGI_FORMAT>(toDXGI(destination->desc().format)));
    endTransfer();
}

void D3D12CommandList::resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                                            const RenderTexture* srcTexture, const RenderRect* srcRect,
                                            RenderResolveMode resolveMode) {
    const auto* destination = static_cast<const D3D12Texture*>(dstTexture);
    D3D12_RECT rect{};
    if (srcRect != nullptr) rect = {srcRect->left, srcRect->top, srcRect->right, srcRect->bottom};
    // Any mode other than MIN or MAX averages. Without list1_ nothing is resolved, but the
    // transfer is still bracketed.
    const D3D12_RESOLVE_MODE mode = resolveMode == RenderResolveMode::MIN   ? D3D12_RESOLVE_MODE_MIN
                                    : resolveMode == RenderResolveMode::MAX ? D3D12_RESOLVE_MODE_MAX
                                                                            : D3D12_RESOLVE_MODE_AVERAGE;
    beginTransfer(dstTexture);
    if (list1_ != nullptr) {
        list1_->ResolveSubresourceRegion(
            destination->resource(), 0, dstX, dstY, static_cast<const D3D12Texture*>(srcTexture)->resource(), 0,
            srcRect != nullptr ? &rect : nullptr, static_cast<DXGI_FORMAT>(toDXGI(destination->desc().format)), mode);
    }
    endTransfer();
}

// Each timestamp is resolved at once into the pool's readback buffer at 8 bytes per query, so
// query 3 lands at offset 24.
void D3D12CommandList::writeTimestamp(const RenderQueryPool* queryPool, std::uint32_t queryIndex) {
    const auto* pool = static_cast<const D3D12QueryPool*>(queryPool);
    list_->EndQuery(pool->queryHeap(), D3D12_QUERY_TYPE_TIMESTAMP, queryIndex);
    list_->ResolveQueryData(pool->queryHeap(), D3D12_QUERY_TYPE_TIMESTAMP, queryIndex, 1,
                            static_cast<const D3D12Buffer*>(pool->readbackBuffer())->resource(), 8ull * queryIndex);
}

void D3D12CommandList::discardTexture(const RenderTexture* texture) {
    // A null region discards the whole resource.
    list_->DiscardResource(static_cast<const D3D12Texture*>(texture)->resource(), nullptr);
}

}  // namespace tessel
