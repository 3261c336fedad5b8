// The carried object: the switch to the pending carry type, the step handler's timer and
// pending-type rules, the draw handler's variants and skips, the transform and the lift.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Tests the carried object's switch, step, draw, transform and lift routines against simulated
// memory. The object sits at +0x368 inside its large record, and its actor block lies 0x180 past
// the object. SetUp fills a 27-entry type table in which every entry gives its type a state table
// and a joint callback with the type number in their low bits, so the words copied into the actor
// show which entry was read. log() replaces a callee with a fake that records the call's name and
// eight argument words and returns a chosen result; forget() clears that record, and count() and
// args_of() query it. The large record's +0xBBC and +0xE1C hold the current and pending types.
constexpr std::uint32_t co_large = 0x80300000;
constexpr std::uint32_t co_obj = co_large + 0x368;
constexpr std::uint32_t co_actor = co_obj + 0x180;
constexpr std::uint32_t co_type_table = 0x8010BAC8;
constexpr std::uint32_t co_entries = 0x80320000;  // 0x100 bytes per type entry
constexpr std::uint32_t co_world = 0x8013DC70;
constexpr std::uint32_t co_mode = 0x801659C0;
constexpr std::uint32_t co_frame_time = 0x80104E78;

class CarryObjectTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(co_obj + 0x1E8, co_large);
        for (std::uint32_t t = 0; t < 27; ++t) {
            put_u32(co_type_table + 4 * t, entry(t));
            put_u32(entry(t) + 0x58, 0x80400000 + t);  // state table
            put_u32(entry(t) + 0x5C, 0x00500000 + t);  // joint callback
        }
        // 0.25 and 0.5 are the values the switch routines store at +0x136C and +0x1370.
        put_f32(0x800FE570, 0.25f);
        put_f32(0x800FE574, 0.5f);
        put_f32(co_frame_time, 1.0f);
        log(game::obj_start_entry_by_id, "entry");
        log(game::snd_req_server_a_ex, "sound");
        log(game::bigrec_set_cur_type, "set_type");
        log(game::hud_msg_post, "hud");
    }
    static std::uint32_t entry(std::uint32_t type) { return co_entries + 0x100 * type; }
    // Every call reads four register and four stack slots, so each args row holds eight words
    // whatever the callee takes.
    void log(MipsFunction f, std::string name, std::uint32_t result = 0) {
        fake(f, [this, name, result](std::uint8_t* r, MipsContext* c) {
            calls.push_back(name);
            args.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                            vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1), vexo::stack_arg_u32(r, c, 2),
                            vexo::stack_arg_u32(r, c, 3)});
            vexo::return_s32(c, static_cast<std::int32_t>(result));
        });
    }
    void forget() {
        calls.clear();
        args.clear();
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& c : calls) n += c == name;
        return n;
    }
    std::vector<std::uint32_t> args_of(const std::string& name) const {
        // Only the first call of that name is returned, and an empty vector means the routine was
        // not called.
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == name) return args[i];
        return {};
    }
    std::vector<std::string> calls;
    std::vector<std::vector<std::uint32_t>> args;
};

TEST_F(CarryObjectTest, SwitchToTheSameTypeRunsInFullExceptInWorldMode4) {
    // Current and pending type are both 7. In world mode 4 the set-type call, the state-table copy
    // and the zeroing of +0x160 and +0x16C are skipped. The 0.5 stores and one entry start with
    // third argument 0 happen in both modes.
    for (std::uint32_t world : {0u, 4u}) {
        forget();
        put_u32(co_world, world);
        put_u32(co_large + 0xBBC, 7);
        put_u32(co_large + 0xE1C, 7);
        put_f32(co_actor + 0x160, 3.0f);
        put_f32(co_actor + 0x16C, 2.0f);
        put_u32(co_actor + 0x2C, 0);
        call(game::carry_switch_start, {co_obj, co_actor});
        EXPECT_EQ(f32_at(co_large + 0x136C), 0.5f);
        EXPECT_EQ(f32_at(co_large + 0x1370), 0.5f);
        const bool full = world != 4;
        EXPECT_EQ(count("set_type"), full ? 1 : 0) << world;
        EXPECT_EQ(u32_at(co_actor + 0x2C), full ? 0x80400007u : 0u);
        EXPECT_EQ(f32_at(co_actor + 0x160), full ? 0.0f : 3.0f);
        EXPECT_EQ(f32_at(co_actor + 0x16C), full ? 0.0f : 2.0f);
        ASSERT_EQ(count("entry"), 1);
        EXPECT_EQ(args_of("entry")[2], 0u);
    }
}

