// State switches, special hits, the put-out message and the match control of large records.

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "../large_records.hpp"
#include "call_log.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace lr = game::bigrec;
using call_log::Args;

// Tests large-record state switches, the fixed states 16 and 17, the put-out message, and special
// hit handling. State table entries are 24 bytes: an enter routine at +0, the state's flag word at
// +0xC, and a word at +0x10 that becomes sub_mode when the state is left. The state helper writes
// one entry, and fake_at places fakes at the enter routine addresses. The hit fixture builds on
// the state fixture. It makes large record 1 a qualifying source of the hit at 0x80650000 and
// gives the record 256 in value.
constexpr std::uint32_t state_table = 0x8010A65C;
constexpr std::uint32_t enter_a = 0x002E0000, enter_b = 0x002E0100;
constexpr std::uint32_t player_slot = 0x80630000;

class LargeRecordStateTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        record = large_record(0);
        put_u32(record + lr::sel, player_slot);
    }
    void state(std::uint32_t s, std::uint32_t enter, std::uint32_t word, std::uint32_t model_word) {
        put_u32(state_table + 24 * s, enter);
        put_u32(state_table + 24 * s + 0xC, word);
        put_u32(state_table + 24 * s + 0x10, model_word);
    }
    std::uint32_t record = 0;
};

// A switch runs the new state's enter routine with the record and the argument, and moves the old
// state and old flags into prev_state and previous_state_word. It takes state_flags from the new
// entry and sub_mode from the old entry, clears bit 0x00800000 of +0x114, zeroes state_time and
// returns 1.
TEST_F(LargeRecordStateTest, SwitchRunsTheEnterRoutineAndTakesTheTableWords) {
    state(3, 0, 0x33, 0x300);
    state(5, enter_a, 0x55, 0x500);
    std::vector<Args> entered;
    fake_at(enter_a, call_log::recorder(entered, 2));
    put_u32(record + lr::player_state, 3);
    put_u32(record + lr::state_flags, 0x33);
    put_u32(record + 0x114, 0xFFFFFFFF);
    put_u32(record + lr::state_time, 9);
    call(game::bigrec_set_state, {record, 0x1234, 5});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(entered, (std::vector<Args>{{record, 0x1234}}));
    EXPECT_EQ(u32_at(record + lr::player_state), 5u);
    EXPECT_EQ(u32_at(record + lr::prev_state), 3u);
    EXPECT_EQ(u32_at(record + lr::previous_state_word), 0x33u);
    EXPECT_EQ(u32_at(record + lr::state_flags), 0x55u);
    EXPECT_EQ(u32_at(record + lr::sub_mode), 0x300u);  // from the state left
    EXPECT_EQ(u32_at(record + 0x114), 0xFF7FFFFFu);
    EXPECT_EQ(u32_at(record + lr::state_time), 0u);

    put_u32(record + lr::sub_mode, 0x77);
    // Going 5 to 3 gives sub_mode 0x500, and 3 to 3 then gives 0x300, since the word always comes
    // from the state being left.
    call(game::bigrec_set_state, {record, 0, 3});  // state 5's leave word
    EXPECT_EQ(u32_at(record + lr::sub_mode), 0x500u);
    call(game::bigrec_set_state, {record, 0, 3});
    EXPECT_EQ(u32_at(record + lr::sub_mode), 0x300u);
}

// When the enter routine moves player_state elsewhere, the switch returns 0 and keeps state_time.
// The flags end as state 4's word, while sub_mode still comes from state 1.
TEST_F(LargeRecordStateTest, EnterRoutineThatSwitchesAgainMakesTheSwitchFail) {
    state(1, 0, 0x11, 0x100);
    state(2, enter_a, 0x22, 0x200);
    state(4, 0, 0x44, 0);
    fake_at(enter_a, [this](std::uint8_t*, MipsContext*) {
        put_u32(record + lr::player_state, 4);  // as an enter routine that switches on
    });
    put_u32(record + lr::player_state, 1);
    put_u32(record + lr::state_time, 9);
    call(game::bigrec_set_state, {record, 0, 2});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(record + lr::state_time), 9u);
    EXPECT_EQ(u32_at(record + lr::state_flags), 0x44u);
    EXPECT_EQ(u32_at(record + lr::sub_mode), 0x100u);
}

