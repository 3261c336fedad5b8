// Markup and sheets from files and mods: broken text must never crash, hang or leave unbounded trees
// or non-finite boxes. Run under the sanitizer build as well.

#include <gtest/gtest.h>

#include <cmath>

#include "fixed_measurer.hpp"

namespace vexoui::engine {
namespace {

using testing::Page;

// Concatenates count copies of piece; a count of zero or less returns an empty string.
std::string repeat(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Deterministic noise over the characters markup and sheets are made of.
std::string noise(std::size_t length, std::uint32_t seed) {
    // Syntax characters of markup and sheets plus a few letters and digits, so the noise keeps
    // reaching tag, entity and rule parsing.
    static constexpr std::string_view alphabet = "<>/=\"' &#;:{}()[],.*!@-_%abdivpsnx0123456789\n\t";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        // A linear congruential step; the unsigned type wraps it modulo 2^32, so the same seed
        // always gives the same string.
        seed = seed * 1664525u + 1013904223u;
        // Uses the high bits, because the low bits of such a generator cycle with short periods.
        out += alphabet[(seed >> 16) % alphabet.size()];
    }
    return out;
}

// Walks every child recursively, including non-DOM ones, and fails on a depth past kMaxTreeDepth +
// 1, a non-finite box coordinate or a non-finite scroll offset. A failed ASSERT ends only the
// current call.
void expect_sane(const Element& element, int depth = 0) {
    ASSERT_LE(depth, kMaxTreeDepth + 1);
    const auto& box = element.box();
    for (float v : {box.x, box.y, box.width, box.height}) ASSERT_TRUE(std::isfinite(v)) << element.tag();
    ASSERT_TRUE(std::isfinite(element.scroll_top()));
    for (std::size_t i = 0; i < element.child_count_with_non_dom(); ++i) expect_sane(*element.child(i), depth + 1);
}

// Between two updates it hovers, presses, drags, scrolls, releases, tabs, presses an arrow key and
// types. Hover, focus, scrolling and text handling therefore all run on whatever tree the broken
// input produced, and then the tree is checked.
void exercise(Page& page) {
    page.update(0.016f);
    page.context.process_mouse_move(5, 5, 0);
    page.context.process_mouse_button_down(0, 0);
    page.context.process_mouse_move(50, 40, 0);
    page.context.process_mouse_wheel(3, 0);
    page.context.process_mouse_button_up(0, 0);
    page.context.process_key_down(KI_TAB, 0);
    page.context.process_key_down(KI_DOWN, 0);
    page.context.process_text_input("x");
    page.update(0.016f);
    expect_sane(*page.document);
}

TEST(MalformedInput, MarkupCorpus) {
    const std::string corpus[] = {
        "<div",
        "<div id='a",
        "<div id=\"a>text",
        "</",
        "</div></div></p>",
        "<!-- never closed <div>",
        "< div>< /div>",
        "<>",
        "&#",
        "&#x;&#99999999999;&#-1;&;",
        "<div a=1 a=2 a=3 b c d e='f' =g></div>",
        repeat("<div>", 10000),
        repeat("<div>", 10000) + repeat("</div>", 10000),
        repeat("<span><b>", 6000) + "x",
        "<div " + repeat("x ", 5000) + ">",
        "<div style='width: 1e38px; height: 99999999999999999999px; margin: -1e30px; flex: 1e30 1e30 1e30px'>x</div>",
        "<div style='width:;;;: : ; height'>x</div>",
        "<div style='display: flex'>" + repeat("<div style='flex: 1 1 1e38px'></div>", 4) + "</div>",
        "<img src='../../../../etc/passwd'/><img src='/abs'/><img src>",
        "<select><option>no value<option value='x'></select>",
        "<div style='color: #123456789; background: #123456789abcdef0123'>x</div>",
        noise(20000, 1),
        noise(20000, 2),
    };
    for (const auto& markup : corpus) {
        // A fresh page for each entry; every div scrolls and takes half its parent's height, so
        // overflow and percentage paths run as well.
        Page page("div, p { display: block; } div { overflow: auto; height: 50%; }", "");
        page.document->set_inner_rml(markup);
        exercise(page);
        // Nesting beyond the limit must be cut off, as in the entries that open 10000 divs.
        EXPECT_LE(page.document->subtree_height(), kMaxTreeDepth);
    }
}

TEST(MalformedInput, StyleSheetCorpus) {
    const std::string corpus[] = {
        "div { width: 1e38px; height: 1e39px; font-size: 1e7px; letter-spacing: -9999999px; line-height: 1e7px; }",
        "div { flex: 1e30; padding: 9999999px; border-width: 1e7px 1e7px; }",
        "div { width: 100%; } div div { width: 200%; } div div div { width: 400%; }",
        "div { unknown: 1; also-unknown; : ; width }",
        "div { { { } } }",
        "div { transform: translate(1px, 2px; rotate(; scale(1e30) }",
        "div { transform: " + repeat("rotate(1deg) ", 2000) + "}",
        "div ::: { } > > div { } , , { } :not(:not(a)) { } :not( { }",
        repeat("div ", 5000) + "{ width: 1px; }",
        repeat("div > ", 20) + "div { width: 1px; }",
        repeat(".a", 5000) + "{ width: 1px; }",
        "@media { div { } } @import 'x'; @ { } @",
        "/* unterminated",
        "div { color: rgba(1,2,3,4,5,6); background: #12345; border: 1px 2px 3px solid red blue; }",
        "div { nav-up: \"#\"; nav-down: '#x; cursor: ''''; font-family: \"; }",
        noise(20000, 3),
        noise(20000, 4),
        repeat("{", 10000) + repeat("}", 5000),
        "*{height:8px;overflow:auto}",
        "div { display: flex; flex: 1 1 1e38px; } div div { flex-direction: column; flex: 1e38 1e38 3e38px; }",
        "* { overflow: scroll; } scrollbarvertical, scrollbarhorizontal { width: 4px; height: 4px; }",
        "div { color: #123456789; border-color: #123456789abcdef0123456789abcdef; }",
    };
    // Every sheet is applied to 300 nested divs of class a, so long descendant and class selectors
    // have something deep to match.
    std::string nested = repeat("<div class='a'>", 300) + "text" + repeat("</div>", 300);
    for (const auto& sheet : corpus) {
        Page page("", "");
        page.document->set_style_sheet(StyleSheetContainer::parse(sheet, "corpus"));
        page.document->set_inner_rml(nested);
        exercise(page);
    }
}

}  // namespace
}  // namespace vexoui::engine
