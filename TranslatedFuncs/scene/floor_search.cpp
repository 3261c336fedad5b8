// The floor triangle under a point: the groups whose rectangle holds the point in x and z
// are searched; the triangle nearest in height wins, and a volume triangle whose two
// heights enclose the point is taken at once. A filter record may refuse the winner.

#include <cmath>
#include <cstdint>

#include "floor_search.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t startup_done = 0x80104EAC;  // no search before the world is set up
constexpr std::uint32_t filter_allows_kind = 0x10;
constexpr std::uint32_t filter_allows_flagged = 0x400000;

bool outside_rectangle(const std::uint8_t* rdram, std::uint32_t group, float x, float z) {
    return x < vexo::load_f32(rdram, group + level::cell::min_x) || x > vexo::load_f32(rdram, group + level::cell::max_x) ||
           z < vexo::load_f32(rdram, group + level::cell::min_z) || z > vexo::load_f32(rdram, group + level::cell::max_z);
}

std::uint32_t filtered(const std::uint8_t* rdram, std::uint32_t best, std::uint32_t filter, std::uint32_t fallback) {
    const std::uint32_t rules = vexo::load_u32(rdram, filter);
    const std::uint32_t kind = vexo::load_u32(rdram, best) & floor::surface_kind_bits;
    if ((rules & filter_allows_kind) == 0 && kind == floor::surface_kind_filtered) return fallback;
    if ((floor::flags(rdram, best) & floor::flag_filtered) != 0 && (rules & filter_allows_flagged) == 0) return fallback;
    return best;
}

}  // namespace

// a0 world record, a1 point, a2 filter record or 0, a3 fallback: v0 the triangle, the
// fallback when the filter refuses it, or 0.
GAME_FUNCTION(scene_helper_a) {
    if (vexo::load_u32(rdram, startup_done) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const math::Vec3 p = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const std::uint32_t filter = vexo::arg_u32(ctx, 2);
    const std::uint32_t fallback = vexo::arg_u32(ctx, 3);
    const std::uint32_t block = vexo::load_u32(rdram, world + level::world::collision_block);
    const std::uint32_t groups = abi::call(rdram, ctx, chunk_ptr, {block, level::collision_block::cells});
    const std::uint32_t triangles = abi::call(rdram, ctx, chunk_ptr, {block, level::collision_block::triangles}) +
                                    level::collision_block::chunk_header;

    std::uint32_t best = 0;
    float best_distance = 0.0f;
    std::uint32_t index = 0;
    const std::int32_t group_count = vexo::load_s32(rdram, groups + level::cell::count);
    for (std::int32_t g = 0; g < group_count; ++g) {
        const std::uint32_t group = groups + level::cell::first + level::cell::size * static_cast<std::uint32_t>(g);
        const std::int32_t count = vexo::load_s32(rdram, group + level::cell::triangles);
        if (outside_rectangle(rdram, group, p.x, p.z)) {
            index += static_cast<std::uint32_t>(count);
            continue;
        }
        for (std::int32_t t = 0; t < count; ++t, ++index) {
            const std::uint32_t tri = triangles + coll::tri::size * index;
            if (!floor::contains_xz(rdram, ctx, tri, p.x, p.z)) continue;
            const float h = floor::lower_height(rdram, ctx, tri, p.x, p.z);
            if ((floor::flags(rdram, tri) & floor::flag_volume) == 0) {
                const float d = std::fabs(p.y - h);
                if (best == 0 || d < best_distance) {
                    best = tri;
                    best_distance = d;
                }
            } else if (h <= p.y && p.y <= floor::upper_height(rdram, ctx, tri, p.x, p.z)) {
                vexo::return_s32(ctx, static_cast<std::int32_t>(tri));
                return;
            }
        }
    }
    const std::uint32_t found = filter == 0 || best == 0 ? best : filtered(rdram, best, filter, fallback);
    vexo::return_s32(ctx, static_cast<std::int32_t>(found));
}

}  // namespace game
