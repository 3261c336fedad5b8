// The node of an object's model whose box centre, placed by the node's current matrix, lies
// nearest to a point; only nodes live in the object's part mask take part.

#include <bit>
#include <optional>

#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "item_chunks.hpp"
#include "object_draw_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;

constexpr std::uint32_t starting_best = 0x800F9160;    // float, squared distance
constexpr std::uint32_t corner_average = 0x800F9164;   // float
constexpr std::uint32_t attached_factor = 0x800F9168;  // float

// Node records: sub-chunk 4 of the node item, stride word +0, count word +4, records from +8.
constexpr std::uint32_t node_table_chunk = 4;
constexpr std::uint32_t node_records = 8;
constexpr std::uint32_t node_record_size = 0x70;
constexpr std::uint32_t node_part_mask = 0x6C;
constexpr std::uint32_t node_factor = 0x68;

struct NodeTable {
    std::uint32_t first;
    std::uint32_t stride;
    std::uint32_t count;
};

// The node table of the item, when its records all lie inside the chunk.
std::optional<NodeTable> node_table(const std::uint8_t* rdram, std::uint32_t handle) {
    const auto table = item_chunks::chunk(rdram, handle, node_table_chunk);
    if (!table || table->bytes < node_records) return std::nullopt;
    const std::uint32_t stride = load_u32(rdram, table->address);
    const std::uint32_t count = load_u32(rdram, table->address + 4);
    if (count != 0 && node_records + static_cast<std::uint64_t>(count - 1) * stride + node_record_size > table->bytes)
        return std::nullopt;
    return NodeTable{table->address + node_records, stride, count};
}

}  // namespace

// a0 object, a1-a3 point x, y, z (float bits), sp+0x10 address of a 0x70-byte record: v0 = 1
// when a node was found and copied out, else 0.
GAME_FUNCTION(obj_nearest_node) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const float x = std::bit_cast<float>(vexo::arg_u32(ctx, 1));
    const float y = std::bit_cast<float>(vexo::arg_u32(ctx, 2));
    const float z = std::bit_cast<float>(vexo::arg_u32(ctx, 3));
    const std::uint32_t out = vexo::stack_arg_u32(rdram, ctx, 0);

    std::uint32_t block = load_u32(rdram, obj + object::matrix_word);
    if (block == 0) block = load_u32(rdram, obj + object::part_poses);
    if (block == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }

    abi::StackFrame frame(ctx, 8 + 64 + 16 + 16);
    const std::uint32_t handles = frame.at(0);
    const std::uint32_t matrix = frame.at(8);
    const std::uint32_t centre = frame.at(8 + 64);
    const std::uint32_t placed = frame.at(8 + 64 + 16);
    const auto pair = static_cast<std::uint32_t>(vexo::load_s8(rdram, obj + object::type_byte_12));
    const auto table = abi::call(rdram, ctx, res_load_1339, {obj, pair, handles, handles + 4}) != 0
                           ? node_table(rdram, load_u32(rdram, handles))
                           : std::nullopt;
    if (!table) {
        vexo::return_s32(ctx, 0);
        return;
    }

    const std::uint32_t live = load_u32(rdram, obj + object::part_mask);
    const float average = load_f32(rdram, corner_average);
    float best = load_f32(rdram, starting_best);
    std::optional<std::uint32_t> chosen;
    for (std::uint32_t n = 0; n < table->count; ++n) {
        const std::uint32_t node = table->first + n * table->stride;
        if ((load_u32(rdram, node + node_part_mask) & live) == 0) continue;
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            float sum = load_f32(rdram, node + 4 * axis);
            for (std::uint32_t corner = 1; corner < 8; ++corner) sum += load_f32(rdram, node + 12 * corner + 4 * axis);
            vexo::store_f32(rdram, centre + 4 * axis, sum * average);
        }
        abi::call(rdram, ctx, math_mtx_build_d, {matrix, block + object_draw::fixed_matrix_size * n});
        abi::call(rdram, ctx, math_mtx_xform_point, {matrix, centre, placed});
        const float dx = load_f32(rdram, placed) - x;
        const float dy = load_f32(rdram, placed + 4) - y;
        const float dz = load_f32(rdram, placed + 8) - z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < best) {
            best = d2;
            chosen = node;
        }
    }
    if (!chosen) {
        vexo::return_s32(ctx, 0);
        return;
    }
    for (std::uint32_t i = 0; i < node_record_size; i += 4) vexo::store_u32(rdram, out + i, load_u32(rdram, *chosen + i));
    if ((load_u32(rdram, obj + object::flags) & object::flag_player) != 0 &&
        load_u32(rdram, object_draw::game_mode) == 0)
        vexo::store_u32(rdram, out + node_factor, load_u32(rdram, attached_factor));
    vexo::return_s32(ctx, 1);
}

}  // namespace game
