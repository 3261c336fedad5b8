// The item-kind pickup handler: a new kind owned and stocked after the feedback, an owned
// kind stocked up to its cap, the query, the switch to the new kind, the amount message of
// the multi-player modes and the rules of the mode-8 records.

#include "pickup_handler_fixture.hpp"

namespace routines_test {
namespace {

// Fixture for pickup_take_kind using kind 4, stock 2, a new amount of 30 and an owned amount of
// 20. The kind's record hangs off a per-kind pointer table with preference bits at +0x1C. The best
// kind (+0xBBC) starts at -1 and the current kind (+0xE1C) at 7. The cap fake returns the
// changeable cap of 50.
class PickupKindTest : public PickupHandlerTest {
protected:
    static constexpr std::uint32_t kind_record = 0x80530000;
    static constexpr std::int32_t kind = 4;
    static constexpr std::int32_t stock = 2;

    void SetUp() override {
        PickupHandlerTest::SetUp();
        put_kind_entry(kind, stock, 30, 20);
        put_u32(0x8010BAC8 + 4 * kind, kind_record);
        put_u32(kind_record + 0x1C, 0);  // no preference: no switch
        put_u32(taker + 0xBBC, 0xFFFFFFFF);
        put_u32(taker + 0xE1C, 7);
        // The multi-player modes scale a new kind's amount through this fake, which adds 1000, so
        // 30 becomes 1030.
        fake(game::mode_scaled_int_b, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0)) + 1000);
        });
        // An owned kind's amount is scaled here to a tenth, so 20 becomes 2 in mode 6.
        fake(game::mode_scaled_int_c, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0)) / 10);
        });
        fake(game::rec_kind_cap, [this](std::uint8_t*, MipsContext* c) {
            order.push_back("cap");
            vexo::return_s32(c, cap);
        });
        fake(game::rec_add_kind_count, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t s = vexo::arg_u32(c, 1);
            calls["add"].push_back({s, vexo::arg_u32(c, 2)});
            order.push_back("add");
            const std::uint32_t at = taker + 0xB18 + 2 * s;
            const auto count = static_cast<std::int16_t>(u16_at(at));
            // Only stocks 0 to 12 are counted: stock 13 and a count at the cap are both refused
            // with 0.
            if (s >= 13 || count >= cap) return vexo::return_s32(c, 0);
            put_u16(at, static_cast<std::uint16_t>(std::min(count + static_cast<std::int32_t>(vexo::arg_u32(c, 2)), cap)));
            vexo::return_s32(c, 1);
        });
        record(game::obj_give_enabled_ids, "give", 2);
        record(game::rec18_init_linked, "holder", 3);
    }
    void put_kind_entry(std::int32_t k, std::int32_t s, std::int16_t new_amount, std::int16_t owned_amount) {
        put_u32(entry + 0xC, word(k));
        put_u32(entry + 0x10, word(s));
        put_u16(entry + 0x14, static_cast<std::uint16_t>(new_amount));
        put_u16(entry + 0x16, static_cast<std::uint16_t>(owned_amount));
    }
    void own(std::int32_t k) { put_u8(taker + 0xB32 + word(k), 1); }
    std::int16_t count_of(std::int32_t s) const { return static_cast<std::int16_t>(u16_at(taker + 0xB18 + 2 * word(s))); }
    void take(std::uint32_t query = 0) { call(game::pickup_take_kind, {taker, entry, query}); }

    std::int32_t cap = 50;
    // The byte read just below the message buffer by the empty-name test.
    std::uint8_t below = 0;
};

TEST_F(PickupKindTest, ANewKindIsOwnedAndStockedAfterItsFeedbackWithItsText) {
    take();
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u8_at(taker + 0xB32 + kind), 1);
    EXPECT_EQ(count_of(stock), 30);
    // A new kind gets its feedback first: the text is text_array[1] (the fixture's second
    // language) and the sound is the entry's half-word +0x6. Only then is 30 added to count 0.
    EXPECT_EQ(order, (std::vector<std::string>{"flash", "text", "sound", "add"}));
    EXPECT_EQ(calls["text"], (PickupCalls{{0x801647C0, hud, text}}));
    EXPECT_EQ(calls["sound"], (PickupCalls{{40}}));
    EXPECT_EQ(u32_at(taker + 0xE1C), 7u);  // no preference, no switch
    EXPECT_TRUE(messages.empty());
}

TEST_F(PickupKindTest, AnOwnedKindAddsItsOwnedAmountUpToTheCapAndIsRefusedAtIt) {
    own(kind);
    // 40 + 20 is clamped to the cap of 50. A second take at 50 is refused with no feedback.
    put_u16(taker + 0xB18 + 2 * stock, 40);
    take();
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(count_of(stock), 50);
    EXPECT_EQ(calls["add"], (PickupCalls{{word(stock), 20}}));  // added once, before the feedback
    EXPECT_EQ(order.front(), "add");

    clear_log();
    take();
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(count_of(stock), 50);
    EXPECT_FALSE(fed_back());
}

