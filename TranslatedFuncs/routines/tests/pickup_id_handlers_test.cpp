// The handlers that act by pickup id: life by the taker's own maximum, the side items and
// the held item, timed effects, sets of item kinds, and the timers and counters.

#include "pickup_handler_fixture.hpp"

namespace routines_test {
namespace {

class PickupSpecialTest : public PickupHandlerTest {
protected:
    static constexpr std::uint32_t side0_item = 0x801251E4;
    static constexpr std::uint32_t side1_item = 0x80125204;
    static constexpr std::uint32_t held_item = 0x801251C0;

    void SetUp() override {
        PickupHandlerTest::SetUp();
        for (std::uint32_t item : {side0_item, side1_item, held_item}) put_u32(item + 4, 0xFFFFFFFF);
        record(game::state_side_token_taken, "own", 1);
        record(game::state_side_token_returned, "other", 1);
        record(game::state_side_token_scored, "other held", 1);
        record(game::state_held_token_take, "held", 1);
        record(game::bigrec_set_block_cf8, "cf8", 3);
        record(game::bigrec_set_block_d08, "d08", 3);
        record(game::bigrec_set_block_d18, "d18", 3);
        record(game::bigrec_bump_counter, "bump", 2);
        put_f32(0x80124EB0, 1.0f);
        put_f64(0x800F2770, 0.0);
        put_f32(0x80124EC0, 1.0f);
    }
    void take(std::int16_t id) {
        put_u16(entry + 0x4, static_cast<std::uint16_t>(id));
        call(game::pickup_take_special, {taker, entry});
    }
};

TEST_F(PickupSpecialTest, LifeByTheTakersOwnMaximum) {
    struct Case {
        std::int32_t maximum;
        float factor;
        std::uint32_t cap;
        std::uint32_t amount;
    };
    // The cap is the maximum plus min(maximum, 100). The amount is that same min times the factor:
    // 150 gives cap 250 and amount 100, and 60 at factor 0.5 gives cap 120 and amount 30.
    const Case cases[] = {
        {150, 1.0f, 250, 100},  // above 100: the cap is the maximum + 100, the amount 100
        {60, 1.0f, 120, 60},
        {60, 0.5f, 120, 30},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.maximum);
        clear_log();
        fake(game::obj_scaled_value, [m = k.maximum](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, m); });
        record(game::bigrec_raise_6e8, "raise", 4, 6);
        put_f32(0x80124EB0, k.factor);
        take(1724);
        EXPECT_EQ(v0(), 6u);
        EXPECT_EQ(calls["raise"], (PickupCalls{{taker, bits(static_cast<float>(k.amount)), k.cap, 0}}));
        EXPECT_EQ(calls["number"], (PickupCalls{{taker, 0x800F4158, k.amount, 0}}));
        EXPECT_EQ(calls["flash"].size(), 1u);
    }
    clear_log();
    // When the raise fake returns 0, the handler refuses with no feedback and no number.
    record(game::bigrec_raise_6e8, "raise", 4, 0);
    take(1724);
    EXPECT_EQ(v0(), 0u);
    EXPECT_FALSE(fed_back());
    EXPECT_TRUE(calls["number"].empty());
}

