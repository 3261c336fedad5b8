#pragma once
// The UI's functions for mods.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace vexoui {

// Registers the 103 UI exports for mods with the runtime's export registry: the 98 for contexts,
// elements, styles, text, values, navigation and callbacks, then the five image exports. Once, at
// start-up, before mods are loaded.
void register_mod_ui_exports();

// Calls the mod functions that vexoui_register_callback registered, for the element events queued
// since the last run (the events are delivered on the present thread; the functions run here, on
// the calling game thread). The game's frame runs it once per game frame. For each event, in the
// order queued, the function at the registered game address is called as game code:
//
//   a0  the resource id of the element that dispatched the event
//   a1  the game address of the event record below, on the game stack
//   a2  the user data given at registration
//   sp  below the caller's stack, with the usual 16-byte argument area free
//
// with the context that was open at registration open on the thread, so that the element and its
// context's resources resolve and can be changed directly (opening it again is an error). Registers
// other than these start as the caller's and are restored afterwards. An event of a context that
// no longer exists is dropped.
//
// The event record: 24 bytes, words in game byte order; words a type does not use are 0, and
// truth values are 0 or 1.
//   +0x00  type (vexoui::EventType): 1 click, 2 focus, 3 hover, 4 enable, 5 drag, 6 text,
//          7 update, 8 navigate, 9 mouse button, 10 menu action
//   click:        +0x04 x (float), +0x08 y (float), in pixels of the window
//   focus, hover: +0x04 active (gained the focus, entered)
//   enable:       +0x04 active (became enabled)
//   drag:         +0x04 x (float), +0x08 y (float), +0x0C phase (1 start, 2 move, 3 end)
//   text:         +0x04 game address of a copy of the text, zero-terminated, in the mod heap and
//                 freed when the function returns; 0 when the heap has no room for it
//   navigate:     +0x04 direction (0 up, 1 right, 2 down, 3 left)
//   mouse button: +0x04 x (float), +0x08 y (float), +0x0C button (signed), +0x10 pressed
//   menu action:  +0x04 action (1 accept, 2 apply, 3 back, 4 toggle, 5 tab left, 6 tab right)
//   update:       nothing more
namespace mod_event_record {
inline constexpr std::uint32_t type = 0x00;
inline constexpr std::uint32_t x = 0x04;
inline constexpr std::uint32_t y = 0x08;
inline constexpr std::uint32_t active = 0x04;
inline constexpr std::uint32_t drag_phase = 0x0C;
inline constexpr std::uint32_t text = 0x04;
inline constexpr std::uint32_t direction = 0x04;
inline constexpr std::uint32_t button = 0x0C;
inline constexpr std::uint32_t pressed = 0x10;
inline constexpr std::uint32_t menu_action = 0x04;
inline constexpr std::uint32_t size = 0x18;
}  // namespace mod_event_record

void run_mod_ui_callbacks(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace vexoui
