// The counted pickups: a stock up to its cap, life up to a cap code, and tokens whose
// hundreds raise the life maximum.

#include "pickup_handler_fixture.hpp"

namespace routines_test {
namespace {

// Fixture for pickup_take_stock. The entry's word +0xC names stock 3 and its half-word +0x10 gives
// the amount 10. The add fake keeps the taker's 16-bit count of that stock at taker+0xB18+2*stock
// and caps it at 25, so tests can read the real count afterwards.
class PickupStockTest : public PickupHandlerTest {
protected:
    static constexpr std::int32_t stock = 3;

    void SetUp() override {
        PickupHandlerTest::SetUp();
        put_u32(entry + 0xC, word(stock));
        put_u16(entry + 0x10, 10);
        // In any mode other than 0, the handler scales the amount through this fake. A tenth turns
        // the amount 10 into 1, which is what the refusal cases expect for modes 2 and 8.
        fake(game::mode_scaled_int_c, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0)) / 10);
        });
        fake(game::rec_kind_cap, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 25); });
        // Refuses with 0 once the count is already 25 or more. Otherwise it adds and clamps, so 20
        // + 10 gives min(30, 25) = 25 and returns 1.
        fake(game::rec_add_kind_count, [this](std::uint8_t*, MipsContext* c) {
            calls["add"].push_back({vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
            order.push_back("add");
            const std::uint32_t at = taker + 0xB18 + 2 * vexo::arg_u32(c, 1);
            // The slot is read as signed, so a half-word of 0x8000 or more counts as negative and
            // is never at the cap.
            const auto count = static_cast<std::int16_t>(u16_at(at));
            if (count >= 25) return vexo::return_s32(c, 0);
            put_u16(at, static_cast<std::uint16_t>(std::min(count + static_cast<std::int32_t>(vexo::arg_u32(c, 2)), 25)));
            vexo::return_s32(c, 1);
        });
    }
    // A third argument of 1 makes the call a query: it only answers whether the pickup would be
    // taken.
    void take(std::uint32_t query = 0) { call(game::pickup_take_stock, {taker, entry, query}); }
    std::int16_t count() const { return static_cast<std::int16_t>(u16_at(taker + 0xB18 + 2 * stock)); }
};

TEST_F(PickupStockTest, AStockIsCountedThenFedBackAndRefusedAtItsCap) {
    // Starting at 20 means one real take of 10 reaches the cap exactly through the clamp.
    put_u16(taker + 0xB18 + 2 * stock, 20);
    take();
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(count(), 25);
    // The count is added first, and the flash, HUD text and sound follow only after the add
    // succeeds.
    EXPECT_EQ(order, (std::vector<std::string>{"add", "flash", "text", "sound"}));

    clear_log();
    // At 25 the add fake returns 0, the handler returns 0, and no feedback is logged.
    take();
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(count(), 25);
    EXPECT_FALSE(fed_back());

    take(1);
    EXPECT_EQ(v0(), 0u);
    put_u16(taker + 0xB18 + 2 * stock, 24);
    // At 24 the query answers 1 but leaves the count at 24, since a query never reaches the add
    // fake.
    take(1);
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(count(), 24);
    EXPECT_FALSE(fed_back());
}

TEST_F(PickupStockTest, AStockOfNoneIsTakenWithoutCounting) {
    // A stock word of -1 means nothing is counted: both the query and the real take succeed
    // without an add call, and only the real take flashes.
    put_u32(entry + 0xC, 0xFFFFFFFF);
    take(1);
    EXPECT_EQ(v0(), 1u);
    EXPECT_FALSE(fed_back());
    take();
    EXPECT_EQ(v0(), 1u);
    EXPECT_TRUE(calls["add"].empty());
    EXPECT_EQ(calls["flash"].size(), 1u);
}

