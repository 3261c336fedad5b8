// The renderer application on lavapipe under a private X server: set-up and end, the
// developer keys, screen updates shown in the window, dropping and pacing presents.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "application_fixture.hpp"
#include "lumora/app/device_workarounds.hpp"
#include "lumora/app/developer_panel.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/render_hooks.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "platform/time.hpp"

namespace Lumora {
namespace {

using lumora_testing::lumoraThreadNames;
using SetupResult = Application::SetupResult;
using GraphicsAPI = UserConfiguration::GraphicsAPI;

// The UI's hooks as the tests observe them.
struct HookRecord {
    // Atomic because the test polls them while renderer threads may run the hooks.
    std::atomic<int> inits{0};
    std::atomic<int> draws{0};
    std::atomic<int> deinits{0};
    std::vector<std::string> threadsAtDeinit;
};
// Global because registerRenderHooks takes plain function pointers, which carry no state.
HookRecord hooks;

void recordInit(tessel::RenderInterface*, tessel::RenderDevice* device) {
    // Only an init that received a device counts.
    if (device != nullptr) ++hooks.inits;
}
void recordDraw(tessel::RenderCommandList*, tessel::RenderFramebuffer*) { ++hooks.draws; }
void recordDeinit() {
    ++hooks.deinits;
    // Taken inside the hook, so the set-up test can tell threads stopped before it from those
    // stopped after.
    hooks.threadsAtDeinit = lumoraThreadNames();
}

class ApplicationLavapipeTest : public lumora_testing::ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        // Registered before any application exists, so its set-up calls these hooks.
        registerRenderHooks(&recordInit, &recordDraw, &recordDeinit);
    }
    void TearDown() override {
        ApplicationTest::TearDown();
        // Cleared only after the base tear-down has destroyed the application, so hooks fired
        // during that destruction still reach the record.
        registerRenderHooks(nullptr, nullptr, nullptr);
    }

    void setUpApplication() {
        app = makeApplication();
        ASSERT_EQ(app->setup(0), SetupResult::Ok);
    }

    // Feeds a synthetic key event to the application's SDL filter; the result is whether the
    // filter consumed it.
    bool press(SDL_Scancode key, bool repeat = false, Uint32 type = SDL_KEYDOWN) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = key;
        event.key.repeat = repeat ? 1 : 0;
        return app->sdlEventFilter(&event);
    }

    // Shows one screen update and waits until the present thread is done with it.
    void showOneUpdate() {
        updateScreenAgain();
        app->presentQueue->waitForPresentId(app->state->lastPresentId);
        app->presentQueue->waitForIdle();
    }
};

// The renderer's threads in start order, for the thread counts of the hardware.
std::vector<std::string> expectedStartOrder(std::uint32_t hardwareThreads) {
    // Example count: 6 + specialization + 1 + stream + 5 + 3 + 1, so with 2 specialization and 3
    // stream threads there are 21 names.
    const RendererThreadCounts counts = rendererThreadCounts(hardwareThreads);
    std::vector<std::string> names(6, "Lumora Buffer");
    // The ubershader set's creation threads are unnamed and gone once its pipelines exist.
    names.insert(names.end(), counts.specialization, "Lumora Shader");
    names.push_back("Lumora Texture");
    names.insert(names.end(), counts.stream, "Lumora Stream");
    // The workload queue's framebuffer renderer uploads its records through an uploader of its
    // own, and the interpolated tiles, lookAts, world transforms and view-projections through
    // one each.
    names.insert(names.end(), 5, "Lumora Buffer");
    names.insert(names.end(), {"Lumora Workload", "Lumora Idle", "Lumora Present"});
    // The State's own framebuffer renderer uploads its records through an uploader of its own.
    names.push_back("Lumora Buffer");
    return names;
}

