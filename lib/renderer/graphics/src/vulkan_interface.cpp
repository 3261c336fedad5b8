/*
 * Creates the Vulkan instance behind the render interface and lists the GPUs it sees. The
 * constructor loads entry points, then builds the instance with the surface extensions. When a
 * validation callback is given, it also enables the validation layer and a debug messenger. It
 * then loads instance-level functions through volk before anything uses them. Any failure stops
 * construction early and leaves instance_ null, which CreateVulkanInterface turns into a null
 * result.
 */
#include <cstdio>

#include "vulkan_check.hpp"
#include "vulkan_device.hpp"
#include "vulkan_enumerate.hpp"
#include "vulkan_extensions.hpp"
#include "vulkan_interface_impl.hpp"

namespace tessel {
namespace {

// Its address serves as a one-element array of layer names.
constexpr const char* validationLayer = "VK_LAYER_KHRONOS_validation";

bool loadEntryPoints(const VulkanInterfaceOptions& options) {
    // Caller-supplied entry points are used as given, with no result to check.
    if (options.entryPoints != nullptr) {
        volkInitializeCustom(options.entryPoints);
        return true;
    }
    return vkSucceeded(volkInitialize(), "volkInitialize");
}

VkDebugUtilsMessengerCreateInfoEXT messengerInfo(const VulkanInterfaceOptions& options) {
    VkDebugUtilsMessengerCreateInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    // Only warnings and errors are reported, for general, validation and performance messages.
    info.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    info.pfnUserCallback = options.validationCallback;
    info.pUserData = options.validationUserData;
    return info;
}

}  // namespace

VulkanInterface::VulkanInterface(const VulkanInterfaceOptions& options) {
    if (!loadEntryPoints(options)) return;
    applicationInfo_ = {VK_STRUCTURE_TYPE_APPLICATION_INFO};
    applicationInfo_.pApplicationName = "tessel";
    applicationInfo_.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
    applicationInfo_.pEngineName = "tessel";
    applicationInfo_.engineVersion = VK_MAKE_VERSION(1, 0, 0);
    applicationInfo_.apiVersion = VK_API_VERSION_1_2;
    // Entry points must be loaded before the instance exists, and volkLoadInstance must follow it,
    // because the messenger and device calls use the instance-level functions it loads.
    if (!createInstance(options)) return;
    volkLoadInstance(instance_);
    // Both validation and the messenger depend only on whether a callback is given. A failed
    // messenger does not fail the interface.
    if (options.validationCallback != nullptr) createMessenger(options);
    capabilities_.shaderFormat = RenderShaderFormat::SPIRV;
    listDevices();
}

bool VulkanInterface::createInstance(const VulkanInterfaceOptions& options) {
    const bool validation = options.validationCallback != nullptr;
    // The two surface extensions are always required, and debug utils only with validation. A
    // missing one is reported and stops instance creation.
    std::vector<std::string> required = {"VK_KHR_surface", options.surfaceExtension};
    if (validation) required.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

    const auto available = enumerateVulkan<VkExtensionProperties>([](std::uint32_t* count, VkExtensionProperties* out) {
        return vkEnumerateInstanceExtensionProperties(nullptr, count, out);
    });
    const ExtensionSearch search = searchExtensions(available, required, {});
    if (!search.missingRequired.empty()) {
        reportMissingExtensions(search.missingRequired, "instance");
        return false;
    }

    std::vector<const char*> extensions;
    // These pointers point into required, which outlives vkCreateInstance.
    for (const std::string& name : required) extensions.push_back(name.c_str());
    const VkDebugUtilsMessengerCreateInfoEXT debugInfo = messengerInfo(options);
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &applicationInfo_;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (validation) {
        // Chaining the messenger info into instance creation also reports messages raised while
        // the instance is created and destroyed, outside the separate messenger's lifetime.
        info.pNext = &debugInfo;
        info.enabledLayerCount = 1;
        info.ppEnabledLayerNames = &validationLayer;
    }
    if (!vkSucceeded(vkCreateInstance(&info, nullptr, &instance_), "vkCreateInstance")) {
        instance_ = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

void VulkanInterface::createMessenger(const VulkanInterfaceOptions& options) {
    const VkDebugUtilsMessengerCreateInfoEXT info = messengerInfo(options);
    if (!vkSucceeded(vkCreateDebugUtilsMessengerEXT(instance_, &info, nullptr, &messenger_),
                     "vkCreateDebugUtilsMessengerEXT")) {
        messenger_ = VK_NULL_HANDLE;
    }
}

void VulkanInterface::listDevices() {
    const auto devices = enumerateVulkan<VkPhysicalDevice>([this](std::uint32_t* count, VkPhysicalDevice* out) {
        return vkEnumeratePhysicalDevices(instance_, count, out);
    });
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        // Keeps devices whose type is a core Vulkan type, from OTHER up to CPU.
        if (properties.deviceType <= VK_PHYSICAL_DEVICE_TYPE_CPU) deviceNames_.emplace_back(properties.deviceName);
    }
}

VulkanInterface::~VulkanInterface() {
    // The messenger belongs to the instance, so it is destroyed first.
    if (messenger_ != VK_NULL_HANDLE) vkDestroyDebugUtilsMessengerEXT(instance_, messenger_, nullptr);
    if (instance_ != VK_NULL_HANDLE) vkDestroyInstance(instance_, nullptr);
}

std::unique_ptr<RenderDevice> VulkanInterface::createDevice(const std::string& preferredDeviceName) {
    auto device = std::make_unique<VulkanDevice>(this, preferredDeviceName);
    // A device whose logical device could not be made is discarded, and null is returned.
    if (device->device() == VK_NULL_HANDLE) return nullptr;
    return device;
}

std::unique_ptr<RenderInterface> CreateVulkanInterface(const VulkanInterfaceOptions& options) {
    auto vulkanInterface = std::make_unique<VulkanInterface>(options);
    if (vulkanInterface->instance() == VK_NULL_HANDLE) return nullptr;
    return vulkanInterface;
}

}  // namespace tessel
