/*
 * Builds D3D12 render target and depth stencil descriptors for a framebuffer whose color and depth
 * attachments are each given either as a texture or as a texture view. For each attachment the
 * constructor takes a slot from the device's target or depth heap, derives a view description from
 * the view or texture (dimension, sample count, array size), and writes the descriptor into that
 * slot. Textures, handles and slots are kept in matching order, and the destructor returns the
 * slots to their heaps. The framebuffer's size comes from the first color attachment, or from the
 * depth attachment when there is no color attachment.
 */
#include "d3d12_framebuffer.hpp"

#include <cstdio>

#include "d3d12_device.hpp"
#include "d3d12_resources.hpp"

namespace tessel {

namespace {

// The subresource a target view covers: a view's own, else the whole texture's first level.
struct TargetRange {
    RenderTextureViewDimension dimension;
    UINT mipSlice;
    UINT firstArraySlice;
    UINT arraySize;
    RenderFormat format;
};

// With a view, every field comes from the view. Without one, the range is mip 0 and the whole
// array from slice 0, in the texture's format.
TargetRange targetRange(const D3D12Texture& texture, const D3D12TextureView* view) {
    if (view != nullptr) {
        return {view->dimension(), view->mipSlice(), view->arrayIndex(), view->arraySize(), view->desc().format};
    }
    const RenderTextureDesc& desc = texture.desc();
    const auto dimension = static_cast<RenderTextureViewDimension>(desc.dimension);  // 1D, 2D, 3D share numbers
    return {dimension, 0, 0, desc.arraySize, desc.format};
}

}  // namespace

D3D12Framebuffer::D3D12Framebuffer(D3D12Device* device, const RenderFramebufferDesc& desc) : device_(device) {
    for (std::uint32_t i = 0; i < desc.colorAttachmentsCount; ++i) {
        // When colorAttachmentViews is given, it takes precedence over colorAttachments at every
        // index.
        const auto* view = desc.colorAttachmentViews != nullptr
                               ? static_cast<const D3D12TextureView*>(desc.colorAttachmentViews[i])
                               : nullptr;
        D3D12Texture* texture =
            view != nullptr ? view->texture() : static_cast<D3D12Texture*>(desc.colorAttachments[i]);
        // The size comes from the texture, not from the view's mip, so a view of mip 1 still
        // reports the mip-0 size.
        if (i == 0) {
            width_ = texture->desc().width;
            height_ = texture->desc().height;
        }
        const std::uint32_t slot = device->targetHeap().allocate(1);
        // A full heap skips this attachment after a message. It is then missing from
        // colorTargets_, and the attachments after it shift down one place.
        if (slot == D3D12DescriptorHeapAllocator::INVALID_OFFSET) {
            std::fputs("Allocator was unable to find free space for the set.", stderr);
            continue;
        }
        const TargetRange range = targetRange(*texture, view);
        const RenderTextureDesc& textureDesc = texture->desc();
        D3D12_RENDER_TARGET_VIEW_DESC rtv{};
        rtv.Format = static_cast<DXGI_FORMAT>(toDXGI(range.format));
        // The array choice follows the texture's arraySize, not the view's, so a view of one slice
        // of a six-slice texture still gets an array dimension.
        const bool array = textureDesc.arraySize >= 2;
        switch (range.dimension) {
            case RenderTextureViewDimension::TEXTURE_1D:
                if (array) {
                    rtv.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE1DARRAY;
                    rtv.Texture1DArray = {range.mipSlice, range.firstArraySlice, range.arraySize};
                } else {
                    rtv.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE1D;
                    rtv.Texture1D = {range.mipSlice};
                }
                break;
            case RenderTextureViewDimension::TEXTURE_2D:
                // Multisampled views carry no mip slice.
                if (textureDesc.multisampling.sampleCount >= 2) {
                    if (array) {
                        rtv.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY;
                        rtv.Texture2DMSArray = {range.firstArraySlice, range.arraySize};
                    } else {
                        rtv.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DMS;
                    }
                } else if (array) {
                    rtv.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
                    rtv.Texture2DArray = {range.mipSlice, range.firstArraySlice, range.arraySize, 0};
                } else {
                    rtv.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
                    rtv.Texture2D = {range.mipSlice, 0};
                }
                break;
            case RenderTextureViewDimension::TEXTURE_3D:
                rtv.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE3D;
                // A 3D target covers depth slice 0 only: first W slice 0, W size 1.
                rtv.Texture3D = {range.mipSlice, 0, 1};
                break;
            // Any other dimension leaves ViewDimension at zero.
            default:
                break;
        }
        const D3D12_CPU_DESCRIPTOR_HANDLE handle = device->targetHeap().getCPUHandleAt(slot);
        device->device()->CreateRenderTargetView(texture->resource(), &rtv, handle);
        // The three vectors grow together, one entry per descriptor written.
        colorTargets_.push_back(texture);
        colorHandles_.push_back(handle);
        colorSlots_.push_back(slot);
    }

    const auto* depthView = static_cast<const D3D12TextureView*>(desc.depthAttachmentView);
    D3D12Texture* depth =
        depthView != nullptr ? depthView->texture() : static_cast<D3D12Texture*>(desc.depthAttachment);
    // Without a depth attachment, the depth slot stays unset.
    if (depth == nullptr) return;
    if (desc.colorAttachmentsCount == 0) {
        width_ = depth->desc().width;
        height_ = depth->desc().height;
    }
    const std::uint32_t slot = device->depthTargetHeap().allocate(1);
    if (slot == D3D12DescriptorHeapAllocator::INVALID_OFFSET) {
        std::fputs("Allocator was unable to find free space for the set.", stderr);
        return;
    }
    const TargetRange range = targetRange(*depth, depthView);
    const RenderTextureDesc& depthDesc = depth->desc();
    D3D12_DEPTH_STENCIL_VIEW_DESC dsv{};
    dsv.Format = static_cast<DXGI_FORMAT>(toDXGI(range.format));
    // The typeless 32-bit depth-plus-stencil format cannot be used in a depth view, so its
    // depth-stencil form replaces it.
    if (dsv.Format == DXGI_FORMAT_R32G8X24_TYPELESS) dsv.Format = DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
    // Read-only applies to depth only; stencil stays writable.
    dsv.Flags = desc.depthAttachmentReadOnly ? D3D12_DSV_FLAG_READ_ONLY_DEPTH : D3D12_DSV_FLAG_NONE;
    const bool array = depthDesc.arraySize >= 2;
    // Depth has no 3D view, so any dimension other than 1D takes the 2D paths.
    if (range.dimension == RenderTextureViewDimension::TEXTURE_1D) {
        if (array) {
            dsv.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE1DARRAY;
            dsv.Texture1DArray = {range.mipSlice, range.firstArraySlice, range.arraySize};
        } else {
            dsv.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE1D;
            dsv.Texture1D = {range.mipSlice};
        }
    } else if (depthDesc.multisampling.sampleCount >= 2) {
        if (array) {
            dsv.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DMSARRAY;
            dsv.Texture2DMSArray = {range.firstArraySlice, range.arraySize};
        } else {
            dsv.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DMS;
        }
    } else if (array) {
        dsv.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DARRAY;
        dsv.Texture2DArray = {range.mipSlice, range.firstArraySlice, range.arraySize};
    } else {
        dsv.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
        dsv.Texture2D = {range.mipSlice};
    }
    depthHandle_ = device->depthTargetHeap().getCPUHandleAt(slot);
    device->device()->CreateDepthStencilView(depth->resource(), &dsv, depthHandle_);
    depthTarget_ = depth;
    depthSlot_ = slot;
}

// Returns every slot that was taken. depthSlot_ stays NO_SLOT when no depth view was written.
D3D12Framebuffer::~D3D12Framebuffer() {
    for (const std::uint32_t slot : colorSlots_) device_->targetHeap().free(slot, 1);
    if (depthSlot_ != NO_SLOT) device_->depthTargetHeap().free(depthSlot_, 1);
}

}  // namespace tessel
