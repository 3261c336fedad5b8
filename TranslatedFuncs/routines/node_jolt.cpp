// Node jolts: a hit starts a short turn of the hit model node and its three nearest
// ancestors about an axis taken from the hit, and each pose build turns those nodes a step
// further while the countdown runs.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "item_chunks.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;

// The jolt record is the object's part from +0x180.
constexpr std::uint32_t countdown = brain::byte_12;   // s8, 0 = no jolt
constexpr std::uint32_t chain = brain::bytes_14;      // s8 x4: hit node, parent, grandparent, great-grandparent
constexpr std::uint32_t axis = brain::float_18;       // f32 x3
constexpr std::uint32_t refusal = brain::current_id;  // s8
constexpr std::int8_t refuses_jolts = 62;
constexpr std::int8_t jolt_steps = 25;
constexpr std::int8_t restart_below = 23;
constexpr int chain_length = 4;

// Node table: a stride word, then the node records from +8.
constexpr std::uint32_t node_table_chunk = 4;
constexpr std::uint32_t node_records = 8;
constexpr std::uint32_t node_parent = 0x64;  // s8, -1 for the root
constexpr std::uint32_t node_flags = 0x65;   // u8
constexpr std::uint8_t node_takes_no_jolt = 0x03;
constexpr std::uint32_t node_bytes_read = node_flags + 1;

constexpr std::uint32_t cross_length = 0x800F8FD8;
constexpr std::uint32_t reach_length = 0x800F8FDC;
constexpr std::uint32_t direction_length = 0x800F8FE0;
constexpr std::uint32_t axis_length = 0x800F8FE4;

constexpr std::uint32_t angle_table = 0x80102BF4;  // f32 x25, by step
constexpr std::uint32_t angle_scale = 0x800F91F4;
constexpr std::uint32_t angle_factor = 0x800F91F8;         // f64
constexpr std::uint32_t fifth_weight_factor = 0x800F9200;  // f64
constexpr std::int32_t fifth_weight = 5;
constexpr std::uint32_t matrix_bytes = 64;
constexpr std::uint32_t translation = 0x30;

// v scaled to length numerator / |v|, or unchanged when it has no length.
Vec3 normalised(std::uint8_t* rdram, MipsContext* ctx, Vec3 v, std::uint32_t numerator) {
    const float length = math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f) return v;
    const float f = vexo::load_f32(rdram, numerator) / length;
    return {v.x * f, v.y * f, v.z * f};
}

// Address of node record `index` of the node table, or 0 when the record does not lie
// inside the table.
std::uint32_t node_record(const std::uint8_t* rdram, const item_chunks::Chunk& table, std::int32_t index) {
    if (index < 0 || table.bytes < node_records) return 0;
    const std::uint64_t stride = vexo::load_u32(rdram, table.address);
    const std::uint64_t at = node_records + stride * static_cast<std::uint64_t>(index);
    if (at + node_bytes_read > table.bytes) return 0;
    return table.address + static_cast<std::uint32_t>(at);
}

// The axis about which the jolted nodes turn, from the hit point, the hit direction and the
// reference point.
Vec3 jolt_axis(std::uint8_t* rdram, MipsContext* ctx, Vec3 hit, Vec3 d, Vec3 reference) {
    Vec3 r{hit.x - reference.x, hit.y - reference.y, hit.z - reference.z};
    Vec3 v{d.z * r.y - r.z * d.y, r.z * d.x - d.z * r.x, r.x * d.y - d.x * r.y};
    v = normalised(rdram, ctx, v, cross_length);
    r = normalised(rdram, ctx, r, reach_length);
    d = normalised(rdram, ctx, d, direction_length);
    const Vec3 e{v.y * r.z - r.y * v.z, v.z * r.x - r.z * v.x, v.x * r.y - r.x * v.y};
    const float s = d.y * e.y + d.x * e.x + e.z * d.z;
    return normalised(rdram, ctx, {v.x * s, v.y * s, v.z * s}, axis_length);
}

}  // namespace

