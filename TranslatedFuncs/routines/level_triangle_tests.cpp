// Level triangles against a sweep: a triangle of a model's display list, turned into a world
// space contact and classified by its model's class code and its slope, and the floor
// triangle of the region the mover stands in.

#include "../world/world_records.hpp"
#include "../math/game_math.hpp"
#include "../scene/cell_block_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "level_surfaces.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;
namespace q = sweep::query;
namespace hit = sweep::hit;
namespace lv = sweep::level;
namespace fl = sweep::filter;

// Alias of the world record that sweep_scene_tri passes to scene_rec136_get when it looks up the
// region of the floor triangle.
constexpr std::uint32_t world_record = world::record;
// Length the display-list triangle normal is scaled to. A zero-length cross product is left
// unscaled.
constexpr std::uint32_t normal_length = 0x800F8C44;       // f32
// Normal-y limits for display-list triangles, read through SurfaceTests: a normal whose y
// magnitude stays below the limit for its facing counts as a wall.
constexpr std::uint32_t dlist_wall_below = 0x800F8C48;    // f32
constexpr std::uint32_t dlist_wall_above = 0x800F8C4C;    // f32
// A region floor triangle is tested only when its normal y is strictly above this value.
constexpr std::uint32_t region_floor_min_ny = 0x800F8C80; // f32

// Kind codes stored at hit::kind. kind_special_first is held only while the first segment test of
// a special surface runs, and kind_special then replaces it.
constexpr std::int32_t kind_floor = 1;
constexpr std::int32_t kind_ceiling = 2;
constexpr std::int32_t kind_wall = 3;
constexpr std::int32_t kind_wall_no_step = 4;
constexpr std::int32_t kind_special = 5;
constexpr std::int32_t kind_special_first = 6;

// Display-list cache entry fields.
constexpr std::uint32_t entry_source = 0x1C;

// Region triangle and region record fields.
constexpr std::uint32_t triangle_vertices = 0x04;  // three vertex record addresses
// A region vertex's y comes from vertex_height, raised by the query's wall height. x and z are
// copied unchanged.
constexpr std::uint32_t vertex_x = 0x00, vertex_z = 0x08, vertex_height = 0x0C;
constexpr std::uint32_t region_flags = 0x48;
constexpr std::uint32_t region_flags_b = 0x56;  // u16
// If the flags word has this bit the material is 7, and it wins over the u16 bit, which gives 8.
// With neither bit the material is 1.
constexpr std::uint32_t region_class_7 = 0x400000;
constexpr std::uint16_t region_class_8 = 0x80;

std::uint32_t filter_of(const std::uint8_t* rdram, std::uint32_t query) { return load_u32(rdram, query + q::filter); }

// Writes all three response fields of a contact at once, so each path has kind, damping and
// response in place before any test reads the contact.
void set_response(std::uint8_t* rdram, std::uint32_t contact, std::int32_t kind, float damping, std::int32_t response) {
    store_u32(rdram, contact + hit::kind, static_cast<std::uint32_t>(kind));
    store_f32(rdram, contact + hit::damping, damping);
    store_u32(rdram, contact + hit::response, static_cast<std::uint32_t>(response));
}

// Runs the surface's sphere test for radius r at the vec3 stored at offset, always with copy flag
// 1, and returns its v0.
std::uint32_t sphere_call(std::uint8_t* rdram, MipsContext* ctx, const sweep::SurfaceTests& tests, std::uint32_t query,
                          std::uint32_t offset, float r, std::uint32_t contact) {
    return abi::call(rdram, ctx, tests.sphere_test, {query, offset, math::bits(r), contact, 1});
}

}  // namespace

