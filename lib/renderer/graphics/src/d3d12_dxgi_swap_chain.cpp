// The DXGI swap chain of our own: a Vulkan swap chain made on the vkd3d device under the
// command queue, whose images are wrapped as Direct3D 12 resources. DXGI names the buffer to
// draw into before drawing starts, so the next image is acquired, and waited for, at
// creation and after each present. Before presenting, the queue's work is waited for on the
// CPU, which orders the present after the drawing without semaphores vkd3d does not share.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "d3d12_dxgi.hpp"
#include "tessel/render_window.hpp"

namespace tessel {

// A counting latency object: each finished present adds one, each wait takes one.
struct DxgiLatencyObject {
    std::mutex mutex;
    std::condition_variable signalled;
    // DXGI's default latency of three frames, until SetMaximumFrameLatency sets another.
    std::uint32_t count = 3;
    std::uint32_t limit = 3;

    void signal() {
        std::lock_guard lock(mutex);
        if (count < limit) count++;
        signalled.notify_one();
    }
    void wait() {
        std::unique_lock lock(mutex);
        signalled.wait(lock, [this] { return count > 0; });
        count--;
    }
};

namespace {

bool sameSwapChainGuid(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

struct SwapChainFunctions {
    PFN_vkGetPhysicalDeviceSurfaceSupportKHR surfaceSupport = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR surfaceCapabilities = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceFormatsKHR surfaceFormats = nullptr;
    PFN_vkDestroySurfaceKHR destroySurface = nullptr;
    PFN_vkCreateSwapchainKHR createSwapchain = nullptr;
    PFN_vkDestroySwapchainKHR destroySwapchain = nullptr;
    PFN_vkGetSwapchainImagesKHR swapchainImages = nullptr;
    PFN_vkAcquireNextImageKHR acquireNextImage = nullptr;
    PFN_vkQueuePresentKHR queuePresent = nullptr;
    PFN_vkCreateFence createFence = nullptr;
    PFN_vkDestroyFence destroyFence = nullptr;
    PFN_vkWaitForFences waitForFences = nullptr;
    PFN_vkResetFences resetFences = nullptr;

    bool load(VkInstance instance, VkDevice device) {
        const auto instanceProc = [instance](const char* name) { return vkGetInstanceProcAddr(instance, name); };
        const auto getDeviceProc =
            reinterpret_cast<PFN_vkGetDeviceProcAddr>(vkGetInstanceProcAddr(instance, "vkGetDeviceProcAddr"));
        if (getDeviceProc == nullptr) return false;
        const auto deviceProc = [getDeviceProc, device](const char* name) { return getDeviceProc(device, name); };
        surfaceSupport = reinterpret_cast<PFN_vkGetPhysicalDeviceSurfaceSupportKHR>(
            instanceProc("vkGetPhysicalDeviceSurfaceSupportKHR"));
        surfaceCapabilities = reinterpret_cast<PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR>(
            instanceProc("vkGetPhysicalDeviceSurfaceCapabilitiesKHR"));
        surfaceFormats = reinterpret_cast<PFN_vkGetPhysicalDeviceSurfaceFormatsKHR>(
            instanceProc("vkGetPhysicalDeviceSurfaceFormatsKHR"));
        destroySurface = reinterpret_cast<PFN_vkDestroySurfaceKHR>(instanceProc("vkDestroySurfaceKHR"));
        createSwapchain = reinterpret_cast<PFN_vkCreateSwapchainKHR>(deviceProc("vkCreateSwapchainKHR"));
        destroySwapchain = reinterpret_cast<PFN_vkDestroySwapchainKHR>(deviceProc("vkDestroySwapchainKHR"));
        swapchainImages = reinterpret_cast<PFN_vkGetSwapchainImagesKHR>(deviceProc("vkGetSwapchainImagesKHR"));
        acquireNextImage = reinterpret_cast<PFN_vkAcquireNextImageKHR>(deviceProc("vkAcquireNextImageKHR"));
        queuePresent = reinterpret_cast<PFN_vkQueuePresentKHR>(deviceProc("vkQueuePresentKHR"));
        createFence = reinterpret_cast<PFN_vkCreateFence>(deviceProc("vkCreateFence"));
        destroyFence = reinterpret_cast<PFN_vkDestroyFence>(deviceProc("vkDestroyFence"));
        waitForFences = reinterpret_cast<PFN_vkWaitForFences>(deviceProc("vkWaitForFences"));
        resetFences = reinterpret_cast<PFN_vkResetFences>(deviceProc("vkResetFences"));
        return surfaceSupport != nullptr && surfaceCapabilities != nullptr && surfaceFormats != nullptr &&
               destroySurface != nullptr && createSwapchain != nullptr && destroySwapchain != nullptr &&
               swapchainImages != nullptr && acquireNextImage != nullptr && queuePresent != nullptr &&
               createFence != nullptr && destroyFence != nullptr && waitForFences != nullptr && resetFences != nullptr;
    }
};

class VulkanDxgiSwapChain final : public IDXGISwapChain3 {
public:
    VulkanDxgiSwapChain(ID3D12CommandQueue* queue, RenderWindow* window) : queue_(queue), window_(window) {
        queue_->AddRef();
    }

    HRESULT create(const DXGI_SWAP_CHAIN_DESC1& desc);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (sameSwapChainGuid(riid, IID_IUnknown) || sameSwapChainGuid(riid, IID_IDXGISwapChain3)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override;
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID riid, void** surface) override {
        if (surface == nullptr) return E_INVALIDARG;
        *surface = nullptr;
        if (index >= buffers_.size()) return DXGI_ERROR_INVALID_CALL;
        return buffers_[index]->QueryInterface(riid, surface);
    }
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format,
                                            UINT flags) override;
    UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() override { return currentIndex_; }
    HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT maxLatency) override {
        if (maxLatency == 0) return DXGI_ERROR_INVALID_CALL;
        std::lock_guard lock(latency_.mutex);
        latency_.limit = maxLatency;
        latency_.count = maxLatency;
        return S_OK;
    }
    HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() override { return &latency_; }

private:
    ~VulkanDxgiSwapChain() {
        waitForQueue();
        releaseBuffers();
        if (swapchain_ != VK_NULL_HANDLE) vk_.destroySwapchain(device_, swapchain_, nullptr);
        if (surface_ != VK_NULL_HANDLE) vk_.destroySurface(instance_, surface_, nullptr);
        if (acquireFence_ != VK_NULL_HANDLE) vk_.destroyFence(device_, acquireFence_, nullptr);
        if (queueFence_ != nullptr) queueFence_->Release();
        if (queueEvent_ != nullptr) vkd3d_destroy_event(queueEvent_);
        if (d3d12Device_ != nullptr) d3d12Device_->Release();
        queue_->Release();
    }

