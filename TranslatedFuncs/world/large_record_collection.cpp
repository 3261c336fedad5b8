// Counting a large record's collections by item id; the id whose five bands, once all
// collected, raise the record's class-2 item counter.

#include "../support/abi.hpp"
#include "class_limits.hpp"
#include "game/functions.hpp"
#include "large_record_modes.hpp"
#include "large_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t first_item = 1800;
constexpr std::uint8_t collection_step = 0x11;  // one more in each of the byte's two counters
constexpr std::uint8_t counters_frozen = 0x8;   // in the low byte of the state flags
constexpr std::uint32_t banded_item = 1811;
constexpr std::uint32_t band_source = 0x8015AAD0;
constexpr std::uint8_t all_bands = 0x1F;
constexpr std::uint32_t banded_class = 2;

}  // namespace

namespace item_class {
namespace {

// Class limits: 12-byte entries, word +0 the base limit outside mode 0.
constexpr std::uint32_t class_limits = 0x800FE4DC;
constexpr std::uint32_t class_limit_stride = 12;
// Type information: s8 +0 the class (-1 none), s16 +2 the class's limit in mode 0.
constexpr std::uint32_t type_ids = 27;
constexpr std::uint32_t info_class = 0x0;
constexpr std::uint32_t info_limit = 0x2;

}  // namespace

std::int32_t limit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t item_class) {
    if (bigrec_mode::mode(rdram) != 0)
        return static_cast<std::int32_t>(abi::call(
            rdram, ctx, mode_scaled_int, {vexo::load_u32(rdram, class_limits + class_limit_stride * item_class)}));
    std::int32_t found = 0;
    for (std::uint32_t type = 0; type < type_ids; ++type) {
        const std::uint32_t info = abi::call(rdram, ctx, obj_type_info, {type});
        if (info != 0 && vexo::load_s8(rdram, info + info_class) == static_cast<std::int32_t>(item_class))
            found = vexo::load_s16(rdram, info + info_limit);
    }
    return found;
}

}  // namespace item_class

// a0 large record, a1 item id.
GAME_FUNCTION(bigrec_bump_counter) {
    if ((vexo::load_u8(rdram, bigrec_mode::state_flags + 3) & counters_frozen) != 0) return;
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t counter = record + bigrec::id_counters + (id - first_item);
    vexo::store_u8(rdram, counter, static_cast<std::uint8_t>(vexo::load_u8(rdram, counter) + collection_step));
    if (id != banded_item || vexo::load_u8(rdram, record + bigrec::bands_complete) != 0) return;

    const auto band =
        static_cast<std::int32_t>(abi::call(rdram, ctx, util_band_by_thousand, {vexo::load_u32(rdram, band_source)}));
    if (band >= 1 && band <= 5) {
        vexo::store_u32(rdram, record + bigrec::last_band, static_cast<std::uint32_t>(band));
        vexo::store_u32(rdram, record + bigrec::band_clock, 0);
        const std::uint32_t bands = record + bigrec::band_bits;
        vexo::store_u8(rdram, bands, static_cast<std::uint8_t>(vexo::load_u8(rdram, bands) | (1u << (band - 1))));
    }
    if ((vexo::load_u8(rdram, record + bigrec::band_bits) & all_bands) != all_bands) return;
    vexo::store_u8(rdram, record + bigrec::bands_complete, 1);
    const std::int32_t limit = item_class::limit(rdram, ctx, banded_class);
    const std::uint32_t count_at = record + bigrec::counts + 2 * banded_class;
    const std::int32_t count = vexo::load_s16(rdram, count_at);
    if (count < limit)
        vexo::store_u16(rdram, count_at, static_cast<std::uint16_t>(count + 2 < limit ? count + 2 : limit));
}

}  // namespace game
