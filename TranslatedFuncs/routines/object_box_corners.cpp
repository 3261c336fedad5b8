// The eight world-space corners of an object's collision shape, grown by the size of a second
// object whose reference point is then swept against the box as a single point.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "collision_shape_records.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace cs = collision_shape;

constexpr std::uint32_t box_growth_factor = 0x800F8C20;  // f64, times the grown radius
constexpr std::uint32_t size_to_half = 0x800F8C28;       // f32
constexpr std::uint32_t heading_to_half_angle = 0x800F8C2C;  // f32

constexpr std::uint32_t matrix_bytes = 64;

float call_f0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t obj) {
    abi::call(rdram, ctx, function, {obj});
    return vexo::fpr_f32(ctx, 0);
}

}  // namespace

// a0 object B (the shape's owner), a1 corners out, a2 query, a3 object S whose size grows the
// box, or 0. The corners are laid out top face first (c0..c3), each bottom corner under its
// top one; a flat-bottomed shape takes the query's end height less its body height as the
// bottom after the transform.
GAME_FUNCTION(coll_obj_box_corners) {
    const std::uint32_t owner = vexo::arg_u32(ctx, 0);
    const std::uint32_t corners = vexo::arg_u32(ctx, 1);
    const std::uint32_t query = vexo::arg_u32(ctx, 2);
    const std::uint32_t grower = vexo::arg_u32(ctx, 3);
    const std::uint32_t shape = vexo::load_u32(rdram, owner + object::type_record) + type_record::shape;

    float grown_radius = 0.0f, sunk_base = 0.0f, raised = 0.0f;
    if (grower != 0) {
        grown_radius = call_f0(rdram, ctx, util_float_1362, grower);
        sunk_base = call_f0(rdram, ctx, util_1361, grower);
        raised = call_f0(rdram, ctx, obj_kind_value, grower);
    }

    float hx, hz;
    if (vexo::load_u16(rdram, shape + cs::type) == cs::type_cylinder) {
        hx = hz = vexo::load_f32(rdram, shape + cs::radius) + grown_radius;
    } else {
        const float k = vexo::load_f32(rdram, size_to_half);
        const double growth = vexo::load_f64(rdram, box_growth_factor) * static_cast<double>(grown_radius);
        hx = static_cast<float>(static_cast<double>(vexo::load_f32(rdram, shape + cs::size_x) * k) + growth);
        hz = static_cast<float>(static_cast<double>(vexo::load_f32(rdram, shape + cs::size_z) * k) + growth);
    }
    const float below = raised - sunk_base;
    const float above = vexo::load_f32(rdram, shape + cs::height) + raised;
    const float cx = vexo::load_f32(rdram, shape + cs::centre_x);
    const float base = vexo::load_f32(rdram, shape + cs::base_y);
    const float cz = vexo::load_f32(rdram, shape + cs::centre_z);
    const float x0 = cx - hx, x1 = cx + hx;
    const float y0 = base + below, y1 = base + above;
    const float z0 = cz - hz, z1 = cz + hz;
    const math::Vec3 box[box_corners::count] = {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0},
                                                {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}};
    for (std::uint32_t i = 0; i < box_corners::count; ++i)
        math::store_vec3(rdram, corners + box_corners::corner(i), box[i]);

    // Tilt about x first, then the heading turned into a quaternion and applied after the
    // orientation, then the position.
    abi::StackFrame frame(ctx, 4 * matrix_bytes + 2 * math::quat_bytes);
    const std::uint32_t tilt = frame.at(0);
    const std::uint32_t rotation = frame.at(matrix_bytes);
    const std::uint32_t transform = frame.at(2 * matrix_bytes);
    const std::uint32_t heading_quat = frame.at(4 * matrix_bytes);
    const std::uint32_t turned = frame.at(4 * matrix_bytes + math::quat_bytes);
    abi::call(rdram, ctx, math_mtx_rot_x, {tilt, vexo::load_u32(rdram, owner + object::tilt)});
    const float half = vexo::load_f32(rdram, heading_to_half_angle) * vexo::load_f32(rdram, owner + object::heading);
    const float sine = math::call_sinf(rdram, ctx, half);
    vexo::store_f32(rdram, math::half_angle_sine, sine);
    const float cosine = math::call_cosf(rdram, ctx, half);
    vexo::store_f32(rdram, heading_quat, 0.0f);
    vexo::store_f32(rdram, heading_quat + 4, sine);
    vexo::store_f32(rdram, heading_quat + 8, 0.0f);
    vexo::store_f32(rdram, heading_quat + 12, cosine);
    abi::call(rdram, ctx, math_quat_mul, {turned, heading_quat, owner + object::orientation});
    abi::call(rdram, ctx, math_quat_to_mtx, {turned, rotation});
    abi::call(rdram, ctx, math_mtx_build_b, {transform, tilt, rotation});
    abi::call(rdram, ctx, math_mtx_translate,
              {transform, vexo::load_u32(rdram, owner + object::position), vexo::load_u32(rdram, owner + object::position + 4),
               vexo::load_u32(rdram, owner + object::position + 8)});
    abi::call(rdram, ctx, math_mtx_xform_points, {transform, corners, corners, box_corners::count});

    if ((vexo::load_u32(rdram, shape + cs::flags) & cs::flag_flat_bottom) != 0) {
        const float bottom = vexo::load_f32(rdram, query + sweep::query::end + 4) -
                             vexo::load_f32(rdram, query + sweep::query::shape_c);
        for (std::uint32_t i = 4; i < box_corners::count; ++i)
            vexo::store_f32(rdram, corners + box_corners::corner(i) + 4, bottom);
    }
}

}  // namespace game
