/*
 * Builds the graphics settings tab and turns its committed values into the renderer's
 * GraphicsConfig. The tab's save and load callbacks both run apply_graphics_config, which reads
 * each committed value and passes the struct to set_graphics_config. Other threads adjust
 * descriptions, notes, availability and the window mode under config_mutex. Downsampling is stored
 * as a bare number through its own JSON reader and writer, and is disabled at Auto resolution. Its
 * note, derived from the resolution and factor, is recomputed whenever either of them changes.
 * Apart from create_graphics_tab, make_framerate_description and graphics_tab_created, the public
 * functions throw runtime_error until the tab exists.
 */
#include "vexoui/config/graphics.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <variant>

#include <nlohmann/json.hpp>

#include "ostrel/renderer/renderer.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/renderer/render_context.hpp"

namespace vexoui::config {

namespace {

using vexo::config::OptionChangeContext;
using vexo::config::Value;

std::atomic<bool> graphics_created{false};

// The value of res_option's "Auto" choice, used to disable downsampling.
constexpr std::uint32_t resolution_auto = 2;
// msaa_option choices beyond None.
constexpr std::uint32_t msaa_2x = 1;
constexpr std::uint32_t msaa_4x = 2;

// Looks the tab up under the id that create_graphics_tab registers.
vexo::config::Config& graphics() {
    if (!graphics_created.load()) {
        throw std::runtime_error("Graphics config has not been created yet. Call create_graphics_tab() first.");
    }
    return get_config("graphics");
}

// Throws bad_variant_access if the value holds any other type.
std::uint32_t u32_of(const Value& value) { return std::get<std::uint32_t>(value.data); }

std::uint32_t committed_u32(const vexo::config::Config& config, const std::string& id) {
    return u32_of(config.get_option_value(id));
}

// Resolution 0 is Original and 1 is Original 2x; any other value, such as Auto (2), gets the
// unavailability note. A factor of 0 (Off) returns an empty note. For example, resolution 1 with
// factor 4 gives "Rendered in 4K and scaled to 480p".
std::string downsampling_note(std::uint32_t resolution, std::uint32_t downsampling) {
    switch (resolution) {
        case 0:
            if (downsampling == 4) return "Rendered in 960p and scaled to 240p";
            if (downsampling == 2) return "Rendered in 480p and scaled to 240p";
            return "";
        case 1:
            if (downsampling == 4) return "Rendered in 4K and scaled to 480p";
            if (downsampling == 2) return "Rendered in 960p and scaled to 480p";
            return "";
        default:
            return "Downsampling is not available at auto resolution";
    }
}

constexpr std::uint32_t downsampling_default = 0;
// The same numbers as ds_option's enum values, so an accepted factor is always one of its choices.
constexpr std::uint32_t downsampling_factors[] = {0, 2, 4};

// The downsampling factor is stored as a bare number. Anything else (a hand-edited file: a
// key string, a negative or huge number, a factor not offered) keeps the default, and says so:
// the renderer multiplies its targets by the factor.
Value read_downsampling(const nlohmann::json& member) {
    // A missing entry keeps the default quietly, as every other option does.
    if (member.is_null()) return Value(downsampling_default);
    // Exact comparison as doubles: 2.0 matches 2, but 2.5 or -2 matches nothing. A string such as
    // "4" is not a number and falls through to the message.
    if (member.is_number()) {
        const double factor = member.get<double>();
        for (const std::uint32_t known : downsampling_factors) {
            if (factor == known) return Value(known);
        }
    }
    // Prints the rejected JSON as written and the default it falls back to, which is 0.
    std::fprintf(stderr, "graphics.json: \"ds_option\" is %s, not 0, 2 or 4; keeping %u\n", member.dump().c_str(),
                 downsampling_default);
    return Value(downsampling_default);
}

// Written as a plain number, the form read_downsampling accepts back.
nlohmann::json write_downsampling(const Value& value) { return u32_of(value); }

void add_resolution_options(vexo::config::Config& config) {
    config.add_enum_option(
        "res_option", "Resolution",
        "Sets the output resolution of the game. <vexo-color primary>Original</vexo-color> matches the game's "
        "original 240p resolution. <vexo-color primary>Original 2x</vexo-color> will render at 480p. "
        "<vexo-color primary>Auto</vexo-color> will scale based on the game window's resolution.",
        {{0, "Original", "Original"}, {1, "Original2x", "Original 2x"}, {2, "Auto", "Auto"}}, 2, false);
    // Reads ds_option from the same context (pending or committed) as the resolution change, so
    // the note matches what the page shows.
    config.add_option_change_callback("res_option", [](const Value& value, const Value&, OptionChangeContext context) {
        update_downsampling_note(u32_of(value), context);
    });

    config.add_enum_option(
        "ds_option", "Downsampling Quality",
        "Renders at a higher resolution and scales it down to the output resolution for increased quality. Only "
        "available in <vexo-color primary>Original</vexo-color> and <vexo-color primary>Original 2x</vexo-color> "
        "resolution.<br /><br />Note: <vexo-color primary>4x</vexo-color> downsampling quality at "
        "<vexo-color primary>Original 2x</vexo-color> resolution may cause performance issues on low end devices, "
        "as it will cause the game to render <vexo-color warning>at almost 4k internal resolution</vexo-color>.",
        {{0, "Off", "Off"}, {2, "2x", "2x"}, {4, "4x", "4x"}}, downsampling_default, false);
    // The new factor passed in is not used directly; update_downsampling_note reads ds_option back
    // through the same context, and the resolution is read the same way.
    config.add_option_change_callback("ds_option", [](const Value&, const Value&, OptionChangeContext context) {
        update_downsampling_note(u32_of(get_graphics_option_value("res_option", context)), context);
    });
    // Downsampling is disabled while res_option is Auto (2).
    config.add_disabled_dependency("ds_option", "res_option", {Value(resolution_auto)});
    // Only ds_option gets a custom reader and writer; every other option keeps the default JSON
    // handling.
    config.set_option_json_reader("ds_option", read_downsampling);
    config.set_option_json_writer("ds_option", write_downsampling);
}

void add_framerate_options(vexo::config::Config& config) {
    // Starts with a placeholder rate of 60 until update_graphics_options supplies the detected
    // one.
    config.add_enum_option("rr_option", "Framerate", make_framerate_description(60),
                           {{0, "Original", "Original"}, {1, "Display", "Display"}, {2, "Manual", "Manual"}}, 1,
                           false);
    // Its name is empty, so ConfigOptionElement drops its top padding and shows it directly
    // beneath the Framerate choice.
    config.add_number_option("rr_manual_value", "", make_framerate_description(60), 20, 240, 1, 0, false, 60, false);
    // Hidden for Original (0) and Display (1), so it appears only in Manual (2).
    config.add_hidden_dependency("rr_manual_value", "rr_option", {Value(std::uint32_t{0}), Value(std::uint32_t{1})});
}

}  // namespace

vexo::config::Config& create_graphics_tab(const std::string& label) {
    graphics_created.store(true);
    vexo::config::Config& config = create_config_tab(label, "graphics", true);
    // Both hooks rebuild the renderer settings, so the renderer sees committed values after a save
    // and after a load. No per-option change callback is registered for this tab.
    config.on_save_callback = apply_graphics_config;
    config.on_load_callback = apply_graphics_config;

    config.add_bool_option("developer_mode", "Dev Mode", "Enables developer features.", false, true);
    add_resolution_options(config);
    config.add_enum_option(
        "ar_option", "Aspect Ratio",
        "Sets the horizontal aspect ratio. <vexo-color primary>Original</vexo-color> uses the game's original 4:3 "
        "aspect ratio. <vexo-color primary>Expand</vexo-color> will adjust to match the game window's aspect ratio.",
        {{0, "Original", "Original"}, {1, "Expand", "Expand"}}, 1, false);
    config.add_enum_option(
        "wm_option", "Window Mode",
        "Sets whether the game should display <vexo-color primary>Windowed</vexo-color> or "
        "<vexo-color primary>Fullscreen</vexo-color>. You can also use <vexo-color primary>F11</vexo-color> or "
        "<vexo-color primary>Alt + Enter</vexo-color> to toggle this option.",
        {{0, "Windowed", "Windowed"}, {1, "Fullscreen", "Fullscreen"}}, 0, false);
    add_framerate_options(config);
    config.add_enum_option(
        "msaa_option", "MS Anti-Aliasing",
        "Sets the multisample anti-aliasing (MSAA) quality level. This reduces jagged edges in the final image at "
        "the expense of rendering performance.<br /><br /><vexo-color primary>Note: This option won't be available "
        "if your GPU does not support programmable MSAA sample positions, as it is currently required to avoid "
        "rendering glitches.</vexo-color>",
        {{0, "None", "None"}, {1, "MSAA2X", "2X"}, {2, "MSAA4X", "4X"}}, 1, false);
    config.add_enum_option(
        "hr_option", "HUD Placement",
        "Adjusts the placement of HUD elements to fit the selected aspect ratio. <vexo-color primary>Expand</vexo-color> "
        "will use the aspect ratio of the game's output window.",
        {{0, "Original", "Original"}, {1, "Clamp16x9", "16:9"}, {2, "Expand", "Expand"}}, 1, false);
    config.add_enum_option("api_option", "Graphics API", "Selects the graphics API to use.",
                           {{0, "Auto", "Auto"}, {1, "D3D12", "D3D12"}, {2, "Vulkan", "Vulkan"}}, 0, true);
    config.add_enum_option("hpfb_option", "High Precision Framebuffer",
                           "Sets whether to use a high precision framebuffer.",
                           {{0, "Auto", "Auto"}, {1, "On", "On"}, {2, "Off", "Off"}}, 2, true);
    return config;
}

bool graphics_tab_created() { return graphics_created.load(); }

// For a rate of 144, the text ends with "Detected display refresh rate: 144hz".
std::string make_framerate_description(std::uint32_t refresh_rate) {
    return "Sets the game's output framerate. This option does not affect gameplay.<br /><br />Note: If you have "
           "issues with <vexo-color primary>Display</vexo-color> mode while using an external frame limiter, use "
           "<vexo-color primary>Manual</vexo-color> mode instead and configure it to that same frame limit.<br /><br />"
           "<vexo-color primary>Detected display refresh rate: " +
           std::to_string(refresh_rate) + "hz</vexo-color>";
}

// Without sample position support, the whole option is disabled and given a note. Otherwise
// choices are hidden above the renderer's maximum: level 0 hides both 2X and 4X, level 1 hides 4X,
// and level 2 or more hides none.
void set_msaa_available(bool sample_locations) {
    vexo::config::Config& config = graphics();
    // From the render context on the Gfx thread, while the UI thread may edit the page.
    std::lock_guard lock(config_mutex());
    if (!sample_locations) {
        config.set_option_note("msaa_option", "Not available (missing sample positions support)");
        config.set_option_disabled("msaa_option", true);
        return;
    }
    const int level = renderer::get_max_msaa_level();
    if (level < 1) config.set_enum_value_hidden("msaa_option", msaa_2x, true);
    if (level < 2) config.set_enum_value_hidden("msaa_option", msaa_4x, true);
}

// Both framerate options share the description, so the manual value shows the detected rate as
// well.
void update_graphics_options(std::uint32_t display_refresh_rate) {
    vexo::config::Config& config = graphics();
    // From the render context on the Gfx thread, while the UI thread may edit the page.
    std::lock_guard lock(config_mutex());
    const std::string description = make_framerate_description(display_refresh_rate);
    config.set_option_description("rr_option", description);
    config.set_option_description("rr_manual_value", description);
}

// Flips the pending value: Windowed (0) becomes Fullscreen (1), and anything else becomes
// Windowed. It then commits the option and pushes the settings to the renderer while still holding
// the lock.
void update_window_mode() {
    vexo::config::Config& config = graphics();
    // From the window-mode key on the main thread, while the UI thread may edit the page.
    std::lock_guard lock(config_mutex());
    const std::uint32_t fullscreen = u32_of(config.get_pending_value("wm_option")) == 0 ? 1 : 0;
    config.set_option_value("wm_option", Value(fullscreen));
    config.apply_option("wm_option");
    apply_graphics_config();
}

// Uses committed values only, never pending edits, so unapplied changes on the page do not reach
// the renderer.
void apply_graphics_config() {
    const vexo::config::Config& config = graphics();
    ostrel::renderer::GraphicsConfig settings;
    settings.developer_mode = std::get<bool>(config.get_option_value("developer_mode").data);
    settings.res_option = committed_u32(config, "res_option");
    settings.wm_option = committed_u32(config, "wm_option");
    settings.hr_option = committed_u32(config, "hr_option");
    settings.api_option = committed_u32(config, "api_option");
    settings.ar_option = committed_u32(config, "ar_option");
    settings.msaa_option = committed_u32(config, "msaa_option");
    settings.rr_option = committed_u32(config, "rr_option");
    settings.hpfb_option = committed_u32(config, "hpfb_option");
    // Clamped to the option's range first: a hand-edited file may hold any number.
    const auto& manual = std::get<vexo::config::NumberOptionData>(config.get_option_by_id("rr_manual_value").data);
    settings.rr_manual_value = vexo::config::truncate_to_int32(
        std::clamp(std::get<double>(config.get_option_value("rr_manual_value").data), manual.min, manual.max));
    settings.ds_option = committed_u32(config, "ds_option");
    ostrel::renderer::set_graphics_config(settings);
}

// Change callbacks pass their own context, so they compute from the same side, pending or
// committed, that changed.
Value get_graphics_option_value(const std::string& id, OptionChangeContext context) {
    const vexo::config::Config& config = graphics();
    return context == OptionChangeContext::Pending ? config.get_pending_value(id) : config.get_option_value(id);
}

// An empty note from downsampling_note replaces any earlier text.
void update_downsampling_note(std::uint32_t resolution, OptionChangeContext context) {
    vexo::config::Config& config = graphics();
    const std::uint32_t downsampling = u32_of(get_graphics_option_value("ds_option", context));
    config.set_option_note("ds_option", downsampling_note(resolution, downsampling));
}

}  // namespace vexoui::config
