// A player's kit: the kinds it owns and holds, the counts those kinds use, the start kit by
// character type and game mode, the refill at an area code the first time it is met, a paid
// use with its effect, and the history of the kinds a player used.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "player_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s16;
using vexo::load_s32;
using vexo::load_s8;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u16;
using vexo::store_u32;
using vexo::store_u8;

// Difficulty 2 and 3 lower the checkpoint refill; any other value keeps the default refill.
constexpr std::uint32_t difficulty_word = 0x801659CC;
// Read by give_mode_kinds only for slot numbers 3 to 9.
constexpr std::uint32_t slot_rules = 0x80165A00;  // word per slot number; 2 = given at start
// At every checkpoint, snapshot_size bytes of the player record, starting at char_type, are copied
// here.
constexpr std::uint32_t kit_save_area = 0x801713B0;
constexpr std::uint32_t kind_to_slot = 0x800F34D0;  // word per kind, 0 = no slot
constexpr std::uint32_t slot_to_kind = 0x800F34A4;  // word per slot number
constexpr std::uint32_t effect_list = 0x8013F838;
// These three globals are set before fx_spawn and all set to spread_rest after it.
constexpr std::uint32_t spread_a = 0x80104D90;  // f32, read by the effect spawner
constexpr std::uint32_t spread_b = 0x80104D94;  // f32
constexpr std::uint32_t spread_c = 0x8010AA00;  // f32

// On each paid use made in an already-paid sub mode, this amount is taken from word_118, but only
// when word_118 holds at least this much.
constexpr std::uint32_t paid_use_drain = 0x800FD910;  // f32
// The spread multiplier for kinds 10 and 13 runs from the low value to the high one as the zoom
// ratio grows; every other kind uses zoom_spread_other at both ends.
constexpr std::uint32_t zoom_spread_low = 0x800FD914;
constexpr std::uint32_t zoom_spread_high = 0x800FD918;
constexpr std::uint32_t zoom_spread_other = 0x800FD91C;
constexpr std::uint32_t zoom_spread_full = 0x800FD920;
// After the effect is spawned, this word goes to all three spread globals and to the record's
// use_rate_b.
constexpr std::uint32_t spread_rest = 0x800FD924;

// The slot-to-kind table has eleven words before the kind-to-slot table begins; the slot
// bytes of the record and the descriptors have 27 entries.
constexpr std::int32_t slot_numbers = 11;
// Slot bytes sit 4 bytes apart in the record, so place_in_slot rejects slot values outside 0 to
// 26.
constexpr std::int32_t slot_bytes = 27;
// bigrec_apply_kind adds 1 to the word of the current kind's slot number.
constexpr std::uint32_t selection_use_counters = 0x68;  // word per slot number
// When this byte of the kind's entry is 0, a use adds nothing to the history.
constexpr std::uint32_t history_keep_flag = 0x10;       // u8 of a per-kind 20-byte entry
constexpr std::uint32_t selection_aims_free = 0x06;     // u8; 0 makes a paid use take the stored aim
// When a player has a view, the effect starts from these three floats; otherwise it starts from
// the record's translation.
constexpr std::uint32_t view_effect_origin = 0x128;     // f32 x, y, z of the view record

// pick_kind tests these flags in the order 4, 0, 2, 26.
constexpr std::uint32_t flag_kind_4 = 0x10;
constexpr std::uint32_t flag_kind_0 = 0x1;
constexpr std::uint32_t flag_kind_2 = 0x4;
constexpr std::uint32_t flag_kind_26 = 0x4000000;
constexpr std::int32_t start_kind_single_second = 5;
// When flags 0x1 and 0x4 are both set, the second start kind is 2 and the third is 5.
constexpr std::int32_t start_kind_both = 2;
// In single-player, count type 0 is set to this value whatever kinds are owned.
constexpr std::int16_t single_start_count = 10;
// Characters of type 17 get no mode kinds, and their paid uses leave sub_mode and word_118 alone.
constexpr std::uint8_t type_without_extras = 17;
// In mode 8 no kinds are added; in mode 6 one slot, chosen per player, is given.
constexpr std::int32_t mode_no_extras = 8;
constexpr std::int32_t mode_role_kit = 6;
constexpr std::int32_t first_rule_slot = 3;
constexpr std::int32_t last_rule_slot = 9;
constexpr std::uint32_t rule_given = 2;

