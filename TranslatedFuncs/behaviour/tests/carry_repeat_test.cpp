// The carried object's repeated use, linked-object use, effect routines, spin and timer.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Drives the carry repeat, link, effect, spin and timer routines against a fixed memory layout,
// then checks the memory they leave and the calls they make. The fixture places the carried object
// inside the large record, with its actor block right after it, and stores the large record's
// address in the object. It replaces the counting, entry-start, sound and effect routines with
// recorders. Each test writes the fields a routine reads, calls it with the object and usually the
// actor, and inspects the call log, the recorded entry starts and the memory left behind. reset()
// clears only the logs, so fields written earlier in a test stay in force for later calls.
constexpr std::uint32_t cr_large = 0x80300000;
constexpr std::uint32_t cr_obj = cr_large + 0x368;
// The actor block follows the object by 0x180 bytes; it holds the repeat timer at +0x64, the held
// time at +0x40, the cooldown at +0x16C, the spin angle and rate at +0x160 and +0x164, and the
// linked object at +0x194.
constexpr std::uint32_t cr_actor = cr_obj + 0x180;
// Linked object used by the link tests; its +0x184 word is the remaining count checked by
// carry_link_step, and its +0x18 points at cr_linked_sub.
constexpr std::uint32_t cr_linked = 0x80360000;
constexpr std::uint32_t cr_linked_sub = 0x80370000;
// Global mode word, 1 by default; tests that need the mode-0 paths or ids write 0 here.
constexpr std::uint32_t cr_mode = 0x801659C0;
// Global frame time, 1.0 by default, so each step lowers a timer by exactly one unit; the spin
// test raises it to 2.0.
constexpr std::uint32_t cr_frame_time = 0x80104E78;

class CarryRepeatTest : public testkit::GameTest {
protected:
    // Links the object to the large record, sets mode 1 and a frame time of 1.0, and gives the
    // linked object a sub-record whose kind word is 1. It then installs recorders: kind counts
    // answer kind_count, entry starts are logged as (object, entry id) pairs, and fifteen sound,
    // effect and helper routines are logged under short names with their first six arguments.
    void SetUp() override {
        testkit::GameTest::SetUp();
        // The routines under test reach the large record through the object's +0x1E8 pointer.
        put_u32(cr_obj + 0x1E8, cr_large);
        put_u32(cr_mode, 1);
        put_f32(cr_frame_time, 1.0f);
        put_u32(cr_linked + 0x18, cr_linked_sub);
        // Kind word of the linked object's sub-record: 1 is the kind that gets entry 10 when
        // dropped or released; the stop test switches it to 2.
        put_u32(cr_linked_sub, 1);
        // Every count query is expected to ask for id 12; setting kind_count to 0 makes the
        // carried kind look used up.
        fake(game::obj_type_short, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 12u);
            vexo::return_s32(c, kind_count);
        });
        // Only the object (argument 0) and the entry id (argument 2) are kept; the actor argument
        // is not checked here.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            entries.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 2)});
        });
        for (auto [f, name] : {std::pair<MipsFunction, const char*>{game::bigrec_snd_loop_a, "loop_a"},
                               std::pair<MipsFunction, const char*>{game::bigrec_snd_loop_b, "loop_b"},
                               std::pair<MipsFunction, const char*>{game::bigrec_snd_stop_a, "stop_a"},
                               std::pair<MipsFunction, const char*>{game::bigrec_snd_stop_b, "stop_b"},
                               std::pair<MipsFunction, const char*>{game::bigrec_apply_kind, "apply"},
                               std::pair<MipsFunction, const char*>{game::bigrec_fire, "fire"},
                               std::pair<MipsFunction, const char*>{game::snd_req_server_a, "sound_at"},
                               std::pair<MipsFunction, const char*>{game::snd_req_server_a_ex, "sound"},
                               std::pair<MipsFunction, const char*>{game::math_approach_ptr, "approach"},
                               std::pair<MipsFunction, const char*>{game::current_rec_field38, "seq"},
                               std::pair<MipsFunction, const char*>{game::obj_call_hook_148, "hook"},
                               std::pair<MipsFunction, const char*>{game::bigrec_raise_6e8, "raise"},
                               std::pair<MipsFunction, const char*>{game::rec_release_snd_nodes, "release_nodes"},
                               std::pair<MipsFunction, const char*>{game::fx_element_retire, "retire"},
                               std::pair<MipsFunction, const char*>{game::fx_element_detach, "detach"}}) {
            // Copied into a std::string so each lambda owns its name after the initializer list is
            // gone.
            const std::string n = name;
            fake(f, [this, n](std::uint8_t* r, MipsContext* c) {
                calls.push_back(n);
                // Each record holds six words: four register arguments, then the first two stack
                // arguments at indices 4 and 5, which the sound tests read.
                args.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                                vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1)});
                // Every logged routine answers 0, so, for example, current_rec_field38 reports no
                // running sequence to the routines under test.
                vexo::return_s32(c, 0);
            });
        }
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& c : calls) n += c == name;
        return n;
    }
    // Returns the arguments of the first call logged under name, or an empty vector if there was
    // none; tests assert non-empty before they index.
    std::vector<std::uint32_t> args_of(const std::string& name) const {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == name) return args[i];
        return {};
    }
    void reset() {
        calls.clear();
        args.clear();
        entries.clear();
    }
    // The trigger counts as held when bit 0x2000 is set in the large record's +0xD4C word;
    // releasing clears the whole word.
    void hold_trigger(bool held) { put_u32(cr_large + 0xD4C, held ? 0x2000 : 0); }
    // Default count of 5 keeps the repeat going; tests that need an empty count set 0.
    std::int32_t kind_count = 5;
    std::vector<std::string> calls;
    std::vector<std::vector<std::uint32_t>> args;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
};

