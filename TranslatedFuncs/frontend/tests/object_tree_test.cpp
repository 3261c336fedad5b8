// The object tree: attaching with activation, detaching, marking and reaping, destroying
// whole subtrees (message 4 children first, every record and block given back) and cloning.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"

namespace object_tree_test {
namespace {

namespace ob = game::uiobj;
using object_tree_fixture::Message;

// Tree operations under the fixture's fake delivery, which records messages and flags receivers of
// message 2 as activated.
class ObjectTreeOpsTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // root{ a{ a1, a2 }, b }
    void build() {
        // attach returns the child, so each line keeps the new object; ids run 1 to 5 for root, a,
        // a1, a2, b, and id 3 (a1) is the one the find tests look up.
        root = make(1);
        a = attach(root, make(2));
        a1 = attach(a, make(3));
        a2 = attach(a, make(4));
        b = attach(root, make(5));
        // Cleared so each test sees only the messages its own calls cause.
        messages.clear();
    }
    // Objects that received message 4, in delivery order.
    std::vector<std::uint32_t> destroyed() const {
        std::vector<std::uint32_t> list;
        for (const Message& m : of_number(4)) list.push_back(m.obj);
        return list;
    }
    std::uint32_t root = 0, a = 0, a1 = 0, a2 = 0, b = 0;
};

TEST_F(ObjectTreeOpsTest, AttachActivatesAChildOfAnActivatedParentOnce) {
    const std::uint32_t parent = make(1);
    const std::uint32_t early = make(2);
    // Attaching returns the child, and a parent without tree_activated sends no message 2.
    EXPECT_EQ(attach(parent, early), early);
    EXPECT_TRUE(messages.empty()) << "a parent not yet activated sends nothing";
    // Setting the flag directly makes the next two attaches deliver message 2 to the new child.
    put_u32(parent + ob::tree_flags, ob::tree_activated);
    const std::uint32_t late = make(3);
    const std::uint32_t front = make(4);
    attach(parent, late);
    // attach_front puts front before early, while attach appends late after early, giving front,
    // early, late with child_count 3.
    EXPECT_EQ(ret(game::ui_obj_attach_front, {parent, front}), front);
    EXPECT_EQ(messages, (std::vector<Message>{{late, 2, 0, 0}, {front, 2, 0, 0}}));
    EXPECT_EQ(children(parent), (std::vector<std::uint32_t>{front, early, late}));
    EXPECT_EQ(field(parent, ob::child_count), 3u);
    EXPECT_EQ(field(late, ob::parent), parent);
    EXPECT_EQ(field(late, ob::prev), early);

    const std::uint32_t loose = make(9);
    // A parent of 0 still returns the child and leaves its parent 0, while a child of 0 returns 0
    // and leaves child_count at 3.
    EXPECT_EQ(attach(0, loose), loose) << "the child comes back also without a parent";
    EXPECT_EQ(field(loose, ob::parent), 0u);
    EXPECT_EQ(attach(parent, 0), 0u);
    EXPECT_EQ(field(parent, ob::child_count), 3u);
}

TEST_F(ObjectTreeOpsTest, DetachUnlinksAndDropsTheFocusOnlyWhenItWasTheChild) {
    build();
    // Focus is on b, so detaching a leaves it, while detaching b clears it to 0.
    put_u32(root + ob::focus, b);
    call(game::ui_obj_detach, {root, a});
    EXPECT_EQ(children(root), (std::vector<std::uint32_t>{b}));
    EXPECT_EQ(field(a, ob::parent), 0u);
    EXPECT_EQ(field(root, ob::focus), b);
    call(game::ui_obj_detach, {root, b});
    EXPECT_EQ(field(root, ob::focus), 0u);
    EXPECT_EQ(field(root, ob::child_count), 0u);
    // A parent of 0 leaves a1 linked under a.
    call(game::ui_obj_detach, {0, a1});
    EXPECT_EQ(field(a1, ob::parent), a);
}

TEST_F(ObjectTreeOpsTest, DestroySendsMessageFourChildrenFirstAndGivesEverythingBack) {
    build();
    // Three requests: a1's 64-byte local data, a's 20-byte text buffer and root's 8 bytes. Only
    // three blocks are live with the pool's chunk counted, so root's 8 bytes take no heap block.
    call(game::obj_local_data, {a1, 64});
    call(game::obj_alloc_text, {a, 20});
    call(game::obj_local_data, {root, 8});
    ASSERT_EQ(live_blocks.size(), 3u) << "the pool's chunk, a1's local data and a's text buffer";
    call(game::ui_obj_destroy, {root});
    // Message 4 goes children before parents, left to right: a1, a2, then a, then b, then root.
    EXPECT_EQ(destroyed(), (std::vector<std::uint32_t>{a1, a2, a, b, root}));
    // Five records, one per object, taken and all returned.
    EXPECT_EQ(taken(), 5u);
    EXPECT_EQ(returned(), 5u);
    EXPECT_TRUE(live_blocks.empty()) << "a chunk whose records are all back goes back to the heap";
    // After destroy a1's local-data pointer is back on its inline area and a's text buffer is
    // cleared.
    EXPECT_EQ(field(a1, ob::local_data), a1 + ob::inline_data);
    EXPECT_EQ(field(a, ob::text_buf), 0u);
}

TEST_F(ObjectTreeOpsTest, MarkedObjectsStayFindableUntilReaped) {
    build();
    // The extra 0x5 bits show that marking clears only the alive and visible bits.
    put_u32(a1 + ob::state, ob::state_alive | ob::state_visible | 0x5);
    call(game::ui_obj_mark_removed, {a1});
    EXPECT_EQ(field(a1, ob::state), 0x5u) << "no longer alive or visible: only message 4 reaches it";
    // The marked object gets both flags, each ancestor only tree_marked_below, and the sibling b
    // nothing.
    EXPECT_EQ(field(a1, ob::tree_flags), ob::tree_marked | ob::tree_marked_below);
    EXPECT_EQ(field(a, ob::tree_flags), ob::tree_marked_below);
    EXPECT_EQ(field(root, ob::tree_flags), ob::tree_marked_below);
    EXPECT_EQ(field(b, ob::tree_flags), 0u);
    // Marking sends no message, and find_by_id still returns a1.
    EXPECT_EQ(ret(game::obj_find_by_id, {root, 3}), a1);
    EXPECT_TRUE(messages.empty());

    // Reap on an unmarked root returns 0; it sends message 4 to a1 alone, unlinks it, clears
    // tree_marked_below along the path and gives back one record.
    EXPECT_EQ(ret(game::ui_obj_reap, {root}), 0u);
    EXPECT_EQ(destroyed(), (std::vector<std::uint32_t>{a1}));
    EXPECT_EQ(children(a), (std::vector<std::uint32_t>{a2}));
    EXPECT_EQ(field(root, ob::tree_flags), 0u);
    EXPECT_EQ(field(a, ob::tree_flags), 0u);
    EXPECT_EQ(ret(game::obj_find_by_id, {root, 3}), 0u);
    EXPECT_EQ(returned(), 1u);
    EXPECT_EQ(ret(game::ui_obj_reap, {root}), 0u) << "nothing marked below: nothing happens";
    EXPECT_EQ(returned(), 1u);
}

TEST_F(ObjectTreeOpsTest, ReapFreesNeighbouringMarkedChildrenAndTheirSubtrees) {
    build();
    // a3 has id 6; mark_children_removed marks a1, a2 and a3 but not a.
    const std::uint32_t a3 = attach(a, make(6));
    call(game::ui_obj_mark_children_removed, {a});
    EXPECT_EQ(field(a, ob::tree_flags), ob::tree_marked_below) << "the object itself stays";
    call(game::ui_obj_mark_removed, {b});
    // b, a child of root, is destroyed first; a's three children follow, so reaping works a level
    // at a time.
    EXPECT_EQ(ret(game::ui_obj_reap, {root}), 0u);
    EXPECT_EQ(destroyed(), (std::vector<std::uint32_t>{b, a1, a2, a3}))
        << "the root's marked child first, then a's children at the next level";
    EXPECT_EQ(children(root), (std::vector<std::uint32_t>{a}));
    EXPECT_TRUE(children(a).empty());
    EXPECT_EQ(returned(), 4u);
}

TEST_F(ObjectTreeOpsTest, ReapingAMarkedRootFreesTheWholeTree) {
    build();
    // With root itself marked, reap returns 1 and destroys the whole tree children first.
    call(game::ui_obj_mark_removed, {root});
    EXPECT_EQ(ret(game::ui_obj_reap, {root}), 1u);
    EXPECT_EQ(destroyed(), (std::vector<std::uint32_t>{a1, a2, a, b, root}));
    EXPECT_EQ(returned(), taken());
    // Reaping object 0 returns 0.
    EXPECT_EQ(ret(game::ui_obj_reap, {0}), 0u);
}

TEST_F(ObjectTreeOpsTest, CloneCopiesTheSubtreeWithAFreshTextBufferAndTheSameFocus) {
    build();
    // Root fields set by hand so the test can check which ones the clone copies.
    put_u32(root + ob::tree_flags, ob::tree_activated);
    put_u32(root + ob::forward, 0x80600000);
    put_u32(root + ob::link_a4, 0x80600010);
    put_u32(root + ob::cursor, 0x80600020);
    put_u32(root + ob::style, 0x1234);
    put_f32(a + ob::rel_x, 0.5f);
    put_u32(root + ob::focus, a);
    put_u32(a + ob::focus, a2);
    // a gets a 30-byte text buffer whose first character is 'X'.
    const std::uint32_t shown = ret(game::obj_alloc_text, {a, 30});
    put_u8(shown, 'X');
    // b gets a 100-byte local-data block from the heap, and a word 0x77 is written into its inline
    // area.
    const std::uint32_t block = ret(game::obj_local_data, {b, 100});
    put_u32(b + ob::inline_data, 0x77);
    messages.clear();

    const std::uint32_t copy = ret(game::ui_obj_clone, {root});
    ASSERT_NE(copy, 0u);
    // Ten records: the five originals plus five copies.
    EXPECT_EQ(taken(), 10u);
    const auto copies = children(copy);
    ASSERT_EQ(copies.size(), 2u);
    const std::uint32_t ca = copies[0], cb = copies[1];
    ASSERT_EQ(children(ca).size(), 2u);
    EXPECT_EQ(field(copy, ob::parent), 0u);
    EXPECT_EQ(field(copy, ob::style), 0x1234u);
    EXPECT_EQ(field(copy, ob::tree_flags), ob::tree_activated);
    EXPECT_EQ(field(copy, ob::forward), 0x80600000u);
    EXPECT_EQ(field(copy, ob::link_a4), 0x80600010u);
    EXPECT_EQ(field(copy, ob::cursor), 0x80600020u);
    EXPECT_EQ(field(ca, ob::cursor), 0u);
    EXPECT_EQ(f32_at(ca + ob::rel_x), 0.5f);
    EXPECT_EQ(field(copy, ob::focus), ca);
    // Focus is remapped onto the copies: copy's focus is ca, and ca's focus is its second child,
    // the copy of a2.
    EXPECT_EQ(field(ca, ob::focus), children(ca)[1]);

    EXPECT_NE(field(ca, ob::text_buf), 0u);
    EXPECT_NE(field(ca, ob::text_buf), field(a, ob::text_buf));
    // The copy's text pointer is the first word of its own new buffer, which the fake sets to
    // block + 4, and that text starts empty.
    EXPECT_EQ(field(ca, ob::text), field(field(ca, ob::text_buf), 0));
    EXPECT_EQ(u8_at(field(ca, ob::text)), 0u) << "the text is not copied";
    EXPECT_EQ(text_lengths.back(), 100u);
    // cb's local-data pointer is its own inline area with the word 0x77 copied in, while b keeps
    // its heap block.
    EXPECT_EQ(field(cb, ob::local_data), cb + ob::inline_data) << "heap local data stays with the source";
    EXPECT_EQ(field(cb, ob::inline_data), 0x77u);
    EXPECT_EQ(field(b, ob::local_data), block);

    // Every copy is created; children are activated once, as the copied root is activated.
    EXPECT_EQ(of_number(1).size(), 5u);
    // The copied root is created first; of the other copies only ca and cb, the copied root's
    // direct children, get message 2.
    EXPECT_EQ(of_number(1).front(), (Message{copy, 1, 0, 0}));
    std::vector<std::uint32_t> activated;
    for (const Message& m : of_number(2)) activated.push_back(m.obj);
    EXPECT_EQ(activated, (std::vector<std::uint32_t>{ca, cb}));

    // Destroying both trees gives every record and block back, and cloning object 0 returns 0.
    call(game::ui_obj_destroy, {copy});
    call(game::ui_obj_destroy, {root});
    EXPECT_EQ(returned(), taken());
    EXPECT_TRUE(live_blocks.empty());
    EXPECT_EQ(ret(game::ui_obj_clone, {0}), 0u);
}

}  // namespace
}  // namespace object_tree_test
