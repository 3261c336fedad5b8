// The zeroed text blocks that front-end objects keep their texts in, and their release.

#include <cstdint>

#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// Room beyond the requested length, and the size of a block asked for without one.
constexpr std::int64_t block_overhead = 10;
constexpr std::int64_t default_block_bytes = 110;
// Word +0 of a block points just past itself, where the text starts.
constexpr std::uint32_t text_offset = 4;

}  // namespace

// a0 requested length (signed); v0 a zeroed block whose word +0 holds the block + 4.
GAME_FUNCTION(text_block_alloc) {
    const std::int64_t n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const auto bytes = static_cast<std::uint32_t>(n > 0 ? n + block_overhead : default_block_bytes);
    const std::uint32_t block = abi::call(rdram, ctx, mem_alloc, {bytes});
    if (block == 0) {
        heap_exhausted("text_block_alloc", "text block", static_cast<std::uint32_t>(n > 0 ? n : 0), "characters",
                       bytes);
    }
    abi::call(rdram, ctx, memset, {block, 0, bytes});
    vexo::store_u32(rdram, block, block + text_offset);
    vexo::return_s32(ctx, static_cast<std::int32_t>(block));
}

// a0 block from `text_block_alloc`, or 0.
GAME_FUNCTION(mem_free_if_set) {
    const std::uint32_t block = vexo::arg_u32(ctx, 0);
    if (block != 0) abi::call(rdram, ctx, mem_free, {block});
}

}  // namespace game
