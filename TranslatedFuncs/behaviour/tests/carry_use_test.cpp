// The carried object's use: the trigger with its type rules and counter, the idle, switch
// and ready routines, and the release that ends a use.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Exercises carry_try_use and the idle, switch, ready, release and use-or-stop routines that start
// entries on the carried object. The fixture places the object inside the large record with its
// actor after it, points +0x6D8 at a selection byte and +0x1470 at a counter record, and gives
// each of the 27 types an entry record 0x100 bytes apart through 0x8010BAC8. It sets the flag byte
// at 0x80124ECE, mode 1 and a cooldown constant of 9.0. Counting, effect lookup, entry starts,
// randomness and the sound, effect and fire routines are replaced by loggers. Effect lookups
// answer from the elements map, keyed by their two id arguments. CarryIdleTest and
// CarryReleaseTest add setup and a helper on top of this fixture.
constexpr std::uint32_t cu_large = 0x80300000;
constexpr std::uint32_t cu_obj = cu_large + 0x368;
constexpr std::uint32_t cu_actor = cu_obj + 0x180;
// Per-type records; their +0x1C flags and +0x20 value are read by the ready routine.
constexpr std::uint32_t cu_entries = 0x80320000;
// Selection byte; when it is set, a use is blocked only in modes 4 and 5.
constexpr std::uint32_t cu_selection = 0x80330000;
// Counter record; its +0x240 count is spent by the counter trigger when the large record's +0x146C
// is set.
constexpr std::uint32_t cu_counter = 0x80340000;
constexpr std::uint32_t cu_mode = 0x801659C0;
// State table of 24-byte rows indexed by the state at +0xCD0; the half at +0x12 is the state's
// idle entry id.
constexpr std::uint32_t cu_state_table = 0x8010A65C;

class CarryUseTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(cu_obj + 0x1E8, cu_large);
        put_u32(cu_large + 0x6D8, cu_selection);
        put_u32(cu_large + 0x1470, cu_counter);
        for (std::uint32_t t = 0; t < 27; ++t) put_u32(0x8010BAC8 + 4 * t, cu_entries + 0x100 * t);
        // This flag byte must be non-zero for any use to start.
        put_u8(0x80124ECE, 1);
        put_u32(cu_mode, 1);
        // The cooldown written to actor +0x16C after an element is retired or a record destroyed.
        put_f32(0x800FE454, 9.0f);
        fake(game::obj_type_short, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("count");
            vexo::return_s32(c, kind_count);
        });
        // Looks up the element by the id pair in arguments 2 and 3; an unknown pair answers 0,
        // meaning no element.
        fake(game::fx_find_in_range, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("find");
            const auto it = elements.find({vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, static_cast<std::int32_t>(it == elements.end() ? 0 : it->second));
        });
        // Every entry start must target the carried object and its actor; only the entry id is
        // kept.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), cu_obj);
            EXPECT_EQ(vexo::arg_u32(c, 1), cu_actor);
            entries.push_back(vexo::arg_u32(c, 2));
        });
        log(game::snd_req_server_a_ex, "sound");
        log(game::fx_element_retire, "retire");
        log(game::fx_element_detach, "detach");
        log(game::obj_destroy, "destroy");
        log(game::bigrec_apply_kind, "apply");
        log(game::bigrec_fire, "fire");
        log(game::current_rec_field38, "seq");
        // The random routine returns random_value in float register 0, which the idle variant test
        // lowers.
        fake(game::math_rand_b, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, random_value); });
    }
    // Logs the routine's name and first argument and answers 0.
    void log(MipsFunction f, std::string name) {
        fake(f, [this, name](std::uint8_t*, MipsContext* c) {
            calls.push_back(name);
            firsts.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 0);
        });
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& c : calls) n += c == name;
        return n;
    }
    // Clears logs only; memory and the elements map persist across calls in a test.
    void reset() {
        calls.clear();
        entries.clear();
        firsts.clear();
    }
    void set_type(std::int32_t t) { put_u32(cu_large + 0xBBC, static_cast<std::uint32_t>(t)); }
    void hold_trigger(bool held) { put_u32(cu_large + 0xD4C, held ? 0x2000 : 0); }
    // Returns v0: 1 when the use started, 0 when it was refused.
    std::uint32_t try_use() {
        call(game::carry_try_use, {cu_obj, cu_actor});
        return v0();
    }
    std::int32_t kind_count = 3;
    float random_value = 1.0f;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> elements;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> entries;
    std::vector<std::uint32_t> firsts;
};

