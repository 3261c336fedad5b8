/*
 * Checks block, inline, positioned and flex layout against hand-computed border boxes. Each test
 * builds a testing::Page from a style sheet and markup and reads the result after layout. The
 * page's fixed text measurer advances half the font size per character. rect and expect_rect read
 * an element's absolute position and box size. The viewport is 800 x 600, as the auto widths and
 * percentage heights below show, and flex alignment runs as a parameterised suite over FlexCase
 * rows.
 */
#include <gtest/gtest.h>

#include "fixed_measurer.hpp"

namespace vexoui::engine {
namespace {

using testing::Page;

// Border box in document coordinates.
struct Rect {
    float x, y, w, h;
};
// x and y include every ancestor's offset; width and height are those of the border box.
Rect rect(const Element& e) { return {e.absolute_left(), e.absolute_top(), e.box().width, e.box().height}; }
void expect_rect(const Element& e, Rect r) {
    Rect got = rect(e);
    // Each message names the element that failed by its id.
    EXPECT_FLOAT_EQ(got.x, r.x) << e.id();
    EXPECT_FLOAT_EQ(got.y, r.y) << e.id();
    EXPECT_FLOAT_EQ(got.w, r.w) << e.id();
    EXPECT_FLOAT_EQ(got.h, r.h) << e.id();
}

// Border-box sizing makes width and height include padding and border, which most expected boxes
// below assume.
constexpr const char* kBase = "div, p { display: block; } * { box-sizing: border-box; } ";

TEST(Layout, BlocksStackAndAutoMarginsCentre) {
    Page page(std::string(kBase) + R"(
        #a { height: 50px; margin: 10px; }
        #b { width: 200px; height: 20px; margin: 0 auto; padding: 5px; border-width: 2px; }
        #c { width: 50%; height: 10%; margin-left: auto; }
    )",
              "<div id='a'></div><div id='b'></div><div id='c'></div>");
    // a has an auto width of 800 - 2 x 10 = 780 at (10, 10). b is 200 wide and centred at (800 -
    // 200) / 2 = 300, with y 70 after a's 50 px and both 10 px margins. c is 50% of 800, pushed to
    // x 400 by its auto left margin, and 10% of the 600 px height is 60.
    expect_rect(page.get("a"), {10, 10, 780, 50});
    expect_rect(page.get("b"), {300, 70, 200, 20});
    expect_rect(page.get("c"), {400, 90, 400, 60});
}

TEST(Layout, ContentBoxAddsPaddingAndBorderAndMinMaxClamp) {
    Page page(R"(
        div { display: block; }
        #a { box-sizing: content-box; width: 100px; height: 10px; padding: 10px; border-width: 1px; }
        #b { width: 1000px; max-width: 300px; height: 5px; min-height: 40px; }
        #c { width: 10px; min-width: 60px; max-height: 15px; }
        #c > div { height: 100px; }
    )",
              "<div id='a'></div><div id='b'></div><div id='c'><div></div></div>");
    // For a, content-box adds 2 x 10 padding and 2 x 1 border: 100 + 22 = 122 and 10 + 22 = 32.
    // For b, max-width beats width and min-height beats height. For c, min-width raises 10 to 60,
    // max-height cuts the 100 px child to 15, and c starts at 32 + 40 = 72.
    expect_rect(page.get("a"), {0, 0, 122, 32});
    expect_rect(page.get("b"), {0, 32, 300, 40});
    expect_rect(page.get("c"), {0, 72, 60, 15});
}

TEST(Layout, TextWrapsIntoLineBoxesAndAligns) {
    Page page(std::string(kBase) + R"(
        #p { width: 100px; font-size: 20px; text-align: right; }
        #n { width: 30px; white-space: nowrap; }
    )",
              "<p id='p'>aaaa bbbb cc</p><p id='n'>one two</p>");
    const auto& lines = page.get("p").child(0)->text_lines();
    ASSERT_EQ(lines.size(), 2u);  // 10 px per letter: "aaaa bbbb" is 90 px, " cc" would overflow
    EXPECT_EQ(lines[0].text, "aaaa bbbb");
    // Right alignment puts the 90 px line at 100 - 90 = 10 and the 20 px "cc" at 80; the space at
    // the break is dropped, and two 20 px lines make a height of 40.
    EXPECT_FLOAT_EQ(lines[0].x, 10);
    EXPECT_EQ(lines[1].text, "cc");
    EXPECT_FLOAT_EQ(lines[1].x, 80);
    EXPECT_FLOAT_EQ(lines[1].y, 20);
    EXPECT_FLOAT_EQ(page.get("p").box().height, 40);
    // nowrap keeps "one two" on a single line in a 30 px box.
    EXPECT_EQ(page.get("n").child(0)->text_lines().size(), 1u);
}

