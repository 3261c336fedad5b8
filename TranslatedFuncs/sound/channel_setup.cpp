// The set-up of a started channel: its pitch (base, random offset, envelope, ratio), its
// volume (gain, random scale, starting distance factor, envelope) and its pan.

#include "../support/abi.hpp"
#include "channel_distance.hpp"
#include "channel_ops.hpp"
#include "game/functions.hpp"
#include "sound_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace C = snd_channel;
namespace E = snd_envelope;
namespace M = snd_manager;
namespace L = snd_layer;

// Each constant is the address of a game-memory word that the set-up reads at run time, and its
// trailing comment names the load width used.
constexpr std::uint32_t pitch_raise = 0x800F96D0;        // f64
constexpr std::uint32_t pitch_drop = 0x800F96D8;         // f64
constexpr std::uint32_t pitch_limit = 0x800F96E0;        // f64
constexpr std::uint32_t pitch_at_limit = 0x800F96E8;     // f32
constexpr std::uint32_t envelope_pitch_max = 0x800F96EC; // f32
constexpr std::uint32_t envelope_pitch_min = 0x800F96F0; // f32
constexpr std::uint32_t pitch_lookup_offset = 0x800F96F4;  // f32
constexpr std::uint32_t pitch_lookup_scale = 0x800F96F8;   // f32
constexpr std::uint32_t default_gain = 0x800F96FC;       // f32
constexpr std::uint32_t gain_factor = 0x800F9700;        // f32
constexpr std::uint32_t scale_unit = 0x800F9704;         // f32
constexpr std::uint32_t scale_none = 0x800F9708;         // f32
constexpr std::uint32_t full_factor = 0x800F9710;        // f64
constexpr std::uint32_t non_positional_scale = 0x800F9718;  // f32

// Set-up flags of the pitch set-up.
constexpr std::uint32_t raise_pitch = 0x40;
// The two flags can combine: setup_pitch adds pitch_raise first, then subtracts pitch_drop, both
// acting on the same stored half.
constexpr std::uint32_t lower_pitch = 0x80;

// This rule is reached only when the pan has no envelope, non_positional is 0 and snd_output_mode
// returns nonzero.
constexpr std::int32_t low_ids = 256;  // ids below take the request's pan

// Copies envelope entry k of the table the accessor finds into the channel, byte by byte:
// the tables' entries need not be aligned.
void copy_entry(std::uint8_t* rdram, MipsContext* ctx, MipsFunction accessor, std::uint32_t manager, std::int16_t k,
                std::uint32_t to) {
    // The accessor returns the address of entry k. Callers reach here only when k is not -1, and k
    // is sign-extended into the 32-bit argument.
    const std::uint32_t from =
        abi::call(rdram, ctx, accessor, {manager, static_cast<std::uint32_t>(static_cast<std::int32_t>(k))});
    for (std::uint32_t b = 0; b < E::size; ++b) vexo::store_u8(rdram, to + b, vexo::load_u8(rdram, from + b));
}

// Writes the 16-bit half that snd::upper_half derives from value. The rest of this file reads such
// halves back through snd::half.
void put_half(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at, float value) {
    vexo::store_u16(rdram, at, snd::upper_half(rdram, ctx, value));
}

// The per-frame step from start to target over the entry's duration; 0 without duration.
float envelope_rate(const std::uint8_t* rdram, std::uint32_t entry, float start, float target) {
    // For example, start 10, target 4 and duration 3 give (10 - 4) / 3 = 2 per frame. The sign
    // follows start minus target, so a rising envelope gives a negative rate.
    const std::int16_t duration = vexo::load_s16(rdram, entry + E::duration);
    return duration == 0 ? 0.0f : (start - target) / static_cast<float>(duration);
}

// The upper clamp runs first and the lower one last, so if the two words ever crossed,
// envelope_pitch_min would win.
float limit_pitch(const std::uint8_t* rdram, float value) {
    const float high = vexo::load_f32(rdram, envelope_pitch_max);
    const float low = vexo::load_f32(rdram, envelope_pitch_min);
    if (value > high) value = high;
    if (value < low) value = low;
    return value;
}

