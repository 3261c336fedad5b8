#pragma once
// The renderer: chooses the graphics API and device, starts the renderer's workers and
// threads in a fixed order, takes graphics tasks and VI screen updates from the Gfx thread,
// keeps the renderer's settings and filters the developer keys. Ends in a fixed order.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>

#include "lumora/app/application_paths.hpp"
#include "lumora/app/application_window.hpp"
#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/profiling_timer.hpp"
#include "lumora/app/user_configuration.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

class BufferUploader;
class Interpreter;
class PresentQueue;
struct PresetLibraries;
class RasterShaderCache;
class RenderWorker;
class SdlRenderWindow;
class ShaderLibrary;
class State;
class TextureCache;
class WorkloadQueue;
struct SharedQueueResources;

// What the host hands the renderer: its window, the console's memories and registers.
struct HostBindings {
    void* window = nullptr;  // null: the renderer makes its own window
    std::uint8_t* header = nullptr;
    std::uint8_t* RDRAM = nullptr;
    std::uint8_t* DMEM = nullptr;
    std::uint8_t* IMEM = nullptr;
    std::uint32_t* MI_INTR_REG = nullptr;
    std::uint32_t* DPC_START_REG = nullptr;
    std::uint32_t* DPC_END_REG = nullptr;
    std::uint32_t* DPC_CURRENT_REG = nullptr;
    std::uint32_t* DPC_STATUS_REG = nullptr;
    std::uint32_t* DPC_CLOCK_REG = nullptr;
    std::uint32_t* DPC_BUFBUSY_REG = nullptr;
    std::uint32_t* DPC_PIPEBUSY_REG = nullptr;
    std::uint32_t* DPC_TMEM_REG = nullptr;
    std::uint32_t* VI_STATUS_REG = nullptr;
    std::uint32_t* VI_ORIGIN_REG = nullptr;
    std::uint32_t* VI_WIDTH_REG = nullptr;
    std::uint32_t* VI_INTR_REG = nullptr;
    std::uint32_t* VI_V_CURRENT_LINE_REG = nullptr;
    std::uint32_t* VI_TIMING_REG = nullptr;
    std::uint32_t* VI_V_SYNC_REG = nullptr;
    std::uint32_t* VI_H_SYNC_REG = nullptr;
    std::uint32_t* VI_LEAP_REG = nullptr;
    std::uint32_t* VI_H_START_REG = nullptr;
    std::uint32_t* VI_V_START_REG = nullptr;
    std::uint32_t* VI_V_BURST_REG = nullptr;
    std::uint32_t* VI_X_SCALE_REG = nullptr;
    std::uint32_t* VI_Y_SCALE_REG = nullptr;
    void (*checkInterrupts)() = nullptr;
    // Handed to the interpreter: when set, a top-level full sync right before the list's end
    // ends the walk there. Null: a full sync never ends a list.
    void (*fullSyncCallback)() = nullptr;
};

struct ApplicationConfiguration {
    std::string appId = "lumora";
    std::filesystem::path appDataPath;
    bool useLocalAppData = true;
    bool useConfigurationFile = true;
};

// Makes the graphics-API interface for an API; null when it cannot. The window is the one
// the renderer will present to.
using RenderInterfaceFactory =
    std::function<std::unique_ptr<tessel::RenderInterface>(UserConfiguration::GraphicsAPI api, SDL_Window* window)>;
// Vulkan through the system's loader with the window system's surface extension; no other
// API exists on this platform.
std::unique_ptr<tessel::RenderInterface> createPlatformRenderInterface(UserConfiguration::GraphicsAPI api,
                                                                       SDL_Window* window);

class Application final : public ApplicationWindow::Listener {
public:
    enum class SetupResult : std::uint32_t {
        Ok = 0,
        MissingLibraries = 1,
        UnsupportedGraphicsAPI = 2,
        GraphicsAPIInitFailed = 3,
        NoCompatibleDevice = 4,
    };

    // Throws the file-system error when the data folder cannot be created.
    Application(const HostBindings& core, const ApplicationConfiguration& config,
                RenderInterfaceFactory interfaceFactory = &createPlatformRenderInterface);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    SetupResult setup(std::uint32_t threadId);
    void processDisplayLists(std::uint8_t* memory, std::uint32_t dlStartAddress, std::uint32_t dlEndAddress,
                             bool isHLE);
    void updateScreen();
    void updateMultisampling();
    void updateUserConfig(bool discardFramebuffers);
    void updateEnhancementConfig();
    void setFullScreen(bool fullScreen);
    void end();
    bool loadConfiguration();
    bool saveConfiguration();

    bool usesWindowMessageFilter() override { return userConfig.developerMode; }
    bool sdlEventFilter(SDL_Event* event) override;

    HostBindings core;
    UserConfiguration userConfig;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    ApplicationConfiguration appConfig;
    UserConfiguration::GraphicsAPI chosenGraphicsAPI = UserConfiguration::GraphicsAPI::Automatic;
    bool inspectorJustOpened = false;
    ApplicationPaths paths;
    std::unique_ptr<Interpreter> interpreter;
    std::unique_ptr<State> state;
    std::unique_ptr<ApplicationWindow> appWindow;
    std::unique_ptr<SdlRenderWindow> renderWindow;
    std::unique_ptr<tessel::RenderDevice> device;
    std::unique_ptr<tessel::RenderSwapChain> swapChain;
    std::unique_ptr<RenderWorker> framebufferGraphicsWorker;
    std::unique_ptr<BufferUploader> drawDataUploaders[6];
    std::unique_ptr<RenderWorker> textureDirectWorker;
    std::unique_ptr<RenderWorker> textureCopyWorker;
    std::unique_ptr<RenderWorker> workloadGraphicsWorker;
    std::unique_ptr<RenderWorker> presentGraphicsWorker;
    std::unique_ptr<RasterShaderCache> rasterShaderCache;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<PresetLibraries> presets;
    std::unique_ptr<ShaderLibrary> shaderLibrary;
    std::unique_ptr<WorkloadQueue> workloadQueue;
    std::unique_ptr<PresentQueue> presentQueue;
    std::unique_ptr<SharedQueueResources> sharedResources;
    std::unique_ptr<tessel::RenderInterface> renderInterface;
    std::uint32_t threadId = 0;
    std::uint32_t threadCount = 1;
    ProfilingTimer displayListTimer{120};
    ProfilingTimer screenUpdateTimer{120};

private:
    enum DeveloperKey : std::uint32_t { F1 = 0, F2 = 1, F3 = 2, F4 = 3 };

    SetupResult createInterfaceAndDevice(UserConfiguration::GraphicsAPI configuredAPI);
    bool createDevice(UserConfiguration::GraphicsAPI api);
    SetupResult fallBackToVulkanForWorkaround();
    void printDeviceDescription() const;
    void createSwapChain();
    tessel::RenderMultisampling chooseMultisampling(bool usesHDR);
    void fillSharedResources(const tessel::RenderMultisampling& multisampling, bool usesHDR);
    void processDeveloperHotkeys(DeveloperKey key);
    // Keeps a lumora.json that does not read aside, so writing the defaults costs nothing.
    void keepDamagedConfigurationAside();

    RenderInterfaceFactory interfaceFactory_;
};

}  // namespace Lumora