TEST_F(CarryObjectTest, SwitchTakesTheNewTypeAndUpdatesTheOverlayGroupOnlyInMode0) {
    fake(game::bigrec_set_cur_type,
         [](std::uint8_t* r, MipsContext* c) { vexo::store_u32(r, vexo::arg_u32(c, 0) + 0xBBC, vexo::arg_u32(c, 1)); });
    put_u32(entry(9) + 0x08, 0x80330000);
    // With language word 2, the text is the third word of the list that entry 9 names at +0x08:
    // 0x80330000 + 8 holds 0x1234.
    put_u32(0x800FFE00, 2);
    put_u32(0x80330008, 0x1234);
    put_u32(0x80104E70, 5);
    put_u32(co_large + 0x6DC, 0x80340000);
    for (std::uint32_t mode : {0u, 1u}) {
        forget();
        put_u32(co_mode, mode);
        put_u32(co_large + 0xBBC, 2);
        put_u32(co_large + 0xE1C, 9);
        call(game::carry_switch, {co_obj, co_actor});
        EXPECT_EQ(u32_at(co_large + 0xBBC), 9u);
        EXPECT_EQ(u32_at(co_actor + 0x2C), 0x80400009u);
        EXPECT_EQ(u32_at(co_actor + 0x158), 0x00500009u);
        EXPECT_EQ(f32_at(co_large + 0x136C), 0.25f);
        EXPECT_EQ(count("entry"), 0);
        ASSERT_EQ(count("hud"), mode == 0 ? 1 : 0);
        if (mode == 0) {
            EXPECT_EQ(args_of("hud"), (std::vector<std::uint32_t>{0x801647C0, 0x80340000, 0x1234, 0, 0, 0, 0, 0}));
        }
    }
}

TEST_F(CarryObjectTest, SwitchToAnIdOutsideTheTableLooksUpNoTypeEntry) {
    // The words on either side of the 27-entry table name an entry that must not be read.
    put_u32(0x8010BAC4, 0x80440000);
    put_u32(co_type_table + 4 * 27, 0x80440000);
    put_u32(0x80440058, 0xBAD);
    for (std::uint32_t pending : {0xFFFFFFFFu, 27u}) {
        forget();
        put_u32(co_large + 0xBBC, 2);
        put_u32(co_large + 0xE1C, pending);
        put_u32(co_actor + 0x2C, 0x80400002);
        call(game::carry_switch, {co_obj, co_actor});
        // set_type still receives the out-of-range id; only the state-table lookup is skipped, so
        // actor+0x2C keeps type 2's table.
        EXPECT_EQ(args_of("set_type")[1], pending);
        EXPECT_EQ(u32_at(co_actor + 0x2C), 0x80400002u) << pending;
    }
    // The last entry of the table is still taken.
    put_u32(co_large + 0xE1C, 26);
    call(game::carry_switch, {co_obj, co_actor});
    EXPECT_EQ(u32_at(co_actor + 0x2C), 0x8040001Au);
}

class CarryStepTest : public CarryObjectTest {
protected:
    void SetUp() override {
        CarryObjectTest::SetUp();
        log(game::scene_helper_b, "scene");
        put_u32(co_actor + 0x2C, 0x80410000);
        // The state table's word at +0x10 reaches the scene helper as its fourth argument.
        put_u32(0x80410010, 0x77);
    }
};

