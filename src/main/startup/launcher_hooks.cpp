/*
 * Connects the program to the launcher UI and to the mod system. install_launcher_hooks sets
 * build_launcher as the setup callback and sets a per-frame callback that attempts the --boot
 * start. register_texture_pack_types registers a mod content type whose enable, disable and
 * reorder events are forwarded to the renderer, and a container extension that carries that type.
 * Both launcher paths read the first entry of games().
 */
#include "launcher_hooks.hpp"

#include <atomic>
#include <cstdio>

#include "game_entry.hpp"
#include "program_identity.hpp"
#include "startup_options.hpp"
#include "vexo/games.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/runtime_start.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/renderer/render_context.hpp"

namespace varkon {

namespace {

// Set by the first boot_stored_rom call that passes the --boot check, whatever that call's
// outcome, so a failed boot is not retried on each frame.
std::atomic<bool> boot_done{false};

}  // namespace

void build_launcher(vexoui::LauncherMenu* menu) {
    const vexo::GameRegistration& game = games().front();
    build_launcher_options(menu->add_game_options_menu(game.game_id, game.mod_game_id, game.display_name,
                                                       game.thumbnail, vexoui::LauncherAlign::Center));
}

void build_launcher_options(vexoui::GameOptionsMenu* menu) {
    menu->add_start_game_or_load_rom_option("Load ROM", "Start Game");
    menu->add_setup_controls_option("Controls");
    menu->add_settings_option("Settings");
    menu->add_mods_option("Mods");
    menu->add_exit_option("Exit");
}

void boot_stored_rom() {
    // exchange tests and sets the flag in one step, so only one caller gets past it; without
    // --boot the flag stays unset.
    if (!startup_options().boot || boot_done.exchange(true)) return;
    const std::string& id = games().front().game_id;
    if (vexo::has_stored_rom(id)) {
        vexo::start_game(id, "");
        vexoui::hide_all_contexts();
        return;
    }
    std::fprintf(stderr, "--boot: no valid stored ROM, staying in the launcher\n");
}

void reset_boot_state() { boot_done.store(false); }

void install_launcher_hooks() {
    vexoui::set_launcher_setup_callback(build_launcher);
    vexoui::set_launcher_frame_callback([](vexoui::LauncherMenu*) { boot_stored_rom(); });
}

void register_texture_pack_types() {
    const std::uint64_t content_type = vexo::mods::register_mod_content_type({
        .content_filename = texture_pack_content_file,
        .allow_runtime_toggle = true,
        .on_enabled = on_texture_pack_enabled,
        .on_disabled = on_texture_pack_disabled,
        .on_reordered = on_texture_packs_reordered,
    });
    // The container accepts only the content type just registered, named by the id that the
    // registration call returned.
    vexo::mods::register_mod_container_type(texture_pack_container_extension, {content_type}, false);
}

void on_texture_pack_enabled(vexo::mods::ModContext& context, vexo::mods::OpenedMod& mod) {
    vexoui::renderer::enable_texture_pack(context, mod);
}

void on_texture_pack_disabled(vexo::mods::ModContext&, vexo::mods::OpenedMod& mod) {
    vexoui::renderer::disable_texture_pack(mod);
}

void on_texture_packs_reordered(vexo::mods::ModContext&) { vexoui::renderer::trigger_texture_pack_update(); }

}  // namespace varkon
