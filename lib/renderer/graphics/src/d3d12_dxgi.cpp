/*
 * Implements the header's DXGI subset over vkd3d. VulkanDxgiFactory::create makes a vkd3d instance
 * with optional surface extensions and lists its Vulkan physical devices; EnumAdapters1 then
 * builds a new VulkanDxgiAdapter for one of them, describing it from the device's Vulkan
 * properties. Each adapter holds a reference to its factory, and the factory's destructor releases
 * the vkd3d instance, so the instance lives until the last adapter and factory reference are gone.
 * All objects count references through ComObject, starting at one and deleting themselves at zero.
 * createDxgiFactory and CreateDXGIFactory2 are the entry points, and dxgiVulkanInstance finds the
 * VkInstance by querying for the factory's private interface.
 */
#include "d3d12_dxgi.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "d3d12_text.hpp"

namespace tessel {
namespace {

// Asked of a factory to learn whether it is one of ours.
const GUID IID_VulkanDxgiFactory = {0x6f1c2a4e, 0x0d3b, 0x4c57, {0x9a, 0x61, 0x3e, 0x52, 0x7b, 0x18, 0xc4, 0x90}};

// Compares the raw bytes of two GUIDs, so equal means every field matches.
bool sameGuid(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Reference counting shared by the two objects.
template <typename Interface>
class ComObject : public Interface {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The decremented count is read once into left, so nothing touches the object after delete
    // this.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    // Protected and virtual: only Release deletes, and delete this through the template reaches
    // the derived destructor.
    virtual ~ComObject() = default;

private:
    // Starts at 1, so whoever creates the object holds the first reference and must Release it
    // once.
    std::atomic<ULONG> references_{1};
};

class VulkanDxgiFactory;

class VulkanDxgiAdapter final : public ComObject<IDXGIAdapter1> {
public:
    VulkanDxgiAdapter(VulkanDxgiFactory* factory, VkPhysicalDevice physicalDevice, const DXGI_ADAPTER_DESC1& desc,
                      std::uint32_t driverVersion);

    // Answers only IUnknown and IDXGIAdapter1, adding a reference for the caller; on failure
    // *object is set to null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (sameGuid(riid, IID_IUnknown) || sameGuid(riid, IID_IDXGIAdapter1)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) override {
        *desc = desc_;
        return S_OK;
    }
    // Only IDXGIDevice is supported; version may be null, otherwise it receives driverVersion_
    // widened to 64 bits.
    HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID interfaceName, DXGI_LARGE_INTEGER* version) override {
        if (!sameGuid(interfaceName, IID_IDXGIDevice)) return DXGI_ERROR_UNSUPPORTED;
        if (version != nullptr) version->QuadPart = driverVersion_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateDevice(D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID riid, void** device) override;

private:
    ~VulkanDxgiAdapter() override;

    // Holds a reference taken in the constructor and dropped in the destructor, so the factory and
    // its vkd3d instance outlive the adapter.
    VulkanDxgiFactory* factory_;
    VkPhysicalDevice physicalDevice_;
    DXGI_ADAPTER_DESC1 desc_;
    std::uint32_t driverVersion_;
};

class VulkanDxgiFactory final : public ComObject<IDXGIFactory5> {
public:
    static HRESULT create(const DxgiInstanceOptions& options, VulkanDxgiFactory** factory);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // Also answers IID_VulkanDxgiFactory, which is how dxgiVulkanInstance tells a factory made
        // here from any other.
        if (sameGuid(riid, IID_IUnknown) || sameGuid(riid, IID_IDXGIFactory4) || sameGuid(riid, IID_IDXGIFactory5) ||
            sameGuid(riid, IID_VulkanDxgiFactory)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Each call builds a new adapter: with two physical devices, indexes 0 and 1 give fresh
    // adapters even when asked twice, and index 2 returns DXGI_ERROR_NOT_FOUND with *adapter null.
    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** adapter) override {
        if (adapter == nullptr) return E_INVALIDARG;
        *adapter = nullptr;
        if (index >= physicalDevices_.size()) return DXGI_ERROR_NOT_FOUND;
        return describe(physicalDevices_[index], adapter);
    }
    // Only the tearing query is accepted, and it always answers FALSE; any other feature or size
    // gives E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE feature, void* data, UINT dataSize) override {
        if (feature != DXGI_FEATURE_PRESENT_ALLOW_TEARING || data == nullptr || dataSize != sizeof(BOOL)) {
            return E_INVALIDARG;
        }
        *static_cast<BOOL*>(data) = FALSE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, tessel::RenderWindow* window,
                                                     const DXGI_SWAP_CHAIN_DESC1* desc, const void*, IUnknown*,
                                                     IDXGISwapChain3** swapChain) override {
        if (device == nullptr || desc == nullptr || swapChain == nullptr) return E_INVALIDARG;
        *swapChain = nullptr;
        ID3D12CommandQueue* queue = nullptr;
        // device must expose ID3D12CommandQueue; the reference this query adds is released once
        // the swap chain call returns, whether it succeeded or not.
        if (FAILED(device->QueryInterface(IID_ID3D12CommandQueue, reinterpret_cast<void**>(&queue)))) {
            return E_INVALIDARG;
        }
        const HRESULT result = createVulkanDxgiSwapChain(queue, window, *desc, swapChain);
        queue->Release();
        return result;
    }
    // Our windows have no full-screen key of their own to turn off.
    HRESULT STDMETHODCALLTYPE MakeWindowAssociation(tessel::RenderWindow*, UINT) override { return S_OK; }

