// Eye-to-eye sight sweeps of a viewer toward a target, kept for callers in the game data.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "object_access.hpp"
#include "object_records.hpp"
#include "type_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using world_calls::bits;
using world_calls::call_f0;

constexpr std::uint32_t eye_height_factor = 0x800FCF70;  // f64
constexpr std::uint32_t saved_bytes = 80;

// The sweep with the surface profile: two contact words, each naming a surface whose u16 +2
// has the sight-stopping bit.
constexpr std::uint32_t surface_profile = 0x80126E00;
constexpr std::uint32_t first_contact = 0x8012708C;
constexpr std::uint32_t second_contact = 0x801270A4;
constexpr std::uint32_t contact_flags = 0x2;  // u16
constexpr std::uint16_t contact_stops_sight = 0x2;

// The sweep with the object profile and the object that stopped it.
constexpr std::uint32_t object_profile = 0x80126EE0;
constexpr std::uint32_t stopper = 0x80126FF0;
constexpr std::uint32_t stopper_ignored_flags = 0x2001000;

float eye_y(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const float raised = vexo::load_f32(rdram, obj + object::position + 4) + vexo::load_f32(rdram, obj + object::height_offset);
    const double height = static_cast<double>(call_f0(rdram, ctx, util_1361, {obj}));
    return static_cast<float>(static_cast<double>(raised) + vexo::load_f64(rdram, eye_height_factor) * height);
}

// Sweeps the viewer, raised to its eye, toward the target's eye; v0 of the sweep.
std::uint32_t sweep(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t viewer, std::uint32_t target,
                    std::uint32_t profile) {
    std::uint32_t saved[saved_bytes / 4];
    for (std::uint32_t i = 0; i < saved_bytes / 4; ++i) saved[i] = vexo::load_u32(rdram, viewer + 4 * i);
    vexo::store_f32(rdram, viewer + object::position + 4, eye_y(rdram, ctx, viewer));
    Vec3 to = math::load_vec3(rdram, target + object::position);
    to.y = eye_y(rdram, ctx, target);
    const std::uint32_t result = abi::call(rdram, ctx, s0_float_1237, {viewer, bits(to.x), bits(to.y), bits(to.z), profile});
    for (std::uint32_t i = 0; i < saved_bytes / 4; ++i) vexo::store_u32(rdram, viewer + 4 * i, saved[i]);
    return result;
}

bool contact_stops(const std::uint8_t* rdram, std::uint32_t word) {
    const std::uint32_t surface = vexo::load_u32(rdram, word);
    return surface != 0 && (vexo::load_u16(rdram, surface + contact_flags) & contact_stops_sight) != 0;
}

}  // namespace

// a0 viewer, a2 target: v0 1 when a surface that stops sight lies between their eyes.
GAME_FUNCTION(obj_sight_check_a) {
    sweep(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 2), surface_profile);
    vexo::return_s32(ctx, contact_stops(rdram, first_contact) || contact_stops(rdram, second_contact) ? 1 : 0);
}

// a0 viewer, a2 target: v0 the sweep's result, 0 when the target itself or an object whose
// type lets sight through stopped it.
GAME_FUNCTION(obj_sight_check_b) {
    const std::uint32_t target = vexo::arg_u32(ctx, 2);
    std::uint32_t result = sweep(rdram, ctx, vexo::arg_u32(ctx, 0), target, object_profile);
    const std::uint32_t hit = vexo::load_u32(rdram, stopper);
    if (hit == target) result = 0;
    if (hit != 0 && (vexo::load_u32(rdram, object::type_of(rdram, hit) + type_record::flags) & stopper_ignored_flags) != 0) {
        result = 0;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
