// The variant actor's frame hook, its binding to a holder record and back, the handlers'
// release, the tinted draw, the hand-over to an element's holder, its countdown and the
// lowering of the type-area float.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Drives the variant actor's binding routines against a memory image where an object's actor block
// sits 0x180 bytes in. Each test writes fields at fixed offsets, calls one routine and reads back
// both the fields and the argument lists its fakes recorded. The fixture's fakes stand in for
// state start, linking and the scene helper, so a test checks state ids, links and scene pairs in
// call order rather than their effects. Binding, unbinding and handler release share the flag word
// at object+0x114 and the holder slot at actor+0x168, so the bind test runs all three in that
// order on one image.
constexpr std::uint32_t bind_object = 0x80300000;
constexpr std::uint32_t bind_actor = bind_object + 0x180;
constexpr std::uint32_t bind_watched = 0x80310000;
constexpr std::uint32_t bind_watched_sub = 0x80318000;
constexpr std::uint32_t bind_holder = 0x80320000;
constexpr std::uint32_t bind_element = 0x80330000;
constexpr std::uint32_t bind_draw_context = 0x80340000;

class VariantBindingTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // Hit points at actor+0x04: a nonzero value lets the frame hook act, and the first test
        // zeroes it to show the hook then does nothing.
        put_u32(bind_actor + 0x04, 256);
        // Frame step factor that the countdowns subtract on each call; 1.0 makes every call remove
        // exactly one.
        put_f32(0x80104E78, 1.0f);
        // Only the third argument, the state id, is kept; the first two must be the object and its
        // actor block at +0x180.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), vexo::arg_u32(c, 0) + 0x180);
            started.push_back(vexo::arg_u32(c, 2));
        });
        // Link calls are caught by address and stored as three-word lists so that each call can be
        // compared whole.
        fake_at(0x002A1464, [this](std::uint8_t*, MipsContext* c) {
            linked.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        });
        // Scene helper calls must pass the fixed first word and the object; the remaining two
        // words are kept as a pair.
        fake(game::scene_helper_b, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            EXPECT_EQ(vexo::arg_u32(c, 1), bind_object);
            scenes.push_back({vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
        });
    }
    std::vector<std::uint32_t> started;
    std::vector<std::vector<std::uint32_t>> linked, scenes;
};

TEST_F(VariantBindingTest, FrameHookTakesHoldOfTheWatchedSecondTargetOfKindFive) {
    // The watched object comes from this global pointer, and its sub record at +0x18 holds the
    // kind word. The actor's second target at +0x88 must be that same object.
    put_u32(0x80126FF0, bind_watched);
    put_u32(bind_watched + 0x18, bind_watched_sub);
    put_u32(bind_watched_sub, 5);
    put_u32(bind_actor + 0x88, bind_watched);
    // All three conditions hold, so the hook stores the watched object in the holder slot and
    // links it with its block at +0x180. It then starts state 21 and leaves the countdown alone.
    call(game::actor_frame_hook_a, {bind_object, bind_actor, 0});
    EXPECT_EQ(u32_at(bind_actor + 0x168), bind_watched);
    EXPECT_EQ(linked, (std::vector<std::vector<std::uint32_t>>{{bind_watched, bind_watched + 0x180, bind_object}}));
    EXPECT_EQ(started, (std::vector<std::uint32_t>{21}));
    EXPECT_EQ(u8_at(bind_actor + 0x11C), 0);

    // Otherwise the countdown runs: with the state flag, another kind, another target.
    struct Case {
        const char* what;
        std::uint32_t state_flags, kind, second;
    };
    // Each case breaks exactly one condition. The hook then takes nothing and, starting from 0,
    // reloads the countdown byte to 15.
    const Case others[] = {
        {"state flag 0x1000", 0x1000, 5, bind_watched},
        {"another kind", 0, 4, bind_watched},
        {"another second target", 0, 5, bind_holder},
    };
    for (const Case& k : others) {
        SCOPED_TRACE(k.what);
        started.clear();
        put_u32(bind_actor + 0x3C, k.state_flags);
        put_u32(bind_watched_sub, k.kind);
        put_u32(bind_actor + 0x88, k.second);
        put_u8(bind_actor + 0x11C, 0);
        call(game::actor_frame_hook_a, {bind_object, bind_actor, 0});
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(u8_at(bind_actor + 0x11C), 15);
    }
    // Nothing at all without hit points or without a watched object.
    put_u8(bind_actor + 0x11C, 0);
    // Zero hit points first, then a null watched pointer: in both calls the countdown byte stays
    // 0, so the hook returns before reaching it.
    put_u32(bind_actor + 0x04, 0);
    call(game::actor_frame_hook_a, {bind_object, bind_actor, 0});
    put_u32(bind_actor + 0x04, 1);
    put_u32(0x80126FF0, 0);
    call(game::actor_frame_hook_a, {bind_object, bind_actor, 0});
    EXPECT_EQ(u8_at(bind_actor + 0x11C), 0);
}

