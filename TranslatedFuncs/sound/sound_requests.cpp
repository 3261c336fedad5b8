// The requests through which the rest of the game reaches the sound server: each passes the
// sound manager to one server function. The requests that start sounds are gated: nothing
// starts while a reset is pending or the game record's third timer still runs.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "request_gate.hpp"
#include "sound_manager_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace mgr = snd_manager;
using vexo::arg_u32;
using vexo::stack_arg_u32;

constexpr std::uint32_t m = mgr::address;
// The music the music control is asked to play next (a word of its record in the manager).
constexpr std::uint32_t requested_music_key = m + mgr::music + 0x28;
constexpr std::uint32_t no_owner = static_cast<std::uint32_t>(-1);
constexpr std::uint32_t origin = 0;  // bits of 0.0f

std::uint32_t sound_id_arg(const MipsContext* ctx) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(arg_u32(ctx, 0))));
}

// Calls a server function and returns its v0.
void serve(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::initializer_list<std::uint32_t> args) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, function, args)));
}

// Runs a gated play: -1 without calling the server while the gate is closed.
template <typename Play>
void gated_play(std::uint8_t* rdram, MipsContext* ctx, Play play) {
    if (snd_gate::refusal(rdram)) {
        vexo::return_s32(ctx, -1);
        return;
    }
    play();
}

// Plays with the non-positional word set, and puts the word back as it was.
void non_positional_play(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::initializer_list<std::uint32_t> args) {
    const std::uint32_t saved = abi::call(rdram, ctx, snd_server_get_nonpositional, {m});
    abi::call(rdram, ctx, snd_server_set_nonpositional, {m, 1});
    const std::uint32_t handle = abi::call(rdram, ctx, function, args);
    abi::call(rdram, ctx, snd_server_set_nonpositional, {m, saved});
    vexo::return_s32(ctx, static_cast<std::int32_t>(handle));
}

}  // namespace

// a0 sound id, a1-a3 x/y/z, +0x10 position source, +0x14 owner tag.
GAME_FUNCTION(snd_req_server_a) {
    gated_play(rdram, ctx, [&] {
        serve(rdram, ctx, snd_server_main,
              {m, sound_id_arg(ctx), arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3), stack_arg_u32(rdram, ctx, 0),
               stack_arg_u32(rdram, ctx, 1)});
    });
}

// As `snd_req_server_a`, with +0x18 a pitch multiplier.
GAME_FUNCTION(snd_req_server_a_alt) {
    gated_play(rdram, ctx, [&] {
        serve(rdram, ctx, snd_server_play_pitched,
              {m, sound_id_arg(ctx), arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3), stack_arg_u32(rdram, ctx, 0),
               stack_arg_u32(rdram, ctx, 1), stack_arg_u32(rdram, ctx, 2)});
    });
}

// a0 sound id: a non-positional play at the origin.
GAME_FUNCTION(snd_req_server_a_ex) {
    gated_play(rdram, ctx, [&] {
        non_positional_play(rdram, ctx, snd_server_main, {m, sound_id_arg(ctx), origin, origin, origin, 0, no_owner});
    });
}

// a0 entry index, a1-a3 x/y/z, +0x10 position source.
GAME_FUNCTION(snd_req_server_b) {
    gated_play(rdram, ctx, [&] {
        serve(rdram, ctx, snd_server_play_index,
              {m, arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3), stack_arg_u32(rdram, ctx, 0)});
    });
}

// a0 entry index: a non-positional play at the origin.
GAME_FUNCTION(snd_req_server_b_ex) {
    gated_play(rdram, ctx, [&] {
        non_positional_play(rdram, ctx, snd_server_play_index, {m, arg_u32(ctx, 0), origin, origin, origin, 0});
    });
}

// a0 stream key, a1 volume (f32 bits), a2 user value: v0 = the request number; refused,
// the gate word it read.
GAME_FUNCTION(snd_req_stream_start) {
    if (const auto refusal = snd_gate::refusal(rdram)) {
        vexo::return_s32(ctx, *refusal);
        return;
    }
    serve(rdram, ctx, snd_server_stream_start, {m, arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2)});
}

GAME_FUNCTION(snd_req_handle_count) { serve(rdram, ctx, snd_server_handle_count, {m, arg_u32(ctx, 0)}); }
GAME_FUNCTION(snd_req_stream_stop) { serve(rdram, ctx, snd_server_stream_stop, {m}); }

// v0 = 1 while a stream sound plays.
GAME_FUNCTION(snd_req_stream_busy) {
    vexo::return_s32(ctx, abi::call(rdram, ctx, snd_server_stream_idle, {m}) == 0 ? 1 : 0);
}