    vkd3d_instance* instance() const { return instance_; }
    VkInstance vulkanInstance() const { return vkd3d_instance_get_vk_instance(instance_); }

private:
    VulkanDxgiFactory() = default;
    // Drops the vkd3d instance only when create got far enough to make one.
    ~VulkanDxgiFactory() override {
        if (instance_ != nullptr) vkd3d_instance_decref(instance_);
    }
    HRESULT describe(VkPhysicalDevice physicalDevice, IDXGIAdapter1** adapter);

    vkd3d_instance* instance_ = nullptr;
    std::vector<VkPhysicalDevice> physicalDevices_;
    // Loaded in create, which fails unless both are found, so describe can call them directly.
    PFN_vkGetPhysicalDeviceProperties getProperties_ = nullptr;
    PFN_vkGetPhysicalDeviceMemoryProperties getMemoryProperties_ = nullptr;
};

VulkanDxgiAdapter::VulkanDxgiAdapter(VulkanDxgiFactory* factory, VkPhysicalDevice physicalDevice,
                                     const DXGI_ADAPTER_DESC1& desc, std::uint32_t driverVersion)
    : factory_(factory), physicalDevice_(physicalDevice), desc_(desc), driverVersion_(driverVersion) {
    // The adapter keeps its factory alive; the destructor's Release balances this AddRef.
    factory_->AddRef();
}

VulkanDxgiAdapter::~VulkanDxgiAdapter() { factory_->Release(); }

HRESULT VulkanDxgiAdapter::CreateDevice(D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID riid, void** device) {
    vkd3d_device_create_info info{};
    info.type = VKD3D_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.minimum_feature_level = minimumFeatureLevel;
    info.instance = factory_->instance();
    info.vk_physical_device = physicalDevice_;
    info.parent = this;
    info.adapter_luid = desc_.AdapterLuid;
    // Swap chains present through the device where it can.
    static const char* const swapchainExtension = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
    vkd3d_optional_device_extensions_info optional{};
    optional.type = VKD3D_STRUCTURE_TYPE_OPTIONAL_DEVICE_EXTENSIONS_INFO;
    optional.extensions = &swapchainExtension;
    optional.extension_count = 1;
    info.next = &optional;
    // vkd3d reads the info chain during this call and returns the device for riid through device.
    return vkd3d_create_device(&info, riid, device);
}

HRESULT VulkanDxgiFactory::create(const DxgiInstanceOptions& options, VulkanDxgiFactory** factory) {
    *factory = nullptr;
    // Without a Vulkan loader no factory can be made, and that is reported as
    // DXGI_ERROR_UNSUPPORTED.
    if (volkInitialize() != VK_SUCCESS) return DXGI_ERROR_UNSUPPORTED;
    // nothrow new turns an allocation failure into E_OUTOFMEMORY instead of an exception crossing
    // the COM boundary.
    auto* made = new (std::nothrow) VulkanDxgiFactory();
    if (made == nullptr) return E_OUTOFMEMORY;

    vkd3d_instance_create_info info{};
    info.type = VKD3D_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pfn_signal_event = vkd3d_signal_event;
    info.wchar_size = sizeof(WCHAR);
    info.pfn_vkGetInstanceProcAddr = vkGetInstanceProcAddr;
    // The caller's extensions are required, while the surface extensions below are only optional.
    info.instance_extensions = options.instanceExtensions;
    info.instance_extension_count = options.instanceExtensionCount;
    // The surface extensions of the window systems a swap chain may present to, where the
    // loader offers them.
    static const char* const surfaceExtensions[] = {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
                                                    "VK_KHR_wayland_surface"};
    vkd3d_optional_instance_extensions_info optional{};
    optional.type = VKD3D_STRUCTURE_TYPE_OPTIONAL_INSTANCE_EXTENSIONS_INFO;
    optional.extensions = surfaceExtensions;
    optional.extension_count = static_cast<std::uint32_t>(std::size(surfaceExtensions));
    info.next = &optional;
    HRESULT result = vkd3d_create_instance(&info, &made->instance_);
    if (FAILED(result)) {
        // The factory holds its only reference here, so Release deletes it.
        made->Release();
        return result;
    }

    const VkInstance instance = made->vulkanInstance();
    const auto enumerate =
        reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(vkGetInstanceProcAddr(instance, "vkEnumeratePhysicalDevices"));
    made->getProperties_ = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(
        vkGetInstanceProcAddr(instance, "vkGetPhysicalDeviceProperties"));
    made->getMemoryProperties_ = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(
        vkGetInstanceProcAddr(instance, "vkGetPhysicalDeviceMemoryProperties"));
    // Two-call enumeration: first the count, then the handles.
    std::uint32_t count = 0;
    if (enumerate == nullptr || made->getProperties_ == nullptr || made->getMemoryProperties_ == nullptr ||
        enumerate(instance, &count, nullptr) != VK_SUCCESS) {
        made->Release();
        return DXGI_ERROR_UNSUPPORTED;
    }
    made->physicalDevices_.resize(count);
    // Only negative results fail; VK_INCOMPLETE is positive and passes, and the resize below trims
    // the vector to the count actually written.
    if (count != 0 && enumerate(instance, &count, made->physicalDevices_.data()) < 0) {
        made->Release();
        return DXGI_ERROR_UNSUPPORTED;
    }
    made->physicalDevices_.resize(count);
    *factory = made;
    return S_OK;
}

// The device's name as UTF-16, cut to the description's size.
void copyName(const char* name, char16_t (&description)[128]) {
    std::size_t out = 0;
    for (char32_t point : utf8CodePoints(name)) {
        const std::size_t units = point >= 0x10000 ? 2 : 1;
        // The >= keeps one unit for the terminator and never splits a pair: at out 127 a one-unit
        // point stops, as does a two-unit point at out 126, so at most 127 units are written.
        if (out + units >= std::size(description)) break;
        // Example: U+1F600 becomes 0xF600 after subtracting 0x10000, giving 0xD800 + 0x3D = 0xD83D
        // and 0xDC00 + 0x200 = 0xDE00.
        if (units == 2) {
            point -= 0x10000;
            description[out++] = static_cast<char16_t>(0xD800 + (point >> 10));
            description[out++] = static_cast<char16_t>(0xDC00 + (point & 0x3FF));
        } else {
            description[out++] = static_cast<char16_t>(point);
        }
    }
    description[out] = 0;
}

HRESULT VulkanDxgiFactory::describe(VkPhysicalDevice physicalDevice, IDXGIAdapter1** adapter) {
    VkPhysicalDeviceProperties properties{};
    getProperties_(physicalDevice, &properties);
    VkPhysicalDeviceMemoryProperties memory{};
    getMemoryProperties_(physicalDevice, &memory);

    // Fields not set below, such as SubSysId, Revision and AdapterLuid, stay zero from
    // value-initialisation.
    DXGI_ADAPTER_DESC1 desc{};
    copyName(properties.deviceName, desc.Description);
    desc.VendorId = properties.vendorID;
    desc.DeviceId = properties.deviceID;
    // DedicatedVideoMemory takes the largest device-local heap, not the sum: heaps of 8 and 256
    // MiB report 256 MiB.
    for (std::uint32_t i = 0; i < memory.memoryHeapCount; ++i) {
        if ((memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) != 0) {
            desc.DedicatedVideoMemory = std::max<SIZE_T>(desc.DedicatedVideoMemory, memory.memoryHeaps[i].size);
        }
    }
    desc.Flags = DXGI_ADAPTER_FLAG_NONE;
    auto* made = new (std::nothrow) VulkanDxgiAdapter(this, physicalDevice, desc, properties.driverVersion);
    if (made == nullptr) return E_OUTOFMEMORY;
    *adapter = made;
    return S_OK;
}

}  // namespace

