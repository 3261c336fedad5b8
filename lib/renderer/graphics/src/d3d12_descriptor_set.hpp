#pragma once

#include <cstdint>
#include <vector>

#include "d3d12_headers.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class D3D12Device;

// A set's descriptors in contiguous runs of the device's shader-visible view and sampler
// heaps. Immutable samplers take no slot; a boundless last range is one entry whose
// descriptors run on past it.
class D3D12DescriptorSet final : public RenderDescriptorSet {
public:
    static constexpr std::uint32_t NO_RUN = 0xFFFFFFFFu;

    D3D12DescriptorSet(D3D12Device* device, const RenderDescriptorSetDesc& desc);
    ~D3D12DescriptorSet() override;

    void setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer, std::uint64_t bufferSize,
                   const RenderBufferStructuredView* bufferStructuredView,
                   const RenderBufferFormattedView* bufferFormattedView) override;
    void setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout textureLayout,
                    const RenderTextureView* textureView) override;
    void setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) override;

    // NO_RUN offsets when the set has no run of that heap.
    std::uint32_t viewRunOffset() const { return viewOffset_; }
    std::uint32_t viewRunCount() const { return viewCount_; }
    std::uint32_t samplerRunOffset() const { return samplerOffset_; }
    std::uint32_t samplerRunCount() const { return samplerCount_; }
    // The heap slot of a descriptor: in the sampler heap for samplers, else in the view heap.
    std::uint32_t slotOf(std::uint32_t descriptorIndex) const;
    RenderDescriptorRangeType typeOf(std::uint32_t descriptorIndex) const;

private:
    std::uint32_t entryOf(std::uint32_t descriptorIndex) const;
    // The CPU handle of a descriptor's slot; false when its run was not allocated.
    bool viewHandle(std::uint32_t descriptorIndex, D3D12_CPU_DESCRIPTOR_HANDLE* handle) const;

    D3D12Device* device_;
    std::vector<RenderDescriptorRangeType> entryTypes_;
    std::vector<std::uint32_t> entryHeapIndices_;
    std::uint32_t lastEntry_ = 0;
    std::uint32_t viewOffset_ = NO_RUN;
    std::uint32_t viewCount_ = 0;
    std::uint32_t samplerOffset_ = NO_RUN;
    std::uint32_t samplerCount_ = 0;
};

}  // namespace tessel
