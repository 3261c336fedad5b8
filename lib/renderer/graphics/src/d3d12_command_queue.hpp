#pragma once

#include <cstdint>

#include "d3d12_headers.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class D3D12Device;

// A fence whose value grows by one per signalling submission; the submission arms its event
// for that value and waitForCommandFence consumes it.
class D3D12CommandFence final : public RenderCommandFence {
public:
    explicit D3D12CommandFence(D3D12Device* device);
    ~D3D12CommandFence() override;

    ID3D12Fence* fence() const { return fence_; }
    HANDLE event() const { return event_; }
    std::uint64_t fenceValue = 1;  // the value the next signal uses

private:
    ID3D12Fence* fence_ = nullptr;
    HANDLE event_ = nullptr;
};

// A fence as a counter on the GPU timeline: a wait waits for the latest signal recorded
// before it.
class D3D12CommandSemaphore final : public RenderCommandSemaphore {
public:
    explicit D3D12CommandSemaphore(D3D12Device* device);
    ~D3D12CommandSemaphore() override;

    ID3D12Fence* fence() const { return fence_; }
    std::uint64_t semaphoreValue = 1;  // the value of the latest signal

private:
    ID3D12Fence* fence_ = nullptr;
};

class D3D12CommandQueue final : public RenderCommandQueue {
public:
    // A type other than DIRECT, COMPUTE or COPY gives a queue without a native queue.
    D3D12CommandQueue(D3D12Device* device, RenderCommandListType type);
    ~D3D12CommandQueue() override;

    std::unique_ptr<RenderCommandList> createCommandList() override;
    std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) override;
    void executeCommandLists(RenderCommandList* const* commandLists, std::uint32_t commandListCount,
                             RenderCommandSemaphore* const* waitSemaphores, std::uint32_t waitSemaphoreCount,
                             RenderCommandSemaphore* const* signalSemaphores, std::uint32_t signalSemaphoreCount,
                             RenderCommandFence* signalFence) override;
    void waitForCommandFence(RenderCommandFence* fence) override;

    ID3D12CommandQueue* queue() const { return queue_; }
    D3D12Device* device() const { return device_; }
    RenderCommandListType type() const { return type_; }

private:
    ID3D12CommandQueue* queue_ = nullptr;
    D3D12Device* device_;
    RenderCommandListType type_;
};

// The native list type of a queue type; false for types without one.
bool d3d12ListType(RenderCommandListType type, D3D12_COMMAND_LIST_TYPE* listType);

}  // namespace tessel
