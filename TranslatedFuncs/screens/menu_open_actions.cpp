// Menu entries that open a further screen: each keeps the front-end step now running and
// defers the step that opens its screen, so the new screen comes first and the running step
// resumes when it closes.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"

namespace game {
namespace {

constexpr std::uint32_t open_screen10_step = 0x004197B0;
constexpr std::uint32_t open_menu_step = 0x00419434;
constexpr std::uint32_t open_screen16_step = 0x00419460;
constexpr std::uint32_t open_port_settings_step = 0x0041948C;

void open_after_running_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t step) {
    abi::call(rdram, ctx, ui_defer_and_drop, {0});
    abi::call(rdram, ctx, ui_defer_call, {step});
}

}  // namespace

GAME_FUNCTION(scr_action_open_screen10) { open_after_running_step(rdram, ctx, open_screen10_step); }
GAME_FUNCTION(scr_action_open_menu) { open_after_running_step(rdram, ctx, open_menu_step); }
GAME_FUNCTION(scr_action_open_screen16) { open_after_running_step(rdram, ctx, open_screen16_step); }
GAME_FUNCTION(scr_action_open_port_settings) { open_after_running_step(rdram, ctx, open_port_settings_step); }

}  // namespace game
