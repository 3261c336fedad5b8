// The computer player's frame: when it is skipped, the stuck check with its node re-find and
// jump press, the skill rescale by standing, the kind-21 clock, the alternating timers, the
// aim toward the target point and the state's per-frame function.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../../world/large_records.hpp"
#include "../computer_player_record.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_update_test {
namespace {

namespace ob = game::objb;
namespace big = game::bigrec;

// Fixed addresses for the computer player record, its owner's player record, the owner's selection
// record, the current state entry and the target's records; per_frame is a fake function address
// stored in the entry.
constexpr std::uint32_t ai = 0x80300000;
constexpr std::uint32_t owner = 0x80310000;
constexpr std::uint32_t sel = 0x80165C60;  // slot 1 of the four selection records
constexpr std::uint32_t entry = 0x80330000;
constexpr std::uint32_t target_object = 0x80340000;
constexpr std::uint32_t target_player = 0x80350000;
constexpr std::uint32_t target_view = 0x80360000;
constexpr std::uint32_t per_frame = 0x00FF0200;

// Globals the update reads: the frame time, the frame counter, the mode, the world state, the
// graph node count and the per-group score table.
constexpr std::uint32_t frame_time = 0x80104E78;
constexpr std::uint32_t frame_counter = 0x80104E70;
constexpr std::uint32_t mode_word = 0x801659C0;
constexpr std::uint32_t world_state = 0x801660F4;
constexpr std::uint32_t graph_node_count = 0x8015ABD4;
constexpr std::uint32_t scores = 0x80124F94;

// Reinterprets a signed value as the 32-bit word stored in memory, so -1 becomes 0xFFFFFFFF.
std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

class ComputerPlayerUpdateTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(ai + ob::owner, owner);
        // The entry's word at +8 is the per-frame function pointer that the update calls.
        put_u32(ai + ob::cur_entry, entry);
        put_u32(entry + 8, per_frame);
        // A previous node of 2 lets the stuck check count; -1 makes it restart every frame.
        put_u32(ai + ob::prev_node, 2);
        // Being driven, a positive value and a non-empty graph are the conditions the skip test
        // breaks one at a time.
        put_u32(owner + big::ai_driven, 1);
        put_u32(owner + big::ai, ai);
        put_u32(owner + big::sel, sel);
        put_u32(owner + big::value, 25600);
        put_u32(owner + big::cur_kind, 3);
        put_u8(sel + 4, 29);  // a rescale phase the frame counter of 0 does not meet
        put_u32(graph_node_count, 4);
        // Each update moves the timers by this 0.5.
        put_f32(frame_time, 0.5f);
        put_f32(0x800FC8C0, 1.0f);
        put_f32(0x800FC8C4, 2.0f);  // jump limit 2
        put_f32(0x800FC8C8, 3.0f);  // re-find limit 3
        put_f32(0x800FC8B8, 1.0f);  // moving less than 1 unit counts as stuck
        put_f32(0x800FC7C0, 3.0f);
        // Loads the jump limit 2 and the re-find limit 3 from the defaults before any test runs.
        call(game::objb_stuck_check_reset, {ai});
        // The per-frame function must be called with the owner and 0.
        fake_at(per_frame, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), owner);
            EXPECT_EQ(vexo::arg_u32(c, 1), 0u);
            log.push_back("per frame");
        });
        // Checks that the re-find is asked with 0x8015ABD0, just below the graph node count, and
        // the owner's position at +8; it answers node 6.
        fake(game::objb_nearest_node_below, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8015ABD0u);
            EXPECT_EQ(vexo::arg_u32(c, 1), owner + 8);
            log.push_back("re-find");
            vexo::return_s32(c, 6);
        });
        // The random draw used for timer restarts records its two bounds and always returns 0.5.
        fake(game::util_float_helper, [this](std::uint8_t*, MipsContext* c) {
            random_bounds.push_back(vexo::fpr_f32(c, 12));
            random_bounds.push_back(vexo::fpr_f32(c, 14));
            vexo::set_fpr_f32(c, 0, 0.5f);
        });
    }

    void update() { call(game::objb_frame_update, {ai}); }
    void stuck_check() { call(game::objb_stuck_check, {ai}); }
    // The stuck fields are 16 bits wide and are read signed.
    std::int16_t s16(std::uint32_t offset) { return static_cast<std::int16_t>(u16_at(ai + offset)); }

    std::vector<std::string> log;
    std::vector<float> random_bounds;
};