TEST_F(ApplicationLavapipeTest, SetupPrintsTheDeviceStartsThreadsInOrderAndEndStopsThemInOrder) {
    app = makeApplication();
    ::testing::internal::CaptureStdout();
    // Stdout is captured only around setup, where the device description is printed.
    const SetupResult result = app->setup(0);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, SetupResult::Ok);
    EXPECT_EQ(app->chosenGraphicsAPI, GraphicsAPI::Vulkan);
    EXPECT_NE(printed.find("Device Name: llvmpipe"), std::string::npos) << printed;
    // The trailing newline makes this an exact match of the vendor value.
    EXPECT_NE(printed.find("Device Vendor: 0x10005\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Driver Version: 0x"), std::string::npos) << printed;
    EXPECT_EQ(hooks.inits, 1);

    const std::vector<std::string> expected = expectedStartOrder(app->threadCount);
    std::vector<std::string> running = lumoraThreadNames();
    // Up to 500 polls 2 ms apart, about a second, until the names match.
    for (int attempt = 0; attempt < 500 && running != expected; ++attempt) {
        platform::sleep_ms(2);  // the present thread names itself once it runs
        running = lumoraThreadNames();
    }
    EXPECT_EQ(running, expected);
    const RendererThreadCounts counts = rendererThreadCounts(app->threadCount);
    EXPECT_EQ(app->rasterShaderCache->specializationThreadCount(), counts.specialization);
    EXPECT_EQ(app->textureCache->streamThreadCount(), counts.stream);
    std::uint64_t pinnedBytes = 0, totalBytes = 0, poolMaxBytes = 0;
    app->textureCache->getReplacementStats(pinnedBytes, totalBytes, poolMaxBytes);
    // The replacement pool's cap follows the device's dedicated video memory.
    EXPECT_EQ(poolMaxBytes, replacementPoolLimit(app->device->getDescription().dedicatedVideoMemory));

    // By the deinit hook the workload, idle and present threads are gone while 6 of the 12
    // uploader threads still run; after end no Lumora thread remains.
    app->end();
    EXPECT_EQ(hooks.deinits, 1);
    const std::vector<std::string>& atDeinit = hooks.threadsAtDeinit;
    for (const char* stopped : {"Lumora Workload", "Lumora Idle", "Lumora Present"}) {
        EXPECT_EQ(std::count(atDeinit.begin(), atDeinit.end(), stopped), 0) << stopped << " stops before the hook";
    }
    EXPECT_EQ(std::count(atDeinit.begin(), atDeinit.end(), "Lumora Buffer"), 6) << "buffer threads stop after it";
    EXPECT_GT(std::count(atDeinit.begin(), atDeinit.end(), "Lumora Shader"), 0);
    EXPECT_EQ(std::count(atDeinit.begin(), atDeinit.end(), "Lumora Texture"), 1);
    EXPECT_TRUE(lumoraThreadNames().empty());
    // End releases the device but keeps the interpreter.
    EXPECT_EQ(app->device, nullptr);
    EXPECT_NE(app->interpreter, nullptr) << "the interpreter stays until destruction";
    app.reset();
    EXPECT_EQ(hooks.deinits, 1) << "destruction after end does not end twice";
}

TEST_F(ApplicationLavapipeTest, UnsupportedAPIsAreReportedWithTheirMessages) {
    struct Case {
        GraphicsAPI api;
        const char* message;
    };
    // Metal, and a cast value the application treats as unknown, each fail before the interface
    // factory is called, with the exact message on stderr.
    for (const Case& c : {Case{GraphicsAPI::Metal, "Metal is not supported on this platform. Please select a "
                                                   "different Graphics API.\n"},
                          Case{static_cast<GraphicsAPI>(7), "Unknown Graphics API specified in configuration.\n"}}) {
        app = makeApplication();
        app->userConfig.graphicsAPI = c.api;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(app->setup(0), SetupResult::UnsupportedGraphicsAPI);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(app->device, nullptr);
        app.reset();
    }
    // No case reached the factory.
    EXPECT_TRUE(requestedAPIs.empty());
}

// Direct3D 12 chosen explicitly is named as not offered here, and Vulkan starts in its place:
// the interface factory is never asked for Direct3D 12.
TEST_F(ApplicationLavapipeTest, D3D12IsNotOfferedHereAndVulkanStartsInItsPlace) {
    app = makeApplication();
    app->userConfig.graphicsAPI = GraphicsAPI::D3D12;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(app->setup(0), SetupResult::Ok);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "D3D12 is not supported on this platform. Falling back to Vulkan.\n");
    // The factory is asked for Vulkan only.
    EXPECT_EQ(requestedAPIs, std::vector<GraphicsAPI>{GraphicsAPI::Vulkan});
    EXPECT_EQ(app->chosenGraphicsAPI, GraphicsAPI::Vulkan);
    EXPECT_NE(app->swapChain, nullptr);
    EXPECT_EQ(app->userConfig.graphicsAPI, GraphicsAPI::D3D12) << "the user's choice is kept as it was";
}

