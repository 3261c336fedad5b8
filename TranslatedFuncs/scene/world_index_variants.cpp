// The world-index search of the multi-player mode 2, which first tries the variants of an
// id (the id rounded down to tens, plus 2, 4 or 6) before the id itself.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t game_mode = game_state::state_mode;
constexpr std::int32_t variant_mode = 2;
constexpr std::uint32_t selection_record = 0x6D8;  // word of the selection record
constexpr std::uint32_t selection_byte = 0x22;     // byte of the record it points to
constexpr std::uint32_t entry_size = 20;

struct Search {
    std::uint8_t* rdram;
    MipsContext* ctx;
    std::uint32_t world, key, out, ids;
    std::int32_t capacity;
    std::int32_t found = 0;

    void run(std::int32_t id) {
        const auto n = static_cast<std::uint32_t>(found);
        const auto added = static_cast<std::int32_t>(
            abi::call(rdram, ctx, world_index_entries,
                      {world, key, static_cast<std::uint32_t>(id), out + entry_size * n,
                       static_cast<std::uint32_t>(capacity - found)}));
        if (ids != 0) {
            for (std::int32_t k = 0; k < added; ++k)
                vexo::store_u32(rdram, ids + 4 * (n + static_cast<std::uint32_t>(k)), static_cast<std::uint32_t>(id));
        }
        found += added;
    }
};

}  // namespace

// a0 world record, a1 search key, a2 selection record or 0, a3 id, stack words: output
// entries (20 bytes each), id array or 0, capacity. v0 the number of entries found.
GAME_FUNCTION(world_index_search_variants) {
    const std::uint32_t selection = vexo::arg_u32(ctx, 2);
    const auto id = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    Search search{rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::stack_arg_u32(rdram, ctx, 0),
                  vexo::stack_arg_u32(rdram, ctx, 1), static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 2))};
    if (vexo::load_s32(rdram, game_mode) == variant_mode) {
        const std::int32_t base = id / 10 * 10;
        bool first_variant = true;
        bool second_variant = true;
        if (selection != 0) {
            const std::uint8_t b =
                vexo::load_u8(rdram, vexo::load_u32(rdram, selection + selection_record) + selection_byte);
            first_variant = b != 0;
            second_variant = b == 0;
        }
        if (first_variant && search.found < search.capacity) search.run(base + 2);
        if (second_variant && search.found < search.capacity) search.run(base + 4);
        if (search.found < search.capacity) search.run(base + 6);
        if (search.found == 0 && search.found < search.capacity) search.run(base);
    }
    if (search.found == 0) {
        search.ids = 0;
        search.run(id);
    }
    vexo::return_s32(ctx, search.found);
}

}  // namespace game
