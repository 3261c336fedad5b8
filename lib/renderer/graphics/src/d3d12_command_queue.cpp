/*
 * Maps render-interface queue types to D3D12 list types and owns the native queue that submissions
 * go to. A submission first waits on each wait semaphore at its current value, then executes the
 * native lists of the given command lists. It then raises and signals each signal semaphore, and
 * finally signals the fence at its value, arms the fence's event for that value and moves the
 * value on. waitForCommandFence blocks the CPU on that event. Fences and semaphores each wrap an
 * ID3D12Fence; a failed creation is reported and leaves it null.
 */
#include "d3d12_command_queue.hpp"

#include <vector>

#include "d3d12_check.hpp"
#include "d3d12_command_list.hpp"
#include "d3d12_device.hpp"
#include "d3d12_swap_chain.hpp"

namespace tessel {

// An unknown type returns false and leaves *listType untouched.
bool d3d12ListType(RenderCommandListType type, D3D12_COMMAND_LIST_TYPE* listType) {
    switch (type) {
        case RenderCommandListType::DIRECT:
            *listType = D3D12_COMMAND_LIST_TYPE_DIRECT;
            return true;
        case RenderCommandListType::COMPUTE:
            *listType = D3D12_COMMAND_LIST_TYPE_COMPUTE;
            return true;
        case RenderCommandListType::COPY:
            *listType = D3D12_COMMAND_LIST_TYPE_COPY;
            return true;
        default:
            return false;
    }
}

D3D12CommandFence::D3D12CommandFence(D3D12Device* device) {
    // Starting at 0 while the first signal uses fenceValue 1 means the event cannot fire before a
    // real submission.
    const HRESULT result =
        device->device()->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, reinterpret_cast<void**>(&fence_));
    if (FAILED(result)) {
        reportD3D12Failure("CreateFence", result);
        fence_ = nullptr;
        return;
    }
    event_ = vkd3d_create_event();
    fenceValue = 1;
}

D3D12CommandFence::~D3D12CommandFence() {
    releaseCom(fence_);
    if (event_ != nullptr) vkd3d_destroy_event(event_);
}

D3D12CommandSemaphore::D3D12CommandSemaphore(D3D12Device* device) {
    // Starting at 1 matches semaphoreValue 1, so waiting on a semaphore that was never signalled
    // passes at once.
    const HRESULT result =
        device->device()->CreateFence(1, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, reinterpret_cast<void**>(&fence_));
    if (FAILED(result)) {
        reportD3D12Failure("CreateFence", result);
        fence_ = nullptr;
        return;
    }
    semaphoreValue = 1;
}

D3D12CommandSemaphore::~D3D12CommandSemaphore() { releaseCom(fence_); }

D3D12CommandQueue::D3D12CommandQueue(D3D12Device* device, RenderCommandListType type) : device_(device), type_(type) {
    D3D12_COMMAND_QUEUE_DESC desc{};
    // For an unknown type queue_ stays null, and executeCommandLists then does nothing.
    if (!d3d12ListType(type, &desc.Type)) return;
    desc.Priority = D3D12_COMMAND_QUEUE_PRIORITY_NORMAL;
    desc.Flags = D3D12_COMMAND_QUEUE_FLAG_NONE;
    desc.NodeMask = 0;
    const HRESULT result =
        device->device()->CreateCommandQueue(&desc, IID_ID3D12CommandQueue, reinterpret_cast<void**>(&queue_));
    if (FAILED(result)) {
        reportD3D12Failure("CreateCommandQueue", result);
        queue_ = nullptr;
    }
}

D3D12CommandQueue::~D3D12CommandQueue() { releaseCom(queue_); }

std::unique_ptr<RenderCommandList> D3D12CommandQueue::createCommandList() {
    return std::make_unique<D3D12CommandList>(this);
}

void D3D12CommandQueue::executeCommandLists(RenderCommandList* const* commandLists, std::uint32_t commandListCount,
                                            RenderCommandSemaphore* const* waitSemaphores,
                                            std::uint32_t waitSemaphoreCount,
                                            RenderCommandSemaphore* const* signalSemaphores,
                                            std::uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) {
    if (queue_ == nullptr) return;
    for (std::uint32_t i = 0; i < waitSemaphoreCount; ++i) {
        const auto* semaphore = static_cast<const D3D12CommandSemaphore*>(waitSemaphores[i]);
        // The queue waits on the GPU timeline; the calling thread is not blocked.
        queue_->Wait(semaphore->fence(), semaphore->semaphoreValue);
    }
    if (commandListCount > 0) {
        // Reused per thread so each submission does not allocate a new array.
        thread_local std::vector<ID3D12CommandList*> lists;
        lists.clear();
        for (std::uint32_t i = 0; i < commandListCount; ++i) {
            lists.push_back(static_cast<const D3D12CommandList*>(commandLists[i])->commandList());
        }
        queue_->ExecuteCommandLists(commandListCount, lists.data());
    }
    for (std::uint32_t i = 0; i < signalSemaphoreCount; ++i) {
        auto* semaphore = static_cast<D3D12CommandSemaphore*>(signalSemaphores[i]);
        // Raised before signalling: a value of 1 signals 2, and later waits on this semaphore wait
        // for 2.
        ++semaphore->semaphoreValue;
        queue_->Signal(semaphore->fence(), semaphore->semaphoreValue);
    }
    if (signalFence != nullptr) {
        auto* fence = static_cast<D3D12CommandFence*>(signalFence);
        // Signals the current value, then advances it: with fenceValue 1 the queue signals 1, the
        // event is armed for 1, and the next submission uses 2.
        queue_->Signal(fence->fence(), fence->fenceValue);
        fence->fence()->SetEventOnCompletion(fence->fenceValue, fence->event());
        ++fence->fenceValue;
    }
}

void D3D12CommandQueue::waitForCommandFence(RenderCommandFence* fence) {
    // Blocks without a timeout until the event armed by the fence's last signalling submission
    // fires.
    vkd3d_wait_event(static_cast<D3D12CommandFence*>(fence)->event(), VKD3D_INFINITE);
}

std::unique_ptr<RenderSwapChain> D3D12CommandQueue::createSwapChain(const RenderSwapChainDesc& desc) {
    return std::make_unique<D3D12SwapChain>(this, desc);
}

}  // namespace tessel
