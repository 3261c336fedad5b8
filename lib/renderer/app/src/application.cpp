/*
 * Builds and tears down the renderer around one host window. setup() loads the compiler libraries
 * and the configuration, makes the interpreter and the State, attaches to or creates the window,
 * then creates the graphics interface and device, falling back to another API when needed. It then
 * makes the render workers, the swap chain, the shader library and the caches, fills the shared
 * queue resources, and starts the workload and present queues. State::setup runs last because it
 * receives pointers to everything made before it. end() destroys these objects in nearly the
 * reverse order: users go before what they use, and the device goes before its interface.
 */
#include "lumora/app/application.hpp"

#include <cstdio>
#include <thread>

#include <SDL_vulkan.h>

#include "lumora/app/device_workarounds.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/render_hooks.hpp"
#include "lumora/app/sdl_render_window.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/buffer_uploader.hpp"
#include "lumora/compiler_libraries.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/preset_library.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "tessel/vulkan_interface.hpp"

namespace Lumora {

using GraphicsAPI = UserConfiguration::GraphicsAPI;
using tessel::RenderCommandListType;

std::unique_ptr<tessel::RenderInterface> createPlatformRenderInterface(GraphicsAPI api, SDL_Window* window) {
    // Only Vulkan has an interface here; any other API, or a missing window, gives null, which
    // createInterfaceAndDevice reports as a failed graphics API.
    if (api != GraphicsAPI::Vulkan || window == nullptr) return nullptr;
    unsigned int count = 0;
    // The first call only returns the count, so the second has room for every name.
    SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr);
    std::vector<const char*> names(count);
    SDL_Vulkan_GetInstanceExtensions(window, &count, names.data());
    tessel::VulkanInterfaceOptions options;
    for (const char* name : names) {
        // Each listed name other than VK_KHR_surface is stored as the surface extension; if more
        // than one such name is listed, the last one is kept.
        if (std::string(name) != "VK_KHR_surface") options.surfaceExtension = name;
    }
    return tessel::CreateVulkanInterface(options);
}

Application::Application(const HostBindings& core, const ApplicationConfiguration& config,
                         RenderInterfaceFactory interfaceFactory)
    : core(core), appConfig(config), interfaceFactory_(std::move(interfaceFactory)) {
    // hardware_concurrency may return 0, so at least one thread is counted.
    threadCount = std::max(std::thread::hardware_concurrency(), 1u);
    std::filesystem::path folder = appConfig.appDataPath;
    // The local app-data folder replaces the configured path; the data folder is created only when
    // the path set is non-empty.
    if (appConfig.useLocalAppData) folder = localAppDataFolder(appConfig.appId);
    paths.set(folder);
    if (!paths.isEmpty()) std::filesystem::create_directories(paths.dataPath);
}

Application::~Application() {
    // end() must run while the window still exists, because the swap chain was made for
    // renderWindow, which wraps the SDL window of appWindow.
    end();
    interpreter.reset();
    renderWindow.reset();
    appWindow.reset();
}

