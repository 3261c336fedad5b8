// The page sequence: pages built one at a time from the table with their parameter blocks,
// empty pages skipped, the end of the table closing the screen, the order decided at opening
// (table order while 0x0020 is held, else shuffled after each page's fixed prefix), and a heap
// without room for a page's display order stopping with the heap message.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/page_sequence_records.hpp"
#include "vexo/native_args.hpp"

namespace page_sequence_test {
namespace {

namespace ob = game::uiobj;
namespace ps = game::page_sequence;

// Tests the page sequence handler through the object-tree fixture. SetUp fakes the common UI
// handlers and the button query, records each obj_send_message3 call as a close, and copies every
// creation message's parameter block as the page receives it. add_page lays page records and entry
// lists end to end in data and appends them to the zero-terminated page table. open_sequence sends
// messages 1 and 2 to a new screen that has a container, and next asks for the following page.
// DisplayOrderTest replaces the generator so the shuffle can be predicted, and calls the scrolling
// page's creation directly.
constexpr std::uint32_t sequence_handler = 0x0042F844;
constexpr std::uint32_t scroll_page = 0x0042E360;
constexpr std::uint32_t entry_page = 0x0042F448;
constexpr std::uint32_t data = 0x80300000;  // page records, entry lists and texts

class PageSequenceTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        for (MipsFunction f : {game::ui_handler_common_a, game::ui_handler_common_b, game::ui_handler_common_c,
                               game::ui_default_handler, game::current_rec_release})
            fake(f, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        // The fake answers held for whatever mask is asked about, so a test sets held before
        // opening to choose the order mode.
        fake(game::input_buttons_of_mask, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, held); });
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) {
            // Every obj_send_message3 call counts as a close, and its first argument (the object)
            // is kept so tests can check which screen was closed.
            closes.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 0);
        });
        // A page's creation block lives on the sequence's stack: read it as the page gets it.
        on_message = [this](const object_tree_fixture::Message& m) {
            // Only creation messages (1) are recorded, so a page gets exactly one entry in pages
            // however many other messages it receives.
            if (m.msg != 1) return;
            const std::uint32_t handler = field(m.obj, ob::handler);
            std::vector<std::uint32_t> words{handler};
            // The block is read word by word while the message is delivered, because it lives on
            // the sequence's stack and is gone after the call returns. words[0] is the page
            // handler and the block follows.
            for (std::uint32_t off = 0; off < ps::params::size; off += 4) words.push_back(u32_at(m.param + off));
            pages.push_back(words);
        };
        // The handler reads these two constants. The first test expects 0.5 back as the scrolling
        // page's rel_w and 0.125 as the entry page's rel_y.
        put_f32(0x800F6958, 0.5f);
        put_f32(0x800F695C, 0.125f);
    }

    // A page record of `kind` whose entry list holds `count` texts.
    std::uint32_t add_page(std::uint32_t kind, std::uint32_t count, std::int32_t prefix = 0) {
        const std::uint32_t rec = next_data;
        // The entry list starts right after the record, and next_data moves past its terminator,
        // so records and lists never overlap.
        const std::uint32_t list = rec + ps::page_rec::size;
        // Each entry is a distinct text address and a 0 ends the list. With count 0 only the
        // terminator is written, which gives the empty page that the sequence skips.
        for (std::uint32_t i = 0; i < count; ++i) put_u32(list + 4 * i, 0x80310000 + i);
        put_u32(list + 4 * count, 0);
        put_u32(rec + ps::page_rec::entries, list);
        // A negative prefix is stored as its two's-complement word. For example, -1 becomes
        // 0xFFFFFFFF.
        put_u32(rec + ps::page_rec::fixed_prefix, static_cast<std::uint32_t>(prefix));
        put_f32(rec + ps::page_rec::entry_time, 2.0f);
        put_u32(rec + ps::page_rec::scale_word, 1);
        put_u32(rec + ps::page_rec::kind, kind);
        // Each call overwrites the previous terminator with the new record and writes a fresh 0
        // after it, so the table stays zero-terminated. After three calls it reads rec0, rec1,
        // rec2, 0.
        put_u32(ps::scr_page_table + 4 * table_size, rec);
        put_u32(ps::scr_page_table + 4 * ++table_size, 0);
        next_data = list + 4 * (count + 1);
        return rec;
    }
    std::uint32_t open_sequence(std::uint32_t skip_allowed = 0) {
        const std::uint32_t screen = make(0);
        container = make(1);
        attach(screen, container);
        // skip_allowed travels as the third argument of the opening message. It decides whether
        // action buttons may end the sequence.
        call_at(sequence_handler, {screen, 1, skip_allowed, 0});
        // Message 2 follows the opening message, matching the order in which the screen receives
        // them.
        call_at(sequence_handler, {screen, 2, 0, 0});
        return screen;
    }
    void next(std::uint32_t screen) { call_at(sequence_handler, {screen, ps::next_message, 0, 0}); }

    std::uint32_t held = 0;
    std::uint32_t next_data = data;
    std::uint32_t table_size = 0;
    std::uint32_t container = 0;
    std::vector<std::uint32_t> closes;
    std::vector<std::vector<std::uint32_t>> pages;
};