TEST(Layout, InlineElementsShareLinesAndBreaks) {
    Page page(std::string(kBase) + "#p { width: 400px; font-size: 10px; } #ib { display: inline-block; width: 30px; height: 30px; }",
              "<p id='p'>ab <b id='b'>cd</b><span id='ib'></span><br/>ef</p>");
    Element& p = page.get("p");
    EXPECT_FLOAT_EQ(page.get("b").box().x, 15);  // "ab " is three advances of 5 px
    EXPECT_FLOAT_EQ(page.get("ib").box().x, 25);
    // The children are "ab ", b, the inline-block, br and the text "ef", so index 4 is the line
    // after the break.
    const auto& last = p.child(4)->text_lines();
    ASSERT_EQ(last.size(), 1u);
    // The block sits on the baseline: the first line is its 30 px plus the text's 2.5 px below the baseline.
    EXPECT_FLOAT_EQ(last[0].y, 32.5f);
}

TEST(Layout, AbsoluteInsetFillsThePositionedAncestor) {
    Page page(std::string(kBase) + R"(
        #outer { position: relative; top: 5px; left: 5px; width: 300px; height: 200px; margin-top: 20px; border-width: 3px; }
        #mid { padding: 7px; }
        #fill { position: absolute; top: 0; right: 0; bottom: 0; left: 0; }
        #corner { position: absolute; right: 10px; bottom: 10%; width: 20px; height: 20px; }
        #centred { position: absolute; inset: 0; width: 100px; height: 50px; margin: auto; }
    )",
              "<div id='outer'><div id='mid'><div id='fill'></div><div id='corner'></div><div id='centred'></div></div></div>");
    // outer's relative offset of 5 plus its 20 px margin-top puts it at (5, 25). Inside its 3 px
    // border, the padding box is 294 x 194 from (8, 28). mid is not positioned, so its 7 px
    // padding does not move the absolute children.
    expect_rect(page.get("outer"), {5, 25, 300, 200});
    expect_rect(page.get("fill"), {8, 28, 294, 194});
    // x = 8 + 294 - 10 (right) - 20 (width) = 272; bottom is 10% of 194, which is 19.4.
    expect_rect(page.get("corner"), {8 + 294 - 30, 28 + 194 - 19.4f - 20, 20, 20});
    // Auto margins split the spare space: (294 - 100) / 2 = 97 and (194 - 50) / 2 = 72.
    expect_rect(page.get("centred"), {8 + 97, 28 + 72, 100, 50});
}

TEST(Layout, FocusRingSitsOutsideItsParent) {
    Page page(std::string(kBase) + R"(
        #button { position: relative; width: 100px; height: 40px; margin: 50px; }
        #ring { position: absolute; border-width: 2.2dp; top: -4.4dp; right: -4.4dp; bottom: -4.4dp; left: -4.4dp;
                pointer-events: none; }
    )",
              "<div id='button'><div id='ring'></div></div>");
    // At this page's density one dp equals one px. The button sits at 50 after its margin, and
    // -4.4 on each side gives 45.6 and a size of 100 + 8.8 by 40 + 8.8.
    expect_rect(page.get("ring"), {45.6f, 45.6f, 108.8f, 48.8f});
    EXPECT_EQ(page.context.hit_test(47, 47), page.document);  // the ring never takes the pointer
}