TEST_F(VariantBindingTest, FrameHookCountdownReloadsFifteenAfterZero) {
    put_u32(0x80126FF0, bind_watched);
    struct Case {
        std::int8_t before;
        float factor;
        std::uint8_t after;
    };
    // The byte is read signed and the factor is subtracted each frame. 1 - 1 gives 0, and a start
    // of 0 or -3 reloads 15. 5 - 2.5 and 3 - 0.5 both give 2.5, stored as 2. 2 - 3 ends at 0
    // rather than below it, and a factor of 0 leaves 15 as it is.
    const Case cases[] = {
        {1, 1.0f, 0}, {0, 1.0f, 15}, {-3, 1.0f, 15}, {5, 2.5f, 2}, {3, 0.5f, 2}, {2, 3.0f, 0}, {15, 0.0f, 15},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.before));
        put_u8(bind_actor + 0x11C, static_cast<std::uint8_t>(k.before));
        put_f32(0x80104E78, k.factor);
        call(game::actor_frame_hook_a, {bind_object, bind_actor, 0});
        EXPECT_EQ(u8_at(bind_actor + 0x11C), k.after);
    }
}

TEST_F(VariantBindingTest, BindingTakesTheHolderFloatsAndUnbindingGivesThemBack) {
    // A nonzero holder slot shows that binding clears it.
    put_u32(bind_actor + 0x168, 0x1234);
    put_u32(bind_object + 0x114, 0x1);
    put_f32(bind_holder + 0xF94, 1.5f);
    put_f32(bind_holder + 0xF98, 2.5f);
    put_f32(bind_holder + 0xF9C, 3.5f);
    put_u32(bind_holder + 0xF78, 7);
    // 0xFFFE here reaches the scene helper sign-extended to 0xFFFFFFFE.
    put_u16(bind_actor + 0xC8, 0xFFFE);
    // Binding ORs 0x20030000 into the flags and installs the two handler addresses. It copies the
    // holder's three floats at +0xF94 into object+0x50 and starts state 10. Finally it calls the
    // scene helper with the holder's word at +0xF78 and the extended half.
    call(game::actor_bind_to_record, {bind_object, bind_actor, bind_holder});
    EXPECT_EQ(u32_at(bind_actor + 0x168), 0u);
    EXPECT_EQ(u32_at(bind_object + 0x114), 0x20030001u);
    EXPECT_EQ(u32_at(bind_actor + 0x144), 0x00296F1Cu);
    EXPECT_EQ(u32_at(bind_actor + 0x154), 0x00297544u);
    EXPECT_EQ(f32_at(bind_object + 0x50), 1.5f);
    EXPECT_EQ(f32_at(bind_object + 0x54), 2.5f);
    EXPECT_EQ(f32_at(bind_object + 0x58), 3.5f);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(scenes, (std::vector<std::vector<std::uint32_t>>{{7, 0xFFFFFFFE}}));

    // These new values prove that unbinding writes the object's current floats back to the holder,
    // not the ones taken at bind time.
    put_f32(bind_object + 0x50, 4.0f);
    put_f32(bind_object + 0x54, 5.0f);
    put_f32(bind_object + 0x58, 6.0f);
    // Unbinding clears only 0x20000000 of the flags, stores and links the holder, passes scene
    // code 8 and starts state 45.
    call(game::actor_unbind_from_record, {bind_object, bind_actor, bind_holder});
    EXPECT_EQ(u32_at(bind_actor + 0x168), bind_holder);
    EXPECT_EQ(linked, (std::vector<std::vector<std::uint32_t>>{{bind_holder, bind_holder + 0x180, bind_object}}));
    EXPECT_EQ(f32_at(bind_holder + 0xF94), 4.0f);
    EXPECT_EQ(f32_at(bind_holder + 0xF98), 5.0f);
    EXPECT_EQ(f32_at(bind_holder + 0xF9C), 6.0f);
    EXPECT_EQ(u32_at(bind_object + 0x114), 0x00030001u);
    EXPECT_EQ(scenes.back(), (std::vector<std::uint32_t>{8, 0xFFFFFFFE}));
    EXPECT_EQ(started, (std::vector<std::uint32_t>{10, 45}));

    // Releasing the handlers clears 0x30000 of the flags and the handler at +0x144, but leaves the
    // one at +0x154.
    call(game::actor_unbind_handlers, {bind_object, bind_actor});
    EXPECT_EQ(u32_at(bind_object + 0x114), 0x1u);
    EXPECT_EQ(u32_at(bind_actor + 0x144), 0u);
    EXPECT_EQ(u32_at(bind_actor + 0x154), 0x00297544u);
}

