// The use check of an object by a toucher: state, required item, blocked players, the
// accept and refuse sounds and the refusal message.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Drives the use check of an object through fixed simulated memory. SetUp lays out the object and
// its sub record, which holds the requirement, the two sound ids and the message index. It also
// builds the language-indexed text table and a player toucher whose large record holds the item
// counts. The sound and message routines are replaced by fakes that record each call, and the
// sound fake also checks that it receives the object's position words and address. check() empties
// both logs before each call, so every expectation sees a single run of actor_bigrec_interact,
// whose v0 is 1 when use is allowed and 0 when it is refused.
constexpr std::uint32_t use_object = 0x80300000;
constexpr std::uint32_t use_actor = use_object + 0x180;
constexpr std::uint32_t use_sub = 0x80310000;
constexpr std::uint32_t use_toucher = 0x80320000;
constexpr std::uint32_t use_large = 0x80330000;
constexpr std::uint32_t use_texts = 0x80340000;
constexpr std::uint32_t use_item = 1805;  // a counter id of the large record
constexpr std::int16_t use_refuse = 301;
// The negative accept id tests sign extension: the sub record stores it as a 16-bit word, and the
// sound fake compares the first argument as a signed 32-bit value.
constexpr std::int16_t use_accept = -302;

class UseCheckTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // The sub record pointer at +0x18 supplies the requirement, the sounds and the message;
        // the three floats at +0x8..+0x10 are what the sound fake expects in the three argument
        // slots after the id.
        put_u32(use_object + 0x18, use_sub);
        put_f32(use_object + 0x8, 1.5f);
        put_f32(use_object + 0xC, -2.0f);
        put_f32(use_object + 0x10, 8.0f);
        put_u16(use_sub + 0x34, static_cast<std::uint16_t>(use_refuse));
        put_u16(use_sub + 0x36, static_cast<std::uint16_t>(use_accept));
        put_u16(use_sub + 0x30, 3);
        // Message 3 in language 1.
        put_u32(0x800FFE00, 1);
        // Table entries are eight bytes apart, so entry 3 sits 24 bytes in; its word points at a
        // text list whose second word (language 1 × 4) is the string passed to the message call.
        put_u32(0x80102138 + 8 * 3, use_texts);
        put_u32(use_texts + 4, 0x80345678);
        // This float reaches the message call as its first stack argument; the 0x40200000 in the
        // refusal test is its bit pattern.
        put_f32(0x800FC5E0, 2.5f);
        // The toucher: a player's object naming its large record.
        put_u8(use_toucher, 1);
        // Kind 1 with the flag 0x100000 makes the toucher count as a player in the tests below.
        put_u32(use_toucher + 0x114, 0x100000);
        put_u32(use_toucher + 0x1E8, use_large);
        put_u32(use_large + 0x6DC, 0x80350000);

        fake(game::snd_req_server_a, [this](std::uint8_t* r, MipsContext* c) {
            const auto id = static_cast<std::int32_t>(vexo::arg_u32(c, 0));
            sounds.push_back(id);
            EXPECT_EQ(vexo::arg_u32(c, 1), vexo::load_u32(r, use_object + 0x8));
            EXPECT_EQ(vexo::arg_u32(c, 2), vexo::load_u32(r, use_object + 0xC));
            EXPECT_EQ(vexo::arg_u32(c, 3), vexo::load_u32(r, use_object + 0x10));
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 0), use_object + 0x8);
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 1), use_object);
        });
        fake(game::hud_msg_post_keyed, [this](std::uint8_t* r, MipsContext* c) {
            messages.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                                vexo::stack_arg_u32(r, c, 0)});
        });
    }
    std::uint32_t check() {
        sounds.clear();
        messages.clear();
        call(game::actor_bigrec_interact, {use_object, use_actor, use_toucher});
        return v0();
    }
    void need_item(std::uint32_t id) { put_u16(use_sub + 0x2E, static_cast<std::uint16_t>(id)); }
    // Counts are one byte each, starting at +0x700 for counter id 1800, so item 1805 is the byte
    // at +0x705.
    void own_item(std::uint8_t count) { put_u8(use_large + 0x700 + use_item - 1800, count); }
    std::vector<std::int32_t> sounds;
    std::vector<std::vector<std::uint32_t>> messages;
};