// With a count of 0 the repeat step ends at once: it starts entry 2 on the object, stops both
// loops, skips the fire and plays sound 3554 at a position.
TEST_F(CarryRepeatTest, RepeatWithoutACountEndsAtOnceWithItsSound) {
    hold_trigger(true);
    kind_count = 0;
    // A model instance pointer at +0x6DC makes the sound use the instance's +0x128 as its
    // position, passed as the first stack argument.
    put_u32(cr_large + 0x6DC, 0x80380000);
    call(game::carry_repeat_step, {cr_obj, cr_actor});
    EXPECT_EQ(entries, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{cr_obj, 2}}));
    EXPECT_EQ(count("stop_a"), 1);
    EXPECT_EQ(count("stop_b"), 1);
    EXPECT_EQ(count("fire"), 0);
    const auto sound = args_of("sound_at");
    ASSERT_FALSE(sound.empty());
    EXPECT_EQ(sound[0], 3554u);
    EXPECT_EQ(sound[4], 0x80380000u + 0x128);
    // The second stack argument is -1.
    EXPECT_EQ(sound[5], 0xFFFFFFFFu);
    // Without a model instance the sound comes from the large record's position.
    reset();
    // Clearing the instance pointer makes the step fall back to the large record's own +0x8 field.
    put_u32(cr_large + 0x6DC, 0);
    put_f32(cr_large + 0x8, 7.0f);
    call(game::carry_repeat_step, {cr_obj, cr_actor});
    // Register argument 1 carries the float read from +0x8 (here 7.0), and the first stack
    // argument is the address of that field.
    EXPECT_EQ(args_of("sound_at")[1], std::bit_cast<std::uint32_t>(7.0f));
    EXPECT_EQ(args_of("sound_at")[4], cr_large + 0x8);
}

