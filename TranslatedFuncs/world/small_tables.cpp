// Small shared lookups: the record-8 table that moves each id into its own slot, the
// 20-byte entry tables and their finders, the pointer table, the level band tables and a
// search of the type table.

#include <algorithm>
#include <array>

#include "game/functions.hpp"
#include "small_table_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

#include "../support/abi.hpp"

namespace game {
namespace {

namespace st = small_tables;

// The slot of id n; when another entry holds n, that entry and the slot trade places.
std::uint32_t record8_slot(std::uint8_t* rdram, std::int32_t id) {
    // Id n belongs in entry n - 1; for example id 3 gives record8 + 16.
    const std::uint32_t slot = st::record8 + st::record8_size * static_cast<std::uint32_t>(id - 1);
    if (vexo::load_s32(rdram, slot) == id) return slot;
    // When the id is found elsewhere, its two words and the slot's two words trade places, leaving
    // id n in its own slot. If no entry holds the id, the slot is returned unchanged and its id
    // word does not match.
    for (std::uint32_t i = 0; i < st::record8_entries; ++i) {
        const std::uint32_t entry = st::record8 + st::record8_size * i;
        if (vexo::load_s32(rdram, entry) != id) continue;
        std::array<std::uint32_t, 2> held{vexo::load_u32(rdram, slot), vexo::load_u32(rdram, slot + 4)};
        vexo::store_u32(rdram, slot, vexo::load_u32(rdram, entry));
        vexo::store_u32(rdram, slot + 4, vexo::load_u32(rdram, entry + 4));
        vexo::store_u32(rdram, entry, held[0]);
        vexo::store_u32(rdram, entry + 4, held[1]);
        break;
    }
    return slot;
}

// The value is read after record8_slot may have moved entries, so reading a value can reorder the
// table.
std::uint32_t record8_value_of(std::uint8_t* rdram, std::int32_t id) {
    return vexo::load_u32(rdram, record8_slot(rdram, id) + st::record8_value);
}

// The record-20 data that the value of id's slot leads to.
std::uint32_t record20_data(std::uint8_t* rdram, MipsContext* ctx, std::int32_t id) {
    // The slot's value is passed to id_table20_slot, and its return is the data address callers
    // read.
    return abi::call(rdram, ctx, id_table20_slot, {record8_value_of(rdram, id)});
}

// 1 below 2000 (unsigned), then one band per thousand up to 5999; 0 otherwise.
std::int32_t band_of(std::uint32_t value) {
    // Examples: 1500 gives 1, 2500 gives 2, 5999 gives 5 and 6000 gives 0. Values are unsigned, so
    // a negative s32 counts as large and gives 0.
    if (value < 2000) return 1;
    if (value < 6000) return static_cast<std::int32_t>(value / 1000);
    return 0;
}

std::int32_t range_span(const std::uint8_t* rdram, std::uint32_t range) {
    // Inclusive span: first 3 and last 7 give 5.
    return vexo::load_s32(rdram, range + st::range_last) - vexo::load_s32(rdram, range + st::range_first) + 1;
}

// Keyed records are 16 bytes long, and each one's range record starts 4 bytes in.
std::uint32_t keyed_record(std::uint32_t k) { return st::keyed_ranges + st::keyed_size * k; }

// The first k in 1 to 9 whose entry holds `value` in the word at `field`; a1 and a2 keep
// the address of entry k + 1 and k as the loop leaves them.
void table20_search(MipsContext* ctx, const std::uint8_t* rdram, std::uint32_t field) {
    const std::uint32_t value = vexo::arg_u32(ctx, 0);
    std::uint32_t k = st::table20_first_searched;
    std::uint32_t next = st::table20 + st::table20_size * (k + 1);
    // Entry 0 is never searched, so a result of 0 means no match.
    std::uint32_t found = 0;
    // next moves in step with k, and break skips the increment. On a match next is entry k + 1;
    // with no match the loop leaves k at 10 and next at entry 11.
    for (; k <= st::table20_last_searched; ++k, next += st::table20_size) {
        if (vexo::load_u32(rdram, st::table20 + st::table20_size * k + field) == value) {
            found = k;
            break;
        }
    }
    ctx->gpr[vexo::reg::a1] = vexo::sign_extend(next);
    ctx->gpr[vexo::reg::a2] = vexo::sign_extend(k);
    vexo::return_s32(ctx, static_cast<std::int32_t>(found));
}

}  // namespace

// Returns the address of the value word rather than the value, after the same slot move
// record8_slot performs.
GAME_FUNCTION(record8_value_ptr) {
    vexo::return_s32(ctx,
                     static_cast<std::int32_t>(record8_slot(rdram, static_cast<std::int32_t>(vexo::arg_u32(ctx, 0))) +
                                               st::record8_value));
}

GAME_FUNCTION(record8_value) {
    vexo::return_s32(
        ctx, static_cast<std::int32_t>(record8_value_of(rdram, static_cast<std::int32_t>(vexo::arg_u32(ctx, 0)))));
}

GAME_FUNCTION(find_record8) {
    vexo::return_s32(
        ctx, static_cast<std::int32_t>(record20_data(rdram, ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 0)))));
}

