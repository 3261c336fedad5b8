// A level model's collision mesh against a sweep: whether the model collides with this query
// at all, then its face groups and faces with sphere and plane pre-tests, each face that
// passes classified and handed to the mesh family of the face tests.

#include "../math/game_math.hpp"
#include "../scene/cell_block_records.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "collision_mesh_records.hpp"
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

// Rewritten with the query's shape_a at the start of every sweep_mesh_groups call, so it holds the
// radius of the query whose mesh is being swept.
constexpr std::uint32_t sphere_radius_out = 0x801273F0;  // f32, read by the mesh face tests
// Rewritten for each group before that group's pre-tests, so a group that is then skipped still
// leaves its plane here.
constexpr std::uint32_t group_plane_out = 0x80127400;    // f32, read by the mesh face tests
// A mask word: a face whose material word shares any bit with it never reaches the face test.
constexpr std::uint32_t skipped_materials = 0x80102B88;
// Any nonzero value lets every type past the collide check.
constexpr std::uint32_t collide_all_types = 0x8015B088;  // f32: 0 leaves out types without flag 0x100
constexpr std::uint32_t game_mode = game_state::state_mode;
// Passed to obj_get_34 only while the game mode word is 0; in other modes no player is fetched and
// the mode checks are skipped.
constexpr std::uint32_t player_list = 0x80164770;
// Together with mesh_wall_above, handed to test_level_surface by sweep_mesh_face.
constexpr std::uint32_t mesh_wall_below = 0x800F8C50;    // f32
constexpr std::uint32_t mesh_wall_above = 0x800F8C54;    // f32

// Level type record: flags word +4 and its byte +5.
constexpr std::uint32_t type_flags = 0x04;
// Read as a single byte and tested against type_marked, apart from the flags word.
constexpr std::uint32_t type_flags_byte = 0x05;
constexpr std::uint32_t type_collides = 0x100;
constexpr std::uint32_t type_skipped_by_filter = 0x2000000;
constexpr std::uint8_t type_marked = 0x10;
constexpr std::uint32_t type_solid_in_mode_1 = 0x800000;
constexpr std::uint32_t type_solid_in_mode_2 = 0x1000000;
// Only modes 1 and 2 demand a type bit; any other mode value lets the type through.
constexpr std::uint32_t player_mode = 0x6E0;  // u8

// The grouping (x + y) + z fixes the float rounding order.
float dot(Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

// The sphere of radius g about c against the query's swept bounds, the top raised by h.
bool sphere_near(const std::uint8_t* rdram, std::uint32_t query, Vec3 c, float g, float h) {
    const Vec3 lo = math::load_vec3(rdram, query + q::bounds_min);
    const Vec3 hi = math::load_vec3(rdram, query + q::bounds_max);
    return c.x - g < hi.x && c.x + g > lo.x && c.y - g < hi.y + h && c.y + g > lo.y && c.z - g < hi.z &&
           c.z + g > lo.z;
}

}  // namespace