TEST(Layout, DisplayNoneTakesNoSpaceAndVisibilityHiddenKeepsIt) {
    Page page(std::string(kBase) + "div { height: 10px; } #gone { display: none; } #hidden { visibility: hidden; }",
              "<div id='gone'></div><div id='hidden'></div><div id='last'></div>");
    // The hidden element keeps its slot at y 0, which shows that the display: none element before
    // it takes no space.
    EXPECT_FLOAT_EQ(rect(page.get("hidden")).y, 0);
    EXPECT_FLOAT_EQ(rect(page.get("last")).y, 10);
    // Hidden elements are not hit either, so the point falls through to the document.
    EXPECT_EQ(page.context.hit_test(5, 5), page.document);
    page.get("gone").set_property(PropertyId::Display, Property::make_keyword(kw::Block));
    // Runs layout again after the change; last moves down by the 10 px that gone now takes.
    page.update();
    EXPECT_FLOAT_EQ(rect(page.get("last")).y, 20);
}

TEST(Layout, TableKeywordsLayOutAsBlocks) {
    Page page(std::string(kBase) + "#t { display: table; height: 10px; } #r { display: table-row; height: 5px; }",
              "<div id='t'></div><div id='r'></div>");
    // The table keywords give full-width blocks stacked in order.
    expect_rect(page.get("t"), {0, 0, 800, 10});
    expect_rect(page.get("r"), {0, 10, 800, 5});
}

TEST(Layout, ImagesTakeTheirIntrinsicSize) {
    // Knows only ui/a.png, at 64 x 32.
    struct Sizes : ImageSizeSource {
        std::optional<ImageSize> image_size(const std::string& source) override {
            if (source == "ui/a.png") return ImageSize{64, 32};
            return std::nullopt;
        }
    } sizes;
    testing::FixedMeasurer measurer;
    Context context(800, 600, 1, measurer);
    context.set_image_size_source(&sizes);
    Document* document = context.create_document("ui");
    document->set_style_sheet(StyleSheetContainer::parse("#h { height: 16px; }", "t"));
    // The document folder is "ui", so a.png resolves to ui/a.png, while ../a.png leaves the folder
    // and gets no size.
    document->set_inner_rml("<img id='a' src='a.png'/><img id='h' src='a.png'/><img id='x' src='../a.png'/>");
    context.update(0);
    EXPECT_FLOAT_EQ(document->find_by_id("a")->box().width, 64);
    EXPECT_FLOAT_EQ(document->find_by_id("a")->box().height, 32);
    // A fixed height of 16 with the 2:1 ratio gives a width of 32.
    EXPECT_FLOAT_EQ(document->find_by_id("h")->box().width, 32);
    // Without an intrinsic size the box has no width.
    EXPECT_FLOAT_EQ(document->find_by_id("x")->box().width, 0);
}

// Three items of 100 x 20, 50 x 40 and 30 x 10 in a 400 x 200 container, in each direction.
struct FlexCase {
    // Values for flex-direction, justify-content and align-items, pasted into the sheet.
    const char* direction;
    const char* justify;
    const char* align;
    float main[3];   // offsets along the main axis
    float cross[3];  // offsets along the cross axis
};

class FlexAlignment : public ::testing::TestWithParam<FlexCase> {};

TEST_P(FlexAlignment, PlacesItems) {
    const auto& c = GetParam();
    std::string sheet = std::string(kBase) + "#f { display: flex; width: 400px; height: 200px; flex-direction: " +
                        c.direction + "; justify-content: " + c.justify + "; align-items: " + c.align + "; }" +
                        "#a { width: 100px; height: 20px; } #b { width: 50px; height: 40px; } #c { width: 30px; height: 10px; }";
    Page page(sheet, "<div id='f'><div id='a'>x</div><div id='b'>y</div><div id='c'>z</div></div>");
    // Both row and row-reverse start with "row"; for them the main axis is x, and for columns it
    // is y.
    bool row = std::string_view(c.direction).substr(0, 3) == "row";
    const char* ids[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        Rect r = rect(page.get(ids[i]));
        EXPECT_FLOAT_EQ(row ? r.x : r.y, c.main[i]) << ids[i];
        EXPECT_FLOAT_EQ(row ? r.y : r.x, c.cross[i]) << ids[i];
    }
}