// An interface whose GPUs never give a device.
class DevicelessInterface final : public tessel::RenderInterface {
public:
    // Always nullptr behind an empty device list, so set-up gets an interface but never a device.
    std::unique_ptr<tessel::RenderDevice> createDevice(const std::string&) override { return nullptr; }
    const std::vector<std::string>& getDeviceNames() const override { return names_; }
    const tessel::RenderInterfaceCapabilities& getCapabilities() const override { return capabilities_; }

private:
    std::vector<std::string> names_;
    tessel::RenderInterfaceCapabilities capabilities_;
};

TEST_F(ApplicationLavapipeTest, FailedDeviceFallsBackOnceOnlyUnderAutomatic) {
    // An explicit Vulkan fails without trying anything else; Automatic tries Vulkan, then D3D12,
    // and chosenGraphicsAPI holds the last one tried even though it also failed.
    std::vector<GraphicsAPI> asked;
    const auto deviceless = [&](GraphicsAPI api, SDL_Window*) -> std::unique_ptr<tessel::RenderInterface> {
        asked.push_back(api);
        return std::make_unique<DevicelessInterface>();
    };
    const ApplicationConfiguration config = configuration();

    // Built directly rather than through makeApplication, so the deviceless factory is the one
    // used.
    app = std::make_unique<Application>(memory.bindings(), config, deviceless);
    app->userConfig.graphicsAPI = GraphicsAPI::Vulkan;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app->setup(0), SetupResult::NoCompatibleDevice);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unable to find compatible graphics device.\n");
    EXPECT_EQ(asked, std::vector<GraphicsAPI>{GraphicsAPI::Vulkan}) << "no fall-back for an explicit API";
    app.reset();

    asked.clear();
    app = std::make_unique<Application>(memory.bindings(), config, deviceless);
    app->userConfig.graphicsAPI = GraphicsAPI::Automatic;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app->setup(0), SetupResult::NoCompatibleDevice);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Unable to initialize a Vulkan device. Falling back to D3D12.\n"
              "Unable to find compatible graphics device.\n");
    EXPECT_EQ(asked, (std::vector<GraphicsAPI>{GraphicsAPI::Vulkan, GraphicsAPI::D3D12}));
    EXPECT_EQ(app->chosenGraphicsAPI, GraphicsAPI::D3D12);
}

TEST_F(ApplicationLavapipeTest, AutomaticFallsBackToAnAPIThatDoesNotExistHere) {
    // Vulkan yields an interface without devices and D3D12 no interface at all, which turns the
    // result into GraphicsAPIInitFailed rather than NoCompatibleDevice.
    const auto failingVulkan = [this](GraphicsAPI api, SDL_Window*) -> std::unique_ptr<tessel::RenderInterface> {
        requestedAPIs.push_back(api);
        return api == GraphicsAPI::Vulkan ? std::make_unique<DevicelessInterface>() : nullptr;
    };
    const ApplicationConfiguration config = configuration();
    // graphicsAPI is left as constructed; the fall-back in the expected output shows it acts as
    // Automatic here.
    app = std::make_unique<Application>(memory.bindings(), config, failingVulkan);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app->setup(0), SetupResult::GraphicsAPIInitFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Unable to initialize a Vulkan device. Falling back to D3D12.\n"
              "Unable to initialize graphics API.\n");
    EXPECT_EQ(requestedAPIs, (std::vector<GraphicsAPI>{GraphicsAPI::Vulkan, GraphicsAPI::D3D12}));
}