Application::SetupResult Application::setup(std::uint32_t newThreadId) {
    // The libraries are checked before anything else, so a missing DLL fails setup without a
    // window or device having been made.
    if (!loadDXCompilerLibraries()) {
        std::fputs("Failed to load dynamic libraries. Make sure the dependencies are next to the Plugin's DLL.\n",
                   stderr);
        return SetupResult::MissingLibraries;
    }
    threadId = newThreadId;
    // If loading fails, the settings now in memory are written back, so a file exists on the next
    // start.
    if (!loadConfiguration()) saveConfiguration();

    interpreter = std::make_unique<Interpreter>();
    // The State reads the host's RDRAM and interrupt register and calls back on interrupts; the
    // interpreter is then bound to it.
    state = std::make_unique<State>(core.RDRAM, core.MI_INTR_REG, core.checkInterrupts);
    interpreter->setup(state.get());
    interpreter->fullSyncCallback = core.fullSyncCallback;

    appWindow = std::make_unique<ApplicationWindow>();
    // A window from the host is attached to on this thread; otherwise a window of the plugin's own
    // is created, and only that path can fail here.
    if (core.window != nullptr) {
        appWindow->attach(core.window, this, threadId);
    } else if (!appWindow->create("Lumora", this)) {
        std::fputs("Unable to initialize graphics API.\n", stderr);
        return SetupResult::GraphicsAPIInitFailed;
    }
    appWindow->detectRefreshRate();
    renderWindow = std::make_unique<SdlRenderWindow>(appWindow->sdlWindow());

    const GraphicsAPI configuredAPI = userConfig.graphicsAPI;
    // Automatic resolves to Vulkan here, while configuredAPI keeps Automatic so that
    // createInterfaceAndDevice may still try the other API.
    chosenGraphicsAPI = UserConfiguration::resolveGraphicsAPI(configuredAPI);
    // Device creation is skipped when a device already exists.
    if (device == nullptr) {
        const SetupResult result = createInterfaceAndDevice(configuredAPI);
        if (result != SetupResult::Ok) return result;
    }
    printDeviceDescription();

    // The workarounds may force Vulkan and choose hardware resolve; the shader library is later
    // built with that choice.
    const DeviceWorkarounds workarounds = evaluateDeviceWorkarounds(chosenGraphicsAPI, userConfig,
                                                                    device->getDescription(),
                                                                    device->getCapabilities());
    if (workarounds.fallBackToVulkan) {
        const SetupResult result = fallBackToVulkanForWorkaround();
        if (result != SetupResult::Ok) return result;
    }

    const tessel::RenderDeviceCapabilities& capabilities = device->getCapabilities();
    bool usesHDR = false;
    // High always uses the high-precision colour format, Automatic follows the device's
    // preference, and Standard keeps the standard format.
    switch (userConfig.internalColorFormat) {
        case UserConfiguration::InternalColorFormat::High:
            usesHDR = true;
            break;
        case UserConfiguration::InternalColorFormat::Automatic:
            usesHDR = capabilities.preferHDR;
            break;
        default:
            break;
    }

    // The UI's init hook runs once the device exists and before any worker or swap chain is made.
    if (RenderHookInit hook = getRenderHookInit()) hook(renderInterface.get(), device.get());
    for (auto& uploader : drawDataUploaders) uploader = std::make_unique<BufferUploader>(device.get());
    framebufferGraphicsWorker =
        std::make_unique<RenderWorker>(device.get(), "Framebuffer Graphics", RenderCommandListType::DIRECT);
    textureDirectWorker = std::make_unique<RenderWorker>(device.get(), "Texture Direct", RenderCommandListType::DIRECT);
    textureCopyWorker = std::make_unique<RenderWorker>(device.get(), "Texture Copy", RenderCommandListType::COPY);
    workloadGraphicsWorker =
        std::make_unique<RenderWorker>(device.get(), "Workload Graphics", RenderCommandListType::DIRECT);
    presentGraphicsWorker =
        std::make_unique<RenderWorker>(device.get(), "Present Graphics", RenderCommandListType::DIRECT);
    // The swap chain is created from the present worker's command queue, so it has to come after
    // the workers.
    createSwapChain();

    // This may lower userConfig.antialiasing to None, so it runs before the shader library, the
    // raster cache and the shared copy of the settings use it.
    const tessel::RenderMultisampling multisampling = chooseMultisampling(usesHDR);
    shaderLibrary = std::make_unique<ShaderLibrary>(usesHDR, workarounds.useHardwareResolve);
    shaderLibrary->setupCommonShaders(renderInterface.get(), device.get());
    shaderLibrary->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling);

    const RendererThreadCounts counts = rendererThreadCounts(threadCount);
    rasterShaderCache = std::make_unique<RasterShaderCache>(counts.specialization, counts.ubershader);
    rasterShaderCache->setupUber(device.get(), renderInterface->getCapabilities().shaderFormat, *shaderLibrary,
                                 multisampling);
    textureCache = std::make_unique<TextureCache>(textureDirectWorker.get(), textureCopyWorker.get(), counts.stream,
                                                  shaderLibrary.get());
    // The replacement pool's ceiling is derived from the device's dedicated video memory.
    textureCache->setReplacementPoolMaxSize(replacementPoolLimit(device->getDescription().dedicatedVideoMemory));
    presets = std::make_unique<PresetLibraries>();

    workloadQueue = std::make_unique<WorkloadQueue>();
    presentQueue = std::make_unique<PresentQueue>();
    sharedResources = std::make_unique<SharedQueueResources>();
    // The shared resources are filled before either queue's setup receives them.
    fillSharedResources(multisampling, usesHDR);

    WorkloadQueue::Core workloadCore;
    workloadCore.device = device.get();
    workloadCore.worker = workloadGraphicsWorker.get();
    // Uploaders 3 and 4 belong to the workload queue; uploaders 0 to 2 go to the State.
    workloadCore.matchUploader = drawDataUploaders[3].get();
    workloadCore.gpuTileUploader = drawDataUploaders[4].get();
    workloadCore.presentQueue = presentQueue.get();
    workloadCore.shared = sharedResources.get();
    workloadCore.rasterShaderCache = rasterShaderCache.get();
    workloadCore.textureCache = textureCache.get();
    workloadCore.shaderLibrary = shaderLibrary.get();
    workloadQueue->setup(workloadCore);
    PresentQueueSetup presentSetup;
    presentSetup.window = appWindow.get();
    presentSetup.device = device.get();
    presentSetup.swapChain = swapChain.get();
    presentSetup.presentGraphicsWorker = presentGraphicsWorker.get();
    presentSetup.workloadQueue = workloadQueue.get();
    presentSetup.sharedResources = sharedResources.get();
    presentSetup.shaderLibrary = shaderLibrary.get();
    presentSetup.graphicsAPI = static_cast<std::uint32_t>(chosenGraphicsAPI);
    // This starts the "Lumora Present" thread.
    presentQueue->setup(presentSetup);

    StateSetup stateSetup;
    stateSetup.application = this;
    stateSetup.window = appWindow.get();
    stateSetup.interpreter = interpreter.get();
    stateSetup.device = device.get();
    stateSetup.swapChain = swapChain.get();
    stateSetup.framebufferGraphicsWorker = framebufferGraphicsWorker.get();
    stateSetup.shaderLibrary = shaderLibrary.get();
    for (int i = 0; i < 3; ++i) stateSetup.drawDataUploaders[i] = drawDataUploaders[i].get();
    stateSetup.workloadQueue = workloadQueue.get();
    stateSetup.presentQueue = presentQueue.get();
    stateSetup.sharedResources = sharedResources.get();
    stateSetup.rasterShaderCache = rasterShaderCache.get();
    stateSetup.textureCache = textureCache.get();
    stateSetup.presets = presets.get();
    stateSetup.emulatorConfig = &emulatorConfig;
    stateSetup.enhancementConfig = &enhancementConfig;
    stateSetup.userConfig = &userConfig;
    stateSetup.displayListTimer = &displayListTimer;
    stateSetup.screenUpdateTimer = &screenUpdateTimer;
    stateSetup.graphicsAPI = static_cast<std::uint32_t>(chosenGraphicsAPI);
    state->setup(stateSetup);
    // The State is set up last, because it holds pointers to every object created above.
    state->rdp.setGBI();
    return SetupResult::Ok;
}