TEST_F(PickupKindTest, TheQueryAnswersWithoutWriting) {
    struct Case {
        const char* name;
        bool owned;
        std::int16_t count;
        std::int32_t stock_kind;
        std::uint32_t result;
    };
    // An owned kind answers by whether its stock has room. A kind that is not owned answers 1
    // whatever the count, because it would be taken as new.
    const Case cases[] = {
        {"owned, room left", true, 49, stock, 1},
        {"owned, at the cap", true, 50, stock, 0},
        {"owned, a stock outside the counted ones", true, 0, 13, 0},
        {"not owned", false, 50, stock, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clear_log();
        put_u8(taker + 0xB32 + kind, k.owned ? 1 : 0);
        put_u16(taker + 0xB18 + 2 * stock, static_cast<std::uint16_t>(k.count));
        put_u32(entry + 0x10, word(k.stock_kind));
        const std::vector<std::uint8_t> before = taker_bytes();
        take(1);
        EXPECT_EQ(v0(), k.result);
        EXPECT_TRUE(taker_bytes() == before);
        EXPECT_FALSE(fed_back());
        EXPECT_TRUE(calls["add"].empty());
    }
}

TEST_F(PickupKindTest, RefusalsLeaveTheRecordAlone) {
    struct Case {
        const char* name;
        std::uint32_t state;
        std::uint8_t taker_class;
        std::uint32_t mode;
        std::int32_t kind_id;
    };
    // Each refusal leaves all 0x15F8 bytes of the taker record unchanged, including mode 6 with a
    // kind not yet owned.
    const Case cases[] = {
        {"refusing state", 3, 1, 0, kind},
        {"refusing class", 0, 17, 0, kind},
        {"mode 6, a new kind", 0, 1, 6, kind},
        {"a kind below the 27", 0, 1, 0, -1},
        {"a kind past the 27", 0, 1, 0, 27},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clear_log();
        put_u32(state_word, k.state);
        put_u8(taker + 0x6E0, k.taker_class);
        put_u32(mode_word, k.mode);
        put_u32(entry + 0xC, word(k.kind_id));
        const std::vector<std::uint8_t> before = taker_bytes();
        take();
        EXPECT_EQ(v0(), 0u);
        EXPECT_TRUE(taker_bytes() == before);
        EXPECT_FALSE(fed_back());
    }
}

TEST_F(PickupKindTest, AnOwnedKindWithoutAnAmountIsTakenOnlyAsKind17OrBySelectionInMode5) {
    struct Case {
        const char* name;
        std::int32_t kind_id;
        std::uint32_t mode;
        std::uint8_t selection;  // byte +0 of the taker's slot record
        std::uint32_t result;
    };
    // With an owned amount of 0, an owned kind is taken only as kind 17, or in mode 5 when byte +0
    // of the slot record is set.
    const Case cases[] = {
        {"kind 4", kind, 0, 0, 0},
        {"kind 17", 17, 0, 0, 1},
        {"kind 4 selected in mode 5", kind, 5, 1, 1},
        {"kind 4 in mode 5, not selected", kind, 5, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clear_log();
        put_u32(mode_word, k.mode);
        put_u8(slot, k.selection);
        put_kind_entry(k.kind_id, stock, 30, 0);
        own(k.kind_id);
        take();
        EXPECT_EQ(v0(), k.result);
        EXPECT_EQ(fed_back(), k.result != 0);
    }
}

TEST_F(PickupKindTest, InMode6AnOwnedKindAddsItsStockAndStillRefuses) {
    put_u32(mode_word, 6);
    own(kind);
    take();
    EXPECT_EQ(v0(), 0u);
    // The owned amount of 20 is scaled in mode 6 and still added, but the handler returns 0.
    EXPECT_EQ(count_of(stock), 2);  // 20 through the mode scaling
    EXPECT_FALSE(fed_back());
}

TEST_F(PickupKindTest, WhenTheNewKindBecomesCurrent) {
    struct Case {
        const char* name;
        std::int32_t kind_id;
        std::uint32_t preference;  // the kind record's bits
        std::uint32_t taker_flags;
        std::int32_t best;
        float timer;
        bool owned;
        std::uint32_t current;  // +0xE1C afterwards (7 unchanged)
    };
    // A new kind becomes current when preference bit 1 is set, or bit 2 together with taker flag
    // 0x1000 at +0x38. It also needs a kind other than 25, a kind above the best at +0xBBC, a
    // timer at +0xD18 of 0, and not being owned already. Best 4 against kind 4 does not switch.
    const Case cases[] = {
        {"switch", kind, 1, 0, 3, 0.0f, false, kind},
        {"the second preference bit", kind, 2, 0x1000, 3, 0.0f, false, kind},
        {"the other preference bit", kind, 2, 0, 3, 0.0f, false, 7},
        {"kind 25", 25, 1, 0, 3, 0.0f, false, 7},
        {"not above the best kind", kind, 1, 0, kind, 0.0f, false, 7},
        {"timer running", kind, 1, 0, 3, 0.5f, false, 7},
        {"already owned", kind, 1, 0, 3, 0.0f, true, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clear_log();
        put_u32(taker + 0xE1C, 7);
        put_u8(taker + 0xB32 + word(k.kind_id), k.owned ? 1 : 0);
        put_u16(taker + 0xB18 + 2 * stock, 0);
        put_u32(0x8010BAC8 + 4 * word(k.kind_id), kind_record);
        put_u32(kind_record + 0x1C, k.preference);
        put_u32(taker + 0x38, k.taker_flags);
        put_u32(taker + 0xBBC, word(k.best));
        put_f32(taker + 0xD18, k.timer);
        put_u32(entry + 0xC, word(k.kind_id));
        take();
        EXPECT_EQ(v0(), 1u);
        EXPECT_EQ(u32_at(taker + 0xE1C), k.current);
        // A switch shows no text; otherwise the entry's text is shown.
        EXPECT_EQ(calls["text"].size(), k.current == 7 ? 1u : 0u);
        EXPECT_EQ(calls["flash"].size(), 1u);
    }
}

TEST_F(PickupKindTest, InTheMultiPlayerModesANewKindGivesTheEnabledOnesAndMayBeRedirected) {
    put_u32(mode_word, 1);
    put_u32(kind_record + 0x1C, 1);
    put_u32(taker + 0xBBC, 0);
    // A redirect byte of 9 at +0xB50+4*kind makes 9 the current kind. The byte 0xFF leaves the new
    // kind itself current.
    put_u8(taker + 0xB50 + 4 * kind, 9);
    take();
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(calls["give"], (PickupCalls{{2, word(kind)}}));
    EXPECT_EQ(u32_at(taker + 0xE1C), 9u);
    EXPECT_EQ(calls["add"], (PickupCalls{{word(stock), 1030}}));  // the new amount's scaling

    clear_log();
    // Ownership is cleared so the second take again sees a new kind.
    put_u8(taker + 0xB32 + kind, 0);
    put_u8(taker + 0xB50 + 4 * kind, 0xFF);  // no redirect
    take();
    EXPECT_EQ(u32_at(taker + 0xE1C), word(kind));
}

TEST_F(PickupKindTest, TheAmountMessageOfAnOwnedKindDropsTheFinalSForOne) {
    constexpr std::uint32_t name_text = 0x80540000;
    constexpr std::uint32_t name_index = 6;
    // The kind's name index is found through a per-kind word table and then a 20-byte name entry
    // whose +0x10 points to the text. "\t\t shells" has its TAB run replaced by the scaled amount.
    put_u32(0x800F34D0 + 4 * kind, name_index);
    put_u32(0x800F31AC + 20 * name_index + 0x10, name_text);
    put_string(name_text, "\t\t shells");
    put_u32(mode_word, 1);
    own(kind);
    struct Case {
        std::int16_t owned_amount;  // a tenth of it after the scaling
        const char* message;
    };
    for (const Case& k : {Case{10, "1 shell"}, Case{20, "2 shells"}}) {
        clear_log();
        put_u16(entry + 0x16, static_cast<std::uint16_t>(k.owned_amount));
        put_u16(taker + 0xB18 + 2 * stock, 0);
        take();
        EXPECT_EQ(v0(), 1u);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(calls["message"], (PickupCalls{{taker, 0}}));
        EXPECT_TRUE(calls["text"].empty());  // quiet: the message says it
        EXPECT_EQ(messages[0], k.message);
    }
    // Without a name, no message.
    clear_log();
    // A name index of 0 gives no message at all.
    put_u32(0x800F34D0 + 4 * kind, 0);
    take();
    EXPECT_TRUE(messages.empty());
}

TEST_F(PickupKindTest, AnEmptyNameWithAnAmountOfOneCutsNothingBeforeItsBuffer) {
    constexpr std::uint32_t name_text = 0x80540000;
    put_u32(0x800F34D0 + 4 * kind, 6);
    put_u32(0x800F31AC + 20 * 6 + 0x10, name_text);
    put_string(name_text, "");
    put_u32(mode_word, 1);
    own(kind);
    put_u16(entry + 0x16, 10);
    // The byte just below the message buffer is the top of the handler's own stack use.
    fake(game::hud_show_message, [this](std::uint8_t*, MipsContext* c) {
        below = u8_at(vexo::arg_u32(c, 1) - 1);
        messages.push_back(string_at(vexo::arg_u32(c, 1)));
    });
    fake(game::text_compose_fmt, [this](std::uint8_t*, MipsContext* c) { put_u8(vexo::arg_u32(c, 0) - 1, 's'); });
    take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "");
    EXPECT_EQ(below, 's');
}

TEST_F(PickupKindTest, ANameTooLongForTheMessageBufferWithAnyNumberShowsNoMessage) {
    constexpr std::uint32_t name_text = 0x80540000;
    put_u32(0x800F34D0 + 4 * kind, 6);
    put_u32(0x800F31AC + 20 * 6 + 0x10, name_text);
    put_u32(mode_word, 1);
    own(kind);
    // The buffer holds 104 bytes with the NUL; the widest number takes 11 characters.
    for (const std::size_t length : {std::size_t{92}, std::size_t{93}, std::size_t{200}}) {
        SCOPED_TRACE(length);
        clear_log();
        put_u16(taker + 0xB18 + 2 * stock, 0);
        put_string(name_text, "\t" + std::string(length - 1, 'x'));
        take();
        EXPECT_EQ(v0(), 1u);
        EXPECT_EQ(messages.size(), length <= 92 ? 1u : 0u);
        EXPECT_EQ(calls["flash"].size(), 1u);
    }
}

// Mode 8 fixture for kind pickups with id 2105, which maps to shared record 2 at 0x80125080+32*2.
// Records 1 to 9 start with the words +4 and +8 set to -1. Owner 3 resolves to the other taker.
// The shared record's +0x1C holds 77, the amount given when the owner is on the taker's side.
class PickupKindSharedTest : public PickupKindTest {
protected:
    static constexpr std::uint32_t record = 0x80125080 + 32 * 2;
    static constexpr std::uint32_t other = 0x80560000;
    static constexpr std::uint32_t other_slot = 0x80561000;

    void SetUp() override {
        PickupKindTest::SetUp();
        put_u32(mode_word, 8);
        put_u16(entry + 0x4, 2105);
        fake(game::table20_find, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 0) == 2105 ? 2 : 0);
        });
        fake(game::table_word_at, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 0) == 3 ? static_cast<std::int32_t>(other) : 0);
        });
        for (std::uint32_t n = 1; n <= 9; ++n) {
            put_u32(0x80125080 + 32 * n + 4, 0xFFFFFFFF);
            put_u32(0x80125080 + 32 * n + 8, 0xFFFFFFFF);
        }
        put_f64(0x800F2750, 5.0);
        put_u32(record + 0x1C, 77);
        put_u32(other + 0x6D8, other_slot);
    }
};