TEST_F(ApplicationLavapipeTest, DeveloperKeysToggleTheirSwitchesOnEveryKeyDown) {
    setUpApplication();
    ::testing::internal::CaptureStdout();
    // Without developer mode F1 is still consumed, but it only prints why the inspector stays
    // closed.
    EXPECT_TRUE(press(SDL_SCANCODE_F1));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Inspector is not available: developer mode is not enabled in the configuration.\n");
    EXPECT_EQ(app->presentQueue->inspector, nullptr);

    // F2 and F3 flip between 0 and 1 on every key-down, repeats included.
    EXPECT_TRUE(press(SDL_SCANCODE_F2));
    EXPECT_EQ(app->workloadQueue->developerSwitch.load(), 1);
    EXPECT_TRUE(press(SDL_SCANCODE_F2, true)) << "a held key repeats";
    EXPECT_EQ(app->workloadQueue->developerSwitch.load(), 0);
    EXPECT_TRUE(press(SDL_SCANCODE_F3));
    EXPECT_EQ(app->presentQueue->showRAMOnly.load(), 1);
    EXPECT_TRUE(press(SDL_SCANCODE_F3, true));
    EXPECT_EQ(app->presentQueue->showRAMOnly.load(), 0);
    EXPECT_TRUE(press(SDL_SCANCODE_F4));
    // With no inspector open, F4 turns texture replacements off.
    EXPECT_FALSE(app->textureCache->textureMap.replacementsEnabled.load());

    // Key-ups and unbound keys such as F5 are passed on and change nothing.
    EXPECT_FALSE(press(SDL_SCANCODE_F2, false, SDL_KEYUP));
    EXPECT_EQ(app->workloadQueue->developerSwitch.load(), 0);
    EXPECT_FALSE(press(SDL_SCANCODE_F5));

    app->end();
    // After end the filter still consumes the developer keys.
    EXPECT_TRUE(press(SDL_SCANCODE_F2)) << "keys stay consumed after the end";
    EXPECT_TRUE(press(SDL_SCANCODE_F4));
}

TEST_F(ApplicationLavapipeTest, InspectorOpensWithF1AndKeepsF4FromTheTextureSwitch) {
    app = makeApplication();
    app->userConfig.developerMode = true;
    ASSERT_EQ(app->setup(0), SetupResult::Ok);
    // Developer mode makes the application use its window message filter.
    EXPECT_TRUE(app->usesWindowMessageFilter());

    EXPECT_TRUE(press(SDL_SCANCODE_F1));
    ASSERT_NE(app->presentQueue->inspector, nullptr);
    // The inspector keeps its layout in the application's imgui ini path.
    EXPECT_EQ(app->presentQueue->inspector->iniFilename(), app->paths.imguiIniPath);
    EXPECT_TRUE(app->inspectorJustOpened);

    // While the inspector is open, F4 is consumed without touching the replacement switch.
    EXPECT_TRUE(press(SDL_SCANCODE_F4));
    EXPECT_TRUE(app->textureCache->textureMap.replacementsEnabled.load()) << "F4 belongs to the open inspector";
    showOneUpdate();  // the inspector takes part in a frame

    // Closing the inspector gives F4 back to the texture switch.
    EXPECT_TRUE(press(SDL_SCANCODE_F1));
    EXPECT_EQ(app->presentQueue->inspector, nullptr);
    EXPECT_TRUE(press(SDL_SCANCODE_F4));
    EXPECT_FALSE(app->textureCache->textureMap.replacementsEnabled.load());
}

// Global because checkInterrupts takes a plain function pointer.
int interruptChecks = 0;
void countInterruptCheck() { ++interruptChecks; }

TEST_F(ApplicationLavapipeTest, GraphicsTasksRaiseTheirInterruptsAndSaveRequestedSettingsOnceApplied) {
    interruptChecks = 0;
    // With the configuration file on, set-up saves the settings; removing the file lets the test
    // see when they are saved again.
    app = makeApplication(true);
    app->core.checkInterrupts = &countInterruptCheck;
    ASSERT_EQ(app->setup(0), SetupResult::Ok);
    ASSERT_TRUE(std::filesystem::remove(app->paths.userConfigPath)) << "set-up saved the settings";

    // A graphics task sets the SP bit in MI_INTR and checks interrupts once; false runs a raw RDP
    // list, which raises nothing.
    app->processDisplayLists(memory.rdram.data(), 0x1000, 0, true);
    EXPECT_EQ(memory.miIntr, State::miIntrSP);
    EXPECT_EQ(interruptChecks, 1);
    app->processDisplayLists(memory.rdram.data(), 0x1000, 0x2000, false);
    EXPECT_EQ(interruptChecks, 1) << "raw RDP lists raise nothing";

    memory.miIntr = 0;
    app->state->debuggerPaused = true;
    // While paused, a task also raises DP, and interrupts are checked twice, taking the count from
    // 1 to 3.
    app->processDisplayLists(memory.rdram.data(), 0x1000, 0, true);
    EXPECT_EQ(memory.miIntr, State::miIntrSP | State::miIntrDP);
    EXPECT_EQ(interruptChecks, 3);
    app->state->debuggerPaused = false;

    // The save waits until userConfigApplied is set under configurationMutex; then the file is
    // written and the request cleared.
    app->state->configurationSaveRequested = true;
    app->processDisplayLists(memory.rdram.data(), 0x1000, 0, true);
    EXPECT_TRUE(app->state->configurationSaveRequested) << "waits until the workload side applied the settings";
    EXPECT_FALSE(std::filesystem::exists(app->paths.userConfigPath));
    {
        std::lock_guard lock(app->sharedResources->configurationMutex);
        app->sharedResources->userConfigApplied = true;
    }
    app->processDisplayLists(memory.rdram.data(), 0x1000, 0, true);
    EXPECT_FALSE(app->state->configurationSaveRequested);
    EXPECT_TRUE(std::filesystem::exists(app->paths.userConfigPath));
}

