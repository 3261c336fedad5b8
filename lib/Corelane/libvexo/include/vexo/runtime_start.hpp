#pragma once
// The program's run: the start on the main thread, the runtime's command-line options,
// and the "Game Start Thread" that starts the chosen game.

#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/callbacks.hpp"
#include "ostrel/messages.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/mods/mod_types.hpp"
#include "vexo/rsp.hpp"
#include "vexo/version.hpp"

namespace vexo {

// What the port hands to the runtime; read once by start_runtime.
struct StartConfig {
    std::int32_t argc = 0;
    const char* const* argv = nullptr;  // entry 0 is skipped like a program name
    Version project_version;
    void* window_handle = nullptr;  // null: the runtime opens the window
    std::uint64_t window_thread_id = 0xFFFFFFFF;  // low 32 bits 0xFFFFFFFF: none
    rsp::UcodeLookup ucode_lookup{};
    ostrel::renderer::RendererCallbacks renderer_callbacks{};
    ostrel::AudioCallbacks audio_callbacks{};
    ostrel::InputCallbacks input_callbacks{};
    ostrel::GfxCallbacks gfx_callbacks{};
    ostrel::EventCallbacks event_callbacks{};
    ostrel::ErrorCallbacks error_callbacks{};
    ostrel::ThreadCallbacks thread_callbacks{};
    bool requeue_flags[ostrel::message_source_count] = {};  // one per message source, in source order
};

// Runs the program on the calling (main) thread; returns when it ends.
void start_runtime(const StartConfig& config);

// "--game <mod game id>" starts that game, "--game-mode <mod id>" with a custom game
// mode; unusable values print what is available to stderr and start nothing.
void handle_runtime_options(int argc, const char* const* argv);
void print_game_list();
void print_game_mode_list(const std::vector<mods::ModDetails>& details);

// Starts the game with that id (mode empty for the normal game); the game-start thread
// picks it up.
void start_game(const std::string& game_id, const std::string& game_mode);

// Body of the "Game Start Thread".
void game_start_thread_func(std::uint8_t* rdram, ostrel::renderer::WindowHandle window);

// One attempt to start a game on the game-start thread; true when the thread is done.
bool run_game(std::uint8_t* rdram, MipsContext* ctx);

// True once a game's entry function has been called: from then on game threads may run
// until the process ends.
bool game_entry_reached();

// The text shown when the mods of a start fail to load: one line per failure, naming the
// mod by its display name when it has details.
std::string describe_mod_load_errors(const std::vector<mods::ModLoadErrorEntry>& errors);

}  // namespace vexo
