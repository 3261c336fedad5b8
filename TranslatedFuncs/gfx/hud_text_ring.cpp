// Short texts handed to the overlay's text groups through a ring of four slots: per
// player view, or a shared ring for texts without a player.

#include <bit>
#include <cstdint>

#include "../scene/camera_set_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "overlay_player_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace op = overlay_player;

constexpr std::uint32_t ring_slots = 4;
constexpr std::uint32_t slot_bytes = 41;
constexpr std::uint32_t shared_ring_index = 0x80125368;
constexpr std::uint32_t shared_ring = 0x80125370;
constexpr std::uint32_t shared_group = 0x80164800;

constexpr std::uint32_t message_time = 0x800F2D84;
constexpr std::uint32_t text_time = 0x800F2D88;
constexpr std::uint32_t number_time = 0x800F2D8C;
constexpr std::uint32_t number_format = 0x800F2BB8;
constexpr std::uint32_t number_text_bytes = 24;

struct RingSlot {
    std::uint32_t text;
    std::uint32_t group;  // 0: nothing is shown
};

// Advances the ring (also for a player without a view) and gives its slot.
RingSlot next_slot(std::uint8_t* rdram, std::uint32_t player) {
    const std::uint32_t index_word = player != 0 ? player + op::text_ring_index : shared_ring_index;
    const std::uint32_t ring = player != 0 ? player + op::text_ring : shared_ring;
    const std::uint32_t i = vexo::load_u32(rdram, index_word);
    vexo::store_u32(rdram, index_word, (i + 1) % ring_slots);
    return {ring + slot_bytes * i, player != 0 ? vexo::load_u32(rdram, player + op::view) : shared_group};
}

void show(std::uint8_t* rdram, MipsContext* ctx, const RingSlot& slot, std::uint32_t time_bits,
          std::uint32_t default_time) {
    const float time = std::bit_cast<float>(time_bits);
    const std::uint32_t shown = time != 0.0f ? time_bits : vexo::load_u32(rdram, default_time);
    abi::call(rdram, ctx, hud_msg_post_timed, {camera_set::record, slot.group, slot.text, shown});
}

// Fills the slot with the template and its first TAB field with `field`.
void compose(std::uint8_t* rdram, MipsContext* ctx, const RingSlot& slot, std::uint32_t templ, std::uint32_t field) {
    abi::call(rdram, ctx, strcpy, {slot.text, templ});
    abi::call(rdram, ctx, text_compose, {slot.text, field, 0});
}

}  // namespace

// a0 player record or 0, a1 text, a2 display time (float, 0.0 for the default).
GAME_FUNCTION(hud_show_message) {
    const RingSlot slot = next_slot(rdram, vexo::arg_u32(ctx, 0));
    if (slot.group == 0) return;
    abi::call(rdram, ctx, strcpy, {slot.text, vexo::arg_u32(ctx, 1)});
    show(rdram, ctx, slot, vexo::arg_u32(ctx, 2), message_time);
}

// a0 player record or 0, a1 template, a2 text for its TAB field, a3 display time.
GAME_FUNCTION(hud_show_text) {
    const RingSlot slot = next_slot(rdram, vexo::arg_u32(ctx, 0));
    if (slot.group == 0) return;
    compose(rdram, ctx, slot, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2));
    show(rdram, ctx, slot, vexo::arg_u32(ctx, 3), text_time);
}

// a0 player record or 0, a1 template, a2 number for its TAB field, a3 display time.
GAME_FUNCTION(hud_show_number) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t templ = vexo::arg_u32(ctx, 1);
    const std::uint32_t number = vexo::arg_u32(ctx, 2);
    const std::uint32_t time = vexo::arg_u32(ctx, 3);
    abi::StackFrame frame(ctx, number_text_bytes);
    abi::call(rdram, ctx, sprintf, {frame.at(0), number_format, number});
    const RingSlot slot = next_slot(rdram, player);
    if (slot.group == 0) return;
    compose(rdram, ctx, slot, templ, frame.at(0));
    show(rdram, ctx, slot, time, number_time);
}

}  // namespace game