// A use with id 60 goes ahead only when effect_end_flag is set, and it then clears that flag and
// hit_zone.
constexpr std::int32_t use_armed = 60;
// A paid use moves sub mode 1 to 4400, 20 to 4420 and 2600 to 4405; in the three paid modes it
// drains word_118 instead.
constexpr std::int32_t sub_mode_first = 1, sub_mode_first_paid = 4400;
constexpr std::int32_t sub_mode_second = 20, sub_mode_second_paid = 4420;
constexpr std::int32_t sub_mode_third = 2600, sub_mode_third_paid = 4405;
// With this bit set in move_flags, fx_spawn gets 5 as its last argument; without it, 1.
constexpr std::uint32_t effect_variant_flag = 0x1000;
constexpr std::int32_t kind_wide_zoom_a = 10, kind_wide_zoom_b = 13;

// When the 16-bit use stamp reaches this value, both histories drop every entry whose low half is
// 10000 or more.
constexpr std::uint16_t history_lap = 10000;
// Each history keeps at most five words; a sixth use drops the oldest one.
constexpr std::uint32_t history_capacity = 5;

bool valid_kind(std::int32_t kind) { return kind >= 0 && kind < type_desc::type_ids; }
bool valid_count_type(std::int32_t type) { return type >= 0 && type < static_cast<std::int32_t>(type_desc::kinds); }
// Slot numbers run from 1 to 10; 0 means the kind has no slot.
bool valid_slot_number(std::int32_t n) { return n > 0 && n < slot_numbers; }

bool multiplayer(const std::uint8_t* rdram) { return load_s32(rdram, player::mode_word) != player::mode_single; }

// Counts are 16-bit, one per count type, 2 bytes apart.
std::uint32_t count_at(std::uint32_t record, std::int32_t type) {
    return record + bigrec::counts + 2 * static_cast<std::uint32_t>(type);
}

std::uint32_t descriptor(const std::uint8_t* rdram, std::int32_t kind) {
    return load_u32(rdram, type_desc::descriptor_slot(static_cast<std::uint32_t>(kind)));
}

// A kind outside the table's range would read a word past it, so callers check the kind first.
std::int32_t slot_of_kind(const std::uint8_t* rdram, std::int32_t kind) {
    return load_s32(rdram, kind_to_slot + 4 * static_cast<std::uint32_t>(kind));
}

std::int32_t kind_of_slot(const std::uint8_t* rdram, std::int32_t slot) {
    return load_s32(rdram, slot_to_kind + 4 * static_cast<std::uint32_t>(slot));
}

// Records `kind` in the slot byte its descriptor names; a slot number outside the bytes
// would write into the fields after them, so such a descriptor places nothing.
void place_in_slot(std::uint8_t* rdram, std::uint32_t record, std::int32_t kind) {
    const std::int32_t slot = load_s32(rdram, descriptor(rdram, kind) + type_desc::group);
    if (slot < 0 || slot >= slot_bytes) return;
    store_u8(rdram, record + bigrec::slot_kind + 4 * static_cast<std::uint32_t>(slot), static_cast<std::uint8_t>(kind));
}

void own(std::uint8_t* rdram, std::uint32_t record, std::int32_t kind) {
    if (valid_kind(kind)) store_u8(rdram, record + bigrec::owned + static_cast<std::uint32_t>(kind), 1);
}

// Returns the first kind whose flag is set, in priority order, and no_type when none is set; flags
// 0x5 give kind 0. Repeated calls with the same flags return the same kind.
std::int32_t pick_kind(std::uint32_t flags) {
    if ((flags & flag_kind_4) != 0) return 4;
    if ((flags & flag_kind_0) != 0) return 0;
    if ((flags & flag_kind_2) != 0) return 2;
    if ((flags & flag_kind_26) != 0) return 26;
    return type_desc::no_type;
}

