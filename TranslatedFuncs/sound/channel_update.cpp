// The per-frame channel update: listener, stop rules, wait counters and release, then the
// volume (distance curve, envelope, levels), pan and pitch (envelope, doppler) sent to
// the sound player.

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "channel_distance.hpp"
#include "channel_envelope.hpp"
#include "channel_ops.hpp"
#include "game/functions.hpp"
#include "sound_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace C = snd_channel;
namespace M = snd_manager;
namespace LR = snd_listener;

// A nonzero byte here blocks the ducking in level_of.
constexpr std::uint32_t duck_blocked = match_rec::at(match_rec::match_flag_2d);  // u8
// This s32 is squared with in_range_scale to form in_range_rule's distance limit.
constexpr std::uint32_t range_unit = 0x80103148;            // s32, for the in-range sound
constexpr std::uint32_t hearing_range_cap = 0x800F971C;     // f32
constexpr std::uint32_t stretch_linear = 0x800F9720;        // f64
constexpr std::uint32_t stretch_square = 0x800F9728;        // f64
constexpr std::uint32_t duck_factor = 0x800F9730;           // f64
constexpr std::uint32_t in_range_scale = 0x800F9738;        // f32
constexpr std::uint32_t in_range_hearing = 0x800F973C;      // f32
constexpr std::uint32_t full_factor = 0x800F9740;           // f64
constexpr std::uint32_t non_positional_target = 0x800F9748; // f32
constexpr std::uint32_t ending_level = 0x800F9750;          // f64
constexpr std::uint32_t pitch_level_offset = 0x800F97A0;    // f32
constexpr std::uint32_t pitch_level_scale = 0x800F97A4;     // f32
constexpr std::uint32_t silent_factor = 0x800F97A8;         // f64

constexpr std::int32_t in_range_id = 2100;  // sound with the range rule; never stopped by distance
// These rates are passed to snd::approach. The first eases non-positional factors toward their
// target, and the second smooths positional ones when current_rec_field38 returns nonzero.
constexpr float non_positional_rate = 0.05f;
constexpr float smoothing_rate = 0.017f;

std::int32_t sound_id(const std::uint8_t* rdram, std::uint32_t chan) { return vexo::load_s32(rdram, chan + C::sound_id); }

// The squared hearing range of the channel's curve, also left in the shared word.
float hearing_range(std::uint8_t* rdram, std::uint32_t chan, std::uint32_t listener) {
    const float range = vexo::load_f32(rdram, listener + LR::hearing_range);
    const float cap = vexo::load_f32(rdram, hearing_range_cap);
    const float x = range <= cap ? range : cap;
    float g = x * x;
    const std::int8_t curve = vexo::load_s8(rdram, chan + C::curve);
    if (curve == 1) g = static_cast<float>(static_cast<double>(g) * vexo::load_f64(rdram, stretch_square) + static_cast<double>(g));
    if (curve == 2) g = static_cast<float>(static_cast<double>(g) * vexo::load_f64(rdram, stretch_linear) + static_cast<double>(g));
    // update_volume ignores the return value and uses only this shared word. For the in-range
    // sound, in_range_rule overwrites it right after.
    vexo::store_f32(rdram, snd::hearing_range_squared, g);
    return g;
}

// Streamed channels take the stream level unchanged. The others take the effects level, ducked
// only when the channel is master-scaled, the manager enables ducking and the match byte is 0.
float level_of(const std::uint8_t* rdram, std::uint32_t chan, std::uint32_t manager) {
    if (vexo::load_u32(rdram, chan + C::flags) & C::flag_stream_level) return vexo::load_f32(rdram, manager + M::stream_level);
    float v = vexo::load_f32(rdram, manager + M::effects_level);
    if (vexo::load_s32(rdram, chan + C::master_scaled) != 0 && vexo::load_s32(rdram, manager + M::duck_enable) != 0 &&
        vexo::load_u8(rdram, duck_blocked) == 0) {
        v = static_cast<float>(static_cast<double>(v) * vexo::load_f64(rdram, duck_factor));
    }
    return v;
}

