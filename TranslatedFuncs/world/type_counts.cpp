// The small inventory of a large record: type lookups, the counts of the 13 kinds under
// their caps, whether one use is possible, and the current type.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "play_modes.hpp"
#include "type_descriptors.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace td = type_desc;
using vexo::load_s16;
using vexo::load_s32;
using vexo::load_u32;

constexpr std::int32_t type_checked_in_10 = 10;
constexpr std::uint32_t type10_state_byte = 0x51C;  // byte of the embedded object record
constexpr std::uint32_t pickup_kind = 0xC;          // word of a 24-byte pickup entry

std::uint32_t type_info(std::uint8_t* rdram, MipsContext* ctx, std::int32_t id) {
    return abi::call(rdram, ctx, obj_type_info, {static_cast<std::uint32_t>(id)});
}

std::int32_t info_kind(const std::uint8_t* rdram, std::uint32_t info) {
    return info == 0 ? td::no_kind : vexo::load_s8(rdram, info + td::info_kind);
}

std::uint32_t count_at(std::uint32_t record, std::uint32_t kind) { return record + bigrec::counts + 2 * kind; }

std::uint32_t descriptor(const std::uint8_t* rdram, std::int32_t id) {
    return load_u32(rdram, td::descriptor_slot(static_cast<std::uint32_t>(id)));
}

std::int32_t current_type(const std::uint8_t* rdram, std::uint32_t record) {
    return load_s32(rdram, record + bigrec::cur_kind);
}

// A kind of 13 or more has cap 0. The one-player cap is that of the last type of the
// kind (owned ones only, when asked).
std::int32_t kind_cap(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t kind,
                      bool owned_only) {
    if (kind >= td::kinds) return 0;
    if (!play_mode::one_player(rdram)) {
        const std::uint32_t base = load_u32(rdram, td::kind_table + td::kind_entry_size * kind + td::kind_multi_cap);
        return static_cast<std::int32_t>(abi::call(rdram, ctx, mode_scaled_int, {base}));
    }
    std::int32_t cap = 0;
    for (std::int32_t t = 0; t < td::type_ids; ++t) {
        if (owned_only && vexo::load_u8(rdram, record + bigrec::owned + static_cast<std::uint32_t>(t)) == 0)
            continue;
        const std::uint32_t info = type_info(rdram, ctx, t);
        if (info != 0 && info_kind(rdram, info) == static_cast<std::int32_t>(kind))
            cap = load_s16(rdram, info + td::info_cap);
    }
    return cap;
}

}  // namespace

// a1 type id (a0 not read): v0 its info record.
GAME_FUNCTION(obj_type_info_of) {
    vexo::return_s32(
        ctx, static_cast<std::int32_t>(type_info(rdram, ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)))));
}

// a1 type id: v0 the kind its uses draw on, -1 without an info record.
GAME_FUNCTION(obj_type_kind_byte) {
    vexo::return_s32(ctx, info_kind(rdram, type_info(rdram, ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)))));
}

// a0 large record, a1 type id: v0 the count of the type's kind, -1 when it uses none.
GAME_FUNCTION(obj_type_short) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::int32_t kind = info_kind(rdram, type_info(rdram, ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 1))));
    vexo::return_s32(ctx,
                     kind == td::no_kind ? -1 : load_s16(rdram, count_at(record, static_cast<std::uint32_t>(kind))));
}

// a0 large record, a1 type id: v0 1 when the count covers one use (always for a type
// without a count).
GAME_FUNCTION(obj_type_count_enough) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t info = type_info(rdram, ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
    const std::int32_t kind = info_kind(rdram, info);
    if (kind == td::no_kind) {
        vexo::return_s32(ctx, 1);
        return;
    }
    const std::int32_t count = load_s16(rdram, count_at(record, static_cast<std::uint32_t>(kind)));
    vexo::return_s32(ctx, count >= vexo::load_u8(rdram, info + td::info_amount) ? 1 : 0);
}

