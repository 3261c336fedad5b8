// Queries over the object tree: searches by id (nearer levels first, widening outwards to the
// root), positions among children, the focus chain, and the focus helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"
#include "vexo/native_args.hpp"

namespace object_queries_test {
namespace {

namespace ob = game::uiobj;
using object_tree_fixture::Message;

class ObjectQueriesTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // root(1){ p(2){ q(3){ t(7) }, r(7) }, s(4){ u(5) } }
    void SetUp() override {
        ObjectTreeTest::SetUp();
        root = make(1);
        p = attach(root, make(2));
        q = attach(p, make(3));
        t = attach(q, make(7));
        r = attach(p, make(7));
        s = attach(root, make(4));
        u = attach(s, make(5));
        // Walks parent links from argument 0 and returns 1 at the first proper ancestor equal to
        // argument 1, or 0 once past the root; the object itself never counts.
        fake(game::ui_obj_has_ancestor, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t anc = vexo::arg_u32(c, 1);
            std::uint32_t o = vexo::arg_u32(c, 0);
            std::int32_t found = 0;
            while (o != 0 && found == 0) {
                o = field(o, ob::parent);
                found = o != 0 && o == anc ? 1 : 0;
            }
            vexo::return_s32(c, found);
        });
        // Records each focus hand-off as (object, new focus, argument) instead of running it.
        fake(game::ui_focus, [this](std::uint8_t*, MipsContext* c) {
            focus_calls.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        });
        // The log is emptied after building the tree, so tests see only the messages their own
        // calls send.
        messages.clear();
    }
    std::uint32_t root = 0, p = 0, q = 0, t = 0, r = 0, s = 0, u = 0;
    std::vector<std::vector<std::uint32_t>> focus_calls;
};

TEST_F(ObjectQueriesTest, SubtreeSearchesTakeNearerLevelsFirst) {
    // The arguments are object, id, a recurse flag and a child to skip. Nearer levels are searched
    // first, so r at depth 2 wins over t at depth 3.
    EXPECT_EQ(ret(game::ui_obj_find_in_subtree, {root, 7, 1, 0}), r) << "r is one level nearer than t";
    EXPECT_EQ(ret(game::ui_obj_find_in_subtree, {root, 7, 0, 0}), 0u) << "without recursion only the children";
    EXPECT_EQ(ret(game::ui_obj_find_in_subtree, {root, 2, 0, 0}), p);
    // Both objects with id 7 live under p, so skipping p leaves none.
    EXPECT_EQ(ret(game::ui_obj_find_in_subtree, {root, 7, 1, p}), 0u) << "the skipped child's subtree is left out";
    EXPECT_EQ(ret(game::ui_obj_find_in_subtree, {root, 5, 1, p}), u);
    EXPECT_EQ(ret(game::ui_obj_find_in_subtree, {0, 5, 1, 0}), 0u);
    EXPECT_EQ(ret(game::ui_obj_find_descendant, {root, 7}), r);
    EXPECT_EQ(ret(game::ui_obj_find_descendant, {root, 1}), 0u) << "the object itself is no descendant";
    EXPECT_EQ(ret(game::ui_obj_find_descendant, {q, 7}), t);
    EXPECT_EQ(ret(game::ui_obj_find_child, {p, 7}), r);
    EXPECT_EQ(ret(game::ui_obj_find_child, {root, 7}), 0u);
    EXPECT_EQ(ret(game::ui_obj_find_ancestor, {t, 2}), p);
    EXPECT_EQ(ret(game::ui_obj_find_ancestor, {t, 7}), 0u) << "proper ancestors only";
    EXPECT_EQ(ret(game::ui_obj_find_ancestor, {t, 1}), root);
}