TEST_F(CarryStepTest, InMode0PendingTypes4And26CountAs0) {
    struct Case {
        std::uint32_t mode;
        std::int32_t pending;
        std::int32_t after;
    };
    // Only mode 0 rewrites pending types 4 and 26 to 0. With current type 0, a resulting 0 starts
    // no switch and any other value starts one.
    for (const Case& c : {Case{0, 4, 0}, Case{0, 26, 0}, Case{0, 5, 5}, Case{1, 4, 4}, Case{1, 26, 26}}) {
        forget();
        put_u32(co_mode, c.mode);
        put_u32(co_large + 0xBBC, 0);
        put_u32(co_large + 0xE1C, static_cast<std::uint32_t>(c.pending));
        call(game::carry_step, {co_obj, co_actor});
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(co_large + 0xE1C)), c.after) << c.mode << " " << c.pending;
        // A pending type that still differs begins a switch (entry 1).
        EXPECT_EQ(count("entry"), c.after != 0 ? 1 : 0) << c.mode << " " << c.pending;
        EXPECT_EQ(count("scene"), 1);
    }
}

TEST_F(CarryStepTest, TimerRunsOutWithItsSoundOnlyForType24) {
    put_f64(0x800FE3D0, 10.0);
    put_f64(0x800FE3E0, 0.5);
    struct Case {
        float timer;
        std::int32_t type;
        std::int32_t frame;
        std::uint32_t sound;
    };
    // 10 - (7 - 1) = 4, times 0.5 = frame 2 (was 0: sound 4102); at 1 - 1 = 0: frame 5, 4108.
    for (const Case& c :
         {Case{7.0f, 24, 2, 4102}, Case{1.0f, 24, 5, 4108}, Case{1.0f, 8, 5, 0}, Case{0.0f, 24, 5, 0}}) {
        forget();
        put_u32(co_large + 0xBBC, static_cast<std::uint32_t>(c.type));
        put_u32(co_large + 0xE1C, static_cast<std::uint32_t>(c.type));
        put_f32(co_actor + 0x184, c.timer);
        put_u32(co_actor + 0x18C, 0);
        call(game::carry_step, {co_obj, co_actor});
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(co_actor + 0x18C)), c.frame) << c.timer;
        if (c.sound == 0) {
            EXPECT_EQ(count("sound"), 0) << c.timer;
        } else {
            EXPECT_EQ(args_of("sound")[0], c.sound);
        }
    }
}

TEST_F(CarryStepTest, RunsTheStateAndTypeRoutinesAndCountsTheCooldownDown) {
    std::vector<std::string> order;
    // The state routine is reached through the word at +8 of actor+0x30's table and receives the
    // object and the actor; the type routine comes from the entry's +0x60.
    fake_at(0x00600000, [&](std::uint8_t*, MipsContext* c) {
        order.push_back("state");
        EXPECT_EQ(vexo::arg_u32(c, 0), co_obj);
        EXPECT_EQ(vexo::arg_u32(c, 1), co_actor);
    });
    fake_at(0x00600100, [&](std::uint8_t*, MipsContext*) { order.push_back("type"); });
    put_u32(co_mode, 1);
    put_u32(co_large + 0xBBC, 3);
    put_u32(co_large + 0xE1C, 3);
    put_u32(co_actor + 0x30, 0x80420000);
    put_u32(0x80420008, 0x00600000);
    put_u32(entry(3) + 0x60, 0x00600100);
    put_u16(entry(3) + 0x0E, 44);
    put_f32(co_actor + 0x16C, 2.5f);
    put_u8(co_actor + 0x17F, 9);
    call(game::carry_step, {co_obj, co_actor});
    EXPECT_EQ(order, (std::vector<std::string>{"state", "type"}));
    // +0x16C counts down by the frame time of 1.0. The byte at actor+0x17F is copied to the
    // object's byte 1, and the scene helper receives the entry's 16-bit +0x0E.
    EXPECT_EQ(f32_at(co_actor + 0x16C), 1.5f);
    EXPECT_EQ(u8_at(co_obj + 1), 9);
    EXPECT_EQ(args_of("scene"), (std::vector<std::uint32_t>{co_world, co_obj, 44, 0x77, 0, 0, 0, 0}));
}

