#pragma once
// The renderer context used until the renderer exists. It is valid and keeps the
// program's state moving: it accepts every graphics task and frame and drives the UI's
// frame work on each screen update. It interprets no display list and presents nothing,
// so the window shows no image of the game.

#include <cstdint>

#include "ostrel/renderer/types.hpp"

namespace vexoui::renderer {

class PlaceholderContext final : public ostrel::renderer::RendererContext {
public:
    PlaceholderContext(bool copy_frames_to_ram, bool developer_mode);

    bool valid() override { return true; }
    ostrel::renderer::SetupResult get_setup_result() override { return ostrel::renderer::SetupResult::Success; }
    // No graphics API is in use.
    ostrel::renderer::GraphicsApi get_chosen_api() override { return ostrel::renderer::GraphicsApi::Auto; }
    // Takes the new settings over when any option differs.
    bool update_config(const ostrel::renderer::GraphicsConfig& old_config,
                       const ostrel::renderer::GraphicsConfig& new_config) override;
    void force_present_mode() override {}
    void process_display_list(const ostrel::OSTask&) override {}
    void send_dummy_workload(std::uint32_t) override {}
    void update_screen() override;
    void shutdown() override {}
    // The display's rate, or the console's 60 Hz when the display does not tell.
    std::uint32_t get_display_framerate() override;
    // From the settings in use and the window size, as the renderer would scale.
    float get_resolution_scale() override;

    bool copy_frames_to_ram() const { return copy_frames_to_ram_; }
    bool developer_mode() const { return developer_mode_; }

private:
    bool copy_frames_to_ram_;
    bool developer_mode_;
    ostrel::renderer::GraphicsConfig config_;
    std::uint32_t last_display_rate_ = 0;
};

// Whether two settings records hold the same options.
bool same_options(const ostrel::renderer::GraphicsConfig& a, const ostrel::renderer::GraphicsConfig& b);

// The resolution multiplier of the settings for a window of that height in pixels.
float resolution_scale(const ostrel::renderer::GraphicsConfig& config, int window_height);

}  // namespace vexoui::renderer
