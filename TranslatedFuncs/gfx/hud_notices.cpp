// The notice queue of a player's view: values wait in order, each leaving after the
// notice time, with a sound when one is pushed and when the next one comes up.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "overlay_player_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace op = overlay_player;

constexpr std::uint32_t notice_sound = 3982;
constexpr std::uint32_t frame_time_factor = 0x80104E78;
constexpr std::uint32_t blocking_time = 0x801660CC;
constexpr std::uint32_t notice_time = 0x800F2FD0;
constexpr std::uint32_t next_sound_time = 0x800F2FD4;

void start_sound(std::uint8_t* rdram, MipsContext* ctx) { abi::call(rdram, ctx, snd_req_server_a_ex, {notice_sound}); }

}  // namespace

// a0 player record, a1 notice value; a full queue drops the value.
GAME_FUNCTION(hud_notice_push) {
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const std::uint32_t value = vexo::arg_u32(ctx, 1);
    const std::uint32_t n = vexo::load_u32(rdram, p + op::notice_count);
    if (n < op::notice_capacity) {
        vexo::store_u32(rdram, p + op::notices + 4 * n, value);
        vexo::store_u32(rdram, p + op::notice_count, n + 1);
        if (n == 0) vexo::store_f32(rdram, p + op::notice_timer, 0.0f);
    }
    start_sound(rdram, ctx);
}

// a0 player record.
GAME_FUNCTION(hud_notice_update) {
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const auto n = vexo::load_s32(rdram, p + op::notice_count);
    if (n <= 0) return;
    const float before = vexo::load_f32(rdram, p + op::notice_timer);
    const bool running = abi::call(rdram, ctx, current_rec_field38, {}) == 0 &&
                         vexo::load_f32(rdram, p + op::notice_hold) <= 0.0f &&
                         vexo::load_f32(rdram, blocking_time) <= 0.0f;
    if (running) vexo::store_f32(rdram, p + op::notice_timer, before + vexo::load_f32(rdram, frame_time_factor));
    const float t = vexo::load_f32(rdram, p + op::notice_timer);
    const float sound_time = vexo::load_f32(rdram, next_sound_time);
    if (t >= vexo::load_f32(rdram, notice_time)) {
        const auto queued = static_cast<std::uint32_t>(n);
        abi::call(rdram, ctx, memmove, {p + op::notices, p + op::notices + 4, 4 * (queued - 1)});
        vexo::store_f32(rdram, p + op::notice_timer, 0.0f);
        vexo::store_u32(rdram, p + op::notice_count, queued - 1);
    } else if (t >= sound_time && before < sound_time) {
        start_sound(rdram, ctx);
    }
}

}  // namespace game
