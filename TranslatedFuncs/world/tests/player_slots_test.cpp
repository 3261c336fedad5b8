// The four player slot records: counts by flags, groups in play, pending re-types.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/functions.hpp"
#include "large_records.hpp"
#include "play_modes.hpp"
#include "player_slot_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

namespace ps = game::player_slot;

class PlayerSlotTest : public testkit::GameTest {
protected:
    // set_mode writes the multiplayer mode word; tests that never call it get the one-player
    // answers.
    void set_mode(std::uint32_t mode) { put_u32(game::play_mode::multiplayer, mode); }
    // flag writes one byte field of a slot record, at ps::at(slot) plus the field offset. The
    // value defaults to 1, and 0 clears the byte.
    void flag(std::uint32_t slot, std::uint32_t field, std::uint8_t value = 1) { put_u8(ps::at(slot) + field, value); }
    std::int32_t result(MipsFunction f) {
        call(f);
        return static_cast<std::int32_t>(v0());
    }
    // list_groups writes the entry count at match_group_count and the groups as consecutive words
    // from match_groups. An empty list writes only a count of 0.
    void list_groups(std::initializer_list<std::int32_t> groups) {
        put_u32(ps::match_group_count, static_cast<std::uint32_t>(groups.size()));
        std::uint32_t at = ps::match_groups;
        for (std::int32_t g : groups) {
            put_u32(at, static_cast<std::uint32_t>(g));
            at += 4;
        }
    }
};

TEST_F(PlayerSlotTest, OnePlayerAnswersIgnoreTheRecords) {
    // Every field of every slot gets slot + 1, so the groups are 1 to 4 and every active byte is
    // nonzero. With the mode word untouched, the routines still return 1, 1, 1, 0, 0, 0.
    for (std::uint32_t i = 0; i < ps::count; ++i)
        for (std::uint32_t field : {ps::active, ps::computer, ps::controlled, ps::may_be_controlled, ps::group, ps::second_group})
            flag(i, field, static_cast<std::uint8_t>(i + 1));
    EXPECT_EQ(result(game::mode_flag_test), 1);
    EXPECT_EQ(result(game::rec264_count_active), 1);
    EXPECT_EQ(result(game::rec264_count_b21), 1);
    EXPECT_EQ(result(game::rec264_count_flag6), 0);
    EXPECT_EQ(result(game::rec264_count_groups), 0);
    EXPECT_EQ(result(game::rec264_count_groups_b26), 0);
    // With mode 1 the same records give 4 for mode_flag_test, one per active slot, and 4 distinct
    // groups.
    set_mode(1);
    EXPECT_EQ(result(game::mode_flag_test), 4);
    EXPECT_EQ(result(game::rec264_count_groups), 4);
}

TEST_F(PlayerSlotTest, CountsByFlags) {
    set_mode(2);
    // slot 0: active, in; slot 1: active, out, b1; slot 2: not active but out and controlled;
    // slot 3: active, computer and may be controlled, b1.
    flag(0, ps::active);
    flag(1, ps::active);
    flag(1, ps::out_of_match);
    flag(1, ps::flag_b1);
    flag(2, ps::out_of_match);
    flag(2, ps::controlled);
    flag(2, ps::may_be_controlled);
    flag(3, ps::active);
    flag(3, ps::computer);
    flag(3, ps::may_be_controlled);
    flag(3, ps::flag_b1);
    // mode_flag_test gives 3, for active slots 0, 1 and 3. The expected 2 for count_in matches
    // slots 0 and 3, the active slots not out of the match. count_out's 1 is slot 1 alone, since
    // slot 2 is out but not active. count_not_b1's 1 is slot 0.
    EXPECT_EQ(result(game::mode_flag_test), 3);
    EXPECT_EQ(result(game::rec264_count_active), 1);
    EXPECT_EQ(result(game::rec264_count_b21), 1);
    EXPECT_EQ(result(game::rec264_count_flag6), 1);
    EXPECT_EQ(result(game::rec264_count_in), 2);
    EXPECT_EQ(result(game::rec264_count_out), 1);
    EXPECT_EQ(result(game::rec264_count_not_b1), 1);
    // The one active slot is out of the match.
    EXPECT_EQ(result(game::rec264_none_open), 1);
    // Clearing slot 2's out flag alone turns the answer to 0, even though slot 2 has no active
    // byte.
    flag(2, ps::out_of_match, 0);
    EXPECT_EQ(result(game::rec264_none_open), 0);
}

TEST_F(PlayerSlotTest, NoneOpenWithoutActiveSlots) {
    // Here the active byte is set in all four slots and no other flag is set.
    for (std::uint32_t i = 0; i < ps::count; ++i) flag(i, ps::active);
    EXPECT_EQ(result(game::rec264_none_open), 1);
}

TEST_F(PlayerSlotTest, DistinctGroups) {
    set_mode(1);
    for (std::uint32_t i = 0; i < 3; ++i) flag(i, ps::active);
    // Groups 3, 3 and 5 of the three active slots make 2 distinct values, and slot 3's 7 does not
    // count. Second groups 18, 1 and 18 likewise give 2.
    flag(0, ps::group, 3);
    flag(1, ps::group, 3);
    flag(2, ps::group, 5);
    flag(3, ps::group, 7);  // slot not in use
    flag(0, ps::second_group, 18);
    flag(1, ps::second_group, 1);
    flag(2, ps::second_group, 18);
    EXPECT_EQ(result(game::rec264_count_groups), 2);
    EXPECT_EQ(result(game::rec264_count_groups_b26), 2);
}

