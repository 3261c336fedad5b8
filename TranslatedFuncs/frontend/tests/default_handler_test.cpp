// The default object handler: activation with the first usable child focused, the tick with
// its timer and image frames, input down the focus chain, focus gained and lost, the action
// messages with routines and change notification, and `ui_focus`.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "handler_tree_fixture.hpp"
#include "vexo/native_args.hpp"

namespace default_handler_test {
namespace {

using handler_tree_fixture::Seen;
namespace field = handler_tree_fixture::field;
using handler_tree_fixture::alive;
using handler_tree_fixture::input_blocked;
using handler_tree_fixture::live;

// Checks obj_default_handler, ui_focus and their helpers through the handler tree fixture. In this
// file, make builds an object under a parent with a state word and flag bits, and send delivers a
// message and returns its answer. log_messages records what an object sees into seen, and answer
// makes an object return a set value for one message. As used here, 2 is activation, 5 a tick
// carrying a pointer to the elapsed float, 8 and 9 buttons, 10 and 11 focus gained and lost, 12
// the timer, 17 to 19 the actions A to C, and 3 a change.
constexpr std::uint32_t focusable = 0x1;
constexpr std::uint32_t inactive = 0x800;
constexpr std::uint32_t elapsed = 0x80500000;  // the float a tick message points at
// Address of a faked routine that records its first argument, so a test can see whether and with
// what it was called.
constexpr std::uint32_t routine = 0x00520000;

class DefaultHandlerTest : public handler_tree_fixture::HandlerTreeTest {
protected:
    void SetUp() override {
        HandlerTreeTest::SetUp();
        fake(game::ui_obj_mark_removed, [this](std::uint8_t*, MipsContext* c) { marked.push_back(vexo::arg_u32(c, 0)); });
        fake_at(routine, [this](std::uint8_t*, MipsContext* c) { routine_args.push_back(vexo::arg_u32(c, 0)); });
    }

    // The entries of seen with one message number, in the order they arrived.
    std::vector<Seen> of(std::uint32_t msg) {
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.msg == msg) out.push_back(s);
        return out;
    }

    // Writes dt to elapsed and sends message 5 with that address.
    void tick(std::uint32_t obj, float dt) {
        put_f32(elapsed, dt);
        send(obj, 5, elapsed);
    }

