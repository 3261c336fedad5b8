/*
 * Declares the DXGI swap chain wrapper. It owns the IDXGISwapChain3 reference and one D3D12Texture
 * per buffer, and keeps the window size it last read so needsResize can compare it with the
 * window's current client size.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "d3d12_dxgi.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class D3D12CommandQueue;
class D3D12Texture;

// A swap chain of the DXGI factory over a command queue. Its buffers start each life in the
// PRESENT layout with state COMMON; vsync and tearing are chosen per present.
class D3D12SwapChain final : public RenderSwapChain {
public:
    D3D12SwapChain(D3D12CommandQueue* commandQueue, const RenderSwapChainDesc& desc);
    ~D3D12SwapChain() override;

    bool present(std::uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                 std::uint32_t waitSemaphoreCount) override;
    void wait() override;
    bool resize() override;
    bool needsResize() const override;
    void setVsyncEnabled(bool enabled) override { vsyncEnabled_ = enabled; }
    bool isVsyncEnabled() const override { return vsyncEnabled_; }
    std::uint32_t getWidth() const override { return width_; }
    std::uint32_t getHeight() const override { return height_; }
    RenderTexture* getTexture(std::uint32_t textureIndex) const override;
    std::uint32_t getTextureCount() const override { return desc_.textureCount; }
    bool acquireTexture(RenderCommandSemaphore* signalSemaphore, std::uint32_t* textureIndex) override;
    RenderWindow* getWindow() const override { return desc_.renderWindow; }
    // Empty after a failed construction, or while the last size read was zero.
    bool isEmpty() const override { return swapChain_ == nullptr || width_ == 0 || height_ == 0; }
    // No refresh rate is reported; callers always get 0.
    std::uint32_t getRefreshRate() const override { return 0; }

    IDXGISwapChain3* swapChain() const { return swapChain_; }
    UINT flags() const { return flags_; }

private:
    RenderTextureDesc bufferDesc() const;
    void fetchBuffers();
    void releaseBuffers();

    // A copy of the description; its renderWindow is read on every size query.
    RenderSwapChainDesc desc_;
    IDXGISwapChain3* swapChain_ = nullptr;
    // Comes from the swap chain, or stays null if construction failed, in which case wait does
    // nothing.
    HANDLE waitableObject_ = nullptr;
    D3D12CommandQueue* commandQueue_;
    std::vector<std::unique_ptr<D3D12Texture>> textures_;
    DXGI_FORMAT format_ = DXGI_FORMAT_UNKNOWN;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool vsyncEnabled_ = true;
    // The flags the chain was created with; ResizeBuffers gets them again and present checks them
    // for tearing.
    UINT flags_ = 0;
};

}  // namespace tessel
