// The display order of a page's entries: slots 0..k keep their entries, the slots after the
// fixed prefix are shuffled by a forward Fisher-Yates pass with the game's own generator, and
// every entry stays in place while the sequence runs in table order.

#include "page_order.hpp"

#include <cstdint>

#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "game/functions.hpp"
#include "page_sequence_records.hpp"
#include "vexo/memory.hpp"

namespace game::page_sequence {

std::uint32_t build_display_order(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, const char* routine) {
    const std::int32_t count = vexo::load_s32(rdram, block + params::count);
    const std::int32_t prefix = vexo::load_s32(rdram, block + params::fixed_prefix);
    std::int32_t k = -1;
    if (vexo::load_u32(rdram, ui_page_order_fixed) == 0) k = prefix < count ? prefix : count;

    const std::uint32_t slots = count > 0 ? static_cast<std::uint32_t>(count) : 0;
    const std::uint64_t bytes = static_cast<std::uint64_t>(slots) * 2;
    const std::uint32_t order =
        bytes <= 0xFFFFFFFFull ? abi::call(rdram, ctx, mem_alloc, {static_cast<std::uint32_t>(bytes)}) : 0;
    if (order == 0) heap_exhausted(routine, "page's display order", slots, "slots", static_cast<std::uint32_t>(bytes));
    for (std::uint32_t j = 0; j < slots; ++j) vexo::store_u16(rdram, order + 2 * j, static_cast<std::uint16_t>(j));

    if (k >= 0) {
        const std::int32_t n = count - k - 2;
        for (std::int32_t i = 0; i < n; ++i) {
            const auto r = static_cast<std::int32_t>(
                abi::call(rdram, ctx, rand_range, {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(n)}));
            const std::uint32_t a = order + 2 * static_cast<std::uint32_t>(k + 1 + i);
            const std::uint32_t b = order + 2 * static_cast<std::uint32_t>(k + 1 + r);
            const std::uint16_t held = vexo::load_u16(rdram, a);
            vexo::store_u16(rdram, a, vexo::load_u16(rdram, b));
            vexo::store_u16(rdram, b, held);
        }
    }
    return order;
}

std::uint32_t ordered_entry(const std::uint8_t* rdram, std::uint32_t block, std::uint32_t order, std::uint32_t j) {
    const std::uint32_t slot = vexo::load_u16(rdram, order + 2 * j);
    return vexo::load_u32(rdram, vexo::load_u32(rdram, block + params::entries) + 4 * slot);
}

}  // namespace game::page_sequence
