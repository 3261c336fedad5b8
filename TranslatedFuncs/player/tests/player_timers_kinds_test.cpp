// The player record's timers (kind switch, shake, wander input, view offset spring), the
// enabled kinds from the character's masks and the pending id list with its done mask.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_timers_kinds_test {
namespace {

// Calls the player record's timer and kind routines on one record whose selection pointer at 0x6D8
// is sel, with a frame time of 0.5. find_record28 answers one fixed mask pair and logs each
// request. Sounds and hud notices are logged, and each notice is checked to be for the record.
// Derived fixtures add counting random draws for the shake, fixed range draws and deferred calls
// for the wander, type infos for the kinds, and empty pending slots.
constexpr std::uint32_t record = 0x80300000;
constexpr std::uint32_t sel = 0x80310000;
constexpr std::uint32_t masks = 0x80320004;  // what find_record28 answers
constexpr std::uint32_t descriptors = 0x80330000;
constexpr std::uint32_t infos = 0x80340000;
constexpr std::uint32_t game_mode = 0x801659C0;
constexpr std::uint32_t descriptor_table = 0x8010BAC8;

using Ids = std::vector<std::uint32_t>;

class PlayerTimersKindsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_f32(0x80104E78, 0.5f);
        put_u32(record + 0x6D8, sel);
        // Starts as all ones so the test sees the kind-switch timer store the current kind here.
        put_u32(record + 0xE20, 0xFFFFFFFF);
        // 27 kind descriptors 0x40 apart; the kind switch reads word 0x1C of one and the reset
        // reads word 0.
        for (std::uint32_t k = 0; k < 27; ++k) put_u32(descriptor_table + 4 * k, descriptors + 0x40 * k);
        // Every request gets the same pair; the logged argument is the character type byte at
        // 0x6E0.
        fake(game::find_record28, [this](std::uint8_t*, MipsContext* c) {
            mask_requests.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, static_cast<std::int32_t>(masks));
        });
        fake(game::snd_req_server_a_ex,
             [this](std::uint8_t*, MipsContext* c) { sounds.push_back(vexo::arg_u32(c, 0)); });
        fake(game::hud_notice_push, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), record);
            notices.push_back(vexo::arg_u32(c, 1));
        });
    }

    // First word is the mask of the one-player game, second the multiplayer one; each set bit
    // enables a kind.
    void set_masks(std::uint32_t single, std::uint32_t multi) {
        put_u32(masks, single);
        put_u32(masks + 4, multi);
    }

    Ids mask_requests, sounds, notices;
};

