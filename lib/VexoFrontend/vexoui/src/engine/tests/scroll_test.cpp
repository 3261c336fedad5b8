/*
 * Exercises scroll containers: a 200x100 absolute box with a 2 px border holding 50 px rows. The
 * tests check when scrollbars appear, how a bar narrows the client area, how scroll_top is
 * clamped, and how wheel, slider and track input, scroll_into_view and smooth scrolling over
 * frames move it. Every Page is built from kScrollSheet plus rows(n).
 */
#include <gtest/gtest.h>

#include "fixed_measurer.hpp"

namespace vexoui::engine {
namespace {

using testing::Page;

// Border-box sizing makes the client area 200 - 2 x 2 = 196 by 96. The vertical bar is 12 wide and
// its arrows have zero height, so the slider track is the full 96 px.
constexpr const char* kScrollSheet = R"(
    div { display: block; }
    * { box-sizing: border-box; }
    scrollbarvertical { width: 12px; }
    scrollbarhorizontal { height: 12px; }
    scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc { height: 0; }
    #box { position: absolute; left: 10px; top: 20px; width: 200px; height: 100px; overflow-y: auto; border-width: 2px; }
    .row { height: 50px; }
)";

// Rows get ids r0, r1, ... so the tests can fetch them with get.
std::string rows(int count) {
    std::string markup = "<div id='box'>";
    for (int i = 0; i < count; ++i) markup += "<div class='row' id='r" + std::to_string(i) + "'></div>";
    return markup + "</div>";
}

// Returns null when the box has no vertical bar, which is how the tests check whether a bar
// exists.
Element* vertical_bar(Element& e) { return e.find_child_by_tag("scrollbarvertical"); }

TEST(Scrolling, ScrollbarsAppearOnlyOnOverflow) {
    Page fits(kScrollSheet, rows(1));
    EXPECT_EQ(vertical_bar(fits.get("box")), nullptr);
    // One 50 px row fits in 96 px, so there is no bar and the full 196 px width is kept.
    EXPECT_FLOAT_EQ(fits.get("box").client_width(), 196);

    Page page(kScrollSheet, rows(6));
    Element& box = page.get("box");
    Element* bar = vertical_bar(box);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->is_dom_child());
    EXPECT_EQ(box.child_count(), 6u);
    // Six rows give 300 px of content in a 96 px view, so the 12 px bar leaves 196 - 12 = 184.
    EXPECT_FLOAT_EQ(box.client_width(), 184);
    EXPECT_FLOAT_EQ(box.client_height(), 96);
    EXPECT_FLOAT_EQ(box.scroll_height(), 300);
    EXPECT_FLOAT_EQ(page.get("r0").box().width, 184);  // content narrowed by the bar
    EXPECT_FLOAT_EQ(bar->absolute_left(), 10 + 200 - 2 - 12);

    Element& slider = *bar->find_child_by_tag("sliderbar");
    // Slider length is track times view over content: 96 x 96 / 300 = 30.72.
    EXPECT_FLOAT_EQ(slider.box().height, 96.f * 96 / 300);
    box.set_scroll_top(1000);
    // Clamped to scroll_height - client_height = 300 - 96 = 204.
    EXPECT_FLOAT_EQ(box.scroll_top(), 204);
    EXPECT_FLOAT_EQ(slider.box().y + slider.box().height, 96);
    EXPECT_FLOAT_EQ(bar->absolute_top(), 22);  // bars do not scroll with the content
    // Scrolling shifts absolute positions (22 + 50 - 204), but offset_top stays 52: the 2 px
    // border plus one row.
    EXPECT_FLOAT_EQ(page.get("r1").absolute_top(), 22 + 50 - 204);
    EXPECT_FLOAT_EQ(page.get("r1").offset_top(), 52);

    for (int i = 2; i < 6; ++i)
        page.get("r" + std::to_string(i)).set_property(PropertyId::Display, Property::make_keyword(kw::DisplayNone));
    page.update();
    EXPECT_NE(vertical_bar(box), nullptr);
    // The rows left are only re-laid out on update; the old 204 is then re-clamped against the new
    // content height.
    EXPECT_FLOAT_EQ(box.scroll_top(), 4);  // 100 px of rows in a 96 px view
    page.get("r1").set_property(PropertyId::Display, Property::make_keyword(kw::DisplayNone));
    page.update();
    // One row fits again, so the bar is removed and the scroll resets to 0.
    EXPECT_EQ(vertical_bar(box), nullptr);
    EXPECT_FLOAT_EQ(box.scroll_top(), 0);
}

