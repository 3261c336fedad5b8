#pragma once
// Callbacks the runtime calls for the game: the names of game threads, the microcode of
// RSP tasks, the renderer context, and the game's on-init step.

#include <cstdint>
#include <memory>

#include "ostrel/callbacks.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/rsp.hpp"

namespace varkon {

// "[Game] <id> (priority <priority>)". The text lives until the calling thread's next call.
const char* game_thread_name(const ostrel::OSThread& thread);

// The translated audio microcode for audio tasks; for any other type prints
// "Unknown task: <type>" to stderr and returns null.
vexo::rsp::UcodeFunction lookup_microcode(const ostrel::OSTask* task);

// The UI's renderer context for the window.
std::unique_ptr<ostrel::renderer::RendererContext> make_render_context(std::uint8_t* rdram,
                                                                       ostrel::renderer::WindowHandle window,
                                                                       bool developer_mode);

// Runs once before the game's entry function: 64-bit FPU mode for the first thread, the
// TLB-mapped code, the display-list opcodes (F3DEX2), and the port's hooks, among them the
// mods' UI callbacks run on the game thread before each frame body.
void on_game_init(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace varkon
