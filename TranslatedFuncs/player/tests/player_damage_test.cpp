// Hits on a player character: the intake's scaling, the application's value, death call,
// flash, rumble and overkill flag, and the timed self-hit. The scoring, kill-report, death
// and rumble routines are fakes that log their calls.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_damage_test {
namespace {

// Runs the hit intake, hit application and timed self-hit routines against two player records,
// victim and attacker. Each record has class byte 1, value 25600 at +0x6E8, state 2, a self
// pointer at +0x1E8 and -1 at +0xBBC. Their selection records at +0x6D8 hold team bytes 1 and 2 at
// +0x1B and percentage bytes at +9. Fakes append death kinds, kill reports, scoring, the rumble
// strength read from sp + 0x1C and a low-value message to log. logged() counts log lines by
// prefix.
constexpr std::uint32_t victim = 0x80300000;
constexpr std::uint32_t victim_sel = 0x80310000;
constexpr std::uint32_t attacker = 0x80320000;
constexpr std::uint32_t attacker_sel = 0x80330000;
constexpr std::uint32_t pad = 0x80340000;
constexpr std::uint32_t view = 0x80350000;
constexpr std::uint32_t hit = 0x80360000;
constexpr std::uint32_t game_mode = 0x801659C0;

class PlayerDamageTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        for (const std::uint32_t r : {victim, attacker}) {
            put_u8(r, 1);
            put_u32(r + 0x114, 0x300000);
            put_u32(r + 0x1E8, r);
            put_u32(r + 0x6E8, 25600);
            put_u32(r + 0xCD0, 2);
            put_u32(r + 0xBBC, static_cast<std::uint32_t>(-1));
        }
        put_u32(victim + 0x6D8, victim_sel);
        put_u32(attacker + 0x6D8, attacker_sel);
        put_u8(victim_sel + 4, 1);
        put_u8(attacker_sel + 4, 2);
        put_u8(victim_sel + 0x1B, 1);
        put_u8(attacker_sel + 0x1B, 2);
        put_u32(victim + 0xD38, pad);
        put_u32(victim + 0x6DC, view);
        put_u32(0x80124EA4, 100);
        put_u32(0x801659E8, 100);
        put_f32(0x800FD950, 1.0f);
        put_f32(0x800FD958, 1000.0f);
        put_f32(0x800FD9B0, 1.0f);
        put_f32(0x800FD9B4, 50.0f);
        put_f32(0x800FD9B8, 0.5f);

        auto answer_zero = [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); };
        fake(game::current_rec_field38, answer_zero);
        fake(game::float_helper_1257, answer_zero);
        fake(game::obj_scaled_value, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 100); });
        fake(game::bigrec_play_sound, [](std::uint8_t*, MipsContext*) {});
        fake(game::bigrec_die, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("die " + std::to_string(static_cast<std::int32_t>(vexo::arg_u32(c, 3))));
        });
        fake(game::state_player_died, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("kill " + std::to_string(vexo::arg_u32(c, 0)) + " by " + std::to_string(vexo::arg_u32(c, 1)));
        });
        fake(game::state_record_hit,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("score " + std::to_string(vexo::arg_u32(c, 2))); });
        fake(game::obj_find_keyed_entry, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), pad + 0x140);
            EXPECT_EQ(vexo::arg_u32(c, 2), 17u);
            log.push_back("rumble " + std::to_string(vexo::load_f32(r, c->gpr[29] + 0x1C)));
        });
        fake(game::hud_msg_post, [this](std::uint8_t*, MipsContext*) { log.push_back("low value text"); });
    }

    // Fills the shared hit record: source, amount at +4, flags at +0xC and a zero word at +0x10.
    void put_hit(std::uint32_t source, std::int32_t amount, std::uint32_t flags) {
        put_u32(hit, source);
        put_u32(hit + 4, static_cast<std::uint32_t>(amount));
        put_u32(hit + 0xC, flags);
        put_u32(hit + 0x10, 0);
    }

    // Passes the victim twice, then the amount, 0, the death kind (-1 by default), the source and
    // the hit record.
    void apply(std::int32_t amount, std::int32_t death_kind = -1, std::uint32_t source = 0, std::uint32_t record = 0) {
        call(game::bigrec_hit_apply, {victim, victim, amount, 0, death_kind, source, record});
    }

    std::int32_t value() { return static_cast<std::int32_t>(u32_at(victim + 0x6E8)); }

    std::size_t logged(const std::string& prefix) const {
        std::size_t n = 0;
        for (const std::string& line : log) n += line.starts_with(prefix) ? 1 : 0;
        return n;
    }

    std::vector<std::string> log;
};

