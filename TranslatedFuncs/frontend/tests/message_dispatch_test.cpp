// Message delivery: the alive and visible gates, message 2 once, the forward object's
// messages 13 and 14, the order of the handlers, the senders to children, descendants and
// ancestors, and buttons turned into messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "handler_tree_fixture.hpp"
#include "vexo/native_args.hpp"

namespace message_dispatch_test {
namespace {

using handler_tree_fixture::Seen;
namespace field = handler_tree_fixture::field;
using handler_tree_fixture::activated;
using handler_tree_fixture::alive;
using handler_tree_fixture::input_blocked;
using handler_tree_fixture::live;
using handler_tree_fixture::visible;
using Stages = std::vector<int>;

// Sends messages through the object tree built by HandlerTreeTest and checks who receives them.
// make() builds objects with a parent and state flags. log_messages() makes each delivery append
// to seen, with its handler stage appended to stages. answer() sets a reply, and on_message runs
// after each logged delivery so a test can change state mid-chain. The default handler is faked
// here as stage 3, with a settable answer, so that every path through the chain shows up in order.
constexpr std::uint32_t default_stage = 3;

class MessageDispatchTest : public handler_tree_fixture::HandlerTreeTest {
protected:
    void SetUp() override {
        HandlerTreeTest::SetUp();
        // The default handler is logged as stage 3 and answers what `default_answer` says.
        fake(game::obj_default_handler, [this](std::uint8_t*, MipsContext* c) {
            // The default handler logs the same four words as the fixture's handlers, so its
            // deliveries fall into seen and stages in call order.
            seen.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            stages.push_back(default_stage);
            vexo::return_s32(c, static_cast<std::int32_t>(default_answer));
        });
    }

