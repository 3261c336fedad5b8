// The text ticker: creation and its delay, the lines it lays out with images for the known
// tab sequences, the wrap to the first line, the cycle of asking the source, fading in and out
// and stopping, the partner that gives way, and the copy of the text on an exhausted heap.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"
#include "vexo/native_args.hpp"

namespace text_ticker_test {
namespace {

namespace ob = game::uiobj;

// Creation block passed with message 1: the source at +0, the partner's id 77 at +4, and the delay
// 4.0 at +8.
constexpr std::uint32_t block = 0x80380000;
// The word whose address goes with message 5; it holds the elapsed time of the tick.
constexpr std::uint32_t elapsed = 0x80380010;
constexpr std::uint32_t text_at = 0x80381000;
constexpr std::uint32_t source = 0x80382000;  // the source is only ever sent messages

// The float's bit pattern, used both as an integer call argument and as a stored word.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class TextTickerTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // The tab sequences that become images are placed at 0x800F5610 onward; the test lines show A
    // as frame 0, B as frame 1, CD as frame 3 and W as frame 8.
    void SetUp() override {
        ObjectTreeTest::SetUp();
        const char* markups[] = {"A", "B", "CD", "E", "F", "W"};
        const std::uint32_t at[] = {0x800F5610, 0x800F5614, 0x800F5618, 0x800F5620, 0x800F5628, 0x800F5630};
        for (int i = 0; i < 6; ++i) put_text(at[i], markups[i]);
        put_f32(0x800F56BC, 2.0f);   // fade-in rate
        put_f32(0x800F56C0, -4.0f);  // rate while fading
        put_f32(0x800F56C4, 1.0f);
        // Per the tests below, 0.05 and 0.07 are an image's width and height, 2.5 and 0.75 are the
        // timers for showing a line and fading it out, and 0.6 is the partner's opacity after a
        // stop.
        put_f32(0x800F56C8, 0.8f);
        put_f32(0x800F56CC, 0.05f);
        put_f32(0x800F56D0, 0.07f);
        put_f64(0x800F56D8, 3.0);
        put_f32(0x800F56E0, 2.5f);
        put_f32(0x800F56E4, 0.6f);
        put_f32(0x800F56E8, 0.75f);
        put_u32(0x800F56B8, bits(0.5f));
        partner = make(77);
        ticker = make(0);
        attach(partner, ticker);
        put_u32(block, source);
        put_u32(block + 4, 77);
        put_f32(block + 8, 4.0f);
        // Message 1 creates the ticker from the block and message 2 activates it; after that the
        // ticker's local data and its first child, the container of the line's runs, can be read.
        handle(1, block);
        handle(2);
        data = u32_at(ticker + ob::local_data);
        container = u32_at(ticker + ob::first_child);
    }

    // Writes s with a terminating zero byte.
    void put_text(std::uint32_t addr, const std::string& s) {
        for (std::size_t i = 0; i <= s.size(); ++i) put_u8(addr + static_cast<std::uint32_t>(i), i < s.size() ? s[i] : 0);
    }
    std::string text(std::uint32_t addr) {
        std::string s;
        for (std::uint8_t c; (c = u8_at(addr)) != 0; ++addr) s += static_cast<char>(c);
        return s;
    }
    // Sends msg with param to the ticker's handler and returns its v0.
    std::uint32_t handle(std::uint32_t msg, std::uint32_t param = 0) {
        call(game::ui_ticker_handler, {ticker, msg, param, 0});
        return v0();
    }
    // Message 5 carries a pointer to the elapsed time, not the value itself.
    void tick(float dt) {
        put_f32(elapsed, dt);
        handle(5, elapsed);
    }
    // Message 29 hands the ticker a text, which it copies.
    void set_text(const std::string& s) {
        put_text(text_at, s);
        handle(29, text_at);
    }
    // The current line: runs by their text, images as "[frame]".
    std::vector<std::string> line() {
        // A child with a nonzero image must use image 3360 and is shown by its frame; any other
        // child is a text run.
        std::vector<std::string> out;
        for (std::uint32_t c : children(container)) {
            if (u16_at(c + ob::image) != 0) {
                EXPECT_EQ(u16_at(c + ob::image), 3360);
                out.push_back("[" + std::to_string(static_cast<int>(f32_at(c + ob::image_frame))) + "]");
            } else {
                out.push_back(text(u32_at(c + ob::text)));
            }
        }
        return out;
    }
    bool visible() { return (u32_at(ticker + ob::state) & ob::state_visible) != 0; }

