// The narrow test of a boxed object: one box per model part that the object's part mask
// names, placed by the part's pose matrix, or else the model's bounding box placed by the
// object's matrix, or the object's world bounds when the model is not at hand. Each box goes
// to the box face test as eight world corners.

#include <array>
#include <optional>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_access.hpp"
#include "game/functions.hpp"
#include "item_chunks.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_u32;

namespace q = sweep::query;

constexpr std::uint32_t part_radius_margin = 0x800F8BE0;  // f32
constexpr std::uint32_t part_radius_growth = 0x800F8BE8;  // f64
constexpr std::uint32_t part_matrix_growth = 0x800F8BDC;  // f32
constexpr std::uint32_t model_tag = 0x800F8BC8;
constexpr std::uint32_t model_request_flags = 4;

// The model's part table (chunk 4 of the pair's first item): entry size, count, entries.
namespace part_table {
constexpr std::uint32_t chunk = 4;
constexpr std::uint32_t entry_size = 0x00;
constexpr std::uint32_t count = 0x04;
constexpr std::uint32_t first = 0x08;
}  // namespace part_table

// ModelPartBox.
namespace part {
constexpr std::uint32_t corners = 0x00;  // eight points, model space
constexpr std::uint32_t radius = 0x60;   // f32
constexpr std::uint32_t mask = 0x6C;
constexpr std::uint32_t bytes_read = 0x70;  // what the tests of a part read of its entry
}  // namespace part

constexpr std::uint32_t pose_matrix_size = 64;
constexpr std::uint32_t pose_translation = 0x18;  // s16 x, y, z: integer halves of row 3

constexpr std::uint32_t corner_bytes = 8 * math::vec3_bytes;

struct PartTable {
    std::uint32_t address;
    std::uint32_t entry_size;
    std::uint32_t count;
};

// The part table of the first pair item, when every entry it counts lies inside its chunk.
std::optional<PartTable> part_table_of(const std::uint8_t* rdram, std::uint32_t item) {
    const auto chunk = item_chunks::chunk(rdram, item, part_table::chunk);
    if (!chunk || chunk->bytes < part_table::first) return std::nullopt;
    const PartTable t{chunk->address, load_u32(rdram, chunk->address + part_table::entry_size),
                      load_u32(rdram, chunk->address + part_table::count)};
    if (t.count != 0 &&
        part_table::first + static_cast<std::uint64_t>(t.count - 1) * t.entry_size + part::bytes_read > chunk->bytes)
        return std::nullopt;
    return t;
}

// Whether the box (min, max) overlaps the swept bounds strictly, tested x, z, y.
bool overlaps(const std::uint8_t* rdram, Vec3 lo, Vec3 hi, std::uint32_t bounds) {
    const Vec3 b_lo = math::load_vec3(rdram, bounds);
    const Vec3 b_hi = math::load_vec3(rdram, bounds + 12);
    return hi.x > b_lo.x && b_hi.x > lo.x && hi.z > b_lo.z && b_hi.z > lo.z && hi.y > b_lo.y && b_hi.y > lo.y;
}

void faces(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t query, std::uint32_t bounds, std::uint32_t obj,
           std::uint32_t start, std::uint32_t corners, std::uint32_t entry, std::uint32_t index) {
    abi::call(rdram, ctx, sweep_box_faces, {query, bounds, obj, start, corners, entry, index});
}

void write_box_corners(std::uint8_t* rdram, std::uint32_t out, Vec3 lo, Vec3 hi) {
    const float xs[4] = {lo.x, hi.x, hi.x, lo.x};
    const float zs[4] = {lo.z, lo.z, hi.z, hi.z};
    for (std::uint32_t i = 0; i < 8; ++i)
        math::store_vec3(rdram, out + math::vec3_bytes * i, {xs[i % 4], i < 4 ? lo.y : hi.y, zs[i % 4]});
}

