/*
 * Turns backend-neutral submissions into single vkQueueSubmit calls on a VkQueue shared through a
 * per-family VulkanQueueEntry. The constructor attaches this queue to the entry with the fewest
 * users and creates that entry's mutex on first use; the destructor detaches it.
 * executeCommandLists gathers handles into thread-local arrays without locking and holds the
 * entry's mutex only around the submit, so command queues sharing one VkQueue never submit at the
 * same time. waitForCommandFence blocks on the host and then resets the fence so it can be
 * signalled again.
 */
#include "vulkan_command_queue.hpp"

#include <vector>

#include "vulkan_check.hpp"
#include "vulkan_command_list.hpp"
#include "vulkan_device.hpp"
#include "vulkan_swap_chain.hpp"
#include "vulkan_sync.hpp"

namespace tessel {
namespace {

// Per-thread arrays reused by every submission on the thread.
struct SubmitScratch {
    std::vector<VkSemaphore> waitSemaphores;
    std::vector<VkPipelineStageFlags> waitStages;
    std::vector<VkSemaphore> signalSemaphores;
    std::vector<VkCommandBuffer> commandBuffers;
};
// thread_local so concurrent submissions from different threads never share arrays; the arrays are
// cleared rather than freed, so their capacity carries over between calls.
thread_local SubmitScratch submitScratch;

}  // namespace

VulkanCommandQueue::VulkanCommandQueue(VulkanDevice* device, RenderCommandListType type)
    : device_(device), type_(type), familyIndex_(device->queueFamilyIndex(type)) {
    std::vector<VulkanQueueEntry>& entries = device->queuesOfFamily(familyIndex_);
    // Starts from entry 0 and moves to a later entry only when it has strictly fewer users, so
    // ties keep the lowest index; user counts {2, 1, 1} select index 1.
    for (std::uint32_t i = 1; i < entries.size(); ++i) {
        if (entries[i].users.size() < entries[queueIndex_].users.size()) queueIndex_ = i;
    }
    entry_ = &entries[queueIndex_];
    // The first command queue to attach to an entry creates its mutex, and every later user of
    // that entry shares it.
    if (!entry_->mutex) entry_->mutex = std::make_unique<std::mutex>();
    entry_->users.insert(this);
}

// Only this queue's user record is removed; the entry and its mutex remain for the other command
// queues.
VulkanCommandQueue::~VulkanCommandQueue() { entry_->users.erase(this); }

std::unique_ptr<RenderCommandList> VulkanCommandQueue::createCommandList() {
    return std::make_unique<VulkanCommandList>(this);
}

std::unique_ptr<RenderSwapChain> VulkanCommandQueue::createSwapChain(const RenderSwapChainDesc& desc) {
    return std::make_unique<VulkanSwapChain>(this, desc);
}

void VulkanCommandQueue::executeCommandLists(RenderCommandList* const* commandLists, std::uint32_t commandListCount,
                                             RenderCommandSemaphore* const* waitSemaphores,
                                             std::uint32_t waitSemaphoreCount,
                                             RenderCommandSemaphore* const* signalSemaphores,
                                             std::uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) {
    SubmitScratch& scratch = submitScratch;
    scratch.waitSemaphores.clear();
    scratch.waitStages.clear();
    scratch.signalSemaphores.clear();
    scratch.commandBuffers.clear();
    for (std::uint32_t i = 0; i < waitSemaphoreCount; ++i) {
        scratch.waitSemaphores.push_back(static_cast<VulkanCommandSemaphore*>(waitSemaphores[i])->semaphore());
        // Every wait semaphore blocks at the colour-attachment-output stage; waitStages stays
        // parallel to waitSemaphores, one stage per semaphore.
        scratch.waitStages.push_back(VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    }
    for (std::uint32_t i = 0; i < signalSemaphoreCount; ++i) {
        scratch.signalSemaphores.push_back(static_cast<VulkanCommandSemaphore*>(signalSemaphores[i])->semaphore());
    }
    for (std::uint32_t i = 0; i < commandListCount; ++i) {
        scratch.commandBuffers.push_back(static_cast<VulkanCommandList*>(commandLists[i])->commandBuffer());
    }

    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.waitSemaphoreCount = waitSemaphoreCount;
    submit.pWaitSemaphores = waitSemaphoreCount > 0 ? scratch.waitSemaphores.data() : nullptr;
    submit.pWaitDstStageMask = waitSemaphoreCount > 0 ? scratch.waitStages.data() : nullptr;
    submit.commandBufferCount = commandListCount;
    submit.pCommandBuffers = scratch.commandBuffers.data();
    submit.signalSemaphoreCount = signalSemaphoreCount;
    submit.pSignalSemaphores = signalSemaphoreCount > 0 ? scratch.signalSemaphores.data() : nullptr;
    const VkFence fence =
        signalFence != nullptr ? static_cast<VulkanCommandFence*>(signalFence)->fence() : VK_NULL_HANDLE;
    VkResult result;
    {
        // Only the submit is locked; the arrays above are per-thread, so building them needs no
        // lock.
        std::lock_guard lock(*entry_->mutex);
        result = vkQueueSubmit(entry_->queue, 1, &submit, fence);
    }
    vkSucceeded(result, "vkQueueSubmit");
}

void VulkanCommandQueue::waitForCommandFence(RenderCommandFence* fence) {
    const VkFence handle = static_cast<VulkanCommandFence*>(fence)->fence();
    // Waits with no timeout; the fence is reset only after a successful wait, leaving it
    // unsignalled for the next submission that uses it.
    if (vkSucceeded(vkWaitForFences(device_->device(), 1, &handle, VK_TRUE, UINT64_MAX), "vkWaitForFences")) {
        vkResetFences(device_->device(), 1, &handle);
    }
}

}  // namespace tessel