    std::vector<std::uint32_t> marked, routine_args;
};

// hidden is alive but not live, so it is passed over. first becomes the root's focus and gets
// message 10 with 0 and 0, while later gets nothing.
TEST_F(DefaultHandlerTest, ActivationFocusesTheRootsFirstUsableChild) {
    const std::uint32_t root = make();
    const std::uint32_t hidden = make(root, alive, focusable);
    const std::uint32_t first = make(root, live, focusable);
    const std::uint32_t later = make(root, live, focusable);
    for (std::uint32_t o : {root, hidden, first, later}) log_messages(o);
    EXPECT_EQ(send(root, 2), 1u);
    EXPECT_EQ(u32_at(root + field::focus), first);
    EXPECT_EQ(of(10), (std::vector<Seen>{{first, 10, 0, 0}}));
    (void)later;
}

// The panel is inactive, so the root has no usable child and ui_focus gets the root with 0 and 0.
// The panel's own child is not searched. The second root already has a focus, so ui_focus is not
// called again.
TEST_F(DefaultHandlerTest, ActivationOfARootWithNoUsableChildOrOfAChildFocusesNothing) {
    std::vector<std::vector<std::uint32_t>> focus_calls;
    fake(game::ui_focus, [&](std::uint8_t*, MipsContext* c) {
        focus_calls.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
    });
    const std::uint32_t root = make();
    const std::uint32_t panel = make(root, live, inactive);
    make(panel, live, focusable);
    send(root, 2);
    EXPECT_EQ(focus_calls, (std::vector<std::vector<std::uint32_t>>{{root, 0, 0}}))
        << "the panel is not a root; the root has no usable child";

    const std::uint32_t focused_root = make();
    make(focused_root, live, focusable);
    put_u32(focused_root + field::focus, panel);
    send(focused_root, 2);
    EXPECT_EQ(focus_calls.size(), 1u) << "a root that has a focus keeps it";
}

// With a timer of 0.5 and ticks of 0.2, nothing fires by 0.4. At 0.6 the timer fires once, and it
// does not fire again at 0.8. Four ticks reach both objects, giving eight message-5 entries.
TEST_F(DefaultHandlerTest, TimersExpireOnceAndImagesWrapPastTheirFrameCount) {
    const std::uint32_t obj = make();
    const std::uint32_t child = make(obj);
    log_messages(obj);
    log_messages(child);
    put_f32(obj + field::timer, 0.5f);
    tick(obj, 0.2f);
    tick(obj, 0.2f);
    EXPECT_TRUE(of(12).empty());
    tick(obj, 0.2f);
    tick(obj, 0.2f);
    EXPECT_EQ(of(12), (std::vector<Seen>{{obj, 12, 0, 0}}));
    EXPECT_FLOAT_EQ(f32_at(obj + 0x08), 0.8f) << "the age";
    EXPECT_EQ(of(5).size(), 8u) << "every tick reached the child";
    EXPECT_FLOAT_EQ(f32_at(child + 0x08), 0.8f);

    seen.clear();
    tick(child, 1.0f);
    EXPECT_TRUE(of(12).empty()) << "a timer of 0 never fires";

    struct Case {
        float frame;
        float step;
        std::uint32_t frames;
        float after;
    };
    // Traces: 7.5+1 is 8.5, above 8, so it becomes 0.5. 7+1 equals 8 and stays. A count of 0 does
    // no wrap. 1+20 is 21, which loses 8 twice to become 5.
    const Case cases[] = {
        {7.5f, 1.0f, 8, 0.5f},
        {7.0f, 1.0f, 8, 8.0f},   // exactly on the count stays
        {7.5f, 1.0f, 0, 8.5f},   // count not read yet
        {1.0f, 20.0f, 8, 5.0f},  // more than one round
    };
    for (const Case& c : cases) {
        put_u32(obj + 0x54, 0x00010000);  // image id 1 in the halfword at +0x54
        put_f32(obj + 0x58, c.frame);
        put_f32(obj + 0x5C, c.step);
        put_u32(obj + 0x60, c.frames);
        // 0x3F800000 passes 1.0f as the elapsed time.
        call(game::obj_tick, {obj, 0x3F800000});
        EXPECT_EQ(f32_at(obj + 0x58), c.after) << c.frame << " + " << c.step;
    }
    put_u32(obj + 0x54, 0);
    put_f32(obj + 0x58, 2.0f);
    call(game::obj_tick, {obj, 0x3F800000});
    EXPECT_EQ(f32_at(obj + 0x58), 2.0f) << "no image, no frames";
}

// A count of -1 does no wrap, so 3 plus 1 gives 4. At 1e30, adding 1 or subtracting 8 does not
// change the float, so the test only requires the tick to return with a frame within 0..8.
TEST_F(DefaultHandlerTest, FrameCountsFromGameDataThatNoStepCanWrapEndTheTick) {
    const std::uint32_t obj = make();
    put_u32(obj + 0x54, 0x00010000);
    put_f32(obj + 0x5C, 1.0f);
    put_f32(obj + 0x58, 3.0f);
    put_u32(obj + 0x60, 0xFFFFFFFF);  // a negative count
    call(game::obj_tick, {obj, 0x3F800000});
    EXPECT_EQ(f32_at(obj + 0x58), 4.0f);
    put_f32(obj + 0x58, 1.0e30f);  // far beyond what subtracting 8 can change
    put_u32(obj + 0x60, 8);
    call(game::obj_tick, {obj, 0x3F800000});
    EXPECT_GE(f32_at(obj + 0x58), 0.0f);
    EXPECT_LE(f32_at(obj + 0x58), 8.0f);
}

// The chain runs root, panel, item. item blocks input, so message 8 stops at the panel, whose
// answer 5 is returned, and item never sees a message. Once the root blocks input, only the root's
// own handler runs and the answer is 0.
TEST_F(DefaultHandlerTest, ButtonsGoDownTheFocusChainToTheFirstObjectThatBlocksInput) {
    const std::uint32_t root = make();
    const std::uint32_t panel = make(root);
    const std::uint32_t item = make(panel, live | input_blocked);
    for (std::uint32_t o : {root, panel, item}) log_messages(o);
    put_u32(root + field::focus, panel);
    put_u32(panel + field::focus, item);
    answer(panel, 8, 5);
    EXPECT_EQ(send(root, 8, 0x8000, 0), 5u);
    EXPECT_EQ(send(root, 9, 0x8000, 0), 0u);
    for (const Seen& s : seen) EXPECT_NE(s.obj, item);
    seen.clear();
    put_u32(root + field::state, live | input_blocked);
    EXPECT_EQ(send(root, 8, 0x8000, 0), 0u);
    EXPECT_EQ(seen.size(), 1u) << "only the root's own handler";
}

// Message 10 with 1 picks the last usable child and passes the 1 on. Message 11 returns last's
// answer 3 and clears the focus. 10 with 4 picks the first usable child. Once a focus exists, 10
// returns that focus's answer.
TEST_F(DefaultHandlerTest, FocusGainedEntersByDirectionAndFocusLostClearsTheFocus) {
    const std::uint32_t obj = make();
    const std::uint32_t first = make(obj, live, focusable);
    make(obj, live, inactive);
    const std::uint32_t last = make(obj, live, focusable);
    make(obj, live, inactive);
    for (std::uint32_t o : {first, last}) log_messages(o);
    EXPECT_EQ(send(obj, 10, 1), 1u);
    EXPECT_EQ(u32_at(obj + field::focus), last) << "entered upwards: the last usable child";
    EXPECT_EQ(of(10), (std::vector<Seen>{{last, 10, 1, 0}}));
    answer(last, 11, 3);
    EXPECT_EQ(send(obj, 11), 3u);
    EXPECT_EQ(u32_at(obj + field::focus), 0u);
    EXPECT_EQ(send(obj, 10, 4), 1u);
    EXPECT_EQ(u32_at(obj + field::focus), first);
    answer(first, 10, 7);
    EXPECT_EQ(send(obj, 10, 2), 7u) << "with a focus, the focus's answer";
}

// A (17) passes over the focus that blocks input, and the item tries it as B (18). B gets no
// answer, so the routine runs with 0x1234 and a change (3) goes to the item and its root. When the
// item answers B with 4, A returns 4 and the routine is skipped.
TEST_F(DefaultHandlerTest, ActionsTryTheFocusThenBThenTheRoutineThenNotify) {
    const std::uint32_t root = make();
    const std::uint32_t item = make(root, live, 0x4000000 | 0x40000000 | 0x2000000);
    const std::uint32_t focus = make(item, live | input_blocked);
    for (std::uint32_t o : {root, item, focus}) log_messages(o);
    put_u32(item + field::focus, focus);
    put_u32(item + field::routine, routine);
    put_u32(item + field::routine_arg, 0x1234);
    EXPECT_EQ(send(item, 17, 2), 0u);
    EXPECT_EQ(routine_args, (std::vector<std::uint32_t>{0x1234}));
    EXPECT_EQ(of(18), (std::vector<Seen>{{item, 18, 2, 0}})) << "A tried as B; the blocked focus is passed over";
    EXPECT_EQ(of(3), (std::vector<Seen>{{item, 3, 0, 0}, {root, 3, 0, 0}})) << "the change bubbles to the root";

    seen.clear();
    answer(focus, 19, 9);
    EXPECT_EQ(send(item, 19, 2), 9u) << "C reaches even a focus that blocks input";
    answer(item, 18, 4);
    EXPECT_EQ(send(item, 17, 2), 4u);
    EXPECT_EQ(routine_args.size(), 1u) << "B took it: no routine";

    answer(item, 18, 0);
    put_u32(item + field::state, live | input_blocked);
    seen.clear();
    EXPECT_EQ(send(item, 18, 2), 0u);
    EXPECT_EQ(seen.size(), 1u) << "an object that blocks input does nothing for B";
}

// With these style bits, a change calls the routine with routine_arg 77 and marks the item
// removed, answering 1.
TEST_F(DefaultHandlerTest, ChangeCallsTheRoutineAndRemovesWhenTheStyleSaysSo) {
    const std::uint32_t root = make();
    const std::uint32_t item = make(root, live, 0x10000000 | 0x80000000);
    put_u32(item + field::routine, routine);
    put_u32(item + field::routine_arg, 77);
    EXPECT_EQ(send(item, 3), 1u);
    EXPECT_EQ(routine_args, (std::vector<std::uint32_t>{77}));
    EXPECT_EQ(marked, (std::vector<std::uint32_t>{item}));
    put_u32(item + field::routine, 0);
    send(item, 3);
    EXPECT_EQ(routine_args.size(), 1u) << "no routine address, no call";
}

// ui_focus(top, b1, 6) first sends 10 to b1, then takes the focus from a with 11 and gives it to
// b, which passes 10 on to b1. Targets that are not below b, including b's own ancestor top, send
// nothing. A target of 0 clears b's focus and sends 11 to b1.
TEST_F(DefaultHandlerTest, FocusWalksUpToTheTopAndIgnoresTargetsOutsideIt) {
    const std::uint32_t top = make();
    const std::uint32_t a = make(top, live, focusable);
    const std::uint32_t b = make(top, live, focusable);
    const std::uint32_t b1 = make(b, live, focusable);
    const std::uint32_t stranger = make();
    for (std::uint32_t o : {top, a, b, b1}) log_messages(o);
    put_u32(top + field::focus, a);
    call(game::ui_focus, {top, b1, 6});
    EXPECT_EQ(seen, (std::vector<Seen>{{b1, 10, 6, 0}, {a, 11, 0, 0}, {b, 10, 6, 0}, {b1, 10, 6, 0}}))
        << "b passes its message 10 on to its own focus";
    EXPECT_EQ(u32_at(top + field::focus), b);
    EXPECT_EQ(u32_at(b + field::focus), b1);

    seen.clear();
    call(game::ui_focus_child, {top, b1});
    EXPECT_TRUE(seen.empty()) << "every focus already points the right way";
    call(game::ui_focus, {b, stranger, 0});
    call(game::ui_focus, {b, top, 0});
    EXPECT_TRUE(seen.empty()) << "targets outside the top object";
    call(game::ui_focus, {b, 0, 0});
    EXPECT_EQ(seen, (std::vector<Seen>{{b1, 11, 0, 0}}));
    EXPECT_EQ(u32_at(b + field::focus), 0u);

    call(game::ui_obj_has_ancestor, {b1, top});
    EXPECT_EQ(v0(), 1u);
    call(game::ui_obj_has_ancestor, {b1, b1});
    EXPECT_EQ(v0(), 0u) << "only proper ancestors";
}

// Message numbers the handler does not act on, each answered with 0.
TEST_F(DefaultHandlerTest, OtherMessagesGetNothing) {
    const std::uint32_t obj = make();
    for (std::uint32_t msg : {0u, 1u, 4u, 12u, 13u, 14u, 15u, 16u, 24u, 99u}) {
        call(game::obj_default_handler, {obj, msg, 0, 0});
        EXPECT_EQ(v0(), 0u) << msg;
    }
}

}  // namespace
}  // namespace default_handler_test