// create returns the factory with one reference; QueryInterface adds the caller's, then Release
// drops the creator's, so a failed query deletes the factory and leaves *factory null.
HRESULT createDxgiFactory(const DxgiInstanceOptions& options, REFIID riid, void** factory) {
    if (factory == nullptr) return E_INVALIDARG;
    *factory = nullptr;
    VulkanDxgiFactory* made = nullptr;
    const HRESULT result = VulkanDxgiFactory::create(options, &made);
    if (FAILED(result)) return result;
    const HRESULT queried = made->QueryInterface(riid, factory);
    made->Release();
    return queried;
}

VkInstance dxgiVulkanInstance(IDXGIFactory4* factory) {
    void* ours = nullptr;
    if (factory == nullptr || FAILED(factory->QueryInterface(IID_VulkanDxgiFactory, &ours))) return VK_NULL_HANDLE;
    auto* vulkanFactory = static_cast<VulkanDxgiFactory*>(static_cast<IDXGIFactory5*>(ours));
    const VkInstance instance = vulkanFactory->vulkanInstance();
    // The query's reference is dropped; the returned VkInstance stays usable only while the caller
    // still holds the factory.
    vulkanFactory->Release();
    return instance;
}

}  // namespace tessel

// flags is ignored; the factory gets default options, so no extra instance extensions.
HRESULT CreateDXGIFactory2(UINT flags, REFIID riid, void** factory) {
    (void)flags;
    return tessel::createDxgiFactory({}, riid, factory);
}
