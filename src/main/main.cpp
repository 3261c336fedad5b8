// The program: reads the command line, prepares the folders, sound device, controller
// database, UI identity, game entry, translated sections, configurations and launcher,
// and hands everything to the runtime, which runs until the user quits.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "asset_folder.hpp"
#include "audio_device.hpp"
#include "configs.hpp"
#include "controller_database.hpp"
#include "controller_reads.hpp"
#include "crash_report.hpp"
#include "crash_stack_dump.hpp"
#include "error_box.hpp"
#include "game/tables.hpp"
#include "game_entry.hpp"
#include "game_sections.hpp"
#include "input_script.hpp"
#include "launcher_hooks.hpp"
#include "ostrel/errors.hpp"
#include "program_identity.hpp"
#include "runtime_callbacks.hpp"
#include "startup_options.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/runtime_start.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"
#include "vexoui/fonts.hpp"
#include "vexoui/mod_exports.hpp"
#include "vexoui/program_config.hpp"
#include "window.hpp"

namespace {

// Stores the parsed options in the global startup options before anything else reads them. Each
// input file is then loaded in order, appending to one script; a file that cannot be opened is
// only reported.
void read_command_line(int argc, const char* const* argv) {
    varkon::StartupOptions& options = varkon::startup_options();
    options = varkon::parse_command_line(argc, argv);
    for (const std::string& note : options.notes) std::fprintf(stderr, "%s\n", note.c_str());
    for (const std::string& path : options.input_files) {
        if (!varkon::load_input_script(path)) std::fprintf(stderr, "--input: can't open %s\n", path.c_str());
    }
    // Starts one stack-dump thread per listed delay.
    for (const double seconds : options.stack_dump_delays) varkon::start_stack_dump_thread(seconds);
}

void report_data_folder_choice(const std::filesystem::path& started_in) {
    std::error_code error;
    // The error_code overload does not throw. An empty note prints nothing.
    const std::string note =
        varkon::ignored_portable_note(started_in, std::filesystem::current_path(error), vexo::get_data_folder());
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
}

vexo::StartConfig make_start_config(const vexo::Version& version) {
    vexo::StartConfig config;
    config.project_version = version;
    config.ucode_lookup = {varkon::lookup_microcode};
    // nullptr fills the second callback slot of the renderer set, and likewise of the event set.
    config.renderer_callbacks = {varkon::make_render_context, nullptr};
    config.audio_callbacks = {varkon::submit_audio_samples, varkon::queued_audio_frames,
                              varkon::set_audio_sample_rate};
    config.input_callbacks = {vexoinput::poll_devices, varkon::read_controller, vexoinput::set_rumble,
                              varkon::query_controller_device};
    config.gfx_callbacks = {varkon::init_video, varkon::open_window, varkon::frame_update};
    config.event_callbacks = {vexoinput::update_rumble, nullptr};
    config.error_callbacks = {varkon::show_error_box};
    config.thread_callbacks = {varkon::game_thread_name};
    // In message-source order: timer, SP, SI, AI, VI, PI, DP.
    const bool requeue[] = {true, true, true, false, false, false, true};
    // Writes seven flags, one per message source, into the runtime's requeue table.
    std::copy(std::begin(requeue), std::end(requeue), config.requeue_flags);
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    // Installed first, so failures during the rest of start-up are covered.
    varkon::install_crash_handlers();
    read_command_line(argc, argv);

    vexo::Version version;
    // A malformed version ends with exit code 1 before any folder, device or font is set up.
    if (!vexo::Version::parse(varkon::project_version_text, version)) {
        ostrel::show_error(std::string("Invalid version string: ") + varkon::project_version_text);
        return 1;
    }

    // Keeps the starting directory, which the portable-folder note compares after the switch.
    const std::filesystem::path started_in = varkon::enter_asset_folder();
    vexoui::programconfig::set_program_name(varkon::program_name);
    vexoui::programconfig::set_program_id(varkon::program_id);

    varkon::open_audio_device(varkon::audio_output_rate);
    // The result is ignored: a missing database is only reported, and start-up goes on.
    varkon::load_controller_database(varkon::controller_database_file);
    vexoui::register_primary_font(varkon::primary_font_file, varkon::primary_font_family);
    vexoui::register_font(varkon::bold_font_file);
    // Must come before report_data_folder_choice, which reads the data folder set here.
    vexo::set_data_folder(vexoui::app_data_folder());
    report_data_folder_choice(started_in);

    varkon::load_game_thumbnail(vexoui::asset_path(varkon::game_thumbnail_file));
    varkon::register_games();
    // Only a warning; start-up continues either way.
    if (!varkon::has_supported_rom_digest()) {
        std::fprintf(stderr, "This build has no game digest (VEXO_GAME_DIGEST): no cartridge image can be accepted\n");
    }
    vexoui::register_mod_ui_exports();
    varkon::register_game_sections(game::sections());
    varkon::register_patches();

    vexoinput::set_single_player_mode(false);
    // Allows one to four players.
    vexoinput::set_player_count_limits(1, 4);
    varkon::create_configs();
    varkon::install_launcher_hooks();
    varkon::register_texture_pack_types();

    // Returns only when the runtime stops; the program then exits with 0.
    vexo::start_runtime(make_start_config(version));
    return 0;
}