TEST_F(PlayerSlotTest, GroupsOutsideTheTableAreNotCounted) {
    set_mode(1);
    for (std::uint32_t i = 0; i < 3; ++i) flag(i, ps::active);
    // Groups 0, 19 and 255 each fall outside what count_groups accepts, so three active slots
    // yield 0.
    flag(0, ps::group, 0);
    flag(1, ps::group, 19);
    flag(2, ps::group, 255);
    EXPECT_EQ(result(game::rec264_count_groups), 0);
}

TEST_F(PlayerSlotTest, SingleGroupInPlay) {
    flag(0, ps::active);
    flag(0, ps::group, 2);
    flag(1, ps::active);
    flag(1, ps::group, 4);
    flag(1, ps::out_of_match);
    flag(2, ps::group, 6);  // not in use
    // The expectations fit a count of list entries matching the group of an active slot still in
    // the match, with that group returned only when the count is exactly one. {2, 4, 6} matches
    // slot 0 once and returns 2, while {2, 2} matches twice. {4, 6} matches only slots that are
    // out or inactive, {2, 4} matches twice once slot 1 is back in, and an empty list matches
    // none.
    list_groups({2, 4, 6});
    EXPECT_EQ(result(game::rec264_single_group), 2);
    list_groups({2, 2});
    EXPECT_EQ(result(game::rec264_single_group), 0);
    list_groups({4, 6});
    EXPECT_EQ(result(game::rec264_single_group), 0);
    flag(1, ps::out_of_match, 0);
    list_groups({2, 4});
    EXPECT_EQ(result(game::rec264_single_group), 0);
    list_groups({});
    EXPECT_EQ(result(game::rec264_single_group), 0);
}

TEST_F(PlayerSlotTest, PendingRetypes) {
    constexpr std::uint32_t records = 0x80300000;
    std::vector<std::uint32_t> retyped;
    // The fake records each large record passed for re-typing instead of running the routine.
    fake(game::bigrec_retype_heal,
         [&retyped](std::uint8_t*, MipsContext* c) { retyped.push_back(vexo::arg_u32(c, 0)); });
    for (std::uint32_t i = 0; i < ps::count; ++i) {
        for (std::uint32_t field : {ps::pending_retype, ps::flag_b1, ps::out_of_match}) flag(i, field);
        // Each slot's large record sits at by_player word i + 1, and slot 2 gets none. All three
        // flags start set in every slot.
        put_u32(game::bigrec::by_player + 4 * (i + 1), i == 2 ? 0 : records + 0x100 * i);
    }
    flag(0, ps::active);
    flag(2, ps::active);  // no large record
    flag(3, ps::active);

    // Only slots 0 and 3 are re-typed: slot 1 is not active and slot 2 has no large record. The
    // pending flag is still cleared in all four slots, while flag_b1 and out_of_match stay set.
    call(game::rec264_apply_pending);
    EXPECT_EQ(retyped, (std::vector<std::uint32_t>{records, records + 0x300}));
    for (std::uint32_t i = 0; i < ps::count; ++i) {
        EXPECT_EQ(u8_at(ps::at(i) + ps::pending_retype), 0);
        EXPECT_EQ(u8_at(ps::at(i) + ps::flag_b1), 1);
        EXPECT_EQ(u8_at(ps::at(i) + ps::out_of_match), 1);
    }

    retyped.clear();
    flag(1, ps::pending_retype);
    flag(1, ps::active);
    // The all variant re-types slot 1, the only slot left pending and active, then clears all
    // three flags in every slot.
    call(game::rec264_apply_pending_all);
    EXPECT_EQ(retyped, (std::vector<std::uint32_t>{records + 0x100}));
    for (std::uint32_t i = 0; i < ps::count; ++i) {
        EXPECT_EQ(u8_at(ps::at(i) + ps::pending_retype), 0);
        EXPECT_EQ(u8_at(ps::at(i) + ps::flag_b1), 0);
        EXPECT_EQ(u8_at(ps::at(i) + ps::out_of_match), 0);
    }
}

TEST_F(PlayerSlotTest, ClearsOneFlagOfEverySlot) {
    for (std::uint32_t i = 0; i < ps::count; ++i) {
        flag(i, ps::flag_b1);
        flag(i, ps::out_of_match);
    }
    call(game::rec264_clear_b1);
    // util_empty_c runs between the two clears and leaves both flags as they are.
    call(game::util_empty_c);
    for (std::uint32_t i = 0; i < ps::count; ++i) {
        EXPECT_EQ(u8_at(ps::at(i) + ps::flag_b1), 0);
        EXPECT_EQ(u8_at(ps::at(i) + ps::out_of_match), 1);
    }
    // The second clear removes out_of_match from every slot.
    call(game::rec264_clear_b2);
    for (std::uint32_t i = 0; i < ps::count; ++i) EXPECT_EQ(u8_at(ps::at(i) + ps::out_of_match), 0);
}

}  // namespace