TEST_F(CarryRepeatTest, AnIntervalEndingExactlyAt0Fires) {
    hold_trigger(true);
    // The double at 0x800FE4C0 is the repeat interval added back to the timer after each fire.
    put_f64(0x800FE4C0, 2.5);
    struct Case {
        float timer;
        bool fires;
        float after;
    };
    // Timer minus frame time 1.0 decides each case: 1.0 reaches exactly 0 and fires, becoming 0 +
    // 2.5; 1.5 becomes 0.5 and does not fire; 0.25 becomes -0.75, fires and keeps the overshoot,
    // giving -0.75 + 2.5 = 1.75.
    for (const Case& c : {Case{1.0f, true, 2.5f}, Case{1.5f, false, 0.5f}, Case{0.25f, true, 1.75f}}) {
        reset();
        put_f32(cr_actor + 0x64, c.timer);
        call(game::carry_repeat_step, {cr_obj, cr_actor});
        EXPECT_EQ(count("fire"), c.fires ? 1 : 0) << c.timer;
        EXPECT_EQ(count("apply"), c.fires ? 1 : 0) << c.timer;
        EXPECT_EQ(f32_at(cr_actor + 0x64), c.after) << c.timer;
        // With a count of 5 a fire never ends the use, so no entry starts in any case.
        EXPECT_TRUE(entries.empty());
        if (c.fires) {
            EXPECT_EQ(args_of("fire")[0], cr_large);
            // Each fire also applies the kind once and calls bigrec_fire on the large record with
            // id 4009.
            EXPECT_EQ(args_of("fire")[1], 4009u);
        }
    }
}

TEST_F(CarryRepeatTest, RepeatStepRestartsTheLoopOnlyWhenItsNodeIsGone) {
    hold_trigger(true);
    // A timer of 5.0 keeps this step from firing, so only the loop restart and the spin approach
    // are seen.
    put_f32(cr_actor + 0x64, 5.0f);
    call(game::carry_repeat_step, {cr_obj, cr_actor});
    EXPECT_EQ(args_of("loop_b")[0], cr_large);
    EXPECT_EQ(args_of("loop_b")[1], 3550u);
    // The spin rate at actor +0x164 is driven toward the fixed float whose bit pattern is passed
    // as the second argument.
    EXPECT_EQ(args_of("approach")[0], cr_actor + 0x164);
    EXPECT_EQ(args_of("approach")[1], 0x3E567751u);
    reset();
    // A non-zero node at +0x1360 means the loop is still playing, and the step does not restart
    // loop_b.
    put_u32(cr_large + 0x1360, 0x80390000);
    call(game::carry_repeat_step, {cr_obj, cr_actor});
    EXPECT_EQ(count("loop_b"), 0);
}

TEST_F(CarryRepeatTest, RepeatStartFiresOrIsForcedIntoReady) {
    // Mode 0 with type 12 at +0xBBC; the descriptor table at 0x8010BAC8 holds one word per type,
    // so type 12's descriptor pointer is at 0x8010BAC8 + 48.
    put_u32(cr_mode, 0);
    put_u32(cr_large + 0xBBC, 12);
    put_u32(0x8010BAC8 + 4 * 12, 0x80400000);
    put_f32(0x80400020, 2.0f);
    put_f32(0x800FE590, 1.5f);
    // The start resets the repeat timer to 0 and sets the cooldown to the descriptor's +0x20 value
    // times the constant at 0x800FE590: 2.0 × 1.5 = 3.0.
    put_f32(cr_actor + 0x64, 4.0f);
    call(game::carry_repeat_start, {cr_obj, cr_actor});
    EXPECT_EQ(f32_at(cr_actor + 0x64), 0.0f);
    EXPECT_EQ(f32_at(cr_actor + 0x16C), 3.0f);
    EXPECT_EQ(args_of("fire")[0], cr_large);
    EXPECT_EQ(args_of("fire")[1], 30u);
    reset();
    // A non-zero value at +0xECC blocks the fire, and the start forces entry 2 instead.
    put_f32(cr_large + 0xECC, 1.0f);
    call(game::carry_repeat_start, {cr_obj, cr_actor});
    EXPECT_EQ(count("fire"), 0);
    EXPECT_EQ(entries, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{cr_obj, 2}}));
}

