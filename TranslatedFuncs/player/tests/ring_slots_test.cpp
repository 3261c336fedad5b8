// Slot functions of the item ring: a kind slot refusing an unowned kind, a running kind
// timer or a kind outside the table, the group a kind slot shows next, and the
// character-type slot's image and action by type.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "player_fixture.hpp"
#include "vexo/memory.hpp"

namespace ring_slots_test {
namespace {

using player_test::Args;

// Kind descriptors lie 0x20 bytes apart, with the group at +0 and the image id at +0x12.
constexpr std::uint32_t descriptor = 0x80450000;
// find_record28 answers with this block; the one-player mask is read from +0 and the multiplayer
// mask from +4.
constexpr std::uint32_t masks = 0x80460000;
// Mode word: 2 is a multiplayer mode and 0 the one-player game.
constexpr std::uint32_t mode = 0x801659C0;

class RingSlotsTest : public player_test::PlayerTest {
protected:
    // The fourth ring slot, index 3.
    static constexpr std::uint32_t slot = record + 0x1090 + 0x18 + 36 * 3;

    void SetUp() override {
        PlayerTest::SetUp();
        // Kinds 0..26 head their own groups, except 1 (group 0) and 3 (group 2); kind k's
        // image is 500 + k.
        for (std::uint32_t k = 0; k < 27; ++k) {
            put_u32(0x8010BAC8 + 4 * k, descriptor + 0x20 * k);
            put_u32(descriptor + 0x20 * k, k);
            put_u16(descriptor + 0x20 * k + 0x12, static_cast<std::uint16_t>(500 + k));
            // 0xFF in every kept-kind byte means no group keeps a kind.
            put_u8(record + 0xB50 + 4 * k, 0xFF);
        }
        put_u32(descriptor + 0x20 * 1, 0);
        put_u32(descriptor + 0x20 * 3, 2);
        // The slot's +0x20 word 3 is the value record +0x11C8 takes when the slot shows the
        // current kind.
        put_u32(slot + 0x20, 3);
        // Alphas by outcome: 1.0 current kind, 0.25 not owned, 0.5 kept kind and 0.75 owned; 0.125
        // and 0.875 are the special slot's disabled and enabled alphas.
        put_f32(0x800FD688, 1.0f);
        put_f32(0x800FD68C, 0.25f);
        put_f32(0x800FD690, 0.5f);
        put_f32(0x800FD694, 0.75f);
        put_f32(0x800FD6D0, 0.125f);
        put_f32(0x800FD6D4, 0.875f);
        put_u32(masks, 0x5);
        answers["find_record28"] = masks;
        stub("find_record28", game::find_record28, 1);
        // -1 by default, so the next-kind step finds nothing unless a test sets another answer.
        answers["bigrec_next_usable_type"] = static_cast<std::uint32_t>(-1);
        stub("bigrec_next_usable_type", game::bigrec_next_usable_type, 2);
        stub("obj_type_short", game::obj_type_short, 2);
        stub("player_toggle_mode", game::player_toggle_mode, 2);
        stub("bigrec_counter_nibble", game::bigrec_counter_nibble, 2);
    }