TEST_F(VariantBindingTest, UnbindingWithoutAHolderOnlyUnlinksAndStartsItsState) {
    // With a null holder, unbinding still clears the flag bit, writes 0 into the holder slot and
    // starts state 45. It skips linking, the float copy and the scene helper.
    put_u32(bind_actor + 0x168, bind_holder);
    put_u32(bind_object + 0x114, 0x20030000);
    call(game::actor_unbind_from_record, {bind_object, bind_actor, 0});
    EXPECT_EQ(u32_at(bind_actor + 0x168), 0u);
    EXPECT_TRUE(linked.empty());
    EXPECT_TRUE(scenes.empty());
    EXPECT_EQ(u32_at(bind_object + 0x114), 0x30000u);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{45}));
}

TEST_F(VariantBindingTest, TintedDrawUsesTheRaisedModelAndRestoresItsOwn) {
    // Tint constants. The last component is derived from actor+0x40 and depends on the state:
    // state 62 gives 100 - 4 * 2 = 92, and any other state gives (50 - 4 * 3) * 0.5 = 19.
    put_f32(0x800FBDDC, 0.1f);
    put_f32(0x800FBDE0, 0.2f);
    put_f32(0x800FBDE4, 0.3f);
    put_f32(0x800FBDE8, 2.0f);
    put_f32(0x800FBDEC, 100.0f);
    put_f32(0x800FBDF0, 3.0f);
    put_f32(0x800FBDF4, 50.0f);
    put_f32(0x800FBDF8, 0.5f);
    put_f32(bind_actor + 0x40, 4.0f);
    put_u32(bind_object + 0xB4, 0x1111);
    put_u32(bind_object + 0xBC, 0x2222);
    put_u32(bind_draw_context + 0x04, 9);
    // The fake reads the model word and the draw mode while the call is running. The word from
    // +0xBC has replaced the one at +0xB4, and the mode is 6.
    std::vector<std::vector<std::uint32_t>> draws;
    fake(game::s0_1311, [&draws](std::uint8_t* r, MipsContext* c) {
        draws.push_back({vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                         vexo::load_u32(r, bind_object + 0xB4), vexo::load_u32(r, 0x80103A50)});
    });
    struct Case {
        std::int8_t state;
        float last;
    };
    for (const Case k : {Case{62, 100.0f - 4.0f * 2.0f}, Case{10, (50.0f - 4.0f * 3.0f) * 0.5f}}) {
        SCOPED_TRACE(static_cast<int>(k.state));
        draws.clear();
        put_u8(bind_actor + 0x34, static_cast<std::uint8_t>(k.state));
        call(game::actor_draw_tinted, {bind_object, bind_actor, bind_draw_context, 0x77});
        EXPECT_EQ(draws, (std::vector<std::vector<std::uint32_t>>{{bind_actor, bind_draw_context, 0x77, 0x2222, 6}}));
        // Afterwards the colour globals hold the tint, the context word at +0x04 is cleared, the
        // object's own model word is restored and the mode is back to 0.
        EXPECT_EQ(f32_at(0x80103A54), 0.1f);
        EXPECT_EQ(f32_at(0x80103A58), 0.2f);
        EXPECT_EQ(f32_at(0x80103A5C), 0.2f);
        EXPECT_EQ(f32_at(0x80103A60), 0.3f);
        EXPECT_EQ(f32_at(0x80103A64), k.last);
        EXPECT_EQ(u32_at(bind_draw_context + 0x04), 0u);
        EXPECT_EQ(u32_at(bind_object + 0xB4), 0x1111u);
        EXPECT_EQ(u32_at(0x80103A50), 0u);
    }
}

