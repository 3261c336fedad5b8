/*
 * Lays out one descriptor set over contiguous runs of the device's view and sampler heaps and
 * writes D3D12 descriptors into those slots. The constructor flattens the range list into one
 * entry per fixed descriptor, with the entry's type and its index inside its heap's run. A
 * boundless last range becomes a single entry whose index reserves boundlessRangeSize slots. It
 * then allocates one run per heap that the set needs. slotOf maps a descriptor index to an
 * absolute heap slot through these tables, and setBuffer, setTexture and setSampler each check
 * that slot before creating a view or sampler there. The destructor hands the runs back to the
 * same heaps.
 */
#include "d3d12_descriptor_set.hpp"

#include <algorithm>
#include <cstdio>

#include "d3d12_device.hpp"
#include "d3d12_resources.hpp"
#include "d3d12_sampler.hpp"

namespace tessel {

namespace {

// Constant buffer view sizes are rounded up to a multiple of this, for example 300 bytes become
// 512.
constexpr std::uint64_t constantBufferAlignment = 256;

void reportExhausted() { std::fputs("Allocator was unable to find free space for the set.", stderr); }

}  // namespace

D3D12DescriptorSet::D3D12DescriptorSet(D3D12Device* device, const RenderDescriptorSetDesc& desc) : device_(device) {
    std::uint32_t views = 0;
    std::uint32_t samplers = 0;
    // Ranges before the boundless one contribute one entry per descriptor; the boundless one is
    // handled after the loop. With no ranges at all, both counts are zero.
    const std::uint32_t fixedRanges = desc.lastRangeIsBoundless && desc.descriptorRangesCount > 0
                                          ? desc.descriptorRangesCount - 1
                                          : desc.descriptorRangesCount;
    for (std::uint32_t r = 0; r < fixedRanges; ++r) {
        const RenderDescriptorRange& range = desc.descriptorRanges[r];
        for (std::uint32_t i = 0; i < range.count; ++i) {
            entryTypes_.push_back(range.type);
            // Only samplers without an immutable sampler take a slot in the sampler heap, and they
            // are numbered in their own sequence.
            if (range.type == RenderDescriptorRangeType::SAMPLER && range.immutableSampler == nullptr) {
                entryHeapIndices_.push_back(samplers++);
            } else if (range.type == RenderDescriptorRangeType::SAMPLER) {
                // The entry records the current view index but does not advance it, so an
                // immutable sampler uses no heap slot.
                entryHeapIndices_.push_back(views);  // a static sampler of the root signature
            } else {
                entryHeapIndices_.push_back(views++);
            }
        }
    }
    if (fixedRanges < desc.descriptorRangesCount) {
        const RenderDescriptorRange& boundless = desc.descriptorRanges[fixedRanges];
        entryTypes_.push_back(boundless.type);
        // The boundless range advances whichever counter matches its type by the whole
        // boundlessRangeSize, reserving that many slots after its first index.
        std::uint32_t& counter = boundless.type == RenderDescriptorRangeType::SAMPLER ? samplers : views;
        entryHeapIndices_.push_back(counter);
        counter += desc.boundlessRangeSize;
    }
    // Descriptor indices beyond this entry are folded onto it by entryOf, which is how boundless
    // descriptors after the first are reached.
    lastEntry_ = entryTypes_.empty() ? 0 : static_cast<std::uint32_t>(entryTypes_.size() - 1);

    if (views != 0) {
        const std::uint32_t offset = device->viewHeap().allocate(views);
        // On failure the offset stays NO_RUN and the count 0, so slotOf returns NO_RUN for view
        // entries and the setters write nothing.
        if (offset == D3D12DescriptorHeapAllocator::INVALID_OFFSET) {
            reportExhausted();
            return;
        }
        viewOffset_ = offset;
        viewCount_ = views;
    }
    if (samplers != 0) {
        const std::uint32_t offset = device->samplerHeap().allocate(samplers);
        // Returning here leaves an already allocated view run in place; the destructor still frees
        // it because viewCount_ is set.
        if (offset == D3D12DescriptorHeapAllocator::INVALID_OFFSET) {
            reportExhausted();
            return;
        }
        samplerOffset_ = offset;
        samplerCount_ = samplers;
    }
}

D3D12DescriptorSet::~D3D12DescriptorSet() {
    // Each run is freed only if it was allocated, using the same offset and count that allocate
    // returned.
    if (viewCount_ != 0) device_->viewHeap().free(viewOffset_, viewCount_);
    if (samplerCount_ != 0) device_->samplerHeap().free(samplerOffset_, samplerCount_);
}

std::uint32_t D3D12DescriptorSet::entryOf(std::uint32_t descriptorIndex) const {
    // Fixed descriptors map one to one onto entries; any larger index maps to the last entry.
    return std::min(descriptorIndex, lastEntry_);
}

RenderDescriptorRangeType D3D12DescriptorSet::typeOf(std::uint32_t descriptorIndex) const {
    return entryTypes_.empty() ? RenderDescriptorRangeType::UNKNOWN : entryTypes_[entryOf(descriptorIndex)];
}

std::uint32_t D3D12DescriptorSet::slotOf(std::uint32_t descriptorIndex) const {
    if (entryTypes_.empty()) return NO_RUN;
    const std::uint32_t entry = entryOf(descriptorIndex);
    const bool sampler = entryTypes_[entry] == RenderDescriptorRangeType::SAMPLER;
    const std::uint32_t offset = sampler ? samplerOffset_ : viewOffset_;
    if (offset == NO_RUN) return NO_RUN;
    // Adds the entry's index in its run and, for boundless descriptors, the distance past the
    // entry. Example: two constant buffers, one sampler, then a boundless texture range of 100
    // give entries 0..3, with the texture at view index 2. Descriptor 50 then maps to the view
    // run's offset plus 2 plus 47.
    return offset + entryHeapIndices_[entry] + (descriptorIndex - entry);
}

bool D3D12DescriptorSet::viewHandle(std::uint32_t descriptorIndex, D3D12_CPU_DESCRIPTOR_HANDLE* handle) const {
    const std::uint32_t slot = slotOf(descriptorIndex);
    // The upper bound rejects boundless indices that run past the reserved slots.
    if (slot == NO_RUN || slot >= viewOffset_ + viewCount_) return false;
    *handle = device_->viewHeap().getCPUHandleAt(slot);
    return true;
}

void D3D12DescriptorSet::setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer, std::uint64_t bufferSize,
                                   const RenderBufferStructuredView* structuredView,
                                   const RenderBufferFormattedView* formattedView) {
    if (buffer == nullptr) return;
    D3D12_CPU_DESCRIPTOR_HANDLE handle;
    if (!viewHandle(descriptorIndex, &handle)) return;
    const auto* d3d12Buffer = static_cast<const D3D12Buffer*>(buffer);
    ID3D12Resource* resource = d3d12Buffer->resource();
    // A zero bufferSize means the whole buffer. Either size is narrowed to 32 bits before the
    // element counts are derived.
    const auto size = static_cast<std::uint32_t>(bufferSize != 0 ? bufferSize : d3d12Buffer->desc().size);
    const auto* formatted = static_cast<const D3D12BufferFormattedView*>(formattedView);
    ID3D12Device* device = device_->device();

    D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
    srv.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
    srv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    D3D12_UNORDERED_ACCESS_VIEW_DESC uav{};
    uav.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;

    switch (typeOf(descriptorIndex)) {
        case RenderDescriptorRangeType::CONSTANT_BUFFER: {
            D3D12_CONSTANT_BUFFER_VIEW_DESC cbv{};
            cbv.BufferLocation = d3d12Buffer->getDeviceAddress();
            // BufferLocation is the buffer's start address; only the size is rounded up to the
            // alignment.
            cbv.SizeInBytes = static_cast<UINT>((size + constantBufferAlignment - 1) / constantBufferAlignment *
                                                constantBufferAlignment);
            device->CreateConstantBufferView(&cbv, handle);
            return;
        }
        case RenderDescriptorRangeType::FORMATTED_BUFFER:
            // Formatted views need a format, so without one the slot is left as it was.
            if (formatted == nullptr) return;
            srv.Format = static_cast<DXGI_FORMAT>(toDXGI(formatted->format()));
            // The element count is the byte size divided by the format's size, for example 1024
            // bytes of a 16-byte format give 64 elements.
            srv.Buffer.NumElements = size / RenderFormatSize(formatted->format());
            device->CreateShaderResourceView(resource, &srv, handle);
            return;
        case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER:
            if (formatted == nullptr) return;
            uav.Format = static_cast<DXGI_FORMAT>(toDXGI(formatted->format()));
            uav.Buffer.NumElements = size / RenderFormatSize(formatted->format());
            device->CreateUnorderedAccessView(resource, nullptr, &uav, handle);
            return;
        case RenderDescriptorRangeType::STRUCTURED_BUFFER:
            // A zero stride is rejected before it is used as a divisor below.
            if (structuredView == nullptr || structuredView->structureByteStride == 0) return;
            srv.Format = DXGI_FORMAT_UNKNOWN;
            srv.Buffer.FirstElement = structuredView->firstElement;
            // Elements are counted over the whole size, so with a stride of 16 and 4096 bytes
            // NumElements is 256 regardless of firstElement.
            srv.Buffer.NumElements = size / structuredView->structureByteStride;
            srv.Buffer.StructureByteStride = structuredView->structureByteStride;
            device->CreateShaderResourceView(resource, &srv, handle);
            return;
        case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
            if (structuredView == nullptr || structuredView->structureByteStride == 0) return;
            uav.Format = DXGI_FORMAT_UNKNOWN;
            uav.Buffer.FirstElement = structuredView->firstElement;
            uav.Buffer.NumElements = size / structuredView->structureByteStride;
            uav.Buffer.StructureByteStride = structuredView->structureByteStride;
            device->CreateUnorderedAccessView(resource, nullptr, &uav, handle);
            return;
        case RenderDescriptorRangeType::BYTE_ADDRESS_BUFFER:
            srv.Format = DXGI_FORMAT_R32_TYPELESS;
            // Raw views address the buffer as 32-bit words, so the element count is the byte size
            // divided by 4.
            srv.Buffer.NumElements = size / 4;
            srv.Buffer.Flags = D3D12_BUFFER_SRV_FLAG_RAW;
            device->CreateShaderResourceView(resource, &srv, handle);
            return;
        case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER:
            uav.Format = DXGI_FORMAT_R32_TYPELESS;
            uav.Buffer.NumElements = size / 4;
            uav.Buffer.Flags = D3D12_BUFFER_UAV_FLAG_RAW;
            device->CreateUnorderedAccessView(resource, nullptr, &uav, handle);
            return;
        // Sampler, texture and unknown entries get no buffer descriptor.
        default:
            return;
    }
}