    // Ownership bytes per kind start at record + 0xB32.
    void own(std::uint32_t kind) { put_u8(record + 0xB32 + kind, 1); }
    void show(std::uint32_t kind) { put_u32(slot, kind); }
    // Returns v0, which is 1 when the slot took the selection.
    std::uint32_t select() {
        call(game::ring_slot_kind_select, {slot, record});
        return v0();
    }
};

TEST_F(RingSlotsTest, KindSelectRefusals) {
    // +0xE1C holds the selected kind; every refusal must leave the 9 there and call no stub.
    put_u32(record + 0xE1C, 9);
    show(6);
    EXPECT_EQ(select(), 0u) << "kind 6 is not owned";
    own(6);
    put_f32(record + 0xD18, 1.0f);
    EXPECT_EQ(select(), 0u) << "the kind timer runs";
    show(27);
    // Marked owned so that only the table bound refuses kind 27.
    put_u8(record + 0xB32 + 27, 1);
    put_f32(record + 0xD18, 0.0f);
    EXPECT_EQ(select(), 0u) << "a kind outside the table";
    EXPECT_EQ(u32_at(record + 0xE1C), 9u);
    EXPECT_TRUE(calls.empty());

    show(6);
    // Accepted: +0xE1C takes the kind, and the slot picks its next group through a single
    // find_record28 call.
    EXPECT_EQ(select(), 1u);
    EXPECT_EQ(u32_at(record + 0xE1C), 6u);
    EXPECT_EQ(count("find_record28"), 1u) << "the slot chose what it shows next";
}

TEST_F(RingSlotsTest, GroupShownNext) {
    struct Case {
        const char* name;
        std::uint32_t shown;
        std::int32_t current;
        std::uint32_t mask;
        bool own0, own2, multiplayer;
        std::uint32_t expected_value;
        float expected_alpha;
    };
    // Each row gives the shown kind, the current kind at +0xBBC, the group mask, ownership of
    // kinds 0 and 2, the mode, then the expected kind and alpha.
    const Case cases[] = {
        {"own group, not owned", 6, 8, 5, true, true, false, 6, 0.25f},
        {"own group, owned, no kept kind", 7, 8, 5, true, true, false, 7, 0.75f},
        {"base group without bit 1 shows group 2, not owned", 1, 8, 4, false, false, false, 2, 0.25f},
        {"base group without bit 4 shows group 0", 3, 8, 1, true, true, false, 0, 0.75f},
        {"both owned, current in group 2: the other base when the chain ends", 1, 3, 5, true, true, false, 0, 1.0f},
        {"multiplayer keeps the slot's group", 3, 8, 0, false, true, true, 2, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ownership is cleared for each row; kind 7 is always owned.
        for (std::uint32_t k = 0; k < 27; ++k) put_u8(record + 0xB32 + k, 0);
        if (c.own0) own(0);
        if (c.own2) own(2);
        own(7);
        put_u32(mode, c.multiplayer ? 2 : 0);
        // The mask goes to the word the mode reads: +0 in the one-player game, +4 in multiplayer.
        put_u32(masks + (c.multiplayer ? 4 : 0), c.mask);
        put_u32(record + 0xBBC, static_cast<std::uint32_t>(c.current));
        put_u32(record + 0x11C8, 0);
        show(c.shown);
        call(game::ring_slot_choose_kind, {slot, record});
        EXPECT_EQ(u32_at(slot), c.expected_value);
        EXPECT_EQ(u32_at(slot + 4), 500 + c.expected_value);
        EXPECT_EQ(f32_at(slot + 0x14), c.expected_alpha);
        // Only a slot that shows the current kind writes 3 into +0x11C8.
        EXPECT_EQ(u32_at(record + 0x11C8), c.expected_alpha == 1.0f ? 3u : 0u);
    }
}

TEST_F(RingSlotsTest, KeptKindAndAnUnusableNextKind) {
    own(7);
    // Group 7 keeps kind 12.
    put_u8(record + 0xB50 + 4 * 7, 12);
    put_u32(record + 0xBBC, 8);
    // With obj_type_short answering 1 the kept kind 12 shows at alpha 0.5; the call is asked about
    // (record, 7).
    answers["obj_type_short"] = 1;
    show(7);
    call(game::ring_slot_choose_kind, {slot, record});
    EXPECT_EQ(u32_at(slot), 12u) << "the group's kept kind";
    EXPECT_EQ(f32_at(slot + 0x14), 0.5f);
    EXPECT_EQ(args["obj_type_short"].back(), (Args{record, 7}));

    put_u32(record + 0xBBC, 7);
    show(7);
    put_u32(slot + 4, 99);
    // A next kind of 27 lies outside the table, so the value and image stay, while the alpha still
    // becomes 1.0 because 7 is the current kind.
    answers["bigrec_next_usable_type"] = 27;
    call(game::ring_slot_choose_kind, {slot, record});
    EXPECT_EQ(u32_at(slot), 7u) << "a next kind above 26 leaves the slot";
    EXPECT_EQ(u32_at(slot + 4), 99u);
    EXPECT_EQ(f32_at(slot + 0x14), 1.0f) << "its alpha is still set";
}

TEST_F(RingSlotsTest, CharacterTypeSlot) {
    auto init = [&](std::uint8_t type) {
        // The character type byte at +0x6E0 decides the special slot's image, action and alpha.
        put_u8(record + 0x6E0, type);
        call(game::ring_slot_init_special, {slot, record});
    };
    init(1);
    // Type 1 gives image 174, action 25 and alpha 0.125.
    EXPECT_EQ(u32_at(slot + 4), 174u);
    EXPECT_EQ(u32_at(slot), 25u);
    EXPECT_EQ(u32_at(slot + 0xC), 0x002C51A8u);
    EXPECT_EQ(u32_at(slot + 0x10), 0u);
    EXPECT_EQ(f32_at(slot + 0x14), 0.125f);
    init(2);
    // Type 2 asks the nibble for key 1807 and enables the slot only when the answer is nonzero.
    EXPECT_EQ(args["bigrec_counter_nibble"].back(), (Args{record, 1807}));
    EXPECT_EQ(f32_at(slot + 0x14), 0.125f) << "disabled while the nibble is 0";
    answers["bigrec_counter_nibble"] = 1;
    init(2);
    EXPECT_EQ(f32_at(slot + 0x14), 0.875f);

    put_u8(record + 0x6E0, 3);
    // With +0x11E4 nonzero, type 3 shows image 174, and selecting it clears +0x11E4 and selects 25
    // without a mode toggle.
    put_u32(record + 0x11E4, 2);
    init(3);
    EXPECT_EQ(u32_at(slot + 4), 174u);
    call(game::ring_slot_select_special, {slot, record});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(record + 0xE1C), 25u);
    EXPECT_EQ(u32_at(record + 0x11E4), 0u);
    EXPECT_EQ(count("player_toggle_mode"), 0u);
    // With +0x11E4 now 0 the image is 2045, and selecting sets +0x11E4 to 1 and toggles the mode.
    init(3);
    EXPECT_EQ(u32_at(slot + 4), 2045u);
    call(game::ring_slot_select_special, {slot, record});
    EXPECT_EQ(u32_at(record + 0x11E4), 1u);
    EXPECT_EQ(args["player_toggle_mode"], (std::vector<Args>{{record, record}}));

    // Type 2 toggles as well; type 4 reports success without a toggle.
    put_u8(record + 0x6E0, 2);
    call(game::ring_slot_select_special, {slot, record});
    EXPECT_EQ(count("player_toggle_mode"), 2u);
    put_u8(record + 0x6E0, 4);
    call(game::ring_slot_select_special, {slot, record});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(count("player_toggle_mode"), 2u);
}

}  // namespace
}  // namespace ring_slots_test
