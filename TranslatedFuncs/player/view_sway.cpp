// View sway: the eye offset and view angles move in small periodic patterns, dying out at
// rest and following the forward speed while walking, eased so the view never jumps.

#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../world/large_records.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "motion_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using player_motion::ease;
using player_motion::toward_zero;
using vexo::load_f32;
using vexo::load_f64;
using vexo::store_f32;

// Ease rates toward zero for the settle and pending-yaw offsets. roll_return also eases the
// walking roll target.
constexpr float roll_return = 0.25f;
constexpr float yaw_return = 0.5f;

// Type record of the player's character.
constexpr std::uint32_t type_eye_height = type_record::kind11_factor_base;
// Offsets into the character's type record. Only the walk variant reads these two.
constexpr std::uint32_t type_sway_scale = 0x198;
constexpr std::uint32_t type_sway_period = 0x19C;

// Decay rate for the pitch, heading and roll offsets while at rest.
constexpr std::uint32_t rest_decay = 0x800FDD58;
constexpr std::uint32_t rest_rate_limit = 0x800FDD60;  // f64
constexpr std::uint32_t rest_rate_reset = 0x800FDD68;
constexpr std::uint32_t rest_amplitude_limit = 0x800FDD70;  // f64
constexpr std::uint32_t rest_amplitude_reset = 0x800FDD78;
constexpr std::uint32_t rest_rate_decay = 0x800FDD7C;
constexpr std::uint32_t rest_amplitude_decay = 0x800FDD80;
constexpr std::uint32_t rest_amplitude_floor = 0x800FDD88;  // f64
constexpr std::uint32_t rest_phase_scale = 0x800FDD90;
constexpr std::uint32_t rest_eye_scale = 0x800FDD94;
constexpr std::uint32_t rest_eye_default = 0x800FDD98;
constexpr std::uint32_t rest_height_scale = 0x800FDD9C;
constexpr std::uint32_t rest_ease = 0x800FDDA0;
constexpr std::uint32_t rest_side_scale = 0x800FDDA8;  // f64
constexpr std::uint32_t rest_side_angle = 0x800FDDB0;

constexpr std::uint32_t walk_decay = 0x800FDDBC;
constexpr std::uint32_t walk_amplitude_scale = 0x800FDDC0;  // f64
constexpr std::uint32_t walk_amplitude_cap = 0x800FDDC8;
constexpr std::uint32_t walk_phase_scale = 0x800FDDCC;
constexpr std::uint32_t walk_phase_turns = 0x800FDDD0;
constexpr std::uint32_t walk_eye_scale = 0x800FDDD4;
constexpr std::uint32_t walk_eye_default = 0x800FDDD8;
constexpr std::uint32_t walk_height_scale = 0x800FDDE0;  // f64
constexpr std::uint32_t walk_height_split = 0x800FDDE8;  // f64
constexpr std::uint32_t walk_ease = 0x800FDDF0;
constexpr std::uint32_t walk_side_scale = 0x800FDDF4;
constexpr std::uint32_t walk_side_angle = 0x800FDDF8;
constexpr std::uint32_t walk_roll_scale = 0x800FDDFC;
constexpr std::uint32_t walk_roll_factor = 0x800FDE00;  // f64

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

// Moves the stored float toward zero by rate through toward_zero and writes the result back to the
// same address.
void decay(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at, float rate) {
    store_f32(rdram, at, toward_zero(rdram, ctx, f32(rdram, at), rate));
}

// Both variants first return the view angle offsets toward 0.
void settle_angles(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, float rate) {
    // roll_decay is not handled here: rest decays it, while walk eases it toward a computed roll.
    ease(rdram, ctx, record + bigrec::settle_value, 0.0f, roll_return);
    ease(rdram, ctx, record + bigrec::pending_yaw, 0.0f, yaw_return);
    decay(rdram, ctx, record + bigrec::pitch_decay, rate);
    decay(rdram, ctx, record + bigrec::heading_decay, rate);
}

// The eye's side offset: w across the heading turned by `angle`.
void ease_side(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, float angle, float w, float rate) {
    // The x target is -sin(angle) × w and the z target is -cos(angle) × w. Angle 0, for example,
    // gives x 0 and z -w; a negative w moves the eye to the other side.
    ease(rdram, ctx, record + bigrec::eye_offset, -math::call_sinf(rdram, ctx, angle) * w, rate);
    ease(rdram, ctx, record + bigrec::eye_offset + 8, -math::call_cosf(rdram, ctx, angle) * w, rate);
}

}  // namespace