// The in-range sound: flag 0x800 while the listener is within n units, and a fixed range.
void in_range_rule(std::uint8_t* rdram, std::uint32_t chan, std::uint32_t listener) {
    // The distance is compared squared against n * n * in_range_scale; for example, n 10 with
    // scale 2 gives a limit of 200.
    const float dx = vexo::load_f32(rdram, listener + LR::position) - vexo::load_f32(rdram, chan + C::position);
    const float dy = vexo::load_f32(rdram, listener + LR::position + 4) - vexo::load_f32(rdram, chan + C::position + 4);
    const float dz = vexo::load_f32(rdram, listener + LR::position + 8) - vexo::load_f32(rdram, chan + C::position + 8);
    const auto n = static_cast<float>(vexo::load_s32(rdram, range_unit));
    const float limit = n * (n * vexo::load_f32(rdram, in_range_scale));
    const float distance = (dy * dy + dx * dx) + dz * dz;
    // The flag is cleared and then set again on every call, so it follows the listener frame by
    // frame, and update_distance_factor reads it right after.
    std::uint32_t flags = vexo::load_u32(rdram, chan + C::flags) & ~C::flag_in_range;
    if (distance < limit) flags |= C::flag_in_range;
    vexo::store_u32(rdram, chan + C::flags, flags);
    vexo::store_f32(rdram, snd::hearing_range_squared, vexo::load_f32(rdram, in_range_hearing));
}

// Curve 0 gives t to the eighth, curve 1 gives t squared, and curve 2 gives t itself. For example,
// t 0.5 on curve 0 gives 0.00390625, and any other curve gives 0.
float curve_by_powers(float t, std::int8_t curve) {
    switch (curve) {
        case 0: {
            const float fourth = ((t * t) * t) * t;
            return fourth * fourth;
        }
        case 1: return t * t;
        case 2: return t;
        default: return 0.0f;
    }
}

void update_distance_factor(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan, std::uint32_t listener) {
    const std::uint32_t flags = vexo::load_u32(rdram, chan + C::flags);
    const float factor = vexo::load_f32(rdram, chan + C::distance_factor);
    // A channel without the positional flag, with non_positional set, or within range eases toward
    // non_positional_target at 0.05 per call.
    if (!(flags & C::flag_positional) || vexo::load_s32(rdram, chan + C::non_positional) != 0 || (flags & C::flag_in_range)) {
        vexo::store_f32(rdram, chan + C::distance_factor,
                        snd::approach(rdram, ctx, factor, vexo::load_f32(rdram, non_positional_target), non_positional_rate));
        return;
    }
    const float t = snd::linear_factor(rdram, chan + C::position, listener + LR::position, vexo::load_f64(rdram, full_factor));
    const float a = curve_by_powers(t, vexo::load_s8(rdram, chan + C::curve));
    const bool smoothed = abi::call(rdram, ctx, game::current_rec_field38, {}) != 0;
    // Otherwise the distance curve is either applied at once or eased toward at 0.017, depending
    // on current_rec_field38.
    vexo::store_f32(rdram, chan + C::distance_factor, smoothed ? snd::approach(rdram, ctx, factor, a, smoothing_rate) : a);
}

void update_volume(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan) {
    const std::uint32_t manager = snd::manager_of(rdram, chan);
    const std::uint32_t listener = vexo::load_u32(rdram, manager + M::listener);
    hearing_range(rdram, chan, listener);
    const float level = level_of(rdram, chan, manager);
    // This runs before the distance factor, so the freshly set in-range flag takes effect in the
    // same update.
    if (sound_id(rdram, chan) == in_range_id) in_range_rule(rdram, chan, listener);
    update_distance_factor(rdram, ctx, chan, listener);
    const std::uint32_t flags = vexo::load_u32(rdram, chan + C::flags);
    float v;
    if (!(flags & C::flag_volume_envelope)) {
        // Without an envelope, positional channels use the live distance factor, and the rest use
        // the fixed factor set at start, times the stored integer volume.
        const float factor = vexo::load_f32(rdram, chan + ((flags & C::flag_positional) ? C::distance_factor : C::fixed_factor));
        v = static_cast<float>(vexo::load_s32(rdram, chan + C::volume)) * factor;
    } else {
        const snd::EnvelopeMove move = snd::envelope_step(rdram, ctx, chan + C::volume_level, chan + C::volume_step, chan + C::volume_entry);
        // When the step clamped the level downward onto ending_level, the sequence is stopped.
        // This call still computes and sends a volume.
        if (move.clamped_down &&
            static_cast<double>(vexo::load_f32(rdram, chan + C::volume_level)) == vexo::load_f64(rdram, ending_level)) {
            snd::stop_sequence(rdram, ctx, chan);
        }
        // The volume becomes the entry's first half times the level. This path always uses the
        // live distance factor, whatever the positional flag says.
        const std::int32_t k = abi::truncate_to_s32(snd::half(rdram, ctx, chan + C::volume_entry) *
                                                    vexo::load_f32(rdram, chan + C::volume_level));
        snd::store_s32(rdram, chan + C::volume, k);
        v = static_cast<float>(k) * vexo::load_f32(rdram, chan + C::distance_factor);
    }
    // The integer sent is v times the manager level, truncated.
    snd::send_volume(rdram, ctx, chan, abi::truncate_to_s32(v * level));
}