// Gives `kind` with the start count of slot number `slot`, unless the player holds more.
void give_kind(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::int32_t kind, std::int32_t slot) {
    if (!valid_kind(kind)) return;
    const auto k = static_cast<std::uint32_t>(kind);
    // The type info is fetched before the owned byte is set, and the kind is owned even when the
    // info is 0.
    const std::uint32_t info = abi::call(rdram, ctx, obj_type_info, {k});
    store_u8(rdram, record + bigrec::owned + k, 1);
    const std::uint32_t sel = load_u32(rdram, record + bigrec::sel);
    // The selection's player number is sign-extended from its byte.
    abi::call(
        rdram, ctx, obj_give_enabled_ids,
        {static_cast<std::uint32_t>(static_cast<std::int32_t>(load_s8(rdram, sel + player::sel::player_number))), k});
    if (info == 0) return;
    const std::int32_t type = load_s8(rdram, info + type_desc::info_kind);
    if (!valid_count_type(type)) return;
    // The start count comes from the slot number's table entry, scaled for the mode.
    // rec_add_kind_count is called only when the held count is below it, so a player holding 15
    // against a start of 10 keeps 15.
    const std::uint32_t entry = abi::call(rdram, ctx, table20_entry, {static_cast<std::uint32_t>(slot)});
    const auto start = static_cast<std::int32_t>(abi::call(rdram, ctx, mode_scaled_int_b, {load_u32(rdram, entry)}));
    if (load_s16(rdram, count_at(record, type)) < start)
        abi::call(rdram, ctx, rec_add_kind_count,
                  {record, static_cast<std::uint32_t>(type), static_cast<std::uint32_t>(start)});
}

void give_slot(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::int32_t slot) {
    if (valid_slot_number(slot)) give_kind(rdram, ctx, record, kind_of_slot(rdram, slot), slot);
}

// The kinds the rules of the multiplayer mode add to the three of the character type.
void give_mode_kinds(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    const std::int32_t mode = load_s32(rdram, player::mode_word);
    if (mode == mode_no_extras) return;
    if (mode == mode_role_kit) {
        // The slot number comes from state_lives_lost_entry; 0, or a number outside 1 to 10, gives
        // nothing.
        const auto role = static_cast<std::int32_t>(abi::call(rdram, ctx, state_lives_lost_entry, {record}));
        if (role == 0 || !valid_slot_number(role)) return;
        const std::int32_t kind = kind_of_slot(rdram, role);
        give_kind(rdram, ctx, record, kind, role);
        // The given kind also becomes the restored type, which bigrec_start_kit then makes the
        // current kind.
        store_u32(rdram, record + bigrec::restored_type, static_cast<std::uint32_t>(kind));
        return;
    }
    // Every rule slot marked 2 gives its kind, and each one overwrites restored_type, so the last
    // given slot decides it.
    for (std::int32_t n = first_rule_slot; n <= last_rule_slot; ++n) {
        if (load_u32(rdram, slot_rules + 4 * static_cast<std::uint32_t>(n)) != rule_given) continue;
        const std::int32_t kind = kind_of_slot(rdram, n);
        // Read before give_kind runs; a slot byte of -1 makes restored_type the given kind, and
        // any other value makes it that byte.
        const std::int32_t held =
            valid_kind(kind) ? load_s8(rdram, record + bigrec::slot_kind + 4 * static_cast<std::uint32_t>(kind))
                             : type_desc::no_type;
        give_kind(rdram, ctx, record, kind, n);
        store_u32(rdram, record + bigrec::restored_type, static_cast<std::uint32_t>(held == -1 ? kind : held));
    }
}

// Removes every entry of a history whose stamp belongs to the previous lap of the counter.
void purge_history(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list, std::uint32_t count_at) {
    std::uint32_t count = load_u32(rdram, count_at);
    // Counts above five are clamped, so a count word larger than the list is never walked past.
    if (count > history_capacity) count = history_capacity;
    std::uint32_t i = 0;
    while (i < count) {
        const std::uint32_t entry = list + 4 * i;
        const std::uint32_t stamp = abi::call(rdram, ctx, word_low_half, {load_u32(rdram, entry)});
        // Entries stamped below 10000 stay.
        if (stamp < history_lap) {
            ++i;
            continue;
        }
        // Shifts the later entries down one word. i does not advance, so the entry moved into
        // place is tested next; the count word is rewritten after each removal.
        abi::call(rdram, ctx, memmove, {entry, entry + 4, 4 * (count - i - 1)});
        --count;
        store_u32(rdram, count_at, count);
    }
}

}  // namespace