class CarryDrawTest : public CarryObjectTest {
protected:
    void SetUp() override {
        CarryObjectTest::SetUp();
        log(game::obj_flag_15ac, "flag15ac");
        log(game::actor_a_transform, "companion_transform");
        log(game::dl_compose, "compose");
        log(game::gfx_batch_add, "batch");
        log(game::gfx_draw_model_sel, "draw_now");
        log(game::bigrec_type10_check, "flash_check");
        // Context words +0x0C and +0x10, the object's +0xB4 and the word at 0x80104E6C become the
        // first four batch arguments; +0x08 does not appear in the checked arguments.
        put_u32(draw_context + 0x08, 0x11);
        put_u32(draw_context + 0x0C, 0x22);
        put_u32(draw_context + 0x10, 0x33);
        put_u32(co_obj + 0xB4, 0x44);
        put_u32(0x80104E6C, 1);
    }
    static constexpr std::uint32_t draw_context = 0x80350000;
};

TEST_F(CarryDrawTest, DrawsNothingInState17CompanionIncluded) {
    // A companion pointer at +0xF74 adds its transform to a normal draw; state 17 suppresses that
    // transform along with every draw call.
    put_u32(co_large + 0xF74, 0x80360000);
    put_u32(co_large + 0xCD0, 17);
    call(game::carry_draw, {co_obj, co_actor, draw_context});
    EXPECT_EQ(count("companion_transform") + count("compose") + count("batch") + count("draw_now"), 0);
    put_u32(co_large + 0xCD0, 16);
    call(game::carry_draw, {co_obj, co_actor, draw_context});
    EXPECT_EQ(count("companion_transform"), 1);
    EXPECT_EQ(count("batch"), 1);
}

TEST_F(CarryDrawTest, VariantByTypeAndMode) {
    put_u32(co_obj + 0x18, 0x80370000);
    put_u8(0x80370016, 6);
    put_u8(co_large + 0x6E0, 1);
    put_u32(co_actor + 0x188, 11);
    put_u32(co_actor + 0x180, 13);
    struct Case {
        std::uint32_t mode;
        std::int32_t type;
        std::uint32_t variant;
    };
    // In mode 1, types 15 and 20 give 2, 19 gives 1, 26 gives 4, and 3 takes the byte at +0x16 of
    // the object's +0x18 record (6). In mode 0, type 2 takes actor+0x188 (11), and type 1 with
    // player id 1 takes actor+0x180 (13). Type 21 gives −1, and 25 and −1 fall back to 1.
    for (const Case& c : {Case{1, 15, 2}, Case{1, 20, 2}, Case{1, 19, 1}, Case{1, 26, 4}, Case{1, 3, 6}, Case{0, 2, 11},
                          Case{0, 21, 0xFFFFFFFF}, Case{0, 25, 1}, Case{0, -1, 1}, Case{0, 1, 13}}) {
        forget();
        put_u32(co_mode, c.mode);
        put_u32(co_large + 0xBBC, static_cast<std::uint32_t>(c.type));
        // The effect word at actor+0x17C is reset on every pass so that an earlier value does not
        // carry over.
        put_u32(co_actor + 0x17C, 0);
        call(game::carry_draw, {co_obj, co_actor, draw_context});
        ASSERT_EQ(count("batch"), 1) << c.type;
        EXPECT_EQ(args_of("batch"),
                  (std::vector<std::uint32_t>{0x22, 0x33, 0x44, 1, co_obj + 0x150 + 24, 0, c.variant, 0}))
            << c.mode << " " << c.type;
    }
}