void update_pan(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan) {
    const std::uint32_t manager = snd::manager_of(rdram, chan);
    // Output mode 0 sends the centre pan but leaves the stored pan unchanged.
    if (vexo::load_s32(rdram, manager + M::output_mode) == 0) {
        snd::send_pan(rdram, ctx, chan, static_cast<std::uint32_t>(C::centre_pan));
        return;
    }
    std::int32_t pan;
    if (vexo::load_s32(rdram, chan + C::pan_envelope_on) == 0) {
        if (!(vexo::load_u32(rdram, chan + C::flags) & C::flag_positional) ||
            vexo::load_s32(rdram, chan + C::non_positional) != 0) {
            // A non-positional channel stores the centre pan and sends nothing.
            vexo::store_u16(rdram, chan + C::pan, C::centre_pan);
            return;
        }
        pan = static_cast<std::int16_t>(abi::call(rdram, ctx, game::snd_positional_pan,
                                                  {chan + C::position, vexo::load_u32(rdram, manager + M::listener)}));
        // The positional pan is still computed for the in-range sound, but it is then replaced by
        // the centre.
        if (sound_id(rdram, chan) == in_range_id) pan = C::centre_pan;
    } else {
        snd::envelope_step(rdram, ctx, chan + C::pan_level, chan + C::pan_step, chan + C::pan_entry);
        pan = abi::truncate_to_s32(vexo::load_f32(rdram, chan + C::pan_level));
    }
    vexo::store_u16(rdram, chan + C::pan, static_cast<std::uint16_t>(pan));
    snd::send_pan(rdram, ctx, chan, static_cast<std::uint32_t>(pan));
}

void update_pitch(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan) {
    const std::uint32_t manager = snd::manager_of(rdram, chan);
    const std::uint32_t flags = vexo::load_u32(rdram, chan + C::flags);
    // Doppler runs only for positional channels, and only when the frame counter's low two bits
    // are 0, so on frames 0, 4, 8 and so on.
    const bool doppler = (flags & C::flag_positional) && (vexo::load_u32(rdram, manager + M::frame_counter) & 3) == 0;
    if (doppler) abi::call(rdram, ctx, game::snd_chan_update_doppler, {chan});
    const std::uint32_t envelope = C::flag_pitch_envelope | C::flag_played;
    // The envelope advances only once the channel has been played. A moved level sends its new
    // ratio and skips the plain doppler send.
    if ((flags & envelope) == envelope &&
        snd::envelope_step(rdram, ctx, chan + C::pitch_level, chan + C::pitch_step, chan + C::pitch_entry).moved) {
        const float x = (vexo::load_f32(rdram, chan + C::pitch_level) + vexo::load_f32(rdram, pitch_level_offset)) *
                        vexo::load_f32(rdram, pitch_level_scale);
        const float ratio = snd::pitch_table_lookup(rdram, x);
        vexo::store_f32(rdram, chan + C::pitch_ratio, ratio);
        snd::send_pitch(rdram, ctx, chan, ratio);
        return;
    }
    // On a doppler frame without envelope movement, the stored ratio is sent again after the
    // doppler call.
    if (doppler) snd::send_pitch(rdram, ctx, chan, vexo::load_f32(rdram, chan + C::pitch_ratio));
}

