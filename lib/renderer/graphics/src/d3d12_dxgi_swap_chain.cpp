// The DXGI swap chain of our own, over a Vulkan swap chain made on the vkd3d device under the
// command queue. The buffers DXGI hands out are Direct3D 12 textures of the swap chain itself;
// Present copies the current one into an acquired Vulkan image and presents that. A Vulkan
// swap chain fixes its present mode at creation while DXGI chooses waiting and tearing per
// Present, so the Vulkan swap chain is made again whenever a Present asks for another mode,
// which the buffers outlive. Before presenting, the queue's work is waited for on the CPU,
// which orders the present after the copy without semaphores vkd3d does not share.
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
    // Ceiling on count. signal never raises count above it, so presents made while nobody waits
    // bank at most limit waits.
    std::uint32_t limit = 3;

    // Called once per completed Present. At the ceiling the wake-up is still sent but count stays
    // put: with limit 3 and count 3, a further present leaves count at 3.
    void signal() {
        std::lock_guard lock(mutex);
        if (count < limit) count++;
        signalled.notify_one();
    }
    // Blocks with no timeout until a present has credited count. Starting from 3, the first three
    // waits return at once and the fourth blocks until a Present signals.
    void wait() {
        std::unique_lock lock(mutex);
        signalled.wait(lock, [this] { return count > 0; });
        count--;
    }
};

namespace {

// Compares GUIDs byte for byte. QueryInterface uses it to match interface ids.
bool sameSwapChainGuid(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Table of Vulkan entry points looked up at run time from vkd3d's instance and device. Surface
// queries come through the instance; swap chain and fence calls come through the device.
struct SwapChainFunctions {
    PFN_vkGetPhysicalDeviceSurfaceSupportKHR surfaceSupport = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR surfaceCapabilities = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceFormatsKHR surfaceFormats = nullptr;
    PFN_vkGetPhysicalDeviceSurfacePresentModesKHR surfacePresentModes = nullptr;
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

    // Device functions are resolved through a vkGetDeviceProcAddr that is itself fetched from the
    // instance. Returns false if that lookup or any of the fourteen entry points yields null, and
    // create then reports DXGI_ERROR_UNSUPPORTED.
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
        surfacePresentModes = reinterpret_cast<PFN_vkGetPhysicalDeviceSurfacePresentModesKHR>(
            instanceProc("vkGetPhysicalDeviceSurfacePresentModesKHR"));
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
               surfacePresentModes != nullptr && destroySurface != nullptr && createSwapchain != nullptr &&
               destroySwapchain != nullptr && swapchainImages != nullptr && acquireNextImage != nullptr &&
               queuePresent != nullptr && createFence != nullptr && destroyFence != nullptr &&
               waitForFences != nullptr && resetFences != nullptr;
    }
};

// The present mode a Present asks for. An interval of one or more waits for vertical blanks
// (FIFO; Vulkan has no wait of several blanks). An interval of 0 does not wait: the tearing flag
// allows IMMEDIATE; without it, frames replace each other at the blank without tearing
// (MAILBOX). A mode the surface does not offer falls back to the next one that neither waits
// nor tears more than asked, and finally to FIFO, which every surface offers.
VkPresentModeKHR presentModeFor(UINT syncInterval, bool allowTearing, const std::vector<VkPresentModeKHR>& offered) {
    const auto isOffered = [&offered](VkPresentModeKHR mode) {
        return std::find(offered.begin(), offered.end(), mode) != offered.end();
    };
    // Example: interval 0 without the tearing flag, on a surface offering only FIFO and IMMEDIATE,
    // skips IMMEDIATE, finds no MAILBOX and ends at FIFO.
    if (syncInterval == 0) {
        if (allowTearing && isOffered(VK_PRESENT_MODE_IMMEDIATE_KHR)) return VK_PRESENT_MODE_IMMEDIATE_KHR;
        if (isOffered(VK_PRESENT_MODE_MAILBOX_KHR)) return VK_PRESENT_MODE_MAILBOX_KHR;
    }
    // Every interval from 1 to 4 lands here, so an interval of 2 presents at each blank.
    return VK_PRESENT_MODE_FIFO_KHR;
}

// Builds a transition barrier over all subresources. copyToImage uses these in pairs around its
// copy.
D3D12_RESOURCE_BARRIER stateChange(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                   D3D12_RESOURCE_STATES after) {
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Transition.pResource = resource;
    barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    barrier.Transition.StateBefore = before;
    barrier.Transition.StateAfter = after;
    return barrier;
}

// Names subresource 0, the only one, because the buffers and wrapped images are made with one mip
// and one layer.
D3D12_TEXTURE_COPY_LOCATION wholeTexture(ID3D12Resource* resource) {
    D3D12_TEXTURE_COPY_LOCATION location{};
    location.pResource = resource;
    location.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    location.SubresourceIndex = 0;
    return location;
}

// COM object implementing IDXGISwapChain3. It starts with one reference, and Release deletes it
// when the count reaches zero. It is only fully set up once create succeeds; the destructor checks
// each handle, so releasing a half-made object frees just what exists.
class VulkanDxgiSwapChain final : public IDXGISwapChain3 {
public:
    // Takes a reference on the queue for the object's whole life; the destructor drops it last.
    // window is kept as a raw pointer and is used again when ResizeBuffers calls makeBuffers.
    VulkanDxgiSwapChain(ID3D12CommandQueue* queue, RenderWindow* window) : queue_(queue), window_(window) {
        queue_->AddRef();
    }

