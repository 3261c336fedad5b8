// The parts of a definition entry and the records of its layer table. Both are found
// through offsets and strides that the cartridge's definition block holds, so each is
// followed only where it stays inside the block as the mapping left it; an entry part or
// layer record that leaves it is absent (0).

#include <algorithm>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "server_records.hpp"

namespace game::snd_server {

namespace {

namespace mgr = snd_manager;
namespace def = snd_definition;

// The bytes mapped at the definition block, as 64-bit addresses; nothing when the manager
// has no block.
struct Block {
    std::uint64_t start;
    std::uint64_t end;

    bool holds(std::uint64_t at, std::uint64_t bytes) const { return at >= start && at + bytes <= end; }
};

Block definition_block(const std::uint8_t* rdram, std::uint32_t m) {
    const std::uint64_t start = vexo::load_u32(rdram, m + mgr::definition_block);
    const std::uint64_t end = start + vexo::load_u32(rdram, m + mgr::definition_block_size);
    return {start, std::min(end, std::uint64_t{1} << 32)};
}

// The least a part of an entry holds: the two scale bounds, or the layer table's stride
// and count.
std::uint32_t part_bytes(std::uint32_t part) {
    return part == def::entry_scale_bounds ? def::scale_bounds_size : def::layer_records;
}

}  // namespace

std::uint32_t entry_part(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::int32_t index, std::uint32_t part) {
    const Block block = definition_block(rdram, m);
    // Sub-block i of `chunk`: its offset word and `bytes` bytes from where it leads lie in
    // the block.
    const auto sub_block = [&](std::uint32_t chunk, std::uint32_t i, std::uint32_t bytes) -> std::uint32_t {
        if (chunk == 0 || !block.holds(std::uint64_t{chunk} + 4 + 4 * std::uint64_t{i}, 4)) return 0;
        const std::uint32_t at = abi::call(rdram, ctx, chunk_ptr, {chunk, i});
        return block.holds(at, bytes) ? at : 0;
    };
    const std::uint32_t entry =
        sub_block(vexo::load_u32(rdram, m + mgr::entry_table), static_cast<std::uint32_t>(index), 0);
    return sub_block(entry, part, part_bytes(part));
}

std::int32_t layer_count(const std::uint8_t* rdram, std::uint32_t m, std::uint32_t layers) {
    const std::int32_t count = vexo::load_s32(rdram, layers + def::layer_count);
    const std::int64_t stride = vexo::load_s32(rdram, layers + def::layer_stride);
    const Block block = definition_block(rdram, m);
    const std::int64_t distinct =
        stride == 0 ? 1 : static_cast<std::int64_t>(block.end - block.start) / (stride < 0 ? -stride : stride) + 1;
    return count <= 0 ? count : static_cast<std::int32_t>(std::min<std::int64_t>(count, distinct));
}

std::uint32_t layer_record(const std::uint8_t* rdram, std::uint32_t m, std::uint32_t layers, std::int32_t k) {
    const std::int64_t stride = vexo::load_s32(rdram, layers + def::layer_stride);
    const std::int64_t at = std::int64_t{layers} + def::layer_records + std::int64_t{k} * stride;
    const Block block = definition_block(rdram, m);
    return at >= 0 && block.holds(static_cast<std::uint64_t>(at), snd_layer::size) ? static_cast<std::uint32_t>(at) : 0;
}

}  // namespace game::snd_server