// a0 level sweep context: the element's collision mesh, when the element collides with this
// query.
GAME_FUNCTION(sweep_elem_mesh) {
    const std::uint32_t context = vexo::arg_u32(ctx, 0);
    const std::uint32_t query = load_u32(rdram, context + lv::query);
    const std::uint32_t element = load_u32(rdram, context + lv::element);
    const std::uint32_t type = load_u32(rdram, element + cells::model::type_record);
    // With no type record, lv::mesh keeps whatever value it held before.
    if (type == 0) return;
    std::uint32_t player = 0;
    if (load_u32(rdram, game_mode) == 0) player = abi::call(rdram, ctx, obj_get_34, {player_list});
    const std::uint32_t flags = load_u32(rdram, type + type_flags);
    // A type passes this check when collide_all_types is nonzero or the type carries
    // type_collides.
    if (load_f32(rdram, collide_all_types) == 0.0f && (flags & type_collides) == 0) return;
    const std::uint32_t filter_bits = load_u32(rdram, load_u32(rdram, query + q::filter) + fl::bits);
    if ((filter_bits & fl::skip_marked_types) != 0 && (vexo::load_u8(rdram, type + type_flags_byte) & type_marked) != 0)
        return;
    if ((filter_bits & fl::skip_flagged_types) != 0 && (flags & type_skipped_by_filter) != 0) return;
    if (player != 0) {
        const std::uint8_t mode = vexo::load_u8(rdram, player + player_mode);
        if (mode == 2 && (flags & type_solid_in_mode_2) == 0) return;
        if (mode == 1 && (flags & type_solid_in_mode_1) == 0) return;
    }
    // Stored even when zero, so the context never keeps a mesh from an earlier element; the groups
    // are swept only for a nonzero mesh.
    const std::uint32_t mesh = abi::call(rdram, ctx, coll_mesh_get, {element});
    store_u32(rdram, context + lv::mesh, mesh);
    if (mesh != 0) abi::call(rdram, ctx, sweep_mesh_groups, {context});
}

