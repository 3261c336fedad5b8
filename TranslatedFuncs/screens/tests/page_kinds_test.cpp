// The two page kinds: the scrolling page's columns, scissor, speeds and rows leaving the top
// edge; the entry-by-entry page's heading, stepping through its entries (never back before
// entry 1) and the entries' times, fades and holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "frontend/tween_records.hpp"
#include "game/functions.hpp"
#include "gfx/gfx_state_records.hpp"
#include "screens/page_sequence_records.hpp"
#include "vexo/native_args.hpp"

namespace page_kinds_test {
namespace {

namespace ob = game::uiobj;
namespace ps = game::page_sequence;

// Tests two page handlers and the handlers of the children they create, using the fixture's object
// tree and message log. A page opens with message 1, carrying a block from put_block (owner, owner
// message, entry time, scaling word and a zero-ended list of strings), then message 2. Message 5
// with a time step advances a page, 7 draws it, and 12 and 27 move it on. The scroll page lays
// each entry out as a row of up to three tab-split columns, scrolled by a position in page
// heights. The entry page creates one entry object at a time, after an optional heading.
constexpr std::uint32_t scroll_page = 0x0042E360;
// Entry page handler; heading_handler and entry_handler belong to the objects it creates.
constexpr std::uint32_t entry_page = 0x0042F448;
constexpr std::uint32_t heading_handler = 0x0042EA88;
constexpr std::uint32_t entry_handler = 0x0042EFA0;
// Fixed addresses for the parameter block, the entry strings (256 bytes apart), the pointer list,
// the time-step word and the owner the page reports to.
constexpr std::uint32_t block = 0x80400000;
constexpr std::uint32_t texts = 0x80410000;
constexpr std::uint32_t list = 0x80420000;
constexpr std::uint32_t dt = 0x80430000;
constexpr std::uint32_t owner = 0x80440000;

class PageKindsTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        // Every button query answers held, whatever mask it is passed, so a test sets held to the
        // buttons that are down.
        fake(game::input_buttons_of_mask, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, held); });
        // Each send is logged as a close of its first argument, the object being closed.
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) {
            closes.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 0);
        });
        // Laid-out columns are `row_height` tall; an entry's block lives on its page's stack, so
        // its text is read as the entry is created.
        on_message = [this](const object_tree_fixture::Message& m) {
            if (m.msg == 6) put_f32(m.obj + ob::h, row_height);
            if (m.msg == 1 && field(m.obj, ob::handler) == entry_handler)
                shown.push_back(text_at(u32_at(m.param + ps::entry_params::text)));
        };
        put_u32(ps::ui_page_order_fixed, 1);
    }

    // Writes s followed by its terminating zero byte.
    void put_text(std::uint32_t addr, const std::string& s) {
        for (std::size_t i = 0; i <= s.size(); ++i)
            put_u8(addr + static_cast<std::uint32_t>(i), i < s.size() ? s[i] : 0);
    }
    // Reads bytes up to the first zero.
    std::string text_at(std::uint32_t addr) {
        std::string s;
        for (char ch; (ch = static_cast<char>(u8_at(addr))) != 0; ++addr) s += ch;
        return s;
    }
    // A parameter block of the given entries.
    void put_block(const std::vector<std::string>& entries, float time = 2.0f, std::uint32_t scale = 0) {
        std::uint32_t at = texts;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            put_text(at, entries[i]);
            put_u32(list + 4 * static_cast<std::uint32_t>(i), at);
            at += 256;
        }
        // A zero pointer ends the list, alongside the count word.
        put_u32(list + 4 * static_cast<std::uint32_t>(entries.size()), 0);
        put_u32(block + ps::params::owner_message, 27);
        put_u32(block + ps::params::owner, owner);
        put_u32(block + ps::params::fixed_prefix, 0);
        put_f32(block + ps::params::entry_time, time);
        put_u32(block + ps::params::scale_word, scale);
        put_u32(block + ps::params::entries, list);
        put_u32(block + ps::params::count, static_cast<std::uint32_t>(entries.size()));
    }
    // Sends msg with optional word a2 to obj through handler and returns v0.
    std::uint32_t handle(std::uint32_t handler, std::uint32_t obj, std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(handler, {obj, msg, a2, 0});
        return v0();
    }
    std::uint32_t local(std::uint32_t obj) { return field(obj, ob::local_data); }
    // Follows link_a4 from the first column, stopping at a null link or after three, the most a
    // row has.
    std::vector<std::string> column_texts(std::uint32_t first) {
        std::vector<std::string> out;
        for (std::uint32_t c = first; c != 0 && out.size() < 3; c = field(c, ob::link_a4))
            out.push_back(text_at(field(c, ob::text)));
        return out;
    }

    // Button bits returned by the faked query; 0 means none held.
    std::uint32_t held = 0;
    float row_height = 10.0f;
    std::vector<std::string> shown;  // texts of the entries created, in order
    std::vector<std::uint32_t> closes;
};

