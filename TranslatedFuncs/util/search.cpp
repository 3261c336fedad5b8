// Searches by halving over ascending arrays of u32 keys (compared unsigned).

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::arg_u32;
using vexo::load_u32;

namespace {

constexpr std::int32_t not_found = -1;

std::uint32_t element(const std::uint8_t* rdram, std::uint32_t array, std::uint32_t index) {
    return load_u32(rdram, array + 4 * index);
}

// The lowest index holding the key (the search narrows to the left), or -1.
std::int32_t lower_index(const std::uint8_t* rdram, std::uint32_t array, std::uint32_t count, std::uint32_t key) {
    if (count == 0) return not_found;
    std::uint32_t lo = 0;
    std::uint32_t hi = count - 1;
    while (lo < hi) {
        const std::uint32_t mid = (lo + hi) >> 1;
        if (element(rdram, array, mid) < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return element(rdram, array, lo) == key ? static_cast<std::int32_t>(lo) : not_found;
}

}  // namespace

GAME_FUNCTION(util_bsearch_index) {
    vexo::return_s32(ctx, lower_index(rdram, arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2)));
}

// Finds the key and writes the first and last index of its run of equal keys.
GAME_FUNCTION(util_bsearch_int) {
    const std::uint32_t array = arg_u32(ctx, 0);
    const std::uint32_t count = arg_u32(ctx, 1);
    const std::uint32_t key = arg_u32(ctx, 2);
    const std::int32_t found = lower_index(rdram, array, count, key);
    if (found == not_found) {
        vexo::return_s32(ctx, 0);
        return;
    }
    auto first = static_cast<std::uint32_t>(found);
    while (first > 0 && element(rdram, array, first - 1) == key) --first;
    auto last = static_cast<std::uint32_t>(found);
    while (last + 1 < count && element(rdram, array, last + 1) == key) ++last;
    vexo::store_u32(rdram, arg_u32(ctx, 3), first);
    vexo::store_u32(rdram, vexo::stack_arg_u32(rdram, ctx, 0), last);
    vexo::return_s32(ctx, 1);
}

}  // namespace game