// a0 level sweep context: the groups and faces of the mesh at context +0xA8.
GAME_FUNCTION(sweep_mesh_groups) {
    const std::uint32_t context = vexo::arg_u32(ctx, 0);
    const std::uint32_t query = load_u32(rdram, context + lv::query);
    const float r = load_f32(rdram, query + q::shape_a);
    store_f32(rdram, sphere_radius_out, r);

    // lv::mesh holds a handle, and the mesh is the word it points at.
    const std::uint32_t mesh = load_u32(rdram, load_u32(rdram, context + lv::mesh));
    const coll_mesh::Table groups = coll_mesh::table(rdram, ctx, mesh, coll_mesh::chunk::groups, coll_mesh::group::size);
    const std::uint32_t group_count = coll_mesh::count_word(rdram, ctx, mesh, coll_mesh::chunk::group_count, groups.held);
    const coll_mesh::Table faces = coll_mesh::table(rdram, ctx, mesh, coll_mesh::chunk::faces, coll_mesh::face::size);
    const coll_mesh::Table vertices = coll_mesh::table(rdram, ctx, mesh, coll_mesh::chunk::vertices, coll_mesh::vertex_size);
    const coll_mesh::Table materials =
        coll_mesh::table(rdram, ctx, mesh, coll_mesh::chunk::materials, coll_mesh::material_size);
    const float h = load_f32(rdram, query + q::shape_c);
    const Vec3 start = math::load_vec3(rdram, query + q::start);
    const std::uint32_t element = load_u32(rdram, context + lv::element);

    // A single contact record is reused for every face. Its group fields are written once per
    // group, and its vertices and surface flags are written once per face.
    abi::StackFrame frame(ctx, hit::size + 4);
    const std::uint32_t contact = frame.at(0);
    std::uint32_t first_face = 0;
    for (std::uint32_t g = 0; g < group_count; ++g) {
        const std::uint32_t grp = groups.record(g, coll_mesh::group::size);
        // The group's faces, as far as the face chunk holds them.
        const std::int32_t stated = vexo::load_s32(rdram, grp + coll_mesh::group::face_count);
        // No underflow: the min below keeps first_face at or under faces.held.
        const std::uint32_t left = faces.held - first_face;
        const std::uint32_t count = stated <= 0 ? 0u : std::min(static_cast<std::uint32_t>(stated), left);
        const std::uint32_t group_faces = first_face;
        // This runs before the pre-tests, so a skipped group still consumes its faces. Example
        // with faces.held = 10 and stated counts 6, 8, 3: the groups get 6, 4 and 0 faces. A
        // stated count of zero or below takes none.
        first_face += count;

        const float plane = load_f32(rdram, grp + coll_mesh::group::plane);
        store_f32(rdram, group_plane_out, plane);
        const Vec3 normal = math::load_vec3(rdram, grp + coll_mesh::group::normal);
        // The group passes when its bounding sphere, widened by r, meets the swept bounds and the
        // start lies less than r behind the group's plane. With normal (0,1,0), plane 5, start.y 3
        // and r 1: 3 − 5 = −2, which is not above −1, so the group is skipped. The negated form
        // also skips a NaN distance.
        if (!sphere_near(rdram, query, math::load_vec3(rdram, grp + coll_mesh::group::centre),
                         load_f32(rdram, grp + coll_mesh::group::radius) + r, h) ||
            !(dot(normal, start) - plane > -r))
            continue;

        // Every face in a group shares these fields, including the group normal and the context's
        // class code as the material.
        store_u32(rdram, contact + hit::vertex_count, 3);
        math::store_vec3(rdram, contact + hit::normal, normal);
        store_u32(rdram, contact + hit::object, element);
        store_u32(rdram, contact + hit::element, 0xFFFFFFFFu);
        store_f32(rdram, contact + hit::fraction, 0.0f);
        store_u32(rdram, contact + hit::material, load_u32(rdram, context + lv::class_code));

        for (std::uint32_t f = group_faces; f < group_faces + count; ++f) {
            const std::uint32_t fc = faces.record(f, coll_mesh::face::size);
            const std::uint32_t material_index = vexo::load_u16(rdram, fc + coll_mesh::face::material);
            const std::uint32_t corners[3] = {vexo::load_u16(rdram, fc + coll_mesh::face::vertex0),
                                              vexo::load_u16(rdram, fc + coll_mesh::face::vertex1),
                                              vexo::load_u16(rdram, fc + coll_mesh::face::vertex2)};
            // A face whose material or corner index lies outside its table is skipped, and the
            // face test is not called.
            if (!materials.has(material_index) || !vertices.has(corners[0]) || !vertices.has(corners[1]) ||
                !vertices.has(corners[2]))
                continue;
            const std::uint32_t material = load_u32(rdram, materials.record(material_index, coll_mesh::material_size));
            if ((material & load_u32(rdram, skipped_materials)) != 0) continue;
            // The face's centre and radius are stored as signed 16-bit integers and converted to
            // float here.
            const Vec3 centre{static_cast<float>(vexo::load_s16(rdram, fc + coll_mesh::face::centre)),
                              static_cast<float>(vexo::load_s16(rdram, fc + coll_mesh::face::centre + 2)),
                              static_cast<float>(vexo::load_s16(rdram, fc + coll_mesh::face::centre + 4))};
            const float radius = static_cast<float>(vexo::load_s16(rdram, fc + coll_mesh::face::radius));
            // Uses the same widening by r and the same top raise h as the group test.
            if (!sphere_near(rdram, query, centre, radius + r, h)) continue;
            for (std::uint32_t k = 0; k < 3; ++k)
                math::store_vec3(rdram, contact + hit::vertex(k),
                                 math::load_vec3(rdram, vertices.record(corners[k], coll_mesh::vertex_size)));
            store_u32(rdram, contact + hit::surface_flags, material);
            // The material is written to both the contact and the context before the face test
            // runs.
            store_u32(rdram, context + lv::surface_flags, material);
            // The face test's result is not used here; faces keep being tested after a hit.
            abi::call(rdram, ctx, sweep_mesh_face, {context, contact});
        }
    }
}

// a0 level sweep context, a1 contact: v0 = the result of the last face test called.
GAME_FUNCTION(sweep_mesh_face) {
    // The mesh's two wall values and its segment and sphere face routines are what
    // test_level_surface receives. Its result comes back as a signed word.
    const sweep::SurfaceTests tests{mesh_wall_below, mesh_wall_above, sweep_mesh_seg_face, sweep_mesh_sphere_face};
    vexo::return_s32(ctx, static_cast<std::int32_t>(sweep::test_level_surface(rdram, ctx, vexo::arg_u32(ctx, 0),
                                                                              vexo::arg_u32(ctx, 1), tests)));
}

}  // namespace game