TEST_F(PlayerTimersKindsTest, KindSwitchTimerOffersTheDefaultAndGivesTheKindBack) {
    // Timer 0xD18 drops from 1.0 to 0.5, passing the 0.75 threshold, so one 0x242 sound plays.
    // Current kind 7 is kept at 0xE20, and 0xE1C gets kind 2, from mask 0x4's only bit.
    put_f32(0x800FDAE0, 0.75f);
    put_u8(record + 0x6E0, 3);
    set_masks(0x4, 0x10);
    put_u32(record + 0xBBC, 7);
    put_f32(record + 0xD18, 1.0f);
    call(game::bigrec_kind_switch_timer, {record});
    EXPECT_EQ(f32_at(record + 0xD18), 0.5f);
    EXPECT_EQ(f32_at(record + 0xD1C), 0.5f);
    EXPECT_EQ(sounds, (Ids{0x242})) << "the timer crossed the sound threshold";
    EXPECT_EQ(u32_at(record + 0xE20), 7u);
    EXPECT_EQ(u32_at(record + 0xE1C), 2u) << "the default kind of the one-player mask";
    EXPECT_EQ(mask_requests, (Ids{3}));

    put_u32(record + 0xBBC, 2);  // the player took the offered kind
    // From 0.5 the timer reaches 0 without passing the threshold again, so no second sound.
    call(game::bigrec_kind_switch_timer, {record});
    EXPECT_EQ(f32_at(record + 0xD18), 0.0f);
    EXPECT_EQ(u32_at(record + 0xE1C), 2u) << "ran out: the remembered kind is the current one now";
    EXPECT_EQ(sounds.size(), 1u);

    // Mode 2 uses the multiplayer mask, and bit 0x10 of descriptor 7's word 0x1C decides whether
    // 0xE1C is replaced.
    put_u32(game_mode, 2);
    put_u32(record + 0xBBC, 7);
    put_u32(record + 0xE1C, 9);
    put_u32(descriptors + 0x40 * 7 + 0x1C, 0x10);
    put_f32(record + 0xD18, 2.0f);
    call(game::bigrec_kind_switch_timer, {record});
    EXPECT_EQ(u32_at(record + 0xE1C), 9u) << "a kind with bit 0x10 keeps the next kind";

    put_u32(descriptors + 0x40 * 7 + 0x1C, 0);
    call(game::bigrec_kind_switch_timer, {record});
    EXPECT_EQ(u32_at(record + 0xE1C), 4u) << "the default kind of the multiplayer mask";

    put_u32(game_mode, 5);
    put_u8(sel, 1);
    put_u32(record + 0xE1C, 9);
    call(game::bigrec_kind_switch_timer, {record});
    EXPECT_EQ(u32_at(record + 0xE1C), 9u) << "the special holder of mode 5 is left alone";
}

class PlayerShakeTest : public PlayerTimersKindsTest {
protected:
    // Random draws return 1, 2, 3 and so on, so each written value shows its place in the draw
    // order.
    void SetUp() override {
        PlayerTimersKindsTest::SetUp();
        // A nonzero word at 0x6E8; with 0, the second test shows no draw and no hit.
        put_u32(record + 0x6E8, 100 << 8);
        put_f32(0x800FDAEC, 1.0f);
        put_f32(0x800FDAFC, 1.0f);
        fake(game::math_rand_b, [this](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, static_cast<float>(++draws));
        });
        fake(game::bigrec_hit_intake, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), record);
            EXPECT_EQ(vexo::arg_u32(c, 1), record + 0x180);
            Ids hit;
            for (std::uint32_t i = 0; i < 5; ++i) hit.push_back(vexo::load_u32(r, vexo::arg_u32(c, 2) + 4 * i));
            hits.push_back(hit);
        });
    }
    int draws = 0;
    std::vector<Ids> hits;
};

TEST_F(PlayerShakeTest, JittersInItsOrderAndDealsItsHit) {
    // The timer drops from 1.0 to 0.5, and the five draws land in 0xD88, 0xD90, 0xD8C, 0x6C and
    // 0xDD0 in that order. The hit's first word is the pointer from 0x13BC, and bit 0x800000 is
    // set in 0x114.
    put_f32(record + 0x139C, 1.0f);
    put_u32(record + 0x13BC, 0x80ABCDE0);
    put_u32(0x80104E6C, 1);
    call(game::bigrec_shake_timer, {record});
    EXPECT_EQ(f32_at(record + 0x139C), 0.5f);
    EXPECT_EQ(f32_at(record + 0xD88), 1.0f);
    EXPECT_EQ(f32_at(record + 0xD90), 2.0f);
    EXPECT_EQ(f32_at(record + 0xD8C), 3.0f);
    EXPECT_EQ(f32_at(record + 0x6C), 4.0f);
    EXPECT_EQ(f32_at(record + 0xDD0), 5.0f);
    EXPECT_EQ(hits, (std::vector<Ids>{{0x80ABCDE0, 0x19, 0x41CCCCCC, 0x80, 0}}));
    EXPECT_EQ(u32_at(record + 0x114), 0x800000u);
}

