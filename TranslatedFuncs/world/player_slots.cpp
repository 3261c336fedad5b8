// Counting the four player slot records by their flags and groups, and applying the
// re-types players asked for.

#include <array>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "play_modes.hpp"
#include "player_slot_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace ps = player_slot;

// Every slot flag is a single byte, and this is true for any non-zero value at slot + field.
bool set(const std::uint8_t* rdram, std::uint32_t slot, std::uint32_t field) {
    return vexo::load_u8(rdram, slot + field) != 0;
}

// Counts the slots for which test returns true, out of ps::count. Each test gets the slot's RDRAM
// address from ps::at(i), so it reads a field as slot + offset. When no slot passes, the count is
// 0.
template <typename Test>
std::int32_t count_slots(Test test) {
    std::int32_t n = 0;
    for (std::uint32_t i = 0; i < ps::count; ++i) n += test(ps::at(i)) ? 1 : 0;
    return n;
}

// The one-player game answers without looking at the records.
template <typename Test>
void return_count_or(std::uint8_t* rdram, MipsContext* ctx, std::int32_t one_player_answer, Test test) {
    // Callers pick the one-player answer. It is 1 for the active, controlled and may_be_controlled
    // counts, and 0 for the computer count. Those records are never read in one-player mode.
    vexo::return_s32(ctx, play_mode::one_player(rdram) ? one_player_answer : count_slots(test));
}

// A group outside 1..18 has no flag word and is not counted.
void return_group_count(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field) {
    if (play_mode::one_player(rdram)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    // seen[g - 1] marks group g as already counted. Two active slots in group 3 add 1, not 2. The
    // test for 0 comes first, so group - 1 never underflows.
    std::array<bool, ps::group_count> seen{};
    std::int32_t groups = 0;
    for (std::uint32_t i = 0; i < ps::count; ++i) {
        const std::uint32_t slot = ps::at(i);
        // Inactive slots are skipped before their group byte is read.
        if (!set(rdram, slot, ps::active)) continue;
        const std::uint8_t group = vexo::load_u8(rdram, slot + field);
        if (group == 0 || group > ps::group_count || seen[group - 1]) continue;
        seen[group - 1] = true;
        ++groups;
    }
    vexo::return_s32(ctx, groups);
}

// The group byte is unsigned and is compared with a signed word. A negative group, or one above
// 255, never matches any slot.
bool group_in_play(const std::uint8_t* rdram, std::int32_t group) {
    return count_slots([&](std::uint32_t s) {
               return set(rdram, s, ps::active) && !set(rdram, s, ps::out_of_match) &&
                      vexo::load_u8(rdram, s + ps::group) == group;
           }) != 0;
}

// The pending byte is read before it is cleared, so each call consumes every pending re-type once.
// Only slots that were pending and are active get bigrec_retype_heal.
void apply_pending(std::uint8_t* rdram, MipsContext* ctx, bool clear_flags) {
    for (std::uint32_t i = 0; i < ps::count; ++i) {
        const std::uint32_t slot = ps::at(i);
        const bool pending = set(rdram, slot, ps::pending_retype);
        vexo::store_u8(rdram, slot + ps::pending_retype, 0);
        // These flags are cleared even for slots that are skipped below.
        if (clear_flags) {
            vexo::store_u8(rdram, slot + ps::out_of_match, 0);
            vexo::store_u8(rdram, slot + ps::flag_b1, 0);
        }
        if (!pending || !set(rdram, slot, ps::active)) continue;
        // The by-player table starts its slots at word 1. Slot 0 reads by_player + 4, and slot 3
        // reads by_player + 16. A null record is skipped.
        const std::uint32_t record = vexo::load_u32(rdram, bigrec::by_player + 4 * (i + 1));
        if (record != 0) abi::call(rdram, ctx, bigrec_retype_heal, {record});
    }
}

// Zeroes one byte field in each slot, whether it is active or not.
void clear_field(std::uint8_t* rdram, std::uint32_t field) {
    for (std::uint32_t i = 0; i < ps::count; ++i) vexo::store_u8(rdram, ps::at(i) + field, 0);
}

}  // namespace