TEST_F(UseCheckTest, AnObjectInUseIsUsableSilently) {
    // With or without a required item, a state byte of 2 at actor+0x34 ends the check before any
    // sound or message; the byte stays set for the next pass.
    for (const std::uint32_t need : {0u, use_item}) {
        need_item(need);
        put_u8(use_actor + 0x34, 2);
        EXPECT_EQ(check(), 1u) << need;
        EXPECT_TRUE(sounds.empty());
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(UseCheckTest, NothingNeededAcceptsEveryToucherNotBlocked) {
    need_item(0);
    struct Case {
        std::uint8_t kind;
        std::uint32_t flags;
    };
    // Only kind 1 with a nonzero flags word is blocked, and it is refused silently; kind 0 with
    // other flag bits and kind 3 are accepted with the accept sound despite the block.
    for (const Case c : {Case{1, 0x100000}, {1, 0x0}, {0, 0x300000}, {3, 0x0}}) {
        put_u8(use_toucher, c.kind);
        put_u32(use_toucher + 0x114, c.flags);
        put_u32(use_large + 0x15AC, 0x80360000);  // blocks only a player
        put_u32(use_large + 0x15B0, 1);
        const bool player = c.kind == 1 && c.flags != 0;
        EXPECT_EQ(check(), player ? 0u : 1u) << int{c.kind} << " " << c.flags;
        EXPECT_EQ(sounds, player ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{use_accept});
    }
}

TEST_F(UseCheckTest, ABlockedPlayerNeedsBothWordsSet) {
    need_item(0);
    struct Case {
        std::uint32_t linked, value, allowed;
    };
    // Clearing either the linked word at +0x15AC or the value at +0x15B0 lifts the block, and an
    // allowed use then plays exactly one sound.
    for (const Case c : {Case{0x80360000, 1, 0}, {0, 1, 1}, {0x80360000, 0, 1}}) {
        put_u32(use_large + 0x15AC, c.linked);
        put_u32(use_large + 0x15B0, c.value);
        EXPECT_EQ(check(), c.allowed) << c.linked << " " << c.value;
        EXPECT_EQ(sounds.size(), c.allowed);
    }
}

TEST_F(UseCheckTest, ARequiredItemAcceptsItsOwnerAndRefusesOthersWithAMessage) {
    need_item(use_item);
    own_item(1);
    EXPECT_EQ(check(), 1u);
    EXPECT_EQ(sounds, std::vector<std::int32_t>{use_accept});
    EXPECT_TRUE(messages.empty());

    own_item(0x10);  // only the low nibble counts
    EXPECT_EQ(check(), 0u);
    EXPECT_EQ(sounds, std::vector<std::int32_t>{use_refuse});
    ASSERT_EQ(messages.size(), 1u);
    // Besides the text and index, the message call gets a fixed first word, the large record's
    // +0x6DC word and the 2.5f stack value.
    EXPECT_EQ(messages[0], (std::vector<std::uint32_t>{0x801647C0, 0x80350000, 0x80345678, 3, 0x40200000}));
}

TEST_F(UseCheckTest, ARefusalWithoutAMessageOnlyPlaysTheRefuseSound) {
    need_item(use_item);
    // A message index of 0xFFFF suppresses the message, but the refuse sound still plays.
    put_u16(use_sub + 0x30, 0xFFFF);
    EXPECT_EQ(check(), 0u);
    EXPECT_EQ(sounds, std::vector<std::int32_t>{use_refuse});
    EXPECT_TRUE(messages.empty());

    put_u16(use_sub + 0x30, 0);  // message 0 is shown
    // Message 0 reads the first table entry; its text list starts at texts+0x10, so language 1 is
    // at +0x14.
    put_u32(0x80102138, use_texts + 0x10);
    put_u32(use_texts + 0x14, 0x80345000);
    EXPECT_EQ(check(), 0u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0][2], 0x80345000u);
    EXPECT_EQ(messages[0][3], 0u);
}

TEST_F(UseCheckTest, AToucherNotHoldingItemsMayUseSilently) {
    need_item(use_item);
    // With an item required and none owned, flags 0 or 0x80000 let the toucher through with no
    // sound. Kind 0 with 0x200000 does the same, unlike the accept sound it gets when nothing is
    // needed.
    for (const std::uint32_t flags : {0x0u, 0x80000u}) {
        put_u32(use_toucher + 0x114, flags);
        EXPECT_EQ(check(), 1u);
        EXPECT_TRUE(sounds.empty());
    }
    put_u32(use_toucher + 0x114, 0x200000);
    put_u8(use_toucher, 0);
    EXPECT_EQ(check(), 1u);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(UseCheckTest, TheFrozenCountersFlagMeetsEveryRequirement) {
    need_item(use_item);
    // Bit 0x8 at this address meets the requirement with no count owned, and the accept sound
    // still plays.
    put_u32(0x801659C8, 0x8);
    EXPECT_EQ(check(), 1u);
    EXPECT_EQ(sounds, std::vector<std::int32_t>{use_accept});
}

}  // namespace
}  // namespace behaviour_test