TEST_F(ApplicationLavapipeTest, UpdateScreenMasksTheVIRegisters) {
    setUpApplication();
    VI raw = lumora_testing::standardVI();
    // Expected read-backs: origin 0xFF100000 as 0x100000, width 0xFFFFF140 as 0x140, and intr,
    // currentLine and vSync as 0x3FF; hSync, leap, burst and vBurst pass through unchanged.
    raw.origin = 0xFF100000;
    raw.width = 0xFFFFF140;
    raw.intr = 0xFFFFFFFF;
    raw.currentLine = 0xFFFFFFFF;
    raw.vSync = 0xFFFFFFFF;
    raw.hSync = 0xFFFFFFFF;
    raw.leap = 0xFFFFFFFF;
    raw.burst = 0xFFFFFFFF;
    raw.vBurst = 0xFFFFFFFF;
    memory.setVI(raw);
    // Registers as written, without the current line moved by showOneUpdate.
    app->updateScreen();
    app->presentQueue->waitForPresentId(app->state->lastPresentId);
    app->presentQueue->waitForIdle();
    // Read after the present drains, so the state holds this update's registers.
    const VI& seen = app->state->currentVI;
    EXPECT_EQ(seen.origin, 0x100000u);
    EXPECT_EQ(seen.width, 0x140u);
    EXPECT_EQ(seen.intr, 0x3FFu);
    EXPECT_EQ(seen.currentLine, 0x3FFu);
    EXPECT_EQ(seen.vSync, 0x3FFu);
    EXPECT_EQ(seen.hSync, 0xFFFFFFFFu);
    EXPECT_EQ(seen.leap, 0xFFFFFFFFu);
    EXPECT_EQ(seen.burst, 0xFFFFFFFFu);
    EXPECT_EQ(seen.vBurst, 0xFFFFFFFFu);
    EXPECT_EQ(seen.status, raw.status);
    EXPECT_EQ(seen.hStart, raw.hStart);
    EXPECT_EQ(seen.xScale, raw.xScale);
}

TEST_F(ApplicationLavapipeTest, FramebufferInRDRAMIsShownWhereTheCompositionPlacesIt) {
    // Quadrants of 5-5-5-1 pixels: red, green, blue, white.
    constexpr std::uint16_t quadrants[4] = {0xF801, 0x07C1, 0x003F, 0xFFFF};
    const VI vi = lumora_testing::standardVI();
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            // Quadrant index: plus 2 for the lower half, plus 1 for the right half; each pixel
            // goes through writeHalfword's halfword swap.
            memory.writeHalfword(vi.fbAddress() + (y * 320 + x) * 2, quadrants[(y >= 120 ? 2 : 0) + (x >= 160 ? 1 : 0)]);
        }
    }
    memory.setVI(vi);
    setUpApplication();
    // F3 turns showRAMOnly on before any update is shown.
    EXPECT_TRUE(press(SDL_SCANCODE_F3));
    placeWindow(640, 360);

    // 640 x 360 keeps 4:3 at 480 x 360 from x = 80.
    EXPECT_EQ(updateScreenUntil(440, 270, 0xFFFFFF), 0xFFFFFFu);
    EXPECT_EQ(windowPixel(200, 90), 0xFF0000u);
    EXPECT_EQ(windowPixel(440, 90), 0x00FF00u);
    EXPECT_EQ(windowPixel(200, 270), 0x0000FFu);
    // The bars fill columns 0 to 79 and 560 to 639 at the top, middle and bottom rows.
    for (int y : {0, 180, 359}) {
        EXPECT_EQ(windowPixel(0, y), 0x000000u) << y;
        EXPECT_EQ(windowPixel(79, y), 0x000000u) << y;
        EXPECT_EQ(windowPixel(560, y), 0x000000u) << y;
        EXPECT_EQ(windowPixel(639, y), 0x000000u) << y;
    }
    // The image's corner pixels land just inside the bars.
    EXPECT_EQ(windowPixel(80, 0), 0xFF0000u);
    EXPECT_EQ(windowPixel(559, 359), 0xFFFFFFu);
}

