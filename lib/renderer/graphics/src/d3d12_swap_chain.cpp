/*
 * Creates and drives a flip-model DXGI swap chain on a command queue, wrapping each of its buffers
 * in a D3D12Texture that holds no allocation. The constructor builds the chain, makes empty
 * textures and fills them through fetchBuffers. A resize must drop those buffer references before
 * ResizeBuffers and fetch them again after it. If construction fails, swapChain_ stays null:
 * present, resize and acquireTexture then return false, and needsResize reports true.
 */
#include "d3d12_swap_chain.hpp"

#include "d3d12_check.hpp"
#include "d3d12_command_queue.hpp"
#include "d3d12_device.hpp"
#include "d3d12_interface_impl.hpp"
#include "d3d12_resources.hpp"
#include "tessel/render_window.hpp"

namespace tessel {

D3D12SwapChain::D3D12SwapChain(D3D12CommandQueue* commandQueue, const RenderSwapChainDesc& desc)
    : desc_(desc), commandQueue_(commandQueue) {
    format_ = static_cast<DXGI_FORMAT>(toDXGI(desc.format));
    if (desc.renderWindow != nullptr) desc.renderWindow->getClientSize(width_, height_);

    D3D12Interface* renderInterface = commandQueue->device()->renderInterface();
    // The waitable flag is what lets SetMaximumFrameLatency and GetFrameLatencyWaitableObject
    // below work; flags_ is kept so present and ResizeBuffers see the same set.
    flags_ = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;
    if (renderInterface->tearingSupported()) flags_ |= DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING;

    DXGI_SWAP_CHAIN_DESC1 swapChainDesc{};
    swapChainDesc.Width = width_;
    swapChainDesc.Height = height_;
    swapChainDesc.Format = format_;
    swapChainDesc.Stereo = FALSE;
    swapChainDesc.SampleDesc = {1, 0};
    swapChainDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    swapChainDesc.BufferCount = desc.textureCount;
    swapChainDesc.Scaling = DXGI_SCALING_STRETCH;
    swapChainDesc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    swapChainDesc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    swapChainDesc.Flags = flags_;

    IDXGIFactory5* factory = nullptr;
    HRESULT result = renderInterface->factory()->QueryInterface(IID_IDXGIFactory5, reinterpret_cast<void**>(&factory));
    if (FAILED(result)) {
        reportD3D12Failure("CreateSwapChainForHwnd", result);
        return;
    }
    IDXGISwapChain3* swapChain = nullptr;
    result = factory->CreateSwapChainForHwnd(commandQueue->queue(), desc.renderWindow, &swapChainDesc, nullptr, nullptr,
                                             &swapChain);
    if (FAILED(result)) {
        reportD3D12Failure("CreateSwapChainForHwnd", result);
        factory->Release();
        return;
    }
    // Stops DXGI from handling Alt+Enter for this window by itself.
    result = factory->MakeWindowAssociation(desc.renderWindow, DXGI_MWA_NO_ALT_ENTER);
    factory->Release();
    if (FAILED(result)) {
        reportD3D12Failure("MakeWindowAssociation", result);
        swapChain->Release();
        return;
    }
    // Only now is swapChain_ set, so every earlier return leaves it null.
    swapChain_ = swapChain;
    swapChain_->SetMaximumFrameLatency(desc.maxFrameLatency);
    waitableObject_ = swapChain_->GetFrameLatencyWaitableObject();
    for (std::uint32_t i = 0; i < desc.textureCount; i++) {
        // Each texture starts with no resource; fetchBuffers then adopts one per buffer index, or
        // none if GetBuffer fails.
        textures_.push_back(std::make_unique<D3D12Texture>(commandQueue->device(), bufferDesc()));
    }
    fetchBuffers();
}

D3D12SwapChain::~D3D12SwapChain() {
    releaseBuffers();
    releaseCom(swapChain_);
}

// Reads the current width_ and height_, so after a resize the wrappers describe the new size.
RenderTextureDesc D3D12SwapChain::bufferDesc() const {
    RenderTextureDesc desc = singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, width_, height_, desc_.format,
                                                    RenderTextureFlag::RENDER_TARGET);
    desc.multisampling.sampleCount = 1;
    return desc;
}

void D3D12SwapChain::fetchBuffers() {
    for (std::uint32_t i = 0; i < textures_.size(); i++) {
        ID3D12Resource* buffer = nullptr;
        if (FAILED(swapChain_->GetBuffer(i, IID_ID3D12Resource, reinterpret_cast<void**>(&buffer)))) buffer = nullptr;
        textures_[i]->adoptResource(buffer, bufferDesc());
        // Fresh buffers have no recorded barriers, so the tracked state and layout are reset to
        // what the chain hands out.
        textures_[i]->resourceStates = D3D12_RESOURCE_STATE_COMMON;
        textures_[i]->layout = RenderTextureLayout::PRESENT;
    }
}

void D3D12SwapChain::releaseBuffers() {
    // Drops each texture's reference to its buffer but keeps the wrapper and its description;
    // ResizeBuffers fails while references to the buffers remain.
    for (const std::unique_ptr<D3D12Texture>& texture : textures_) texture->adoptResource(nullptr, texture->desc());
}

// A swap chain whose construction failed presents nothing and cannot be resized.
bool D3D12SwapChain::present(std::uint32_t, RenderCommandSemaphore* const*, std::uint32_t) {
    // The texture index and semaphores are not read; DXGI presents its current back buffer.
    if (swapChain_ == nullptr) return false;
    // A waitable swap chain is paced by its caller on the latency object, so vsync there
    // means no tearing rather than blocking in Present.
    const UINT syncInterval = vsyncEnabled_ && !desc_.waitable ? 1 : 0;
    // Tearing is asked for only when the chain was created with it and vsync is off, which also
    // makes the sync interval 0.
    const UINT flags =
        (flags_ & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) != 0 && !vsyncEnabled_ ? DXGI_PRESENT_ALLOW_TEARING : 0;
    return SUCCEEDED(swapChain_->Present(syncInterval, flags));
}

void D3D12SwapChain::wait() {
    if (waitableObject_ != nullptr) DxgiWaitForLatencyObject(waitableObject_);
}

bool D3D12SwapChain::resize() {
    desc_.renderWindow->getClientSize(width_, height_);
    // A minimised window reports 0 by 0: the buffers are left alone and false is returned, but
    // width_ and height_ already hold the zero size, so isEmpty reports true.
    if (width_ == 0 || height_ == 0 || swapChain_ == nullptr) return false;
    releaseBuffers();
    // Zero counts, a zero size and UNKNOWN format keep the buffer count and format and take the
    // size from the window.
    const HRESULT result = swapChain_->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, flags_);
    if (FAILED(result)) {
        reportD3D12Failure("ResizeBuffers", result);
        return false;
    }
    fetchBuffers();
    return true;
}

bool D3D12SwapChain::needsResize() const {
    if (swapChain_ == nullptr) return true;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    desc_.renderWindow->getClientSize(width, height);
    return width != width_ || height != height_;
}

RenderTexture* D3D12SwapChain::getTexture(std::uint32_t textureIndex) const {
    return textureIndex < textures_.size() ? textures_[textureIndex].get() : nullptr;
}

bool D3D12SwapChain::acquireTexture(RenderCommandSemaphore*, std::uint32_t* textureIndex) {
    if (swapChain_ == nullptr) return false;
    *textureIndex = swapChain_->GetCurrentBackBufferIndex();
    return true;
}

}  // namespace tessel
