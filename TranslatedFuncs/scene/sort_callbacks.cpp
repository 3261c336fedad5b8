// Callbacks for sorting arrays of 8-byte {address, f32 key} entries with the game's qsort:
// the swap and the two key orders (neither ever answers "equal").

#include <cstdint>

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t key = 4;

float key_of(const std::uint8_t* rdram, const MipsContext* ctx, unsigned arg) {
    return vexo::load_f32(rdram, vexo::arg_u32(ctx, arg) + key);
}

}  // namespace

// a0, a1 entries: exchanges both words.
GAME_FUNCTION(sort_swap8) {
    const std::uint32_t a = vexo::arg_u32(ctx, 0);
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    for (std::uint32_t at = 0; at < 8; at += 4) {
        const std::uint32_t word = vexo::load_u32(rdram, a + at);
        vexo::store_u32(rdram, a + at, vexo::load_u32(rdram, b + at));
        vexo::store_u32(rdram, b + at, word);
    }
}

// v0 -1 when A's key is below B's, else 1.
GAME_FUNCTION(sort_cmp_f4_asc) { vexo::return_s32(ctx, key_of(rdram, ctx, 0) < key_of(rdram, ctx, 1) ? -1 : 1); }

// v0 -1 when A's key is above B's, else 1.
GAME_FUNCTION(sort_cmp_f4_desc) { vexo::return_s32(ctx, key_of(rdram, ctx, 0) > key_of(rdram, ctx, 1) ? -1 : 1); }

}  // namespace game
