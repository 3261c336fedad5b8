#include <gtest/gtest.h>

#include <random>

#include "drawn_page.hpp"
#include "fixed_measurer.hpp"

namespace vexoui::engine {
namespace {

std::vector<std::string> line_texts(const Element& text) {
    std::vector<std::string> out;
    for (const auto& line : text.text_lines()) out.push_back(line.text);
    return out;
}

// Every code point is 5 pixels wide at font-size 10, so a 40-pixel line holds 8.
TEST(InlineText, BreaksLinesForEachWhiteSpaceValue) {
    struct Case {
        const char* white_space;
        std::vector<std::string> lines;
    } cases[] = {
        {"normal", {"aa bb cc", "dd ee ff"}},
        {"nowrap", {"aa bb cc dd ee ff"}},
        {"pre", {"aa  bb", "cc dd ee ff"}},
        {"pre-wrap", {"aa  bb", "cc dd ee ", "ff"}},
        {"pre-line", {"aa bb", "cc dd ee", "ff"}},
    };
    for (const auto& c : cases) {
        testing::Page page(std::string("#p { display: block; width: 40px; font-size: 10px; white-space: ") +
                               c.white_space + "; }",
                           "<p id='p'>aa  bb\ncc dd ee ff</p>");
        EXPECT_EQ(line_texts(*page.get("p").child(0)), c.lines) << c.white_space;
    }
}

TEST(InlineText, AlignsLinesLeftRightCentreAndJustified) {
    struct Case {
        const char* align;
        std::vector<float> x;  // of each word of "aa b cc" then "dd"
    } cases[] = {
        {"left", {0}}, {"right", {0 + 5}}, {"center", {2.5f}}, {"justify", {0, 17.5f, 30}},
    };
    for (const auto& c : cases) {
        // "aa b cc" is 35 pixels on a 40-pixel line; "dd" goes to the next one.
        testing::Page page(std::string("#p { display: block; width: 40px; font-size: 10px; text-align: ") + c.align + "; }",
                           "<p id='p'>aa b cc dd</p>");
        const auto& lines = page.get("p").child(0)->text_lines();
        ASSERT_EQ(lines.size(), c.x.size() + 1) << c.align;
        for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_FLOAT_EQ(lines[i].x, c.x[i]) << c.align << " " << i;
        if (std::string(c.align) == "justify") {
            EXPECT_EQ(lines[1].text, "b");
            EXPECT_FLOAT_EQ(lines.back().x, 0);  // the last line stays flush left
        }
    }
}

TEST(InlineText, TransformsCaseByCodePoint) {
    struct Case {
        const char* transform;
        const char* text;
    } cases[] = {
        {"uppercase", "\xC3\x89T\xC3\x89 ABC"},
        {"lowercase", "\xC3\xA9t\xC3\xA9 abc"},
        {"capitalize", "\xC3\x89t\xC3\xA9 ABc"},
        {"none", "\xC3\xA9t\xC3\xA9 aBc"},
    };
    for (const auto& c : cases) {
        testing::Page page(std::string("#p { display: block; text-transform: ") + c.transform + "; }",
                           "<p id='p'>\xC3\xA9t\xC3\xA9 aBc</p>");
        EXPECT_EQ(line_texts(*page.get("p").child(0)), std::vector<std::string>{c.text}) << c.transform;
    }
}

TEST(InlineText, BreaksAtBrAndStylesInlineElements) {
    testing::Page page("#p { display: block; font-size: 10px; color: #000000; } span { color: #ff0000; }",
                       "<p id='p'>one<br/>two <span id='red'>red</span> <b id='bold'>bold</b></p>");
    Element& p = page.get("p");
    EXPECT_EQ(line_texts(*p.child(0)), std::vector<std::string>{"one"});
    const Element& two = *p.child(2);
    ASSERT_EQ(two.text_lines().size(), 1u);
    const Element& red = *page.get("red").child(0);
    const Element& bold = *page.get("bold").child(0);
    EXPECT_FLOAT_EQ(two.text_lines()[0].y, red.text_lines()[0].y);
    EXPECT_GT(two.text_lines()[0].y, p.child(0)->text_lines()[0].y);
    EXPECT_FLOAT_EQ(red.text_lines()[0].x, 20);  // "two " is four code points
    EXPECT_EQ(red.computed().colour, (Colour{255, 0, 0, 255}));
    EXPECT_EQ(bold.computed().font_weight, 700);
    EXPECT_EQ(two.computed().font_weight, 400);
}

TEST(InlineText, PreKeepsSpacesInTheMeasuredWidth) {
    testing::DrawnPage page(400, 300);
    page.load("p { display: block; font-size: 20px; }", "<p id='pre' style='white-space: pre'>a   b</p><p id='normal'>a   b</p>");
    page.context.update(0);
    const auto& pre = page.get("pre").child(0)->text_lines();
    const auto& normal = page.get("normal").child(0)->text_lines();
    ASSERT_EQ(pre.size(), 1u);
    ASSERT_EQ(normal.size(), 1u);
    const ComputedValues& font = page.get("pre").child(0)->computed();
    FontEngine& fonts = page.fonts;
    EXPECT_EQ(pre[0].text, "a   b");
    EXPECT_EQ(normal[0].text, "a b");
    EXPECT_NEAR(pre[0].width, fonts.string_width("a   b", font), 0.01f);
    EXPECT_NEAR(pre[0].width - normal[0].width, 2 * fonts.string_width(" ", font), 0.01f);
}

// Seeded random text, valid or not, under every white-space value: layout finishes, every line starts
// inside the paragraph, and a wrapping line holding more than one word fits its width.
TEST(InlineText, FuzzedTextLaysOutInsideItsBox) {
    testing::DrawnPage page(300, 300);
    page.load("p { display: block; width: 120px; font-size: 14px; }", "");
    Document* document = page.document;
    std::mt19937 random(77);
    const char* alphabet[] = {"a", "bb", " ", "  ", "\n", "\t", "\xC3\xA9", "\xE2\x82\xAC", "\xFF", "\xC3", "\x80",
                              "wordwordwordwordwordword", "\xF0\x9F\x98\x80"};
    for (int round = 0; round < 150; ++round) {
        std::string text;
        for (int n = static_cast<int>(random() % 60); n > 0; --n) text += alphabet[random() % std::size(alphabet)];
        for (const char* ws : {"normal", "nowrap", "pre", "pre-wrap", "pre-line"}) {
            document->set_inner_rml("");
            auto p = std::make_unique<Element>("p");
            p->set_property("white-space", ws);
            auto node = std::make_unique<Element>("#text");
            node->set_text(text);
            Element* text_node = p->append_child(std::move(node));
            document->append_child(std::move(p));
            page.context.update(0);
            for (const auto& line : text_node->text_lines()) {
                ASSERT_GE(line.x, 0.f);
                ASSERT_LE(line.x, 120.f);
                bool wraps = std::string(ws) != "nowrap" && std::string(ws) != "pre";
                if (wraps && std::string(ws) != "pre-wrap" && line.text.find(' ') != std::string::npos)
                    ASSERT_LE(line.width, 120.5f) << ws << " '" << line.text << "'";
            }
        }
    }
}

}  // namespace
}  // namespace vexoui::engine
