/*
 * Builds the Direct3D 12 render interface on a DXGI factory. The factory comes from the caller's
 * `createFactory` hook, or from `createDxgiFactory`, which asks for Vulkan's debug-utils extension
 * when a validation callback is given. A debug messenger then routes Vulkan validation warnings
 * and errors to that callback. The constructor also records whether tearing is supported and lists
 * the names of local hardware adapters. A null `factory()` marks a failed construction, and
 * `CreateD3D12Interface` turns that into a null result.
 */
#include <cstdio>

#include "d3d12_check.hpp"
#include "d3d12_device.hpp"
#include "d3d12_interface_impl.hpp"

namespace tessel {

std::string adapterName(const DXGI_ADAPTER_DESC1& desc) {
    std::string name;
    // Reads UTF-16 units until the first zero or the end of the fixed array, whichever comes
    // first.
    for (std::size_t i = 0; i < std::size(desc.Description) && desc.Description[i] != 0; ++i) {
        std::uint32_t point = desc.Description[i];
        if (point >= 0xD800 && point < 0xDC00 && i + 1 < std::size(desc.Description) &&
            desc.Description[i + 1] >= 0xDC00 && desc.Description[i + 1] < 0xE000) {
            point = 0x10000 + ((point - 0xD800) << 10) + (desc.Description[++i] - 0xDC00);
        } else if (point >= 0xD800 && point < 0xE000) {
            // A surrogate without its partner becomes U+FFFD, so the output stays valid UTF-8.
            point = 0xFFFD;
        }
        // Standard UTF-8 byte counts follow: one byte below 0x80, two below 0x800 (0xE9 gives 0xC3
        // 0xA9), three below 0x10000, and four otherwise.
        if (point < 0x80) {
            name += static_cast<char>(point);
        } else if (point < 0x800) {
            name += static_cast<char>(0xC0 | (point >> 6));
            name += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            name += static_cast<char>(0xE0 | (point >> 12));
            name += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            name += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            name += static_cast<char>(0xF0 | (point >> 18));
            name += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            name += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            name += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    return name;
}

D3D12Interface::D3D12Interface(const D3D12InterfaceOptions& options) {
    HRESULT result;
    if (options.createFactory) {
        result = options.createFactory(&factory_);
    } else {
        static const char* const debugExtension = VK_EXT_DEBUG_UTILS_EXTENSION_NAME;
        DxgiInstanceOptions instanceOptions;
        if (options.validationCallback != nullptr) {
            // The extension is requested only with a validation callback, since only then does
            // `createMessenger` need it.
            instanceOptions.instanceExtensions = &debugExtension;
            instanceOptions.instanceExtensionCount = 1;
        }
        result = createDxgiFactory(instanceOptions, IID_IDXGIFactory4, reinterpret_cast<void**>(&factory_));
    }
    // A success code that still returns no factory counts as failure. `factory_` is cleared so
    // `factory()` reports it, and no messenger, tearing flag or device names are set up.
    if (FAILED(result) || factory_ == nullptr) {
        reportD3D12Failure("CreateDXGIFactory2", result);
        factory_ = nullptr;
        return;
    }
    createMessenger(options);

    IDXGIFactory5* factory5 = nullptr;
    // Tearing support can only be queried through IDXGIFactory5. Without that interface
    // `tearingSupported_` keeps its false default.
    if (SUCCEEDED(factory_->QueryInterface(IID_IDXGIFactory5, reinterpret_cast<void**>(&factory5)))) {
        BOOL allowTearing = FALSE;
        tearingSupported_ = SUCCEEDED(factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allowTearing,
                                                                    sizeof(allowTearing))) &&
                            allowTearing != FALSE;
        factory5->Release();
    }

    capabilities_.shaderFormat = RenderShaderFormat::DXIL;

    IDXGIAdapter1* adapter = nullptr;
    // Enumeration ends only at DXGI_ERROR_NOT_FOUND. Any other failure that leaves `adapter` null
    // just moves on to the next index.
    for (UINT i = 0; factory_->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
        if (adapter == nullptr) continue;
        DXGI_ADAPTER_DESC1 desc{};
        // Remote and software adapters are left out. Names are kept in enumeration order, and an
        // adapter whose description cannot be read is skipped.
        if (SUCCEEDED(adapter->GetDesc1(&desc)) &&
            (desc.Flags & (DXGI_ADAPTER_FLAG_REMOTE | DXGI_ADAPTER_FLAG_SOFTWARE)) == 0) {
            deviceNames_.push_back(adapterName(desc));
        }
        releaseCom(adapter);
    }
}

void D3D12Interface::createMessenger(const D3D12InterfaceOptions& options) {
    // Each early return leaves `messenger_` null, so the interface works without validation
    // output.
    if (options.validationCallback == nullptr) return;
    const VkInstance instance = dxgiVulkanInstance(factory_);
    if (instance == VK_NULL_HANDLE) return;
    const auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
    if (create == nullptr) return;
    VkDebugUtilsMessengerCreateInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    // Only warnings and errors are delivered; info and verbose messages are filtered out.
    info.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    info.pfnUserCallback = options.validationCallback;
    info.pUserData = options.validationUserData;
    const VkResult result = create(instance, &info, nullptr, &messenger_);
    if (result != VK_SUCCESS) {
        std::fprintf(stderr, "vkCreateDebugUtilsMessengerEXT failed with error code 0x%X.\n",
                     static_cast<unsigned>(result));
        // On failure `messengerInstance_` is not set, and the destructor skips destruction because
        // `messenger_` is null.
        messenger_ = VK_NULL_HANDLE;
        return;
    }
    // The instance is kept so the destructor can look up the destroy function on the same
    // instance, without going back to the factory.
    messengerInstance_ = instance;
}

D3D12Interface::~D3D12Interface() {
    // The messenger is destroyed before the factory is released, because its instance came from
    // that factory.
    if (messenger_ != VK_NULL_HANDLE) {
        const auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(messengerInstance_, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy != nullptr) destroy(messengerInstance_, messenger_, nullptr);
    }
    releaseCom(factory_);
    deviceNames_.clear();
}

std::unique_ptr<RenderDevice> D3D12Interface::createDevice(const std::string& preferredDeviceName) {
    auto device = std::make_unique<D3D12Device>(this, preferredDeviceName);
    // A device whose native device could not be made is discarded here, so callers see only null
    // or a working device.
    if (device->device() == nullptr) return nullptr;
    return device;
}

std::unique_ptr<RenderInterface> CreateD3D12Interface(const D3D12InterfaceOptions& options) {
    auto renderInterface = std::make_unique<D3D12Interface>(options);
    if (renderInterface->factory() == nullptr) return nullptr;
    return renderInterface;
}

}  // namespace tessel