TEST_F(CarryRepeatTest, LinkStepHitsTheLinkedObjectWhileTheTriggerIsHeld) {
    hold_trigger(true);
    // A linked object with a positive count of 3 is hit while the trigger is held.
    put_u32(cr_actor + 0x194, cr_linked);
    put_u32(cr_linked + 0x184, 3);
    call(game::carry_link_step, {cr_obj, cr_actor});
    const auto hook = args_of("hook");
    ASSERT_FALSE(hook.empty());
    EXPECT_EQ(hook[0], cr_linked);
    // The hook is called with the linked object and its +0x180 block, in the same layout as the
    // carried object and its actor.
    EXPECT_EQ(hook[1], cr_linked + 0x180);
    const auto raise = args_of("raise");
    // The raise takes six words; only the register arguments are checked: the large record, a
    // fixed float bit pattern, -1 and 0.
    ASSERT_EQ(raise.size(), 6u);
    EXPECT_EQ(std::vector<std::uint32_t>(raise.begin(), raise.begin() + 4),
              (std::vector<std::uint32_t>{cr_large, 0x3E2AAAABu, 0xFFFFFFFFu, 0}));
    EXPECT_TRUE(entries.empty());
    // A hit keeps the link and starts no entry.
    EXPECT_EQ(u32_at(cr_actor + 0x194), cr_linked);
}

TEST_F(CarryRepeatTest, AnExhaustedLinkedObjectIsDroppedAndOnlyANegativeOneReleased) {
    hold_trigger(true);
    // Counts of 0 and -1 both count as exhausted: the link is cleared, the held time at +0x40 is
    // reset and the hook is skipped.
    for (std::int32_t hp : {0, -1}) {
        reset();
        put_u32(cr_actor + 0x194, cr_linked);
        put_u32(cr_linked + 0x184, static_cast<std::uint32_t>(hp));
        put_f32(cr_actor + 0x40, 3.0f);
        call(game::carry_link_step, {cr_obj, cr_actor});
        EXPECT_EQ(u32_at(cr_actor + 0x194), 0u);
        EXPECT_EQ(f32_at(cr_actor + 0x40), 0.0f);
        EXPECT_EQ(count("hook"), 0);
        if (hp == 0) {
            EXPECT_TRUE(entries.empty());
        } else {
            // Only -1 also starts entry 10 on the linked object, whose sub-record still has kind
            // 1.
            EXPECT_EQ(entries, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{cr_linked, 10}}));
        }
    }
}

TEST_F(CarryRepeatTest, LinkStepEndsWithoutALinkedObjectAfterTheTimeLimit) {
    // The float at 0x800FE4CC is the held-time limit and the one at 0x800FE4D0 the cooldown
    // applied when the step ends.
    put_f32(0x800FE4CC, 1.0f);
    put_f32(0x800FE4D0, 6.0f);
    hold_trigger(true);
    put_f32(cr_actor + 0x40, 1.0f);  // not above the limit: wait while held
    call(game::carry_link_step, {cr_obj, cr_actor});
    EXPECT_TRUE(entries.empty());
    // A held time of 2.0 is above the 1.0 limit, so the step ends: entry 2, cooldown 6.0 and one
    // stop of loop a.
    put_f32(cr_actor + 0x40, 2.0f);
    call(game::carry_link_step, {cr_obj, cr_actor});
    EXPECT_EQ(entries, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{cr_obj, 2}}));
    EXPECT_EQ(f32_at(cr_actor + 0x16C), 6.0f);
    EXPECT_EQ(count("stop_a"), 1);
    // Released with a linked object of kind 1: it goes to entry 10 before the end.
    reset();
    // Releasing the trigger ends the step even with a live link of count 2; the kind-1 linked
    // object gets entry 10 first, then the object gets entry 2, and the link is cleared.
    hold_trigger(false);
    put_u32(cr_actor + 0x194, cr_linked);
    put_u32(cr_linked + 0x184, 2);
    call(game::carry_link_step, {cr_obj, cr_actor});
    EXPECT_EQ(entries, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{cr_linked, 10}, {cr_obj, 2}}));
    EXPECT_EQ(u32_at(cr_actor + 0x194), 0u);
}

