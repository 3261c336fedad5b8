// The outgoing screen transition: the root's fade and input block, the ghost swelling over the
// old focus, the markers on up to five items, the saved state and end message when the time is
// up, the plain form that saves nothing, the markers' glide, and the saved block on an
// exhausted heap.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"
#include "vexo/native_args.hpp"

namespace transition_out_test {
namespace {

namespace ob = game::uiobj;

// Parameter block for message 1. start clears 168 bytes, the same size as the local data saved at
// the end.
constexpr std::uint32_t block = 0x80380000;
constexpr std::uint32_t elapsed = 0x80380100;
constexpr std::uint32_t wrapped = 0x80380110;
// Word that receives the saved block at message 12. The incoming test reads the same word.
constexpr std::uint32_t saved_word = 0x801029B4;

struct Rect {
    float x, y, w, h;
    bool operator==(const Rect&) const = default;
};

class TransitionOutTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_f32(0x800F586C, 0.5f);
        put_f32(0x800F5870, 1.0f);
        put_f32(0x800F5874, 0.5f);
        put_f32(0x800F5878, 0.25f);
        put_f64(0x800F5880, 1.0);
        put_f32(0x800F5888, 1.0f);
        put_f32(0x800F588C, 1.0f);
        put_f32(0x800F5890, 0.5f);
        put_f32(0x800F5894, 0.3f);
        // Three colour bytes. The ghost's third colour byte is later checked as 9.
        put_bytes(0x801029FC, std::vector<std::uint8_t>{7, 8, 9});
        // Checks the range asked for, 3450 to 3454, and returns 3452, the image the ghost is
        // expected to show.
        fake(game::rand_range, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 3450u);
            EXPECT_EQ(vexo::arg_u32(c, 1), 3454u);
            vexo::return_s32(c, 3452);
        });
        // Reads frames at each call, so a test can change the frame count before starting.
        fake(game::gfx2d_image_header_short, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, frames); });
        // Records each draw and whether the object was visible at that moment. The ghost test uses
        // this to see the ghost shown only for its own draw.
        fake(game::obj_draw, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t o = vexo::arg_u32(c, 0);
            drawn.push_back(o);
            visible_when_drawn.push_back((u32_at(o + ob::state) & ob::state_visible) != 0);
        });
        // Records objects marked removed. The end must remove the transition alone.
        fake(game::ui_obj_mark_removed, [this](std::uint8_t*, MipsContext* c) { removed.push_back(vexo::arg_u32(c, 0)); });
        root = make(1);
        put_f32(root + ob::opacity, 1.0f);
        put_f32(root + ob::brightness, 1.0f);
        // Ids 10, 11, 13, 14, 15 leave 12 missing and place 15 outside the five searched. Each
        // item's rectangle is id, 2 × id, 4, 2, so id 10 sits at 10, 20.
        for (std::uint32_t id : {10u, 11u, 13u, 14u, 15u}) {
            const std::uint32_t item = make(id);
            attach(root, item);
            put_rect(item, {float(id), 2.0f * id, 4, 2});
            items.push_back(item);
        }
        focus = items[0];
        // The focus starts at 0.8 to show it fades along with the root.
        put_f32(focus + ob::opacity, 0.8f);
        t = make(0);
        attach(root, t);
        // A second transition object lets the ghost test start again with fresh local data.
        second_t = make(0);
        attach(root, second_t);
        // Left unattached here. The marker test attaches it to an item.
        marker_obj = make(0);
        for (int i = 0; i < 5; ++i) spares.push_back(make(0));
        // Objects are made above: `make` itself creates through the routine faked here.
        fake(game::ui_obj_create_handler, [this](std::uint8_t*, MipsContext* c) {
            // Every marker must be created with this handler address.
            EXPECT_EQ(vexo::arg_u32(c, 1), 0x0041EE94u);
            const std::uint32_t r = vexo::arg_u32(c, 2);
            marker_rects.push_back({f32_at(r), f32_at(r + 4), f32_at(r + 8), f32_at(r + 12)});
            // Hands out the spares in turn, wrapping after five.
            const std::uint32_t m = spares.at((marker_rects.size() - 1) % spares.size());
            vexo::return_s32(c, static_cast<std::int32_t>(m));
        });

    }

    void put_rect(std::uint32_t obj, Rect r) {
        put_f32(obj + ob::x, r.x);
        put_f32(obj + ob::y, r.y);
        put_f32(obj + ob::w, r.w);
        put_f32(obj + ob::h, r.h);
    }
    Rect rect_at(std::uint32_t a) { return {f32_at(a), f32_at(a + 4), f32_at(a + 8), f32_at(a + 12)}; }

    // A nonzero plain selects the plain form. with_focus 0 stores no focus object.
    void start(std::uint32_t plain, std::uint32_t with_focus = 1) {
        for (std::uint32_t off = 0; off < 168; off += 4) put_u32(block + off, 0);
        put_f32(block + 0x00, 2.0f);
        put_u32(block + 0x0C, plain);
        put_u32(block + 0x10, with_focus != 0 ? focus : 0);
        // The id search starts at 10, so ids 10 to 14 are tried.
        put_u32(block + 0x1C, 10);
        put_u32(block + 0x20, 7);
        // 30 is the message number the end must send to the root.
        put_u32(block + 0x9C, 30);
        handle(1, block);
        handle(2);
        data = u32_at(t + ob::local_data);
    }
    void handle(std::uint32_t msg, std::uint32_t param = 0) {
        call(game::ui_transition_out_handler, {t, msg, param, 0});
        EXPECT_EQ(v0(), 0u);
    }
    // Stores dt and delivers it with message 5.
    void tick(float dt) {
        put_f32(elapsed, dt);
        handle(5, elapsed);
    }

    // Frame count the image header fake reports.
    std::int32_t frames = 4;
    std::uint32_t root = 0, focus = 0, t = 0, data = 0, second_t = 0, marker_obj = 0;
    std::vector<std::uint32_t> spares;
    std::vector<std::uint32_t> items, drawn, removed;
    std::vector<bool> visible_when_drawn;
    std::vector<Rect> marker_rects;
};