// Silence means a distance factor at or below silent_factor, or an envelope volume of 0; the
// in-range sound is exempt. An exclusive channel is also stopped once its id differs from the
// manager's ambient id.
bool stop_wanted(std::uint8_t* rdram, std::uint32_t chan, std::uint32_t manager) {
    const bool silent = static_cast<double>(vexo::load_f32(rdram, chan + C::distance_factor)) <= vexo::load_f64(rdram, silent_factor) ||
                        ((vexo::load_u32(rdram, chan + C::flags) & C::flag_volume_envelope) && vexo::load_s32(rdram, chan + C::volume) == 0);
    if (silent && sound_id(rdram, chan) != in_range_id) return true;
    return vexo::load_s32(rdram, chan + C::exclusive) != 0 && sound_id(rdram, chan) != vexo::load_s32(rdram, manager + M::ambient_id);
}

void update_channel(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan) {
    const std::uint32_t manager = snd::manager_of(rdram, chan);
    // The listener is rewritten for each channel, so this channel's later steps read the view
    // nearest to it.
    const std::uint32_t listener = abi::call(rdram, ctx, game::view_nearest_to_point, {LR::view_list, chan + C::position});
    vexo::store_u32(rdram, manager + M::listener, listener);
    const std::int32_t state = snd::selected_state(rdram, ctx, chan);
    // The stop request is only ever set here. It takes effect on a later update once the state is
    // nonzero.
    if (stop_wanted(rdram, chan, manager)) snd::store_s32(rdram, chan + C::stop_request, 1);
    const std::uint32_t flags = vexo::load_u32(rdram, chan + C::flags);
    if (state == 0) {
        const std::int32_t wait = vexo::load_s32(rdram, chan + C::wait_counter);
        // A positive counter, taken from the layer's delay at start, counts down and marks the
        // channel waiting; for example, a delay of 3 holds for three updates.
        if (wait > 0) {
            snd::store_s32(rdram, chan + C::wait_counter, wait - 1);
            vexo::store_u32(rdram, chan + C::flags, flags | C::flag_waiting);
            return;
        }
    } else if (vexo::load_s32(rdram, chan + C::stop_request) != 0) {
        // With a nonzero state and a pending stop request, the sequence stops before any other
        // work.
        snd::stop_sequence(rdram, ctx, chan);
        return;
    }
    // A channel that is waiting but not yet played gets its target sound played, and this update
    // ends there.
    if ((flags & (C::flag_waiting | C::flag_played)) == C::flag_waiting) {
        snd::play_target(rdram, ctx, manager);
        return;
    }
    if (state == 0) {
        // A state of 0 with no wait left releases the sequence.
        snd::release_sequence(rdram, ctx, chan);
        return;
    }
    const std::uint32_t source = vexo::load_u32(rdram, chan + C::position_source);
    // The position source is copied in before the volume, pan and pitch steps read the position.
    if (source != 0) snd::copy_position(rdram, chan + C::position, source);
    abi::call(rdram, ctx, game::snd_chan_update_volume, {chan});
    abi::call(rdram, ctx, game::snd_chan_update_pan, {chan});
    abi::call(rdram, ctx, game::snd_chan_update_pitch, {chan});
}

}  // namespace

// a0 table: updates every busy channel 0 .. 15 but the one being started.
GAME_FUNCTION(snd_chan_update_all) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    const std::uint32_t manager = vexo::load_u32(rdram, table + snd_channel_table::manager);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(M::channel_count); ++i) {
        const std::uint32_t chan = snd::channel_at(table, i);
        // snd::walk_skips chooses which channels are left out. The loop covers channel_count
        // entries, not the table's full record_count.
        if (!snd::walk_skips(rdram, manager, chan, i)) abi::call(rdram, ctx, game::snd_chan_update, {chan});
    }
}

// a0 record.
GAME_FUNCTION(snd_chan_update) { update_channel(rdram, ctx, vexo::arg_u32(ctx, 0)); }
GAME_FUNCTION(snd_chan_update_volume) { update_volume(rdram, ctx, vexo::arg_u32(ctx, 0)); }
GAME_FUNCTION(snd_chan_update_pan) { update_pan(rdram, ctx, vexo::arg_u32(ctx, 0)); }
GAME_FUNCTION(snd_chan_update_pitch) { update_pitch(rdram, ctx, vexo::arg_u32(ctx, 0)); }

}  // namespace game