// a0 player record.
GAME_FUNCTION(bigrec_start_kit) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const bool multi = multiplayer(rdram);
    const std::uint32_t masks = abi::call(rdram, ctx, find_record28, {load_u8(rdram, record + bigrec::char_type)});
    // The character type's record28 supplies two masks, one for multiplayer and one for
    // single-player.
    const std::uint32_t flags = load_u32(rdram, masks + (multi ? record28::mask_multi : record28::mask_single));
    const bool both = (flags & flag_kind_0) != 0 && (flags & flag_kind_2) != 0;
    const std::int32_t k1 = pick_kind(flags);
    // Without both flags, multiplayer gets the same kind three times, and single-player gets k1,
    // 5, k1.
    const std::int32_t k2 = both ? start_kind_both : (multi ? pick_kind(flags) : start_kind_single_second);
    const std::int32_t k3 = both ? start_kind_single_second : pick_kind(flags);

    // Every count and owned byte is cleared before anything is given.
    for (std::uint32_t t = 0; t < type_desc::kinds; ++t)
        store_u16(rdram, count_at(record, static_cast<std::int32_t>(t)), 0);
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(type_desc::type_ids); ++k)
        store_u8(rdram, record + bigrec::owned + k, 0);
    store_u8(rdram, record + bigrec::kit_byte_e31, 0);
    store_u32(rdram, record + bigrec::restored_type, static_cast<std::uint32_t>(k1));
    // Both fields start as k1; in multiplayer, give_mode_kinds may change restored_type
    // afterwards.
    store_u32(rdram, record + bigrec::pending_kind, static_cast<std::uint32_t>(k1));

    if (!multi) {
        // A type whose mask names none of the start kinds has no kind to own: writing for
        // kind -1 would land in the last count.
        own(rdram, record, k1);
        own(rdram, record, k2);
        own(rdram, record, k3);
        store_u16(rdram, count_at(record, 0), static_cast<std::uint16_t>(single_start_count));
        store_u32(rdram, record + bigrec::restored_type, static_cast<std::uint32_t>(k1));
        store_u32(rdram, record + bigrec::cur_kind, static_cast<std::uint32_t>(k1));
        // Only a valid k1 gets a slot byte; no_type would index the descriptor table out of range.
        if (valid_kind(k1)) place_in_slot(rdram, record, k1);
        store_u32(rdram, record + bigrec::default_kind, static_cast<std::uint32_t>(k1));
        store_u32(rdram, record + bigrec::default_kind_copy, static_cast<std::uint32_t>(k1));
        return;
    }

    // Each valid start kind with a slot gets that slot's start count. Kinds without a slot are not
    // given here.
    for (const std::int32_t kind : {k1, k2, k3}) {
        if (!valid_kind(kind)) continue;
        const std::int32_t slot = slot_of_kind(rdram, kind);
        if (slot != 0) give_slot(rdram, ctx, record, slot);
    }
    if (load_u8(rdram, record + bigrec::char_type) != type_without_extras) give_mode_kinds(rdram, ctx, record);

    store_u32(rdram, record + bigrec::default_kind, static_cast<std::uint32_t>(k1));
    store_u32(rdram, record + bigrec::default_kind_copy, static_cast<std::uint32_t>(k1));
    // The current kind is whatever restored_type holds after the mode kinds, so it can differ from
    // default_kind.
    const std::int32_t current = load_s32(rdram, record + bigrec::restored_type);
    store_u32(rdram, record + bigrec::cur_kind, static_cast<std::uint32_t>(current));
    if (!valid_kind(current)) return;
    place_in_slot(rdram, record, current);
    const std::uint32_t d = descriptor(rdram, current);
    // The current kind's two use words are copied from its descriptor into the record.
    store_u32(rdram, record + bigrec::kind_word_514, load_u32(rdram, d + type_desc::use_word_58));
    store_u32(rdram, record + bigrec::kind_word_640, load_u32(rdram, d + type_desc::use_word_5c));
}