TEST_F(CarryDrawTest, Types1And3AlternateWithTheEffectFlagInMode0) {
    put_u8(co_large + 0x6E0, 3);  // a player id of 2 or more shows variant 0
    put_u32(co_large + 0xBBC, 1);
    put_u32(co_actor + 0x180, 13);
    put_u32(co_actor + 0x17C, 1);
    call(game::carry_draw, {co_obj, co_actor, draw_context});
    EXPECT_EQ(args_of("batch")[6], 0u);
    EXPECT_EQ(u32_at(co_actor + 0x17C), 1u);  // effect flag 0
    // Setting the effect flag at +0x15CC makes the draw clear actor+0x17C; the next draw then
    // shows actor+0x180's 13 despite the player id.
    put_u32(co_large + 0x15CC, 1);
    forget();
    call(game::carry_draw, {co_obj, co_actor, draw_context});
    EXPECT_EQ(u32_at(co_actor + 0x17C), 0u);
    forget();
    call(game::carry_draw, {co_obj, co_actor, draw_context});
    EXPECT_EQ(args_of("batch")[6], 13u);
}

TEST_F(CarryDrawTest, Type24DrawsAtOnceWithTheTimerFrame) {
    put_u32(co_large + 0xBBC, 24);
    put_u32(co_actor + 0x18C, 3);
    call(game::carry_draw, {co_obj, co_actor, draw_context});
    EXPECT_EQ(count("batch"), 0);
    // Type 24 skips the batch and draws at once, with the object address inserted third and the
    // timer frame from actor+0x18C as the last argument.
    EXPECT_EQ(args_of("draw_now"),
              (std::vector<std::uint32_t>{0x22, 0x33, co_obj, 0x44, 1, co_obj + 0x150 + 24, 0, 3}));
}

TEST_F(CarryDrawTest, HiddenWhileBothLinkWordsAreSet) {
    // Registering the fake again makes obj_flag_15ac return 1. With +0x15B0 also set the object is
    // hidden, and clearing +0x15B0 alone makes it draw again.
    log(game::obj_flag_15ac, "flag15ac", 1);
    put_u32(co_large + 0x15B0, 1);
    call(game::carry_draw, {co_obj, co_actor, draw_context});
    EXPECT_EQ(count("batch"), 0);
    put_u32(co_large + 0x15B0, 0);
    call(game::carry_draw, {co_obj, co_actor, draw_context});
    EXPECT_EQ(count("batch"), 1);
}

TEST_F(CarryObjectTest, TransformDoesNothingWithoutAModelInstance) {
    log(game::math_mtx_scale, "scale");
    call(game::carry_transform, {co_obj});
    EXPECT_EQ(count("scale"), 0);
    // The model instance word at +0x6DC gates the scale call.
    put_u32(co_large + 0x6DC, 0x80380000);
    call(game::carry_transform, {co_obj});
    EXPECT_EQ(count("scale"), 1);
}

TEST_F(CarryObjectTest, JointLiftPlaysItsSoundOnce) {
    log(game::math_mtx_pretranslate, "lift");
    constexpr std::uint32_t joint = 0x80390000;
    put_u32(joint + 4, 3);
    put_u32(joint + 8, co_obj);
    put_f64(0x800FE5C8, 10.0);
    put_f64(0x800FE5D8, 1.0);
    put_f32(0x800FE5E8, 100.0f);
    put_f32(0x8010AE50, 2.0f);
    put_f32(0x800FE5EC, 6.0f);
    put_f32(0x800FE5F0, 1.0f);
    put_f32(co_actor + 0x184, 6.0f);  // m = 4 above the threshold 2: y = 6 - 6 / 4 * 2 = 3
    call(game::carry_joint_lift, {0x803A0000, joint});
    call(game::carry_joint_lift, {0x803A0000, joint});
    EXPECT_EQ(count("sound"), 1);
    // The lift height is passed as the third argument of the pretranslate.
    EXPECT_EQ(args_of("lift")[2], std::bit_cast<std::uint32_t>(3.0f));
    put_f32(co_actor + 0x184, 9.0f);  // m = 1: resting height
    forget();
    call(game::carry_joint_lift, {0x803A0000, joint});
    EXPECT_EQ(args_of("lift")[2], std::bit_cast<std::uint32_t>(1400.0f));
}

}  // namespace
}  // namespace behaviour_test
