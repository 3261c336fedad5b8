// Where a sound is heard from: the pan from its direction in listener space, the doppler
// factor of the two moving sounds, the distance attenuation and the pitch ratio.

#include "../support/abi.hpp"
#include "channel_distance.hpp"
#include "channel_ops.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace C = snd_channel;
namespace LR = snd_listener;

constexpr std::uint32_t pan_min_distance = 0x800F96C0;  // f32, squared and horizontal
constexpr std::uint32_t pan_reference = 0x800F96C4;     // f32
constexpr std::uint32_t pan_scale = 0x800F96C8;         // f32
constexpr std::uint32_t fixed_doppler = 0x800F9758;     // f32
constexpr std::uint32_t non_positional_doppler = 0x800F975C;  // f32
constexpr std::uint32_t receding_step = 0x800F9760;     // f64
constexpr std::uint32_t closing_step = 0x800F9768;      // f64
constexpr std::uint32_t resting_doppler = 0x800F9770;   // f32
constexpr std::uint32_t relax_down_step = 0x800F9778;   // f64
constexpr std::uint32_t relax_down_floor = 0x800F9780;  // f64
constexpr std::uint32_t relax_up_step = 0x800F9788;     // f64
constexpr std::uint32_t relax_up_ceiling = 0x800F9790;  // f64
constexpr std::uint32_t doppler_max = 0x800F9798;       // f32
constexpr std::uint32_t doppler_min = 0x800F979C;       // f32
constexpr std::uint32_t attenuation_full = 0x800F97D8;  // f64
constexpr std::uint32_t pitch_value_offset = 0x800F97E0;  // f32
constexpr std::uint32_t pitch_value_scale = 0x800F97E4;   // f32
constexpr std::uint32_t channel_attenuation_full = 0x800F97F0;  // f64

constexpr std::int32_t doppler_ids[] = {3904, 3954};
constexpr std::int32_t centre = snd_channel::centre_pan;
// The standalone attenuation receives the address of the channel record plus this.
constexpr std::uint32_t attenuation_argument_offset = 0x10;

float relaxed(const std::uint8_t* rdram, float factor) {
    const float rest = vexo::load_f32(rdram, resting_doppler);
    if (factor < rest) {
        const double v = vexo::load_f64(rdram, relax_up_step) + static_cast<double>(factor);
        return v <= vexo::load_f64(rdram, relax_up_ceiling) ? static_cast<float>(v) : rest;
    }
    if (factor > rest) {
        const double v = static_cast<double>(factor) - vexo::load_f64(rdram, relax_down_step);
        return vexo::load_f64(rdram, relax_down_floor) <= v ? static_cast<float>(v) : rest;
    }
    return factor;
}

std::int32_t positional_pan(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t position, std::uint32_t listener) {
    if (listener == 0) return centre;
    abi::StackFrame frame(ctx, 0x10 + 24);
    const std::uint32_t offset = frame.at(0x10);
    const std::uint32_t rotated = frame.at(0x1C);
    float d[3];
    for (std::uint32_t k = 0; k < 3; ++k) {
        d[k] = vexo::load_f32(rdram, listener + LR::position + 4 * k) - vexo::load_f32(rdram, position + 4 * k);
        vexo::store_f32(rdram, offset + 4 * k, d[k]);
    }
    if (d[0] * d[0] + d[2] * d[2] < vexo::load_f32(rdram, pan_min_distance)) return centre;
    abi::call(rdram, ctx, game::math_mtx_rotate_vec_t, {listener + LR::orientation, offset, rotated});
    float x = vexo::load_f32(rdram, rotated);
    float y = 0.0f;
    float z = vexo::load_f32(rdram, rotated + 8);
    vexo::set_fpr_f32(ctx, 12, x * x + z * z);
    abi::call(rdram, ctx, game::sqrtf, {});
    const float length = vexo::fpr_f32(ctx, 0);
    const float reference = vexo::load_f32(rdram, pan_reference);
    if (length != 0.0f) {
        const float scale = reference / length;
        x = x * scale;
        y = y * scale;
        z = z * scale;
    }
    vexo::set_fpr_f32(ctx, 12, (0.0f * x + 0.0f * y) + reference * z);
    abi::call(rdram, ctx, game::math_trig_table, {});
    vexo::set_fpr_f32(ctx, 12, vexo::fpr_f32(ctx, 0));
    abi::call(rdram, ctx, game::sinf, {});
    float s = vexo::fpr_f32(ctx, 0);
    if (x == 0.0f) return centre;
    if (x < 0.0f) {
        s = s < 0.0f ? s : -s;
    } else if (s < 0.0f) {
        s = -s;
    }
    const float k = vexo::load_f32(rdram, pan_scale);
    return static_cast<std::int16_t>(abi::truncate_to_s32(s * k + k));
}

}  // namespace

