/*
 * Fakes Vulkan's surface, swap chain, present and refresh timing entry points for tests.
 * getInstanceProcAddr answers the names in presentationEntryPoints with the functions here and
 * passes every other name to the fake Vulkan's own lookup. options() saves that lookup when it
 * swaps itself in, so options() must run before any lookup. Each entry point reads scripted values
 * from, and records calls into, the single live FakePresentation reached through current();
 * several first return whatever failure fakeFailure holds for their name. The constructor
 * registers the instance and refuses a second; the destructor unregisters it and forgets all swap
 * chain image counts.
 */
#include "fake_presentation.hpp"

#include <map>
#include <stdexcept>
#include <string>

namespace lumora_testing {
namespace {

using tessel::test_support::fakeFailure;
using tessel::test_support::fillList;

// Set and cleared by the constructor and destructor. current() dereferences it unchecked, so entry
// points may only run while a FakePresentation lives.
FakePresentation* currentPresentation = nullptr;
// The lookup for names outside the presentation table, saved by the latest options() call.
PFN_vkGetInstanceProcAddr fakeVulkanEntryPoints = nullptr;
// A fixed non-null handle that every FakeRenderWindow hands out as its surface.
const VkSurfaceKHR fakeSurface = reinterpret_cast<VkSurfaceKHR>(std::uintptr_t{0x5000});

VKAPI_ATTR VkResult VKAPI_CALL surfaceSupport(VkPhysicalDevice, std::uint32_t, VkSurfaceKHR, VkBool32* supported) {
    // A scripted failure returns before supported is written.
    if (VkResult result = fakeFailure("vkGetPhysicalDeviceSurfaceSupportKHR")) return result;
    *supported = FakePresentation::current().presentSupported;
    return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL surfaceCapabilities(VkPhysicalDevice, VkSurfaceKHR,
                                                   VkSurfaceCapabilitiesKHR* capabilities) {
    if (VkResult result = fakeFailure("vkGetPhysicalDeviceSurfaceCapabilitiesKHR")) return result;
    *capabilities = FakePresentation::current().capabilities;
    return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL surfaceFormats(VkPhysicalDevice, VkSurfaceKHR, std::uint32_t* count,
                                              VkSurfaceFormatKHR* out) {
    // The format and present mode queries have no failure hook; they always report the scripted
    // lists.
    return fillList(FakePresentation::current().formats, count, out);
}

VKAPI_ATTR VkResult VKAPI_CALL surfacePresentModes(VkPhysicalDevice, VkSurfaceKHR, std::uint32_t* count,
                                                   VkPresentModeKHR* out) {
    return fillList(FakePresentation::current().presentModes, count, out);
}

VKAPI_ATTR void VKAPI_CALL destroySurface(VkInstance, VkSurfaceKHR, const VkAllocationCallbacks*) {
    // Only raises a flag; the handle passed in is not checked against fakeSurface.
    FakePresentation::current().surfaceDestroyed = true;
}

// Each swap chain's image count, fixed when it is made.
std::map<VkSwapchainKHR, std::uint32_t> swapChainImageCounts;

VKAPI_ATTR VkResult VKAPI_CALL createSwapChain(VkDevice, const VkSwapchainCreateInfoKHR* info,
                                               const VkAllocationCallbacks*, VkSwapchainKHR* swapChain) {
    FakePresentation& fake = FakePresentation::current();
    // Recorded before the failure check, so a failed create still shows up in swapChainCreates.
    fake.swapChainCreates.push_back(*info);
    if (VkResult result = fakeFailure("vkCreateSwapchainKHR")) return result;
    *swapChain = reinterpret_cast<VkSwapchainKHR>(tessel::test_support::nextFakeHandle());
    // The int casts let a negative extraImages lower the count: minImageCount 3 with extraImages
    // -1 stores 2.
    swapChainImageCounts[*swapChain] = static_cast<std::uint32_t>(static_cast<int>(info->minImageCount) +
                                                                  fake.extraImages);
    return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL destroySwapChain(VkDevice, VkSwapchainKHR swapChain, const VkAllocationCallbacks*) {
    // A null handle is ignored, so destroying VK_NULL_HANDLE leaves no record.
    if (swapChain != VK_NULL_HANDLE) FakePresentation::current().destroyedSwapChains.push_back(swapChain);
}

VKAPI_ATTR VkResult VKAPI_CALL swapChainImages(VkDevice, VkSwapchainKHR swapChain, std::uint32_t* count,
                                               VkImage* images) {
    if (VkResult result = fakeFailure("vkGetSwapchainImagesKHR")) return result;
    // at() throws for a handle that createSwapChain never returned. Every call makes fresh image
    // handles, so two queries on one swap chain give different images.
    std::vector<VkImage> list(swapChainImageCounts.at(swapChain));
    for (VkImage& image : list) image = reinterpret_cast<VkImage>(tessel::test_support::nextFakeHandle());
    return fillList(list, count, images);
}

VKAPI_ATTR VkResult VKAPI_CALL acquireNextImage(VkDevice, VkSwapchainKHR, std::uint64_t, VkSemaphore, VkFence,
                                                std::uint32_t* index) {
    if (VkResult result = fakeFailure("vkAcquireNextImageKHR")) return result;
    *index = 0;
    return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL queuePresent(VkQueue, const VkPresentInfoKHR* info) {
    std::uint64_t id = 0;
    // Walks the whole pNext chain. With several present id structures, the last one's first id
    // wins; with none, the id stays 0.
    for (auto* link = static_cast<const VkBaseInStructure*>(info->pNext); link != nullptr; link = link->pNext) {
        if (link->sType == VK_STRUCTURE_TYPE_PRESENT_ID_KHR) {
            id = reinterpret_cast<const VkPresentIdKHR*>(link)->pPresentIds[0];
        }
    }
    // The id is recorded before the scripted failure, so a failing present is still counted.
    FakePresentation::current().presentIds.push_back(id);
    return fakeFailure("vkQueuePresentKHR");
}

VKAPI_ATTR VkResult VKAPI_CALL waitForPresent(VkDevice, VkSwapchainKHR, std::uint64_t presentId, std::uint64_t) {
    // Never fails; only records the id waited for.
    FakePresentation::current().waitedPresentIds.push_back(presentId);
    return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL refreshCycleDuration(VkDevice, VkSwapchainKHR, VkRefreshCycleDurationGOOGLE* out) {
    if (VkResult result = fakeFailure("vkGetRefreshCycleDurationGOOGLE")) return result;
    out->refreshDuration = FakePresentation::current().refreshDuration;
    return VK_SUCCESS;
}

// Casts each function to the generic pointer type that the table and the lookup return.
#define ENTRY(name, function) \
    { name, reinterpret_cast<PFN_vkVoidFunction>(function) }

const std::map<std::string, PFN_vkVoidFunction> presentationEntryPoints = {
    ENTRY("vkGetPhysicalDeviceSurfaceSupportKHR", surfaceSupport),
    ENTRY("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", surfaceCapabilities),
    ENTRY("vkGetPhysicalDeviceSurfaceFormatsKHR", surfaceFormats),
    ENTRY("vkGetPhysicalDeviceSurfacePresentModesKHR", surfacePresentModes),
    ENTRY("vkDestroySurfaceKHR", destroySurface),
    ENTRY("vkCreateSwapchainKHR", createSwapChain),
    ENTRY("vkDestroySwapchainKHR", destroySwapChain),
    ENTRY("vkGetSwapchainImagesKHR", swapChainImages),
    ENTRY("vkAcquireNextImageKHR", acquireNextImage),
    ENTRY("vkQueuePresentKHR", queuePresent),
    ENTRY("vkWaitForPresentKHR", waitForPresent),
    ENTRY("vkGetRefreshCycleDurationGOOGLE", refreshCycleDuration),
};

#undef ENTRY

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL getInstanceProcAddr(VkInstance instance, const char* name) {
    // Presentation names are served here even when the fake Vulkan also knows them.
    if (const auto found = presentationEntryPoints.find(name); found != presentationEntryPoints.end()) {
        return found->second;
    }
    return fakeVulkanEntryPoints(instance, name);
}

}  // namespace

FakePresentation::FakePresentation() {
    // Only one instance may exist because the entry points reach it through a single global.
    if (currentPresentation != nullptr) throw std::logic_error("one fake presentation at a time");
    currentPresentation = this;
    // Two images minimum; a maxImageCount of 0 means no upper limit in Vulkan. The extent matches
    // FakeRenderWindow's default of 640 by 480.
    capabilities.minImageCount = 2;
    capabilities.maxImageCount = 0;
    capabilities.currentExtent = {640, 480};
    capabilities.minImageExtent = {1, 1};
    capabilities.maxImageExtent = {4096, 4096};
    capabilities.maxImageArrayLayers = 1;
    capabilities.supportedTransforms = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    capabilities.currentTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    capabilities.supportedCompositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    capabilities.supportedUsageFlags = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                                       VK_IMAGE_USAGE_TRANSFER_DST_BIT;
}

FakePresentation::~FakePresentation() {
    currentPresentation = nullptr;
    // Cleared so that image counts from one test's swap chains cannot answer a later test's
    // handles.
    swapChainImageCounts.clear();
}

FakePresentation& FakePresentation::current() { return *currentPresentation; }

tessel::VulkanInterfaceOptions FakePresentation::options() const {
    // Copies the fake Vulkan's options, keeps its entry point lookup in the global and puts
    // getInstanceProcAddr in its place. The global is shared, so the last call decides where
    // unknown names go.
    tessel::VulkanInterfaceOptions options = vulkan.options();
    fakeVulkanEntryPoints = options.entryPoints;
    options.entryPoints = &getInstanceProcAddr;
    return options;
}

bool FakeRenderWindow::createVulkanSurface(VkInstance, VkSurfaceKHR& surface) const {
    // Always succeeds with the same handle, whatever the instance.
    surface = fakeSurface;
    return true;
}

}  // namespace lumora_testing