    // The default handler returns this; tests change it to see whether the chain reached it.
    std::uint32_t default_answer = 0;
};

TEST_F(MessageDispatchTest, AnObjectThatIsNotAliveReceivesOnlyMessageFourThroughAllStages) {
    // The object is visible but not alive.
    const std::uint32_t obj = make(0, visible);
    log_messages(obj, true);
    // Message 5 to an object that is not alive reaches no handler and answers 0.
    EXPECT_EQ(send(obj, 5, 1, 2), 0u);
    EXPECT_TRUE(seen.empty());
    // Message 4 passes the alive gate and runs all three stages.
    EXPECT_EQ(send(obj, 4), 0u);
    EXPECT_EQ(stages, (Stages{1, 2, 3}));
    EXPECT_EQ(send(0, 4), 0u) << "a 0 object";
}

TEST_F(MessageDispatchTest, DrawSkipsAnInvisibleObjectAndItsChildren) {
    // The object is alive but not visible.
    const std::uint32_t obj = make(0, alive);
    const std::uint32_t child = make(obj);
    log_messages(obj);
    log_messages(child);
    default_answer = 1;
    // The draw message 7 reaches neither the object nor its child.
    EXPECT_EQ(send(obj, 7), 0u);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(send(obj, 6), 1u) << "other messages still pass";
}

TEST_F(MessageDispatchTest, ActivationIsDeliveredOnceAndReachesTheChildrenEvenWhenConsumed) {
    const std::uint32_t root = make();
    const std::uint32_t child = make(root);
    log_messages(root);
    log_messages(child);
    // The root takes activation with an answer of 1, yet the child still receives it.
    answer(root, 2, 1);
    EXPECT_EQ(send(root, 2, 5, 6), 1u);
    EXPECT_EQ(seen, (std::vector<Seen>{{root, 2, 5, 6}, {child, 2, 5, 6}, {child, 2, 5, 6}}))
        << "the child's own handler, its default stage, then nothing more";
    EXPECT_EQ(stages, (Stages{1, 1, 3}));
    // Both objects get the activated bit in their tree flags, which is why the second send answers
    // 0.
    EXPECT_NE(u32_at(root + field::tree_flags) & activated, 0u);
    EXPECT_NE(u32_at(child + field::tree_flags) & activated, 0u);
    seen.clear();
    EXPECT_EQ(send(root, 2), 0u);
    EXPECT_TRUE(seen.empty()) << "a second activation calls nothing";
}

TEST_F(MessageDispatchTest, AForwardObjectThatTakesMessageThirteenReplacesTheOwnHandlersButStillGetsFourteen) {
    const std::uint32_t obj = make();
    const std::uint32_t forward = make();
    put_u32(obj + field::forward, forward);
    log_messages(obj);
    log_messages(forward);
    answer(forward, 13, 9);
    std::vector<std::uint32_t> wrapped;
    // At each delivery to the forward object, this copies the message and the three words of the
    // record its parameter points to.
    on_message = [&](std::uint32_t to, std::uint32_t msg) {
        if (to != forward) return;
        const std::uint32_t record = seen.back().param;
        wrapped.insert(wrapped.end(), {msg, u32_at(record), u32_at(record + 4), u32_at(record + 8)});
    };
    EXPECT_EQ(send(obj, 20, 3, 4), 1u) << "a non-zero answer to 13 or 14 is reported as 1";
    // 13 and then 14 each carry message 20 as the record {20, 3, 4}.
    EXPECT_EQ(wrapped, (std::vector<std::uint32_t>{13, 20, 3, 4, 14, 20, 3, 4}));
    EXPECT_EQ(seen[0].extra, obj) << "the object whose message it is";
    for (const Seen& s : seen) EXPECT_NE(s.obj, obj) << "the object's own handlers were skipped";

    seen.clear();
    // With nothing answering, the object's own handler and default stage run between 13 and 14.
    answer(obj, 20, 0);
    answer(forward, 13, 0);
    default_answer = 0;
    EXPECT_EQ(send(obj, 20, 3, 4), 0u);
    ASSERT_EQ(seen.size(), 6u) << "13 and 14 each reach the forward object's two stages, the object its own two";
    EXPECT_EQ((std::vector<std::uint32_t>{seen[0].msg, seen[2].msg, seen[3].msg, seen[4].msg}),
              (std::vector<std::uint32_t>{13, 20, 20, 14}));
    EXPECT_EQ(seen[2].obj, obj);

    seen.clear();
    send(obj, 1);
    send(obj, 4);
    for (const Seen& s : seen) EXPECT_EQ(s.obj, obj) << "messages 1 and 4 are never forwarded";
}

TEST_F(MessageDispatchTest, TheHandlerChainStopsAtTheFirstAnswerOrWhenTheObjectDies) {
    const std::uint32_t obj = make();
    log_messages(obj, true);
    default_answer = 4;
    EXPECT_EQ(send(obj, 24), 4u);
    EXPECT_EQ(stages, (Stages{1, 2, 3}));

    stages.clear();
    // The second handler answers 7, so the default stage is not reached.
    answer(obj, 24, 7, 2);
    EXPECT_EQ(send(obj, 24), 7u);
    EXPECT_EQ(stages, (Stages{1, 2}));

    stages.clear();
    // With the first handler word at 0, that stage is skipped and the second still answers 7.
    put_u32(obj + field::handler, 0);
    EXPECT_EQ(send(obj, 24), 7u) << "an empty first handler is skipped";
    EXPECT_EQ(stages, (Stages{2}));

    stages.clear();
    log_messages(obj, true);
    // The first handler leaves the object visible but not alive, and the chain stops before the
    // second stage.
    on_message = [&](std::uint32_t to, std::uint32_t) { put_u32(to + field::state, visible); };
    EXPECT_EQ(send(obj, 25), 0u);
    EXPECT_EQ(stages, (Stages{1})) << "the first handler ended the object's life";
}

TEST_F(MessageDispatchTest, SendersToChildrenDescendantsAndAncestors) {
    const std::uint32_t root = make();
    const std::uint32_t a = make(root);
    const std::uint32_t a1 = make(a);
    const std::uint32_t b = make(root);
    const std::uint32_t b1 = make(b);
    for (std::uint32_t o : {root, a, a1, b, b1}) log_messages(o);
    // Merges consecutive deliveries to one object, its handler and then its default stage, into
    // one entry, and clears seen for the next call.
    const auto order = [&] {
        std::vector<std::uint32_t> out;
        for (const Seen& s : seen)
            if (out.empty() || out.back() != s.obj) out.push_back(s.obj);
        seen.clear();
        return out;
    };
    // Broadcast reaches only the direct children, in order, while the descendant sender goes depth
    // first.
    call(game::obj_broadcast_children, {root, 30, 0, 0});
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{a, b}));
    call(game::ui_obj_send_descendants, {root, 30, 0, 0});
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{a, a1, b, b1}));
    // Draw with 1 walks all descendants; draw with 0 walks only the children.
    call(game::obj_draw_children, {root, 1});
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{a, a1, b, b1}));
    call(game::obj_draw_children, {root, 0});
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{a, b}));
    // A root that is alive but not visible draws nothing below it.
    put_u32(root + field::state, alive);
    call(game::obj_draw_children, {root, 1});
    EXPECT_TRUE(order().empty()) << "a hidden object draws no children";

    call(game::obj_send_to_ancestors, {root, 30, 0, 0});
    EXPECT_EQ(v0(), 0u) << "a root has no ancestors";
    answer(a, 30, 6);
    // The walk starts at the parent and stops at the first non-zero answer. From b1 it reaches b
    // and then root, since both answer 0.
    call(game::obj_send_to_ancestors, {a1, 30, 0, 0});
    EXPECT_EQ(v0(), 6u);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{a})) << "stops at the first answer";
    call(game::obj_send_to_ancestors, {b1, 30, 0, 0});
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{b, root}));
}

TEST_F(MessageDispatchTest, CallHandlerRunsTheSecondHandlerThenTheDefault) {
    const std::uint32_t obj = make(0, 0);
    log_messages(obj, true);
    default_answer = 3;
    // With object state 0, obj_call_handler still runs the second handler and then the default.
    call(game::obj_call_handler, {obj, 24, 1, 2});
    EXPECT_EQ(v0(), 3u);
    EXPECT_EQ(stages, (Stages{2, 3})) << "no state checks, and the first handler is not run";
    call(game::obj_send_message3, {obj});
    EXPECT_EQ(v0(), 0u) << "message 3 to an object that is not alive";
}