// a0 player record, a1 area code.
GAME_FUNCTION(bigrec_checkpoint) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const auto area =
        static_cast<std::int32_t>(abi::call(rdram, ctx, util_code_from_thousand, {vexo::arg_u32(ctx, 1)}));
    // Only area codes 1 to 5 refill, update the snapshot or set state bits.
    if (area < 1 || area > 5) return;

    // Each area has one bit of area_bits, so the refill happens once per area: area 3 uses 0x08.
    const auto bit = static_cast<std::uint8_t>(1u << area);
    const std::uint8_t seen = load_u8(rdram, record + bigrec::area_bits);
    if ((seen & bit) == 0) {
        store_u8(rdram, record + bigrec::area_bits, static_cast<std::uint8_t>(seen | bit));
        // Default refill is value 100 and counts at 50 percent; difficulty 2 gives 60 and 30, and
        // difficulty 3 gives 0 and 0, which raises nothing.
        std::int32_t level = 100, percent = 50;
        switch (load_s32(rdram, difficulty_word)) {
            case 2:
                level = 60, percent = 30;
                break;
            case 3:
                level = 0, percent = 0;
                break;
            default:
                break;
        }
        // value is compared in units of 256: level 100 raises value to at least 25600.
        if (load_s32(rdram, record + bigrec::value) < level * 256)
            store_u32(rdram, record + bigrec::value, static_cast<std::uint32_t>(level * 256));
        for (std::int32_t type = 0; type < static_cast<std::int32_t>(type_desc::kinds); ++type) {
            const auto cap = static_cast<std::int32_t>(
                abi::call(rdram, ctx, rec_kind_cap, {record, static_cast<std::uint32_t>(type), 1}));
            // The target is cap * percent / 100, truncated: a cap of 25 at 50 percent gives 12.
            // Counts are only raised, never lowered.
            const std::int32_t target = abi::div_s32_unguarded(cap * percent, 100).quotient;
            if (load_s16(rdram, count_at(record, type)) < target)
                store_u16(rdram, count_at(record, type), static_cast<std::uint16_t>(target));
        }
    }

    // The snapshot is copied on every valid area, also when the area was seen before.
    for (std::uint32_t offset = 0; offset < bigrec::snapshot_size; offset += 4)
        store_u32(rdram, kit_save_area + offset, load_u32(rdram, record + bigrec::char_type + offset));

    // Indexed by area 1 to 5; area 1 passes 0.
    static constexpr std::uint32_t area_state_bits[] = {0, 0, 0x40000, 0x80000, 0x100000, 0x200000};
    abi::call(rdram, ctx, state_or_bits_659c4, {area_state_bits[area]});
}