class ScrollPageTest : public PageKindsTest {
protected:
    // Seeds the speed words and points the display-list pointer at dl, so the commands a draw
    // writes can be read back from there.
    void SetUp() override {
        PageKindsTest::SetUp();
        fake(game::obj_draw, [](std::uint8_t*, MipsContext*) {});
        put_f32(0x800F670C, 1.0f);
        put_f32(0x800F6710, 1.0f);
        put_f32(0x800F6714, 0.1f);
        put_f32(0x800F6718, 0.3f);
        put_f32(0x800F671C, 1.0f);
        put_f32(0x800F6720, 1.0f);
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        put_u32(game::gfx_state::dl_ptr, dl);
    }
    // After opening, the position is 1.0, one page height down, so the rows start below the bottom
    // edge. The rectangle is set after opening; x 10.7 yields a scissor left edge of 10.
    std::uint32_t open(const std::vector<std::string>& entries) {
        put_block(entries);
        const std::uint32_t page = make(0);
        handle(scroll_page, page, 1, block);
        handle(scroll_page, page, 2);
        put_f32(page + ob::x, 10.7f);
        put_f32(page + ob::y, 20.0f);
        put_f32(page + ob::w, 100.0f);
        put_f32(page + ob::h, 50.0f);
        return page;
    }
    std::uint32_t first_column(std::uint32_t page) { return u32_at(local(page) + ps::scroll_local::columns); }
    static constexpr std::uint32_t dl = 0x80380000;
};

// Text after the second tab stays whole in the third column, tab included. Missing tabs leave the
// later columns empty.
TEST_F(ScrollPageTest, AnEntryIsSplitIntoColumnsAtItsFirstTwoTabs) {
    const struct {
        std::string entry;
        std::vector<std::string> columns;
    } cases[] = {{"name\tteam\tscore", {"name", "team", "score"}},
                 {"name\tteam", {"name", "team", ""}},
                 {"name", {"name", "", ""}},
                 {"a\tb\tc\td", {"a", "b", "c\td"}}};
    for (const auto& c : cases) {
        const std::uint32_t page = open({c.entry});
        put_f32(local(page) + ps::scroll_local::position, 0.0f);
        EXPECT_EQ(handle(scroll_page, page, 7), 1u);
        EXPECT_EQ(column_texts(first_column(page)), c.columns) << c.entry;
    }
}