// Amounts reaching the application: attacker +50 %, victim -20 %, global 50 %, held object /5.
TEST_F(PlayerDamageTest, ScalingOfAHitByAnotherPlayer) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        bool holding;
        std::uint8_t victim_team;
        std::int32_t applied;
    };
    // For example, the scaled case is 1000 * 150 / 100 = 1500, then * 80 / 100 = 1200, then * 50 /
    // 100 = 600. The same-team case adds the 40 % step: 1500 becomes 600, then 480, then 240. Flag
    // 0x1000000 skips the percentages, and holding an object still divides by 5, giving 200.
    const Case cases[] = {
        {"scaled", 0, false, 1, 1000 * 150 / 100 * 80 / 100 * 50 / 100},
        {"same team at 40 %", 0, false, 2, 1000 * 150 / 100 * 40 / 100 * 80 / 100 * 50 / 100},
        {"exact amount", 0x1000000, false, 1, 1000},
        {"exact amount, held object", 0x1000000, true, 1, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put_u32(game_mode, 2);
        put_u8(attacker_sel + 9, 50);
        put_u8(victim_sel + 9, 20);
        put_u32(0x80124EA4, 50);
        put_u32(0x801659E8, 40);
        put_u8(victim_sel + 0x1B, c.victim_team);
        put_u32(victim + 0xF74, c.holding ? attacker : 0);
        put_u32(victim + 0x6E8, 25600);
        put_hit(attacker, 1000, c.flags);
        log.clear();
        call(game::bigrec_hit_intake, {victim, 0, hit});
        // The applied amount is stored at +0xE90 and subtracted from the value.
        EXPECT_EQ(u32_at(victim + 0xE90), static_cast<std::uint32_t>(c.applied));
        EXPECT_EQ(value(), 25600 - c.applied);
        EXPECT_EQ(logged("score"), c.flags == 0 ? 1u : 0u) << "scoring only for a scaled hit";
    }
}

// Attacker slot 3 selects the descriptor pointer at descriptors + 12. Its flag 0x10, together with
// 2.0 at +0xD18, makes a hit of 300 take 1200. A victim with 1 at +0x146C stores the attacker at
// +0x34C of its record at +0x1470 and 500 at +0x348.
TEST_F(PlayerDamageTest, BoostedAttackerCountsFourTimesAndAComputerVictimRemembersIt) {
    constexpr std::uint32_t descriptors = 0x8010BAC8, descriptor = 0x80370000, ai = 0x80380000;
    put_u32(attacker + 0xBBC, 3);
    put_u32(descriptors + 12, descriptor);
    put_u32(descriptor + 0x1C, 0x10);
    put_f32(attacker + 0xD18, 2.0f);
    put_u32(victim + 0x146C, 1);
    put_u32(victim + 0x1470, ai);
    put_hit(attacker, 300, 0);
    call(game::bigrec_hit_intake, {victim, 0, hit});
    EXPECT_EQ(value(), 25600 - 1200);
    EXPECT_EQ(u32_at(ai + 0x34C), attacker);
    EXPECT_EQ(u32_at(ai + 0x348), 500u);
}