// a0 player record, a1 use id.
GAME_FUNCTION(bigrec_fire) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const auto use = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const auto kind = load_u32(rdram, record + bigrec::cur_kind);
    const std::uint32_t info = abi::call(rdram, ctx, obj_type_info_of, {record, kind});
    bool paid = false;
    std::int32_t type = type_desc::no_kind;
    if (info != 0) {
        type = load_s8(rdram, info + type_desc::info_kind);
        const std::uint32_t again = abi::call(rdram, ctx, obj_type_info, {kind});
        // A use is paid when the use id of the kind's type info equals the use argument; this info
        // comes from obj_type_info, not from the record's own lookup.
        paid = load_s16(rdram, again + type_desc::info_use_id) == use;
    }

    const std::uint32_t state = load_u32(rdram, record + bigrec::player_state);
    // States below 2, and states 16 and 17, end the call before any record field is changed.
    if (state < 2 || state == 16 || state == 17) return;
    if (use == use_armed) {
        if (load_u32(rdram, record + bigrec::effect_end_flag) == 0) return;
        store_u32(rdram, record + bigrec::hit_zone, 0);
        store_u32(rdram, record + bigrec::effect_end_flag, 0);
    }

    abi::StackFrame frame(ctx, math::quat_bytes + math::vec3_bytes);
    const std::uint32_t orientation = frame.at(0);
    const std::uint32_t origin = frame.at(math::quat_bytes);
    // The orientation starts as the record's own. A paid use with a view replaces it with
    // aim_orient when the selection's aims-free byte is 0.
    abi::call(rdram, ctx, obj_orient_quat, {orientation, record});

    const std::uint32_t view = load_u32(rdram, record + bigrec::view);
    if (paid && type != type_desc::no_kind) {
        const std::uint32_t sel = load_u32(rdram, record + bigrec::sel);
        if (view != 0 && load_u8(rdram, sel + selection_aims_free) == 0) {
            for (std::uint32_t i = 0; i < math::quat_bytes; i += 4)
                store_u32(rdram, orientation + i, load_u32(rdram, record + bigrec::aim_orient + i));
        }
        if (valid_count_type(type)) {
            // The info's cost is taken from the count, and the result is floored at 0: 3 held with
            // a cost of 5 leaves 0.
            std::int32_t left = load_s16(rdram, count_at(record, type)) - load_u8(rdram, info + type_desc::info_cost);
            if (left < 0) left = 0;
            store_u16(rdram, count_at(record, type), static_cast<std::uint16_t>(left));
        }
        if (load_u8(rdram, record + bigrec::char_type) != type_without_extras) {
            const std::int32_t sub = load_s32(rdram, record + bigrec::sub_mode);
            std::int32_t next = sub;
            if (sub == sub_mode_first)
                next = sub_mode_first_paid;
            else if (sub == sub_mode_second)
                next = sub_mode_second_paid;
            else if (sub == sub_mode_third)
                next = sub_mode_third_paid;
            else if (sub == sub_mode_first_paid || sub == sub_mode_second_paid || sub == sub_mode_third_paid) {
                const float drain = load_f32(rdram, paid_use_drain);
                const float level = load_f32(rdram, record + bigrec::word_118);
                if (level >= drain) store_f32(rdram, record + bigrec::word_118, level - drain);
            }
            // Sub modes outside these six are stored back unchanged.
            store_u32(rdram, record + bigrec::sub_mode, static_cast<std::uint32_t>(next));
        }
        store_u8(rdram, record + bigrec::byte_122, 0);
    }

    store_u32(rdram, spread_a, load_u32(rdram, record + bigrec::use_rate_a));
    // The origin is the view record's effect point when there is a view; otherwise it is the
    // record's translation.
    if (view != 0) {
        for (std::uint32_t i = 0; i < math::vec3_bytes; i += 4)
            store_u32(rdram, origin + i, load_u32(rdram, view + view_effect_origin + i));
    } else {
        abi::call(rdram, ctx, bigrec_get_translation, {record, origin});
    }
    // The effect gets word_ef0 as its target only when word_ee4 is 2; otherwise it gets 0.
    const std::uint32_t target =
        load_s32(rdram, record + bigrec::word_ee4) == 2 ? load_u32(rdram, record + bigrec::word_ef0) : 0;
    store_u32(rdram, spread_b, load_u32(rdram, record + bigrec::use_rate_b));

    const float limit = load_f32(rdram, record + bigrec::zoom_limit);
    // In multiplayer, zoom state 1 with a positive limit scales spread_b. With r = zoom / limit,
    // the factor is lo at r of 0 or less, hi once r reaches the full value, and lo + r * (hi - lo)
    // between them: lo 1, hi 3 and r 0.5 below full give 2.
    if (multiplayer(rdram) && load_s32(rdram, record + bigrec::zoom_state) == 1 && limit > 0.0f) {
        const bool wide =
            static_cast<std::int32_t>(kind) == kind_wide_zoom_a || static_cast<std::int32_t>(kind) == kind_wide_zoom_b;
        const float lo = load_f32(rdram, wide ? zoom_spread_low : zoom_spread_other);
        const float hi = load_f32(rdram, wide ? zoom_spread_high : zoom_spread_other);
        const float r = load_f32(rdram, record + bigrec::zoom) / limit;
        const float m = r <= 0.0f ? lo : (r < load_f32(rdram, zoom_spread_full) ? lo + r * (hi - lo) : hi);
        store_f32(rdram, spread_b, load_f32(rdram, spread_b) * m);
    }

    auto word = [&](std::uint32_t at) { return load_u32(rdram, at); };
    // The effect takes the last history word, the record twice, the target and use, then velocity,
    // orientation and origin as raw words.
    abi::call(rdram, ctx, fx_spawn,
              {effect_list,
               word(record + bigrec::last_history),
               record,
               record,
               0,
               target,
               static_cast<std::uint32_t>(use),
               word(record + bigrec::vel),
               word(record + bigrec::vel + 4),
               word(record + bigrec::vel + 8),
               word(orientation),
               word(orientation + 4),
               word(orientation + 8),
               word(orientation + 12),
               word(origin),
               word(origin + 4),
               word(origin + 8),
               0,
               0xFFFFFFFFu,
               (word(record + bigrec::move_flags) & effect_variant_flag) != 0 ? 5u : 1u});

    // The shared spread globals and the record's use_rate_b are all reset after the spawn, so
    // nothing set for this use carries over to the next.
    const std::uint32_t rest = load_u32(rdram, spread_rest);
    store_u32(rdram, spread_a, rest);
    store_u32(rdram, spread_c, rest);
    store_u32(rdram, spread_b, rest);
    store_u32(rdram, record + bigrec::use_rate_b, rest);
}