// Row free space is 400 - 180 = 220 and column free space is 200 - 70 = 130. For example,
// space-evenly in a row makes four gaps of 55: a at 55, b at 55 + 100 + 55 = 210 and c at 210 + 50
// + 55 = 315. flex-end cross offsets are 200 minus each height: 180, 160 and 190. Reversed
// directions start the first item at the far end, so row-reverse flex-start puts a at 400 - 100 =
// 300.
INSTANTIATE_TEST_SUITE_P(
    Directions, FlexAlignment,
    ::testing::Values(
        // Row: free main space 220.
        FlexCase{"row", "flex-start", "flex-start", {0, 100, 150}, {0, 0, 0}},
        FlexCase{"row", "flex-end", "flex-end", {220, 320, 370}, {180, 160, 190}},
        FlexCase{"row", "center", "center", {110, 210, 260}, {90, 80, 95}},
        FlexCase{"row", "space-between", "baseline", {0, 210, 370}, {0, 0, 0}},
        FlexCase{"row", "space-around", "stretch", {220.f / 6, 100 + 220.f / 2, 150 + 220.f * 5 / 6}, {0, 0, 0}},
        FlexCase{"row", "space-evenly", "flex-start", {55, 210, 315}, {0, 0, 0}},
        FlexCase{"row-reverse", "flex-start", "flex-end", {300, 250, 220}, {180, 160, 190}},
        FlexCase{"row-reverse", "flex-end", "center", {80, 30, 0}, {90, 80, 95}},
        FlexCase{"row-reverse", "center", "flex-start", {190, 140, 110}, {0, 0, 0}},
        FlexCase{"row-reverse", "space-between", "baseline", {300, 140, 0}, {0, 0, 0}},
        FlexCase{"row-reverse", "space-around", "stretch", {400 - 220.f / 6 - 100, 140, 220.f / 6}, {0, 0, 0}},
        FlexCase{"row-reverse", "space-evenly", "center", {245, 140, 55}, {90, 80, 95}},
        // Column: free main space 130.
        FlexCase{"column", "flex-start", "flex-start", {0, 20, 60}, {0, 0, 0}},
        FlexCase{"column", "center", "flex-end", {65, 85, 125}, {300, 350, 370}},
        FlexCase{"column", "space-between", "center", {0, 85, 190}, {150, 175, 185}},
        FlexCase{"column", "space-evenly", "stretch", {32.5f, 85, 157.5f}, {0, 0, 0}},
        FlexCase{"column", "flex-end", "baseline", {130, 150, 190}, {0, 0, 0}},  // baseline falls back to flex-start
        FlexCase{"column", "space-around", "center", {130.f / 6, 85, 85 + 40 + 130.f / 3}, {150, 175, 185}},
        FlexCase{"column-reverse", "flex-end", "flex-end", {50, 10, 0}, {300, 350, 370}},
        FlexCase{"column-reverse", "center", "center", {115, 75, 65}, {150, 175, 185}},
        FlexCase{"column-reverse", "space-between", "stretch", {180, 75, 0}, {0, 0, 0}},
        FlexCase{"column-reverse", "space-evenly", "flex-start", {147.5f, 75, 32.5f}, {0, 0, 0}},
        FlexCase{"column-reverse", "flex-start", "flex-start", {180, 140, 130}, {0, 0, 0}},
        FlexCase{"column-reverse", "space-around", "baseline", {200 - 130.f / 6 - 20, 200 - 65 - 20 - 40, 130.f / 6}, {0, 0, 0}}));

TEST(Layout, FlexStretchFillsTheCrossAxis) {
    Page page(std::string(kBase) + R"(
        #r { display: flex; width: 300px; height: 100px; }
        #c { display: flex; flex-direction: column; width: 300px; }
        .i { width: 10px; margin: 5px; }
        #c .i { width: auto; height: 10px; }
        #fixed { height: 20px; }
    )",
              "<div id='r'><div class='i' id='a'></div><div class='i' id='fixed'></div></div>"
              "<div id='c'><div class='i' id='b'></div></div>");
    // a stretches to 100 minus its two 5 px margins, while fixed keeps its own height. In the
    // column, b stretches to 300 - 10, and c's auto height is b's 10 plus its margins.
    EXPECT_FLOAT_EQ(page.get("a").box().height, 90);
    EXPECT_FLOAT_EQ(page.get("fixed").box().height, 20);
    EXPECT_FLOAT_EQ(page.get("b").box().width, 290);
    EXPECT_FLOAT_EQ(page.get("c").box().height, 20);
}

