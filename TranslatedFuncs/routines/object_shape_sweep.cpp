// A sweep against another object's solid shape: the obstacle's box (or cylinder) grown by the
// moving object's size, tested only on the faces the motion can meet: the bottom when moving
// up, the sides when moving horizontally, the top when moving down. Every test may copy its
// hit into the query, so the nearest face over all of them wins.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "collision_shape_records.hpp"
#include "game/functions.hpp"
#include "sweep_motion.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace q = sweep::query;
namespace hit = sweep::hit;

using sweep::Motion;
using sweep::motion_of;

std::uint32_t face_test(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t query, std::uint32_t face,
                        std::uint32_t corners, std::int32_t kind, MipsFunction builder) {
    vexo::store_u32(rdram, face + hit::kind, static_cast<std::uint32_t>(kind));
    abi::call(rdram, ctx, builder, {face, corners});
    return abi::call(rdram, ctx, sweep_face, {query, face, 1});
}

std::uint32_t box_faces(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t query, std::uint32_t corners,
                        std::uint32_t face) {
    const Motion m = motion_of(rdram, query);
    std::uint32_t met = 0;
    if (m.up) met |= face_test(rdram, ctx, query, face, corners, hit::kind_shape_bottom, coll_box_face_bottom);
    if (m.horizontal) {
        vexo::store_u32(rdram, face + hit::kind, hit::kind_shape_side);
        for (MipsFunction side : {coll_box_face_zmin, coll_box_face_zmax, coll_box_face_xmin, coll_box_face_xmax}) {
            abi::call(rdram, ctx, side, {face, corners});
            met |= abi::call(rdram, ctx, sweep_face, {query, face, 1});
        }
    }
    if (m.down) met |= face_test(rdram, ctx, query, face, corners, hit::kind_shape_top, coll_box_face_top);
    return met;
}

// The cylinder of the obstacle's shape radius grown by the query's body radius around its
// position; the corners give the caps' planes and the side's height range.
std::uint32_t cylinder_faces(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t query, std::uint32_t obstacle,
                             std::uint32_t corners, std::uint32_t face) {
    const std::uint32_t shape = vexo::load_u32(rdram, obstacle + object::type_record) + type_record::shape;
    const float radius = vexo::load_f32(rdram, query + q::shape_b) + vexo::load_f32(rdram, shape + collision_shape::radius);
    const std::uint32_t axis = obstacle + object::position;
    const Motion m = motion_of(rdram, query);
    std::uint32_t met = 0;
    if (m.horizontal) {
        vexo::store_u32(rdram, face + hit::kind, hit::kind_shape_side);
        met |= abi::call(rdram, ctx, sweep_cylinder_side,
                         {query, axis, math::bits(radius), vexo::load_u32(rdram, corners + box_corners::corner(0) + 4),
                          vexo::load_u32(rdram, corners + box_corners::corner(4) + 4), 1, face, 1});
    }
    for (const bool cap_below : {true, false}) {
        if (cap_below ? !m.up : !m.down) continue;
        vexo::store_u32(rdram, face + hit::kind,
                        static_cast<std::uint32_t>(cap_below ? hit::kind_shape_bottom : hit::kind_shape_top));
        abi::call(rdram, ctx, cap_below ? coll_box_face_bottom : coll_box_face_top, {face, corners});
        met |= abi::call(rdram, ctx, sweep_disc_face, {query, face, axis, math::bits(radius), 1});
    }
    return met;
}

}  // namespace

// a0 query, a1 obstacle object: the hits are left in the query.
GAME_FUNCTION(sweep_obj_shape) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t obstacle = vexo::arg_u32(ctx, 1);
    const std::uint32_t filter = vexo::load_u32(rdram, query + q::filter);
    if (filter == sweep::filter::no_object_shapes || vexo::load_s8(rdram, filter + sweep::filter::response) == 0)
        return;
    abi::StackFrame frame(ctx, box_corners::size + hit::size);
    const std::uint32_t corners = frame.at(0);
    const std::uint32_t face = frame.at(box_corners::size);
    abi::call(rdram, ctx, coll_obj_box_corners, {obstacle, corners, query, vexo::load_u32(rdram, query + q::mover)});
    vexo::store_f32(rdram, face + hit::damping, 0.0f);
    vexo::store_u32(rdram, face + hit::response, sweep::response::slide);
    vexo::store_u32(rdram, face + hit::material, 0);
    vexo::store_u32(rdram, face + hit::surface_flags, 0);
    vexo::store_u32(rdram, face + hit::object, obstacle);
    vexo::store_u32(rdram, face + hit::element, 0xFFFFFFFFu);
    const std::uint32_t shape = vexo::load_u32(rdram, obstacle + object::type_record) + type_record::shape;
    switch (vexo::load_u16(rdram, shape + collision_shape::type)) {
    case collision_shape::type_cylinder:
        cylinder_faces(rdram, ctx, query, obstacle, corners, face);
        break;
    case collision_shape::type_box:
        box_faces(rdram, ctx, query, corners, face);
        break;
    default:
        break;
    }
}

// a0 query, a2 box corners, a3 prepared face record: v0 = 1 when any face was hit.
GAME_FUNCTION(sweep_obj_box_faces) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(box_faces(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 2),
                                                              vexo::arg_u32(ctx, 3))));
}

// a0 query, a1 obstacle object, a2 box corners, a3 prepared face record: v0 = 1 when the side
// or a cap was hit.
GAME_FUNCTION(sweep_obj_cylinder_faces) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(cylinder_faces(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1),
                                                                   vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3))));
}

}  // namespace game