void D3D12DescriptorSet::setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout,
                                    const RenderTextureView* textureView) {
    D3D12_CPU_DESCRIPTOR_HANDLE handle;
    // The texture layout argument is unused; descriptors are written the same way for any layout.
    if (!viewHandle(descriptorIndex, &handle)) return;
    ID3D12Device* device = device_->device();
    const auto* d3d12Texture = static_cast<const D3D12Texture*>(texture);
    const auto* view = static_cast<const D3D12TextureView*>(textureView);
    const RenderDescriptorRangeType type = typeOf(descriptorIndex);

    if (type == RenderDescriptorRangeType::TEXTURE) {
        if (d3d12Texture == nullptr) {
            // A null descriptor keeps the slot valid for shaders that read it.
            D3D12_SHADER_RESOURCE_VIEW_DESC null{};
            null.Format = DXGI_FORMAT_R32_FLOAT;
            null.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
            null.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
            device->CreateShaderResourceView(nullptr, &null, handle);
            return;
        }
        if (view == nullptr) {
            // With no view description, D3D12 builds a default view from the resource itself.
            device->CreateShaderResourceView(d3d12Texture->resource(), nullptr, handle);
            return;
        }
        D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
        srv.Format = view->format();
        srv.Shader4ComponentMapping = view->shader4ComponentMapping();
        // A view counts as an array only when it spans two or more slices; a single slice uses the
        // non-array dimension.
        const bool array = view->arraySize() >= 2;
        switch (view->dimension()) {
            case RenderTextureViewDimension::TEXTURE_1D:
                if (array) {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE1DARRAY;
                    srv.Texture1DArray = {view->mipSlice(), view->mipLevels(), view->arrayIndex(), view->arraySize(),
                                          0};
                } else {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE1D;
                    srv.Texture1D = {view->mipSlice(), view->mipLevels(), 0};
                }
                break;
            case RenderTextureViewDimension::TEXTURE_2D:
                // Multisampled 2D textures take the MS dimensions, which have no mip fields; the
                // single-slice form needs no further fields.
                if (d3d12Texture->desc().multisampling.sampleCount >= 2) {
                    if (array) {
                        srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY;
                        srv.Texture2DMSArray = {view->arrayIndex(), view->arraySize()};
                    } else {
                        srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMS;
                    }
                } else if (array) {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
                    srv.Texture2DArray = {
                        view->mipSlice(), view->mipLevels(), view->arrayIndex(), view->arraySize(), 0, 0};
                } else {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
                    srv.Texture2D = {view->mipSlice(), view->mipLevels(), 0, 0};
                }
                break;
            case RenderTextureViewDimension::TEXTURE_3D:
                srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE3D;
                srv.Texture3D = {view->mipSlice(), view->mipLevels(), 0};
                break;
            case RenderTextureViewDimension::TEXTURE_CUBE:
                // Fewer than 7 slices make one cube; otherwise the slice count is divided by 6, so
                // 12 slices give a two-cube array.
                if (view->arraySize() < 7) {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBE;
                    srv.TextureCube = {view->mipSlice(), view->mipLevels(), 0};
                } else {
                    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBEARRAY;
                    srv.TextureCubeArray = {view->mipSlice(), view->mipLevels(), view->arrayIndex(),
                                            view->arraySize() / 6, 0};
                }
                break;
            default:
                // Other dimensions leave the slot unwritten.
                return;
        }
        device->CreateShaderResourceView(d3d12Texture->resource(), &srv, handle);
        return;
    }

    // Unlike TEXTURE, a null texture writes no read-write descriptor, and other entry types are
    // ignored here.
    if (type == RenderDescriptorRangeType::READ_WRITE_TEXTURE && d3d12Texture != nullptr) {
        if (view == nullptr) {
            device->CreateUnorderedAccessView(d3d12Texture->resource(), nullptr, nullptr, handle);
            return;
        }
        D3D12_UNORDERED_ACCESS_VIEW_DESC uav{};
        uav.Format = view->format();
        const bool array = view->arraySize() >= 2;
        switch (view->dimension()) {
            case RenderTextureViewDimension::TEXTURE_1D:
                if (array) {
                    uav.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE1DARRAY;
                    uav.Texture1DArray = {view->mipSlice(), view->arrayIndex(), view->arraySize()};
                } else {
                    uav.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE1D;
                    uav.Texture1D = {view->mipSlice()};
                }
                break;
            case RenderTextureViewDimension::TEXTURE_2D:
                if (array) {
                    uav.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2DARRAY;
                    uav.Texture2DArray = {view->mipSlice(), view->arrayIndex(), view->arraySize(), 0};
                } else {
                    uav.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
                    uav.Texture2D = {view->mipSlice(), 0};
                }
                break;
            case RenderTextureViewDimension::TEXTURE_3D:
                // Every depth slice of the level.
                uav.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE3D;
                uav.Texture3D = {view->mipSlice(), 0, static_cast<UINT>(-1)};
                break;
            default:
                return;
        }
        // The null counter resource means the view has no UAV counter.
        device->CreateUnorderedAccessView(d3d12Texture->resource(), nullptr, &uav, handle);
    }
}

void D3D12DescriptorSet::setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) {
    // Entries with immutable samplers also have the SAMPLER type, so they pass this test too.
    if (sampler == nullptr || typeOf(descriptorIndex) != RenderDescriptorRangeType::SAMPLER) return;
    const std::uint32_t slot = slotOf(descriptorIndex);
    // The slot must lie inside the set's sampler run; a failed sampler allocation leaves
    // samplerOffset_ at NO_RUN.
    if (slot == NO_RUN || samplerOffset_ == NO_RUN || slot >= samplerOffset_ + samplerCount_) return;
    const D3D12_SAMPLER_DESC& desc = static_cast<const D3D12Sampler*>(sampler)->samplerDesc();
    // The sampler description is copied into the sampler heap slot as the CPU handle points to it.
    device_->device()->CreateSampler(&desc, device_->samplerHeap().getCPUHandleAt(slot));
}

}  // namespace tessel