// Each draw writes two 8-byte commands. The first is a scissor of the page rectangle: left and top
// packed 12 bits apart in the first word, right and bottom in the second, truncated (10.7 + 100
// gives 110). The second resets the scissor to 0, 0 to 319, 239. No row messages go out while
// every row is below the bottom edge.
TEST_F(ScrollPageTest, TheScissorClipsToThePageAndIsResetAfterEveryDraw) {
    const std::uint32_t page = open({"one", "two"});
    const std::size_t before = messages.size();
    handle(scroll_page, page, 7);  // the rows start below the bottom edge
    EXPECT_EQ(of_number(7).size(), 0u) << "no row inside the rectangle yet";
    EXPECT_EQ(messages.size(), before);
    ASSERT_EQ(u32_at(game::gfx_state::dl_ptr), dl + 16);
    EXPECT_EQ(u32_at(dl), 0xED000000u | 10u << 12 | 20u);
    EXPECT_EQ(u32_at(dl + 4), 110u << 12 | 70u);
    EXPECT_EQ(u32_at(dl + 8), 0xED000000u);
    EXPECT_EQ(u32_at(dl + 12), 319u << 12 | 239u);

    // At position 0.5 both rows are inside, so six column draws go out. The second pair of
    // commands starts at dl + 16, with its reset at dl + 24.
    put_f32(local(page) + ps::scroll_local::position, 0.5f);
    handle(scroll_page, page, 7);
    EXPECT_EQ(of_number(7).size(), 6u) << "two rows of three columns";
    EXPECT_EQ(u32_at(game::gfx_state::dl_ptr), dl + 32);
    EXPECT_EQ(u32_at(dl + 24), 0xED000000u);
}

// A row lying wholly above the top edge is dropped: first_row becomes 1 and the position gains one
// row height in page heights, -0.25 + 10 / 50 = -0.05. The next draw then sends only the two rows
// left.
TEST_F(ScrollPageTest, ARowThatLeftTheTopEdgeIsNotDrawnAgain) {
    const std::uint32_t page = open({"one", "two", "three"});
    put_f32(local(page) + ps::scroll_local::position, -0.25f);  // first row from y 7 to 17
    handle(scroll_page, page, 7);
    EXPECT_EQ(of_number(7).size(), 9u);
    EXPECT_EQ(u32_at(local(page) + ps::scroll_local::first_row), 1u);
    EXPECT_FLOAT_EQ(f32_at(local(page) + ps::scroll_local::position), -0.05f);
    messages.clear();
    handle(scroll_page, page, 7);
    EXPECT_EQ(of_number(7).size(), 6u);
    EXPECT_EQ(column_texts(first_column(page))[0], "three");
}

// The position falls by speed × dt from 1.0. With dt 2, no buttons give 0.1, and 0x0808 gives 0.3,
// so 1 - 2 × 0.3 = 0.4. 0x0404 stops the rows, 0x0808 wins over 0x0404, adding 0x0102 brings the
// speed back to 0.1, and 0x0800 alone does not give the fast speed.
TEST_F(ScrollPageTest, HeldButtonsChooseTheSpeed) {
    const struct {
        std::uint32_t held;
        float moved;
    } cases[] = {
        {0, 0.1f},     {0x0808, 0.3f}, {0x0404, 0.0f}, {0x0808 | 0x0404, 0.3f}, {0x0102 | 0x0808 | 0x0404, 0.1f},
        {0x0800, 0.1f}};
    put_f32(dt, 2.0f);
    for (const auto& c : cases) {
        const std::uint32_t page = open({"one"});
        held = c.held;
        handle(scroll_page, page, 5, dt);
        EXPECT_FLOAT_EQ(f32_at(local(page) + ps::scroll_local::position), 1.0f - 2.0f * c.moved) << std::hex << c.held;
    }
    EXPECT_TRUE(closes.empty());
}

// A first_row equal to the entry count means every row has left, so the update closes the page
// itself. Message 3 then sends the owner message to the owner, and message 4 frees the order
// block.
TEST_F(ScrollPageTest, ThePageClosesWhenEveryRowHasLeftAndTellsItsOwner) {
    const std::uint32_t page = open({"one", "two"});
    put_f32(dt, 0.0f);
    put_u32(local(page) + ps::scroll_local::first_row, 2);
    handle(scroll_page, page, 5, dt);
    // A time step of 0 shows that the close depends only on first_row, not on movement.
    EXPECT_EQ(closes, std::vector<std::uint32_t>{page});
    handle(scroll_page, page, 3);
    EXPECT_EQ(of_number(27), (std::vector<object_tree_fixture::Message>{{owner, 27, 0, 0}}));
    const std::uint32_t order = u32_at(local(page) + ps::scroll_local::order);
    handle(scroll_page, page, 4);
    EXPECT_EQ(live_blocks.count(order), 0u) << "the order block is given back";
}

