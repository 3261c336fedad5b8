// The world-space collision mesh of a placed level model: built once from the packed source
// mesh of the model's archive (a copy with every vertex moved by the model's placement, and
// the bounding data the collision walk reads), then kept in the resource cache under a key
// derived from the model's.

#include <cmath>

#include "../math/game_math.hpp"
#include "../scene/cell_block_records.hpp"
#include "../support/abi.hpp"
#include "collision_mesh_records.hpp"
#include "game/functions.hpp"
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
namespace model = cells::model;
namespace cm = coll_mesh;

constexpr std::uint32_t key_bits = 0x80104AC0;
constexpr std::uint32_t derived_key_bit = 0x40;
constexpr std::uint32_t source_mesh = 0x80127410;   // the source handle, during a build
constexpr std::uint32_t build_mesh_routine = 0x0022F900;
constexpr std::uint32_t unpack_routine = 0x00230374;
constexpr std::uint32_t mesh_name = 0x800F8C90;
constexpr std::uint32_t copy_name = 0x800F8CAC;
constexpr std::uint32_t archive_name = 0x800F8CD0;
constexpr std::uint32_t inner_table_name = 0x800F8CE8;
constexpr std::uint32_t source_name = 0x800F8D04;
constexpr std::uint32_t face_centre_factor = 0x800F8CC0;  // f32
constexpr std::uint32_t normal_length = 0x800F8CC4;       // f32
constexpr std::uint32_t divisor_step = 0x800F8CC8;        // f32, per face
constexpr std::uint32_t face_radius_margin = 0x800F8CCC;  // f32

constexpr std::uint32_t derived_flags = 8;
constexpr std::uint32_t archive_head_size = 32;  // the count and enough offsets for entry 4
constexpr std::uint32_t archive_mesh_entry = 4;
constexpr std::uint32_t handle_size = 4;

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float length2(Vec3 a) { return (a.x * a.x + a.y * a.y) + a.z * a.z; }

// The three corners of a face, when its indices lie in the vertex chunk.
bool corners(const std::uint8_t* rdram, const cm::Table& faces, const cm::Table& vertices, std::uint32_t f, Vec3 (&v)[3]) {
    if (!faces.has(f)) return false;
    const std::uint32_t at = faces.record(f, cm::face::size);
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t index = vexo::load_u16(rdram, at + cm::face::vertex0 + 2 * k);
        if (!vertices.has(index)) return false;
        v[k] = math::load_vec3(rdram, vertices.record(index, cm::vertex_size));
    }
    return true;
}

void store_s16_truncated(std::uint8_t* rdram, std::uint32_t at, float value) {
    vexo::store_u16(rdram, at, static_cast<std::uint16_t>(abi::truncate_to_s32(value)));
}

// The plane of the face at `f`, as the group's: a zero-length normal stays zero.
void set_group_plane(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t grp, const Vec3 (&v)[3]) {
    const Vec3 e1 = sub(v[1], v[0]);
    const Vec3 e2 = sub(v[2], v[1]);
    Vec3 n{e2.y * e1.z - e1.y * e2.z, e2.z * e1.x - e1.z * e2.x, e2.x * e1.y - e2.y * e1.x};
    const float length = math::call_sqrtf(rdram, ctx, length2(n));
    if (length != 0.0f && !std::isnan(length)) {
        const float k = load_f32(rdram, normal_length) / length;
        n = {n.x * k, n.y * k, n.z * k};
    }
    math::store_vec3(rdram, grp + cm::group::normal, n);
    store_f32(rdram, grp + cm::group::plane, (n.x * v[0].x + n.y * v[0].y) + n.z * v[0].z);
}

// Face centres and radii of the group's faces, then the group's centre and radius.
void bound_group(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t grp, const cm::Table& faces,
                 const cm::Table& vertices, std::uint32_t first, std::uint32_t count) {
    const float k = load_f32(rdram, face_centre_factor);
    const float margin = load_f32(rdram, face_radius_margin);
    Vec3 sum{0.0f, 0.0f, 0.0f};
    float divisor = 0.0f;
    float r2 = 0.0f;
    for (std::uint32_t f = first; f < first + count; ++f) {
        Vec3 v[3];
        if (!corners(rdram, faces, vertices, f, v)) continue;
        sum = {sum.x + ((v[0].x + v[1].x) + v[2].x), sum.y + ((v[0].y + v[1].y) + v[2].y),
               sum.z + ((v[0].z + v[1].z) + v[2].z)};
        divisor += load_f32(rdram, divisor_step);
        const Vec3 c{((v[0].x + v[1].x) + v[2].x) * k, ((v[0].y + v[1].y) + v[2].y) * k, ((v[0].z + v[1].z) + v[2].z) * k};
        r2 = length2(sub(c, v[0]));
        for (std::uint32_t j = 1; j < 3; ++j) r2 = std::max(r2, length2(sub(c, v[j])));
        const std::uint32_t at = faces.record(f, cm::face::size);
        store_s16_truncated(rdram, at + cm::face::centre, c.x);
        store_s16_truncated(rdram, at + cm::face::centre + 2, c.y);
        store_s16_truncated(rdram, at + cm::face::centre + 4, c.z);
        store_s16_truncated(rdram, at + cm::face::radius, math::call_sqrtf(rdram, ctx, r2) + margin);
    }
    const Vec3 centre{sum.x / divisor, sum.y / divisor, sum.z / divisor};
    float m = r2;  // the last face's, not reset
    for (std::uint32_t f = first; f < first + count; ++f) {
        Vec3 v[3];
        if (!corners(rdram, faces, vertices, f, v)) continue;
        for (const Vec3& corner : v) m = std::max(m, length2(sub(centre, corner)));
    }
    math::store_vec3(rdram, grp + cm::group::centre, centre);
    store_f32(rdram, grp + cm::group::radius, math::call_sqrtf(rdram, ctx, m));
}

}  // namespace