bool Application::createDevice(GraphicsAPI api) {
    renderInterface = interfaceFactory_(api, appWindow->sdlWindow());
    // The device is assigned only when an interface exists, so the result reports whether both
    // were made.
    if (renderInterface != nullptr) device = renderInterface->createDevice("");
    return device != nullptr;
}

Application::SetupResult Application::createInterfaceAndDevice(GraphicsAPI configuredAPI) {
    if (chosenGraphicsAPI == GraphicsAPI::Metal) {
        std::fputs("Metal is not supported on this platform. Please select a different Graphics API.\n", stderr);
        return SetupResult::UnsupportedGraphicsAPI;
    }
    // This rejects any enum value other than D3D12 or Vulkan, such as a number read from the file
    // that names no API.
    if (chosenGraphicsAPI != GraphicsAPI::D3D12 && chosenGraphicsAPI != GraphicsAPI::Vulkan) {
        std::fputs("Unknown Graphics API specified in configuration.\n", stderr);
        return SetupResult::UnsupportedGraphicsAPI;
    }
    if (chosenGraphicsAPI == GraphicsAPI::D3D12 && !UserConfiguration::isGraphicsAPISupported(GraphicsAPI::D3D12)) {
        // Direct3D 12 has no shaders on this platform: Vulkan takes its place so that the program
        // still starts, and the message says why on every start until the choice is changed.
        std::fputs("D3D12 is not supported on this platform. Falling back to Vulkan.\n", stderr);
        chosenGraphicsAPI = GraphicsAPI::Vulkan;
    }
    // A second API is tried only when the configuration said Automatic. For example, Automatic
    // resolves to Vulkan; if that device fails, D3D12 is tried. An explicit choice that fails is
    // not retried.
    if (!createDevice(chosenGraphicsAPI) && configuredAPI == GraphicsAPI::Automatic) {
        if (chosenGraphicsAPI == GraphicsAPI::D3D12) {
            std::fputs("Unable to initialize a D3D12 device. Falling back to Vulkan.\n", stderr);
            chosenGraphicsAPI = GraphicsAPI::Vulkan;
        } else {
            std::fputs("Unable to initialize a Vulkan device. Falling back to D3D12.\n", stderr);
            chosenGraphicsAPI = GraphicsAPI::D3D12;
        }
        // The failed interface is released before the other API's interface is created.
        renderInterface.reset();
        createDevice(chosenGraphicsAPI);
    }
    // The error distinguishes an interface that could not be created from one with no usable
    // device.
    if (renderInterface == nullptr) {
        std::fputs("Unable to initialize graphics API.\n", stderr);
        return SetupResult::GraphicsAPIInitFailed;
    }
    if (device == nullptr) {
        std::fputs("Unable to find compatible graphics device.\n", stderr);
        return SetupResult::NoCompatibleDevice;
    }
    return SetupResult::Ok;
}