TEST_F(PickupSpecialTest, TheSideItemsByHolderAndSide) {
    struct Case {
        const char* name;
        std::int16_t id;
        std::uint8_t side;
        std::int32_t holder;      // of the touched item
        std::uint8_t away;        // byte +2 of the touched item
        std::int32_t own_holder;  // of the taker's side's item, when the other side's is touched
        const char* step;         // nullptr: none
        std::uint32_t result;
    };
    // Id 3031 touches side 0's item and 3034 touches side 1's. A free item of the taker's own side
    // is taken. The other side's item is returned when its away byte is 0. When it is away and the
    // taker holds its own side's item (holder 2, the player index), it is scored, yet the handler
    // still returns 0.
    const Case cases[] = {
        {"3031 by side 0, free", 3031, 0, -1, 0, -1, "own", 1},
        {"3031 by side 0, held", 3031, 0, 1, 0, -1, nullptr, 0},
        {"3034 by side 1, free", 3034, 1, -1, 0, -1, "own", 1},
        {"3034 by side 0, at its side", 3034, 0, -1, 0, -1, "other", 1},
        {"3034 by side 0 holding its own", 3034, 0, -1, 1, 2, "other held", 0},
        {"3034 by side 0, away, own not held", 3034, 0, -1, 1, 3, nullptr, 0},
        {"3031 by side 1, at its side", 3031, 1, -1, 0, -1, "other", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clear_log();
        const std::uint32_t item = k.id == 3031 ? side0_item : side1_item;
        const std::uint32_t own = k.side == 0 ? side0_item : side1_item;
        put_u8(slot + 0x22, k.side);
        // Both holders are reset before the writes, so a previous case cannot leak. When the
        // touched item and own item are the same record, the touched holder is written last and
        // wins.
        put_u32(side0_item + 4, 0xFFFFFFFF);
        put_u32(side1_item + 4, 0xFFFFFFFF);
        put_u32(own + 4, word(k.own_holder));
        put_u32(item + 4, word(k.holder));
        put_u8(item + 2, k.away);
        take(k.id);
        EXPECT_EQ(v0(), k.result);
        std::vector<std::string> steps;
        for (const char* s : {"own", "other", "other held"})
            if (!calls[s].empty()) {
                steps.push_back(s);
                EXPECT_EQ(calls[s], (PickupCalls{{2}}));  // the taker's player index
            }
        EXPECT_EQ(steps, k.step ? std::vector<std::string>{k.step} : std::vector<std::string>{});
        EXPECT_EQ(fed_back(), k.result != 0);
    }
}

TEST_F(PickupSpecialTest, TheHeldItemIsTakenWhileNobodyHoldsIt) {
    take(3033);
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(calls["held"], (PickupCalls{{2}}));
    clear_log();
    // A holder of 0 is a real player index, so the item counts as held and the take is refused.
    put_u32(held_item + 4, 0);
    take(3033);
    EXPECT_EQ(v0(), 0u);
    EXPECT_TRUE(calls["held"].empty());
    EXPECT_FALSE(fed_back());
}

TEST_F(PickupSpecialTest, TimedEffectsShowTheirCountAndSetTheirTimer) {
    struct Case {
        std::int16_t id;
        std::uint32_t duration;
        std::uint32_t text;
        const char* block;
        float d;
        std::uint32_t count;
    };
    // The stored duration is half of d and the factor is 2.0, so the block timer receives d. The
    // number shown is d truncated: 7.5 gives 7, 0.4 is raised to 1, and 1e10 saturates at
    // 0x7FFFFFFF.
    const Case cases[] = {
        {3035, 0x800F2778, 0x800F4144, "d18", 0.4f, 1},  // at least 1
        {3036, 0x800F277C, 0x800F4130, "d08", 7.5f, 7},
        {3037, 0x800F2780, 0x800F411C, "cf8", 2.0f, 2},
        {3035, 0x800F2778, 0x800F4144, "d18", 1e10f, 0x7FFFFFFF},  // past the word's range
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        clear_log();
        put_f32(k.duration, k.d / 2.0f);
        put_f32(0x80124EC0, 2.0f);
        take(k.id);
        EXPECT_EQ(v0(), 1u);
        EXPECT_EQ(calls["number"], (PickupCalls{{taker, k.text, k.count, 0}}));
        EXPECT_EQ(calls[k.block], (PickupCalls{{taker, bits(k.d), 1}}));
        EXPECT_EQ(calls["flash"].size(), 1u);
    }
}

TEST_F(PickupSpecialTest, RefusedWithoutLifeInTheRefusingStateOrForAnotherId) {
    put_u32(held_item + 4, 0xFFFFFFFF);
    struct Case {
        const char* name;
        std::uint32_t state;
        std::int32_t life;
        std::int16_t id;
    };
    // A life of 0 at taker+0x6E8, state 3, or an id the handler does not know are each refused
    // before any fake is called.
    for (const Case& k : {Case{"no life", 0, 0, 3033}, Case{"refusing state", 3, 256, 3033}, Case{"another id", 0, 256, 3038}}) {
        SCOPED_TRACE(k.name);
        clear_log();
        put_u32(state_word, k.state);
        put_u32(taker + 0x6E8, word(k.life));
        take(k.id);
        EXPECT_EQ(v0(), 0u);
        EXPECT_TRUE(order.empty());
    }
}

// Fixture for pickup_take_kind_set with the entry kind 5 and current kind -1. The first next-kind
// fake returns next_id. The second returns 8 when asked for chain 2 and 2 otherwise.
class PickupKindSetTest : public PickupHandlerTest {
protected:
    void SetUp() override {
        PickupHandlerTest::SetUp();
        put_u32(entry + 0xC, 5);
        put_u32(taker + 0xE1C, 0xFFFFFFFF);
        fake(game::obj_next_enabled_id, [this](std::uint8_t*, MipsContext* c) {
            calls["next"].push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, next_id);
        });
        fake(game::rec28_next_enabled_id, [this](std::uint8_t*, MipsContext* c) {
            calls["next28"].push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, vexo::arg_u32(c, 0) == 2 ? 8 : 2);
        });
    }
    std::vector<std::uint32_t> owned() const {
        std::vector<std::uint32_t> kinds;
        for (std::uint32_t k = 0; k < 27; ++k)
            if (u8_at(taker + 0xB32 + k) != 0) kinds.push_back(k);
        return kinds;
    }
    std::int32_t next_id = 9;
};