// a0 address of a position, a1 listener record or 0: v0 = the pan (s16) of the position
// as the listener faces, 0x40 without listener, close by, or straight ahead or behind.
GAME_FUNCTION(snd_positional_pan) {
    vexo::return_s32(ctx, positional_pan(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)));
}

// a0 record: the doppler factor from the change of the squared distance to the listener;
// a fixed factor for every sound but the two doppler ids.
GAME_FUNCTION(snd_chan_update_doppler) {
    const std::uint32_t chan = vexo::arg_u32(ctx, 0);
    const std::int32_t id = vexo::load_s32(rdram, chan + C::sound_id);
    if (id != doppler_ids[0] && id != doppler_ids[1]) {
        vexo::store_u32(rdram, chan + C::doppler_factor, vexo::load_u32(rdram, fixed_doppler));
        return;
    }
    if (vexo::load_s32(rdram, chan + C::non_positional) != 0) {
        vexo::store_u32(rdram, chan + C::doppler_factor, vexo::load_u32(rdram, non_positional_doppler));
    }
    const std::uint32_t listener = vexo::load_u32(rdram, snd::manager_of(rdram, chan) + snd_manager::listener) + LR::position;
    const float dx = vexo::load_f32(rdram, chan + C::position) - vexo::load_f32(rdram, listener);
    const float dy = vexo::load_f32(rdram, chan + C::position + 4) - vexo::load_f32(rdram, listener + 4);
    const float dz = vexo::load_f32(rdram, chan + C::position + 8) - vexo::load_f32(rdram, listener + 8);
    const float now = (dy * dy + dx * dx) + dz * dz;
    const float before = vexo::load_f32(rdram, chan + C::distance_before);
    vexo::store_f32(rdram, chan + C::distance_now, now);
    const float factor = vexo::load_f32(rdram, chan + C::doppler_factor);
    float next;
    if (now > before) {
        next = static_cast<float>(static_cast<double>(factor) - vexo::load_f64(rdram, receding_step));
    } else if (now < before) {
        next = static_cast<float>(vexo::load_f64(rdram, closing_step) + static_cast<double>(factor));
    } else {
        vexo::store_f32(rdram, chan + C::doppler_factor, relaxed(rdram, factor));
        return;
    }
    if (next > vexo::load_f32(rdram, doppler_max)) {
        next = vexo::load_f32(rdram, doppler_max);
    } else if (next < vexo::load_f32(rdram, doppler_min)) {
        next = vexo::load_f32(rdram, doppler_min);
    }
    vexo::store_f32(rdram, chan + C::doppler_factor, next);
    vexo::store_f32(rdram, chan + C::distance_before, now);
}

// a0, a1 addresses of two positions: f0 = the linear attenuation between them against
// the hearing range the last channel update left.
GAME_FUNCTION(snd_distance_attenuation) {
    vexo::set_fpr_f32(ctx, 0, snd::linear_factor(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1),
                                                 vexo::load_f64(rdram, attenuation_full)));
}

// a0 channel record + 0x10, a1 listener record: f0 = the channel's distance factor by its curve.
GAME_FUNCTION(snd_chan_attenuation) {
    const std::uint32_t chan = vexo::arg_u32(ctx, 0) - attenuation_argument_offset;
    const std::uint32_t listener = vexo::arg_u32(ctx, 1);
    const float t = snd::linear_factor(rdram, chan + C::position, listener + LR::position,
                                       vexo::load_f64(rdram, channel_attenuation_full));
    vexo::set_fpr_f32(ctx, 0, snd::curve_by_squares(t, vexo::load_s8(rdram, chan + C::curve)));
}

// f12 pitch value: f0 = its interpolated pitch ratio.
GAME_FUNCTION(snd_pitch_ratio) {
    const float x = (vexo::fpr_f32(ctx, 12) + vexo::load_f32(rdram, pitch_value_offset)) *
                    vexo::load_f32(rdram, pitch_value_scale);
    vexo::set_fpr_f32(ctx, 0, snd::pitch_table_lookup(rdram, x));
}

}  // namespace game