TEST_F(PlayerShakeTest, ReachingZeroKeepsTheShakeBitAndALifelessPlayerIsNotShaken) {
    // Reaching exactly 0 leaves 0x114 untouched. A record whose 0x6E8 word is 0 still counts down,
    // but draws nothing and deals no hit.
    put_u32(record + 0x114, 0x800001);
    put_f32(record + 0x139C, 0.5f);
    call(game::bigrec_shake_timer, {record});
    EXPECT_EQ(f32_at(record + 0x139C), 0.0f);
    EXPECT_EQ(u32_at(record + 0x114), 0x800001u) << "the bit stays as it was";

    put_u32(record + 0x6E8, 0);
    put_u32(0x80104E6C, 1);
    put_f32(record + 0x139C, 2.0f);
    call(game::bigrec_shake_timer, {record});
    EXPECT_EQ(f32_at(record + 0x139C), 1.5f);
    EXPECT_EQ(draws, 0);
    EXPECT_TRUE(hits.empty());
}

class PlayerWanderTest : public PlayerTimersKindsTest {
protected:
    // The wander point, its target, the button latch and the mode are globals rather than record
    // fields, so they persist across calls in a test.
    static constexpr std::uint32_t x = 0x8010A9D8, y = 0x8010A9DC, tx = 0x8010A9E0, ty = 0x8010A9E4;
    static constexpr std::uint32_t hold = 0x8010A9E8, mode = 0x8010A9EC;

    void SetUp() override {
        PlayerTimersKindsTest::SetUp();
        put_f32(0x80104E78, 1.0f);
        put_f32(0x800FDB08, 2.0f);
        put_f32(0x800FDB0C, 1.0f);
        put_f32(0x800FDB10, 0.5f);
        put_f32(0x800FDB14, 0.25f);
        put_f32(0x800FDB18, 3.0f);
        put_f64(0x800FDB20, 100.0);
        // Every range draw answers 20 and logs its bounds.
        fake(game::rand_range, [this](std::uint8_t*, MipsContext* c) {
            ranges.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, 20);
        });
        fake(game::ui_defer_call, [this](std::uint8_t*, MipsContext* c) { deferred.push_back(vexo::arg_u32(c, 0)); });
        fake(game::ui_run_deferred, [this](std::uint8_t*, MipsContext*) { ++runs; });
    }
    void wander() { call(game::player_demo_wander, {record}); }

    std::vector<Ids> ranges;
    Ids deferred;
    int runs = 0;
};

TEST_F(PlayerWanderTest, ThePointWandersTowardItsTargetsAndTheViewFollows) {
    // With frame time 1.0, x steps 2 per call toward 5: 2, 4, then 5 instead of 6. Once both axes
    // have arrived, targets are drawn from 0..359 and -10..40; 0xFFFFFFF6 is -10 as a signed word.
    put_f32(tx, 5.0f);
    put_f32(ty, 0.5f);  // less than 1 away: this axis does not move and counts as arrived
    wander();
    EXPECT_EQ(f32_at(x), 2.0f);
    EXPECT_EQ(f32_at(y), 0.5f) << "snapped to its target";
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(f32_at(record + 0x6C), 1.0f);
    EXPECT_EQ(f32_at(record + 0xD40), -0.125f);

    wander();
    wander();
    EXPECT_EQ(f32_at(x), 5.0f) << "the step past the target lands on it";
    EXPECT_EQ(ranges, (std::vector<Ids>{{0, 359}, {0xFFFFFFF6, 40}}));
    EXPECT_EQ(f32_at(tx), 20.0f);
    EXPECT_EQ(f32_at(ty), 20.0f);
}