// Classifies the contact from the context's class code and the normal's y, and fills in kind,
// damping and response. It then runs one segment test, one sphere test or a column of sphere
// tests. It returns the v0 of the last test called, or 0 when a special surface is filtered out or
// no sphere of the column runs.
std::uint32_t sweep::test_level_surface(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t context,
                                        std::uint32_t contact, const SurfaceTests& tests) {
    const std::uint32_t query = load_u32(rdram, context + lv::query);
    const std::uint32_t filter = filter_of(rdram, query);
    const std::uint32_t bits = load_u32(rdram, filter + fl::bits);
    const auto code = static_cast<std::int32_t>(load_u32(rdram, context + lv::class_code));
    // Second component of the contact normal, its y.
    const float ny = load_f32(rdram, contact + hit::normal + 4);

    std::int32_t kind;
    if (lv::special_class(code)) {
        // Special surfaces are not met while the pass tests the region triangle.
        if ((bits & fl::special_surfaces) == 0 || (bits & fl::test_scene_triangles) != 0) return 0;
        // Before the segment test the contact is marked kind_special_first, with the filter's
        // special damping and a pass-through response. Kind and response are rewritten only after
        // that test.
        set_response(rdram, contact, kind_special_first, load_f32(rdram, filter + fl::special_damping),
                     static_cast<std::int32_t>(response::pass_through));
        abi::call(rdram, ctx, tests.segment_test, {query, contact, 1});
        kind = kind_special;
        store_u32(rdram, contact + hit::kind, static_cast<std::uint32_t>(kind));
        // Pass-through when the filter's special_pass_through bit is set, otherwise the filter's
        // signed response_c byte.
        const std::int32_t response = (bits & fl::special_pass_through) != 0
                                          ? static_cast<std::int32_t>(response::pass_through)
                                          : vexo::load_s8(rdram, filter + fl::response_c);
        store_u32(rdram, contact + hit::response, static_cast<std::uint32_t>(response));
        // Only a special surface with a non-zero normal y is raised. Each vertex y gains the
        // query's wall height after the segment test has run, so only the later sphere test sees
        // the raised triangle.
        if (ny != 0.0f) {
            const float raise = load_f32(rdram, query + q::wall_height);
            for (std::uint32_t k = 0; k < 3; ++k) {
                const std::uint32_t y = contact + hit::vertex(k) + 4;
                store_f32(rdram, y, load_f32(rdram, y) + raise);
            }
        }
    } else {
        // Example: ny -0.2 is a wall when 0.2 is below the facing-down limit, and ny 0.2 is a wall
        // when it is below the facing-up limit. A NaN ny fails both and becomes a floor.
        const bool wall = ny < 0.0f ? -ny < load_f32(rdram, tests.wall_limit_facing_down)
                                    : ny >= 0.0f && ny < load_f32(rdram, tests.wall_limit_facing_up);
        if (wall) {
            // A wall takes the no-step kind only when the query's move flags lack plain_walls and
            // the context's surface flags carry surface_no_step.
            const bool no_step = (load_u32(rdram, query + q::move_flags) & q::plain_walls) == 0 &&
                                 (load_u32(rdram, context + lv::surface_flags) & hit::surface_no_step) != 0;
            kind = no_step ? kind_wall_no_step : kind_wall;
            // Walls take zero damping and the filter's response_b byte. Floors and ceilings take
            // its friction and its response_c byte.
            set_response(rdram, contact, kind, 0.0f, vexo::load_s8(rdram, filter + fl::response_b));
        } else {
            kind = ny < 0.0f ? kind_ceiling : kind_floor;
            set_response(rdram, contact, kind, load_f32(rdram, filter + fl::friction),
                         vexo::load_s8(rdram, filter + fl::response_c));
        }
    }

    // shape_a serves as the sphere radius. When shape_b is zero as well, the query is tested as a
    // plain segment.
    const float r = load_f32(rdram, query + q::shape_a);
    // A special surface gets a single sphere test with no offset, whatever the context's sphere
    // count.
    if (kind == kind_special || kind == kind_special_first) return sphere_call(rdram, ctx, tests, query, 0, r, contact);
    if (r == 0.0f && load_f32(rdram, query + q::shape_b) == 0.0f)
        return abi::call(rdram, ctx, tests.segment_test, {query, contact, 1});

    // The column from its lowest sphere up: the lowest meets no ceiling, the highest no floor,
    // the ones between only walls.
    abi::StackFrame frame(ctx, math::vec3_bytes);
    // The offset starts one radius up and climbs by the context's spacing after every sphere,
    // whether that sphere was tested or skipped.
    const std::uint32_t offset = frame.at(0);
    math::store_vec3(rdram, offset, {0.0f, r, 0.0f});
    const auto n = static_cast<std::int32_t>(load_u32(rdram, context + lv::sphere_count));
    const float spacing = load_f32(rdram, context + lv::sphere_spacing);
    std::uint32_t result = 0;
    // Example: n = 3, r = 2, spacing 5 puts k = 2 at y 2, k = 1 at 7 and k = 0 at 12. A floor
    // skips only k = 0, a ceiling only k = 2, and both skip k = 1. With n = 1 the single sphere
    // skips only ceilings. With n of 0 or less nothing runs and 0 is returned.
    for (std::int32_t k = n - 1; k >= 0; --k) {
        const bool skipped = k == n - 1 ? kind == kind_ceiling
                             : k == 0   ? kind == kind_floor
                                        : kind == kind_floor || kind == kind_ceiling;
        // result keeps only the v0 of the last sphere that ran.
        if (!skipped) result = sphere_call(rdram, ctx, tests, query, offset, r, contact);
        store_f32(rdram, offset + 4, load_f32(rdram, offset + 4) + spacing);
    }
    return result;
}