void sweep_parts(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t query, std::uint32_t obj, std::uint32_t start,
                 std::uint32_t bounds, const PartTable& table, bool grow) {
    float s = load_f32(rdram, obj + object::scale);
    const float sy = load_f32(rdram, obj + object::scale + 4);
    const float sz = load_f32(rdram, obj + object::scale + 8);
    if (sy > s) s = sy;
    if (sz > s) s = sz;
    const std::uint32_t poses = load_u32(rdram, obj + object::part_poses);
    const std::uint32_t mask = load_u32(rdram, obj + object::part_mask);

    abi::StackFrame frame(ctx, 24 + 8 + 64 + corner_bytes);
    const std::uint32_t box = frame.at(0);
    const std::uint32_t entry_fraction = frame.at(24);
    const std::uint32_t matrix = frame.at(32);
    const std::uint32_t corners = frame.at(96);
    for (std::uint32_t i = 0; i < table.count; ++i) {
        const std::uint32_t entry = table.address + part_table::first + i * table.entry_size;
        if ((load_u32(rdram, entry + part::mask) & mask) == 0) continue;
        const std::uint32_t pose = poses + pose_matrix_size * i;
        const Vec3 centre{static_cast<float>(vexo::load_s16(rdram, pose + pose_translation)),
                          static_cast<float>(vexo::load_s16(rdram, pose + pose_translation + 2)),
                          static_cast<float>(vexo::load_s16(rdram, pose + pose_translation + 4))};
        float r = s * load_f32(rdram, entry + part::radius) + load_f32(rdram, part_radius_margin);
        if (grow) r = static_cast<float>(static_cast<double>(r) * vexo::load_f64(rdram, part_radius_growth));
        const Vec3 lo{centre.x - r, centre.y - r, centre.z - r};
        const Vec3 hi{centre.x + r, centre.y + r, centre.z + r};
        if (!overlaps(rdram, lo, hi, bounds)) continue;
        math::store_vec3(rdram, box, lo);
        math::store_vec3(rdram, box + 12, hi);
        if (abi::call(rdram, ctx, sweep_box_entry, {query, box, entry_fraction}) == 0) continue;

        abi::call(rdram, ctx, math_mtx_build_d, {matrix, pose});
        if (grow) {
            const std::uint32_t f = load_u32(rdram, part_matrix_growth);
            abi::call(rdram, ctx, math_mtx_scale_rows, {matrix, f, f, f});
        }
        abi::call(rdram, ctx, math_mtx_xform_points, {matrix, entry + part::corners, corners, 8});
        faces(rdram, ctx, query, bounds, obj, start, corners, entry, i);
    }
}

// The object's single box: its model's bounding box (chunk 0 of the model item) placed by the
// object's matrix, or its world bounds when the model item is not at hand.
void sweep_single_box(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t query, std::uint32_t obj,
                      std::uint32_t start, std::uint32_t bounds) {
    const std::uint32_t model_item = load_u32(rdram, obj + object::model_item);
    const std::uint32_t model = abi::call(rdram, ctx, res_get,
                                          {model_item, model_item, load_u32(rdram, obj + object::model_item_size),
                                           model_request_flags, 0, 0, model_tag, 1});
    const auto model_box = model != 0 ? item_chunks::chunk(rdram, model, 0) : std::nullopt;

    abi::StackFrame frame(ctx, corner_bytes);
    const std::uint32_t corners = frame.at(0);
    if (model_box && model_box->bytes >= 24) {
        write_box_corners(rdram, corners, math::load_vec3(rdram, model_box->address),
                          math::load_vec3(rdram, model_box->address + 12));
        abi::call(rdram, ctx, math_mtx_xform_points, {obj + object::matrix, corners, corners, 8});
    } else {
        write_box_corners(rdram, corners, math::load_vec3(rdram, obj + object::box_min),
                          math::load_vec3(rdram, obj + object::box_max));
    }
    faces(rdram, ctx, query, bounds, obj, start, corners, 0, 0xFFFFFFFFu);
}

}  // namespace

// a0 query, a1 object, a2 start point (a copy of the query's), a3 the query's swept bounds.
GAME_FUNCTION(sweep_obj_model_box) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const std::uint32_t start = vexo::arg_u32(ctx, 2);
    const std::uint32_t bounds = vexo::arg_u32(ctx, 3);
    const std::uint32_t filter = load_u32(rdram, query + q::filter);
    const std::int32_t kind = object::kind_of(rdram, obj);
    const bool grow = (load_u32(rdram, filter + sweep::filter::bits) & sweep::filter::grow_part_boxes) != 0 &&
                      (kind == 4 || kind == 1);

    if (load_u32(rdram, obj + object::part_poses) != 0) {
        abi::StackFrame frame(ctx, 8);
        const bool loaded =
            abi::call(rdram, ctx, res_load_1339,
                      {obj, static_cast<std::uint32_t>(vexo::load_s8(rdram, obj + object::type_byte_12)), frame.at(0),
                       frame.at(4)}) != 0;
        const std::uint32_t first = load_u32(rdram, frame.at(0));
        if (loaded && first != 0) {
            // A part table that does not fit its chunk gives the object no boxes at all.
            if (const auto table = part_table_of(rdram, first))
                sweep_parts(rdram, ctx, query, obj, start, bounds, *table, grow);
            return;
        }
    }
    sweep_single_box(rdram, ctx, query, obj, start, bounds);
}

}  // namespace game