TEST_F(PlayerWanderTest, TheButtonTogglesTheModeOnceAPressAndTheTimeLimitEndsIt) {
    // Bit 0x20 of the pressed word at 0xD4C toggles the mode between 0 and 3. The latch at hold
    // stays 1 while held, so the next toggle needs a release first.
    put_u32(record + 0xD4C, 0x20);
    wander();
    EXPECT_EQ(u32_at(mode), 3u);
    EXPECT_EQ(u32_at(hold), 1u);
    put_f32(record + 0x6C, 9.0f);
    wander();
    EXPECT_EQ(u32_at(mode), 3u) << "held, not pressed again";
    EXPECT_EQ(f32_at(record + 0x6C), 9.0f) << "mode 3 writes nothing";
    put_u32(record + 0xD4C, 0);
    wander();
    put_u32(record + 0xD4C, 0x20);
    wander();
    EXPECT_EQ(u32_at(mode), 0u);

    // In mode 2 a count of 100 at 0xBCC ends the mode: the count is cleared, 0xD3C set to 3.0 and
    // one deferred call queued and run. 99 does nothing.
    put_u32(mode, 2);
    put_u32(record + 0xD4C, 0);
    put_u32(record + 0xBCC, 100);
    wander();
    EXPECT_EQ(f32_at(record + 0xD3C), 3.0f);
    EXPECT_EQ(u32_at(record + 0xBCC), 0u);
    EXPECT_EQ(deferred, (Ids{0x00418AF8}));
    EXPECT_EQ(runs, 1);
    put_u32(record + 0xBCC, 99);
    wander();
    EXPECT_EQ(runs, 1);
}

TEST_F(PlayerTimersKindsTest, OffsetSpringMovesThenSettlesOnQueuedTargets) {
    // With time 2.0 at 0xE7C and target 4, the step is (4 / 2) * 0.5 = 1.0 and the time drops to
    // 1.5.
    put_f32(0x800FDB28, 0.1f);
    put_f32(0x800FDB2C, 0.1f);
    put_f64(0x800FDB30, 0.25);
    put_f64(0x800FDB38, 1.0);
    put_f32(record + 0xE78, 4.0f);
    put_f32(record + 0xE7C, 2.0f);
    call(game::bigrec_offset_spring, {record});
    EXPECT_EQ(f32_at(record + 0xE74), 1.0f) << "(4 / 2) * 0.5";
    EXPECT_EQ(f32_at(record + 0xE7C), 1.5f);

    put_f32(record + 0xE7C, 0.25f);  // no time left: settle
    call(game::bigrec_offset_spring, {record});
    EXPECT_EQ(f32_at(record + 0xE74), 4.0f);
    EXPECT_EQ(f32_at(record + 0xE78), 0.0f) << "with nothing queued the target stays 0";
    EXPECT_EQ(f32_at(record + 0xE7C), 0.25f) << "the time is not reset";

    // 0xE7C still holds 0.25, so each call settles and takes the next target from 0xE6C/0xE70.
    // After a positive offset it takes minus the low value, after a negative one the high value.
    // If that value is 0 the other is used with its own sign, and the value taken is cleared.
    struct Case {
        float offset, low, high;
        float target, low_after, high_after;
    };
    for (const Case& c : std::vector<Case>{{1.0f, 2.0f, 3.0f, -2.0f, 0.0f, 3.0f},
                                           {-1.0f, 2.0f, 3.0f, 3.0f, 2.0f, 0.0f},
                                           {1.0f, 0.0f, 3.0f, 3.0f, 0.0f, 0.0f},
                                           {-1.0f, 2.0f, 0.0f, -2.0f, 0.0f, 0.0f},
                                           {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}) {
        put_f32(record + 0xE74, c.offset);
        put_f32(record + 0xE78, c.offset);
        put_f32(record + 0xE6C, c.low);
        put_f32(record + 0xE70, c.high);
        call(game::bigrec_offset_spring, {record});
        EXPECT_EQ(f32_at(record + 0xE78), c.target) << c.offset << " " << c.low << " " << c.high;
        EXPECT_EQ(f32_at(record + 0xE6C), c.low_after) << c.offset << " " << c.low << " " << c.high;
        EXPECT_EQ(f32_at(record + 0xE70), c.high_after) << c.offset << " " << c.low << " " << c.high;
    }
}

class PlayerKindsTest : public PlayerTimersKindsTest {
protected:
    void SetUp() override {
        PlayerTimersKindsTest::SetUp();
        // Each kind's info is 8 bytes at infos + 8 * kind; its first byte, the kind's count group,
        // starts as 0xFF for none.
        fake(game::obj_type_info, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(infos + 8 * vexo::arg_u32(c, 0)));
        });
        for (std::uint32_t k = 0; k < 27; ++k) put_u8(infos + 8 * k, 0xFF);
    }
    std::uint8_t owned(std::uint32_t k) const { return u8_at(record + 0xB32 + k); }
    // 13 sixteen-bit counts from 0xB18; a 14th would overlap 0xB32, the owned flags of kinds 0 and
    // 1.
    std::int16_t count(std::uint32_t group) const {
        return static_cast<std::int16_t>(u16_at(record + 0xB18 + 2 * group));
    }
};