TEST_F(PickupKindSharedTest, TheRecordsRules) {
    struct Case {
        const char* name;
        std::int32_t owner;
        float hold_time;
        std::uint32_t held_record;  // a record from 3 to 9 the taker holds, 0 none
        std::uint8_t other_side;
        std::uint32_t result;
        std::uint32_t amount;  // added to the stock, 0: not taken
    };
    // The owner is record+8. The taker's own record must be held (+0x14) longer than 5.0 before it
    // can be taken again. Holding any record 3 to 9 refuses. An owner on the taker's side 4 gives
    // 77 instead of the scaled 1030.
    const Case cases[] = {
        {"nobody owns it", -1, 0.0f, 0, 0, 1, 1030},
        {"the taker owns it, held briefly", 2, 5.0f, 0, 0, 0, 0},
        {"the taker owns it, held long", 2, 6.0f, 0, 0, 1, 1030},
        {"the taker holds record 9", -1, 0.0f, 9, 0, 0, 0},
        {"owned by the taker's side", 3, 0.0f, 0, 4, 1, 77},
        {"owned by the other side", 3, 0.0f, 0, 5, 1, 1030},
    };
    put_u8(slot + 0x1B, 4);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clear_log();
        put_u8(taker + 0xB32 + kind, 0);
        put_u32(record + 8, word(k.owner));
        put_f32(record + 0x14, k.hold_time);
        for (std::uint32_t n = 3; n <= 9; ++n) put_u32(0x80125080 + 32 * n + 4, n == k.held_record ? 2 : 0xFFFFFFFF);
        put_u8(other_slot + 0x1B, k.other_side);
        take();
        EXPECT_EQ(v0(), k.result);
        if (k.result == 0) {
            EXPECT_TRUE(calls["add"].empty());
            EXPECT_TRUE(calls["holder"].empty());
            continue;
        }
        EXPECT_EQ(calls["add"], (PickupCalls{{word(stock), k.amount}}));
        // Each successful take links the record to the taker's player index 2.
        EXPECT_EQ(calls["holder"], (PickupCalls{{record, 2, 0}}));
    }
}

}  // namespace
}  // namespace routines_test