TEST_F(ApplicationLavapipeTest, OlderOfTwoQueuedPresentsIsDroppedButAnnounced) {
    memory.setVI(lumora_testing::standardVI());
    setUpApplication();
    showOneUpdate();
    const int drawnBefore = hooks.draws;
    {
        // The present thread stops inside the first present's frame (the inspector's lock)
        // while two more are queued behind it.
        std::unique_lock inspector(app->presentQueue->inspectorMutex);
        updateScreenAgain();
        // Up to 5000 one-millisecond polls for the draw hook of the held present.
        for (int attempt = 0; attempt < 5000 && hooks.draws == drawnBefore; ++attempt) platform::sleep_ms(1);
        ASSERT_EQ(hooks.draws, drawnBefore + 1);
        // Both are queued while the thread is held; only the newer is drawn once the lock is
        // released.
        updateScreenAgain();
        updateScreenAgain();
    }
    const std::uint64_t newest = app->state->lastPresentId;
    app->presentQueue->waitForPresentId(newest);
    app->presentQueue->waitForIdle();
    // The dropped present is still announced, since the newest id is the last one announced.
    EXPECT_EQ(app->presentQueue->lastAnnouncedPresentId(), newest);
    EXPECT_EQ(hooks.draws, drawnBefore + 2) << "the middle present was dropped";
}

TEST_F(ApplicationLavapipeTest, EmptySwapChainDropsEveryPresentAndStillAnnouncesIt) {
    memory.setVI(lumora_testing::standardVI());
    setUpApplication();
    showOneUpdate();
    // Hiding the window is what empties the swap chain here.
    SDL_HideWindow(app->appWindow->sdlWindow());
    SDL_PumpEvents();
    {
        std::lock_guard lock(app->sharedResources->interpolationMutex);
        // Entry 0 is seeded in the producing state under interpolationMutex, the same lock the
        // later check takes.
        app->sharedResources->interpolation[0] = {0, 3, 3, InterpolationEntry::producing};
    }
    const int drawnBefore = hooks.draws;
    for (int i = 0; i < 3; ++i) showOneUpdate();
    EXPECT_EQ(app->presentQueue->lastAnnouncedPresentId(), app->state->lastPresentId);
    EXPECT_EQ(hooks.draws, drawnBefore);
    std::lock_guard lock(app->sharedResources->interpolationMutex);
    EXPECT_EQ(app->sharedResources->interpolation[0].presentedCount, 3u) << "the dropped run counts as presented";
}

TEST_F(ApplicationLavapipeTest, TargetRateAboveTheSourceSpacesPresents) {
    memory.setVI(lumora_testing::standardVI());
    setUpApplication();
    {
        std::lock_guard lock(app->sharedResources->configurationMutex);
        // Rates this low make the spacing stand out from lavapipe's own frame time, which
        // is near a tenth of a second here.
        app->sharedResources->targetFrameRate = 4;
        app->sharedResources->sourceFrameRate = 2;
    }
    std::uint64_t previous = 0;
    for (int i = 0; i < 4; ++i) {
        showOneUpdate();
        const std::uint64_t started = app->presentQueue->lastPresentTime();
        ASSERT_NE(started, 0u);
        // The first present has nothing earlier to be measured against.
        if (previous != 0) EXPECT_GE(started - previous, 250'000'000u) << i;
        previous = started;
    }
}

}  // namespace
}  // namespace Lumora
