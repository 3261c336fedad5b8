/*
 * Holds what a framebuffer was built with: its size, the color textures with their render-target
 * view handles and heap slots, kept as three vectors side by side, and an optional depth texture
 * with its depth-stencil view handle and slot. The constructor fills these from the description,
 * and the getters hand them out read-only. The destructor releases what the constructor took.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "d3d12_headers.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class D3D12Device;
class D3D12Texture;

// Render-target and depth-stencil views in slots of the device's two target heaps. An
// attachment whose slot could not be had is left out.
class D3D12Framebuffer final : public RenderFramebuffer {
public:
    // Marks a slot that holds no view; `depthSlot_` keeps it while there is no depth attachment.
    static constexpr std::uint32_t NO_SLOT = 0xFFFFFFFFu;

    D3D12Framebuffer(D3D12Device* device, const RenderFramebufferDesc& desc);
    ~D3D12Framebuffer() override;

    std::uint32_t getWidth() const override { return width_; }
    std::uint32_t getHeight() const override { return height_; }

    const std::vector<D3D12Texture*>& colorTargets() const { return colorTargets_; }
    const std::vector<D3D12_CPU_DESCRIPTOR_HANDLE>& colorHandles() const { return colorHandles_; }
    const std::vector<std::uint32_t>& colorSlots() const { return colorSlots_; }
    D3D12Texture* depthTarget() const { return depthTarget_; }
    D3D12_CPU_DESCRIPTOR_HANDLE depthHandle() const { return depthHandle_; }
    std::uint32_t depthSlot() const { return depthSlot_; }

private:
    D3D12Device* device_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::vector<D3D12Texture*> colorTargets_;
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> colorHandles_;
    std::vector<std::uint32_t> colorSlots_;
    // Stays null, and `depthSlot_` stays NO_SLOT, unless the constructor records a depth
    // attachment.
    D3D12Texture* depthTarget_ = nullptr;
    D3D12_CPU_DESCRIPTOR_HANDLE depthHandle_{};
    std::uint32_t depthSlot_ = NO_SLOT;
};

}  // namespace tessel