TEST_F(PickupKindSetTest, TheKindsMarkedBecomeOwnedAndTheHighestCurrent) {
    struct Case {
        const char* name;
        std::int16_t id;
        std::uint8_t taker_class;
        std::int32_t next;
        std::vector<std::uint32_t> owned;
    };
    // Id 2300 adds the entry's kind plus kind 1 for class 1, kind 3 for class 2, and both for
    // class 3. Id 700 instead follows the next enabled kind after 5. For class 3 it follows two
    // chains, getting 8 and 2. A next id of -1 adds nothing.
    const Case cases[] = {
        {"2300, class 0: the entry's kind only", 2300, 0, 9, {5}},
        {"2300, class 1", 2300, 1, 9, {1, 5}},
        {"2300, class 2", 2300, 2, 9, {3, 5}},
        {"2300, class 3", 2300, 3, 9, {1, 3, 5}},
        {"the next enabled kind", 700, 1, 9, {5, 9}},
        {"no next enabled kind", 700, 1, -1, {5}},
        {"class 3 follows both chains", 700, 3, 9, {2, 5, 8}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clear_log();
        for (std::uint32_t i = 0; i < 27; ++i) put_u8(taker + 0xB32 + i, 0);
        put_u16(entry + 0x4, static_cast<std::uint16_t>(k.id));
        put_u8(taker + 0x6E0, k.taker_class);
        next_id = k.next;
        call(game::pickup_take_kind_set, {taker, entry});
        EXPECT_EQ(v0(), 1u);
        EXPECT_EQ(owned(), k.owned);
        // The current kind at +0xE1C becomes the highest owned kind, which is the last entry of
        // the ascending list.
        EXPECT_EQ(u32_at(taker + 0xE1C), k.owned.back());
        EXPECT_EQ(calls["flash"].size(), 1u);
        if (k.id == 700 && k.taker_class != 3) EXPECT_EQ(calls["next"], (PickupCalls{{taker, 5}}));
        if (k.id == 700 && k.taker_class == 3) EXPECT_EQ(calls["next28"], (PickupCalls{{2, 5}, {1, 5}}));
    }
}

TEST_F(PickupKindSetTest, AKindOutsideThe27MarksNothing) {
    for (const std::int32_t kind : {-1, 27}) {
        SCOPED_TRACE(kind);
        clear_log();
        // -1 and 27 lie outside the 27 kinds 0 to 26. Each is refused before any byte of the
        // 0x15F8-byte taker record is written.
        put_u32(entry + 0xC, word(kind));
        put_u16(entry + 0x4, 700);
        const std::vector<std::uint8_t> before = taker_bytes();
        call(game::pickup_take_kind_set, {taker, entry});
        EXPECT_EQ(v0(), 0u);
        EXPECT_TRUE(taker_bytes() == before);
        EXPECT_FALSE(fed_back());
    }
}

TEST_F(PickupSpecialTest, TimerIdsStartTimersAndCount) {
    struct Case {
        std::int16_t id;
        const char* step;
        std::vector<std::uint32_t> args;
    };
    // Ids 1800 and 1808 start the cf8 and d18 timers at 8.0, and 1807 and 1811 bump the counter
    // named by their own id. 1805 and 1812 only give feedback. Every one of them returns 1, with
    // its step before the feedback.
    const Case cases[] = {
        {1800, "cf8", {taker, bits(8.0f), 0}},
        {1807, "bump", {taker, 1807}},
        {1808, "d18", {taker, bits(8.0f), 0}},
        {1811, "bump", {taker, 1811}},
        {1805, nullptr, {}},
        {1812, nullptr, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        clear_log();
        put_u16(entry + 0x4, static_cast<std::uint16_t>(k.id));
        call(game::pickup_take_timer, {taker, entry});
        EXPECT_EQ(v0(), 1u);
        if (k.step != nullptr) EXPECT_EQ(calls[k.step], (PickupCalls{k.args}));
        std::vector<std::string> expected{"flash", "text", "sound"};
        if (k.step != nullptr) expected.insert(expected.begin(), k.step);
        EXPECT_EQ(order, expected);
    }
}

}  // namespace
}  // namespace routines_test