TEST_F(CarryUseTest, GateAndTriggerStartTheUse) {
    set_type(8);
    hold_trigger(true);
    EXPECT_EQ(try_use(), 1u);
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{4}));
    // A started use also sets the actor byte at +0x35 to 0xFF.
    EXPECT_EQ(u8_at(cu_actor + 0x35), 0xFF);
    struct Case {
        const char* what;
        std::uint32_t at;
        std::uint32_t value;
    };
    // Each case raises one gate alone: a non-zero cooldown, the blocked word at +0x1354, or a
    // selection while in mode 5.
    for (const Case& c : {Case{"cooldown", cu_actor + 0x16C, 0x3F800000}, Case{"blocked", cu_large + 0x1354, 1},
                          Case{"selection in mode 5", 0, 5}}) {
        reset();
        // All three gates are cleared first so only the case's gate is in effect.
        put_u32(cu_actor + 0x16C, 0);
        put_u32(cu_large + 0x1354, 0);
        put_u8(cu_selection, 0);
        if (c.at != 0)
            put_u32(c.at, c.value);
        else {
            put_u32(cu_mode, c.value);
            put_u8(cu_selection, 1);
        }
        EXPECT_EQ(try_use(), 0u) << c.what;
        EXPECT_TRUE(entries.empty()) << c.what;
    }
    reset();
    put_u32(cu_mode, 1);
    put_u8(cu_selection, 1);  // a selection blocks only in modes 4 and 5
    put_u8(0x80124ECE, 1);
    // In mode 1 the selection does not block; then the cleared flag byte, a count of 0 and a
    // released trigger each refuse the use.
    EXPECT_EQ(try_use(), 1u);
    put_u8(0x80124ECE, 0);
    EXPECT_EQ(try_use(), 0u);
    put_u8(0x80124ECE, 1);
    kind_count = 0;
    EXPECT_EQ(try_use(), 0u);
    hold_trigger(false);
    kind_count = 3;
    EXPECT_EQ(try_use(), 0u);
}

TEST_F(CarryUseTest, Type20RetiresAnExistingElementDuringTheCooldown) {
    set_type(20);
    hold_trigger(true);
    // Type 20 during a cooldown of 2.0, with an element found for ids 4019, plays sound 4059,
    // retires and detaches that element, resets the cooldown to 9.0 and refuses the use.
    put_f32(cu_actor + 0x16C, 2.0f);
    elements[{4019, 4019}] = 0x80500000;
    EXPECT_EQ(try_use(), 0u);
    EXPECT_EQ(count("retire"), 1);
    EXPECT_EQ(count("detach"), 1);
    EXPECT_EQ(firsts, (std::vector<std::uint32_t>{4059, 0x80500000, 0x80500000}));
    EXPECT_EQ(f32_at(cu_actor + 0x16C), 9.0f);
    EXPECT_TRUE(entries.empty());
    // Without an element a new use still waits for the cooldown, and one being placed refuses it.
    elements.clear();
    reset();
    // Without an element the 9.0 cooldown left from before still refuses; once it is 0 the use
    // starts.
    EXPECT_EQ(try_use(), 0u);
    EXPECT_TRUE(entries.empty());
    put_f32(cu_actor + 0x16C, 0.0f);
    EXPECT_EQ(try_use(), 1u);
    // An element for ids 4018 refuses the use even with the cooldown at 0.
    elements[{4018, 4018}] = 0x80510000;
    reset();
    EXPECT_EQ(try_use(), 0u);
    EXPECT_TRUE(entries.empty());
}

TEST_F(CarryUseTest, Type20SearchesTheMode0Ids) {
    put_u32(cu_mode, 0);
    set_type(20);
    hold_trigger(true);
    // In mode 0 type 20 looks for its element under ids 46 instead.
    elements[{46, 46}] = 0x80500000;
    EXPECT_EQ(try_use(), 0u);
    EXPECT_EQ(count("retire"), 1);
}

