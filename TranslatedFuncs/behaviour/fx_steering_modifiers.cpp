// The two motion modifiers every steered effect element shares: acceleration along its
// direction up to a speed limit, and a sideways wobble on two axes carried in the velocity.

#include <bit>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_steering_records.hpp"
#include "fx_system_records.hpp"
#include "fx_steering_turn.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using math::Vec3;
namespace fs = fx_steering;
namespace el = effect::element;
namespace en = effect::entry;

float short_float(const std::uint8_t* rdram, std::uint32_t addr) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(vexo::load_u16(rdram, addr)) << 16);
}

std::uint32_t entry_table(const std::uint8_t* rdram, std::uint32_t element, std::uint32_t field) {
    return vexo::load_u32(rdram, vexo::load_u32(rdram, element + el::definition) + field);
}

struct WobbleAxis {
    std::uint32_t phase;
    std::uint32_t rate;
    std::uint32_t amplitude;
};
constexpr WobbleAxis wobble_axes[2] = {
    {el::wobble_phases, el::wobble_rates, el::wobble_amplitudes},
    {el::wobble_phases + 4, el::wobble_rates + 4, el::wobble_amplitudes + 4},
};

// The ramp factor: full strength, or age / R during the first R frames.
float wobble_ramp(const std::uint8_t* rdram, std::uint32_t element) {
    const std::int8_t ramp = vexo::load_s8(rdram, entry_table(rdram, element, en::wobble_spread) + en::wobble_ramp);
    const float age = vexo::load_f32(rdram, element + el::age);
    if (ramp != 0 && static_cast<float>(ramp) > age) return age / static_cast<float>(ramp);
    return vexo::load_f32(rdram, fs::wobble::full_ramp);
}

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

Vec3 side_of(Vec3 u, float k) { return {k * u.z, 0.0f, -k * u.x}; }

}  // namespace

// a0 element: the velocity gains the motion table's acceleration along the direction and
// is held to the direction at the speed limit once it passes it.
GAME_FUNCTION(fx_element_accelerate) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const std::uint32_t motion = entry_table(rdram, element, en::motion);
    const float a = short_float(rdram, motion + effect::motion::acceleration);
    if (a == 0.0f) return;
    const Vec3 direction = math::load_vec3(rdram, element + el::direction);
    const Vec3 v = math::load_vec3(rdram, element + el::velocity);
    const Vec3 pushed{v.x + direction.x * a, v.y + direction.y * a, v.z + direction.z * a};
    math::store_vec3(rdram, element + el::velocity, pushed);
    const float speed = fs::length(rdram, ctx, pushed);
    const float limit = short_float(rdram, motion + effect::motion::speed_limit);
    if ((a > 0.0f && limit < speed) || (a < 0.0f && limit > speed))
        math::store_vec3(rdram, element + el::velocity, fs::scale(direction, limit));
}

// a0 element, a1 strength (float bits): each axis moves the element sideways by
// amplitude x sin(phase); the phases advance even with no amplitude.
GAME_FUNCTION(fx_element_wobble) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const float f = wobble_ramp(rdram, element) * math::float_arg(ctx, 1);
    const Vec3 u = math::load_vec3(rdram, element + el::direction);
    const Vec3 sides[2] = {side_of(u, vexo::load_f32(rdram, fs::wobble::side_scale_1)),
                           cross(side_of(u, vexo::load_f32(rdram, fs::wobble::side_scale_2)), u)};
    const float frame_time = vexo::load_f32(rdram, math::frame_time_factor);
    for (std::size_t i = 0; i < 2; ++i) {
        const WobbleAxis& axis = wobble_axes[i];
        const float amplitude = vexo::load_f32(rdram, element + axis.amplitude);
        const float phase = vexo::load_f32(rdram, element + axis.phase);
        const float advanced = phase + f * vexo::load_f32(rdram, element + axis.rate) * frame_time;
        if (!(amplitude > 0.0f)) {
            vexo::store_f32(rdram, element + axis.phase, advanced);
            continue;
        }
        const Vec3 before = fs::scale(sides[i], math::call_sinf(rdram, ctx, phase) * amplitude * f);
        vexo::store_f32(rdram, element + axis.phase, advanced);
        const Vec3 after = fs::scale(sides[i], math::call_sinf(rdram, ctx, advanced) * amplitude * f);
        const Vec3 v = math::load_vec3(rdram, element + el::velocity);
        math::store_vec3(rdram, element + el::velocity,
                         {(v.x - before.x) + after.x, (v.y - before.y) + after.y, (v.z - before.z) + after.z});
    }
}

}  // namespace game