TEST_F(ObjectQueriesTest, TheIdSearchWidensOutwardsToTheRoot) {
    // The search starts in the object's own subtree and widens one ancestor at a time; from u, id
    // 3 is found once the widening reaches the root and takes in p's subtree.
    EXPECT_EQ(ret(game::obj_find_by_id, {u, 5}), u);
    EXPECT_EQ(ret(game::obj_find_by_id, {u, 3}), q);
    // At the root's level r sits one level above t, so r is found first.
    EXPECT_EQ(ret(game::obj_find_by_id, {u, 7}), r);
    EXPECT_EQ(ret(game::obj_find_by_id, {t, 4}), s);
    EXPECT_EQ(ret(game::obj_find_by_id, {t, 1}), root);
    EXPECT_EQ(ret(game::obj_find_by_id, {u, 99}), 0u);
    // The third argument names a subtree already searched, which is skipped. With it equal to s, u
    // is never seen, and nothing else has id 5.
    EXPECT_EQ(ret(game::obj_find_by_id_from, {s, 5, s}), 0u) << "the object already searched";
    EXPECT_EQ(ret(game::obj_find_by_id_from, {s, 3, u}), q);
    put_u32(s + ob::id, 0);
    EXPECT_EQ(ret(game::obj_find_by_id, {u, 0}), 0u) << "id 0 is never found";
    EXPECT_EQ(ret(game::obj_find_by_id, {0, 5}), 0u);
}

TEST_F(ObjectQueriesTest, PositionsAmongChildren) {
    EXPECT_EQ(ret(game::ui_obj_root, {t}), root);
    EXPECT_EQ(ret(game::ui_obj_root, {root}), root);
    EXPECT_EQ(ret(game::ui_obj_root, {0}), 0u);
    EXPECT_EQ(ret(game::ui_obj_child_count, {p}), 2u);
    EXPECT_EQ(ret(game::ui_obj_child_count, {0}), 0u);
    struct Case {
        std::int64_t index;
        std::uint32_t child;
    };
    // Indices below 0 or past the last child give 0.
    for (const Case c : {Case{0, q}, {1, r}, {2, 0}, {-1, 0}})
        EXPECT_EQ(ret(game::ui_obj_child_at, {p, c.index}), c.child) << c.index;
    EXPECT_EQ(ret(game::ui_obj_child_at, {0, 0}), 0u);
    EXPECT_EQ(ret(game::ui_obj_child_index, {p, r}), 1u);
    // -1 marks an object that is not a child, and also a null parent.
    EXPECT_EQ(static_cast<std::int32_t>(ret(game::ui_obj_child_index, {p, u})), -1);
    EXPECT_EQ(static_cast<std::int32_t>(ret(game::ui_obj_child_index, {0, u})), -1);
    EXPECT_EQ(static_cast<std::int32_t>(ret(game::ui_obj_focus_index, {p})), -1);
    put_u32(p + ob::focus, r);
    EXPECT_EQ(ret(game::ui_obj_focus_index, {p}), 1u);
    put_u32(p + ob::focus, u);
    EXPECT_EQ(static_cast<std::int32_t>(ret(game::ui_obj_focus_index, {p})), -1) << "a focus that is no child";
    EXPECT_EQ(static_cast<std::int32_t>(ret(game::ui_obj_focus_index, {0})), -1);

    EXPECT_EQ(ret(game::ui_obj_find_cursor, {t}), 0u);
    put_u32(root + ob::cursor, 0x80600000);
    put_u32(p + ob::cursor, 0x80600100);
    // The cursor comes from the nearest ancestor that has one: p for t, and the root for u, since
    // s has none.
    EXPECT_EQ(ret(game::ui_obj_find_cursor, {t}), 0x80600100u);
    EXPECT_EQ(ret(game::ui_obj_find_cursor, {u}), 0x80600000u);
}