    std::uint32_t partner = 0, ticker = 0, data = 0, container = 0;
};

using Line = std::vector<std::string>;

// The creation values come from the block, and the timer starts at its delay of 4.0.
TEST_F(TextTickerTest, CreationAndActivationSetUpAnInvisibleTickerWaitingForItsDelay) {
    EXPECT_EQ(u32_at(ticker + ob::text_style), 6u);
    EXPECT_EQ(u32_at(ticker + ob::style) & 0x400000, 0x400000u);
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::rel_w), 0.9f);
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::rel_h), 0.1f);
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::rel_x), 0.5f);
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::rel_y), 0.5f);
    EXPECT_FALSE(visible());
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::timer), 4.0f);
    EXPECT_EQ(u32_at(data + 0x24), partner) << "found by its id";
    ASSERT_NE(container, 0u);
    EXPECT_EQ(u32_at(container + ob::style) & 0x40C, 0x40Cu);
    // Message 6 returns 1 while the ticker is invisible, yet it still copies the partner's rel_y,
    // as the next check shows.
    EXPECT_EQ(handle(6), 1u) << "the layout is skipped while invisible";
    put_f32(partner + ob::rel_y, 0.3f);
    handle(6);
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::rel_y), 0.3f) << "the ticker takes the partner's place";
}

TEST_F(TextTickerTest, TheCreatorReplacesOnlyANegativeDelay) {
    std::vector<float> delays;
    // The creator passes the handler 0x0041B3FC and a block of source, number and delay, and
    // returns whatever the create call answers.
    fake(game::ui_obj_create_handler, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), 0x0041B3FCu);
        EXPECT_EQ(u32_at(vexo::arg_u32(c, 2)), source);
        EXPECT_EQ(u32_at(vexo::arg_u32(c, 2) + 4), 12u);
        delays.push_back(f32_at(vexo::arg_u32(c, 2) + 8));
        vexo::return_s32(c, 0x1234);
    });
    // A negative delay is replaced by this 6.0, while 0 and positive delays pass through
    // unchanged.
    put_f32(0x800F5704, 6.0f);
    for (float d : {-1.0f, 0.0f, 2.0f}) {
        call(game::ui_ticker_create, {5, source, 12, bits(d)});
        EXPECT_EQ(v0(), 0x1234u);
    }
    EXPECT_EQ(delays, (std::vector<float>{6.0f, 0.0f, 2.0f}));
}

TEST_F(TextTickerTest, LinesShowOneAtATimeWithImagesForKnownSequencesAndWrapToTheFirst) {
    // The tab sequences \tA, \tW, \tCD and \tB become images; \tZ is not one of them, so its tab
    // is dropped and "Zxy" is kept as text.
    set_text("ab\tAcd\tZxy\tW\nsecond\n\nthird \tCD\tB");
    EXPECT_TRUE(visible());
    EXPECT_EQ(of_number(27).size(), 1u) << "the first line is asked for";
    // data + 0x14 holds the copy's block, and data + 0x1C is the reading position in that copy.
    EXPECT_NE(u32_at(data + 0x14), 0u);
    EXPECT_NE(u32_at(data + 0x1C), text_at) << "the ticker works on its own copy";
    handle(27);
    EXPECT_EQ(line(), (Line{"ab", "[0]", "cd", "Zxy", "[8]"})) << "an unknown sequence is dropped with its tab";
    const std::vector<std::uint32_t> first = children(container);
    EXPECT_NEAR(f32_at(first[4] + ob::rel_w), 0.15f, 1e-6f) << "the wide frame";
    EXPECT_FLOAT_EQ(f32_at(first[1] + ob::rel_w), 0.05f);
    EXPECT_FLOAT_EQ(f32_at(first[1] + ob::rel_h), 0.07f);
    EXPECT_EQ(u32_at(first[1] + ob::style) & 0x2024, 0x2024u);
    EXPECT_EQ(u32_at(first[0] + ob::style), 0x24u);
    // Showing a line sets the timer to 2.5.
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::timer), 2.5f);
    handle(27);
    EXPECT_EQ(line(), (Line{"second"}));
    handle(27);
    EXPECT_EQ(line(), (Line{"third ", "[3]", "[1]"})) << "two newlines give no empty line";
    handle(27);
    EXPECT_EQ(line(), (Line{"ab", "[0]", "cd", "Zxy", "[8]"})) << "after the last line, the first";
}