Application::SetupResult Application::fallBackToVulkanForWorkaround() {
    // This message goes to stdout, like the device description, because the fall-back is not an
    // error.
    std::fputs("Falling back to Vulkan due to device workaround.\n", stdout);
    // The device is released before the interface that created it.
    device.reset();
    renderInterface.reset();
    renderInterface = interfaceFactory_(GraphicsAPI::Vulkan, appWindow->sdlWindow());
    if (renderInterface == nullptr) {
        std::fputs("Unable to initialize graphics API.\n", stderr);
        return SetupResult::GraphicsAPIInitFailed;
    }
    chosenGraphicsAPI = GraphicsAPI::Vulkan;
    device = renderInterface->createDevice("");
    if (device == nullptr) {
        std::fputs("Unable to find compatible graphics device.\n", stderr);
        return SetupResult::NoCompatibleDevice;
    }
    // The description is printed again because the device has changed.
    printDeviceDescription();
    return SetupResult::Ok;
}

void Application::printDeviceDescription() const {
    const tessel::RenderDeviceDescription& description = device->getDescription();
    std::printf("Device Name: %s\n", description.name.c_str());
    std::printf("Device Vendor: 0x%X\n", description.vendorId);
    std::printf("Driver Version: 0x%llx\n", static_cast<unsigned long long>(description.driverVersion));
    // The flush makes the description appear before later output even when stdout is buffered.
    std::fflush(stdout);
}

void Application::createSwapChain() {
    const tessel::RenderDeviceCapabilities& capabilities = device->getCapabilities();
    tessel::RenderSwapChainDesc desc;
    desc.renderWindow = renderWindow.get();
    desc.format = capabilities.swapChainFormat;
    // A displayBuffering of 1 gives three textures (triple buffering); any other value gives two.
    desc.textureCount = userConfig.displayBuffering == 1 ? 3 : 2;
    desc.waitable = capabilities.presentWait;
    // Frame latency is set only on swap chains that can be waited on: 2 under Vulkan, 1 otherwise.
    if (capabilities.presentWait) desc.maxFrameLatency = chosenGraphicsAPI == GraphicsAPI::Vulkan ? 2 : 1;
    swapChain = presentGraphicsWorker->commandQueue->createSwapChain(desc);
}