TEST_F(VariantBindingTest, HandOverToTheHolderOfAHoldableElement) {
    std::vector<std::vector<std::uint32_t>> takes;
    fake(game::bigrec_link_15ac, [&takes](std::uint8_t*, MipsContext* c) {
        takes.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
    });
    put_u32(bind_element + 0x134, bind_holder);
    put_f32(0x800FBDC0, 30.0f);
    put_u32(bind_object + 0x114, 0x10001);

    // The element's flags at +0x5C lack 0x100, so nothing is handed over.
    call(game::actor_give_to_holder, {bind_object, bind_element, 1});
    EXPECT_TRUE(takes.empty());
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(u32_at(bind_object + 0x31C), 0u);

    put_u32(bind_element + 0x5C, 0x100);
    // With 0x100 set and mode 1, the object records the element and its holder, and the holder
    // takes the object. Flag 0x10000 is cleared, state 35 starts and the held countdown is zeroed.
    call(game::actor_give_to_holder, {bind_object, bind_element, 1});
    EXPECT_EQ(u32_at(bind_object + 0x31C), bind_element);
    EXPECT_EQ(u32_at(bind_object + 0x320), bind_holder);
    EXPECT_EQ(takes, (std::vector<std::vector<std::uint32_t>>{{bind_holder, bind_object, 1}}));
    EXPECT_EQ(u32_at(bind_object + 0x114), 0x1u);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{35}));
    EXPECT_EQ(f32_at(bind_object + 0x358), 0.0f);

    put_u32(bind_object + 0x114, 0x10001);
    // Mode 0 keeps the flags, loads the countdown from the 30.0 constant and starts state 6.
    call(game::actor_give_to_holder, {bind_object, bind_element, 0});
    EXPECT_EQ(u32_at(bind_object + 0x114), 0x10001u);
    EXPECT_EQ(f32_at(bind_object + 0x358), 30.0f);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{35, 6}));
}

TEST_F(VariantBindingTest, HeldCountdownHoldsTheHolderAndDestroysAThrownObjectAtZero) {
    int destroyed = 0;
    fake(game::obj_destroy, [&destroyed](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), bind_object);
        ++destroyed;
    });
    put_f32(0x800FBDD8, 9.0f);
    put_u32(bind_element + 0x134, bind_holder);
    put_u16(bind_element + 0x04, 49);
    // The countdown lives at object+0x358. It only runs when an element is stored at +0x31C and
    // the state byte at +0x1B4 is 6.
    put_f32(bind_object + 0x358, 1.5f);

    call(game::actor_held_countdown, {bind_object});  // no element
    EXPECT_EQ(f32_at(bind_object + 0x358), 1.5f);

    put_u32(bind_object + 0x31C, bind_element);
    put_u8(bind_object + 0x1B4, 35);
    call(game::actor_held_countdown, {bind_object});
    EXPECT_EQ(f32_at(bind_object + 0x358), 1.5f);

    // In state 6 each call subtracts the 1.0 factor and sets the holder's float at +0xDB0 from the
    // 9.0 constant. Going from 0.5 to -0.5 destroys the object, because the element's id is 49.
    put_u8(bind_object + 0x1B4, 6);
    call(game::actor_held_countdown, {bind_object});
    EXPECT_EQ(f32_at(bind_object + 0x358), 0.5f);
    EXPECT_EQ(f32_at(bind_holder + 0xDB0), 9.0f);
    EXPECT_EQ(destroyed, 0);
    call(game::actor_held_countdown, {bind_object});
    EXPECT_EQ(f32_at(bind_object + 0x358), -0.5f);
    EXPECT_EQ(destroyed, 1);

    // A countdown already at 0 destroys at once, only an element of id 49.
    put_f32(bind_holder + 0xDB0, 0.0f);
    put_f32(bind_object + 0x358, 0.0f);
    call(game::actor_held_countdown, {bind_object});
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(f32_at(bind_holder + 0xDB0), 0.0f);
    put_u16(bind_element + 0x04, 48);
    call(game::actor_held_countdown, {bind_object});
    EXPECT_EQ(destroyed, 2);
}

TEST_F(VariantBindingTest, ShrinkLowersTheFloatToItsFloorAndAnswersTheFirstLargeRecord) {
    // Each call lowers the float by 0.25 down to a floor of 0.5 and returns the large record
    // pointer. So 1.0 becomes 0.75, then 0.5, then stays at 0.5.
    put_f64(0x800FBDC8, 0.25);
    put_f64(0x800FBDD0, 0.5);
    put_u32(0x801647A4, 0x80400000);
    put_f32(bind_actor + 0x1DC, 1.0f);
    call(game::actor_shrink_1dc, {0, bind_actor});
    EXPECT_EQ(f32_at(bind_actor + 0x1DC), 0.75f);
    EXPECT_EQ(v0(), 0x80400000u);
    call(game::actor_shrink_1dc, {0, bind_actor});
    call(game::actor_shrink_1dc, {0, bind_actor});
    EXPECT_EQ(f32_at(bind_actor + 0x1DC), 0.5f);
}

}  // namespace
}  // namespace behaviour_test