class EntryPageTest : public PageKindsTest {
protected:
    // Seeds the timing, fade and scaling words that the entry page and its entries read.
    void SetUp() override {
        PageKindsTest::SetUp();
        put_f32(0x800F68C0, 1.0f);
        put_f32(0x800F68C8, 0.5f);
        put_f32(0x800F68CC, 3.0f);
        put_f32(0x800F68D4, 1.5f);
        put_f32(0x800F68D8, 0.25f);
        put_f32(0x800F681C, 4.0f);
        put_f64(0x800F6820, 0.5);
        put_f64(0x800F6828, 1.0);
        put_f32(0x800F6830, 2.0f);
        put_f32(0x800F6834, 0.25f);
        put_f32(0x800F6838, 0.75f);
        put_f32(0x800F6840, 0.125f);
    }
    // Opens with message 1 and the block, then message 2.
    std::uint32_t open(const std::vector<std::string>& entries) {
        put_block(entries);
        const std::uint32_t page = make(0);
        handle(entry_page, page, 1, block);
        handle(entry_page, page, 2);
        return page;
    }
    // Index of the entry the page will create next.
    std::uint32_t next_entry(std::uint32_t page) { return u32_at(local(page) + ps::entry_page_local::next_entry); }
};

// A non-empty entry 0 becomes a heading child in text style 5, and the page waits 3.0. An empty
// one creates no child, the wait is 0.5, and stepping starts at entry 1.
TEST_F(EntryPageTest, AHeadingIsMadeOnlyForANonEmptyFirstEntry) {
    const std::uint32_t with = open({"Heading", "a"});
    EXPECT_EQ(f32_at(with + ob::timer), 3.0f);
    ASSERT_EQ(children(with).size(), 1u);
    const std::uint32_t heading = children(with)[0];
    EXPECT_EQ(field(heading, ob::handler), heading_handler);
    EXPECT_EQ(field(heading, ob::text_style), 5u);
    const std::uint32_t without = open({"", "a"});
    EXPECT_EQ(f32_at(without + ob::timer), 0.5f);
    EXPECT_TRUE(children(without).empty());
    EXPECT_EQ(next_entry(without), 1u) << "entry 0 is never shown as an entry";
}

// Each message 27 creates the next entry and sets the page timer to the entry time times 1.5. With
// 0x0102 held it steps back instead, but never before entry 1, so a is shown twice. With 0x0838
// held, message 30 goes out once and no entry is created.
TEST_F(EntryPageTest, EntriesAreShownInTurnAndSteppingBackStopsAtTheFirst) {
    const std::uint32_t page = open({"", "a", "b", "c", "d"});
    call_at(entry_page, {page, 27, 0, 0});
    call_at(entry_page, {page, 27, 0, 0});
    EXPECT_EQ(f32_at(page + ob::timer), 1.5f * 2.0f) << "the page waits for the entry's time";
    held = 0x0102;
    call_at(entry_page, {page, 27, 0, 0});  // back from b to a
    call_at(entry_page, {page, 27, 0, 0});  // and no further
    held = 0;
    call_at(entry_page, {page, 27, 0, 0});
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "b", "a", "a", "b"}));
    EXPECT_TRUE(of_number(30).empty());
    held = 0x0838;
    call_at(entry_page, {page, 27, 0, 0});
    EXPECT_EQ(of_number(30).size(), 1u) << "skipping to the end fades the page out";
    EXPECT_EQ(shown.size(), 5u);
}

