#pragma once
// Buffers, textures, their views and memory pools of the Direct3D 12 back end.

#include <string>

#include "d3d12_memory_allocator.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class D3D12Device;
class D3D12Pool;

// The resource description and first state of a buffer.
D3D12_RESOURCE_DESC d3d12BufferDesc(const RenderBufferDesc& desc);
D3D12_RESOURCE_STATES d3d12BufferInitialState(const RenderBufferDesc& desc);
D3D12_RESOURCE_DESC d3d12TextureDesc(const RenderTextureDesc& desc);
// The UTF-8 name as the device's wide characters.
std::wstring wideName(const std::string& name);

class D3D12Buffer final : public RenderBuffer {
public:
    D3D12Buffer(D3D12Device* device, D3D12Pool* pool, const RenderBufferDesc& desc);
    ~D3D12Buffer() override;

    void* map(std::uint32_t subresource, const RenderRange* readRange) override;
    void unmap(std::uint32_t subresource, const RenderRange* writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) override;
    void setName(const std::string& name) override;
    std::uint64_t getDeviceAddress() const override;

    ID3D12Resource* resource() const { return resource_; }
    const RenderBufferDesc& desc() const { return desc_; }
    const GpuAllocation& allocation() const { return allocation_; }
    D3D12Pool* pool() const { return pool_; }

    // Kept by the command lists' barrier recording.
    D3D12_RESOURCE_STATES resourceStates = D3D12_RESOURCE_STATE_COMMON;

private:
    D3D12Device* device_;
    D3D12Pool* pool_;
    RenderBufferDesc desc_;
    ID3D12Resource* resource_ = nullptr;
    GpuAllocation allocation_;
};

// Only the format: the descriptor is written where a descriptor set uses the view.
class D3D12BufferFormattedView final : public RenderBufferFormattedView {
public:
    D3D12BufferFormattedView(D3D12Buffer* buffer, RenderFormat format) : buffer_(buffer), format_(format) {}

    D3D12Buffer* buffer() const { return buffer_; }
    RenderFormat format() const { return format_; }

private:
    D3D12Buffer* buffer_;
    RenderFormat format_;
};

class D3D12Texture final : public RenderTexture {
public:
    D3D12Texture(D3D12Device* device, D3D12Pool* pool, const RenderTextureDesc& desc);
    // A swap chain's buffer: no resource until one is adopted.
    D3D12Texture(D3D12Device* device, const RenderTextureDesc& desc) : device_(device), pool_(nullptr), desc_(desc) {}
    ~D3D12Texture() override;

    // Takes over the reference to `resource` (which may be none), releasing the one held.
    void adoptResource(ID3D12Resource* resource, const RenderTextureDesc& desc);

    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) override;
    void setName(const std::string& name) override;

    ID3D12Resource* resource() const { return resource_; }
    const RenderTextureDesc& desc() const { return desc_; }
    const GpuAllocation& allocation() const { return allocation_; }
    D3D12Pool* pool() const { return pool_; }

    // Kept by the command lists' barrier recording.
    D3D12_RESOURCE_STATES resourceStates = D3D12_RESOURCE_STATE_COMMON;
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;

private:
    D3D12Device* device_;
    D3D12Pool* pool_;
    RenderTextureDesc desc_;
    ID3D12Resource* resource_ = nullptr;
    GpuAllocation allocation_;
};

// The parameters of a shader-resource view, applied where a descriptor set or a framebuffer
// uses the view; nothing is made on the device here.
class D3D12TextureView final : public RenderTextureView {
public:
    D3D12TextureView(D3D12Texture* texture, const RenderTextureViewDesc& desc);

    D3D12Texture* texture() const { return texture_; }
    const RenderTextureViewDesc& desc() const { return desc_; }
    DXGI_FORMAT format() const { return format_; }
    RenderTextureViewDimension dimension() const { return desc_.dimension; }
    std::uint32_t mipLevels() const { return mipLevels_; }
    std::uint32_t mipSlice() const { return desc_.mipSlice; }
    std::uint32_t arraySize() const { return arraySize_; }
    std::uint32_t arrayIndex() const { return desc_.arrayIndex; }
    UINT shader4ComponentMapping() const { return componentMapping_; }

private:
    D3D12Texture* texture_;
    RenderTextureViewDesc desc_;
    DXGI_FORMAT format_;
    std::uint32_t mipLevels_;
    std::uint32_t arraySize_;
    UINT componentMapping_ = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
};

class D3D12Pool final : public RenderPool {
public:
    D3D12Pool(D3D12Device* device, const RenderPoolDesc& desc, bool uma);
    ~D3D12Pool() override;

    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;

    GpuMemoryPool* pool() const { return pool_; }
    const RenderPoolDesc& desc() const { return desc_; }
    D3D12HeapKind heapKind() const { return heapKind_; }

private:
    D3D12Device* device_;
    RenderPoolDesc desc_;
    D3D12HeapKind heapKind_;
    GpuMemoryPool* pool_ = nullptr;
};

}  // namespace tessel