    HRESULT create(const DXGI_SWAP_CHAIN_DESC1& desc);

    // Answers IUnknown, IDXGISwapChain3 and IID_VulkanDxgiSwapChain with this object plus one
    // reference. The last id lets dxgiPresentMode recognise swap chains made here. Any other id,
    // including other DXGI interfaces, gets E_NOINTERFACE and a null pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (sameSwapChainGuid(riid, IID_IUnknown) || sameSwapChainGuid(riid, IID_IDXGISwapChain3) ||
            sameSwapChainGuid(riid, IID_VulkanDxgiSwapChain)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The count is atomic, so AddRef and Release may come from different threads. The thread that
    // brings the count to zero deletes the object.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override;
    // Passes the buffer's own QueryInterface result through, so the caller holds a separate
    // reference. Indices at or past the buffer count fail with a null result.
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID riid, void** surface) override {
        if (surface == nullptr) return E_INVALIDARG;
        *surface = nullptr;
        if (index >= buffers_.size()) return DXGI_ERROR_INVALID_CALL;
        return buffers_[index]->QueryInterface(riid, surface);
    }
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format,
                                            UINT flags) override;
    // Index of the buffer the next Present copies; Present advances it round robin.
    UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() override { return currentIndex_; }
    // Resets both limit and count, so after SetMaximumFrameLatency(1) exactly one wait returns
    // before a Present must signal.
    HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT maxLatency) override {
        if (maxLatency == 0) return DXGI_ERROR_INVALID_CALL;
        std::lock_guard lock(latency_.mutex);
        latency_.limit = maxLatency;
        latency_.count = maxLatency;
        return S_OK;
    }
    // The handle is the address of latency_. DxgiWaitForLatencyObject casts it back to wait on it.
    HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() override { return &latency_; }

    // Mode of the current Vulkan swap chain, read by dxgiPresentMode.
    VkPresentModeKHR presentMode() const { return presentMode_; }