// State 16 stores its argument and state 17 stores a position. Each enter routine is called with
// the record as both arguments.
TEST_F(LargeRecordStateTest, FixedStatesKeepTheirArgumentAndPosition) {
    std::vector<Args> entered16, entered17;
    state(16, enter_a, 0, 0);
    state(17, enter_b, 0, 0);
    fake_at(enter_a, call_log::recorder(entered16, 2));
    fake_at(enter_b, call_log::recorder(entered17, 2));
    call(game::bigrec_enter_state16, {record, 0xABC});
    EXPECT_EQ(u32_at(record + lr::state16_arg), 0xABCu);
    EXPECT_EQ(entered16, (std::vector<Args>{{record, record}}));
    EXPECT_EQ(u32_at(record + lr::player_state), 16u);

    constexpr std::uint32_t point = 0x80640000;
    put_f32(point, 1.0f);
    put_f32(point + 4, 10.0f);
    put_f32(point + 8, 3.0f);
    put_f64(0x800FE168, 0.25);
    call(game::bigrec_enter_state17, {record, point});
    EXPECT_EQ(f32_at(record + lr::state17_position), 1.0f);
    // The y value is lowered by the double at 0x800FE168: 10.0 - 0.25 = 9.75.
    EXPECT_EQ(f32_at(record + lr::state17_position + 4), 9.75f);
    EXPECT_EQ(f32_at(record + lr::state17_position + 8), 3.0f);
    EXPECT_EQ(entered17, (std::vector<Args>{{record, record}}));
    EXPECT_EQ(u32_at(record + lr::prev_state), 16u);
}

// The tab run in the template is replaced by the player name at player_slot + 10. The message is
// shown only on the first call. That call also runs bigrec_die, sets byte 2 of the player slot,
// and zeroes value, lives and message_block.
TEST_F(LargeRecordStateTest, PutOutMessageIsComposedOncePerPlayer) {
    constexpr std::uint32_t text = 0x800F3C14;
    const std::string message = "\t\t\t\t\t\t is out";
    put_bytes(text, {reinterpret_cast<const std::uint8_t*>(message.c_str()), message.size() + 1});
    const std::string name = "ANNA";
    put_bytes(player_slot + 10, {reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1});
    std::vector<std::string> shown;
    std::vector<Args> deaths;
    fake(game::hud_show_message, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), record);
        std::string s;
        for (std::uint32_t at = vexo::arg_u32(c, 1); u8_at(at) != 0; ++at) s += static_cast<char>(u8_at(at));
        shown.push_back(s);
    });
    fake(game::bigrec_die, call_log::recorder(deaths, 4));
    put_u32(record + lr::value, 5000);
    put_u16(record + lr::lives, 1);
    put_u32(record + lr::message_block, 0xFFFFFFFF);
    put_u32(record + lr::message_block + 12, 0xFFFFFFFF);
    call(game::bigrec_compose_text, {record, 1});
    call(game::bigrec_compose_text, {record, 1});
    EXPECT_EQ(shown, (std::vector<std::string>{"ANNA is out"}));
    EXPECT_EQ(deaths, (std::vector<Args>{{record, record, 0, 0xFFFFFFFF}}));
    EXPECT_EQ(u8_at(player_slot + 2), 1u);
    EXPECT_EQ(u32_at(record + lr::value), 0u);
    EXPECT_EQ(u16_at(record + lr::lives), 0u);
    EXPECT_EQ(u32_at(record + lr::message_block), 0u);
    EXPECT_EQ(u8_at(record + 0xEDC), 1u);
    EXPECT_EQ(u8_at(record + 0xEDD), 0u);
}

// A 400-byte template comes out as 255 characters, and the word just past the message buffer in
// the caller's frame keeps its sentinel.
TEST_F(LargeRecordStateTest, LongMessageTemplateIsCutToTheBuffer) {
    constexpr std::uint32_t text = 0x800F3C14;
    const std::string message(400, 'x');
    put_bytes(text, {reinterpret_cast<const std::uint8_t*>(message.c_str()), message.size() + 1});
    std::size_t length = 0;
    fake(game::hud_show_message, [&](std::uint8_t*, MipsContext* c) {
        for (std::uint32_t at = vexo::arg_u32(c, 1); u8_at(at) != 0; ++at) ++length;
    });
    put_u32(stack_pointer + 0x40, 0x5A5A5A5A);  // the caller's frame, past the message buffer
    call(game::bigrec_compose_text, {record, 0});
    EXPECT_EQ(length, 255u);
    EXPECT_EQ(u32_at(stack_pointer + 0x40), 0x5A5A5A5Au);
}

class LargeRecordHitTest : public LargeRecordStateTest {
protected:
    void SetUp() override {
        LargeRecordStateTest::SetUp();
        source = large_record(1);
        qualify();
        put_u32(record + lr::value, 256);
        // Area heals are half of heal_value times this 1.5, so 5 / 2 = 2 gives 3.0 and 1 / 2 = 0
        // heals nobody.
        put_f32(0x800FE158, 1.5f);
        fake(game::bigrec_hit_intake, [this](std::uint8_t*, MipsContext* c) {
            Args args{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
            // The third intake argument points at a five-word block, which is logged by value.
            for (std::uint32_t i = 0; i < 5; ++i) args.push_back(u32_at(vexo::arg_u32(c, 2) + 4 * i));
            intakes.push_back(args);
        });
        fake(game::obj_scaled_value, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 120); });
        fake(game::bigrec_raise_6e8, call_log::recorder(raises, 4));
        fake(game::snd_req_server_a, call_log::recorder(sounds, 4, 2));
        state(33, 0, 0, 0);
    }
    void hit_kind(std::uint16_t kind) { put_u16(hit + 4, kind); }
    // A living player in the match as the hit's source.
    void qualify() {
        put_u8(source, 1);
        put_u32(source + 0x114, 0x100000);
        put_u32(source + lr::sel, 0x80631000);
        put_u8(0x80631002, 0);
        put_u32(source + lr::value, 1);
        put_u32(hit + 0x134, source);
    }
    static constexpr std::uint32_t hit = 0x80650000;
    std::uint32_t source = 0;
    std::vector<Args> intakes, raises, sounds;
};

