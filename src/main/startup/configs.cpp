/*
 * Builds the program's settings at start-up. Default bindings come first, then a first-run General
 * file in the data folder, then the tabs in the order the UI lists them. finalize runs last, after
 * every tab exists.
 */
#include "configs.hpp"

#include <fstream>

#include "copy_frames.hpp"
#include "default_bindings.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/config/graphics.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/config/tabs.hpp"
#include "vexoui/program_config.hpp"

namespace varkon {

void write_first_run_general_config(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "general.json";
    // An existing file is never overwritten, so settings a user changed survive later runs.
    if (std::filesystem::exists(file)) return;
    std::ofstream(file, std::ios::binary) << first_run_general_config;
}

void create_configs() {
    set_default_bindings();
    write_first_run_general_config(vexoui::app_data_folder());

    vexoui::config::create_general_tab({.has_rumble = true, .has_gyro = true, .has_mouse = true}, "General");
    vexoui::config::create_controls_tab("Controls");
    add_copy_frames_option(vexoui::config::create_graphics_tab("Graphics"));
    vexoui::config::create_sound_tab("Sound");
    vexoui::config::create_mods_tab("Mods");
    vexoui::config::finalize();
}

}  // namespace varkon