// Death kind 29 applies the full 1000, ignoring the global 50 %, even with the flag word at
// 0x801659C8 set and the protection timer at 3.0. Kind 20 is refused while the flag is set and,
// once it is cleared, still refused by the timer.
TEST_F(PlayerDamageTest, BelowGroundDeathAppliesDuringProtectionAndWhileOnlyItMay) {
    put_u32(game_mode, 2);
    put_u32(0x801659C8, 1);
    put_f32(victim + 0xCF8, 3.0f);
    put_u32(0x80124EA4, 50);
    apply(1000, 29);
    EXPECT_EQ(value(), 25600 - 1000) << "no percent steps";
    EXPECT_EQ(logged("score"), 0u) << "no scoring";
    apply(1000, 20);
    EXPECT_EQ(value(), 25600 - 1000) << "any other kind is stopped by the flag word";
    put_u32(0x801659C8, 0);
    apply(1000, 20);
    EXPECT_EQ(value(), 25600 - 1000) << "and by the protection timer";
}

// A hit equal to the value returns 1 and leaves 0. A second hit on the zero value returns 0 and
// adds no second death or kill.
TEST_F(PlayerDamageTest, AHitOfExactlyTheValueDownsOnceAndReportsOneKill) {
    put_u32(game_mode, 2);
    put_u32(victim + 0x6E8, 2560);
    put_hit(attacker, 2560, 0x1000000);
    apply(2560, -1, attacker, hit);
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(value(), 0);
    EXPECT_EQ(u32_at(victim + 0xE90), 2560u);
    apply(2560, -1, attacker, hit);
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(value(), 0);
    EXPECT_EQ(logged("die"), 1u);
    EXPECT_EQ(logged("kill 1 by 2"), 1u);
}

// A hit of 255 sets the flash bytes to 110 and 45, writes 100 at +0x15A8 and logs no rumble. A hit
// of 512 rumbles at 2.0, one per whole 256. A hit of 5000 against a value of 100 gives flash bytes
// 255 and 12.
TEST_F(PlayerDamageTest, FlashLevelsAndRumbleFromOneWholeUnit) {
    apply(255);
    EXPECT_EQ(u8_at(view + 0x548), 110);
    EXPECT_EQ(u8_at(view + 0x549), 45);
    EXPECT_EQ(log, std::vector<std::string>{}) << "below 256 no rumble";
    EXPECT_EQ(u16_at(victim + 0x15A8), 100);
    apply(512);
    EXPECT_EQ(log, std::vector<std::string>{"rumble 2.000000"});
    put_u32(victim + 0x6E8, 100);
    apply(5000);
    EXPECT_EQ(u8_at(view + 0x548), 255);
    EXPECT_EQ(u8_at(view + 0x549), 12);
}

TEST_F(PlayerDamageTest, OverkillFlagOnlyWhenTheOldValueWasNotZero) {
    struct Case {
        std::int32_t old_value, amount;
        std::uint32_t flag;
    };
    // With an old value of 100, an excess of 7679 writes 0 to +0x13A8 and an excess of 7680 writes
    // 1. An old value of 0 leaves the earlier 7 in place. Each case ends at value 0.
    for (const Case c : {Case{100, 100 + 7679, 0}, Case{100, 100 + 7680, 1}, Case{0, 90000, 7}}) {
        SCOPED_TRACE(c.old_value);
        put_u32(victim + 0x6E8, static_cast<std::uint32_t>(c.old_value));
        put_u32(victim + 0x13A8, 7);
        apply(c.amount);
        EXPECT_EQ(u32_at(victim + 0x13A8), c.flag);
        EXPECT_EQ(value(), 0);
    }
}

