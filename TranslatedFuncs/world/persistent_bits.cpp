// Persistent object bits: one bit per object of the world array in the current area's bit
// block, so that a level remembers what happened to its placed objects.

#include <cstdint>
#include <optional>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "object_records.hpp"
#include "type_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {
namespace {

// Objects of these two kinds keep their bit fixed when their type says so.
constexpr std::int32_t fixed_bit_kind_a = 9;
constexpr std::int32_t fixed_bit_kind_b = 10;

// Chunks of the persistent-state block: per-area blocks, then the area's object-bit record
// and its bit bytes.
constexpr std::uint32_t area_blocks_chunk = 0;
constexpr std::uint32_t object_bits_chunk = 0;
constexpr std::uint32_t bit_bytes_chunk = 1;

// The object's index in the world array; none for pooled objects and objects outside it.
std::optional<std::uint32_t> array_index(const std::uint8_t* rdram, std::uint32_t world_record, std::uint32_t obj) {
    if ((vexo::load_u32(rdram, obj + object::flags) & object::flag_pooled) != 0) return std::nullopt;
    const std::uint32_t base = vexo::load_u32(rdram, world_record + world::object_array);
    const std::uint32_t count = vexo::load_u32(rdram, world_record + world::object_count);
    if (obj < base || obj > base + object::size * (count - 1)) return std::nullopt;
    return (obj - base) / object::size;
}

std::uint32_t bit_bytes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world_record) {
    const std::uint32_t block = vexo::load_u32(rdram, world_record + world::persistent_block);
    const std::uint32_t area = vexo::load_u32(rdram, world_record + world::current_area);
    const std::uint32_t areas = abi::call(rdram, ctx, chunk_ptr, {block, area_blocks_chunk});
    const std::uint32_t this_area = abi::call(rdram, ctx, chunk_ptr, {areas, area});
    const std::uint32_t object_bits = abi::call(rdram, ctx, chunk_ptr, {this_area, object_bits_chunk});
    return abi::call(rdram, ctx, chunk_ptr, {object_bits, bit_bytes_chunk});
}

bool never_written(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t type = vexo::load_u32(rdram, obj + object::type_record);
    const std::int32_t kind = vexo::load_s32(rdram, type + type_record::kind);
    return (kind == fixed_bit_kind_a || kind == fixed_bit_kind_b) &&
           (vexo::load_u32(rdram, type + type_record::flags) & type_record::flag_no_persistent_bit) != 0;
}

}  // namespace

// a0 world record, a1 object, a2 non-zero to set, 0 to clear.
GAME_FUNCTION(world_obj_bit_write) {
    const std::uint32_t world_record = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const auto index = array_index(rdram, world_record, obj);
    if (!index) return;
    if (vexo::load_s32(rdram, world_record + world::play_state) == world::state_blocking) return;
    if (never_written(rdram, obj)) return;
    const std::uint32_t byte = bit_bytes(rdram, ctx, world_record) + *index / 8;
    const auto mask = static_cast<std::uint8_t>(1u << (*index % 8));
    const std::uint8_t bits = vexo::load_u8(rdram, byte);
    vexo::store_u8(rdram, byte, vexo::arg_u32(ctx, 2) != 0 ? bits | mask : bits & ~mask);
}

// a0 world record, a1 object: v0 1 when its bit is set; 0 for an object without a bit.
GAME_FUNCTION(world_obj_query_b) {
    const std::uint32_t world_record = vexo::arg_u32(ctx, 0);
    const auto index = array_index(rdram, world_record, vexo::arg_u32(ctx, 1));
    if (!index) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t byte = bit_bytes(rdram, ctx, world_record) + *index / 8;
    vexo::return_s32(ctx, (vexo::load_u8(rdram, byte) >> (*index % 8)) & 1);
}

}  // namespace game