// Each newline in "\n\n" yields an empty line; a tab with nothing after it adds no run, and the
// position is left on the copy's final zero byte.
TEST_F(TextTickerTest, ATextOfNewlinesGivesEmptyLinesAndATrailingTabIsDropped) {
    set_text("\n\n");
    handle(27);
    EXPECT_TRUE(line().empty());
    handle(27);
    EXPECT_TRUE(line().empty());
    set_text("ab\t");
    handle(27);
    EXPECT_EQ(line(), (Line{"ab"}));
    EXPECT_EQ(u8_at(u32_at(data + 0x1C)), 0) << "the line ends at the end of the text";
}

TEST_F(TextTickerTest, TheTickerAsksItsSourceFadesEachLineAndStopsOnMessageThirty) {
    // Message 24 asks the source for a text, passing a word to fill in; an answer of 0 sends no
    // message 29.
    on_message = [&](const object_tree_fixture::Message& m) {
        if (m.msg == 24) put_u32(m.param, 0);
    };
    handle(12);
    ASSERT_EQ(of_number(24).size(), 1u);
    EXPECT_EQ(of_number(24)[0].obj, source);
    EXPECT_TRUE(of_number(29).empty()) << "a source answering 0 leaves the ticker waiting";

    on_message = [&](const object_tree_fixture::Message& m) {
        if (m.msg == 24) put_u32(m.param, text_at);
    };
    put_text(text_at, "one\ntwo");
    handle(12);
    ASSERT_EQ(of_number(29).size(), 1u);
    EXPECT_EQ(of_number(29)[0].obj, ticker);
    EXPECT_EQ(of_number(29)[0].param, text_at);
    handle(29, text_at);
    handle(27);
    put_f32(partner + ob::opacity, 0.5f);
    // At a fade-in rate of 2.0, a tick of 0.25 raises opacity from 0 to 0.5.
    tick(0.25f);
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::opacity), 0.5f);
    EXPECT_FLOAT_EQ(f32_at(partner + ob::opacity), 0.25f) << "the partner fades as the ticker shows";
    tick(1.0f);
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::opacity), 1.0f) << "held at the ceiling";
    EXPECT_FLOAT_EQ(f32_at(partner + ob::opacity), 0.0f);

    const std::size_t asked = of_number(27).size();
    // Message 12 while a line is shown starts its fade-out with a timer of 0.75; at a rate of
    // -4.0, a tick of 0.125 takes opacity from 1.0 to 0.5.
    handle(12);
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::timer), 0.75f) << "the line fades out";
    tick(0.125f);
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::opacity), 0.5f);
    EXPECT_EQ(of_number(27).size(), asked);
    handle(12);
    EXPECT_EQ(of_number(27).size(), asked + 1) << "then the next line";

    // Message 30 hides the ticker, sets the partner's opacity to 0.6, and resets the timer to the
    // creation delay of 4.0.
    handle(30);
    EXPECT_FALSE(visible());
    EXPECT_FLOAT_EQ(f32_at(partner + ob::opacity), 0.6f);
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::timer), 4.0f);
    const float opacity = f32_at(ticker + ob::opacity);
    tick(1.0f);
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::opacity), opacity) << "no fading once stopped";
    put_f32(ticker + ob::timer, 0.0f);
    handle(30);
    EXPECT_FLOAT_EQ(f32_at(ticker + ob::timer), 4.0f) << "a stop re-arms the timer even when inactive";
}

TEST_F(TextTickerTest, EachNewTextAndTheDestructionFreeTheOldCopy) {
    set_text("first");
    // The copy's block begins with a pointer to its text; a new text frees the previous block, and
    // message 4 frees the current one.
    const std::uint32_t copy = u32_at(data + 0x14);
    set_text("second");
    EXPECT_EQ(live_blocks.count(copy), 0u);
    const std::uint32_t second = u32_at(data + 0x14);
    EXPECT_EQ(text(u32_at(second)), "second");
    handle(4);
    EXPECT_EQ(live_blocks.count(second), 0u);
}

using TextTickerDeathTest = TextTickerTest;

TEST_F(TextTickerDeathTest, ATextCopyOnAnExhaustedHeapStopsWithTheHeapExhaustedMessage) {
    // With heap_full set, copying the text on message 29 exits with code 1 and the heap-exhausted
    // message.
    heap_full = true;
    put_text(text_at, "hello");
    EXPECT_EXIT(handle(29, text_at), testing::ExitedWithCode(1), "ui_ticker_handler: the game heap is exhausted");
}

}  // namespace
}  // namespace text_ticker_test