// The no-source path reads its push scale and sway constants from the words starting at
// 0x800FD954.
TEST_F(PlayerDamageTest, HitWithoutSourcePushesTheBackAccumulatorAndQueuesTheSway) {
    put_f32(0x800FD954, 2.0f);
    put_f64(0x800FD970, 0.01);
    put_f64(0x800FD978, 0.5);
    put_f32(0x800FD980, 100.0f);
    put_f64(0x800FD988, 0.25);
    put_hit(0, 1000, 0);
    apply(1000, -1, 0, hit);
    EXPECT_EQ(f32_at(victim + 0xE8C), 10.0f) << "1000 * 1.0 / 100 units";
    EXPECT_EQ(f32_at(victim + 0xE6C), 5.0f) << "impulse -20 queued at 0.25 as a negative amount";
}

// A source on the +x side with heading 0 stands behind: its push goes to the first
// accumulator and only the second sway impulse runs.
TEST_F(PlayerDamageTest, HitFromBehindPushesAndQueuesThePositiveSway) {
    put_f32(0x800FD95C, 1.0f);
    put_f32(0x800FD960, 0.5f);
    put_f32(0x800FD968, -0.5f);
    put_f32(0x800FD96C, 3.0f);
    put_f64(0x800FD990, 0.01);
    put_f64(0x800FD998, 0.5);
    put_f32(0x800FD9A0, 100.0f);
    put_f64(0x800FD9A8, 0.25);
    put_f32(attacker + 8, 10.0f);
    // The game's library routines stand in for themselves from host maths.
    fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
    fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
    fake(game::sqrtf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sqrt(vexo::fpr_f32(c, 12))); });
    put_hit(attacker, 1000, 0);
    apply(1000, -1, attacker, hit);
    // The whole push of 10 lands in the first accumulator at +0xE80, and +0xE84 and the back
    // accumulator stay 0.
    EXPECT_EQ(f32_at(victim + 0xE80), 10.0f);
    EXPECT_EQ(f32_at(victim + 0xE84), 0.0f);
    EXPECT_EQ(f32_at(victim + 0xE8C), 0.0f);
    EXPECT_EQ(f32_at(victim + 0xE70), 7.5f) << "impulse 10 * 3 at 0.25";
    EXPECT_EQ(f32_at(victim + 0xE6C), 0.0f);
}

// With a frame step of 0.5 and a timer of 0.25, the step finishes in one call. The state goes from
// 21 back to 2, 21 is kept at +0xCD4, and +0xCE8 takes 0x222 from state 2's row. The source at
// +0x13B8 and the word at +0x13B4 are cleared. A self-hit follows on the victim and its +0x180
// field, with the stored attacker as source, amount 12800 and flags 0x80.
TEST_F(PlayerDamageTest, TimedStepEndsInRestWithASelfHit) {
    put_u32(victim + 0x6DC, 0);
    put_f32(0x80104E78, 0.5f);
    put_f32(victim + 0x1E4, 0.25f);
    put_u32(victim + 0x13B8, attacker);
    put_u32(victim + 0x13B4, 9);
    put_u32(victim + 0xCD0, 21);
    put_u32(0x8010A65C + 24 * 2 + 0xC, 0x222);
    std::vector<std::uint32_t> seen;
    fake(game::bigrec_hit_intake, [&](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t h = vexo::arg_u32(c, 2);
        seen = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::load_u32(r, h), vexo::load_u32(r, h + 4),
                vexo::load_u32(r, h + 0xC)};
    });
    call(game::bigrec_timer_hit_step, {victim});
    EXPECT_EQ(u32_at(victim + 0xCD0), 2u);
    EXPECT_EQ(u32_at(victim + 0xCD4), 21u);
    EXPECT_EQ(u32_at(victim + 0xCE8), 0x222u);
    EXPECT_EQ(u32_at(victim + 0x13B8), 0u);
    EXPECT_EQ(u32_at(victim + 0x13B4), 0u);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{victim, victim + 0x180, attacker, 12800, 0x80}));
}

}  // namespace
}  // namespace player_damage_test