TEST_F(PageSequenceTest, PagesAreBuiltOneAtATimeSkippingEmptyOnesAndTheEndCloses) {
    const std::uint32_t first = add_page(0, 3, 1);
    add_page(1, 0);
    const std::uint32_t third = add_page(1, 2, -1);
    const std::uint32_t screen = open_sequence();
    EXPECT_EQ(of_number(27).size(), 1u) << "opening asks for the first page";
    next(screen);
    ASSERT_EQ(pages.size(), 1u);
    // The words after the handler come from the creation block: owner message 27, the screen, the
    // page's prefix 1, then further words from the record, and last the entry list and the count 3
    // taken from it.
    EXPECT_EQ(pages[0], (std::vector<std::uint32_t>{scroll_page, 27, screen, 1, 0x40000000, 1,
                                                    u32_at(first + ps::page_rec::entries), 3}));
    const std::vector<std::uint32_t> in_container = children(container);
    ASSERT_EQ(in_container.size(), 1u);
    EXPECT_EQ(f32_at(in_container[0] + ob::rel_w), 0.5f);
    // Both style bits 0x2 and 0x4 must be set on the scrolling page. Other bits are not checked.
    EXPECT_EQ(field(in_container[0], ob::style) & 6u, 6u);

    // The second record has an empty list, so this single request skips it and builds the third
    // (kind 1). Its block carries the entry list in word 6 and the count 2 in word 7.
    next(screen);
    ASSERT_EQ(pages.size(), 2u) << "the empty second page makes no object";
    EXPECT_EQ(pages[1][0], entry_page);
    EXPECT_EQ(pages[1][6], u32_at(third + ps::page_rec::entries));
    EXPECT_EQ(pages[1][7], 2u);
    const std::uint32_t page = children(container).back();
    // Width and height are checked as fixed values, while the y offset is the 0.125 seeded in
    // SetUp.
    EXPECT_EQ(f32_at(page + ob::rel_w), 0.95f);
    EXPECT_EQ(f32_at(page + ob::rel_h), 0.85f);
    EXPECT_EQ(f32_at(page + ob::rel_y), 0.125f);
    EXPECT_TRUE(closes.empty());

    // The third request meets the table's terminator. It closes this screen exactly once and
    // builds no page.
    next(screen);
    EXPECT_EQ(closes, std::vector<std::uint32_t>{screen});
    EXPECT_EQ(pages.size(), 2u);
}

TEST_F(PageSequenceTest, AnEmptyTableClosesOnTheFirstRequest) {
    // No record has been added, so the first request already reaches the end of the table.
    const std::uint32_t screen = open_sequence();
    next(screen);
    EXPECT_EQ(closes, std::vector<std::uint32_t>{screen});
}

TEST_F(PageSequenceTest, AnUnknownKindMakesNoPageAndTheNextRequestGoesOn) {
    add_page(2, 2);
    add_page(0, 2);
    const std::uint32_t screen = open_sequence();
    // A kind-2 record is neither built nor treated as the end. The request makes no page and sends
    // no close.
    next(screen);
    EXPECT_TRUE(pages.empty()) << "an unknown kind makes no page";
    EXPECT_TRUE(closes.empty());
    next(screen);
    EXPECT_EQ(pages.size(), 1u) << "the next request goes on with the page after it";
}

TEST_F(PageSequenceTest, OnlyASequenceOpenedWithSkipPermissionEndsOnActionButtons) {
    for (const std::uint32_t allowed : {0u, 1u}) {
        // closes is cleared for each pass, and every pass opens a new screen, so the count belongs
        // to that screen alone.
        closes.clear();
        const std::uint32_t screen = open_sequence(allowed);
        // Messages 17, 18 and 19 are sent once each. A sequence opened with permission closes on
        // every one of them (three closes), and one opened without it closes on none.
        for (const std::uint32_t msg : {17u, 18u, 19u}) call_at(sequence_handler, {screen, msg, 0, 0});
        EXPECT_EQ(closes.size(), allowed != 0 ? 3u : 0u);
    }
}