// While 0x0404 is held, message 12 only rearms the timer at 0.25. Once the buttons are released it
// sends message 27, and a later message 12 does not send it again.
TEST_F(EntryPageTest, ThePageStepWaitsWhileTheHoldButtonsAreDown) {
    const std::uint32_t page = open({"", "a"});
    held = 0x0404;
    call_at(entry_page, {page, 12, 0, 0});
    EXPECT_EQ(f32_at(page + ob::timer), 0.25f);
    EXPECT_TRUE(of_number(27).empty());
    held = 0;
    call_at(entry_page, {page, 12, 0, 0});
    EXPECT_EQ(of_number(27).size(), 1u);
    call_at(entry_page, {page, 12, 0, 0});
    EXPECT_EQ(of_number(27).size(), 1u) << "the message is sent once";
}

// The entry time is the given time, or 4.0 when it is 0, times a factor. With the scaling word set
// the factor is 0.5 per character, not going below 1: 8 characters give 4.0 and 2 give 1.0.
// Holding 0x0808 doubles the time. The result is written back into the parameters.
TEST_F(EntryPageTest, AnEntryStaysLongerForLongerTextsWithTheScalingWord) {
    const struct {
        std::string text;
        float time;
        std::uint32_t scale, held;
        float expected;
    } cases[] = {
        {"abcdefgh", 1.0f, 1, 0, 4.0f},  // 8 characters at 0.5
        {"ab", 1.0f, 1, 0, 1.0f},        // never below the least factor
        {"abcdefgh", 1.0f, 0, 0, 1.0f},  // no scaling
        {"ab", 0.0f, 0, 0, 4.0f},        // the default time
        {"ab", 1.0f, 0, 0x0808, 2.0f},   // held for longer
    };
    for (const auto& c : cases) {
        put_text(texts, c.text);
        const std::uint32_t params = 0x80450000;
        put_u32(params + ps::entry_params::text, texts);
        put_f32(params + ps::entry_params::time, c.time);
        put_u32(params + ps::entry_params::scale_word, c.scale);
        held = c.held;
        const std::uint32_t entry = make(0);
        handle(entry_handler, entry, 1, params);
        EXPECT_EQ(f32_at(params + ps::entry_params::time), c.expected) << c.text;
        // Fade-in is a quarter of the entry time, at most 0.75, and message 2 sets the timer to
        // what remains: an entry time of 4.0 gives a fade of 0.75 and a timer of 3.25.
        const float fade = std::min(c.expected * 0.25f, 0.75f);
        EXPECT_EQ(f32_at(local(entry) + ps::entry_local::fade_in), fade);
        handle(entry_handler, entry, 2);
        EXPECT_EQ(f32_at(entry + ob::timer), c.expected - fade);
        // The entry's first column holds the whole text, since these texts have no tabs.
        EXPECT_EQ(column_texts(u32_at(local(entry) + ps::entry_local::columns))[0], c.text);
    }
}

// At tween rate 0.5 a 0.25 step leaves the opacity strictly between 0 and 1. Message 12 sends 27
// once, and 27 sets the timer to 0.5 and starts the fade-out. The next message 12 sends 3, and
// message 3 answers 1.
TEST_F(EntryPageTest, AnEntryFadesInThenOutAndGoes) {
    put_f32(game::tween::one::default_rate, 0.5f);
    put_text(texts, "entry");
    const std::uint32_t params = 0x80450000;
    put_u32(params + ps::entry_params::text, texts);
    put_f32(params + ps::entry_params::time, 2.0f);
    const std::uint32_t entry = make(0);
    handle(entry_handler, entry, 1, params);
    handle(entry_handler, entry, 2);
    put_f32(dt, 0.25f);
    handle(entry_handler, entry, 5, dt);
    const float rising = f32_at(entry + ob::opacity);
    EXPECT_GT(rising, 0.0f);
    EXPECT_LT(rising, 1.0f);
    handle(entry_handler, entry, 12);
    EXPECT_EQ(of_number(27).size(), 1u);
    handle(entry_handler, entry, 27);
    EXPECT_EQ(f32_at(entry + ob::timer), 0.5f);
    handle(entry_handler, entry, 5, dt);
    EXPECT_LT(f32_at(entry + ob::opacity), 1.0f);
    handle(entry_handler, entry, 12);
    EXPECT_EQ(of_number(3).size(), 1u) << "the fade-out ends in closing";
    EXPECT_EQ(handle(entry_handler, entry, 3), 1u);
}