TEST(Layout, FlexBaselineAlignsFirstLines) {
    Page page(std::string(kBase) + R"(
        #f { display: flex; align-items: baseline; width: 400px; }
        #a { font-size: 20px; } #b { font-size: 10px; padding-top: 30px; }
    )",
              "<div id='f'><div id='a'>x</div><div id='b'>y</div></div>");
    // Baselines: a at 15, b at 30 + 7.5: a moves down by 22.5.
    EXPECT_FLOAT_EQ(rect(page.get("a")).y, 22.5f);
    // b has the lowest baseline and so keeps its place.
    EXPECT_FLOAT_EQ(rect(page.get("b")).y, 0);
}

TEST(Layout, FlexGrowShrinkBasisAndGaps) {
    Page page(std::string(kBase) + R"(
        .f { display: flex; width: 300px; height: 10px; column-gap: 10px; }
        #a { flex: 1 1 0; } #b { flex: 2 1 0; } #c { width: 20px; flex-shrink: 0; }
        #d { flex: 0 1 200px; } #e { flex: 0 3 200px; } #g { flex: 0 1 200px; min-width: 190px; }
    )",
              "<div class='f'><div id='a'></div><div id='b'></div><div id='c'></div></div>"
              "<div class='f'><div id='d'></div><div id='e'></div></div>"
              "<div class='f'><div id='g'></div><div id='h' style='flex: 0 1 200px'></div></div>");
    // Grow: 300 - 20 - 2 gaps = 260 shared 1:2.
    EXPECT_NEAR(page.get("a").box().width, 260.f / 3, 1e-3);
    EXPECT_NEAR(page.get("b").box().width, 520.f / 3, 1e-3);
    // c comes after a, b and two gaps: 260/3 + 10 + 520/3 + 10 = 280.
    EXPECT_NEAR(rect(page.get("c")).x, 280, 1e-3);
    // Shrink: 410 - 300 = 110 taken 1:3 weighted by basis.
    EXPECT_NEAR(page.get("d").box().width, 200 - 27.5f, 1e-3);
    EXPECT_NEAR(page.get("e").box().width, 200 - 82.5f, 1e-3);
    // The clamped item's lost share goes to its neighbour: 290 - 190 left for h.
    EXPECT_FLOAT_EQ(page.get("g").box().width, 190);
    // h also starts after g and the gap, at 190 + 10 = 200.
    EXPECT_FLOAT_EQ(page.get("h").box().width, 100);
    EXPECT_FLOAT_EQ(rect(page.get("h")).x, 200);
}

TEST(Layout, FlexAutoMarginsAndPercentHeightsInNestedFlex) {
    // The modal frame: an absolute overlay, a centring flex wrapper with padding, a body of height 100%
    // and a column whose content grows, holding a percentage-height child.
    Page page(std::string(kBase) + R"(
        #overlay { position: absolute; top: 0; right: 0; bottom: 0; left: 0; }
        #wrap { display: flex; position: absolute; top: 0; right: 0; bottom: 0; left: 0; padding: 64px;
                align-items: center; justify-content: center; }
        #body { display: flex; position: relative; flex: 1 1 100%; flex-direction: column; width: 100%;
                max-width: 1920px; height: 100%; margin: auto; }
        #header { height: 50px; flex-shrink: 0; }
        #content { flex: 1 1 100%; }
        #half { height: 50%; }
    )",
              "<div id='overlay'><div id='wrap'><div id='body'><div id='header'></div><div id='content'>"
              "<div id='half'></div></div></div></div></div>");
    // The wrapper's 64 px padding leaves 672 x 472 inside the viewport, and body fills it.
    expect_rect(page.get("body"), {64, 64, 672, 472});
    // content's basis is 100% of 472. Together with the 50 px header, which cannot shrink, that
    // overflows by 50, so content shrinks to 422 and sits below the header at y 114.
    expect_rect(page.get("content"), {64, 114, 672, 422});
    // The percentage height resolves against content's flexed 422, giving 211.
    expect_rect(page.get("half"), {64, 114, 672, 211});
}

}  // namespace
}  // namespace vexoui::engine
