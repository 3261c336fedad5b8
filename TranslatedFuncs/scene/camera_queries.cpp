// Small queries on a camera record: the large record that owns it, its eye point and the
// distance from its eye to a point.

#include "../math/game_math.hpp"
#include "../world/large_records.hpp"
#include "camera_queries.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

std::uint32_t scene::camera_owner(const std::uint8_t* rdram, std::uint32_t camera) {
    std::uint32_t record = vexo::load_u32(rdram, bigrec::list_head);
    while (record != 0 && vexo::load_u32(rdram, record + bigrec::view) != camera) {
        record = vexo::load_u32(rdram, record + bigrec::next_player);
    }
    return record;
}

// a0 camera: v0 the first large record of the list whose camera word is a0, else 0.
GAME_FUNCTION(bigrec_find_by_camera) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(scene::camera_owner(rdram, vexo::arg_u32(ctx, 0))));
}

// a0 out address, a1 camera: copies the first frustum point (the eye); v0 = a0.
GAME_FUNCTION(vec3_set_from_obj) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    math::store_vec3(rdram, out, math::load_vec3(rdram, camera + camera::frustum_points));
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

// a0 record, a1 point: f0 the distance from the record's eye at +0x128 to the point.
GAME_FUNCTION(view_point_distance) {
    const math::Vec3 eye = math::load_vec3(rdram, vexo::arg_u32(ctx, 0) + camera::eye);
    const math::Vec3 point = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const float dx = point.x - eye.x;
    const float dy = point.y - eye.y;
    const float dz = point.z - eye.z;
    math::return_f32(ctx, math::call_sqrtf(rdram, ctx, dx * dx + dy * dy + dz * dz));
}

}  // namespace game