private:
    // Waits for the queue first, so no submitted copy still reads the buffers or writes the
    // images. The wrapped images go before the swap chain that owns their VkImages, and the queue
    // reference goes last, after everything made from its device.
    ~VulkanDxgiSwapChain() {
        waitForQueue();
        releaseBuffers();
        releaseImages();
        if (swapchain_ != VK_NULL_HANDLE) vk_.destroySwapchain(device_, swapchain_, nullptr);
        if (surface_ != VK_NULL_HANDLE) vk_.destroySurface(instance_, surface_, nullptr);
        if (acquireFence_ != VK_NULL_HANDLE) vk_.destroyFence(device_, acquireFence_, nullptr);
        if (copyList_ != nullptr) copyList_->Release();
        if (copyAllocator_ != nullptr) copyAllocator_->Release();
        if (queueFence_ != nullptr) queueFence_->Release();
        if (queueEvent_ != nullptr) vkd3d_destroy_event(queueEvent_);
        if (d3d12Device_ != nullptr) d3d12Device_->Release();
        queue_->Release();
    }

    HRESULT makeBuffers(UINT width, UINT height);
    HRESULT makeSwapchain(VkPresentModeKHR mode);
    HRESULT acquire(std::uint32_t& index);
    HRESULT copyToImage(std::uint32_t imageIndex);
    void waitForQueue();
    void releaseBuffers() {
        for (ID3D12Resource* buffer : buffers_) buffer->Release();
        buffers_.clear();
    }
    void releaseImages() {
        for (ID3D12Resource* image : images_) image->Release();
        images_.clear();
    }

    // Starts at one for the reference handed to the creator.
    std::atomic<ULONG> references_{1};
    ID3D12CommandQueue* queue_;
    RenderWindow* window_;
    ID3D12Device* d3d12Device_ = nullptr;
    VkInstance instance_ = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    VkDevice device_ = VK_NULL_HANDLE;
    SwapChainFunctions vk_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    // Present modes the surface listed at create; presentModeFor chooses among these.
    std::vector<VkPresentModeKHR> offeredModes_;
    VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
    // Mode of swapchain_. Each Present compares it with the mode it wants to decide whether to
    // remake the swap chain.
    VkPresentModeKHR presentMode_ = VK_PRESENT_MODE_FIFO_KHR;
    // Size the Vulkan images were made with after clamping to the surface's limits. It can differ
    // from desc_.Width and desc_.Height.
    VkExtent2D imageExtent_{};
    // A Vulkan swap chain the surface no longer takes is made again at the next Present.
    bool swapchainOutdated_ = false;
    // Signalled by vkAcquireNextImageKHR. acquire waits on it on the CPU and resets it for the
    // next acquire.
    VkFence acquireFence_ = VK_NULL_HANDLE;
    ID3D12CommandAllocator* copyAllocator_ = nullptr;
    ID3D12GraphicsCommandList* copyList_ = nullptr;
    ID3D12Fence* queueFence_ = nullptr;
    HANDLE queueEvent_ = nullptr;
    // Fence value most recently signalled by waitForQueue. It is raised before each signal, so
    // each wait targets a value not yet reached.
    UINT64 queueFenceValue_ = 0;
    // The creation description. makeBuffers and ResizeBuffers update its Width, Height,
    // BufferCount and Format.
    DXGI_SWAP_CHAIN_DESC1 desc_{};
    // Vulkan counterpart of desc_.Format, used for the swap chain images.
    VkFormat format_ = VK_FORMAT_UNDEFINED;
    VkColorSpaceKHR colorSpace_ = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    // DXGI's buffers, and the Vulkan swap chain's images wrapped for the copy.
    std::vector<ID3D12Resource*> buffers_;
    std::vector<ID3D12Resource*> images_;
    UINT currentIndex_ = 0;
    DxgiLatencyObject latency_;
};