TEST(Scrolling, OverflowScrollAlwaysHasItsBar) {
    Page page(std::string(kScrollSheet) + "#box { overflow-y: scroll; }", rows(1));
    EXPECT_NE(vertical_bar(page.get("box")), nullptr);
}

TEST(Scrolling, WheelScrollsTheNearestScrollableAncestor) {
    Page page(kScrollSheet, rows(6));
    Element& box = page.get("box");
    // The pointer must be over the box before wheeling. Two wheel units move 80 px here, and a
    // large negative delta clamps at 0.
    page.context.process_mouse_move(50, 50, 0);
    page.context.process_mouse_wheel(2, 0);
    EXPECT_FLOAT_EQ(box.scroll_top(), 80);
    page.context.process_mouse_wheel(-5, 0);
    EXPECT_FLOAT_EQ(box.scroll_top(), 0);

    // Stopping propagation of mousescroll at the box keeps the wheel from scrolling it.
    box.add_event_listener("mousescroll", [](Event& e) { e.stop_propagation(); });
    page.context.process_mouse_wheel(1, 0);
    EXPECT_FLOAT_EQ(box.scroll_top(), 0);
}

TEST(Scrolling, DraggingTheSliderbarAndPagingOnTheTrack) {
    Page page(kScrollSheet, rows(6));
    Element& box = page.get("box");
    Element& slider = *vertical_bar(box)->find_child_by_tag("sliderbar");
    float x = slider.absolute_left() + 6, y = slider.absolute_top() + 5;
    page.context.process_mouse_move(x, y, 0);
    ASSERT_EQ(page.context.hover_element(), &slider);
    page.context.process_mouse_button_down(0, 0);
    page.context.process_mouse_move(x, y + 10, 0);
    // The slider can travel 96 minus its length, so a 10 px drag maps to 10 x 204 / room of
    // content.
    float room = 96 - slider.box().height;
    EXPECT_NEAR(box.scroll_top(), 10 * 204 / room, 1e-3);
    page.context.process_mouse_button_up(0, 0);

    // Pressing the track at y 117, below the slider and inside the 22..118 view, pages down by one
    // client height, 96.
    page.context.process_mouse_move(x, 22 + 95, 0);
    page.context.process_mouse_button_down(0, 0);
    EXPECT_NEAR(box.scroll_top(), 10 * 204 / room + 96, 1e-3);
}

// r1 (50..100) is brought down only until its bottom meets the view's. r4 (200..250) likewise
// gives 154. r3 (150..200) is then above the view, so its top goes to the top.
TEST(Scrolling, ScrollIntoViewMovesTheLeast) {
    Page page(kScrollSheet, rows(6));
    Element& box = page.get("box");
    page.context.scroll_into_view(page.get("r1"), ScrollBehavior::Instant);
    EXPECT_FLOAT_EQ(box.scroll_top(), 4);  // its bottom at 100 meets the 96 px view's bottom
    page.context.scroll_into_view(page.get("r0"), ScrollBehavior::Instant);
    EXPECT_FLOAT_EQ(box.scroll_top(), 0);
    page.context.scroll_into_view(page.get("r0"), ScrollBehavior::Instant);
    EXPECT_FLOAT_EQ(box.scroll_top(), 0);
    page.context.scroll_into_view(page.get("r4"), ScrollBehavior::Instant);
    EXPECT_FLOAT_EQ(box.scroll_top(), 250 - 96);
    page.context.scroll_into_view(page.get("r3"), ScrollBehavior::Instant);
    EXPECT_FLOAT_EQ(box.scroll_top(), 150);
}

TEST(Scrolling, SmoothScrollingArrivesOverFrames) {
    Page page(kScrollSheet, rows(6));
    Element& box = page.get("box");
    page.context.scroll_into_view(page.get("r5"), ScrollBehavior::Smooth);
    EXPECT_FLOAT_EQ(box.scroll_top(), 0);
    page.update(0);  // a frame that takes no time moves nothing and keeps the scroll going
    EXPECT_FLOAT_EQ(box.scroll_top(), 0);
    page.update(1.f / 60);
    float first = box.scroll_top();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 204);
    int frames = 1;
    // The 600-frame cap turns a stuck animation into a failure instead of a hang; needing more
    // than 5 frames shows the scroll was not instant.
    while (box.scroll_top() != 204 && frames < 600) {
        page.update(1.f / 60);
        ++frames;
    }
    EXPECT_FLOAT_EQ(box.scroll_top(), 204);
    EXPECT_GT(frames, 5);
}

}  // namespace
}  // namespace vexoui::engine