    HRESULT makeSwapchain(UINT width, UINT height);
    HRESULT acquireNext();
    void waitForQueue();
    void releaseBuffers() {
        for (ID3D12Resource* buffer : buffers_) buffer->Release();
        buffers_.clear();
    }

    std::atomic<ULONG> references_{1};
    ID3D12CommandQueue* queue_;
    RenderWindow* window_;
    ID3D12Device* d3d12Device_ = nullptr;
    VkInstance instance_ = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    VkDevice device_ = VK_NULL_HANDLE;
    SwapChainFunctions vk_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
    VkFence acquireFence_ = VK_NULL_HANDLE;
    ID3D12Fence* queueFence_ = nullptr;
    HANDLE queueEvent_ = nullptr;
    UINT64 queueFenceValue_ = 0;
    DXGI_SWAP_CHAIN_DESC1 desc_{};
    VkFormat format_ = VK_FORMAT_UNDEFINED;
    VkColorSpaceKHR colorSpace_ = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    std::vector<ID3D12Resource*> buffers_;
    UINT currentIndex_ = 0;
    DxgiLatencyObject latency_;
};

HRESULT VulkanDxgiSwapChain::create(const DXGI_SWAP_CHAIN_DESC1& desc) {
    desc_ = desc;
    if (window_ == nullptr || desc.BufferCount == 0) return DXGI_ERROR_INVALID_CALL;
    HRESULT result = queue_->GetDevice(IID_ID3D12Device, reinterpret_cast<void**>(&d3d12Device_));
    if (FAILED(result)) return result;
    device_ = vkd3d_get_vk_device(d3d12Device_);
    physicalDevice_ = vkd3d_get_vk_physical_device(d3d12Device_);
    instance_ = vkd3d_instance_get_vk_instance(vkd3d_instance_from_device(d3d12Device_));
    if (!vk_.load(instance_, device_)) return DXGI_ERROR_UNSUPPORTED;
    if (!window_->createVulkanSurface(instance_, surface_)) return DXGI_ERROR_UNSUPPORTED;
    VkBool32 supported = VK_FALSE;
    if (vk_.surfaceSupport(physicalDevice_, vkd3d_get_vk_queue_family_index(queue_), surface_, &supported) !=
            VK_SUCCESS ||
        supported == VK_FALSE) {
        return DXGI_ERROR_UNSUPPORTED;
    }
    format_ = vkd3d_get_vk_format(desc.Format);
    std::uint32_t formatCount = 0;
    vk_.surfaceFormats(physicalDevice_, surface_, &formatCount, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    vk_.surfaceFormats(physicalDevice_, surface_, &formatCount, formats.data());
    bool found = false;
    for (const VkSurfaceFormatKHR& offered : formats) {
        if (offered.format == format_) {
            colorSpace_ = offered.colorSpace;
            found = true;
            break;
        }
    }
    if (!found) return DXGI_ERROR_UNSUPPORTED;

    VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (vk_.createFence(device_, &fenceInfo, nullptr, &acquireFence_) != VK_SUCCESS) return E_FAIL;
    result =
        d3d12Device_->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, reinterpret_cast<void**>(&queueFence_));
    if (FAILED(result)) return result;
    queueEvent_ = vkd3d_create_event();
    if (queueEvent_ == nullptr) return E_FAIL;
    return makeSwapchain(desc.Width, desc.Height);
}

HRESULT VulkanDxgiSwapChain::makeSwapchain(UINT width, UINT height) {
    VkSurfaceCapabilitiesKHR capabilities{};
    if (vk_.surfaceCapabilities(physicalDevice_, surface_, &capabilities) != VK_SUCCESS) return E_FAIL;
    // A size of 0 takes the window's client area, as DXGI does.
    if (width == 0 || height == 0) {
        std::uint32_t clientWidth = 0;
        std::uint32_t clientHeight = 0;
        window_->getClientSize(clientWidth, clientHeight);
        if (width == 0) width = clientWidth;
        if (height == 0) height = clientHeight;
    }
    if (width == 0 || height == 0) return DXGI_ERROR_INVALID_CALL;
    width = std::clamp(width, capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
    height = std::clamp(height, capabilities.minImageExtent.height, capabilities.maxImageExtent.height);
    const std::uint32_t maxImages = capabilities.maxImageCount == 0 ? desc_.BufferCount : capabilities.maxImageCount;
    const std::uint32_t imageCount =
        std::clamp(desc_.BufferCount, capabilities.minImageCount, std::max(capabilities.minImageCount, maxImages));

    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface_;
    info.minImageCount = imageCount;
    info.imageFormat = format_;
    info.imageColorSpace = colorSpace_;
    info.imageExtent = {width, height};
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                      VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    info.imageUsage &= capabilities.supportedUsageFlags;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // FIFO is offered everywhere; SyncInterval and the tearing flag are DXGI's per-present
    // choices, which a Vulkan swap chain fixes at creation.
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    info.clipped = VK_TRUE;
    info.oldSwapchain = swapchain_;
    VkSwapchainKHR made = VK_NULL_HANDLE;
    const VkResult created = vk_.createSwapchain(device_, &info, nullptr, &made);
    if (swapchain_ != VK_NULL_HANDLE) vk_.destroySwapchain(device_, swapchain_, nullptr);
    swapchain_ = made;
    if (created != VK_SUCCESS) return E_FAIL;

    std::uint32_t count = 0;
    vk_.swapchainImages(device_, swapchain_, &count, nullptr);
    std::vector<VkImage> images(count);
    if (vk_.swapchainImages(device_, swapchain_, &count, images.data()) != VK_SUCCESS) return E_FAIL;
    desc_.Width = width;
    desc_.Height = height;
    for (VkImage image : images) {
        vkd3d_image_resource_create_info wrap{};
        wrap.type = VKD3D_STRUCTURE_TYPE_IMAGE_RESOURCE_CREATE_INFO;
        wrap.vk_image = image;
        wrap.desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        wrap.desc.Width = width;
        wrap.desc.Height = height;
        wrap.desc.DepthOrArraySize = 1;
        wrap.desc.MipLevels = 1;
        wrap.desc.Format = desc_.Format;
        wrap.desc.SampleDesc = {1, 0};
        wrap.desc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
        wrap.desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
        // vkd3d moves the image into the presentable layout when it enters the PRESENT state.
        wrap.flags = VKD3D_RESOURCE_INITIAL_STATE_TRANSITION | VKD3D_RESOURCE_PRESENT_STATE_TRANSITION;
        wrap.present_state = D3D12_RESOURCE_STATE_PRESENT;
        ID3D12Resource* resource = nullptr;
        const HRESULT result = vkd3d_create_image_resource(d3d12Device_, &wrap, &resource);
        if (FAILED(result)) return result;
        buffers_.push_back(resource);
    }
    return acquireNext();
}

HRESULT VulkanDxgiSwapChain::acquireNext() {
    std::uint32_t index = 0;
    const VkResult result =
        vk_.acquireNextImage(device_, swapchain_, UINT64_MAX, VK_NULL_HANDLE, acquireFence_, &index);
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) return DXGI_ERROR_DEVICE_REMOVED;
    vk_.waitForFences(device_, 1, &acquireFence_, VK_TRUE, UINT64_MAX);
    vk_.resetFences(device_, 1, &acquireFence_);
    currentIndex_ = index;
    return S_OK;
}

void VulkanDxgiSwapChain::waitForQueue() {
    if (queueFence_ == nullptr || queueEvent_ == nullptr) return;
    queueFenceValue_++;
    if (FAILED(queue_->Signal(queueFence_, queueFenceValue_))) return;
    if (SUCCEEDED(queueFence_->SetEventOnCompletion(queueFenceValue_, queueEvent_))) {
        vkd3d_wait_event(queueEvent_, VKD3D_INFINITE);
    }
}

HRESULT VulkanDxgiSwapChain::Present(UINT, UINT) {
    if (swapchain_ == VK_NULL_HANDLE) return DXGI_ERROR_INVALID_CALL;
    waitForQueue();
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain_;
    info.pImageIndices = &currentIndex_;
    VkQueue queue = vkd3d_acquire_vk_queue(queue_);
    const VkResult result = vk_.queuePresent(queue, &info);
    vkd3d_release_vk_queue(queue_);
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) return DXGI_ERROR_DEVICE_REMOVED;
    latency_.signal();
    return acquireNext();
}

HRESULT VulkanDxgiSwapChain::ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT) {
    // The caller has released its references to the buffers; ours go with the old images.
    waitForQueue();
    releaseBuffers();
    if (bufferCount != 0) desc_.BufferCount = bufferCount;
    if (format != DXGI_FORMAT_UNKNOWN) {
        desc_.Format = format;
        format_ = vkd3d_get_vk_format(format);
    }
    return makeSwapchain(width, height);
}

}  // namespace

HRESULT createVulkanDxgiSwapChain(ID3D12CommandQueue* queue, RenderWindow* window, const DXGI_SWAP_CHAIN_DESC1& desc,
                                  IDXGISwapChain3** swapChain) {
    *swapChain = nullptr;
    auto* made = new (std::nothrow) VulkanDxgiSwapChain(queue, window);
    if (made == nullptr) return E_OUTOFMEMORY;
    const HRESULT result = made->create(desc);
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    *swapChain = made;
    return S_OK;
}

}  // namespace tessel

HRESULT DxgiWaitForLatencyObject(HANDLE object) {
    if (object == nullptr) return E_INVALIDARG;
    static_cast<tessel::DxgiLatencyObject*>(object)->wait();
    return S_OK;
}