// Kinds 61 and 0 return 1 while the record has value and 0 once it is zero. Kinds 62, 65 and 4003
// return 0 here. None of them takes in the hit, plays a sound or switches state.
TEST_F(LargeRecordHitTest, OrdinaryKindsAreLeftToTheCaller) {
    for (auto [kind, health, result] : {std::tuple{61, 256, 1u}, std::tuple{0, 256, 1u}, std::tuple{61, 0, 0u},
                                        std::tuple{62, 0, 0u}, std::tuple{65, 256, 0u}, std::tuple{4003, 256, 0u}}) {
        hit_kind(static_cast<std::uint16_t>(kind));
        put_u32(record + lr::value, static_cast<std::uint32_t>(health));
        call(game::bigrec_hit_special, {record, 1, 2, hit});
        EXPECT_EQ(v0(), result) << kind;
    }
    EXPECT_TRUE(intakes.empty());
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(u32_at(record + lr::player_state), 0u);
}

TEST_F(LargeRecordHitTest, AreaHitsHealTheHittingPlayer) {
    hit_kind(63);
    put_u32(record + lr::heal_value, 5);
    call(game::bigrec_hit_special, {record, 0x11, 0x22, hit});
    // The intake gets both caller arguments and the block starting with the hit. The raise goes to
    // the source with 3.0 and the scaled value 120.
    EXPECT_EQ(intakes, (std::vector<Args>{{0x11, 0x22, hit, 10240, 0x4123D70A, 128, 0}}));
    EXPECT_EQ(raises, (std::vector<Args>{{source, std::bit_cast<std::uint32_t>(3.0f), 120, 0}}));
}

TEST_F(LargeRecordHitTest, AreaHitsHealNobodyWhenTheSourceDoesNotQualify) {
    hit_kind(62);
    const std::function<void()> spoilers[] = {
        [&] { put_u32(record + lr::heal_value, 1); },  // half of 1 heals nobody
        [&] { put_u8(source, 2); },                     // not an actor
        [&] { put_u32(source + 0x114, 0x400000); },     // not a player
        [&] { put_u8(0x80631002, 1); },                 // out of the match
        [&] { put_u32(source + lr::value, 0); },       // not living
        [&] { put_u32(hit + 0x134, 0); },               // no source
    };
    // Each spoiler breaks one condition on a freshly qualified source, so the intake still happens
    // all six times but no raise follows.
    for (const auto& spoil : spoilers) {
        qualify();
        put_u32(record + lr::heal_value, 4);
        spoil();
        call(game::bigrec_hit_special, {record, 0, 0, hit});
    }
    EXPECT_EQ(intakes.size(), 6u);
    EXPECT_TRUE(raises.empty());
}

// Kind 4004 returns 0, records the source and hit, clears word_139c, plays 3960 at the record with
// the source attached, and switches to state 33.
TEST_F(LargeRecordHitTest, PendingHitKeepsTheFirstSourceAndSwitchesEveryTime) {
    hit_kind(4004);
    put_f32(record + 8, 7.0f);
    put_u32(record + lr::word_139c, 5);
    call(game::bigrec_hit_special, {record, 0, 0, hit});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(record + lr::last_hit_source), source);
    EXPECT_EQ(u32_at(record + lr::last_hit_record), hit);
    EXPECT_EQ(u32_at(record + lr::word_139c), 0u);
    EXPECT_EQ(sounds, (std::vector<Args>{{3960, std::bit_cast<std::uint32_t>(7.0f), 0, 0, 0, source}}));
    EXPECT_EQ(u32_at(record + lr::player_state), 33u);

    constexpr std::uint32_t second = 0x80660000;
    put_u16(second + 4, 4004);
    put_u32(second + 0x134, 0x80670000);
    put_u32(record + lr::player_state, 2);
    put_u32(record + lr::word_139c, 5);
    // A second pending hit keeps the first source and plays nothing. It still clears word_139c and
    // switches again, so prev_state shows the 2 it left.
    call(game::bigrec_hit_special, {record, 0, 0, second});
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(u32_at(record + lr::last_hit_source), source);
    EXPECT_EQ(u32_at(record + lr::word_139c), 0u);
    EXPECT_EQ(u32_at(record + lr::player_state), 33u);
    EXPECT_EQ(u32_at(record + lr::prev_state), 2u);
}

}  // namespace
}  // namespace object_test