// a0 level model: v0 = the handle of its world-space collision mesh, or 0.
GAME_FUNCTION(coll_mesh_get) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t key = load_u32(rdram, record + model::geometry_key) | load_u32(rdram, key_bits) | derived_key_bit;
    if (const std::uint32_t cached = abi::call(rdram, ctx, res_find, {key}); cached != 0) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(cached));
        return;
    }
    const std::uint32_t source = abi::call(rdram, ctx, coll_mesh_load_source, {record});
    store_u32(rdram, source_mesh, source);
    if (source == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t built = abi::call(rdram, ctx, res_get_derived,
                                          {key, 0, 0, derived_flags, record, build_mesh_routine, mesh_name, 1});
    abi::call(rdram, ctx, mem_free_block, {load_u32(rdram, source_mesh)});
    vexo::return_s32(ctx, static_cast<std::int32_t>(built));
}

// a0 level model: v0 = the handle of its packed source mesh (unpacked on arrival), or 0.
GAME_FUNCTION(coll_mesh_load_source) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t archive = load_u32(rdram, record + model::archive);
    const std::uint32_t head = abi::call(rdram, ctx, res_get, {archive, archive, archive_head_size, 0, 0, 0, archive_name, 1});
    if (head == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t inner =
        abi::call(rdram, ctx, chunk_ptr_rebased, {load_u32(rdram, head), archive, archive_mesh_entry});
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t table_word = frame.at(0);
    const std::uint32_t size_word = frame.at(4);
    store_u32(rdram, table_word, 0);
    const std::uint32_t table = abi::call(rdram, ctx, res_load_counted_b, {table_word, inner, inner_table_name, 1});
    std::uint32_t mesh = 0;
    if (table != 0) {
        // Entry 0 needs the table's first two offsets: a table of no entries holds only one.
        const std::uint32_t data = load_u32(rdram, table_word);
        if (vexo::load_s32(rdram, data) >= 1) {
            const std::uint32_t at = abi::call(rdram, ctx, chunk_ptr_size_rebased, {data, inner, 0, size_word});
            mesh = abi::call(rdram, ctx, res_get,
                             {at, at, load_u32(rdram, size_word), 0, 0, unpack_routine, source_name, 1});
        }
        abi::call(rdram, ctx, mem_free_block, {table});
    }
    abi::call(rdram, ctx, mem_free_block, {head});
    vexo::return_s32(ctx, static_cast<std::int32_t>(mesh));
}

// a0 user word, a1 request slot pair: the packed item is replaced by its unpacked form.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(res_unpack_loaded) {
    abi::call(rdram, ctx, res_fetch, {vexo::arg_u32(ctx, 1), 1});
}

// a0 level model, a1 request slot pair: the world-space copy of the source mesh at
// source_mesh into the first slot word, or 0 when no block could be had.
GAME_FUNCTION(coll_mesh_build) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    const std::uint32_t source = load_u32(rdram, source_mesh);
    const std::uint32_t size = load_u32(rdram, source + handle_size);
    const std::uint32_t copy = abi::call(rdram, ctx, mem_alloc_block, {size, 0, copy_name});
    if (copy == 0) {
        abi::call(rdram, ctx, mem_pair_release, {slot, 0});
        return;
    }
    abi::call(rdram, ctx, memcpy, {load_u32(rdram, copy), load_u32(rdram, source), size});
    store_u32(rdram, copy + handle_size, size);

    const std::uint32_t mesh = load_u32(rdram, copy);
    const cm::Table groups = cm::table(rdram, ctx, mesh, cm::chunk::groups, cm::group::size);
    const cm::Table faces = cm::table(rdram, ctx, mesh, cm::chunk::faces, cm::face::size);
    const cm::Table vertices = cm::table(rdram, ctx, mesh, cm::chunk::vertices, cm::vertex_size);
    const std::uint32_t group_count = cm::count_word(rdram, ctx, mesh, cm::chunk::group_count, groups.held);
    const std::uint32_t vertex_count = cm::count_word(rdram, ctx, mesh, cm::chunk::vertex_count, vertices.held);

    abi::StackFrame frame(ctx, math::vec3_bytes + 4);
    const std::uint32_t original = frame.at(0);
    for (std::uint32_t i = 0; i < vertex_count; ++i) {
        const std::uint32_t v = vertices.record(i, cm::vertex_size);
        math::store_vec3(rdram, original, math::load_vec3(rdram, v));
        abi::call(rdram, ctx, math_mtx_xform_point, {record + model::world_matrix, original, v});
    }

    std::uint32_t first = 0;
    for (std::uint32_t g = 0; g < group_count; ++g) {
        const std::uint32_t grp = groups.record(g, cm::group::size);
        // The plane comes from the face at the current position, also for a group without
        // faces (whose plane is then the next group's).
        if (Vec3 v[3]; corners(rdram, faces, vertices, first, v)) set_group_plane(rdram, ctx, grp, v);
        const std::int32_t stated = vexo::load_s32(rdram, grp + cm::group::face_count);
        const std::uint32_t count = stated <= 0 ? 0u : std::min(static_cast<std::uint32_t>(stated), faces.held - first);
        if (count == 0) continue;
        bound_group(rdram, ctx, grp, faces, vertices, first, count);
        first += count;
    }
    abi::call(rdram, ctx, mem_pair_release, {slot, copy});
}

}  // namespace game
