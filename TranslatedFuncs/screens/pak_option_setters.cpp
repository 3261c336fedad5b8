// The options of the controller-pak dialogs: each leaves one message for the main screen, sent
// on its next frame, so that a choice never rebuilds the page that is calling it.

#include <cstdint>

#include "game/functions.hpp"
#include "pak_screen_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace pk = pakscreen;

void leave_message(std::uint8_t* rdram, std::uint32_t message) {
    vexo::store_u32(rdram, pk::pending_msg, message);
    vexo::store_f32(rdram, pk::pending_delay, 0.0f);
}

// The leave options also end the screen's current purpose. The state exists only while the
// screen does; without it the message alone is left.
void leave_message_and_purpose(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t message) {
    leave_message(rdram, message);
    const std::uint32_t state = vexo::load_u32(rdram, pk::state_ptr);
    if (state != 0) vexo::store_u32(rdram, state + pk::state::leave_after, 1);
    vexo::return_s32(ctx, 1);
}

}  // namespace

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_opt_close) {
    leave_message(rdram, pakscreen::msg::close);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_opt_back) {
    leave_message(rdram, pakscreen::msg::back);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_opt_rescan) {
    leave_message(rdram, pakscreen::msg::rescan);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_opt_next_port) {
    leave_message(rdram, pakscreen::msg::next_port);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_opt_retry) {
    leave_message(rdram, pakscreen::msg::recheck);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_opt_repair_ask) {
    leave_message(rdram, pakscreen::msg::repair_ask);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_opt_repair) {
    leave_message(rdram, pakscreen::msg::repair);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_opt_delete_ask) {
    leave_message(rdram, pakscreen::msg::delete_ask);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_opt_load) {
    leave_message(rdram, pakscreen::msg::load_ask);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_opt_overwrite) {
    leave_message(rdram, pakscreen::msg::overwrite_ask);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_opt_manage) {
    leave_message(rdram, pakscreen::msg::manage);
}

GAME_FUNCTION(pak_opt_next_port_leave) { leave_message_and_purpose(rdram, ctx, pakscreen::msg::next_port); }

GAME_FUNCTION(pak_opt_close_leave) { leave_message_and_purpose(rdram, ctx, pakscreen::msg::close); }

}  // namespace game