TEST_F(CarryUseTest, Types22And23FallBackToTheRuleOfType21) {
    hold_trigger(true);
    for (std::int32_t type : {21, 22, 23}) {
        for (std::int32_t phase : {1, 2}) {
            reset();
            set_type(type);
            // The phase word at +0xEE4 must be 2 for types 21 to 23; phase 1 refuses all three.
            put_u32(cu_large + 0xEE4, static_cast<std::uint32_t>(phase));
            EXPECT_EQ(try_use(), phase == 2 ? 1u : 0u) << type << " " << phase;
        }
    }
    // A thrown effect still in the air refuses type 21 and is retired by types 22 and 23.
    elements[{4004, 4004}] = 0x80520000;
    for (std::int32_t type : {21, 22}) {
        reset();
        set_type(type);
        // The cooldown is cleared so only the element decides.
        put_f32(cu_actor + 0x16C, 0.0f);
        EXPECT_EQ(try_use(), 0u);
        // An element for ids 4004 refuses type 21 without touching it, while type 22 retires it.
        EXPECT_EQ(count("retire"), type == 22 ? 1 : 0) << type;
    }
    // A destroyable record goes first.
    reset();
    elements.clear();
    // A record at +0x15AC whose flag query answers 1 is destroyed by type 23 before anything else;
    // the use is refused and the cooldown reset to 9.0.
    put_u32(cu_large + 0x15AC, 0x80530000);
    fake(game::obj_flag_15ac, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    set_type(23);
    put_f32(cu_actor + 0x16C, 0.0f);
    EXPECT_EQ(try_use(), 0u);
    EXPECT_EQ(count("destroy"), 1);
    EXPECT_EQ(firsts.back(), 0x80530000u);
    EXPECT_EQ(f32_at(cu_actor + 0x16C), 9.0f);
}

TEST_F(CarryUseTest, CounterTriggerSpendsOneCountPerTest) {
    // With +0x146C set each try spends one count from the counter while it is positive, even
    // though the trigger is not held.
    put_u32(cu_large + 0x146C, 1);
    put_u32(cu_counter + 0x240, 2);
    set_type(1);  // refused for its type while the effect flag is clear
    // Type 1 is refused for its type but still spends a count, 2 becoming 1.
    EXPECT_EQ(try_use(), 0u);
    EXPECT_EQ(u32_at(cu_counter + 0x240), 1u);
    set_type(8);
    // Type 8 spends the last count and starts; at 0 the use is refused and the count stays 0.
    EXPECT_EQ(try_use(), 1u);
    EXPECT_EQ(u32_at(cu_counter + 0x240), 0u);
    EXPECT_EQ(try_use(), 0u);
    EXPECT_EQ(u32_at(cu_counter + 0x240), 0u);
    put_u32(cu_counter + 0x240, 0xFFFFFFFF);
    // A count of -1 is neither spent nor accepted.
    EXPECT_EQ(try_use(), 0u);
    EXPECT_EQ(u32_at(cu_counter + 0x240), 0xFFFFFFFFu);
}

TEST_F(CarryUseTest, TimedAndLinkedTypeRules) {
    hold_trigger(true);
    set_type(24);
    // Type 24 waits until the actor timer at +0x184 reaches 0.
    put_f32(cu_actor + 0x184, 1.0f);
    EXPECT_EQ(try_use(), 0u);
    put_f32(cu_actor + 0x184, 0.0f);
    EXPECT_EQ(try_use(), 1u);
    set_type(25);
    EXPECT_EQ(try_use(), 0u);
    // Type 25 needs a non-null +0xEF0 and state 14 at +0xCD0; states 15 to 17 refuse.
    put_u32(cu_large + 0xEF0, 0x80540000);
    for (std::uint32_t state : {14u, 15u, 16u, 17u}) {
        put_u32(cu_large + 0xCD0, state);
        EXPECT_EQ(try_use(), state == 14 ? 1u : 0u) << state;
    }
}

class CarryIdleTest : public CarryUseTest {
protected:
    // Puts the large record in state 3, whose idle entry is 6, and stores 0.5 at 0x8010AA4C. The
    // next-type search must be called with mask 0x2020000 and always answers 11. The current type
    // is set to 8.
    void SetUp() override {
        CarryUseTest::SetUp();
        put_u32(cu_large + 0xCD0, 3);
        put_u16(cu_state_table + 24 * 3 + 0x12, 6);  // idle entry
        put_f32(0x8010AA4C, 0.5f);
        fake(game::bigrec_select_next, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 2), 0x2020000u);
            calls.push_back("select");
            vexo::return_s32(c, 11);
        });
        set_type(8);
    }
};

TEST_F(CarryIdleTest, IdleRestartsItsEntryUnlessKeptAndSometimesStartsTheVariant) {
    // The plain call restarts the idle entry 6.
    call(game::carry_idle, {cu_obj, cu_actor});
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{6}));
    reset();
    // Flag 0x400 in the object's +0x114 keeps the idle entry; with random_value 0.25 and the 0.5
    // at 0x8010AA4C the variant entry 8 starts.
    put_u32(cu_obj + 0x114, 0x400);
    random_value = 0.25f;
    call(game::carry_idle, {cu_obj, cu_actor});
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{8}));
    reset();
    // A held trigger starts the use entry 4 instead of the idle.
    hold_trigger(true);  // a use replaces the idle
    call(game::carry_idle, {cu_obj, cu_actor});
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{4}));
}

