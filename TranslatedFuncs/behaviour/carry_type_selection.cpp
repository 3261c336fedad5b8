// Carry types of a large record: the tag and selector tests of a type, the per-kind counts
// raised to their minimums or filled to their full counts, and the choice of the next or
// previous usable type for the selection buttons.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/play_modes.hpp"
#include "../world/type_descriptors.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace td = type_desc;

constexpr std::uint32_t info_tag = 0x4;  // s16 of the type record

// Bounds of the searches (cartridge data).
constexpr std::uint32_t search_floor = 0x8015AAE0;  // the backward search stops above it
constexpr std::uint32_t highest_type = 0x8015AAE4;

// Type flags: which state of the large record a type is usable in.
constexpr std::uint32_t usable_normally = 0x1;
constexpr std::uint32_t usable_alternate = 0x2;
constexpr std::uint32_t alternate_state = 0x1000;  // in the large record's mode bits

constexpr std::uint32_t button_next_type = 0x200;

std::uint32_t type_flags(const std::uint8_t* rdram, std::uint32_t id) {
    return vexo::load_u32(rdram, vexo::load_u32(rdram, td::descriptor_slot(id)) + td::flags);
}

std::uint32_t type_record_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id) {
    return abi::call(rdram, ctx, obj_type_info, {id});
}

bool owned(const std::uint8_t* rdram, std::uint32_t large, std::int64_t id) {
    return vexo::load_u8(rdram, large + bigrec::owned + static_cast<std::uint32_t>(id)) != 0;
}

// Whether the large record can switch to type n now; the exclusion mask names types the
// caller never wants.
bool usable(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t large, std::int64_t n, std::uint32_t excluded) {
    const auto id = static_cast<std::uint32_t>(n);
    if (abi::call(rdram, ctx, obj_type_short, {large, id}) == 0) return false;
    if (!owned(rdram, large, n)) return false;
    if (abi::call(rdram, ctx, obj_id_enabled, {large, id}) == 0) return false;
    if (((1u << (id & 31)) & excluded) != 0) return false;
    const bool alternate = (vexo::load_u32(rdram, large + object::mode_bits) & alternate_state) != 0;
    return (type_flags(rdram, id) & (alternate ? usable_alternate : usable_normally)) != 0;
}

std::int32_t pending_type(const std::uint8_t* rdram, std::uint32_t large) {
    return vexo::load_s32(rdram, large + bigrec::restored_type);
}

}  // namespace

// a1 type id, a2 tag: v0 1 when the type has a type record with that tag.
GAME_FUNCTION(obj_type_info_tag_is) {
    const auto tag = static_cast<std::int16_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t info = type_record_of(rdram, ctx, vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, info != 0 && vexo::load_s16(rdram, info + info_tag) == tag ? 1 : 0);
}

// a0 type id, a1 selector: 2 accepts every type, 0 and 1 test the type's flag for the normal
// and the alternate state, anything else accepts none.
GAME_FUNCTION(carry_type_selectable) {
    const std::uint32_t id = vexo::arg_u32(ctx, 0);
    std::int32_t result = 0;
    switch (static_cast<std::int32_t>(vexo::arg_u32(ctx, 1))) {
    case 2: result = 1; break;
    case 1: result = (type_flags(rdram, id) & usable_alternate) != 0 ? 1 : 0; break;
    case 0: result = (type_flags(rdram, id) & usable_normally) != 0 ? 1 : 0; break;
    default: break;
    }
    vexo::return_s32(ctx, result);
}

// a0 large record: the count of every owned type's kind rises to the minimum its own type
// record asks for. v0 1 when a count rose.
GAME_FUNCTION(bigrec_kind_counts_raise) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t minimums = vexo::load_u32(rdram, large + bigrec::type_rec) + type_record::kind11_minimum_counts;
    std::int32_t raised = 0;
    for (std::uint32_t id = 0; id < static_cast<std::uint32_t>(td::type_ids); ++id) {
        if (!owned(rdram, large, id)) continue;
        const std::uint32_t info = type_record_of(rdram, ctx, id);
        if (info == 0) continue;
        const std::int32_t kind = vexo::load_s8(rdram, info + td::info_kind);
        if (kind == td::no_kind) continue;
        const std::uint32_t count_at = large + bigrec::counts + 2 * static_cast<std::uint32_t>(kind);
        const std::int32_t count = vexo::load_s16(rdram, count_at);
        const std::int32_t minimum = vexo::load_s32(rdram, minimums + 4 * static_cast<std::uint32_t>(kind));
        if (count < minimum) raised = 1;
        vexo::store_u16(rdram, count_at, static_cast<std::uint16_t>(count < minimum ? minimum : count));
    }
    vexo::return_s32(ctx, raised);
}