// Each step needs the one before it: the D3D12 device comes from the queue, the Vulkan handles
// from that device, the entry points from those handles, and the surface checks from the entry
// points. A failure returns with part of the state set; the caller releases the object and the
// destructor frees what was made.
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
    // The surface must be presentable from the command queue's family, because Present uses that
    // queue's VkQueue.
    if (vk_.surfaceSupport(physicalDevice_, vkd3d_get_vk_queue_family_index(queue_), surface_, &supported) !=
            VK_SUCCESS ||
        supported == VK_FALSE) {
        return DXGI_ERROR_UNSUPPORTED;
    }
    // The first surface format with the same VkFormat supplies the color space. A DXGI format
    // whose Vulkan format the surface does not list makes creation fail.
    format_ = vkd3d_get_vk_format(desc.Format);
    std::uint32_t formatCount = 0;
    // Two-call enumeration: the first call gets the count, the second fills the array.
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
    std::uint32_t modeCount = 0;
    vk_.surfacePresentModes(physicalDevice_, surface_, &modeCount, nullptr);
    offeredModes_.resize(modeCount);
    vk_.surfacePresentModes(physicalDevice_, surface_, &modeCount, offeredModes_.data());
    // Shrinks again in case the second call wrote fewer modes than the first counted.
    offeredModes_.resize(modeCount);

    VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    // The fence is created unsignalled, which is the state acquire expects.
    if (vk_.createFence(device_, &fenceInfo, nullptr, &acquireFence_) != VK_SUCCESS) return E_FAIL;
    result =
        d3d12Device_->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, reinterpret_cast<void**>(&queueFence_));
    if (FAILED(result)) return result;
    queueEvent_ = vkd3d_create_event();
    if (queueEvent_ == nullptr) return E_FAIL;
    // DXGI presents from a direct queue, so the copy is recorded as direct work.
    result = d3d12Device_->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_ID3D12CommandAllocator,
                                                  reinterpret_cast<void**>(&copyAllocator_));
    if (FAILED(result)) return result;
    result = d3d12Device_->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, copyAllocator_, nullptr,
                                             IID_ID3D12GraphicsCommandList, reinterpret_cast<void**>(&copyList_));
    if (FAILED(result)) return result;
    // A command list is created open. Closing it now lets copyToImage begin each use with Reset.
    copyList_->Close();
    result = makeBuffers(desc.Width, desc.Height);
    if (FAILED(result)) return result;
    // Until the first Present says otherwise, presents wait for the blank.
    return makeSwapchain(VK_PRESENT_MODE_FIFO_KHR);
}

// Appends BufferCount textures to buffers_, so callers empty it first. If creation fails partway,
// the buffers made so far stay in buffers_. Example: width 0 and height 720 with a 1280x800 client
// area gives 1280x720.
HRESULT VulkanDxgiSwapChain::makeBuffers(UINT width, UINT height) {
    // A size of 0 takes the window's client area, as DXGI does.
    if (width == 0 || height == 0) {
        std::uint32_t clientWidth = 0;
        std::uint32_t clientHeight = 0;
        window_->getClientSize(clientWidth, clientHeight);
        if (width == 0) width = clientWidth;
        if (height == 0) height = clientHeight;
    }
    // If the client area also reports a zero side, the call fails.
    if (width == 0 || height == 0) return DXGI_ERROR_INVALID_CALL;
    D3D12_HEAP_PROPERTIES heap{};
    heap.Type = D3D12_HEAP_TYPE_DEFAULT;
    D3D12_RESOURCE_DESC bufferDesc{};
    bufferDesc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    bufferDesc.Width = width;
    bufferDesc.Height = height;
    bufferDesc.DepthOrArraySize = 1;
    bufferDesc.MipLevels = 1;
    bufferDesc.Format = desc_.Format;
    bufferDesc.SampleDesc = {1, 0};
    bufferDesc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    // Render-target use lets the application draw into the buffers.
    bufferDesc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    for (UINT i = 0; i < desc_.BufferCount; i++) {
        ID3D12Resource* buffer = nullptr;
        // A buffer rests in PRESENT, which is COMMON, as DXGI's do.
        const HRESULT result =
            d3d12Device_->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &bufferDesc, D3D12_RESOURCE_STATE_COMMON,
                                                  nullptr, IID_ID3D12Resource, reinterpret_cast<void**>(&buffer));
        if (FAILED(result)) return result;
        buffers_.push_back(buffer);
    }
    // desc_ keeps the resolved size, which makeSwapchain and copyToImage read.
    desc_.Width = width;
    desc_.Height = height;
    // Numbering restarts, so the next Present copies buffer 0.
    currentIndex_ = 0;
    return S_OK;
}