// Mode 4 changes nothing. In mode 0 only kinds 4, 5 and 9 stay owned; group 3 goes from 2 to 5 and
// group 12 keeps 9. Kind 6's group 13 writes nothing.
TEST_F(PlayerKindsTest, InitEnablesTheMaskAndRaisesCountsInTheOnePlayerGameOnly) {
    set_masks(0x10 | (1u << 9), 0);  // default kind 4; kind 9 enabled
    put_u8(infos + 8 * 9, 3);          // kind 9 counts in group 3
    put_u8(infos + 8 * 4, 12);         // the last group
    put_u8(infos + 8 * 6, 13);         // a group past the record's 13 counts
    put_u16(record + 0xB18 + 2 * 3, 2);
    put_u16(record + 0xB18 + 2 * 12, 9);
    put_u8(record + 0xB32 + 20, 1);

    put_u32(game_mode, 4);
    call(game::bigrec_kinds_init, {record});
    EXPECT_EQ(owned(20), 1u) << "multiplayer modes change nothing";
    EXPECT_EQ(owned(9), 0u);
    EXPECT_EQ(count(3), 2);

    put_u32(game_mode, 0);
    call(game::bigrec_kinds_init, {record});
    for (std::uint32_t k = 0; k < 27; ++k)
        EXPECT_EQ(owned(k), (k == 4 || k == 9 || k == 5) ? 1u : 0u) << k;  // k2 and k3 are 5 here and 4
    EXPECT_EQ(count(3), 5);
    EXPECT_EQ(count(12), 9) << "a count above 4 is kept";
    EXPECT_EQ(u16_at(record + 0xB32), 0u) << "group 13 of kind 6 is past the counts: no flag is overwritten";
}

TEST_F(PlayerKindsTest, ResetEnablesOnlyTheDefaultKinds) {
    // All flags are set first, and only kinds 0, 2 and 5 remain owned. The four kind words are
    // cleared, and so is the slot byte named by kind 0's descriptor. Mask 0x10 makes the kind 4,
    // whose slot 27 lies past the table.
    set_masks(0, 0x5);  // kinds 0 and 2 both enabled: k1 0, k2 2, k3 5
    put_u32(game_mode, 2);
    for (std::uint32_t k = 0; k < 27; ++k) put_u8(record + 0xB32 + k, 1);
    put_u32(descriptors + 0x00, 6);  // kind 0's slot
    put_u8(record + 0xB50 + 4 * 6, 0xEE);
    call(game::bigrec_kinds_reset, {record});
    for (std::uint32_t k = 0; k < 27; ++k) EXPECT_EQ(owned(k), (k == 0 || k == 2 || k == 5) ? 1u : 0u) << k;
    for (std::uint32_t at : {0xBBCu, 0xBC0u, 0xBC4u, 0xE1Cu}) EXPECT_EQ(u32_at(record + at), 0u) << at;
    EXPECT_EQ(u8_at(record + 0xB50 + 4 * 6), 0u);

    set_masks(0, 0x10);
    put_u32(descriptors + 0x40 * 4, 27);  // a slot past the record's table
    call(game::bigrec_kinds_reset, {record});
    EXPECT_EQ(u32_at(record + 0xBBC), 4u);
    EXPECT_EQ(u8_at(record + 0xB50 + 4 * 27), 0u) << "nothing written past the 27 slots";
}