// Builds the pitch entry in place: a base pitch or a copied envelope entry, plus a random offset,
// then the flag adjustments and the cap. Finally it maps the half through the pitch table and
// keeps the ratio both in pitch_ratio and in the entry's first half.
void setup_pitch(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan, std::uint32_t rec, std::uint32_t flags) {
    const std::uint32_t manager = snd::manager_of(rdram, chan);
    const std::uint32_t entry = chan + C::pitch_entry;
    // Both distance words restart at 0 on every start.
    vexo::store_f32(rdram, chan + C::distance_now, 0.0f);
    vexo::store_f32(rdram, chan + C::distance_before, 0.0f);
    const std::int16_t k = vexo::load_s16(rdram, rec + L::pitch_envelope);
    // A value of -1 means no pitch envelope, and only the entry's first half is written, with the
    // layer's base pitch.
    if (k == -1) {
        put_half(rdram, ctx, entry, static_cast<float>(vexo::load_s16(rdram, rec + L::base_pitch)));
    } else {
        copy_entry(rdram, ctx, game::snd_envelope_entry_pitch, manager, k, entry);
    }
    // The bounds are passed high first, then low, the same order snd_rand_int uses.
    const float drawn = snd::call_float2(rdram, ctx, game::math_rand_range,
                                         static_cast<float>(vexo::load_s16(rdram, rec + L::pitch_offset_high)),
                                         static_cast<float>(vexo::load_s16(rdram, rec + L::pitch_offset_low)));
    // The draw is truncated and narrowed to s16 before becoming a float again, so a draw of 3.7
    // gives an offset of 3.
    const auto offset = static_cast<float>(static_cast<std::int16_t>(abi::truncate_to_s32(drawn)));
    // The offset is added to the first half on both paths, envelope or not.
    put_half(rdram, ctx, entry, offset + snd::half(rdram, ctx, entry));
    if (flags & raise_pitch) {
        put_half(rdram, ctx, entry,
                 static_cast<float>(static_cast<double>(snd::half(rdram, ctx, entry)) + vexo::load_f64(rdram, pitch_raise)));
    }
    if (flags & lower_pitch) {
        put_half(rdram, ctx, entry,
                 static_cast<float>(static_cast<double>(snd::half(rdram, ctx, entry)) - vexo::load_f64(rdram, pitch_drop)));
    }
    // A half at or above pitch_limit is replaced by the top 16 bits of the f32 word at
    // pitch_at_limit, the same half layout put_half writes.
    if (vexo::load_f64(rdram, pitch_limit) <= static_cast<double>(snd::half(rdram, ctx, entry))) {
        vexo::store_u16(rdram, entry, static_cast<std::uint16_t>(vexo::load_u32(rdram, pitch_at_limit) >> 16));
    }
    if (vexo::load_u16(rdram, rec + L::curve_flags) & C::flag_pitch_envelope) {
        // This ratio is overwritten below by the pitch-table ratio, which every path stores.
        vexo::store_f32(rdram, chan + C::pitch_ratio, snd::half(rdram, ctx, entry));
        // Only the start gets the random offset. The step is then computed from the clamped start
        // and target.
        const float start = limit_pitch(rdram, snd::half(rdram, ctx, entry + E::start) + offset);
        const float target = limit_pitch(rdram, snd::half(rdram, ctx, entry + E::target));
        vexo::store_f32(rdram, chan + C::pitch_step, envelope_rate(rdram, entry, start, target));
        // The level begins at the raw envelope start, without the offset or the clamp that the
        // step used.
        vexo::store_f32(rdram, chan + C::pitch_level, snd::half(rdram, ctx, entry + E::start));
    }
    // The half becomes a table position through an offset and a scale read from game memory.
    // update_pitch maps its envelope level the same way with its own pair of words.
    const float x = (snd::half(rdram, ctx, entry) + vexo::load_f32(rdram, pitch_lookup_offset)) *
                    vexo::load_f32(rdram, pitch_lookup_scale);
    const float ratio = snd::pitch_table_lookup(rdram, x);
    vexo::store_f32(rdram, chan + C::pitch_ratio, ratio);
    // From here on, the entry's first half holds the ratio, not the pitch value.
    put_half(rdram, ctx, entry, ratio);
}