TEST_F(ComputerPlayerUpdateTest, SkippedWhileTheOwnerCannotBeDriven) {
    struct Case {
        const char* what;
        std::uint32_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"not driven", owner + big::ai_driven, 0}, {"suspended", sel, 0x00000100},  // byte +2 of the selection record
        {"down", owner + big::value, 0},           {"negative value", owner + big::value, bits(-1)},
        {"no graph", graph_node_count, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes one word and then puts it back, so the next case and the final run
        // start from a frame that is not skipped.
        const std::uint32_t kept = u32_at(c.at);
        put_u32(c.at, c.value);
        put_f32(ai + ob::timer_b, 1.0f);
        update();
        EXPECT_TRUE(log.empty());
        // A skipped frame leaves timer b alone; the full run below takes 0.5 off it.
        EXPECT_EQ(f32_at(ai + ob::timer_b), 1.0f);
        put_u32(c.at, kept);
    }
    update();
    EXPECT_EQ(log, (std::vector<std::string>{"per frame"}));
    EXPECT_EQ(f32_at(ai + ob::timer_b), 0.5f);
}

TEST_F(ComputerPlayerUpdateTest, RunsThePerFrameFunctionAndCountsDownTheAggressor) {
    put_u32(ai + ob::aggressor_timer, 2);
    // With the owner in state 18, the owner word at 0x15F4 reads 1 after a frame with the
    // aggressor timer running and 2 after a frame with it at 0.
    put_u32(owner + big::player_state, 18);
    update();
    EXPECT_EQ(log, (std::vector<std::string>{"per frame"}));
    EXPECT_EQ(u32_at(ai + ob::aggressor_timer), 1u);
    EXPECT_EQ(u32_at(owner + 0x15F4), 1u);
    put_u32(ai + ob::aggressor_timer, 0);
    // A null per-frame pointer skips the call, so the log stays at one entry, and a zero aggressor
    // timer stays at 0.
    put_u32(entry + 8, 0);
    update();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(u32_at(ai + ob::aggressor_timer), 0u);
    EXPECT_EQ(u32_at(owner + 0x15F4), 2u);
}

TEST_F(ComputerPlayerUpdateTest, WithoutAPreviousNodeTheStuckCheckRestartsEveryFrame) {
    put_u32(ai + ob::prev_node, bits(-1));
    // A leftover count of 5 is cleared on the first frame.
    put_u16(ai + ob::stuck_count, 5);
    for (int frame = 0; frame < 10; ++frame) {
        put_f32(owner + big::pos, static_cast<float>(frame));
        update();
        EXPECT_EQ(s16(ob::stuck_count), 0);
        // Each restart reloads the countdown to 7 and takes the current position as the check
        // point.
        EXPECT_EQ(s16(ob::check_countdown), 7);
        EXPECT_EQ(f32_at(ai + ob::check_pos), static_cast<float>(frame));
    }
    EXPECT_EQ(u32_at(owner + big::buttons_new), 0u);
}

TEST_F(ComputerPlayerUpdateTest, StuckCheckCountsEverySeventhFrameThenReFindsTheNodeAndJumps) {
    call(game::objb_stuck_check_reset, {ai});
    EXPECT_EQ(s16(ob::stuck_jump_at), 2);
    EXPECT_EQ(s16(ob::stuck_renode_at), 3);
    std::vector<std::int16_t> counts;
    std::vector<std::uint32_t> jumps;
    // The position never moves, so every seventh call counts a stuck check.
    for (int frame = 0; frame < 28; ++frame) {
        stuck_check();
        counts.push_back(s16(ob::stuck_count));
        jumps.push_back(u32_at(owner + big::buttons_new));
        put_u32(owner + big::buttons_new, 0);
    }
    for (int frame = 0; frame < 28; ++frame) {
        const int checks = (frame + 1) / 7;
        // Checks 1 and 2 count to 1 and 2, and the second jumps; the third reaches the re-find
        // limit 3, re-finds and clears to 0; the fourth counts 1 again.
        const int expected = checks < 3 ? checks : checks - 3;  // the third check re-finds the node
        EXPECT_EQ(counts[frame], expected) << frame;
        // The jump is a 0x10 press in the new-buttons word, made only on a check frame whose count
        // is 2 or more after any re-find.
        EXPECT_EQ(jumps[frame], (frame + 1) % 7 == 0 && expected >= 2 ? 0x10u : 0u) << frame;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"re-find"}));
    // The node the fake re-finds replaces the current node.
    EXPECT_EQ(u32_at(ai + ob::cur_node), 6u);
}