TEST_F(CarryRepeatTest, StopKeepsTheLinkedObjectExceptForType17) {
    put_u32(cr_linked + 0x184, 2);
    // The same linked object is stopped under types 16 and 17; the sound nodes are released in
    // both cases.
    for (std::uint32_t type : {16u, 17u}) {
        reset();
        put_u32(cr_large + 0xBBC, type);
        put_u32(cr_actor + 0x194, cr_linked);
        call(game::carry_stop, {cr_obj});
        EXPECT_EQ(count("release_nodes"), 1);
        // Only type 17 drops the link, stops loop a and starts one entry.
        EXPECT_EQ(u32_at(cr_actor + 0x194), type == 17 ? 0u : cr_linked);
        EXPECT_EQ(count("stop_a"), type == 17 ? 1 : 0);
        EXPECT_EQ(entries.size(), type == 17 ? 1u : 0u);
    }
    // A linked object of another kind is let go without its entry.
    reset();
    // With sub-record kind 2, carry_link_end starts no entry on the linked object, clears the
    // link, and takes the cooldown from 0x800FE5C0.
    put_u32(cr_linked_sub, 2);
    put_u32(cr_actor + 0x194, cr_linked);
    put_f32(0x800FE5C0, 4.0f);
    call(game::carry_link_end, {cr_obj});
    EXPECT_EQ(entries, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{cr_obj, 2}}));
    EXPECT_EQ(u32_at(cr_actor + 0x194), 0u);
    EXPECT_EQ(f32_at(cr_actor + 0x16C), 4.0f);
}

TEST_F(CarryRepeatTest, OwnEffectWaitAndTrigger) {
    std::uint32_t element = 0;
    // The effect lookup must search from 0x8013F838 for ids 46 to 46, the mode-0 pair, and returns
    // whatever element the test has set.
    fake(game::fx_find_in_range, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013F838u);
        EXPECT_EQ(vexo::arg_u32(c, 2), 46u);
        EXPECT_EQ(vexo::arg_u32(c, 3), 46u);
        vexo::return_s32(c, static_cast<std::int32_t>(element));
    });
    put_u32(cr_mode, 0);
    // With no element found, neither the wait nor the trigger starts an entry or retires anything.
    call(game::carry_fx_wait, {cr_obj, cr_actor});
    call(game::carry_fx_trigger, {cr_obj});
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(count("retire"), 0);
    element = 0x80500000;
    // With an element present, the wait still waits while the actor state byte at +0x34 is 1 and
    // starts entry 5 when it is 3.
    put_u8(cr_actor + 0x34, 1);
    call(game::carry_fx_wait, {cr_obj, cr_actor});
    EXPECT_TRUE(entries.empty());
    put_u8(cr_actor + 0x34, 3);
    call(game::carry_fx_wait, {cr_obj, cr_actor});
    EXPECT_EQ(entries, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{cr_obj, 5}}));
    call(game::carry_fx_trigger, {cr_obj});
    // The trigger plays sound 4059, then retires and detaches the found element.
    EXPECT_EQ(args_of("sound")[0], 4059u);
    EXPECT_EQ(args_of("retire")[0], element);
    EXPECT_EQ(args_of("detach")[0], element);
}

TEST_F(CarryRepeatTest, SelfHitSendsItsRecordToTheLargeRecordsHook) {
    std::vector<std::uint32_t> record;
    // The hook must be called on the large record and its +0x180 block; argument 2 points at a
    // five-word record that is copied out before the call returns.
    fake(game::obj_call_hook_148, [&](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), cr_large);
        EXPECT_EQ(vexo::arg_u32(c, 1), cr_large + 0x180);
        for (std::uint32_t i = 0; i < 5; ++i) record.push_back(vexo::load_u32(r, vexo::arg_u32(c, 2) + 4 * i));
    });
    call(game::carry_self_hit, {cr_obj});
    // The object's hit record is sent to its own large record; the expected words include a float
    // bit pattern and packed flags, checked as raw values.
    EXPECT_EQ(record, (std::vector<std::uint32_t>{0, 768, 0x41CCCCCC, 0x1000080, 0}));
}