class ButtonDispatchTest : public MessageDispatchTest {
protected:
    static constexpr std::uint32_t port = 2;
    // Controller records are 548 bytes apart; +0xAC holds the previous buttons and +0xB0 the
    // current ones.
    static constexpr std::uint32_t controller = 0x80131ED0 + 548 * port;
    static constexpr std::uint32_t table = 0x800F5A78;

    void SetUp() override {
        MessageDispatchTest::SetUp();
        fake(game::input_port_connected, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 0) == port && connected ? 1 : 0);
        });
        // Seven {mask, message} pairs of 8 bytes each; 0xC000 overlaps both of the first two
        // masks.
        const std::uint32_t entries[][2] = {{0x8000, 17}, {0x4000, 18}, {0xC000, 19}, {0x0800, 20},
                                            {0x0400, 21}, {0x0200, 22}, {0x0100, 23}};
        for (std::uint32_t i = 0; i < 7; ++i) {
            put_u32(table + 8 * i, entries[i][0]);
            put_u32(table + 8 * i + 4, entries[i][1]);
        }
        obj = make();
        log_messages(obj);
    }

    void buttons(std::uint32_t before, std::uint32_t now) {
        put_u32(controller + 0xAC, before);
        put_u32(controller + 0xB0, now);
        seen.clear();
        call(game::ui_obj_dispatch_buttons, {obj, port});
    }

    // stages keeps entries from before seen was last cleared, so its last seen.size() entries are
    // the ones lined up with seen.
    std::vector<Seen> own() {
        std::vector<Seen> out;
        for (std::size_t i = 0; i < seen.size(); ++i)
            if (stages[stages.size() - seen.size() + i] == 1) out.push_back(seen[i]);
        return out;
    }

    bool connected = true;
    std::uint32_t obj = 0;
};

TEST_F(ButtonDispatchTest, APressBecomesMessageEightThenOneMappedMessage) {
    stages.clear();
    // 0x0001 is held and 0x8000 newly pressed. This sends message 8 with the bit, then 17 from the
    // first entry, not 19 from the overlapping 0xC000.
    buttons(0x0001, 0x8001);
    ASSERT_EQ(own().size(), 2u);
    EXPECT_EQ(own()[0].msg, 8u);
    EXPECT_EQ(own()[0].param, 0x8000u) << "the button's bit";
    EXPECT_EQ(own()[1], (Seen{obj, 17, port, 0})) << "the first matching entry only";

    stages.clear();
    // A non-zero answer to message 8 takes the press.
    answer(obj, 8, 1);
    buttons(0x0000, 0x4000);
    EXPECT_EQ(own().size(), 1u) << "a taken press sends no mapped message";
}

TEST_F(ButtonDispatchTest, ReleasesAreMessageNineAndTheRecordHoldsButtonsAndPort) {
    std::vector<std::uint32_t> record;
    on_message = [&](std::uint32_t, std::uint32_t msg) {
        if (msg == 8 || msg == 9) record = {u32_at(seen.back().extra), u32_at(seen.back().extra + 4)};
    };
    stages.clear();
    // 0x0400 is released while 0x0001 is still held. This sends message 9, whose extra word points
    // to a record of the current buttons and the port.
    buttons(0x0401, 0x0001);
    ASSERT_EQ(own().size(), 1u);
    EXPECT_EQ(own()[0].msg, 9u);
    EXPECT_EQ(own()[0].param, 0x0400u);
    EXPECT_EQ(record, (std::vector<std::uint32_t>{0x0001, port}));
}

TEST_F(ButtonDispatchTest, BlockedOrDisconnectedInputSendsNothingAndBlockingStopsTheLoop) {
    stages.clear();
    on_message = [&](std::uint32_t to, std::uint32_t msg) {
        // The first press sets input_blocked, so the second pressed bit is never sent.
        if (msg == 8) put_u32(to + field::state, live | input_blocked);
    };
    answer(obj, 8, 1);
    buttons(0, 0x0003);
    EXPECT_EQ(own().size(), 1u) << "the first button blocked input";
    buttons(0, 0x0003);
    EXPECT_TRUE(seen.empty());

    put_u32(obj + field::state, live);
    // The connection fake answers 0 for the port, so nothing is read.
    connected = false;
    buttons(0, 0x0003);
    EXPECT_TRUE(seen.empty());

    connected = true;
    // Port 4 would be a fifth record; it has buttons set, yet nothing is sent.
    put_u32(0x80131ED0 + 548 * 4 + 0xB0, 0x0003);
    seen.clear();
    call(game::ui_obj_dispatch_buttons, {obj, 4});
    EXPECT_TRUE(seen.empty()) << "a port past the four controller records";
}

}  // namespace
}  // namespace message_dispatch_test
