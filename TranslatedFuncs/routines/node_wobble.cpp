// The periodic sway of a model node: the node matrix turns about its own origin by an angle
// and about an axis that follow a 120-step table indexed by the frame counter. The node's
// flags byte picks the kind of sway and its phase group; the object's address spreads the
// phases of different objects.

#include "../math/game_math.hpp"
#include "../math/matrix_layout.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "node_sway.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;

constexpr std::uint32_t frame_counter = 0x80104E68;
constexpr std::uint32_t sway_table = 0x80102C58;  // f32 x 120
constexpr std::uint32_t sway_steps = 120;
constexpr std::uint32_t axis_fixed = 0x800F8FE8;
constexpr std::uint32_t centre_kind2 = 0x800F8FEC;
constexpr std::uint32_t centre_kind82 = 0x800F8FF0;
constexpr std::uint32_t centre_kind40 = 0x800F8FF4;
constexpr std::uint32_t centre_kind1 = 0x800F8FF8;
constexpr std::uint32_t angle_factor_kind1 = 0x800F8FFC;
constexpr std::uint32_t axis_length = 0x800F9000;

// Node flags: the kind bits, the phase group and the bit that drops the fixed offset.
constexpr std::uint32_t kind_bits = 0xC3;
constexpr std::uint32_t phase_group_bits = 0x38;
constexpr std::uint32_t no_offset_bit = 0x04;
constexpr std::uint32_t phase_group_steps = 50;
constexpr std::uint32_t address_steps = 113;
constexpr std::uint32_t fixed_offset = 40;

}  // namespace

namespace pose {

void turn_about_origin(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, float angle, math::Vec3 axis) {
    const math::Vec3 pivot = math::load_vec3(rdram, m + math::element(3, 0));
    abi::StackFrame frame(ctx, 2 * math::matrix_bytes);
    const std::uint32_t moved = frame.at(0);
    const std::uint32_t rotation = frame.at(math::matrix_bytes);
    abi::call(rdram, ctx, math_mtx_copy, {moved, m});
    abi::call(rdram, ctx, math_mtx_translate, {moved, math::bits(-pivot.x), math::bits(-pivot.y), math::bits(-pivot.z)});
    abi::call(rdram, ctx, math_mtx_rot_axis,
              {rotation, math::bits(angle), math::bits(axis.x), math::bits(axis.y), math::bits(axis.z)});
    abi::call(rdram, ctx, math_mtx_build_b, {m, moved, rotation});
    abi::call(rdram, ctx, math_mtx_translate, {m, math::bits(pivot.x), math::bits(pivot.y), math::bits(pivot.z)});
}

}  // namespace pose

// a0 object, a1 node flags byte, a2 node float matrix: the matrix swayed in place.
GAME_FUNCTION(obj_node_wobble) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t g = vexo::arg_u32(ctx, 1);
    const std::uint32_t m = vexo::arg_u32(ctx, 2);

    std::uint32_t phase = vexo::load_u32(rdram, frame_counter) + phase_group_steps * (g & phase_group_bits) +
                          (obj & 0xFFFF) / address_steps;
    if ((g & no_offset_bit) == 0) phase += fixed_offset;
    const auto table = [&](std::uint32_t i) { return load_f32(rdram, sway_table + 4 * ((phase + i) % sway_steps)); };

    const float c0 = load_f32(rdram, axis_fixed);
    Vec3 axis{0.0f, c0, 0.0f};
    float angle = 0.0f;
    switch (g & kind_bits) {
    case 0x02:
        axis = {0.0f, table(12), c0};
        angle = table(0) - load_f32(rdram, centre_kind2);
        break;
    case 0x40: {
        axis = {table(12), table(42), table(110)};
        const float d = table(30) - load_f32(rdram, centre_kind40);
        angle = d + d;
        break;
    }
    case 0x82: {
        axis = {c0, table(12), 0.0f};
        const float d = table(0) - load_f32(rdram, centre_kind82);
        angle = d + d;
        break;
    }
    case 0x01:
        angle = (table(70) - load_f32(rdram, centre_kind1)) * load_f32(rdram, angle_factor_kind1);
        break;
    default:
        return;
    }

    const float length = math::call_sqrtf(rdram, ctx, ((axis.x * axis.x) + (axis.y * axis.y)) + (axis.z * axis.z));
    if (length != 0.0f) {
        const float k = load_f32(rdram, axis_length) / length;
        axis = {axis.x * k, axis.y * k, axis.z * k};
    }
    pose::turn_about_origin(rdram, ctx, m, angle, axis);
}

}  // namespace game