// a0 large record, a1 0 to fill: every kind that a type uses gets that type's full count,
// owned or not; of types sharing a kind the highest id wins.
GAME_FUNCTION(bigrec_kind_counts_fill) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) != 0) return;
    for (std::uint32_t id = 0; id < static_cast<std::uint32_t>(td::type_ids); ++id) {
        const std::uint32_t info = type_record_of(rdram, ctx, id);
        if (info == 0) continue;
        const std::int32_t kind = vexo::load_s8(rdram, info + td::info_kind);
        if (kind == td::no_kind) continue;
        vexo::store_u16(rdram, large + bigrec::counts + 2 * static_cast<std::uint32_t>(kind),
                        vexo::load_u16(rdram, info + td::info_cap));
    }
}

// a0 large record, a1 non-zero to search no lower types, a2 exclusion mask: v0 the first
// usable type above the pending one, else (when allowed) the nearest usable one below it,
// else the record's default type.
GAME_FUNCTION(bigrec_select_next) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t no_backward = vexo::arg_u32(ctx, 1);
    const std::uint32_t excluded = vexo::arg_u32(ctx, 2);
    const std::int64_t pending = pending_type(rdram, large);
    const std::int64_t highest = vexo::load_s32(rdram, highest_type);
    for (std::int64_t n = pending + 1; n <= highest; ++n) {
        if (usable(rdram, ctx, large, n, excluded)) return vexo::return_s32(ctx, static_cast<std::int32_t>(n));
    }
    if (no_backward == 0) {
        const std::int64_t floor = vexo::load_s32(rdram, search_floor);
        for (std::int64_t n = pending - 1; n > floor; --n) {
            if (usable(rdram, ctx, large, n, excluded)) return vexo::return_s32(ctx, static_cast<std::int32_t>(n));
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, obj_default_enabled_id, {large})));
}

// a0 large record, a1 exclusion mask: v0 the nearest usable type below the pending one,
// wrapping from below 0 to the highest type; the pending type itself when none is usable.
GAME_FUNCTION(bigrec_select_prev) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t excluded = vexo::arg_u32(ctx, 1);
    const std::int64_t pending = pending_type(rdram, large);
    const std::int64_t highest = vexo::load_s32(rdram, highest_type);
    // One round visits every id once and stops at the pending type; a pending type outside
    // -1 .. highest is never met, so the visits stop after one round as well.
    std::int64_t visits_left = (pending > 0 ? pending : 0) + (highest >= 0 ? highest + 1 : 1);
    std::int64_t n = pending - 1;
    while (visits_left-- > 0) {
        if (n < 0) n = highest;
        if (usable(rdram, ctx, large, n, excluded)) return vexo::return_s32(ctx, static_cast<std::int32_t>(n));
        if (--n == pending) break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(pending));
}

// a0 large record: in the one-player game the next-type button selects the type that
// follows the current one in its chain, when the record owns it.
GAME_FUNCTION(bigrec_select_by_button) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    if (!play_mode::one_player(rdram) || vexo::load_u32(rdram, large + bigrec::ring) != 0) return;
    const auto next = static_cast<std::int32_t>(
        abi::call(rdram, ctx, obj_next_enabled_id, {large, vexo::load_u32(rdram, large + bigrec::cur_kind)}));
    if ((vexo::load_u32(rdram, large + bigrec::buttons_new) & button_next_type) != 0 && next != td::no_type &&
        owned(rdram, large, next))
        vexo::store_u32(rdram, large + bigrec::restored_type, static_cast<std::uint32_t>(next));
}

}  // namespace game