TEST_F(TransitionOutTest, TheClosingScreenFadesOutWithinItsLimitsAndTakesNoMoreInput) {
    start(0);
    // The timer holds the 2.0 duration from the block.
    EXPECT_FLOAT_EQ(f32_at(t + ob::timer), 2.0f);
    EXPECT_EQ(u32_at(root + ob::forward), t);
    EXPECT_NE(u32_at(root + ob::state) & ob::state_input_blocked, 0u);
    tick(0.5f);
    // After 0.5 of 2.0, the opacity is 1 - 0.25 = 0.75. The focus drops from 0.8 by 0.4 × 0.5.
    EXPECT_FLOAT_EQ(f32_at(root + ob::opacity), 0.75f);
    EXPECT_FLOAT_EQ(f32_at(root + ob::brightness), 0.875f);
    EXPECT_FLOAT_EQ(f32_at(focus + ob::opacity), 0.8f - 0.4f * 0.5f) << "the old focus fades with it";
    // A tick far past the duration leaves both values at 0, not below.
    tick(10.0f);
    EXPECT_FLOAT_EQ(f32_at(root + ob::opacity), 0.0f);
    EXPECT_FLOAT_EQ(f32_at(root + ob::brightness), 0.0f);
    put_u32(wrapped, 7);
    handle(13, wrapped);
    EXPECT_FLOAT_EQ(f32_at(root + ob::eff_opacity), 0.3f) << "the root draws at its fixed opacity";
}

TEST_F(TransitionOutTest, AGhostSwellsOverTheOldFocusAndIsDrawnUnderItOnce) {
    start(0);
    // The ghost's pointer is kept at data + 0x24, and the ghost is a child of the transition.
    const std::uint32_t ghost = u32_at(data + 0x24);
    ASSERT_NE(ghost, 0u);
    EXPECT_EQ(u32_at(ghost + ob::parent), t);
    EXPECT_EQ(u16_at(ghost + ob::image), 3452);
    EXPECT_FLOAT_EQ(f32_at(ghost + ob::image_speed), 2.0f) << "four frames once over the 2.0 of the transition";
    EXPECT_EQ(u32_at(0x801029B8), 3452u);
    EXPECT_EQ(u8_at(ghost + ob::colour + 2), 9);
    // The ghost's rectangle at data + 0x28 starts as the focus rectangle 10, 20, 4, 2.
    EXPECT_EQ(rect_at(data + 0x28), (Rect{10, 20, 4, 2}));
    tick(1.0f);  // grows by 1 x 1 and 0.25 x 1, half of each to the left and up
    // w 4 + 1 = 5 and h 2 + 0.25 = 2.25. x moves back 0.5 and y moves back 0.125.
    EXPECT_EQ(rect_at(data + 0x28), (Rect{9.5f, 19.875f, 5, 2.25f}));
    // Message 7 draws the ghost, then the focus, and copies the grown rectangle onto the ghost.
    handle(7);
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{ghost, focus}));
    EXPECT_EQ(visible_when_drawn[0], true);
    EXPECT_EQ(u32_at(ghost + ob::state) & ob::state_visible, 0u) << "hidden again from the tree's drawing";
    EXPECT_EQ(rect_at(ghost + ob::x), (Rect{9.5f, 19.875f, 5, 2.25f}));

    frames = 0;
    // Uses the second transition so the restart gets its own local data.
    t = second_t;
    start(0);
    EXPECT_FLOAT_EQ(f32_at(u32_at(data + 0x24) + ob::image_speed), 0.5f) << "fewer than two frames count as one";
}