tessel::RenderMultisampling Application::chooseMultisampling(bool usesHDR) {
    // A sample count is usable only if both the colour format (standard or high precision) and the
    // depth format support it, so the two masks are intersected.
    const tessel::RenderSampleCounts supported =
        device->getSampleCountsSupported(RenderTarget::colorBufferFormat(usesHDR)) &
        device->getSampleCountsSupported(RenderTarget::depthBufferFormat());
    // The sample count is tested as a bit of the mask. For example, MSAA8X with a colour mask of
    // 1|2|4|8 and a depth mask of 1|2|4 leaves bit 8 clear, so antialiasing becomes None.
    if ((supported & userConfig.msaaSampleCount()) == 0) {
        userConfig.antialiasing = UserConfiguration::Antialiasing::None;
    }
    // The count is read again after the possible reset, so the multisampling matches the stored
    // setting.
    return RasterShader::generateMultisampling(userConfig.msaaSampleCount(),
                                               device->getCapabilities().sampleLocations);
}

void Application::fillSharedResources(const tessel::RenderMultisampling& multisampling, bool usesHDR) {
    SharedQueueResources& shared = *sharedResources;
    {
        std::lock_guard lock(shared.configurationMutex);
        shared.userConfig = userConfig;
        // The queue side is flagged to apply the new settings, but not to discard framebuffers,
        // since none exist yet.
        shared.userConfigChanged = true;
        shared.discardFramebuffers = false;
        shared.userConfigApplied = false;
    }
    {
        std::lock_guard lock(shared.configurationMutex);
        shared.emulatorConfig = emulatorConfig;
    }
    {
        std::lock_guard lock(shared.configurationMutex);
        shared.enhancementConfig = enhancementConfig;
    }
    {
        std::lock_guard lock(shared.configurationMutex);
        const std::uint32_t width = swapChain->getWidth();
        const std::uint32_t height = swapChain->getHeight();
        // The size is marked as changed only when it differs from the stored one; on the first
        // call the stored size is 0 x 0, so a 1280 x 720 swap chain sets the flag.
        if (width != shared.swapChainWidth || height != shared.swapChainHeight) {
            shared.swapChainWidth = width;
            shared.swapChainHeight = height;
            shared.swapChainSizeChanged = true;
        }
    }
    {
        std::lock_guard lock(shared.configurationMutex);
        shared.displayRefreshRate = appWindow->refreshRate();
    }
    // The render targets take the multisampling and colour format chosen in setup().
    shared.renderTargetManager.setMultisampling(multisampling);
    shared.renderTargetManager.setUsesHDR(usesHDR);
}

void Application::end() {
    // The State goes first, since it holds pointers to every object below. The workload queue then
    // goes before the present queue, whose pointer it holds.
    state.reset();
    workloadQueue.reset();
    presentQueue.reset();
    // The UI's de-init hook runs only if a device was made, and while that device still exists.
    if (device != nullptr) {
        if (RenderHookDeinit hook = getRenderHookDeinit()) hook();
    }
    for (auto& uploader : drawDataUploaders) uploader.reset();
    sharedResources.reset();
    rasterShaderCache.reset();
    textureCache.reset();
    presets.reset();
    framebufferGraphicsWorker.reset();
    textureDirectWorker.reset();
    textureCopyWorker.reset();
    // The swap chain is released before the present worker whose command queue created it.
    swapChain.reset();
    workloadGraphicsWorker.reset();
    presentGraphicsWorker.reset();
    shaderLibrary.reset();
    // The device goes after every object created from it and before its interface. Each reset does
    // nothing on a null pointer, so end() may run again from the destructor.
    device.reset();
    renderInterface.reset();
}

}  // namespace Lumora