TEST_F(PickupStockTest, RefusalsByStateClassAndTheOwnedKindOfModes6And8) {
    constexpr std::uint32_t name_index = 5;
    constexpr std::int32_t item_kind = 11;
    // The stock's name index 5 is written at word +4 of a 12-byte entry per stock. Name index 5 is
    // then given item kind 11, which modes 6 and 8 require the taker to own.
    put_u32(0x800FE4D4 + 12 * stock + 4, name_index);
    put_u32(0x800F34A4 + 4 * name_index, item_kind);
    struct Case {
        const char* name;
        std::uint32_t state;
        std::uint8_t taker_class;
        std::uint32_t mode;
        bool owns_item;
        std::uint32_t result;
    };
    const Case cases[] = {
        {"refusing state", 3, 1, 0, true, 0},
        {"refusing class", 0, 17, 0, true, 0},
        {"mode 6 without the item kind", 0, 1, 6, false, 0},
        {"mode 8 without the item kind", 0, 1, 8, false, 0},
        {"mode 8 with the item kind", 0, 1, 8, true, 1},
        {"mode 2 without the item kind", 0, 1, 2, false, 1},
        {"mode 0: no name, no owned kind needed", 0, 1, 0, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clear_log();
        // The count is reset each case, so the expected count is either 0 or one scaled amount.
        put_u16(taker + 0xB18 + 2 * stock, 0);
        put_u32(state_word, k.state);
        put_u8(taker + 0x6E0, k.taker_class);
        put_u32(mode_word, k.mode);
        // Ownership of a kind is one byte per kind at taker+0xB32.
        put_u8(taker + 0xB32 + item_kind, k.owns_item ? 1 : 0);
        take();
        EXPECT_EQ(v0(), k.result);
        EXPECT_EQ(fed_back(), k.result != 0);
        // The modes scale the amount of 10 to a tenth.
        EXPECT_EQ(count(), k.result == 0 ? 0 : k.mode == 0 ? 10 : 1);
    }
}

TEST_F(PickupStockTest, AnAmountOfOneShowsTheSingularName) {
    constexpr std::uint32_t name_index = 5;
    constexpr std::uint32_t name_text = 0x80540000;
    put_u32(0x800FE4D4 + 12 * stock + 4, name_index);
    put_u32(0x800F31AC + 20 * name_index + 0x10, name_text);
    // The compose fake puts the number in place of the TAB run. Mode 1 scales 10 to 1, so "\t
    // rockets" becomes "1 rocket" with the final s dropped.
    put_string(name_text, "\t rockets");
    put_u32(mode_word, 1);
    take();
    EXPECT_EQ(messages, (std::vector<std::string>{"1 rocket"}));
    EXPECT_EQ(order.back(), "message");
    clear_log();
    // The amount 30 scales to 3, so the plural name is kept whole.
    put_u16(entry + 0x10, 30);
    take();
    EXPECT_EQ(messages, (std::vector<std::string>{"3 rockets"}));
}

class PickupLifeTest : public PickupHandlerTest {
protected:
    void SetUp() override {
        PickupHandlerTest::SetUp();
        put_u32(entry + 0xC, 40);
        put_u32(entry + 0x10, 0xFFFFFFFE);
        record(game::bigrec_raise_6e8, "raise", 4, raise_result);
        put_f32(0x80124EB0, 0.5f);
        put_f64(0x800F2760, 0.5);
    }
    void take(std::uint32_t query = 0) { call(game::pickup_take_life, {taker, entry, query}); }
    // The handler returns whatever the raise fake returns, so 3 shows up as v0.
    std::int32_t raise_result = 3;
};

TEST_F(PickupLifeTest, LifeIsRaisedThenFedBack) {
    take();
    EXPECT_EQ(v0(), 3u);
    // The raise gets the taker, the amount as the bits of 40.0f, the cap code and the query flag.
    // In mode 0 no number is shown.
    EXPECT_EQ(calls["raise"], (PickupCalls{{taker, bits(40.0f), 0xFFFFFFFE, 0}}));
    EXPECT_EQ(order, (std::vector<std::string>{"raise", "flash", "text", "sound"}));
    EXPECT_TRUE(calls["number"].empty());

    clear_log();
    take(1);
    EXPECT_EQ(v0(), 3u);
    // The query flag reaches the raise as its fourth argument, and its result is still returned,
    // but no feedback follows.
    EXPECT_EQ(calls["raise"][0][3], 1u);
    EXPECT_FALSE(fed_back());
}

TEST_F(PickupLifeTest, LifeAtItsCapIsRefusedWithoutFeedback) {
    record(game::bigrec_raise_6e8, "raise", 4, 0);
    put_u32(state_word, 0);
    take();
    EXPECT_EQ(v0(), 0u);
    EXPECT_FALSE(fed_back());
    // State 3 refuses before the raise is even called.
    put_u32(state_word, 3);
    clear_log();
    take();
    EXPECT_EQ(v0(), 0u);
    EXPECT_TRUE(calls["raise"].empty());
}

TEST_F(PickupLifeTest, TheModesScaleTheAmountAndShowIt) {
    put_u32(mode_word, 1);
    // 40 x 0.5 + 0.5, truncated; and a factor that leaves the word's range.
    struct Case {
        float factor;
        std::uint32_t amount;
        std::uint32_t amount_float;
    };
    // 40 x 1e10 + 0.5 is past the signed word's range, so the shown number saturates at
    // 0x7FFFFFFF. The raise receives that integer converted back to float, which rounds to
    // 2147483648.0f.
    for (const Case& k : {Case{0.5f, 20, bits(20.0f)}, Case{1e10f, 0x7FFFFFFF, bits(2147483648.0f)}}) {
        clear_log();
        put_f32(0x80124EB0, k.factor);
        take();
        EXPECT_EQ(v0(), 3u);
        EXPECT_EQ(calls["raise"][0][1], k.amount_float);
        EXPECT_EQ(calls["number"], (PickupCalls{{taker, 0x800F409C, k.amount, 0}}));
    }
}

// The word at +4 of the text array at 0x80570000 is the message shown when the maximum rises.
class PickupTokenTest : public PickupHandlerTest {
protected:
    void SetUp() override {
        PickupHandlerTest::SetUp();
        record(game::snd_req_server_a_ex, "raise sound", 1);
        put_u32(0x80101E30 + 4, 0x80570000);
    }
};

TEST_F(PickupTokenTest, HundredsOfTokensRaiseTheLifeMaximum) {
    struct Case {
        const char* name;
        std::uint16_t tokens;
        std::uint16_t amount;
        std::int16_t maximum;
        std::int32_t life;
        std::uint16_t tokens_after;
        std::int16_t maximum_after;
        std::int32_t life_after;
    };
    // Tokens are at taker+0x6EC, the maximum at +0x6F0, and life is kept at 256 per point of the
    // maximum. In the first case, 95 + 10 = 105: one hundred is consumed, leaving 5, the maximum
    // rises by 10 to 110, and life is raised to the new maximum. The maximum stops at 200. With
    // 150 + 100 = 250, only one hundred is consumed, leaving 150.
    const Case cases[] = {
        {"95 + 10", 95, 10, 100, 50 * 256, 5, 110, 110 * 256},
        {"a life above the new maximum stays", 95, 10, 100, 150 * 256, 5, 110, 150 * 256},
        {"to the highest maximum", 95, 10, 195, 50 * 256, 5, 200, 200 * 256},
        {"at the highest maximum", 95, 10, 200, 50 * 256, 5, 200, 50 * 256},
        {"150 + 100 consumes one hundred", 150, 100, 100, 50 * 256, 150, 110, 110 * 256},
        {"below a hundred", 50, 10, 100, 50 * 256, 60, 100, 50 * 256},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clear_log();
        put_u16(taker + 0x6EC, k.tokens);
        put_u16(entry + 0xC, k.amount);
        put_u16(taker + 0x6F0, static_cast<std::uint16_t>(k.maximum));
        put_u32(taker + 0x6E8, word(k.life));
        call(game::pickup_take_token, {taker, entry});
        EXPECT_EQ(v0(), 1u);
        EXPECT_EQ(u16_at(taker + 0x6EC), k.tokens_after);
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(taker + 0x6F0)), k.maximum_after);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(taker + 0x6E8)), k.life_after);
        const bool rose = k.maximum_after != k.maximum;
        // The sound 594 plays only when the maximum actually rose. When tokens are consumed at the
        // 200 ceiling, nothing plays.
        EXPECT_EQ(calls["raise sound"], rose ? PickupCalls{{594}} : PickupCalls{});
        // The feedback's text, then the maximum's message when it rose.
        PickupCalls texts{{0x801647C0, hud, text}};
        if (rose) texts.push_back({0x801647C0, hud, 0x80570000});
        EXPECT_EQ(calls["text"], texts);
    }
}

}  // namespace
}  // namespace routines_test