// a0 object, a1 jolt record, a2 matrix whose translation row is the reference point, a3 and
// stack words 0 and 1 the hit point, stack words 2 to 4 the hit direction, stack word 5 the
// hit node. Node records come from the model's pair item: a hit node or ancestor whose record
// lies outside the node table starts no jolt.
GAME_FUNCTION(obj_node_jolt_start) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t jolt = vexo::arg_u32(ctx, 1);
    const std::uint32_t reference = vexo::arg_u32(ctx, 2);
    const Vec3 hit{math::float_arg(ctx, 3), math::stack_float_arg(rdram, ctx, 0), math::stack_float_arg(rdram, ctx, 1)};
    const Vec3 direction{math::stack_float_arg(rdram, ctx, 2), math::stack_float_arg(rdram, ctx, 3),
                         math::stack_float_arg(rdram, ctx, 4)};
    const auto hit_node = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 5));

    if (vexo::load_s8(rdram, jolt + refusal) == refuses_jolts) return;
    if (vexo::load_s8(rdram, jolt + countdown) >= restart_below) return;

    abi::StackFrame frame(ctx, 8);
    const auto pair = static_cast<std::uint32_t>(vexo::load_s8(rdram, obj + object::type_byte_12));
    if (abi::call(rdram, ctx, res_load_1339, {obj, pair, frame.at(0), frame.at(4)}) == 0) return;
    const auto table = item_chunks::chunk(rdram, vexo::load_u32(rdram, frame.at(0)), node_table_chunk);
    if (!table) return;
    std::uint32_t record = node_record(rdram, *table, hit_node);
    if (record == 0) return;
    if ((vexo::load_u8(rdram, record + node_flags) & node_takes_no_jolt) == node_takes_no_jolt) return;

    std::int32_t nodes[chain_length];
    std::int32_t node = hit_node;
    for (std::int32_t& entry : nodes) {
        entry = node;
        if (node == -1) continue;
        node = vexo::load_s8(rdram, record + node_parent);
        if (node == -1) continue;
        record = node_record(rdram, *table, node);
        if (record == 0) return;
    }
    for (int i = 0; i < chain_length; ++i)
        vexo::store_u8(rdram, jolt + chain + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(nodes[i]));
    vexo::store_u8(rdram, jolt + countdown, static_cast<std::uint8_t>(jolt_steps));
    const Vec3 reference_point = math::load_vec3(rdram, reference + translation);
    math::store_vec3(rdram, jolt + axis, jolt_axis(rdram, ctx, hit, direction, reference_point));
}

// a1 jolt record, a2 node matrix, a3 node index, stack word 0 the weight: turns the node
// matrix about its own origin by the jolt's angle for this step; the hit node's turn counts
// the step down.
GAME_FUNCTION(obj_node_jolt_turn) {
    const std::uint32_t jolt = vexo::arg_u32(ctx, 1);
    const std::uint32_t m = vexo::arg_u32(ctx, 2);
    const auto node = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    const auto weight = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));
    if (node == 0) return;

    const Vec3 pivot = math::load_vec3(rdram, m + translation);
    const Vec3 a = math::load_vec3(rdram, jolt + axis);
    const std::int32_t step = jolt_steps - vexo::load_s8(rdram, jolt + countdown);
    const float f =
        vexo::load_f32(rdram, angle_table + 4 * static_cast<std::uint32_t>(step)) * vexo::load_f32(rdram, angle_scale);
    float angle = static_cast<float>(vexo::load_f64(rdram, angle_factor) * static_cast<double>(f));
    if (weight == fifth_weight)
        angle = static_cast<float>(vexo::load_f64(rdram, fifth_weight_factor) * static_cast<double>(angle));
    else
        angle = angle * static_cast<float>(weight);

    abi::StackFrame frame(ctx, 2 * matrix_bytes);
    const std::uint32_t unplaced = frame.at(0);
    const std::uint32_t rotation = frame.at(matrix_bytes);
    abi::call(rdram, ctx, math_mtx_copy, {unplaced, m});
    abi::call(rdram, ctx, math_mtx_translate,
              {unplaced, math::bits(-pivot.x), math::bits(-pivot.y), math::bits(-pivot.z)});
    abi::call(rdram, ctx, math_mtx_rot_axis,
              {rotation, math::bits(angle), math::bits(a.x), math::bits(a.y), math::bits(a.z)});
    abi::call(rdram, ctx, math_mtx_build_b, {m, unplaced, rotation});
    abi::call(rdram, ctx, math_mtx_translate, {m, math::bits(pivot.x), math::bits(pivot.y), math::bits(pivot.z)});
    if (node == vexo::load_s8(rdram, jolt + chain))
        vexo::store_u8(rdram, jolt + countdown, static_cast<std::uint8_t>(vexo::load_u8(rdram, jolt + countdown) - 1));
}

}  // namespace game
