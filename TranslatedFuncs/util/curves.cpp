// Timed curves: a sampled curve run over its length in time, or a random value held for
// a period. The step divides by the rate that the game keeps current.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::load_f32;
using vexo::load_f64;

namespace {

// Timed curve record (owned by the caller).
namespace curve {
inline constexpr std::uint32_t description = 0x00;  // u32
inline constexpr std::uint32_t time = 0x04;         // f32: running time (mode 0) or countdown (mode 1)
inline constexpr std::uint32_t value = 0x08;        // f32: current random value (mode 1)
}  // namespace curve

// Curve description (game data).
namespace description {
inline constexpr std::uint32_t mode = 0x00;     // s32
inline constexpr std::uint32_t period = 0x04;   // f32, mode 1
inline constexpr std::uint32_t samples = 0x04;  // u8[], mode 0
inline constexpr std::uint32_t lower = 0x08;    // u8, mode 1
inline constexpr std::uint32_t upper = 0x09;    // u8, mode 1
inline constexpr std::uint32_t length = 0x14;   // f32, mode 0
}  // namespace description

constexpr std::int32_t mode_sampled = 0;
constexpr std::int32_t mode_random_hold = 1;

constexpr std::uint32_t rate_word = 0x8013D8B0;       // f32
constexpr std::uint32_t time_step = 0x800F9C30;       // f64
constexpr std::uint32_t countdown_step = 0x800F9C38;  // f64
constexpr std::uint32_t bound_unit = 0x800F9C40;      // f64
constexpr std::uint32_t index_scale = 0x800F9C48;     // f32
constexpr std::uint32_t sample_scale = 0x800F9C50;    // f64

std::uint32_t description_of(const std::uint8_t* rdram, std::uint32_t record) {
    return vexo::load_u32(rdram, record + curve::description);
}

float random_between(std::uint8_t* rdram, MipsContext* ctx, float lower, float upper) {
    vexo::set_fpr_f32(ctx, 12, lower);
    vexo::set_fpr_f32(ctx, 14, upper);
    game::math_rand_range(rdram, ctx);
    return vexo::fpr_f32(ctx, 0);
}

}  // namespace

// Mode 0: advances the time; 1 once it reached the curve's length. Mode 1: counts down
// and draws a new value when the period is over. The step is computed in double.
GAME_FUNCTION(util_curve_step) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t desc = description_of(rdram, record);
    const double rate = load_f32(rdram, rate_word);
    std::int32_t ended = 0;
    switch (vexo::load_s32(rdram, desc + description::mode)) {
        case mode_sampled: {
            const auto time =
                static_cast<float>(load_f32(rdram, record + curve::time) + load_f64(rdram, time_step) / rate);
            vexo::store_f32(rdram, record + curve::time, time);
            ended = time >= load_f32(rdram, desc + description::length) ? 1 : 0;
            break;
        }
        case mode_random_hold: {
            auto countdown =
                static_cast<float>(load_f32(rdram, record + curve::time) - load_f64(rdram, countdown_step) / rate);
            if (countdown <= 0.0f) {
                countdown = countdown + load_f32(rdram, desc + description::period);
                vexo::store_f32(rdram, record + curve::time, countdown);
                const double unit = load_f64(rdram, bound_unit);
                const auto lower = static_cast<float>(vexo::load_u8(rdram, desc + description::lower) * unit);
                const auto upper = static_cast<float>(vexo::load_u8(rdram, desc + description::upper) * unit);
                vexo::store_f32(rdram, record + curve::value, random_between(rdram, ctx, lower, upper));
            } else {
                vexo::store_f32(rdram, record + curve::time, countdown);
            }
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, ended);
}

// The curve's current value; a sampled curve's index is not bounded (the caller keeps
// the time below the length).
GAME_FUNCTION(util_curve_value) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t desc = description_of(rdram, record);
    float value = 0.0f;
    switch (vexo::load_s32(rdram, desc + description::mode)) {
        case mode_sampled: {
            const float position = load_f32(rdram, record + curve::time) * load_f32(rdram, index_scale);
            const std::int32_t index = abi::truncate_to_s32(position / load_f32(rdram, desc + description::length));
            const std::uint8_t sample = vexo::load_u8(rdram, desc + description::samples + static_cast<std::uint32_t>(index));
            value = static_cast<float>(sample * load_f64(rdram, sample_scale));
            break;
        }
        case mode_random_hold:
            value = load_f32(rdram, record + curve::value);
            break;
        default:
            break;
    }
    vexo::set_fpr_f32(ctx, 0, value);
}

}  // namespace game