// a0 large record: v0 the kind table's value for the current type's kind, -1 without a
// current type or kind.
GAME_FUNCTION(bigrec_cur_kind_value) {
    const std::int32_t id = current_type(rdram, vexo::arg_u32(ctx, 0));
    const std::int32_t kind = id == td::no_type ? td::no_kind : info_kind(rdram, type_info(rdram, ctx, id));
    vexo::return_s32(
        ctx, kind == td::no_kind
                 ? -1
                 : load_s16(rdram,
                            td::kind_table + td::kind_entry_size * static_cast<std::uint32_t>(kind) + td::kind_value));
}

// a0 large record, a1 type id or -1: the current type, also remembered for its group.
GAME_FUNCTION(bigrec_set_cur_type) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, record + bigrec::cur_kind, id);
    if (static_cast<std::int32_t>(id) == td::no_type) return;
    const std::uint32_t group = load_u32(rdram, descriptor(rdram, static_cast<std::int32_t>(id)) + td::group);
    vexo::store_u8(rdram, record + bigrec::slot_kind + 4 * group, static_cast<std::uint8_t>(id));
}

// a0 large record, a1 kind, a2 non-zero counts owned types only: v0 the cap.
GAME_FUNCTION(rec_kind_cap) {
    vexo::return_s32(ctx,
                     kind_cap(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2) != 0));
}

// a0 large record, a1 kind, a2 amount: v0 1 when the count was below its cap and has been
// raised (clamped to the cap), else 0.
GAME_FUNCTION(rec_add_kind_count) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t kind = vexo::arg_u32(ctx, 1);
    const std::uint32_t amount = vexo::arg_u32(ctx, 2);
    const std::int32_t cap = kind_cap(rdram, ctx, record, kind, false);
    if (kind >= td::kinds) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::int16_t count = load_s16(rdram, count_at(record, kind));
    if (count >= cap) {
        vexo::return_s32(ctx, 0);
        return;
    }
    std::int32_t raised = static_cast<std::int16_t>(static_cast<std::uint16_t>(count + amount));
    if (cap < raised) raised = cap;
    vexo::store_u16(rdram, count_at(record, kind), static_cast<std::uint16_t>(raised));
    vexo::return_s32(ctx, 1);
}

// a0 large record, a1 key of a pickup entry: v0 1 while the entry's kind is below its cap
// (owned types only).
GAME_FUNCTION(bigrec_pickup_wanted) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = abi::call(rdram, ctx, table24b_find, {vexo::arg_u32(ctx, 1)});
    if (entry == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t kind = load_u32(rdram, entry + pickup_kind);
    const std::int32_t cap = kind_cap(rdram, ctx, record, kind, true);
    vexo::return_s32(ctx, kind < td::kinds && load_s16(rdram, count_at(record, kind)) < cap ? 1 : 0);
}

// a0 large record: v0 1 when the current type is 10 and the object byte +0x51C is not 0, 1
// or 8.
GAME_FUNCTION(bigrec_type10_check) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint8_t b = vexo::load_u8(rdram, record + type10_state_byte);
    const bool busy = current_type(rdram, record) == type_checked_in_10 && (b & 0xF7) != 0 && b != 1;
    vexo::return_s32(ctx, busy ? 1 : 0);
}

// a0 large record: v0 bit 4 of the current type's descriptor flags as 0 or 1.
GAME_FUNCTION(bigrec_cur_type_bit4) {
    const std::int32_t id = current_type(rdram, vexo::arg_u32(ctx, 0));
    if (id == td::no_type) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::return_s32(ctx, (load_u32(rdram, descriptor(rdram, id) + td::flags) & td::flag_bit4) != 0 ? 1 : 0);
}

// a0 large record with a current type: v0 1 when its descriptor's s16 +0x14 is positive.
GAME_FUNCTION(bigrec_cur_type_14_pos) {
    const std::int32_t id = current_type(rdram, vexo::arg_u32(ctx, 0));
    vexo::return_s32(ctx, load_s16(rdram, descriptor(rdram, id) + td::value_14) > 0 ? 1 : 0);
}

}  // namespace game