// Queries the capabilities on every call, so the clamps use the surface's current limits.
HRESULT VulkanDxgiSwapChain::makeSwapchain(VkPresentModeKHR mode) {
    VkSurfaceCapabilitiesKHR capabilities{};
    if (vk_.surfaceCapabilities(physicalDevice_, surface_, &capabilities) != VK_SUCCESS) return E_FAIL;
    // Example: a 1920x1080 desc on a surface whose maximum extent is 1600x900 makes 1600x900
    // images.
    const std::uint32_t width =
        std::clamp(desc_.Width, capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
    const std::uint32_t height =
        std::clamp(desc_.Height, capabilities.minImageExtent.height, capabilities.maxImageExtent.height);
    // A maxImageCount of 0 means no upper limit, so the buffer count itself becomes the ceiling.
    // The std::max keeps the upper bound at or above minImageCount, as std::clamp requires.
    // Example: BufferCount 2 with limits 3..8 gives 3; BufferCount 10 gives 8.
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
    // The images are only ever copy destinations, written by CopyTextureRegion.
    info.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    // The current swap chain is passed as oldSwapchain so the surface can hand over to the new
    // one.
    info.oldSwapchain = swapchain_;
    VkSwapchainKHR made = VK_NULL_HANDLE;
    const VkResult created = vk_.createSwapchain(device_, &info, nullptr, &made);
    // The old chain's wrapped images are released before the chain is destroyed, and the old chain
    // is retired even when creation fails. swapchain_ therefore never keeps a destroyed handle.
    releaseImages();
    if (swapchain_ != VK_NULL_HANDLE) vk_.destroySwapchain(device_, swapchain_, nullptr);
    swapchain_ = made;
    if (created != VK_SUCCESS) return E_FAIL;
    // Mode and extent are recorded only when creation succeeded.
    presentMode_ = mode;
    imageExtent_ = {width, height};
    swapchainOutdated_ = false;

    std::uint32_t count = 0;
    vk_.swapchainImages(device_, swapchain_, &count, nullptr);
    std::vector<VkImage> images(count);
    if (vk_.swapchainImages(device_, swapchain_, &count, images.data()) != VK_SUCCESS) return E_FAIL;
    for (VkImage image : images) {
        vkd3d_image_resource_create_info wrap{};
        wrap.type = VKD3D_STRUCTURE_TYPE_IMAGE_RESOURCE_CREATE_INFO;
        wrap.vk_image = image;
        wrap.desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        wrap.desc.Width = width;
        wrap.desc.Height = height;
        wrap.desc.DepthOrArraySize = 1;
        wrap.desc.MipLevels = 1;
        // The wrap uses the buffers' DXGI format, so CopyTextureRegion sees matching formats on
        // both sides.
        wrap.desc.Format = desc_.Format;
        wrap.desc.SampleDesc = {1, 0};
        wrap.desc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
        wrap.desc.Flags = D3D12_RESOURCE_FLAG_NONE;
        // vkd3d moves the image into the presentable layout when it enters the PRESENT state.
        wrap.flags = VKD3D_RESOURCE_INITIAL_STATE_TRANSITION | VKD3D_RESOURCE_PRESENT_STATE_TRANSITION;
        wrap.present_state = D3D12_RESOURCE_STATE_PRESENT;
        ID3D12Resource* resource = nullptr;
        const HRESULT result = vkd3d_create_image_resource(d3d12Device_, &wrap, &resource);
        if (FAILED(result)) return result;
        images_.push_back(resource);
    }
    return S_OK;
}

// Blocks with no timeout until an image is acquired. An out-of-date swap chain is remade once in
// the current mode and the acquire is retried. SUBOPTIMAL counts as success; any other result,
// including a second failure, is reported as device removed.
HRESULT VulkanDxgiSwapChain::acquire(std::uint32_t& index) {
    VkResult result = vk_.acquireNextImage(device_, swapchain_, UINT64_MAX, VK_NULL_HANDLE, acquireFence_, &index);
    if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        const HRESULT remade = makeSwapchain(presentMode_);
        if (FAILED(remade)) return remade;
        result = vk_.acquireNextImage(device_, swapchain_, UINT64_MAX, VK_NULL_HANDLE, acquireFence_, &index);
    }
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) return DXGI_ERROR_DEVICE_REMOVED;
    // The acquire passes no semaphore, so the image's readiness is waited for here on the CPU,
    // before the D3D12 copy is recorded.
    vk_.waitForFences(device_, 1, &acquireFence_, VK_TRUE, UINT64_MAX);
    vk_.resetFences(device_, 1, &acquireFence_);
    // An index with no wrapped image is also reported as device removed.
    return index < images_.size() ? S_OK : DXGI_ERROR_DEVICE_REMOVED;
}