TEST_F(TransitionOutTest, UpToFiveItemIdsAreMarkedAndOnlyFoundItemsGetMarkers) {
    start(0);
    // Ids 10..14 are searched: 12 is missing and 15 is beyond the five.
    EXPECT_EQ(marker_rects, (std::vector<Rect>{{10, 20, 4, 2}, {11, 22, 4, 2}, {13, 26, 4, 2}, {14, 28, 4, 2}}));
    // The count word reads 4. Slot 3 holds id 14, so found items are packed with no gap for 12.
    EXPECT_EQ(u32_at(data + 0x48 + 0x50), 4u);
    EXPECT_EQ(rect_at(data + 0x48 + 16 * 3), (Rect{14, 28, 4, 2}));
    // Id 15 gets no marker child; id 13 gets exactly one.
    EXPECT_TRUE(children(items[4]).empty());
    EXPECT_EQ(children(items[2]).size(), 1u);
}

TEST_F(TransitionOutTest, WhenTheTimeIsUpTheStateIsSavedTheEndMessageSentAndTheTransitionRemoved) {
    start(0);
    const std::uint32_t ghost = u32_at(data + 0x24);
    // This frame must reach saved + 0x44, the offset the incoming test reads as the ghost's frame.
    put_f32(ghost + ob::image_frame, 3.0f);
    handle(12);
    const std::uint32_t saved = u32_at(saved_word);
    ASSERT_NE(saved, 0u);
    EXPECT_FLOAT_EQ(f32_at(saved + 0x44), 3.0f);
    // All 168 bytes of local data are copied word for word.
    for (std::uint32_t off = 0; off < 168; off += 4) EXPECT_EQ(u32_at(saved + off), u32_at(data + off)) << off;
    EXPECT_EQ(u32_at(root + ob::forward), 0u);
    // The end message goes to the root exactly once, with zero parameters.
    EXPECT_EQ(of_number(30), (std::vector<object_tree_fixture::Message>{{root, 30, 0, 0}}));
    EXPECT_EQ(removed, std::vector<std::uint32_t>{t});
}

TEST_F(TransitionOutTest, APlainTransitionSavesNothingButAClearedBlock) {
    put_u32(saved_word, 0);
    start(1);
    // The plain form makes no ghost and no markers.
    EXPECT_EQ(u32_at(data + 0x24), 0u);
    EXPECT_TRUE(marker_rects.empty());
    put_u32(wrapped, 7);
    put_f32(root + ob::eff_opacity, 0.9f);
    handle(13, wrapped);
    // Unlike the fixed 0.3 of the normal form, message 13 leaves the drawn opacity as it was.
    EXPECT_FLOAT_EQ(f32_at(root + ob::eff_opacity), 0.9f);
    handle(12);
    const std::uint32_t saved = u32_at(saved_word);
    ASSERT_NE(saved, 0u);
    // Only zeros are saved.
    for (std::uint32_t off = 0; off < 168; off += 4) EXPECT_EQ(u32_at(saved + off), 0u) << off;
    EXPECT_EQ(removed, std::vector<std::uint32_t>{t});
}

TEST_F(TransitionOutTest, AMarkerGlidesItsBoxFromItsItemToTheRectangleItWasGiven) {
    put_f32(0x801258A0, 1.0f);
    const std::uint32_t item = items[1];
    // The item's box colour, which activating the marker must clear.
    put_u32(item + ob::box_colour, 0x11223344);
    const std::uint32_t marker = marker_obj;
    attach(item, marker);
    // The block doubles as the marker's target rectangle 100, 200, 40, 20.
    put_f32(block, 100);
    put_f32(block + 4, 200);
    put_f32(block + 8, 40);
    put_f32(block + 12, 20);
    auto send = [&](std::uint32_t msg, std::uint32_t param) {
        call(game::ui_transition_marker_handler, {marker, msg, param, 0});
        EXPECT_EQ(v0(), 0u);
    };
    send(1, block);
    send(2, 0);
    // Message 2 sets the marker's box alpha to 100 and clears the item's own colour.
    EXPECT_EQ(u8_at(marker + ob::box_alpha), 100);
    EXPECT_EQ(u32_at(item + ob::box_colour), 0u);
    send(7, 0);
    EXPECT_EQ(rect_at(marker + ob::x), (Rect{11, 22, 4, 2})) << "it starts on its item";
    put_f32(elapsed, 2.0f);
    // 2.0 elapsed carries the marker all the way from its item's rectangle to its target.
    send(5, elapsed);
    send(7, 0);
    EXPECT_EQ(rect_at(marker + ob::x), (Rect{100, 200, 40, 20})) << "and ends on its rectangle";
}

using TransitionOutDeathTest = TransitionOutTest;

// With heap_full, allocating the saved block at message 12 fails, and the process exits with code
// 1 and this text. The DeathTest suffix makes gtest run this suite before the others.
TEST_F(TransitionOutDeathTest, TheSavedBlockOnAnExhaustedHeapStopsWithTheHeapExhaustedMessage) {
    put_u32(saved_word, 0);
    start(0);
    heap_full = true;
    EXPECT_EXIT(handle(12), testing::ExitedWithCode(1), "ui_transition_out_handler: the game heap is exhausted");
}

}  // namespace
}  // namespace transition_out_test
