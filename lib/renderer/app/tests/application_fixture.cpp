/*
 * Builds the pieces the application tests share: a per-test temporary folder, console memory whose
 * fields back every register pointer the renderer is handed, a standard VI set-up, and fixture
 * helpers. The helpers build the application with a lavapipe-only interface factory, size its
 * window, and push screen updates until a window pixel reads as expected. Bindings point into the
 * ConsoleMemory they came from, so that object must outlive the application. Tear-down destroys
 * the application before validation errors are reported, and thread names are read from /proc.
 */
#include "application_fixture.hpp"

#include <SDL_vulkan.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "lumora/app/present_queue.hpp"
#include "lumora/interpreter/state.hpp"
#include "platform/time.hpp"
#include "xvfb_display.hpp"

namespace lumora_testing {

// The process id and a random number keep concurrent test processes, and successive fixtures in
// one process, from sharing a folder.
TemporaryFolder::TemporaryFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("lumora-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ConsoleMemory::ConsoleMemory() : rdram(Lumora::State::rdramSize, 0) {}

// Each register pointer in the result aims at a field of this object, and RDRAM at the vector's
// storage, so writes through either side are seen by the other; the bindings stay valid only while
// this object lives in place.
Lumora::HostBindings ConsoleMemory::bindings() {
    Lumora::HostBindings core;
    core.RDRAM = rdram.data();
    core.MI_INTR_REG = &miIntr;
    std::uint32_t** dpcRegisters[] = {&core.DPC_START_REG,   &core.DPC_END_REG,     &core.DPC_CURRENT_REG,
                                      &core.DPC_STATUS_REG,  &core.DPC_CLOCK_REG,   &core.DPC_BUFBUSY_REG,
                                      &core.DPC_PIPEBUSY_REG, &core.DPC_TMEM_REG};
    for (int i = 0; i < 8; ++i) *dpcRegisters[i] = &dpc[i];
    std::uint32_t** viRegisters[] = {
        &core.VI_STATUS_REG, &core.VI_ORIGIN_REG,  &core.VI_WIDTH_REG,   &core.VI_INTR_REG, &core.VI_V_CURRENT_LINE_REG,
        &core.VI_TIMING_REG, &core.VI_V_SYNC_REG,  &core.VI_H_SYNC_REG,  &core.VI_LEAP_REG, &core.VI_H_START_REG,
        &core.VI_V_START_REG, &core.VI_V_BURST_REG, &core.VI_X_SCALE_REG, &core.VI_Y_SCALE_REG};
    for (int i = 0; i < 14; ++i) *viRegisters[i] = &vi[i];
    return core;
}

void ConsoleMemory::setVI(const Lumora::VI& registers) {
    // The order must match viRegisters in bindings(): slot 4 is the current-line register
    // updateScreenAgain toggles, and slot 5, bound to VI_TIMING_REG, receives burst. memcpy copies
    // all 14 words.
    const std::uint32_t values[] = {registers.status, registers.origin, registers.width,  registers.intr,
                                    registers.currentLine, registers.burst, registers.vSync, registers.hSync,
                                    registers.leap,   registers.hStart, registers.vStart, registers.vBurst,
                                    registers.xScale, registers.yScale};
    std::memcpy(vi, values, sizeof(vi));
}

void ConsoleMemory::writeHalfword(std::uint32_t address, std::uint16_t value) {
    // XOR 2 swaps the two halfwords of a 32-bit word: a value for 0x100000 lands at bytes 0x100002
    // and 0x100003, and one for 0x100002 lands at 0x100000. The swapped address plus one must stay
    // inside rdram.
    std::memcpy(&rdram[address ^ 2], &value, sizeof(value));
}

Lumora::VI standardVI() {
    Lumora::VI vi;
    vi.status = Lumora::VI::colorType16Bit;
    vi.origin = 0x100000;
    vi.width = 320;
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (35u << 16) | 515u;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

void ApplicationTest::SetUp() {
    SdlX11Test::SetUp();
}

void ApplicationTest::TearDown() {
    // The application goes first so validation messages raised while it shuts down are among the
    // errors reported; the base tear-down runs last.
    app.reset();
    for (const std::string& error : validation.errors()) ADD_FAILURE() << "validation: " << error;
    SdlX11Test::TearDown();
}

Lumora::ApplicationConfiguration ApplicationTest::configuration(bool useConfigurationFile) const {
    Lumora::ApplicationConfiguration config;
    config.useLocalAppData = false;
    // Settings are written under the temporary folder, so they vanish with the fixture.
    config.appDataPath = folder.path() / "lumora";
    config.useConfigurationFile = useConfigurationFile;
    return config;
}

std::unique_ptr<Lumora::Application> ApplicationTest::makeApplication(bool useConfigurationFile) {
    auto application =
        std::make_unique<Lumora::Application>(memory.bindings(), configuration(useConfigurationFile), lavapipeFactory());
    // Set after construction, since the factory yields an interface only for Vulkan.
    application->userConfig.graphicsAPI = Lumora::UserConfiguration::GraphicsAPI::Vulkan;
    return application;
}

Lumora::RenderInterfaceFactory ApplicationTest::lavapipeFactory() {
    // Captures this, so the factory must not outlive the fixture; every requested API is recorded
    // before any non-Vulkan one is refused with nullptr.
    return [this](Lumora::UserConfiguration::GraphicsAPI api,
                  SDL_Window* window) -> std::unique_ptr<tessel::RenderInterface> {
        requestedAPIs.push_back(api);
        if (api != Lumora::UserConfiguration::GraphicsAPI::Vulkan) return nullptr;
        tessel::VulkanInterfaceOptions options = tessel::test_support::lavapipeOptions(validation);
        unsigned int count = 0;
        SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr);
        std::vector<const char*> names(count);
        SDL_Vulkan_GetInstanceExtensions(window, &count, names.data());
        for (const char* name : names) {
            // Keeps the last listed name other than VK_KHR_surface as the platform's surface
            // extension.
            if (std::string(name) != "VK_KHR_surface") options.surfaceExtension = name;
        }
        return tessel::CreateVulkanInterface(options);
    };
}

void ApplicationTest::placeWindow(int width, int height) {
    SDL_Window* window = app->appWindow->sdlWindow();
    SDL_SetWindowPosition(window, 0, 0);
    SDL_SetWindowSize(window, width, height);
    SDL_PumpEvents();
}

std::uint32_t ApplicationTest::windowPixel(int x, int y) {
    return lumora_testing::windowPixel(display->name(), x11Window(app->appWindow->sdlWindow()), x, y);
}

void ApplicationTest::updateScreenAgain() {
    constexpr std::size_t currentLineRegister = 4;
    // Toggling bit 1 alternates the line between two values, for example 0 and 2, so consecutive
    // calls never send identical registers.
    memory.vi[currentLineRegister] ^= 2;
    app->updateScreen();
}

std::uint32_t ApplicationTest::updateScreenUntil(int x, int y, std::uint32_t expected) {
    std::uint32_t pixel = 0;
    // At most 200 tries with 10 ms sleeps, each waiting for its own present to finish before
    // sampling; the last pixel is returned so a failing check shows what was seen.
    for (int attempt = 0; attempt < 200; ++attempt) {
        SDL_PumpEvents();
        updateScreenAgain();
        app->presentQueue->waitForPresentId(app->state->lastPresentId);
        app->presentQueue->waitForIdle();
        pixel = windowPixel(x, y);
        if (pixel == expected) break;
        platform::sleep_ms(10);
    }
    return pixel;
}

std::vector<std::string> lumoraThreadNames() {
    std::vector<int> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.push_back(std::stoi(entry.path().filename().string()));
    }
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> names;
    for (int id : ids) {
        std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
        std::string name;
        // A thread that exits before its comm file is read leaves name empty, which fails the
        // prefix test and is skipped.
        std::getline(comm, name);
        if (name.rfind("Lumora", 0) == 0) names.push_back(name);
    }
    return names;
}

}  // namespace lumora_testing