// Records one copy from the current DXGI buffer into the acquired image and submits it without
// waiting. Resetting the allocator relies on the previous submission having finished, which
// Present's waitForQueue ensures.
HRESULT VulkanDxgiSwapChain::copyToImage(std::uint32_t imageIndex) {
    ID3D12Resource* buffer = buffers_[currentIndex_];
    ID3D12Resource* image = images_[imageIndex];
    HRESULT result = copyAllocator_->Reset();
    if (FAILED(result)) return result;
    result = copyList_->Reset(copyAllocator_, nullptr);
    if (FAILED(result)) return result;
    // Both resources start in PRESENT. The buffer was created in COMMON, which is the same state,
    // and the image is returned to PRESENT after every copy.
    const D3D12_RESOURCE_BARRIER toCopy[] = {
        stateChange(buffer, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_COPY_SOURCE),
        stateChange(image, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_COPY_DEST)};
    copyList_->ResourceBarrier(2, toCopy);
    // The images follow the window, clamped by the surface; the part both cover is copied.
    D3D12_BOX box{};
    // Example: 1920x1080 buffers and 1600x900 images copy a 1600x900 box from the top-left corner.
    // A buffer smaller than the image leaves the rest of the image unwritten.
    box.right = std::min<UINT>(desc_.Width, imageExtent_.width);
    box.bottom = std::min<UINT>(desc_.Height, imageExtent_.height);
    box.back = 1;
    const D3D12_TEXTURE_COPY_LOCATION destination = wholeTexture(image);
    const D3D12_TEXTURE_COPY_LOCATION source = wholeTexture(buffer);
    copyList_->CopyTextureRegion(&destination, 0, 0, 0, &source, &box);
    // Returning both to PRESENT restores the resting state for the next frame. For the image it
    // also triggers vkd3d's move into the presentable layout.
    const D3D12_RESOURCE_BARRIER toPresent[] = {
        stateChange(buffer, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_PRESENT),
        stateChange(image, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PRESENT)};
    copyList_->ResourceBarrier(2, toPresent);
    result = copyList_->Close();
    if (FAILED(result)) return result;
    ID3D12CommandList* lists[] = {copyList_};
    queue_->ExecuteCommandLists(1, lists);
    return S_OK;
}

// Signals a fresh fence value after everything already submitted, then blocks until the GPU
// reaches it, so all earlier queue work has finished, not only the copy. Returns without waiting
// if create never made the fence or event, or if Signal fails.
void VulkanDxgiSwapChain::waitForQueue() {
    if (queueFence_ == nullptr || queueEvent_ == nullptr) return;
    // Example: after three waits the value is 3, and the fourth wait signals 4.
    queueFenceValue_++;
    if (FAILED(queue_->Signal(queueFence_, queueFenceValue_))) return;
    if (SUCCEEDED(queueFence_->SetEventOnCompletion(queueFenceValue_, queueEvent_))) {
        vkd3d_wait_event(queueEvent_, VKD3D_INFINITE);
    }
}