GAME_FUNCTION(snd_req_stream_user_value) { serve(rdram, ctx, snd_server_stream_query, {m}); }
GAME_FUNCTION(snd_req_stop_handle) { serve(rdram, ctx, snd_server_stop_handle, {m, arg_u32(ctx, 0)}); }
GAME_FUNCTION(snd_req_stop_id) { serve(rdram, ctx, snd_server_stop_id, {m, arg_u32(ctx, 0)}); }

// a0 owner tag, a1 selector (its low 16 bits, sign-extended).
GAME_FUNCTION(snd_req_stop_owner) {
    const auto selector = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(arg_u32(ctx, 1))));
    serve(rdram, ctx, snd_server_stop_owner, {m, arg_u32(ctx, 0), selector});
}

GAME_FUNCTION(snd_req_stop_flags) { serve(rdram, ctx, snd_server_stop_flags, {m, arg_u32(ctx, 0)}); }
GAME_FUNCTION(snd_req_stop_all_except) { serve(rdram, ctx, snd_server_stop_all_except, {m, arg_u32(ctx, 0)}); }
GAME_FUNCTION(snd_req_update) { serve(rdram, ctx, snd_server_update, {m}); }

// a0 ambient sound id: kept, and the ambient sound switched on for ids above 1.
GAME_FUNCTION(snd_req_set_ambient) {
    const auto id = static_cast<std::int32_t>(arg_u32(ctx, 0));
    vexo::store_u32(rdram, m + mgr::ambient_id, arg_u32(ctx, 0));
    abi::call(rdram, ctx, id > 1 ? snd_req_ambient_on : snd_req_ambient_off, {});
}

GAME_FUNCTION(snd_req_ambient_on) { serve(rdram, ctx, snd_server_set_ambient_enable, {m, 1}); }
GAME_FUNCTION(snd_req_ambient_off) { serve(rdram, ctx, snd_server_set_ambient_enable, {m, 0}); }
GAME_FUNCTION(snd_req_set_nonpositional) { serve(rdram, ctx, snd_server_set_nonpositional, {m, arg_u32(ctx, 0)}); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_req_music_key) {
    vexo::return_s32(ctx, vexo::load_s32(rdram, requested_music_key));
}

// a0 music key: requests the next music (loaded by the music control at its next frame);
// 0 requests none and fades the music out. Only a pending reset refuses it.
GAME_FUNCTION(snd_req_music_set) {
    const std::uint32_t key = arg_u32(ctx, 0);
    if (vexo::load_s32(rdram, snd_gate::reset_pending) != 0 || key == vexo::load_u32(rdram, requested_music_key)) return;
    vexo::store_u32(rdram, requested_music_key, key);
    if (key == 0) abi::call(rdram, ctx, snd_req_music_fade, {});
}

GAME_FUNCTION(snd_req_music_fade) { serve(rdram, ctx, snd_server_music_fade, {m}); }
GAME_FUNCTION(snd_req_music_stop) { serve(rdram, ctx, snd_server_music_stop, {m}); }
GAME_FUNCTION(snd_req_music_duck) { serve(rdram, ctx, snd_server_music_alt_on, {m}); }
GAME_FUNCTION(snd_req_music_unduck) { serve(rdram, ctx, snd_server_music_alt_off, {m}); }
GAME_FUNCTION(snd_req_set_listener) { serve(rdram, ctx, snd_server_set_listener, {m, arg_u32(ctx, 0)}); }
GAME_FUNCTION(snd_req_set_duck) { serve(rdram, ctx, snd_server_set_duck, {m, arg_u32(ctx, 0)}); }

// f12 level.
GAME_FUNCTION(snd_req_set_fx_offset) {
    serve(rdram, ctx, snd_server_set_fx_offset, {m, std::bit_cast<std::uint32_t>(vexo::fpr_f32(ctx, 12))});
}

GAME_FUNCTION(snd_req_detach_all) { serve(rdram, ctx, snd_server_detach_all, {m}); }
GAME_FUNCTION(snd_req_lock) { serve(rdram, ctx, snd_lock, {m}); }
GAME_FUNCTION(snd_req_unlock) { serve(rdram, ctx, snd_unlock, {m}); }
GAME_FUNCTION(snd_req_id_active) { serve(rdram, ctx, snd_server_id_active, {m, arg_u32(ctx, 0)}); }

GAME_FUNCTION(snd_req_move_owner) {
    serve(rdram, ctx, snd_server_move_owner, {m, arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2)});
}

}  // namespace game