TEST_F(CarryIdleTest, AnEmptyCountReselectsExceptWhileEffectsRemain) {
    kind_count = 0;
    // With a count of 0 the idle reselects, writing the search result 11 to the pending type at
    // +0xE1C.
    call(game::carry_idle, {cu_obj, cu_actor});
    EXPECT_EQ(u32_at(cu_large + 0xE1C), 11u);
    put_u32(cu_large + 0xE1C, 0);
    // While an element for ids 4018 and 4019 remains, carry_idle_fx leaves the pending type alone;
    // once it is gone it reselects.
    elements[{4018, 4019}] = 0x80500000;
    call(game::carry_idle_fx, {cu_obj, cu_actor});
    EXPECT_EQ(u32_at(cu_large + 0xE1C), 0u);
    elements.clear();
    call(game::carry_idle_fx, {cu_obj, cu_actor});
    EXPECT_EQ(u32_at(cu_large + 0xE1C), 11u);
    put_u32(cu_large + 0xE1C, 0);
    // carry_idle_plain does not reselect, while carry_idle_12 does.
    call(game::carry_idle_plain, {cu_obj, cu_actor});
    EXPECT_EQ(u32_at(cu_large + 0xE1C), 0u);
    call(game::carry_idle_12, {cu_obj, cu_actor});
    EXPECT_EQ(u32_at(cu_large + 0xE1C), 11u);
}

TEST_F(CarryIdleTest, IdleBGoesToReadyOnceTheAnimationHasCycled) {
    // With idle entry 2, carry_idle_b waits until the actor's +0xCB byte is set, then starts entry
    // 2.
    put_u16(cu_state_table + 24 * 3 + 0x12, 2);
    call(game::carry_idle_b, {cu_obj, cu_actor});
    EXPECT_TRUE(entries.empty());
    put_u8(cu_actor + 0xCB, 1);
    call(game::carry_idle_b, {cu_obj, cu_actor});
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{2}));
}

TEST_F(CarryIdleTest, SwitchStepInMode4WithASelectionOnlyClears) {
    // In mode 4 with a selection, the switch step clears the feedback at +0x168 of the +0xD38
    // record and the actor's +0x174. It keeps type 8 despite pending 9 and starts no entry.
    put_u32(cu_large + 0xD38, 0x80550000);
    put_f32(0x80550168, 3.0f);
    put_u32(cu_actor + 0x174, 7);
    put_u8(cu_actor + 0xCB, 1);
    put_u8(cu_selection, 1);
    put_u32(cu_mode, 4);
    put_u32(cu_large + 0xE1C, 9);
    call(game::carry_switch_step, {cu_obj, cu_actor});
    EXPECT_EQ(f32_at(0x80550168), 0.0f);
    EXPECT_EQ(u32_at(cu_actor + 0x174), 0u);
    EXPECT_EQ(u32_at(cu_large + 0xBBC), 8u);
    EXPECT_TRUE(entries.empty());
    log(game::bigrec_set_cur_type, "set_type");
    // Without a selection the switch applies the pending type once and starts entry 0.
    put_u8(cu_selection, 0);
    call(game::carry_switch_step, {cu_obj, cu_actor});
    EXPECT_EQ(count("set_type"), 1);
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{0}));
}

class CarryReleaseTest : public CarryUseTest {
protected:
    void release() { call(game::carry_release, {cu_obj, cu_actor}); }
};

TEST_F(CarryReleaseTest, HeldTriggerKeepsTheUseExceptForType6) {
    hold_trigger(true);
    set_type(8);
    // With the trigger held, type 8 keeps its use; type 6 applies its kind and starts one entry
    // anyway.
    release();
    EXPECT_EQ(count("apply"), 0);
    EXPECT_TRUE(entries.empty());
    set_type(6);
    release();
    EXPECT_EQ(count("apply"), 1);
    EXPECT_EQ(entries.size(), 1u);
}

TEST_F(CarryReleaseTest, ACountOf1EndsInEntry7OtherwiseEntry5) {
    set_type(8);
    // Counts of 0, 2 and -1 all take entry 5; only exactly 1 takes entry 7.
    for (std::int32_t n : {1, 0, 2, -1}) {
        reset();
        kind_count = n;
        release();
        EXPECT_EQ(entries, (std::vector<std::uint32_t>{n == 1 ? 7u : 5u})) << n;
    }
}

