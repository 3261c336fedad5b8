/*
 * Wraps a Lumora::Application as the runtime's renderer. The constructor binds the console memory
 * the renderer reads and maps the UI's GraphicsConfig into the renderer's user settings. It then
 * runs setup and records the result, the chosen API and the highest MSAA level the device
 * supports. After a successful setup, process_display_list runs each task's display lists,
 * update_screen presents the frame and forwards a changed refresh rate to the graphics options,
 * and update_config pushes only the settings that changed. A failed setup leaves app_ empty:
 * shutdown checks for that, and the other methods need a live application.
 */
#include "vexoui/renderer/lumora_context.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "ostrel/records/task.hpp"
#include "ostrel/renderer/renderer.hpp"
#include "vexoui/config/graphics.hpp"
#include "vexoui/ui_state.hpp"

namespace vexoui::renderer {

namespace {

using Lumora::UserConfiguration;

// Every task address is ANDed with this mask before the renderer gets it.
constexpr std::uint32_t physical_address_mask = 0x3FFFFFF;
// The RDP's fill of a 320 x 240 RGBA16 image in the current fill colour.
constexpr std::uint8_t rgba_format = 0;
constexpr std::uint8_t pixel_size_16 = 2;
constexpr std::uint16_t placeholder_width = 320;
constexpr std::uint32_t fill_cycle_other_mode_high = 0x382C30;
// Corners are passed as pixel counts times four: 320 << 2 = 1280 and 240 << 2 = 960.
constexpr std::int32_t placeholder_right = 320 << 2;
constexpr std::int32_t placeholder_bottom = 240 << 2;

// Memories of the console that the renderer expects but that nothing here reads: only the
// renderer sets the MI interrupt bits after a task.
struct ConsoleRegisters {
    std::array<std::uint8_t, 64> header{};
    std::array<std::uint8_t, 4096> dmem{};
    std::array<std::uint8_t, 4096> imem{};
    // MI_INTR_REG takes word 0 and the eight DPC registers take words 1 to 8, in the order
    // host_bindings binds them.
    std::array<std::uint32_t, 9> mi_and_dpc{};
};
// A single file-scope instance, so every LumoraContext binds the same buffers.
ConsoleRegisters console_registers;

// The runtime sends the SP and DP messages itself.
void ignore_interrupts() {}

// Prints the enum's type name and ends the process. Because it is noreturn, the callers below need
// no value after calling it.
[[noreturn]] void unhandled(const char* type_name) {
    std::fprintf(stderr, "Unhandled `%s` ?\n", type_name);
    std::exit(EXIT_FAILURE);
}

// Hands the renderer pointers, not copies: RDRAM stays owned by the caller, and the other memories
// live in console_registers for the whole process.
Lumora::HostBindings host_bindings(std::uint8_t* rdram, void* window) {
    Lumora::HostBindings core;
    core.window = window;
    core.header = console_registers.header.data();
    core.RDRAM = rdram;
    core.DMEM = console_registers.dmem.data();
    core.IMEM = console_registers.imem.data();
    std::uint32_t* mi = console_registers.mi_and_dpc.data();
    core.MI_INTR_REG = &mi[0];
    core.DPC_START_REG = &mi[1];
    core.DPC_END_REG = &mi[2];
    core.DPC_CURRENT_REG = &mi[3];
    core.DPC_STATUS_REG = &mi[4];
    core.DPC_CLOCK_REG = &mi[5];
    core.DPC_BUFBUSY_REG = &mi[6];
    core.DPC_PIPEBUSY_REG = &mi[7];
    core.DPC_TMEM_REG = &mi[8];
    // The runtime fills these fourteen words from each screen update; the renderer only reads them.
    auto* vi = const_cast<std::uint32_t*>(ostrel::renderer::get_vi_regs());
    std::uint32_t** vi_words[] = {&core.VI_STATUS_REG,  &core.VI_ORIGIN_REG,  &core.VI_WIDTH_REG,
                                  &core.VI_INTR_REG,    &core.VI_V_CURRENT_LINE_REG, &core.VI_TIMING_REG,
                                  &core.VI_V_SYNC_REG,  &core.VI_H_SYNC_REG,  &core.VI_LEAP_REG,
                                  &core.VI_H_START_REG, &core.VI_V_START_REG, &core.VI_V_BURST_REG,
                                  &core.VI_X_SCALE_REG, &core.VI_Y_SCALE_REG};
    // Binds word i of the runtime's VI array to the i-th pointer listed above, so the list order
    // must follow the array's layout.
    for (std::size_t i = 0; i < std::size(vi_words); ++i) *vi_words[i] = &vi[i];
    core.checkInterrupts = &ignore_interrupts;
    // No full-sync callback: a full sync never ends a display list early.
    core.fullSyncCallback = nullptr;
    return core;
}

// appDataPath is cleared and useLocalAppData is set, so the renderer picks its own folder under
// local app data.
Lumora::ApplicationConfiguration startup_options() {
    Lumora::ApplicationConfiguration options;
    options.appId = "lumora";
    options.appDataPath.clear();
    options.useLocalAppData = true;
    // The UI's graphics settings are the renderer's only settings: no lumora.json.
    options.useConfigurationFile = false;
    return options;
}

// Reverse of configured_graphics_api. Enum values 0 to 3 are taken to be D3D12, Vulkan, Metal and
// automatic, and anything higher ends the process.
ostrel::renderer::GraphicsApi chosen_api_of(UserConfiguration::GraphicsAPI api) {
    static constexpr std::array<ostrel::renderer::GraphicsApi, 4> by_index{
        ostrel::renderer::GraphicsApi::D3D12, ostrel::renderer::GraphicsApi::Vulkan,
        ostrel::renderer::GraphicsApi::Metal, ostrel::renderer::GraphicsApi::Auto};
    const auto index = static_cast<std::uint32_t>(api);
    if (index >= by_index.size()) unhandled("Lumora::UserConfiguration::GraphicsAPI");
    return by_index[index];
}

// The texture cache of a running renderer, as the pack choice drives it.
class TextureCacheTarget final : public ReplacementTarget {
public:
    explicit TextureCacheTarget(Lumora::TextureCache& cache) : cache_(cache) {}
    void load(const std::vector<Lumora::ReplacementDirectory>& directories) override {
        cache_.loadReplacementDirectories(directories);
    }
    void clear() override { cache_.clearReplacementDirectories(); }

private:
    Lumora::TextureCache& cache_;
};

}  // namespace

// The order matters: the user configuration and enhancement settings must be filled in before
// setup() reads them. Anything that needs app_->device comes after the setup check, because a
// failed setup destroys the application.
LumoraContext::LumoraContext(std::uint8_t* rdram, ostrel::renderer::WindowHandle window, int presentation_mode,
                             bool developer_mode, Lumora::RenderInterfaceFactory interfaces) {
    register_renderer_hooks();
    app_ = std::make_unique<Lumora::Application>(host_bindings(rdram, window.window), startup_options(),
                                                 std::move(interfaces));
    app_->emulatorConfig.renderToRAM = get_copy_frames_to_ram();

    const ostrel::renderer::GraphicsConfig& config = ostrel::renderer::get_graphics_config();
    apply_graphics_settings(app_->userConfig, config);
    app_->userConfig.graphicsAPI = configured_graphics_api(config.api_option);
    app_->userConfig.developerMode = developer_mode;

    app_->enhancementConfig.forceBranch = true;
    app_->enhancementConfig.scaleLOD = true;
    app_->enhancementConfig.presentationMode =
        static_cast<Lumora::EnhancementConfiguration::PresentationMode>(presentation_mode);

    const auto result = static_cast<std::uint32_t>(app_->setup(window.thread_id));
    // SetupResult values are cast across the two libraries, so both enums must share numbering up
    // to GraphicsDeviceNotFound; a higher value ends the process.
    if (result > static_cast<std::uint32_t>(ostrel::renderer::SetupResult::GraphicsDeviceNotFound)) {
        unhandled("Lumora::Application::SetupResult");
    }
    setup_result_ = static_cast<ostrel::renderer::SetupResult>(result);
    // Named on failure too, so that the runtime's message can say which API was tried.
    chosen_api_ = chosen_api_of(app_->chosenGraphicsAPI);
    if (setup_result_ != ostrel::renderer::SetupResult::Success) {
        app_.reset();
        return;
    }

    // A wm_option of 1 means fullscreen; any other value means windowed.
    app_->setFullScreen(config.wm_option == 1);

    const tessel::RenderDeviceCapabilities& capabilities = app_->device->getCapabilities();
    store_max_msaa_level(msaa_level_for(capabilities.sampleLocations,
                                        app_->device->getSampleCountsSupported(tessel::RenderFormat::R8G8B8A8_UNORM),
                                        app_->device->getSampleCountsSupported(tessel::RenderFormat::D32_FLOAT)));
    // The graphics tab is updated only if it already exists; otherwise the stored level is all
    // that records MSAA support.
    if (config::graphics_tab_created()) config::set_msaa_available(capabilities.sampleLocations);
}

LumoraContext::~LumoraContext() = default;

bool LumoraContext::update_config(const ostrel::renderer::GraphicsConfig& old_config,
                                  const ostrel::renderer::GraphicsConfig& new_config) {
    // Returns false without touching the renderer when none of the compared options differ.
    if (same_options(old_config, new_config)) return false;
    if (old_config.wm_option != new_config.wm_option) app_->setFullScreen(new_config.wm_option == 1);
    apply_graphics_settings(app_->userConfig, new_config);
    // Only these four options change framebuffer sizes or sample counts, so only they force
    // framebuffers to be discarded. Refresh rate or colour format changes reuse the existing ones.
    const bool discard_framebuffers = old_config.res_option != new_config.res_option ||
                                      old_config.ar_option != new_config.ar_option ||
                                      old_config.ds_option != new_config.ds_option ||
                                      old_config.msaa_option != new_config.msaa_option;
    app_->updateUserConfig(discard_framebuffers);
    // Runs after updateUserConfig, so that multisampling is rebuilt from the new antialiasing
    // value.
    if (old_config.msaa_option != new_config.msaa_option) app_->updateMultisampling();
    return true;
}

// Overrides whatever presentation mode the constructor was given, and applies it immediately.
void LumoraContext::force_present_mode() {
    app_->enhancementConfig.presentationMode = Lumora::EnhancementConfiguration::PresentationMode::PresentEarly;
    app_->updateEnhancementConfig();
}

void LumoraContext::process_display_list(const ostrel::OSTask& task) {
    // Pending pack choices are applied before each display list, and only once the renderer has a
    // texture cache.
    if (app_->textureCache != nullptr) {
        TextureCacheTarget target(*app_->textureCache);
        apply_texture_pack_actions(texture_packs_, target);
    }
    // Clears the RSP state left by the previous task before its microcode is loaded.
    app_->state->rsp.reset();
    app_->interpreter->loadUCodeGBI(task.ucode & physical_address_mask, task.ucode_data & physical_address_mask, true);
    app_->processDisplayLists(app_->core.RDRAM, task.data_ptr & physical_address_mask, 0, true);
}

// Uses the RDP state directly, without any display list: it fills the framebuffer at that address,
// then ends with a full sync.
void LumoraContext::send_dummy_workload(std::uint32_t framebuffer) {
    Lumora::State& state = *app_->state;
    state.rdp.setColorImage(rgba_format, pixel_size_16, placeholder_width, framebuffer);
    state.rdp.setOtherMode(fill_cycle_other_mode_high, 0);
    state.rdp.fillRect(0, 0, placeholder_right, placeholder_bottom);
    state.fullSync();
}

// Reads the refresh rate under the shared configurationMutex, because the renderer publishes it
// there.
std::uint32_t LumoraContext::published_display_rate() const {
    std::lock_guard lock(app_->sharedResources->configurationMutex);
    return app_->sharedResources->displayRefreshRate;
}

void LumoraContext::update_screen() {
    const std::uint32_t rate = published_display_rate();
    // A change is recorded even when the new rate is 0, but only a non-zero rate is sent to the
    // graphics options.
    if (rate != display_refresh_rate_) {
        if (rate != 0) config::update_graphics_options(rate);
        display_refresh_rate_ = rate;
    }
    app_->updateScreen();
}

void LumoraContext::shutdown() {
    if (app_ != nullptr) app_->end();
}

std::uint32_t LumoraContext::get_display_framerate() { return published_display_rate(); }

// The height is copied under the lock and the lock is released before computing, so
// resolution_scale runs without holding the mutex.
float LumoraContext::get_resolution_scale() {
    std::uint32_t height = 0;
    {
        std::lock_guard lock(app_->sharedResources->configurationMutex);
        height = app_->sharedResources->swapChainHeight;
    }
    return resolution_scale(app_->userConfig, height);
}

}  // namespace vexoui::renderer
