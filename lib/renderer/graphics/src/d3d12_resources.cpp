/*
 * Turns the renderer's buffer, texture, view and pool descriptions into Direct3D 12 resource
 * descriptions, and creates the resources through the device's allocator. A D3D12Pool either
 * builds buffers and textures directly or hands itself to their constructors, which then take the
 * pool's heap kind and allocator pool. Without a pool, they derive the heap from the description.
 * A failed creation is reported and leaves resource_ null, and map, unmap, setName and
 * getDeviceAddress each check for that. Texture views derive a readable format, clamped mip and
 * array counts and a packed component mapping from their texture's description.
 */
#include "d3d12_resources.hpp"

#include <algorithm>
#include <cstring>

#include "d3d12_check.hpp"
#include "d3d12_device.hpp"
#include "d3d12_text.hpp"

namespace tessel {

namespace {

// Constant buffer sizes are rounded up to a multiple of this value in d3d12BufferDesc.
constexpr std::uint64_t constantBufferAlignment = 256;
// A buffer carrying any one of these flags is created with unordered access allowed.
constexpr RenderBufferFlags unorderedAccessBufferFlags = RenderBufferFlag::ACCELERATION_STRUCTURE |
                                                         RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH |
                                                         RenderBufferFlag::UNORDERED_ACCESS;

// A component of the shader-4 mapping: the source component, or a forced 0 or 1. Values
// outside the enumeration read the view's own component.
UINT mappedComponent(RenderSwizzle swizzle, UINT own) {
    // R, G, B and A select source components 0 to 3, while ZERO and ONE select the forced-value
    // codes. Each result fits in the 3 bits that the caller shifts it into.
    switch (swizzle) {
        case RenderSwizzle::ZERO:
            return D3D12_SHADER_COMPONENT_MAPPING_FORCE_VALUE_0;
        case RenderSwizzle::ONE:
            return D3D12_SHADER_COMPONENT_MAPPING_FORCE_VALUE_1;
        case RenderSwizzle::R:
            return 0;
        case RenderSwizzle::G:
            return 1;
        case RenderSwizzle::B:
            return 2;
        case RenderSwizzle::A:
            return 3;
        default:
            return own;
    }
}

}  // namespace

D3D12_RESOURCE_DESC d3d12BufferDesc(const RenderBufferDesc& desc) {
    D3D12_RESOURCE_DESC resource{};
    resource.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    resource.Alignment = 0;
    resource.Width = desc.size;
    if ((desc.flags & RenderBufferFlag::CONSTANT) != 0) {
        // Round up to the next multiple of 256. For example, size 100 becomes (100 + 255) / 256 *
        // 256 = 256, size 256 stays 256, 257 becomes 512, and 0 stays 0.
        resource.Width = (desc.size + constantBufferAlignment - 1) / constantBufferAlignment * constantBufferAlignment;
    }
    resource.Height = 1;
    resource.DepthOrArraySize = 1;
    resource.MipLevels = 1;
    resource.Format = DXGI_FORMAT_UNKNOWN;
    resource.SampleDesc = {1, 0};
    resource.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    resource.Flags = (desc.flags & unorderedAccessBufferFlags) != 0 ? D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS
                                                                    : D3D12_RESOURCE_FLAG_NONE;
    return resource;
}

D3D12_RESOURCE_STATES d3d12BufferInitialState(const RenderBufferDesc& desc) {
    // D3D12_RESOURCE_STATE_COMMON is zero, so for an upload buffer without the
    // acceleration-structure flag the result is GENERIC_READ alone, and for a readback buffer it
    // is COPY_DEST alone.
    UINT state = (desc.flags & RenderBufferFlag::ACCELERATION_STRUCTURE) != 0
                     ? D3D12_RESOURCE_STATE_RAYTRACING_ACCELERATION_STRUCTURE
                     : D3D12_RESOURCE_STATE_COMMON;
    if (desc.heapType == RenderHeapType::UPLOAD) state |= D3D12_RESOURCE_STATE_GENERIC_READ;
    if (desc.heapType == RenderHeapType::READBACK) state |= D3D12_RESOURCE_STATE_COPY_DEST;
    return static_cast<D3D12_RESOURCE_STATES>(state);
}

D3D12_RESOURCE_DESC d3d12TextureDesc(const RenderTextureDesc& desc) {
    D3D12_RESOURCE_DESC resource{};
    switch (desc.dimension) {
        case RenderTextureDimension::TEXTURE_1D:
            resource.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE1D;
            break;
        case RenderTextureDimension::TEXTURE_2D:
            resource.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
            break;
        case RenderTextureDimension::TEXTURE_3D:
            resource.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE3D;
            break;
        default:
            resource.Dimension = D3D12_RESOURCE_DIMENSION_UNKNOWN;
            break;
    }
    resource.Alignment = 0;
    resource.Width = desc.width;
    resource.Height = desc.height;
    // 3D textures spend this field on depth and all other dimensions spend it on array size. The
    // cast keeps only the low 16 bits.
    resource.DepthOrArraySize =
        static_cast<UINT16>(desc.dimension == RenderTextureDimension::TEXTURE_3D ? desc.depth : desc.arraySize);
    resource.MipLevels = static_cast<UINT16>(desc.mipLevels);
    resource.Format = static_cast<DXGI_FORMAT>(toDXGI(desc.format));
    resource.SampleDesc = {desc.multisampling.sampleCount, 0};
    // Any arrangement other than row-major becomes UNKNOWN, which leaves the texel layout to the
    // driver.
    resource.Layout = desc.textureArrangement == RenderTextureArrangement::ROW_MAJOR ? D3D12_TEXTURE_LAYOUT_ROW_MAJOR
                                                                                     : D3D12_TEXTURE_LAYOUT_UNKNOWN;
    UINT flags = D3D12_RESOURCE_FLAG_NONE;
    if ((desc.flags & RenderTextureFlag::RENDER_TARGET) != 0) flags |= D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    if ((desc.flags & RenderTextureFlag::DEPTH_TARGET) != 0) flags |= D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    if ((desc.flags & RenderTextureFlag::UNORDERED_ACCESS) != 0) flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    resource.Flags = static_cast<D3D12_RESOURCE_FLAGS>(flags);
    return resource;
}

// Builds UTF-16 where wchar_t is 2 bytes, splitting code points above 0xFFFF into surrogate pairs.
// For example, U+1F600 minus 0x10000 is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 +
// 0x200 = 0xDE00. Where wchar_t is wider, each code point is stored whole.
std::wstring wideName(const std::string& name) {
    std::wstring wide;
    for (char32_t point : utf8CodePoints(name)) {
        if constexpr (sizeof(wchar_t) == 2) {
            if (point >= 0x10000) {
                point -= 0x10000;
                wide += static_cast<wchar_t>(0xD800 + (point >> 10));
                wide += static_cast<wchar_t>(0xDC00 + (point & 0x3FF));
                continue;
            }
        }
        wide += static_cast<wchar_t>(point);
    }
    return wide;
}

D3D12Buffer::D3D12Buffer(D3D12Device* device, D3D12Pool* pool, const RenderBufferDesc& desc)
    : device_(device), pool_(pool), desc_(desc) {
    const D3D12_RESOURCE_DESC resourceDesc = d3d12BufferDesc(desc);
    // The initial state is kept in resourceStates as well as passed to the allocator, so that
    // later transitions start from the state the resource was created in.
    resourceStates = d3d12BufferInitialState(desc);
    D3D12ResourceRequest request;
    request.desc = &resourceDesc;
    request.initialState = resourceStates;
    // A pool decides the heap kind for everything created through it. Otherwise the heap kind
    // comes from the description's heap type with the uma argument set to false.
    request.heapKind = pool != nullptr ? pool->heapKind() : heapKindOf(desc.heapType, false);
    request.pool = pool != nullptr ? pool->pool() : nullptr;
    request.committed = desc.committed;
    const HRESULT result = device->allocator().createResource(request, &allocation_, &resource_);
    if (FAILED(result)) {
        reportD3D12Failure("CreateResource", result);
        resource_ = nullptr;
    }
}

// The COM reference is released first, and then the allocation is handed back to the same device
// allocator that created it.
D3D12Buffer::~D3D12Buffer() {
    releaseCom(resource_);
    device_->allocator().free(allocation_);
}

// A null readRange passes a null range to Map. The function returns null when there is no
// resource, and whatever pointer Map left in data otherwise.
void* D3D12Buffer::map(std::uint32_t subresource, const RenderRange* readRange) {
    if (resource_ == nullptr) return nullptr;
    D3D12_RANGE range{};
    if (readRange != nullptr) range = {readRange->begin, readRange->end};
    void* data = nullptr;
    resource_->Map(subresource, readRange != nullptr ? &range : nullptr, &data);
    return data;
}

void D3D12Buffer::unmap(std::uint32_t subresource, const RenderRange* writtenRange) {
    if (resource_ == nullptr) return;
    D3D12_RANGE range{};
    if (writtenRange != nullptr) range = {writtenRange->begin, writtenRange->end};
    resource_->Unmap(subresource, writtenRange != nullptr ? &range : nullptr);
}

std::unique_ptr<RenderBufferFormattedView> D3D12Buffer::createBufferFormattedView(RenderFormat format) {
    return std::make_unique<D3D12BufferFormattedView>(this, format);
}

void D3D12Buffer::setName(const std::string& name) {
    if (resource_ != nullptr) resource_->SetName(wideName(name).c_str());
}

// Returns 0 when creation failed, so callers cannot tell a missing resource from a zero address
// except by that value.
std::uint64_t D3D12Buffer::getDeviceAddress() const {
    return resource_ != nullptr ? resource_->GetGPUVirtualAddress() : 0;
}

D3D12Texture::D3D12Texture(D3D12Device* device, D3D12Pool* pool, const RenderTextureDesc& desc)
    : device_(device), pool_(pool), desc_(desc) {
    const D3D12_RESOURCE_DESC resourceDesc = d3d12TextureDesc(desc);
    D3D12_CLEAR_VALUE clearValue{};
    // The clear value is filled and passed only when the description supplies one; otherwise
    // request.clearValue stays null.
    if (desc.optimizedClearValue != nullptr) {
        clearValue.Format = static_cast<DXGI_FORMAT>(toDXGI(desc.optimizedClearValue->format));
        // The static_assert makes the memcpy copy the whole four-float colour array and nothing
        // beyond it.
        static_assert(sizeof(clearValue.Color) == sizeof(desc.optimizedClearValue->color));
        std::memcpy(clearValue.Color, desc.optimizedClearValue->color.data(), sizeof(clearValue.Color));
    }
    D3D12ResourceRequest request;
    request.desc = &resourceDesc;
    request.initialState = D3D12_RESOURCE_STATE_COMMON;
    request.clearValue = desc.optimizedClearValue != nullptr ? &clearValue : nullptr;
    request.heapKind = pool != nullptr ? pool->heapKind() : D3D12HeapKind::DEFAULT;
    request.pool = pool != nullptr ? pool->pool() : nullptr;
    request.committed = desc.committed;
    const HRESULT result = device->allocator().createResource(request, &allocation_, &resource_);
    if (FAILED(result)) {
        reportD3D12Failure("CreateResource", result);
        resource_ = nullptr;
    }
}

D3D12Texture::~D3D12Texture() {
    releaseCom(resource_);
    device_->allocator().free(allocation_);
}

// The new pointer is stored as is and released once by the destructor. allocation_ is left
// unchanged, so the destructor still frees whatever allocation the constructor made.
void D3D12Texture::adoptResource(ID3D12Resource* resource, const RenderTextureDesc& desc) {
    releaseCom(resource_);
    resource_ = resource;
    desc_ = desc;
}

std::unique_ptr<RenderTextureView> D3D12Texture::createTextureView(const RenderTextureViewDesc& desc) {
    return std::make_unique<D3D12TextureView>(this, desc);
}

void D3D12Texture::setName(const std::string& name) {
    if (resource_ != nullptr) resource_->SetName(wideName(name).c_str());
}

D3D12TextureView::D3D12TextureView(D3D12Texture* texture, const RenderTextureViewDesc& desc)
    : texture_(texture), desc_(desc) {
    format_ = static_cast<DXGI_FORMAT>(toDXGI(desc.format));
    // Depth textures are read as shader resources through their colour formats.
    if (format_ == DXGI_FORMAT_D32_FLOAT) format_ = DXGI_FORMAT_R32_FLOAT;
    if (format_ == DXGI_FORMAT_R32G8X24_TYPELESS) format_ = DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS;
    const RenderTextureDesc& textureDesc = texture->desc();
    // The view covers the levels or layers left after the starting one, capped by the requested
    // count. For example, a 10-level texture viewed from mipSlice 3 with mipLevels 20 gives min(7,
    // 20) = 7.
    mipLevels_ = std::min(textureDesc.mipLevels - desc.mipSlice, desc.mipLevels);
    arraySize_ = std::min(textureDesc.arraySize - desc.arrayIndex, desc.arraySize);
    const RenderComponentMapping& mapping = desc.componentMapping;
    // Each component takes 3 bits, with r at bit 0, g at bit 3, b at bit 6 and a at bit 9, plus
    // the always-set bit. The identity mapping packs 0 | 1<<3 | 2<<6 | 3<<9 = 1672 below that bit.
    componentMapping_ = D3D12_SHADER_COMPONENT_MAPPING_ALWAYS_SET_BIT_AVOIDING_ZEROMEM_MISTAKES |
                        mappedComponent(mapping.r, 0) | mappedComponent(mapping.g, 1) << 3 |
                        mappedComponent(mapping.b, 2) << 6 | mappedComponent(mapping.a, 3) << 9;
}

D3D12Pool::D3D12Pool(D3D12Device* device, const RenderPoolDesc& desc, bool uma)
    : device_(device), desc_(desc), heapKind_(heapKindOf(desc.heapType, uma)) {
    const HRESULT result = device->allocator().createPool(heapKind_, desc, &pool_);
    if (FAILED(result)) {
        reportD3D12Failure("CreatePool", result);
        pool_ = nullptr;
    }
}

D3D12Pool::~D3D12Pool() {
    // Only a pool that was created successfully is destroyed, because a failed createPool leaves
    // pool_ null.
    if (pool_ != nullptr) device_->allocator().destroyPool(pool_);
}

// Passing this as the pool makes the buffer take this pool's heap kind and allocator pool instead
// of deriving them from desc.heapType.
std::unique_ptr<RenderBuffer> D3D12Pool::createBuffer(const RenderBufferDesc& desc) {
    return std::make_unique<D3D12Buffer>(device_, this, desc);
}

std::unique_ptr<RenderTexture> D3D12Pool::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<D3D12Texture>(device_, this, desc);
}

}  // namespace tessel
