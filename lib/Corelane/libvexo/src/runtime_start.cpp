/*
 * Brings the runtime up and runs it to the end. It records the version, validates stored images,
 * and hands the callback tables to the lower layer. It then sets up video and a window, scans mods
 * and reserves the game memory image. A game-start thread begins before the command-line options
 * are handled. The main thread then polls for an exit request, calls the frame callback, and
 * afterwards joins every worker thread. The steps run in a fixed order because
 * handle_runtime_options depends on stored images having been checked and on mods having been
 * scanned.
 */
#include "vexo/runtime_start.hpp"

#include <thread>

#include "ostrel/errors.hpp"
#include "ostrel/events.hpp"
#include "ostrel/threads.hpp"
#include "ostrel/time.hpp"
#include "ostrel/timers.hpp"
#include "vexo/config_exports.hpp"
#include "vexo/games.hpp"
#include "vexo/heap.hpp"
#include "vexo/hooks.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/rdram.hpp"
#include "vexo/save.hpp"

namespace vexo {

namespace {

// A thread id equal to this means the host supplied no window thread.
constexpr std::uint32_t no_window_thread = 0xFFFFFFFF;

void check_stored_roms() {
    for (const auto& [game_id, game] : get_games()) {
        if (check_stored_rom(game)) mark_stored_rom_valid(game_id);
    }
}

ostrel::renderer::WindowHandle choose_window(const StartConfig& config, std::uintptr_t video_token) {
    // The runtime opens its own window only when the host gave neither a handle nor a thread and
    // supplied open_window. Otherwise the host's handle and thread id pass through unchanged.
    const bool runtime_opens_window = config.window_handle == nullptr &&
                                      static_cast<std::uint32_t>(config.window_thread_id) == no_window_thread &&
                                      config.gfx_callbacks.open_window != nullptr;
    if (runtime_opens_window) return config.gfx_callbacks.open_window(video_token);
    return {config.window_handle, static_cast<std::uint32_t>(config.window_thread_id)};
}

void register_mod_exports() {
    register_heap_exports();
    register_config_exports();
    register_hook_exports();
}

void run_main_loop(const StartConfig& config, std::uintptr_t video_token) {
    while (!exit_requested()) {
        // The loop checks the exit flag about once a millisecond and calls frame_update on every
        // pass when it is set.
        ostrel::sleep_milliseconds(1);
        if (config.gfx_callbacks.frame_update != nullptr) config.gfx_callbacks.frame_update(video_token);
    }
}

}  // namespace

void start_runtime(const StartConfig& config) {
    set_project_version(config.project_version);
    // Runs before options are handled, because choose_game relies on has_stored_rom. Images
    // failing the hash are removed rather than marked.
    check_stored_roms();
    rsp::set_ucode_lookup(config.ucode_lookup);
    ostrel::preinit({rsp::init, rsp::run_task}, config.renderer_callbacks, config.audio_callbacks,
                    config.input_callbacks, config.gfx_callbacks, config.event_callbacks, config.error_callbacks,
                    config.thread_callbacks);

    // Stays 0 without init_video. The same token goes to both open_window and frame_update.
    std::uintptr_t video_token = 0;
    if (config.gfx_callbacks.init_video != nullptr) video_token = config.gfx_callbacks.init_video();
    const ostrel::renderer::WindowHandle window = choose_window(config, video_token);

    ostrel::set_message_requeue_flags(config.requeue_flags);
    mods::init_mod_folders();
    mods::scan_mods();

    std::uint8_t* rdram = reserve_rdram();
    // Returns before any thread is started, so nothing needs joining on this path.
    if (rdram == nullptr) {
        ostrel::show_error("Failed to allocate memory!");
        return;
    }
    register_mod_exports();

    std::thread game_start_thread(game_start_thread_func, rdram, window);
    handle_runtime_options(config.argc, config.argv);
    run_main_loop(config, video_token);
    // The end signal comes before the joins, and the game-start thread is joined first.
    signal_main_loop_end();

    game_start_thread.join();
    ostrel::join_event_threads();
    ostrel::join_thread_cleaner();
    ostrel::join_timer_thread();
    save::join_saving_thread();

    // Once a game has started, its threads may run on until the process ends, so the
    // image stays reserved until then.
    if (!game_entry_reached()) release_rdram(rdram);
}

}  // namespace vexo