TEST_F(ComputerPlayerUpdateTest, StuckCheckReactions) {
    struct Case {
        const char* what;
        std::int16_t count;
        std::int16_t jump_at;
        float moved;
        std::int32_t world_state;
        std::int32_t state_id;
        std::int32_t link_step;
        std::int16_t count_after;
        bool jumped;
        bool refound;
    };
    // World state 3 counts past both limits without acting; state 9 with the current node equal to
    // the goal, and link step 1, both restart; a re-find clears the count before the jump test, so
    // only a jump limit of 0 still jumps.
    const Case cases[] = {
        {"counts", 0, 2, 0.5f, 0, 0, 0, 1, false, false},
        {"jumps", 1, 2, 0.0f, 0, 0, 0, 2, true, false},
        {"moved restarts", 1, 2, 2.0f, 0, 0, 0, 0, false, false},
        {"re-find clears before the jump test", 2, 2, 0.0f, 0, 0, 0, 0, false, true},
        {"re-find with a jump limit of 0", 2, 0, 0.0f, 0, 0, 0, 0, true, true},
        {"world state 3 only counts", 5, 2, 0.0f, 3, 0, 0, 6, false, false},
        {"state 9 at its goal restarts", 2, 2, 0.0f, 0, 9, 0, 0, false, false},
        {"link step 1 restarts", 2, 2, 0.0f, 0, 0, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        put_u32(owner + big::buttons_new, 0);
        put_u32(world_state, bits(c.world_state));
        put_u32(ai + ob::state_id, bits(c.state_id));
        // The current and goal node are both 4, which matters only for state 9.
        put_u32(ai + ob::cur_node, 4);
        put_u32(ai + ob::goal_node, 4);
        put_u32(ai + ob::link_step, bits(c.link_step));
        // The owner's x is measured against a check point of 0: under 1 counts as stuck, 2.0
        // counts as a move.
        put_f32(owner + big::pos, c.moved);
        put_f32(ai + ob::check_pos, 0.0f);
        // A countdown of 1 makes this call the check.
        put_u16(ai + ob::check_countdown, 1);
        put_u16(ai + ob::stuck_count, static_cast<std::uint16_t>(c.count));
        put_u16(ai + ob::stuck_jump_at, static_cast<std::uint16_t>(c.jump_at));
        put_u16(ai + ob::stuck_renode_at, 3);
        if (c.jump_at == 0) put_f32(0x800FC8C4, 0.0f);  // the restart after a re-find keeps the limit 0
        stuck_check();
        EXPECT_EQ(s16(ob::stuck_count), c.count_after);
        EXPECT_EQ(u32_at(owner + big::buttons_new), c.jumped ? 0x10u : 0u);
        EXPECT_EQ(log.size(), c.refound ? 1u : 0u);
        // Every reaction reloads the countdown to 7.
        EXPECT_EQ(s16(ob::check_countdown), 7);
        // Restores the jump limit for the next case.
        put_f32(0x800FC8C4, 2.0f);
    }
}

TEST_F(ComputerPlayerUpdateTest, StuckLimitsComeFromTheSettingOrTheDefaultDivisor) {
    struct Case {
        float setting;
        std::int16_t jump_at;
        std::int16_t renode_at;
    };
    // A positive setting divides the defaults 2 and 3 and truncates: 0.5 gives 4 and 6, and 4.0
    // gives 0 and 0; zero or a negative setting keeps the defaults.
    const Case cases[] = {{0.5f, 4, 6}, {0.0f, 2, 3}, {-2.0f, 2, 3}, {4.0f, 0, 0}};
    for (const Case& c : cases) {
        put_f32(0x80124EC8, c.setting);
        call(game::objb_stuck_check_reset, {ai});
        EXPECT_EQ(s16(ob::stuck_jump_at), c.jump_at) << c.setting;
        EXPECT_EQ(s16(ob::stuck_renode_at), c.renode_at) << c.setting;
    }
    put_u16(ai + ob::stuck_count, 2);
    // With both limits at 0, a count of 2 is due for a jump.
    call(game::objb_stuck_jump_due, {ai});
    EXPECT_EQ(v0(), 1u);
    put_f32(0x80124EC8, 0.0f);
    call(game::objb_stuck_check_reset, {ai});
    put_u16(ai + ob::stuck_count, 2);
    // Under the defaults, a count of 2 falls short of the re-find limit 3 but meets the jump limit
    // 2.
    call(game::objb_stuck_renode_due, {ai});
    EXPECT_EQ(v0(), 0u);
    call(game::objb_stuck_jump_due, {ai});
    EXPECT_EQ(v0(), 1u);
}

TEST_F(ComputerPlayerUpdateTest, SkillFollowsTheLeadOverTheNextGroup) {
    put_f32(0x800FC784, 0.125f);  // per point of lead
    put_f32(0x800FC788, 1.0f);    // the factor at no lead, and its top
    put_f64(0x800FC790, 0.0);
    put_f32(0x800FC798, 0.5f);  // the factor's floor
    // The base skill 2.0 sits at +0x1C and the owner's group 1 at +26.
    put_f32(sel + 0x1C, 2.0f);
    put_u8(sel + 26, 1);
    struct Case {
        const char* what;
        std::int32_t mode;
        std::int32_t own;
        std::uint8_t other_group;
        std::int32_t other;
        float skill;
    };
    // The factor is 1 less 0.125 per point of lead, floored at 0.5, and it scales the base 2.0: a
    // lead of 2 gives 0.75 and 1.5, a lead of 4 reaches 0.5 and 1.0, and a lead of 9 counts as 5
    // and also stops at the floor.
    const Case cases[] = {
        {"lead of 2", 0, 10, 2, 8, 2.0f * 0.75f},
        {"lead of 4 meets the floor", 0, 10, 2, 6, 1.0f},
        {"lead of 9 counts as 5", 0, 10, 2, 1, 1.0f},
        {"mode 4: lead of 29 counts as 0", 4, 40, 2, 11, 2.0f},
        {"mode 4: lead of 60 counts as 2", 4, 70, 2, 10, 2.0f * 0.75f},
        {"not leading", 0, 5, 2, 8, 2.0f},
        {"level", 0, 5, 2, 5, 2.0f},
        {"same group", 0, 10, 1, 2, 2.0f},
    };
    // The next selection record starts 264 bytes on; its +7 byte marks it active and its +26 byte
    // holds its group.
    constexpr std::uint32_t other_slot = sel + 264;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_u32(mode_word, bits(c.mode));
        // Scores are indexed by group less one, so the owner's group 1 reads the first word.
        put_u32(scores, bits(c.own));
        put_u32(scores + 4 * (c.other_group - 1u), bits(c.other));
        put_u8(other_slot + 7, 1);
        put_u8(other_slot + 26, c.other_group);
        // A sentinel of 9.0 shows any case that leaves the skill unwritten.
        put_f32(ai + ob::skill, 9.0f);
        call(game::objb_skill_by_standing, {ai});
        EXPECT_EQ(f32_at(ai + ob::skill), c.skill);
    }
    // The owner's own slot, when active, is a group of its own: no rescale at all.
    put_u32(mode_word, 0);
    put_u32(scores, 10);
    put_u32(scores + 4, 8);
    put_u8(other_slot + 26, 2);
    put_u8(sel + 7, 1);
    put_f32(ai + ob::skill, 9.0f);
    call(game::objb_skill_by_standing, {ai});
    EXPECT_EQ(f32_at(ai + ob::skill), 2.0f);
    // No other active slot: the base value.
    put_u8(sel + 7, 0);
    put_u8(other_slot + 7, 0);
    put_f32(ai + ob::skill, 9.0f);
    call(game::objb_skill_by_standing, {ai});
    EXPECT_EQ(f32_at(ai + ob::skill), 2.0f);
}