TEST_F(ObjectQueriesTest, TheFocusChain) {
    EXPECT_EQ(ret(game::obj_focus_leaf, {root}), 0u);
    EXPECT_EQ(ret(game::obj_current_focus, {t}), 0u) << "no object up to the root has a focus";
    put_u32(root + ob::focus, p);
    put_u32(p + ob::focus, q);
    put_u32(q + ob::focus, t);
    // obj_focus_leaf follows focus pointers to the end of the chain; an object without a focus
    // gives 0, not itself.
    EXPECT_EQ(ret(game::obj_focus_leaf, {root}), t);
    EXPECT_EQ(ret(game::obj_focus_leaf, {t}), 0u);
    EXPECT_EQ(ret(game::obj_focus_chain_has, {root, q}), 1u);
    // The starting object is not part of its own chain.
    EXPECT_EQ(ret(game::obj_focus_chain_has, {root, root}), 0u);
    EXPECT_EQ(ret(game::obj_focus_chain_has, {root, r}), 0u);
    EXPECT_EQ(ret(game::obj_current_focus, {u}), t) << "u and s have no focus: the root's chain";
    put_u32(s + ob::focus, u);
    EXPECT_EQ(ret(game::obj_current_focus, {s}), u);
    EXPECT_EQ(ret(game::obj_current_focus, {0}), 0u);
}

TEST_F(ObjectQueriesTest, FocusByIdHandsOverOnlyWherePointingElsewhere) {
    put_u32(root + ob::focus, p);
    put_u32(p + ob::focus, r);
    call(game::ui_focus_by_id, {root, 7, 5});  // finds r, already focused all the way
    EXPECT_TRUE(messages.empty());
    call(game::ui_focus_by_id, {root, 3, 5});
    // The old focus r is sent 11, and the new one, q, is sent 10 with the third argument 5; p's
    // focus is changed. root already pointed at p, so root sends nothing.
    EXPECT_EQ(messages, (std::vector<Message>{{r, 11, 0, 0}, {q, 10, 5, 0}}));
    EXPECT_EQ(field(p, ob::focus), q);
    messages.clear();
    call(game::ui_focus_child_by_id, {root, 5});
    EXPECT_EQ(messages, (std::vector<Message>{{u, 10, 0, 0}, {p, 11, 0, 0}, {s, 10, 0, 0}}))
        << "s had no focus: only u gains; the root hands over from p to s";
    EXPECT_EQ(field(s, ob::focus), u);
    EXPECT_EQ(field(root, ob::focus), s);
    messages.clear();
    call(game::ui_focus_by_id, {s, 3, 0});
    EXPECT_TRUE(messages.empty()) << "q is found outside s, which is not its ancestor";
    call(game::ui_focus_by_id, {root, 99, 0});
    EXPECT_TRUE(messages.empty());
}

TEST_F(ObjectQueriesTest, FirstAndLastUsableChildTakeTheFocus) {
    // A child qualifies only if it is focusable and both alive and visible; style_inactive rules
    // out c2.
    const std::uint32_t usable = ob::state_alive | ob::state_visible;
    const std::uint32_t c1 = attach(s, make(11)), c2 = attach(s, make(12)), c3 = attach(s, make(13));
    put_u32(u + ob::style, ob::style_focusable);
    put_u32(u + ob::state, ob::state_alive);  // not visible
    put_u32(c1 + ob::style, ob::style_focusable);
    put_u32(c2 + ob::style, ob::style_inactive);
    put_u32(c3 + ob::style, ob::style_focusable);
    put_u32(c3 + ob::state, ob::state_visible);  // not alive
    call(game::ui_focus_first, {s, 8});
    call(game::ui_focus_last, {s, 9});
    put_u32(c3 + ob::state, usable);
    call(game::ui_focus_last, {s, 9});
    call(game::ui_focus_first, {q, 1});
    call(game::ui_focus_first, {0, 1});
    // From s, the first usable child is c1. The last is also c1 until c3 becomes alive. q has no
    // usable child, so ui_focus is called with 0. A null parent makes no call.
    EXPECT_EQ(focus_calls, (std::vector<std::vector<std::uint32_t>>{{s, c1, 8}, {s, c1, 9}, {s, c3, 9}, {q, 0, 1}}));
}

}  // namespace
}  // namespace object_queries_test