// a0 level sweep context, a1 three cache entries: v0 = the result of the last test called.
GAME_FUNCTION(sweep_dlist_tri) {
    // a1 addresses three words, each the address of a cache entry whose first two floats feed the
    // winding check.
    const std::uint32_t context = vexo::arg_u32(ctx, 0);
    const std::uint32_t triangle = vexo::arg_u32(ctx, 1);
    std::uint32_t entries[3];
    for (std::uint32_t k = 0; k < 3; ++k) entries[k] = load_u32(rdram, triangle + 4 * k);
    // Example: entries at (0,0), (1,0), (0,1) give 1·1 − 0·(−1) = 1 and are rejected. The reverse
    // order (0,0), (0,1), (1,0) gives 0·(−1) − 1·1 = −1 and goes on.
    const auto x = [&](int k) { return load_f32(rdram, entries[k]); };
    const auto y = [&](int k) { return load_f32(rdram, entries[k] + 4); };
    // Facing away from the sweep, or seen edge-on.
    if ((x(1) - x(0)) * (y(2) - y(1)) - (y(1) - y(0)) * (x(2) - x(1)) >= 0.0f) {
        vexo::return_s32(ctx, 0);
        return;
    }

    const std::uint32_t element = load_u32(rdram, context + lv::element);
    // One frame holds the contact record (hit::size plus a spare word) and, after it, the vec3
    // that each source point is widened into.
    abi::StackFrame frame(ctx, hit::size + 4 + math::vec3_bytes);
    const std::uint32_t contact = frame.at(0);
    const std::uint32_t source = frame.at(hit::size + 4);
    for (std::uint32_t k = 0; k < 3; ++k) {
        // Each entry's source field addresses three s16 model-space coordinates. They are turned
        // into floats and placed by the element's world matrix into vertex k of the contact.
        const std::uint32_t from = load_u32(rdram, entries[k] + entry_source);
        math::store_vec3(rdram, source,
                         {static_cast<float>(vexo::load_s16(rdram, from)), static_cast<float>(vexo::load_s16(rdram, from + 2)),
                          static_cast<float>(vexo::load_s16(rdram, from + 4))});
        abi::call(rdram, ctx, math_mtx_xform_point, {element + cells::model::world_matrix, source, contact + hit::vertex(k)});
    }

    const Vec3 v0 = math::load_vec3(rdram, contact + hit::vertex(0));
    const Vec3 v1 = math::load_vec3(rdram, contact + hit::vertex(1));
    const Vec3 v2 = math::load_vec3(rdram, contact + hit::vertex(2));
    const Vec3 a{v2.x - v1.x, v2.y - v1.y, v2.z - v1.z};
    const Vec3 b{v1.x - v0.x, v1.y - v0.y, v1.z - v0.z};
    // The normal is (v2−v1) × (v1−v0), scaled so that its length equals normal_length.
    Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const float length = math::call_sqrtf(rdram, ctx, (n.x * n.x + n.y * n.y) + n.z * n.z);
    if (length != 0.0f) {
        const float k = load_f32(rdram, normal_length) / length;
        n = {n.x * k, n.y * k, n.z * k};
    }
    math::store_vec3(rdram, contact + hit::normal, n);
    // No element index is set. The object is the model element itself and the material is the
    // context's class code.
    store_u32(rdram, contact + hit::element, 0xFFFFFFFFu);
    store_u32(rdram, contact + hit::object, element);
    store_u32(rdram, contact + hit::material, load_u32(rdram, context + lv::class_code));
    store_u32(rdram, contact + hit::surface_flags, load_u32(rdram, context + lv::surface_flags));
    store_u32(rdram, contact + hit::vertex_count, 3);

    // Display-list triangles use their own wall limits, with sweep_face as the segment test and
    // sweep_sphere_face as the sphere test.
    const sweep::SurfaceTests tests{dlist_wall_below, dlist_wall_above, sweep_face, sweep_sphere_face};
    vexo::return_s32(ctx, static_cast<std::int32_t>(sweep::test_level_surface(rdram, ctx, context, contact, tests)));
}

