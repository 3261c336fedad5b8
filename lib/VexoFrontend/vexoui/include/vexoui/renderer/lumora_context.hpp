#pragma once
// The render context on the renderer: it owns the Lumora application, hands it the game's
// graphics tasks, screen updates and placeholder frames on the Gfx thread, maps the UI's
// graphics settings onto the renderer's and applies the texture packs of enabled mods.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "lumora/app/application.hpp"
#include "ostrel/renderer/types.hpp"
#include "vexoui/renderer/render_context.hpp"
#include "vexoui/renderer/texture_packs.hpp"

namespace vexoui::renderer {

// The graphics settings as the renderer's user configuration: every field that both the
// constructor and a settings change write (not the graphics API nor developer mode).
void apply_graphics_settings(Lumora::UserConfiguration& user, const ostrel::renderer::GraphicsConfig& config);
// The API asked of the renderer for the settings' api_option: D3D12, Vulkan and Metal by their
// numbers, anything else Automatic.
Lumora::UserConfiguration::GraphicsAPI configured_graphics_api(std::uint32_t api_option);
// Whether two settings records hold the same options.
bool same_options(const ostrel::renderer::GraphicsConfig& a, const ostrel::renderer::GraphicsConfig& b);
// The scale the game's images are drawn at, for the configuration and the swap chain's height.
float resolution_scale(const Lumora::UserConfiguration& user, std::uint32_t swap_chain_height);
// The highest MSAA level (0 none, 1 two, 2 four, 3 eight samples) that both the colour and the
// depth format can do; 0 without programmable sample locations.
int msaa_level_for(bool sample_locations, std::uint32_t colour_sample_counts, std::uint32_t depth_sample_counts);
// Set by the context once it has asked its device.
void store_max_msaa_level(int level);

class LumoraContext final : public ostrel::renderer::RendererContext {
public:
    // Builds and sets the renderer up for the window; `interfaces` makes the graphics API
    // (the platform's by default).
    LumoraContext(std::uint8_t* rdram, ostrel::renderer::WindowHandle window, int presentation_mode,
                  bool developer_mode, Lumora::RenderInterfaceFactory interfaces = &Lumora::createPlatformRenderInterface);
    ~LumoraContext() override;

    bool valid() override { return app_ != nullptr; }
    ostrel::renderer::SetupResult get_setup_result() override { return setup_result_; }
    ostrel::renderer::GraphicsApi get_chosen_api() override { return chosen_api_; }
    bool update_config(const ostrel::renderer::GraphicsConfig& old_config,
                       const ostrel::renderer::GraphicsConfig& new_config) override;
    void force_present_mode() override;
    void process_display_list(const ostrel::OSTask& task) override;
    void send_dummy_workload(std::uint32_t framebuffer) override;
    void update_screen() override;
    void shutdown() override;
    std::uint32_t get_display_framerate() override;
    float get_resolution_scale() override;

    // Null when set-up failed.
    Lumora::Application* application() { return app_.get(); }
    const TexturePackSets& texture_packs() const { return texture_packs_; }

private:
    std::uint32_t published_display_rate() const;

    ostrel::renderer::SetupResult setup_result_ = ostrel::renderer::SetupResult::Success;
    ostrel::renderer::GraphicsApi chosen_api_ = ostrel::renderer::GraphicsApi::Auto;
    std::unique_ptr<Lumora::Application> app_;
    TexturePackSets texture_packs_;
    std::uint32_t display_refresh_rate_ = 0;
};

}  // namespace vexoui::renderer