GAME_FUNCTION(mode_flag_test) {
    return_count_or(rdram, ctx, 1, [&](std::uint32_t s) { return set(rdram, s, ps::active); });
}

GAME_FUNCTION(rec264_count_active) {
    return_count_or(rdram, ctx, 1, [&](std::uint32_t s) { return set(rdram, s, ps::controlled); });
}

GAME_FUNCTION(rec264_count_b21) {
    // A slot counts only when both its active byte and its may_be_controlled byte are set.
    return_count_or(rdram, ctx, 1,
                    [&](std::uint32_t s) { return set(rdram, s, ps::active) && set(rdram, s, ps::may_be_controlled); });
}

GAME_FUNCTION(rec264_count_flag6) {
    return_count_or(rdram, ctx, 0, [&](std::uint32_t s) { return set(rdram, s, ps::computer); });
}

GAME_FUNCTION(rec264_count_in) {
    // This count and the next two have no one-player shortcut, so they read the records in every
    // mode.
    vexo::return_s32(ctx, count_slots([&](std::uint32_t s) {
                         return set(rdram, s, ps::active) && !set(rdram, s, ps::out_of_match);
                     }));
}

GAME_FUNCTION(rec264_count_out) {
    vexo::return_s32(ctx, count_slots([&](std::uint32_t s) {
                         return set(rdram, s, ps::active) && set(rdram, s, ps::out_of_match);
                     }));
}

GAME_FUNCTION(rec264_count_not_b1) {
    vexo::return_s32(
        ctx, count_slots([&](std::uint32_t s) { return set(rdram, s, ps::active) && !set(rdram, s, ps::flag_b1); }));
}

// v0 0 when some slot is active and still in the match, else 1.
GAME_FUNCTION(rec264_none_open) {
    // The test reads the controlled byte together with out_of_match. For example, two such slots
    // give open 2 and v0 0.
    const std::int32_t open =
        count_slots([&](std::uint32_t s) { return set(rdram, s, ps::controlled) && !set(rdram, s, ps::out_of_match); });
    vexo::return_s32(ctx, open != 0 ? 0 : 1);
}

// v0 the only listed group that still has a player in the match, else 0. A group listed
// twice counts twice.
GAME_FUNCTION(rec264_single_group) {
    // The list length is read as signed, so a count of 0 or less gives found 0 and v0 0.
    const std::int32_t listed = vexo::load_s32(rdram, ps::match_group_count);
    std::int32_t found = 0;
    std::int32_t last = 0;
    for (std::int32_t j = 0; j < listed; ++j) {
        const std::int32_t group = vexo::load_s32(rdram, ps::match_groups + 4 * static_cast<std::uint32_t>(j));
        // Each listed group triggers a scan over every slot. last keeps the latest match, and it
        // is returned only when exactly one entry matched.
        if (!group_in_play(rdram, group)) continue;
        ++found;
        last = group;
    }
    // With listed groups 2 and 5 and only group 5 in play, v0 is 5. With both in play, v0 is 0.
    vexo::return_s32(ctx, found == 1 ? last : 0);
}

GAME_FUNCTION(rec264_count_groups) { return_group_count(rdram, ctx, ps::group); }

// Same counting as above, but over the second_group byte instead of the group byte.
GAME_FUNCTION(rec264_count_groups_b26) { return_group_count(rdram, ctx, ps::second_group); }

// The flag-clearing form also zeroes out_of_match and flag_b1 in every slot.
GAME_FUNCTION(rec264_apply_pending_all) { apply_pending(rdram, ctx, true); }

GAME_FUNCTION(rec264_apply_pending) { apply_pending(rdram, ctx, false); }

GAME_FUNCTION(rec264_clear_b1) { clear_field(rdram, ps::flag_b1); }

GAME_FUNCTION(rec264_clear_b2) { clear_field(rdram, ps::out_of_match); }

// Called by the re-initialisation of the large records; has nothing to do.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(util_empty_c) {}

}  // namespace game