// a0 player record.
GAME_FUNCTION(bigrec_apply_kind) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::int32_t kind = load_s32(rdram, record + bigrec::cur_kind);
    // Cleared first, so a use that adds no history entry leaves 0 here for the next fx_spawn.
    store_u32(rdram, record + bigrec::last_history, 0);
    // The statistics tables are indexed by kind: a record without a kind has no entry.
    if (!valid_kind(kind) || !multiplayer(rdram)) return;
    const auto k = static_cast<std::uint32_t>(kind);
    const std::int32_t slot = slot_of_kind(rdram, kind);
    const std::uint32_t entry = abi::call(rdram, ctx, table20c_entry, {k});
    const std::uint32_t sel = load_u32(rdram, record + bigrec::sel);

    if (valid_slot_number(slot)) {
        // Counts uses per slot number in the selection record; a kind without a slot counts
        // nothing.
        const std::uint32_t counter = sel + selection_use_counters + 4 * static_cast<std::uint32_t>(slot);
        store_u32(rdram, counter, load_u32(rdram, counter) + 1);
    }
    if (load_u8(rdram, entry + history_keep_flag) == 0) return;

    // The stamp is 16-bit and wraps past 65535; it is advanced before it is packed.
    const auto stamp = static_cast<std::uint16_t>(vexo::load_u16(rdram, record + bigrec::history_stamp) + 1);
    store_u16(rdram, record + bigrec::history_stamp, stamp);
    const std::uint32_t player_number =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(load_s8(rdram, sel + player::sel::player_number)));
    // The history word packs the player number, the kind and the new stamp.
    const std::uint32_t word = abi::call(rdram, ctx, word_pack_8_8_16, {player_number, k, stamp});
    // Only the use whose stamp is exactly 10000 purges both lists.
    if (stamp == history_lap) {
        purge_history(rdram, ctx, record + bigrec::list_a, record + bigrec::list_a_count);
        purge_history(rdram, ctx, record + bigrec::list_b, record + bigrec::list_b_count);
    }

    std::uint32_t count = load_u32(rdram, record + bigrec::list_a_count);
    // With five entries already, the oldest is shifted out and the new word goes in the fifth
    // place, so the count stays at five.
    if (count >= history_capacity) {
        abi::call(rdram, ctx, memmove,
                  {record + bigrec::list_a, record + bigrec::list_a + 4, 4 * (history_capacity - 1)});
        count = history_capacity - 1;
    }
    store_u32(rdram, record + bigrec::list_a + 4 * count, word);
    // last_history keeps the newest word, which bigrec_fire passes to fx_spawn.
    store_u32(rdram, record + bigrec::last_history, word);
    store_u32(rdram, record + bigrec::list_a_count, count + 1);
}

}  // namespace game