TEST_F(CarryReleaseTest, ABlockedUseIsForcedIntoEntry2) {
    set_type(8);
    // A non-zero +0xECC forces entry 2 and resets the state bytes at +0x34 and +0x35 to 0xFF, the
    // +0xCB byte to 0 and the upper half of the object's +0x11C to 0xFFFF.
    put_f32(cu_large + 0xECC, 0.5f);
    put_u8(cu_actor + 0x34, 3);
    put_u8(cu_actor + 0xCB, 1);
    release();
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(u8_at(cu_actor + 0x34), 0xFF);
    EXPECT_EQ(u8_at(cu_actor + 0x35), 0xFF);
    EXPECT_EQ(u8_at(cu_actor + 0xCB), 0);
    EXPECT_EQ(u32_at(cu_obj + 0x11C) >> 16, 0xFFFFu);
}

TEST_F(CarryReleaseTest, Type5RatesFollowTheTimeHeld) {
    set_type(5);
    put_f32(0x800FE464, 2.0f);
    put_f32(0x800FE470, 4.0f);
    put_f32(0x800FE47C, 1.0f);
    put_f32(0x800FE4A8, 1.0f);
    put_f64(0x800FE480, 0.1);
    put_f64(0x800FE490, 0.9);
    put_f32(0x800FE488, 0.1f);
    put_f32(0x800FE498, 0.9f);
    put_f64(0x800FE4A0, 1.0);
    put_f64(0x800FE4B0, 1.5);
    struct Case {
        float held;
        float rate_a;
        float rate_b;
    };
    // r = held / 2; rate b = held / 4 + 1, at most 1.5.
    for (const Case& c : {Case{1.0f, 0.5f, 1.25f}, Case{0.1f, 0.1f, 1.025f}, Case{4.0f, 0.9f, 1.5f}}) {
        // The clamps come from the table: held 0.1 gives r = 0.05, raised to 0.1; held 4.0 gives r
        // = 2.0, capped at 0.9, and rate b = 4 / 4 + 1 = 2.0, capped at 1.5.
        put_f32(cu_actor + 0x40, c.held);
        release();
        EXPECT_FLOAT_EQ(f32_at(cu_large + 0x136C), c.rate_a) << c.held;
        EXPECT_FLOAT_EQ(f32_at(cu_large + 0x1370), c.rate_b) << c.held;
    }
    // With +0x146C set both rates take the 0.75 at 0x800FE460 instead.
    put_u32(cu_large + 0x146C, 1);
    put_f32(0x800FE460, 0.75f);
    release();
    EXPECT_EQ(f32_at(cu_large + 0x136C), 0.75f);
    EXPECT_EQ(f32_at(cu_large + 0x1370), 0.75f);
}

TEST_F(CarryUseTest, ReadyRepeatsAHeldUseAfterTheCooldown) {
    set_type(8);
    // Type 8's record has flag 0x4 and a +0x20 value of 2.0; with the 3.0 at 0x800FE584 the
    // cooldown becomes 2.0 × 3.0 = 6.0.
    put_u32(cu_entries + 0x100 * 8 + 0x1C, 0x4);
    put_f32(cu_entries + 0x100 * 8 + 0x20, 2.0f);
    put_f32(0x800FE584, 3.0f);
    put_u8(cu_actor + 0xCB, 1);
    hold_trigger(true);
    call(game::carry_ready, {cu_obj, cu_actor});
    // A held repeat applies the kind once and records entry 4 twice.
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{4, 4}));
    EXPECT_EQ(f32_at(cu_actor + 0x16C), 6.0f);
    EXPECT_EQ(count("apply"), 1);
    reset();
    put_u8(cu_actor + 0xCB, 1);
    // With the 6.0 cooldown still running, ready starts entry 2 and sets the phase at +0xEE4 to 1.
    call(game::carry_ready, {cu_obj, cu_actor});  // cooling down
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(u32_at(cu_large + 0xEE4), 1u);
    reset();
    put_u32(cu_mode, 0);
    // In mode 0 carry_ready_mode starts entry 5.
    call(game::carry_ready_mode, {cu_obj, cu_actor});
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{5}));
}

TEST_F(CarryUseTest, UseOrStopFiresUnlessASequenceRuns) {
    // With no sequence running, the routine fires on the large record.
    call(game::carry_use_or_stop, {cu_obj, cu_actor, 30});
    EXPECT_EQ(count("fire"), 1);
    EXPECT_EQ(firsts.back(), cu_large);
    // Once current_rec_field38 answers 1, no further fire happens and entry 2 starts.
    fake(game::current_rec_field38, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    call(game::carry_use_or_stop, {cu_obj, cu_actor, 30});
    EXPECT_EQ(count("fire"), 1);
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{2}));
}

}  // namespace
}  // namespace behaviour_test