TEST_F(ComputerPlayerUpdateTest, SkillIsRescaledInTheRecordsOwnPhaseOfThirtyFrames) {
    put_f32(sel + 0x1C, 1.5f);
    put_u8(sel + 4, 3);
    // 33 % 30 = 3 and 0xFFFFFFF3 % 30 = 3 both rescale, while 0xFFFFFFFF % 30 = 15 does not, so
    // the counter is taken unsigned against the selection record's phase 3.
    for (std::uint32_t frame : {0u, 2u, 3u, 4u, 33u, 0xFFFFFFF3u, 0xFFFFFFFFu}) {
        put_f32(ai + ob::skill, 9.0f);
        put_u32(frame_counter, frame);
        update();
        // With no other slot active, the rescale writes the base 1.5.
        EXPECT_EQ(f32_at(ai + ob::skill), frame % 30 == 3 ? 1.5f : 9.0f) << frame;
    }
}

TEST_F(ComputerPlayerUpdateTest, Kind21ClockAndAlternatingTimers) {
    struct Case {
        const char* what;
        std::int32_t kind;
        float clock_before, clock_after;
        float a_before, b_before, a_after, b_after;
    };
    put_f32(ai + ob::skill, 2.0f);
    put_f32(0x800FC7A8, 1.0f);
    put_f32(0x800FC7AC, 3.0f);  // b = 3 (1 + 2 r)
    put_f32(0x800FC7B8, 4.0f);
    put_f32(0x800FC7BC, 0.5f);  // a = 0.5 (4 - 2 r)
    // The kind-21 clock restarts at 0 from a negative value and gains 0.5 a frame; other kinds
    // restart it at 0 from a positive value and lose 0.5 a frame. Timer a runs while b is held at
    // 0; when a runs out b restarts at 6.0; when b runs out a restarts at 1.5; with both spent b
    // restarts at 3.0.
    const Case cases[] = {
        {"kind 21 starts counting up", 21, -3.0f, 0.5f, 2.0f, 7.0f, 1.5f, 0.0f},
        {"kind 21 keeps counting", 21, 1.0f, 1.5f, 0.25f, 0.0f, -0.25f, 6.0f},
        {"another kind counts down", 3, 1.0f, -0.5f, 0.0f, 1.0f, 0.0f, 0.5f},
        {"another kind keeps counting down", 3, -1.0f, -1.5f, 0.0f, 0.25f, 1.5f, -0.25f},
        {"both spent restart b", 3, 0.0f, -0.5f, 0.0f, -1.0f, 0.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_u32(owner + big::cur_kind, bits(c.kind));
        put_f32(ai + ob::kind21_time, c.clock_before);
        put_f32(ai + ob::timer_a, c.a_before);
        put_f32(ai + ob::timer_b, c.b_before);
        update();
        EXPECT_EQ(f32_at(ai + ob::kind21_time), c.clock_after);
        EXPECT_EQ(f32_at(ai + ob::timer_a), c.a_after);
        EXPECT_EQ(f32_at(ai + ob::timer_b), c.b_after);
    }
    put_f32(0x800FC7A0, 0.1f);
    put_f32(0x800FC7A4, 0.2f);
    put_f32(ai + ob::timer_a, 0.25f);
    random_bounds.clear();
    update();
    // The draw for the restart takes its bounds from the two settings written just above.
    EXPECT_EQ(random_bounds, (std::vector<float>{0.1f, 0.2f}));
}

class TargetMeasureTest : public ComputerPlayerUpdateTest {
protected:
    void SetUp() override {
        ComputerPlayerUpdateTest::SetUp();
        put_u32(ai + ob::target, target_object);
        // The target object's word at +0x1E8 leads to the target's player record.
        put_u32(target_object + 0x1E8, target_player);
        put_u32(target_player + big::view, target_view);
        put_f32(target_player + big::pos + 4, 100.0f);
        put_f32(target_view + 0x12C, 140.0f);  // the target's eye 40 above it
        put_f32(owner + big::pos + 4, 10.0f);
        put_f32(0x800FC8A4, 0.5f);
        put_f32(0x800FC8A8, 3.0f);
        put_f32(0x800FC8AC, -1.5f);
        put_f32(0x800FC8B0, 1.5f);
        put_f32(0x800FC8B4, 2.0f);
        fake(game::bigrec_get_translation, [](std::uint8_t* rdram, MipsContext* c) {
            // Eyes 30 above the owner and 60 above a driven target.
            const std::uint32_t player = vexo::arg_u32(c, 0);
            const float eye = vexo::load_f32(rdram, player + 8 + 4) + (player == owner ? 30.0f : 60.0f);
            vexo::store_f32(rdram, vexo::arg_u32(c, 1) + 4, eye);
        });
        // Records both atan2 arguments, the height and then the horizontal distance, and returns
        // 0.25.
        fake(game::math_fatan2, [this](std::uint8_t*, MipsContext* c) {
            atan_args.push_back(vexo::fpr_f32(c, 12));
            atan_args.push_back(vexo::fpr_f32(c, 14));
            vexo::set_fpr_f32(c, 0, 0.25f);
        });
    }
    void put_target_point(float x, float y, float z) {
        put_f32(ai + ob::target_point, x);
        put_f32(ai + ob::target_point + 4, y);
        put_f32(ai + ob::target_point + 8, z);
    }
    void measure() { call(game::objb_target_measure, {ai}); }

    std::vector<float> atan_args;
};

TEST_F(TargetMeasureTest, ElevationTowardTheTargetsEye) {
    put_target_point(3.0f, 10.0f, 4.0f);
    measure();
    // Height: 0.5 x 40 (the target's eye) less 30 (the owner's) = -10 over a distance of 5.
    EXPECT_EQ(atan_args, (std::vector<float>{-10.0f, 5.0f}));
    // The stored elevation of 0.5 is twice the 0.25 the fake returns, and the copy matches it.
    EXPECT_EQ(f32_at(ai + ob::aim_elev), 0.5f);
    EXPECT_EQ(f32_at(ai + ob::aim_elev_copy), 0.5f);
    // From the owner at height 10 to the point (3, 10, 4), the distance is 5.
    EXPECT_EQ(f32_at(ai + ob::target_dist), 5.0f);

    put_u32(target_player + big::ai_driven, 1);  // a driven target's eye comes from its transform
    put_u32(mode_word, 5);
    put_u32(target_player + big::sel, 0x80370000);
    put_u8(0x80370000, 1);  // holding the special type in mode 5
    atan_args.clear();
    measure();
    EXPECT_EQ(atan_args, (std::vector<float>{60.0f, 5.0f}));  // 0.5 x 60 x 3 - 30
}

TEST_F(TargetMeasureTest, StraightAboveOrBelowTakesTheConstants) {
    // A point straight above has a horizontal distance of 0, so no atan is taken and the elevation
    // is the constant 1.5; the distance of 40 is the height above the owner's 10.
    put_target_point(0.0f, 50.0f, 0.0f);
    measure();
    EXPECT_EQ(f32_at(ai + ob::aim_elev), 1.5f);
    EXPECT_EQ(f32_at(ai + ob::target_dist), 40.0f);
    put_target_point(0.0f, -50.0f, 0.0f);
    measure();
    EXPECT_EQ(f32_at(ai + ob::aim_elev), -1.5f);
    // Neither vertical case reaches the atan call.
    EXPECT_TRUE(atan_args.empty());

    put_u32(ai + ob::target, 0);
    // Without a target both elevations are zeroed.
    measure();
    EXPECT_EQ(f32_at(ai + ob::aim_elev), 0.0f);
    EXPECT_EQ(f32_at(ai + ob::aim_elev_copy), 0.0f);
    EXPECT_EQ(f32_at(ai + ob::target_dist), 60.0f);  // kept from the last measure
}

}  // namespace
}  // namespace computer_player_update_test