// The heading is a child of a page at y 100, 200 tall. Message 1 takes the text itself and splits
// it at tabs like the page rows, and message 2 sets the timer to 1.25. The first draw, before
// arrival, draws no boxes; after message 27, one step of 2 at rate 1 brings the underline and
// opacity to 1.
TEST_F(EntryPageTest, TheHeadingRisesAboveThePageAndGetsItsUnderlineOnArrival) {
    put_f32(game::tween::one::default_rate, 1.0f);
    put_f32(0x800F679C, 1.25f);
    put_f32(0x800F67A0, 0.1f);
    put_f32(0x800F67A4, 1.0f);
    put_f32(0x800F67A8, 0.25f);
    put_f32(0x800F67AC, 0.5f);
    put_f32(0x801149E8, 2.0f);
    put_f32(0x801149EC, 1.0f);
    std::vector<std::vector<float>> boxes;
    // Records each fade rectangle's four floats, its second argument as an offset from 0x800F6700,
    // and its third argument reinterpreted as a float.
    fake(game::ui_draw_fade_rect, [&](std::uint8_t* r, MipsContext* c) {
        std::vector<float> box;
        for (std::uint32_t i = 0; i < 4; ++i) box.push_back(vexo::load_f32(r, vexo::arg_u32(c, 0) + 4 * i));
        box.push_back(static_cast<float>(vexo::arg_u32(c, 1) - 0x800F6700));
        box.push_back(std::bit_cast<float>(vexo::arg_u32(c, 2)));
        boxes.push_back(box);
    });
    const std::uint32_t page = make(0);
    put_f32(page + ob::y, 100.0f);
    put_f32(page + ob::h, 200.0f);
    const std::uint32_t heading = make(0);
    attach(page, heading);
    put_f32(heading + ob::y, 50.0f);
    put_f32(heading + ob::h, 40.0f);
    put_f32(heading + ob::eff_opacity, 0.5f);
    put_text(texts, "Title\tRight");
    handle(heading_handler, heading, 1, texts);
    const std::uint32_t first = u32_at(local(heading) + ps::heading_local::columns);
    EXPECT_EQ(column_texts(first), (std::vector<std::string>{"Title", "Right", ""}));
    handle(heading_handler, heading, 2);
    EXPECT_EQ(f32_at(heading + ob::timer), 1.25f);

    handle(heading_handler, heading, 7);
    EXPECT_EQ(f32_at(first + ob::y), 70.0f) << "placed half way down its free height";
    handle(heading_handler, heading, 27);
    put_f32(dt, 2.0f);
    handle(heading_handler, heading, 5, dt);
    EXPECT_EQ(f32_at(local(heading) + ps::heading_local::underline), 1.0f) << "grown and limited on arrival";
    EXPECT_EQ(f32_at(heading + ob::opacity), 1.0f);
    EXPECT_TRUE(boxes.empty());

    const std::uint32_t second = field(first, ob::link_a4);
    put_f32(second + ob::x, 5.0f);
    put_f32(second + ob::w, 30.0f);
    put_f32(second + ob::h, 8.0f);
    handle(heading_handler, heading, 7);
    // After arrival the first column sits a quarter page above the page: 100 - 200 / 4 = 50. The
    // second box spans the second column's x 5 and width 30 times the underline 1.0, 1 tall at y
    // 58, the risen top 50 plus the column height 8, at the heading's opacity 0.5. The first box
    // is that box shifted by 2 and 1, the values stored at 0x801149E8 and 0x801149EC.
    EXPECT_EQ(f32_at(first + ob::y), 50.0f) << "risen to a quarter page above the page";
    EXPECT_EQ(boxes, (std::vector<std::vector<float>>{{7.0f, 59.0f, 30.0f, 1.0f, 0x28, 0.5f},
                                                      {5.0f, 58.0f, 30.0f, 1.0f, 0x24, 0.5f}}));
}

}  // namespace
}  // namespace page_kinds_test