// a0 destination, a1 id: the first three data bytes go to a0 +0 .. +2.
GAME_FUNCTION(record8_copy3) {
    const std::uint32_t destination = vexo::arg_u32(ctx, 0);
    const std::uint32_t data = record20_data(rdram, ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u8(rdram, destination + i, vexo::load_u8(rdram, data + i));
    // The destination from a0 is returned in v0.
    vexo::return_s32(ctx, static_cast<std::int32_t>(destination));
}

GAME_FUNCTION(record8_word) {
    const std::uint32_t data = record20_data(rdram, ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 0)));
    // Reads the signed word 4 bytes into the id's data.
    vexo::return_s32(ctx, vexo::load_s32(rdram, data + 4));
}

GAME_FUNCTION(ptr_or_default) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    // A null record pointer is replaced by default_record; any nonzero one passes through.
    vexo::return_s32(ctx, static_cast<std::int32_t>(record != 0 ? record : st::default_record));
}

GAME_FUNCTION(ptr_table_get) {
    // a0 is scaled by 4 as a word index into pointer_table.
    vexo::return_s32(ctx, vexo::load_s32(rdram, st::pointer_table + 4 * vexo::arg_u32(ctx, 0)));
}

GAME_FUNCTION(util_empty_a) {}

GAME_FUNCTION(util_band_by_thousand) { vexo::return_s32(ctx, band_of(vexo::arg_u32(ctx, 0))); }

// 0 gives 1; exact thousands from 2000 to 5000 give value / 1000, so 3000 gives 3; 1000, 2500 and
// 6000 give 0.
GAME_FUNCTION(util_code_from_thousand) {
    const std::int32_t value = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    std::int32_t code = 0;
    if (value == 0) {
        code = 1;
    } else if (value % 1000 == 0 && value >= 2000 && value <= 5000) {
        code = value / 1000;
    }
    vexo::return_s32(ctx, code);
}

GAME_FUNCTION(s1_table16_lookup) {
    const std::uint32_t value = vexo::arg_u32(ctx, 0);
    // An exact key match in the keyed records wins before any band is tried, and the address of
    // its range record is returned.
    for (std::uint32_t k = 0; k < st::range_records; ++k) {
        if (vexo::load_u32(rdram, keyed_record(k)) == value) {
            vexo::return_s32(ctx, static_cast<std::int32_t>(keyed_record(k) + st::keyed_range));
            return;
        }
    }
    const std::int32_t band = band_of(value);
    // Band b selects band range b - 1. Band 0, for values of 6000 and up, yields 0.
    const std::uint32_t range = band == 0 ? 0 : st::band_ranges + st::range_size * static_cast<std::uint32_t>(band - 1);
    vexo::return_s32(ctx, static_cast<std::int32_t>(range));
}

GAME_FUNCTION(s1_table16_max_span) {
    // Starting at 0 means a range whose last is below its first never wins.
    std::int32_t best = 0;
    for (std::uint32_t k = 0; k < st::range_records; ++k) {
        best = std::max(best, range_span(rdram, keyed_record(k) + st::keyed_range));
    }
    for (std::uint32_t j = 0; j < st::range_records; ++j) {
        best = std::max(best, range_span(rdram, st::band_ranges + st::range_size * j));
    }
    vexo::return_s32(ctx, best);
}

GAME_FUNCTION(util_minus_one) { vexo::return_s32(ctx, -1); }

GAME_FUNCTION(word_pack_8_8_16) {
    // For example, 1, 2 and 0x12345 pack to 0x01022345. Only a2 is masked, so a1 bits above its
    // low byte reach the top byte.
    const std::uint32_t packed =
        (vexo::arg_u32(ctx, 0) << 24) | (vexo::arg_u32(ctx, 1) << 16) | (vexo::arg_u32(ctx, 2) & 0xFFFF);
    vexo::return_s32(ctx, static_cast<std::int32_t>(packed));
}

// The shift is arithmetic, so 0xFF000000 yields -1 rather than 255.
GAME_FUNCTION(word_top_byte) { vexo::return_s32(ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 0)) >> 24); }

GAME_FUNCTION(word_byte2) { vexo::return_s32(ctx, static_cast<std::int32_t>((vexo::arg_u32(ctx, 0) >> 16) & 0xFF)); }

GAME_FUNCTION(word_low_half) { vexo::return_s32(ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 0) & 0xFFFF)); }

// Plain address arithmetic from a0; nothing is searched or checked.
GAME_FUNCTION(table20_entry) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(st::table20 + st::table20_size * vexo::arg_u32(ctx, 0)));
}

GAME_FUNCTION(table20c_entry) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(st::table20c + st::table20_size * vexo::arg_u32(ctx, 0)));
}

// Matches the word at +4 of each entry; the _w8 variant below matches the word at +8.
GAME_FUNCTION(table20_find) { table20_search(ctx, rdram, 4); }

GAME_FUNCTION(table20_find_w8) { table20_search(ctx, rdram, 8); }

GAME_FUNCTION(type_find_by_half4) {
    // a0 is cut to 16 bits and compared as a signed halfword at +4 of each type's info. Null info
    // is skipped, and -1 means no type id from 0 to 26 matched.
    const std::int16_t value = static_cast<std::int16_t>(vexo::arg_u32(ctx, 0));
    for (std::uint32_t id = 0; id < st::type_ids; ++id) {
        const std::uint32_t info = abi::call(rdram, ctx, obj_type_info, {id});
        if (info != 0 && vexo::load_s16(rdram, info + 4) == value) {
            vexo::return_s32(ctx, static_cast<std::int32_t>(id));
            return;
        }
    }
    vexo::return_s32(ctx, -1);
}

}  // namespace game