// Sequence: validate the arguments, remake the Vulkan swap chain if it is missing, out of date or
// in another mode, then acquire, copy, wait for the queue, present on vkd3d's VkQueue, advance the
// buffer index and credit the latency object.
HRESULT VulkanDxgiSwapChain::Present(UINT syncInterval, UINT flags) {
    if (buffers_.empty()) return DXGI_ERROR_INVALID_CALL;
    // DXGI's rules: at most four blanks, and tearing only without waiting, on a swap chain
    // made to allow it.
    const bool allowTearing = (flags & DXGI_PRESENT_ALLOW_TEARING) != 0;
    if (syncInterval > 4) return DXGI_ERROR_INVALID_CALL;
    if (allowTearing && (syncInterval != 0 || (desc_.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) == 0)) {
        return DXGI_ERROR_INVALID_CALL;
    }
    const VkPresentModeKHR mode = presentModeFor(syncInterval, allowTearing, offeredModes_);
    // swapchain_ is VK_NULL_HANDLE after a failed makeSwapchain, so the next Present tries again.
    if (swapchain_ == VK_NULL_HANDLE || swapchainOutdated_ || mode != presentMode_) {
        // The images of the swap chain made again must not be in use by earlier copies.
        waitForQueue();
        const HRESULT remade = makeSwapchain(mode);
        if (FAILED(remade)) return remade;
    }
    std::uint32_t imageIndex = 0;
    HRESULT result = acquire(imageIndex);
    if (FAILED(result)) return result;
    result = copyToImage(imageIndex);
    if (FAILED(result)) return result;
    waitForQueue();
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain_;
    info.pImageIndices = &imageIndex;
    // Acquiring and releasing bracket the present, so vkd3d's VkQueue is held only for this one
    // call.
    VkQueue queue = vkd3d_acquire_vk_queue(queue_);
    const VkResult presented = vk_.queuePresent(queue, &info);
    vkd3d_release_vk_queue(queue_);
    // An out-of-date result still counts as a present; the next Present remakes the swap chain.
    // SUBOPTIMAL is treated as success.
    if (presented == VK_ERROR_OUT_OF_DATE_KHR) {
        swapchainOutdated_ = true;
    } else if (presented != VK_SUCCESS && presented != VK_SUBOPTIMAL_KHR) {
        return DXGI_ERROR_DEVICE_REMOVED;
    }
    // With 3 buffers the index runs 0, 1, 2, 0. It advances only when Present reaches this point.
    currentIndex_ = (currentIndex_ + 1) % static_cast<UINT>(buffers_.size());
    latency_.signal();
    return S_OK;
}

// The flags argument is ignored. A bufferCount of 0 and DXGI_FORMAT_UNKNOWN keep the current
// values, and a zero width or height takes the window's client size in makeBuffers. The Vulkan
// swap chain is then remade in its current mode so its images match the new size and format.
HRESULT VulkanDxgiSwapChain::ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT) {
    // The caller has released its references to the buffers; ours go with them.
    waitForQueue();
    releaseBuffers();
    if (bufferCount != 0) desc_.BufferCount = bufferCount;
    if (format != DXGI_FORMAT_UNKNOWN) {
        desc_.Format = format;
        format_ = vkd3d_get_vk_format(format);
    }
    const HRESULT result = makeBuffers(width, height);
    if (FAILED(result)) return result;
    return makeSwapchain(presentMode_);
}

}  // namespace

// Returns VK_PRESENT_MODE_MAX_ENUM_KHR for null or for a swap chain not made here, otherwise the
// mode of its current Vulkan swap chain. The reference QueryInterface added is dropped before
// returning.
VkPresentModeKHR dxgiPresentMode(IDXGISwapChain3* swapChain) {
    void* ours = nullptr;
    if (swapChain == nullptr || FAILED(swapChain->QueryInterface(IID_VulkanDxgiSwapChain, &ours))) {
        return VK_PRESENT_MODE_MAX_ENUM_KHR;
    }
    auto* vulkanSwapChain = static_cast<VulkanDxgiSwapChain*>(ours);
    const VkPresentModeKHR mode = vulkanSwapChain->presentMode();
    vulkanSwapChain->Release();
    return mode;
}

// On success the caller owns the single reference. On failure the half-made object is released,
// its destructor freeing what create got to, and *swapChain stays null.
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

// Takes a handle from GetFrameLatencyWaitableObject and blocks, with no timeout, until a present
// has credited the latency object.
HRESULT DxgiWaitForLatencyObject(HANDLE object) {
    if (object == nullptr) return E_INVALIDARG;
    static_cast<tessel::DxgiLatencyObject*>(object)->wait();
    return S_OK;
}
