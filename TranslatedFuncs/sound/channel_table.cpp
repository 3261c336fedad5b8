// The sound channel table: its set-up with the volume curve, the reset of one record, and
// the primitive operations on a channel (play, stop, release, volume, pitch, pan,
// position, sound id).

#include <bit>

#include "../support/abi.hpp"
#include "channel_ops.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace C = snd_channel;
namespace T = snd_channel_table;

constexpr std::uint32_t reset_factor = 0x800F97C4;  // f32
constexpr std::uint32_t curve_scale_in = 0x800F97C8;   // f32
constexpr std::uint32_t curve_scale_out = 0x800F97CC;  // f32
constexpr std::uint32_t init_factor = 0x800F97D0;      // f32

void reset_record(std::uint8_t* rdram, std::uint32_t chan, std::uint32_t manager, std::int32_t index, float factor) {
    snd::store_s32(rdram, chan + C::index, index);
    vexo::store_u32(rdram, chan + C::manager, manager);
    snd::store_s32(rdram, chan + C::serial, C::free);
    snd::store_s32(rdram, chan + C::busy, C::free);
    vexo::store_u16(rdram, chan + C::sound_number, 0xFFFF);
    vexo::store_u16(rdram, chan + C::priority, 0);
    snd::store_s32(rdram, chan + C::spare_b, -1);
    snd::store_s32(rdram, chan + C::spare_a, 0);
    vexo::store_f32(rdram, chan + C::distance_factor, factor);
    vexo::store_f32(rdram, chan + C::distance_now, 0.0f);
    vexo::store_f32(rdram, chan + C::distance_before, 0.0f);
    vexo::store_f32(rdram, chan + C::doppler_factor, factor);
    vexo::store_u32(rdram, chan + C::flags, 0);
    snd::store_s32(rdram, chan + C::stop_request, 0);
    snd::store_s32(rdram, chan + C::owner, -1);
    vexo::store_f32(rdram, chan + C::pitch_multiplier, factor);
    snd::store_s32(rdram, chan + C::exclusive, 0);
    snd::store_s32(rdram, chan + C::non_positional, 0);
    snd::store_s32(rdram, chan + C::master_scaled, 1);
}

void build_volume_curve(std::uint8_t* rdram) {
    const float in = vexo::load_f32(rdram, curve_scale_in);
    const float out = vexo::load_f32(rdram, curve_scale_out);
    const std::uint32_t last = snd_volume_curve::steps - 1;
    for (std::uint32_t i = 0; i <= last; ++i) {
        const float x = static_cast<float>(i) * in;
        const float v = ((((x * x) * x) * x) * x) * out;
        vexo::store_u16(rdram, snd_volume_curve::address + 2 * (last - i),
                        static_cast<std::uint16_t>(abi::truncate_to_s32(v)));
    }
}

std::uint32_t indexed_record(const MipsContext* ctx) {
    return snd::channel_at(vexo::arg_u32(ctx, 0), static_cast<std::int16_t>(vexo::arg_u32(ctx, 1)));
}

}  // namespace

// a0 table, a1 manager: the volume curve, the table's manager link and all 17 records free.
GAME_FUNCTION(snd_chan_table_init) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    const std::uint32_t manager = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, table + T::manager, manager);
    build_volume_curve(rdram);
    const float factor = vexo::load_f32(rdram, init_factor);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(T::record_count); ++i) {
        reset_record(rdram, snd::channel_at(table, i), manager, i, factor);
    }
}

// a0 record, a1 manager, a2 index (-1 for a request-list node): the record free.
GAME_FUNCTION(snd_chan_reset) {
    reset_record(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), static_cast<std::int32_t>(vexo::arg_u32(ctx, 2)),
                 vexo::load_f32(rdram, reset_factor));
}

// a0 record.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_chan_mark_free) {
    const std::uint32_t chan = vexo::arg_u32(ctx, 0);
    snd::store_s32(rdram, chan + C::serial, C::free);
    snd::store_s32(rdram, chan + C::busy, C::free);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_chan_nop) {}

// a0 table, a1 index: v0 = the player's state of the channel's sound, which stays selected.
GAME_FUNCTION(snd_chan_get_state) { vexo::return_s32(ctx, snd::selected_state(rdram, ctx, indexed_record(ctx))); }

// a0 table, a1 index: plays the sound the player targets (the caller selected this
// channel's) and marks the channel played.
GAME_FUNCTION(snd_chan_play) {
    const std::uint32_t chan = indexed_record(ctx);
    snd::play_target(rdram, ctx, snd::manager_of(rdram, chan));
    vexo::store_u32(rdram, chan + C::flags, vexo::load_u32(rdram, chan + C::flags) | C::flag_played);
}

// a0 table, a1 index.
GAME_FUNCTION(snd_chan_stop_index) { snd::stop_sequence(rdram, ctx, indexed_record(ctx)); }

// a0 record.
GAME_FUNCTION(snd_chan_stop) { snd::stop_sequence(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// a0 record.
GAME_FUNCTION(snd_chan_release) { snd::release_sequence(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// a0 table, a1 index: v0 = 0.
GAME_FUNCTION(snd_chan_release_index) {
    snd::release_sequence(rdram, ctx, indexed_record(ctx));
    vexo::return_s32(ctx, 0);
}

// a0 record: v0 = the player's state of its sound.
GAME_FUNCTION(snd_chan_state) { vexo::return_s32(ctx, snd::selected_state(rdram, ctx, vexo::arg_u32(ctx, 0))); }

// a0 record: plays the sound the player targets, without selecting.
GAME_FUNCTION(snd_chan_replay) { snd::play_target(rdram, ctx, snd::manager_of(rdram, vexo::arg_u32(ctx, 0))); }

// a0 record, a1 integer volume.
GAME_FUNCTION(snd_chan_set_volume) {
    snd::send_volume(rdram, ctx, vexo::arg_u32(ctx, 0), static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
}

// a0 record, a1 pitch ratio (f32 bits).
GAME_FUNCTION(snd_chan_set_pitch) {
    snd::send_pitch(rdram, ctx, vexo::arg_u32(ctx, 0), std::bit_cast<float>(vexo::arg_u32(ctx, 1)));
}

// a0 record, a1 pan.
GAME_FUNCTION(snd_chan_set_pan) { snd::send_pan(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0 record, a1 address of three floats, a2 position source (0 = none).
GAME_FUNCTION(snd_chan_set_position) {
    const std::uint32_t chan = vexo::arg_u32(ctx, 0);
    snd::copy_position(rdram, chan + C::position, vexo::arg_u32(ctx, 1));
    vexo::store_u32(rdram, chan + C::position_source, vexo::arg_u32(ctx, 2));
}

// a0 record, a1 sound id. The body is shorter than the redirect the mod system writes.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_chan_set_sound_id) {
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 0) + C::sound_id, vexo::arg_u32(ctx, 1));
}

// a0 table: no record follows a position source any more, the last slot included.
GAME_FUNCTION(snd_chan_detach_all) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(T::record_count); ++i) {
        vexo::store_u32(rdram, snd::channel_at(table, i) + C::position_source, 0);
    }
}

}  // namespace game