TEST_F(PageSequenceTest, TheButtonHeldAtOpeningFixesTheOrder) {
    add_page(0, 1);
    // The 0x4000 bit is held in both passes, so the only difference between them is 0x0020.
    held = 0x0020 | 0x4000;
    open_sequence();
    EXPECT_EQ(u32_at(ps::ui_page_order_fixed), 1u);
    held = 0x4000;
    open_sequence();
    // The flag is rewritten at each opening. The 1 from the first pass does not survive into the
    // second.
    EXPECT_EQ(u32_at(ps::ui_page_order_fixed), 0u);
}

class DisplayOrderTest : public PageSequenceTest {
protected:
    void SetUp() override {
        PageSequenceTest::SetUp();
        // The generator always answers its upper bound, so the shuffle is known.
        fake(game::rand_range, [this](std::uint8_t*, MipsContext* c) {
            // Each draw is logged as its (lower, upper) arguments, and the fake returns the upper
            // bound. This makes every draw pick the last candidate.
            draws.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
    }
    // The order the scrolling page builds for `count` entries after `prefix`.
    std::vector<std::uint32_t> order_of(std::uint32_t count, std::int32_t prefix) {
        const std::uint32_t block = 0x80400000;
        // The block is built by hand at a fixed address with only the owner message, prefix and
        // count, so the order depends only on these and on the fixed flag.
        put_u32(block + ps::params::owner_message, 27);
        put_u32(block + ps::params::fixed_prefix, static_cast<std::uint32_t>(prefix));
        put_u32(block + ps::params::count, count);
        const std::uint32_t page = make(0);
        call_at(scroll_page, {page, 1, block, 0});
        // The page's local data holds a pointer to the order, an array of 16-bit entry indices,
        // one per entry.
        const std::uint32_t slots = u32_at(field(page, ob::local_data) + ps::scroll_local::order);
        std::vector<std::uint32_t> order;
        for (std::uint32_t j = 0; j < count; ++j) order.push_back(u16_at(slots + 2 * j));
        return order;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> draws;
};

TEST_F(DisplayOrderTest, EntriesAfterTheFixedPrefixAreShuffledUnlessTheOrderIsFixed) {
    const struct {
        std::uint32_t fixed, count;
        std::int32_t prefix;
        std::vector<std::uint32_t> order;
        std::size_t draws;
    } cases[] = {
        {0, 5, 0, {0, 4, 1, 2, 3}, 3},                                 // heading kept, the rest shuffled
        {0, 6, 1, {0, 1, 5, 2, 3, 4}, 3}, {0, 4, 4, {0, 1, 2, 3}, 0},  // a prefix at the count keeps every entry
        {0, 4, 9, {0, 1, 2, 3}, 0},       {0, 3, -1, {0, 1, 2}, 0},
        {1, 5, 0, {0, 1, 2, 3, 4}, 0},  // the order fixed at opening
    };
    // Trace of the first case: the draws (0,3), (1,3), (2,3) cover the four entries after slot 0.
    // Swapping each position with the last gives [1,2,3,4] → [4,2,3,1] → [4,1,3,2] → [4,1,2,3],
    // which is the expected {0,4,1,2,3}. With prefix 1 the same three draws move slots 2 to 5
    // instead. A prefix at or past the count, or a negative one, draws nothing.
    for (const auto& c : cases) {
        draws.clear();
        // The fixed flag is written directly, in place of opening a sequence with the button held.
        put_u32(ps::ui_page_order_fixed, c.fixed);
        EXPECT_EQ(order_of(c.count, c.prefix), c.order) << c.count << " " << c.prefix;
        EXPECT_EQ(draws.size(), c.draws);
    }
    draws.clear();
    put_u32(ps::ui_page_order_fixed, 0);
    order_of(5, 0);
    // The draw bounds are counted from the start of the shuffled part and not from slot 0. Three
    // draws cover four shuffled entries.
    EXPECT_EQ(draws, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 3}, {1, 3}, {2, 3}}));
}

using DisplayOrderDeathTest = DisplayOrderTest;

// In gtest, a suite named with the DeathTest suffix runs before the other suites. EXPECT_EXIT runs
// order_of in a child process, so the fake and the exit stay out of this process. Only the 14-byte
// request (2 bytes for each of 7 entries) fails, and the message must name both 7 slots and 14
// bytes.
TEST_F(DisplayOrderDeathTest, AHeapWithoutRoomForTheOrderStopsWithTheHeapMessage) {
    // The heap refuses exactly the order's 2 bytes per entry and serves everything else.
    fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* c) {
        const std::uint32_t size = vexo::arg_u32(c, 0);
        vexo::return_s32(c, size == 2 * 7 ? 0 : static_cast<std::int32_t>(take(size)));
    });
    EXPECT_EXIT(order_of(7, 0), testing::ExitedWithCode(1), "heap is exhausted.*display order.*7 slots, 14 bytes");
}

}  // namespace
}  // namespace page_sequence_test
