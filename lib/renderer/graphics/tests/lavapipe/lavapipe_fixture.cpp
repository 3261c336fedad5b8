#include "lavapipe_fixture.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tessel::test_support {

namespace {

// The device of a suite that shares one, and where its validation messages go: to the log of
// the case that holds the device, or to the suite's own log between cases.
struct SharedLavapipe {
    bool enabled = false;
    std::mutex mutex;
    ValidationLog* current = nullptr;
    ValidationLog betweenCases;
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;
};

SharedLavapipe& shared() {
    static SharedLavapipe instance;
    return instance;
}

VKAPI_ATTR VkBool32 VKAPI_CALL routeToCurrentCase(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                  VkDebugUtilsMessageTypeFlagsEXT type,
                                                  const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
    SharedLavapipe& state = shared();
    const std::lock_guard lock(state.mutex);
    ValidationLog* log = state.current != nullptr ? state.current : &state.betweenCases;
    return ValidationLog::callback(severity, type, data, log);
}

void routeMessagesTo(ValidationLog* log) {
    SharedLavapipe& state = shared();
    const std::lock_guard lock(state.mutex);
    state.current = log;
}

}  // namespace

VKAPI_ATTR VkBool32 VKAPI_CALL ValidationLog::callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                       VkDebugUtilsMessageTypeFlagsEXT,
                                                       const VkDebugUtilsMessengerCallbackDataEXT* data, void* log) {
    auto& self = *static_cast<ValidationLog*>(log);
    const std::lock_guard lock(self.mutex_);
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
        self.errors_.emplace_back(data->pMessage);
    } else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
        self.warnings_.emplace_back(data->pMessage);
        std::fprintf(stderr, "Validation warning: %s\n", data->pMessage);
    }
    return VK_FALSE;
}

std::vector<std::string> ValidationLog::errors() const {
    const std::lock_guard lock(mutex_);
    return errors_;
}

void ValidationLog::clear() {
    const std::lock_guard lock(mutex_);
    errors_.clear();
    warnings_.clear();
}

std::vector<std::string> ValidationLog::warnings() const {
    const std::lock_guard lock(mutex_);
    return warnings_;
}

VulkanInterfaceOptions lavapipeOptions(ValidationLog& log) {
    // The Vulkan loader unloads the driver and the validation layer with the last instance.
    // Held for the whole run, they are loaded once, and the leak check at the program's end
    // can still name them: what they keep until then is theirs, not a leak of ours (see
    // cmake/sanitizer_defaults.cpp), whereas a leak from an unloaded library has no name.
    static const bool librariesHeld = [] {
        for (const char* library : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"}) {
            dlopen(library, RTLD_NOW | RTLD_NODELETE);
        }
        return true;
    }();
    (void)librariesHeld;
    setenv("VK_DRIVER_FILES", TESSEL_LAVAPIPE_ICD, 0);
    setenv("VK_ICD_FILENAMES", TESSEL_LAVAPIPE_ICD, 0);
    VulkanInterfaceOptions options;
    options.validationCallback = &ValidationLog::callback;
    options.validationUserData = &log;
    return options;
}

void LavapipeTest::shareDeviceInSuite() { shared().enabled = true; }

void LavapipeTest::releaseSharedDevice() {
    SharedLavapipe& state = shared();
    state.device.reset();
    state.renderInterface.reset();
    state.enabled = false;
    for (const std::string& error : state.betweenCases.errors()) ADD_FAILURE() << "validation: " << error;
    state.betweenCases.clear();
}

void LavapipeTest::SetUp() {
    SharedLavapipe& state = shared();
    if (!state.enabled) {
        renderInterface = CreateVulkanInterface(lavapipeOptions(validation));
        ASSERT_NE(renderInterface, nullptr);
        device = renderInterface->createDevice("");
        ASSERT_NE(device, nullptr);
        return;
    }
    routeMessagesTo(&validation);
    if (state.device == nullptr) {
        // The first case of the suite.
        VulkanInterfaceOptions options = lavapipeOptions(validation);
        options.validationCallback = &routeToCurrentCase;
        options.validationUserData = nullptr;
        state.renderInterface.reset();
        state.renderInterface = CreateVulkanInterface(options);
        ASSERT_NE(state.renderInterface, nullptr);
        state.device = state.renderInterface->createDevice("");
        ASSERT_NE(state.device, nullptr);
    }
    renderInterface = std::move(state.renderInterface);
    device = std::move(state.device);
}

void LavapipeTest::TearDown() {
    SharedLavapipe& state = shared();
    if (state.enabled) {
        // What the suite keeps beside the device (pipelines above all) would outlive it.
        if (device == nullptr) ADD_FAILURE() << "a case of a suite that shares its device let the device go";
        // Whatever the case made on the device is gone by now; the next case finds it idle.
        state.device = std::move(device);
        state.renderInterface = std::move(renderInterface);
        routeMessagesTo(nullptr);
    } else {
        device.reset();
        renderInterface.reset();
    }
    for (const std::string& error : validation.errors()) ADD_FAILURE() << "validation: " << error;
}

}  // namespace tessel::test_support