// The random volume scale of the request's entry, and the starting distance factor.
float positional_scale(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan, std::uint32_t manager,
                       std::uint32_t listener) {
    // The manager's entry header points at two bytes, which are the bounds of the random scale.
    const std::uint32_t bounds = vexo::load_u32(rdram, manager + M::entry_header);
    const float scale = snd::byte_range_scale(rdram, ctx, vexo::load_u8(rdram, bounds), vexo::load_u8(rdram, bounds + 1),
                                              scale_unit, scale_none);
    // t comes from the channel and listener positions with full_factor. The result is stored in
    // both factor fields, while the scale goes back to setup_volume.
    const float t = snd::linear_factor(rdram, chan + C::position, listener + snd_listener::position, vexo::load_f64(rdram, full_factor));
    const float factor = snd::curve_by_squares(t, vexo::load_s8(rdram, chan + C::curve));
    vexo::store_f32(rdram, chan + C::distance_factor, factor);
    vexo::store_f32(rdram, chan + C::fixed_factor, factor);
    return scale;
}

// Sets the gain, fills the volume entry and both distance factors, then derives the volume and
// base volume from the volume curve, with or without an envelope.
void setup_volume(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan, std::uint32_t rec) {
    const std::uint32_t manager = snd::manager_of(rdram, chan);
    const std::uint32_t listener = vexo::load_u32(rdram, manager + M::listener);
    const std::uint32_t entry = chan + C::volume_entry;
    float gain = vexo::load_f32(rdram, default_gain);
    // A nonzero result from float_helper_1257 multiplies the default gain by gain_factor before it
    // is stored.
    if (abi::call(rdram, ctx, game::float_helper_1257, {}) != 0) gain = gain * vexo::load_f32(rdram, gain_factor);
    vexo::store_f32(rdram, chan + C::gain, gain);
    const std::int16_t k = vexo::load_s16(rdram, rec + L::volume_envelope);
    if (k == -1) {
        // Without an envelope, the first half takes the layer's s8 volume step, which is used as
        // the curve index below.
        put_half(rdram, ctx, entry, static_cast<float>(vexo::load_s8(rdram, rec + L::volume_step)));
    } else {
        copy_entry(rdram, ctx, game::snd_envelope_entry_volume, manager, k, entry);
    }
    const std::uint16_t layer_flags = vexo::load_u16(rdram, rec + L::curve_flags);
    float scale;
    // The positional path needs all three conditions. Only a non_positional value of exactly 1
    // blocks it, whereas setup_pan treats any nonzero value as non-positional.
    if (!(layer_flags & C::flag_in_range) && vexo::load_s32(rdram, chan + C::non_positional) != 1 && listener != 0) {
        scale = positional_scale(rdram, ctx, chan, manager, listener);
    } else {
        scale = vexo::load_f32(rdram, non_positional_scale);
        vexo::store_f32(rdram, chan + C::distance_factor, scale);
        vexo::store_f32(rdram, chan + C::fixed_factor, scale);
    }
    // The first half is truncated to an index, and its absolute value selects a two-byte s16 curve
    // entry, so -5 and 5 read the same entry.
    const std::int32_t step = abi::truncate_to_s32(snd::half(rdram, ctx, entry));
    const auto curve_at = snd_volume_curve::address + 2 * static_cast<std::uint32_t>(abi::abs_s32(step));
    const auto curve_volume = static_cast<float>(vexo::load_s16(rdram, curve_at));
    if (!(layer_flags & C::flag_volume_envelope)) {
        // Without an envelope, volume and base volume are both the curve value times the scale;
        // for example, 1000 and 0.5 give 500.
        const std::int32_t w = abi::truncate_to_s32(curve_volume * scale);
        snd::store_s32(rdram, chan + C::volume, w);
        snd::store_s32(rdram, chan + C::base_volume, w);
        return;
    }
    const float start = snd::half(rdram, ctx, entry + E::start);
    vexo::store_f32(rdram, chan + C::volume_step,
                    envelope_rate(rdram, entry, start, snd::half(rdram, ctx, entry + E::target)));
    vexo::store_f32(rdram, chan + C::volume_level, start);
    // The level volume is truncated before the scale is applied and again after it: curve 1000,
    // start 0.75 and scale 0.5 give 750, then 375.
    const auto level_volume = static_cast<float>(abi::truncate_to_s32(curve_volume * start));
    snd::store_s32(rdram, chan + C::volume, abi::truncate_to_s32(level_volume * scale));
    // The entry's first half is replaced by the unlevelled scaled curve volume, and base_volume is
    // read back from that half. update_volume later multiplies this half by the level.
    put_half(rdram, ctx, entry, curve_volume * scale);
    snd::store_s32(rdram, chan + C::base_volume, abi::truncate_to_s32(snd::half(rdram, ctx, entry)));
}