// a0 player record R, a1 the record whose heading orients the sway.
GAME_FUNCTION(player_view_sway_rest) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t mover = vexo::arg_u32(ctx, 1);
    const float rate = f32(rdram, rest_decay);
    settle_angles(rdram, ctx, record, rate);
    decay(rdram, ctx, record + bigrec::roll_decay, rate);

    // The word at speed_phase is the sway amplitude, and the word after it is the rate the phase
    // advances at.
    const std::uint32_t rate_at = record + bigrec::speed_phase + 4;
    const std::uint32_t amplitude_at = record + bigrec::speed_phase;
    // Values above their limits are first reset to fixed values and then decayed, so a large
    // leftover sway shrinks at once instead of slowly.
    if (static_cast<double>(f32(rdram, rate_at)) > load_f64(rdram, rest_rate_limit))
        store_f32(rdram, rate_at, f32(rdram, rest_rate_reset));
    if (static_cast<double>(f32(rdram, amplitude_at)) > load_f64(rdram, rest_amplitude_limit))
        store_f32(rdram, amplitude_at, f32(rdram, rest_amplitude_reset));
    decay(rdram, ctx, rate_at, f32(rdram, rest_rate_decay));
    decay(rdram, ctx, amplitude_at, f32(rdram, rest_amplitude_decay));
    // Below the floor, both words snap to zero, so the sway stops exactly instead of only
    // approaching zero.
    if (static_cast<double>(f32(rdram, amplitude_at)) < load_f64(rdram, rest_amplitude_floor)) {
        store_f32(rdram, amplitude_at, 0.0f);
        store_f32(rdram, rate_at, 0.0f);
    }

    const float amplitude = f32(rdram, amplitude_at);
    // With a rate of 0 the phase is 0, so sin is 0 and the height target is just the base. The
    // amplitude is also 0 there, so the side width is 0.
    const float phase = f32(rdram, record + bigrec::state_time) * f32(rdram, rate_at) * f32(rdram, rest_phase_scale);
    const std::uint32_t type = vexo::load_u32(rdram, record + bigrec::type_rec);
    // A record with no type record aims its eye at a fixed default height.
    const float base =
        type == 0 ? f32(rdram, rest_eye_default) : f32(rdram, rest_eye_scale) * f32(rdram, type + type_eye_height);
    const float rate_ease = f32(rdram, rest_ease);
    ease(rdram, ctx, record + bigrec::eye_offset + 4,
         base + amplitude * (math::call_sinf(rdram, ctx, phase) * f32(rdram, rest_height_scale)), rate_ease);

    // The side width follows the cosine of the same phase as the sine height bob, so the two are a
    // quarter period apart.
    const auto w =
        static_cast<float>(static_cast<double>(amplitude) * (load_f64(rdram, rest_side_scale) *
                                                             static_cast<double>(math::call_cosf(rdram, ctx, phase))));
    ease_side(rdram, ctx, record, f32(rdram, mover + bigrec::heading) + f32(rdram, rest_side_angle), w, rate_ease);
}

// a0 player record R, a1 the record whose heading orients the sway.
GAME_FUNCTION(player_view_sway_walk) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t mover = vexo::arg_u32(ctx, 1);
    settle_angles(rdram, ctx, record, f32(rdram, walk_decay));

    // The amplitude grows with the absolute forward speed and is clamped to [0, cap]. The lower
    // clamp only matters if the scale constant is negative.
    float amplitude = static_cast<float>(load_f64(rdram, walk_amplitude_scale) *
                                         static_cast<double>(std::fabs(f32(rdram, record + bigrec::forward_speed))));
    if (amplitude < 0.0f) amplitude = 0.0f;
    if (amplitude > f32(rdram, walk_amplitude_cap)) amplitude = f32(rdram, walk_amplitude_cap);

    // The sway's period and side scale belong to the character's type; a record without a
    // type record keeps its eye still at the default height.
    const std::uint32_t type = vexo::load_u32(rdram, record + bigrec::type_rec);
    float phase = 0.0f;
    float side_scale = 0.0f;
    float base = f32(rdram, walk_eye_default);
    if (type != 0) {
        // The phase is the negated state_time × speed_factor × scale, divided by the type's period
        // and multiplied by walk_phase_turns.
        phase = (-(f32(rdram, record + bigrec::state_time) * f32(rdram, record + bigrec::speed_factor) *
                   f32(rdram, walk_phase_scale)) /
                 f32(rdram, type + type_sway_period)) *
                f32(rdram, walk_phase_turns);
        side_scale = f32(rdram, type + type_sway_scale);
        base = f32(rdram, walk_eye_scale) * f32(rdram, type + type_eye_height);
    }

    const double k = load_f64(rdram, walk_height_scale);
    const double sine = static_cast<double>(math::call_sinf(rdram, ctx, phase));
    const double bob = static_cast<double>(amplitude) * k * sine;
    // At or above the split the bob is subtracted, below it is added. With a split of 0, base 1,
    // amplitude 0.5 and k 1: sine 0.4 gives 1 - 0.2 = 0.8, and sine -0.4 gives 1 + (-0.2) = 0.8.
    const auto height =
        static_cast<float>(k * sine >= load_f64(rdram, walk_height_split) ? static_cast<double>(base) - bob
                                                                          : static_cast<double>(base) + bob);
    const float rate = f32(rdram, walk_ease);
    ease(rdram, ctx, record + bigrec::eye_offset + 4, height, rate);

    const float w = amplitude * side_scale * (math::call_cosf(rdram, ctx, phase) * f32(rdram, walk_side_scale));
    // Walk subtracts its side angle from the heading, while rest adds its own.
    ease_side(rdram, ctx, record, f32(rdram, mover + bigrec::heading) - f32(rdram, walk_side_angle), w, rate);

    const auto roll =
        static_cast<float>(-load_f64(rdram, walk_roll_factor) * static_cast<double>(f32(rdram, walk_roll_scale) * w));
    ease(rdram, ctx, record + bigrec::roll_decay, roll, roll_return);
}

}  // namespace game
