// Flexible lengths, cross sizes and stretch of one flex line, run in all four directions. Each case is written
// in flow-relative terms ({main}, {cross}, {start}, {end}) and its sizes are worked out by hand from the CSS
// flex layout rules; a reversed direction mirrors the main-axis offsets.

#include <gtest/gtest.h>

#include "fixed_measurer.hpp"

namespace vexoui::engine {
namespace {

using testing::Page;

struct Span {
    float offset, size;
};

struct LineCase {
    const char* name;
    const char* container;            // declarations of the container, after display and direction
    std::vector<const char*> items;   // declarations of each item
    float main_size;                  // the container's content main size, for mirroring
    std::vector<Span> main, cross;    // every item's border box along each axis, forward direction
    bool forward_only = false;        // overflow into the start side is not scrollable: reversed is not checked
};

struct Direction {
    const char* keyword;
    bool row, reverse;
};

std::string flow_relative(std::string text, const Direction& d) {
    const std::pair<const char*, const char*> words[] = {
        {"{main}", d.row ? "width" : "height"},
        {"{cross}", d.row ? "height" : "width"},
        {"{start}", d.row ? (d.reverse ? "right" : "left") : (d.reverse ? "bottom" : "top")},
        {"{end}", d.row ? (d.reverse ? "left" : "right") : (d.reverse ? "top" : "bottom")},
        {"{cross-start}", d.row ? "top" : "left"},
        {"{overflow}", d.row ? "overflow-x" : "overflow-y"},
    };
    for (const auto& [from, to] : words)
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, std::string_view(from).size(), to);
    return text;
}

const LineCase kLines[] = {
    {"MaxClampedItemFreezesAndTheRestShareItsSpace",
     "{main}: 600px; {cross}: 40px;",
     {"flex: 1 1 0; max-{main}: 100px;", "flex: 1 1 0;", "flex: 1 1 0;"},
     600, {{0, 100}, {100, 250}, {350, 250}}, {{0, 40}, {0, 40}, {0, 40}}},
    {"MinClampedItemFreezesAndTheRestGiveUpItsSpace",
     "{main}: 600px; {cross}: 40px;",
     {"flex: 1 1 0; min-{main}: 300px;", "flex: 1 1 0;", "flex: 1 1 0;"},
     600, {{0, 300}, {300, 150}, {450, 150}}, {{0, 40}, {0, 40}, {0, 40}}},
    // Inner bases 200 and 300 take the 200 px overflow 2:3.
    {"ShrinkIsWeightedByTheInnerBaseSize",
     "{main}: 400px; {cross}: 40px;",
     {"flex: 0 1 300px; padding-{start}: 100px;", "flex: 0 1 300px;"},
     400, {{0, 220}, {220, 180}}, {{0, 40}, {0, 40}}},
    // Factors summing to 0.5 hand out half of the 400 px free space.
    {"FactorsBelowOneTakeTheirFractionOfTheFreeSpace",
     "{main}: 600px; {cross}: 40px;",
     {"flex: 0.25 1 100px;", "flex: 0.25 1 100px;"},
     600, {{0, 200}, {200, 200}}, {{0, 40}, {0, 40}}},
    {"ShrinkToMinFreezesAndTheOtherTakesTheRest",
     "{main}: 300px; {cross}: 40px;",
     {"flex: 0 1 200px; min-{main}: 190px;", "flex: 0 1 200px;"},
     300, {{0, 190}, {190, 110}}, {{0, 40}, {0, 40}}},
    {"EmptyCentredItemIsZeroAtTheCentre",
     "{main}: 100px; {cross}: 180px; align-items: center;",
     {""},
     100, {{0, 0}}, {{90, 0}}},
    {"CentredItemsTakeTheirFitContentCrossSize",
     "{main}: 200px; {cross}: 180px; align-items: center;",
     {"{main}: 50px; {cross}: 40px;", "{main}: 50px; min-{cross}: 20px;", "{main}: 50px; padding-{cross-start}: 30px;"},
     200, {{0, 50}, {50, 50}, {100, 50}}, {{70, 40}, {80, 20}, {75, 30}}},
    {"AutoCrossMarginsKeepTheFitContentCrossSize",
     "{main}: 200px; {cross}: 180px;",
     {"{main}: 50px; margin-{cross-start}: auto; min-{cross}: 20px;"},
     200, {{0, 50}}, {{160, 20}}},
    {"StretchIsClampedByTheItemsOwnMinAndMax",
     "{main}: 300px; {cross}: 40px;",
     {"{main}: 100px; max-{cross}: 25px;", "{main}: 100px; min-{cross}: 60px;", "{main}: 100px;"},
     300, {{0, 100}, {100, 100}, {200, 100}}, {{0, 25}, {0, 60}, {0, 40}}},
    {"ReversedLinesPlaceItemsByTheirOwnMargins",
     "{main}: 400px; {cross}: 40px;",
     {"{main}: 100px; margin-{start}: 10px; margin-{end}: 30px;", "{main}: 50px; margin-{start}: 5px;"},
     400, {{10, 100}, {145, 50}}, {{0, 40}, {0, 40}}},
    // The scrollbar along the main axis takes 10 px of the 100 px cross size.
    {"ScrollbarAlongTheLineShortensStretchedItems",
     "{main}: 400px; {cross}: 100px; {overflow}: auto;",
     {"flex: 0 0 300px;", "flex: 0 0 300px;"},
     400, {{0, 300}, {300, 300}}, {{0, 90}, {0, 90}}, true},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Direction& d, std::ostream* os) { *os << d.keyword; }

constexpr Direction kDirections[] = {
    {"row", true, false}, {"row-reverse", true, true}, {"column", false, false}, {"column-reverse", false, true}};

class FlexLine : public ::testing::TestWithParam<std::tuple<LineCase, Direction>> {};

TEST_P(FlexLine, SizesAndPlacesEveryItem) {
    const auto& [c, d] = GetParam();
    if (c.forward_only && d.reverse) GTEST_SKIP() << "overflow into the start side";
    std::string sheet = "div { display: block; } * { box-sizing: border-box; } "
                        "scrollbarhorizontal { height: 10px; } scrollbarvertical { width: 10px; } "
                        "#f { display: flex; flex-direction: " + std::string(d.keyword) + "; " +
                        flow_relative(c.container, d) + " }";
    std::string markup = "<div id='f'>";
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        sheet += " #i" + std::to_string(i) + " { " + flow_relative(c.items[i], d) + " }";
        markup += "<div id='i" + std::to_string(i) + "'></div>";
    }
    Page page(sheet, markup + "</div>");
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        const Element& item = page.get("i" + std::to_string(i));
        const auto& box = item.box();
        float main_offset = d.reverse ? c.main_size - c.main[i].offset - c.main[i].size : c.main[i].offset;
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_NEAR(d.row ? item.absolute_left() : item.absolute_top(), main_offset, 1e-3);
        EXPECT_NEAR(d.row ? box.width : box.height, c.main[i].size, 1e-3);
        EXPECT_NEAR(d.row ? item.absolute_top() : item.absolute_left(), c.cross[i].offset, 1e-3);
        EXPECT_NEAR(d.row ? box.height : box.width, c.cross[i].size, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FlexLine, ::testing::Combine(::testing::ValuesIn(kLines), ::testing::ValuesIn(kDirections)),
                         [](const auto& info) {
                             std::string direction = std::get<1>(info.param).keyword;
                             std::erase(direction, '-');
                             return std::string(std::get<0>(info.param).name) + "_" + direction;
                         });

}  // namespace
}  // namespace vexoui::engine