// The pan starts centred. An envelope sets the pan from its start and sets pan_envelope_on.
// Otherwise a non-positional channel, or output mode 0, keeps the centre.
void setup_pan(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan, std::uint32_t rec) {
    const std::uint32_t manager = snd::manager_of(rdram, chan);
    const std::uint32_t entry = chan + C::pan_entry;
    vexo::store_u16(rdram, chan + C::pan, C::centre_pan);
    const std::int16_t k = vexo::load_s16(rdram, rec + L::pan_envelope);
    if (k != -1) {
        copy_entry(rdram, ctx, game::snd_envelope_entry_pan, manager, k, entry);
        const float start = snd::half(rdram, ctx, entry + E::start);
        // A duration of 0 gives an infinite step: the level reaches its target at once.
        const float step = (start - snd::half(rdram, ctx, entry + E::target)) /
                           static_cast<float>(vexo::load_s16(rdram, entry + E::duration));
        vexo::store_f32(rdram, chan + C::pan_step, step);
        vexo::store_f32(rdram, chan + C::pan_level, start);
        // The truncated envelope start is stored in the 16-bit pan field.
        vexo::store_u16(rdram, chan + C::pan, static_cast<std::uint16_t>(abi::truncate_to_s32(start)));
        snd::store_s32(rdram, chan + C::pan_envelope_on, 1);
        return;
    }
    snd::store_s32(rdram, chan + C::pan_envelope_on, 0);
    if (vexo::load_s32(rdram, chan + C::non_positional) != 0) return;
    if (abi::call(rdram, ctx, game::snd_output_mode, {manager}) == 0) return;
    if (vexo::load_s32(rdram, chan + C::sound_id) < low_ids) {
        // The request's s8 pan is sign-extended, so -10 is stored as 0xFFF6.
        vexo::store_u16(rdram, chan + C::pan, static_cast<std::uint16_t>(vexo::load_s8(rdram, manager + M::request_pan)));
        return;
    }
    const std::uint32_t pan =
        abi::call(rdram, ctx, game::snd_positional_pan, {chan + C::position, vexo::load_u32(rdram, manager + M::listener)});
    vexo::store_u16(rdram, chan + C::pan, static_cast<std::uint16_t>(pan));
}

}  // namespace

// a0 record, a1 layer record, a2 set-up flags: pitch, volume and pan of a started channel.
GAME_FUNCTION(snd_chan_setup) {
    const std::uint32_t chan = vexo::arg_u32(ctx, 0);
    const std::uint32_t rec = vexo::arg_u32(ctx, 1);
    // The steps run in the order pitch, volume, pan. Pitch and volume go through abi::call on
    // their game entries, while pan calls the local helper directly.
    abi::call(rdram, ctx, game::snd_chan_setup_pitch, {chan, rec, vexo::arg_u32(ctx, 2)});
    abi::call(rdram, ctx, game::snd_chan_setup_volume, {chan, rec});
    setup_pan(rdram, ctx, chan, rec);
}

// a0 record, a1 layer record, a2 set-up flags (0x40 raise, 0x80 lower the pitch).
GAME_FUNCTION(snd_chan_setup_pitch) {
    setup_pitch(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2));
}

// a0 record, a1 layer record.
GAME_FUNCTION(snd_chan_setup_volume) { setup_volume(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0 record, a1 layer record.
GAME_FUNCTION(snd_chan_setup_pan) { setup_pan(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

}  // namespace game