TEST_F(CarryRepeatTest, SpinUpdateKeepsTheRateInTheUseStateAndStillTurns) {
    // The record pointed to by +0xD38 receives the spin feedback at its +0x168.
    put_u32(cr_large + 0xD38, 0x80550000);
    put_f32(0x800FE594, 0.5f);
    put_f64(0x800FE598, 10.0);
    put_f64(0x800FE5A0, 4.0);
    put_f32(0x800FE5A8, 4.5f);
    // The frame time of 2.0 doubles both the decay and the turn of each update.
    put_f32(cr_frame_time, 2.0f);
    struct Case {
        std::uint8_t state;
        float rate;
        float rate_after;
        float angle_after;
        float feedback;
    };
    // Outside state 4 the rate decays by 0.5 × 2; the angle turns by 2 × rate × 2.
    for (const Case& c :
         {Case{4, 0.3f, 0.3f, 1.2f, 3.0f}, Case{3, -1.5f, -0.5f, -2.0f, 4.5f}, Case{3, 0.5f, 0.0f, 0.0f, 0.0f}}) {
        // The state byte decides whether the rate is kept (state 4) or decays toward 0 (other
        // states); in state 4, 0.3 stays and the angle turns 2 × 0.3 × 2 = 1.2.
        put_u8(cr_actor + 0x34, c.state);
        put_f32(cr_actor + 0x164, c.rate);
        // The angle is reset before each case so angle_after is the turn of a single update.
        put_f32(cr_actor + 0x160, 0.0f);
        call(game::carry_spin_update, {cr_obj, cr_actor});
        EXPECT_FLOAT_EQ(f32_at(cr_actor + 0x164), c.rate_after) << c.rate;
        EXPECT_FLOAT_EQ(f32_at(cr_actor + 0x160), c.angle_after) << c.rate;
        EXPECT_FLOAT_EQ(f32_at(0x80550168), c.feedback) << c.rate;
    }
}

TEST_F(CarryRepeatTest, SpinAccelAndTimerStart) {
    put_f32(0x800FE5B0, 1.0f);
    // A rate of 0.99 reaches 1.0, the value stored at 0x800FE5B0, and the angle moves from 1.0 to
    // 2.0.
    put_f32(cr_actor + 0x164, 0.99f);
    put_f32(cr_actor + 0x160, 1.0f);
    call(game::carry_spin_accel, {cr_obj, cr_actor});
    EXPECT_EQ(f32_at(cr_actor + 0x164), 1.0f);
    EXPECT_EQ(f32_at(cr_actor + 0x160), 2.0f);
    // The acceleration also sets bit 0x4000000 in the object's +0x114 flags.
    EXPECT_NE(u32_at(cr_obj + 0x114) & 0x4000000, 0u);
    put_f32(0x800FE5F4, 3.0f);
    put_f32(0x800FE5F8, 4.0f);
    put_u32(cr_actor + 0x190, 1);
    // The timer start loads actor +0x184 from 0x800FE5F4 and clears the +0x190 word.
    call(game::carry_timer_start, {cr_obj, cr_actor});
    EXPECT_EQ(f32_at(cr_actor + 0x184), 3.0f);
    EXPECT_EQ(u32_at(cr_actor + 0x190), 0u);
    // With bit 0x4 set in the word at 0x801659C8, the timer start takes 4.0 from 0x800FE5F8
    // instead.
    put_u32(0x801659C8, 0x4);
    call(game::carry_timer_start, {cr_obj, cr_actor});
    EXPECT_EQ(f32_at(cr_actor + 0x184), 4.0f);
}

TEST_F(CarryRepeatTest, LoopSound) {
    // The loop sound starts loop a on the large record with id 4150.
    call(game::carry_loop_sound, {cr_obj});
    EXPECT_EQ(args_of("loop_a")[0], cr_large);
    EXPECT_EQ(args_of("loop_a")[1], 4150u);
}

}  // namespace
}  // namespace behaviour_test