class PlayerPendingIdsTest : public PlayerTimersKindsTest {
protected:
    void SetUp() override {
        PlayerTimersKindsTest::SetUp();
        // Eight pending slots at 0xB0C start empty as 0xFF, which slots() reads as -1.
        for (std::uint32_t i = 0; i < 8; ++i) put_u8(record + 0xB0C + i, 0xFF);
    }
    void add(std::uint32_t id) { call(game::bigrec_pending_add, {record, id}); }
    // Marking an id done goes through the notice routine, which logs a notice for it as well.
    void done(std::uint32_t id) { call(game::bigrec_queue_notice, {record, id}); }
    std::vector<int> slots() const {
        std::vector<int> s;
        for (std::uint32_t i = 0; i < 8; ++i) s.push_back(static_cast<std::int8_t>(u8_at(record + 0xB0C + i)));
        return s;
    }
};

TEST_F(PlayerPendingIdsTest, Id13BringsItsThreeSilentCompanions) {
    // Id 13 adds 14, 15 and 16 after it with no notices of their own. A pending id adds nothing,
    // and with all eight slots full, 9 is dropped.
    add(3);
    add(4);
    add(13);
    EXPECT_EQ(slots(), (std::vector<int>{3, 4, 13, 14, 15, 16, -1, -1}));
    EXPECT_EQ(notices, (Ids{3, 4, 13}));
    add(13);
    EXPECT_EQ(notices.size(), 3u) << "already pending";
    add(7);
    add(8);
    add(9);
    EXPECT_EQ(slots(), (std::vector<int>{3, 4, 13, 14, 15, 16, 7, 8}));
    EXPECT_EQ(notices, (Ids{3, 4, 13, 7, 8})) << "a ninth id is dropped without a notice";
}

TEST_F(PlayerPendingIdsTest, DoneIdsSetTheirBitAndLeaveTheList) {
    // Done id 40 sets bit 40 - 32 = 8 of the second word at 0xB04, and later entries move up a
    // slot. The three words cover ids 0 to 95, so id 100 is never marked.
    add(40);
    add(8);
    add(5);
    done(40);
    EXPECT_EQ(u32_at(record + 0xB04), 1u << 8);
    EXPECT_EQ(u32_at(record + 0xB00), 0u);
    EXPECT_EQ(slots(), (std::vector<int>{8, 5, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(notices, (Ids{40, 8, 5, 40}));
    add(40);
    EXPECT_EQ(slots()[2], -1) << "a done id never becomes pending again";
    add(8);
    EXPECT_EQ(notices.size(), 4u) << "id 8 was still pending; bit 8 of the second word is id 40's";

    done(6);
    EXPECT_EQ(u32_at(record + 0xB00), 0u) << "an id that is not pending stays undone";

    add(100);
    done(100);
    EXPECT_EQ(slots(), (std::vector<int>{8, 5, 100, -1, -1, -1, -1, -1})) << "ids of 96 or more stay pending";
    EXPECT_EQ(u32_at(record + 0xB08), 0u);
}

TEST_F(PlayerPendingIdsTest, ForCharacterType2Ids1And2AreOne) {
    // For character type 2, id 1 is stored and marked as 2, so adding both fills one slot and
    // done(1) sets bit 2.
    put_u8(record + 0x6E0, 2);
    add(1);
    add(2);
    EXPECT_EQ(slots(), (std::vector<int>{2, -1, -1, -1, -1, -1, -1, -1}));
    done(1);
    EXPECT_EQ(u32_at(record + 0xB00), 1u << 2);
    EXPECT_EQ(notices, (Ids{2, 2}));
}

}  // namespace
}  // namespace player_timers_kinds_test