// a0 query: the floor triangle of the mover's region, when it is floor-like.
GAME_FUNCTION(sweep_scene_tri) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    // With no floor triangle, or no region for it, the function returns without testing.
    const std::uint32_t triangle = load_u32(rdram, query + q::floor_triangle);
    if (triangle == 0) return;
    const std::uint32_t region = abi::call(rdram, ctx, scene_rec136_get, {world_record, triangle});
    if (region == 0) return;
    const std::uint32_t filter = filter_of(rdram, query);
    const std::uint32_t bits = load_u32(rdram, filter + fl::bits);
    // Goes on only when the filter wants special surfaces and does not pass through them.
    if ((bits & fl::special_surfaces) == 0 || (bits & fl::special_pass_through) != 0) return;

    abi::StackFrame frame(ctx, hit::size + 4);
    const std::uint32_t contact = frame.at(0);
    store_u32(rdram, contact + hit::vertex_count, 3);
    const float raise = load_f32(rdram, query + q::wall_height);
    // Vertex j goes to slot 2 − j, so the contact lists the region triangle's vertices in reverse
    // order.
    for (std::uint32_t j = 0; j < 3; ++j) {
        const std::uint32_t v = load_u32(rdram, triangle + triangle_vertices + 4 * j);
        math::store_vec3(rdram, contact + hit::vertex(2 - j),
                         {load_f32(rdram, v + vertex_x), raise + load_f32(rdram, v + vertex_height),
                          load_f32(rdram, v + vertex_z)});
    }
    // coll_face_normal works from the vertices just written. The negated comparison also rejects a
    // NaN y.
    abi::call(rdram, ctx, coll_face_normal, {contact});
    if (!(load_f32(rdram, contact + hit::normal + 4) > load_f32(rdram, region_floor_min_ny))) return;

    set_response(rdram, contact, kind_special, load_f32(rdram, filter + fl::special_damping),
                 vexo::load_s8(rdram, filter + fl::response_c));
    const std::uint32_t material = (load_u32(rdram, region + region_flags) & region_class_7) != 0   ? 7u
                                   : (vexo::load_u16(rdram, region + region_flags_b) & region_class_8) != 0 ? 8u
                                                                                                         : 1u;
    store_u32(rdram, contact + hit::material, material);
    store_u32(rdram, contact + hit::surface_flags, 0);
    store_u32(rdram, contact + hit::object, 0);
    store_u32(rdram, contact + hit::element, 0xFFFFFFFFu);
    // A region floor is tested only as a segment, with copy flag 1, and never with spheres.
    abi::call(rdram, ctx, sweep_face, {query, contact, 1});
}

}  // namespace game
