// The object tree under the real message delivery and default handler: a screen made from a
// template list is activated once, a child attached later is activated once, a marked object
// receives only message 4, and destroying the screen gives every record back.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"
#include "vexo/native_args.hpp"

namespace object_tree_delivery_test {
namespace {

namespace ob = game::uiobj;
namespace tp = game::uitemplate;
using object_tree_fixture::Message;

// Base of the three-entry template list that SetUp fills, with entries tp::size bytes apart.
constexpr std::uint32_t templates = 0x80400000;
constexpr std::uint32_t logger = 0x00FFE200;   // a handler given by game address
constexpr std::uint32_t elapsed = 0x80401000;  // f32, the tick's time step

class ObjectTreeDeliveryTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // The base SetUp reads real_delivery to decide whether to fake obj_send_message, so it has to
    // be set here, before SetUp runs.
    ObjectTreeDeliveryTest() { real_delivery = true; }
    void SetUp() override {
        ObjectTreeTest::SetUp();
        // Records each delivered message's four arguments and returns 0, so messages keeps the
        // order of delivery under the real dispatch.
        fake_at(logger, [this](std::uint8_t*, MipsContext* c) {
            messages.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, 0);
        });
        put_f32(elapsed, 0.25f);
        // root{ a(focusable), b(focusable) }, each with the logging handler.
        for (std::uint32_t i = 0; i < 3; ++i) {
            // Entry i gets id i + 1; entry 0 (id 1) opens a level and becomes root, entries 1 and
            // 2 (ids 2 and 3) are its focusable children a and b.
            const std::uint32_t t = templates + tp::size * i;
            put_u32(t + tp::id, i + 1);
            put_u32(t + tp::handler, logger);
            put_u32(t + tp::style, i == 0 ? ob::style_opens_level : ob::style_focusable);
        }
        // The 7 comes back as the param of root's message 1, while both children get 0.
        root = ret(game::ui_obj_create, {templates, 3, 7});
        a = children(root).at(0);
        b = children(root).at(1);
    }
    std::vector<std::uint32_t> receivers(std::uint32_t msg) const {
        std::vector<std::uint32_t> list;
        for (const Message& m : of_number(msg)) list.push_back(m.obj);
        return list;
    }
    std::uint32_t root = 0, a = 0, b = 0;
};

TEST_F(ObjectTreeDeliveryTest, ActivationReachesEveryObjectOnceAndLateChildrenOnAttach) {
    // Creation sends message 1 parent first: root, then a, then b.
    EXPECT_EQ(of_number(1), (std::vector<Message>{{root, 1, 7, 0}, {a, 1, 0, 0}, {b, 1, 0, 0}}));
    call(game::obj_send_message, {root, 2, 0, 0});
    EXPECT_EQ(receivers(2), (std::vector<std::uint32_t>{root, a, b}));
    EXPECT_EQ(field(root, ob::focus), a) << "the screen opens with its first usable child focused";
    // A second message 2 to an activated root reaches nobody, so the count of receivers stays at
    // 3.
    call(game::obj_send_message, {root, 2, 0, 0});
    EXPECT_EQ(receivers(2).size(), 3u) << "activation is delivered once";

    messages.clear();
    // Id 9, using the same logger; attaching it under the activated a sends it message 2 at once,
    // and the later send to root does not reach it again.
    const std::uint32_t late = ret(game::ui_obj_create_handler, {9, logger, 0});
    attach(a, late);
    EXPECT_EQ(receivers(2), (std::vector<std::uint32_t>{late}));
    call(game::obj_send_message, {root, 2, 0, 0});
    EXPECT_EQ(receivers(2), (std::vector<std::uint32_t>{late}));
}

TEST_F(ObjectTreeDeliveryTest, AMarkedObjectGetsOnlyMessageFourAndTheCountersAgree) {
    call(game::obj_send_message, {root, 2, 0, 0});
    call(game::ui_obj_mark_removed, {b});
    messages.clear();
    // The param is the address of the time step; b is marked, so only root and a receive message
    // 5, and message 3 sent straight to b reaches nothing.
    call(game::obj_send_message, {root, 5, elapsed, 0});
    call(game::obj_send_message, {b, 3, 0, 0});
    EXPECT_EQ(receivers(5), (std::vector<std::uint32_t>{root, a}));
    EXPECT_EQ(receivers(3), (std::vector<std::uint32_t>{}));
    EXPECT_EQ(ret(game::obj_find_by_id, {root, 3}), b) << "findable until reaped";

    messages.clear();
    // Root itself is not marked, so reap returns 0; b gets message 4 as its only message and is
    // unlinked from root.
    EXPECT_EQ(ret(game::ui_obj_reap, {root}), 0u);
    EXPECT_EQ(messages, (std::vector<Message>{{b, 4, 0, 0}}));
    EXPECT_EQ(children(root), (std::vector<std::uint32_t>{a}));

    messages.clear();
    // Destroy sends message 4 child first, a before root; the pool took 3 records, one per object,
    // and has them all back.
    call(game::ui_obj_destroy, {root});
    EXPECT_EQ(receivers(4), (std::vector<std::uint32_t>{a, root}));
    EXPECT_EQ(taken(), 3u);
    EXPECT_EQ(returned(), taken());
    EXPECT_TRUE(live_blocks.empty());
}

TEST_F(ObjectTreeDeliveryTest, FocusByIdMovesTheFocusWithItsMessages) {
    call(game::obj_send_message, {root, 2, 0, 0});
    messages.clear();
    // Id 3 is b; the old focus a gets message 11, the new focus b gets message 10 with the 4 as
    // its param.
    call(game::ui_focus_by_id, {root, 3, 4});
    EXPECT_EQ(messages, (std::vector<Message>{{a, 11, 0, 0}, {b, 10, 4, 0}}));
    EXPECT_EQ(field(root, ob::focus), b);
    messages.clear();
    call(game::ui_focus_first, {root, 0});
    EXPECT_EQ(field(root, ob::focus), a);
    call(game::ui_focus_last, {root, 0});
    EXPECT_EQ(field(root, ob::focus), b);
}

}  // namespace
}  // namespace object_tree_delivery_test
