// The game's sort: a quicksort with an explicit stack of pending ranges and a selection
// sort for runs of up to 8 elements. Elements are compared and swapped by game functions
// the caller names (cmp(a, b) > 0: a sorts after b). Not stable.

#include <array>
#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t selection_sort_limit = 9;  // runs shorter than this
// Each pending range is at least as large as the range sorted next, so a 32-bit count
// never stacks more than 32 of them.
constexpr std::size_t pending_ranges = 32;

struct Callbacks {
    std::uint8_t* rdram;
    MipsContext* ctx;
    std::uint32_t compare;
    std::uint32_t swap;

    std::int32_t cmp(std::uint32_t a, std::uint32_t b) const {
        return static_cast<std::int32_t>(abi::call_at(rdram, ctx, compare, {a, b}));
    }
    void swp(std::uint32_t a, std::uint32_t b) const { abi::call_at(rdram, ctx, swap, {a, b}); }
};

struct Range {
    std::uint32_t lo;
    std::uint32_t hi;
};

// Partitions [lo, hi] around its middle element; returns the pivot's final place j and
// the first element i of the upper part.
Range partition(const Callbacks& cb, std::uint32_t lo, std::uint32_t hi, std::uint32_t size) {
    const std::uint32_t m = (hi - lo) / size + 1;
    cb.swp(lo + (m >> 1) * size, lo);
    std::uint32_t i = lo;
    std::uint32_t j = hi + size;
    for (;;) {
        i += size;
        while (i <= hi && cb.cmp(i, lo) <= 0) i += size;
        j -= size;
        while (j > lo && cb.cmp(j, lo) >= 0) j -= size;
        if (j < i) break;
        cb.swp(i, j);
    }
    cb.swp(lo, j);
    return {j, i};
}

}  // namespace

// a0 base, a1 count, a2 element size, a3 compare, stack word swap.
GAME_FUNCTION(qsort) {
    const std::uint32_t base = vexo::arg_u32(ctx, 0);
    const std::uint32_t count = vexo::arg_u32(ctx, 1);
    const std::uint32_t size = vexo::arg_u32(ctx, 2);
    const Callbacks cb{rdram, ctx, vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0)};
    if (count < 2 || size == 0) return;

    std::array<Range, pending_ranges> pending{};
    std::size_t depth = 0;
    std::uint32_t lo = base;
    std::uint32_t hi = base + (count - 1) * size;
    for (;;) {
        bool range_left = false;
        if ((hi - lo) / size + 1 < selection_sort_limit) {
            abi::call(rdram, ctx, qsort_small, {lo, hi, size, cb.compare, cb.swap});
        } else {
            const auto [j, i] = partition(cb, lo, hi, size);
            // The larger side waits on the stack; the loop goes on with the smaller one.
            if (static_cast<std::int32_t>(j - lo - 1) < static_cast<std::int32_t>(hi - i)) {
                if (i < hi) pending[depth++] = {i, hi};
                range_left = lo + size < j;
                hi = j - size;
            } else {
                if (lo + size < j) pending[depth++] = {lo, j - size};
                range_left = i < hi;
                lo = i;
            }
        }
        if (range_left) continue;
        if (depth == 0) return;
        --depth;
        lo = pending[depth].lo;
        hi = pending[depth].hi;
    }
}

// a0 first element, a1 last element, a2 element size, a3 compare, stack word swap: a
// selection sort that moves the first of equal maxima to the end of the range.
GAME_FUNCTION(qsort_small) {
    std::uint32_t lo = vexo::arg_u32(ctx, 0);
    std::uint32_t hi = vexo::arg_u32(ctx, 1);
    const std::uint32_t size = vexo::arg_u32(ctx, 2);
    const Callbacks cb{rdram, ctx, vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0)};
    while (lo < hi) {
        std::uint32_t m = lo;
        for (std::uint32_t p = lo + size; p <= hi; p += size) {
            if (cb.cmp(p, m) > 0) m = p;
        }
        cb.swp(m, hi);
        hi -= size;
    }
}

}  // namespace game
