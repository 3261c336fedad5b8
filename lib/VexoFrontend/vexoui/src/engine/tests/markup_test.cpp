/*
 * Checks the markup parser and the element factory. The tests cover element, attribute and text
 * nodes, entity decoding, repair of broken nesting, the depth and node-count limits, and the parts
 * built for input and select. They also cover registered instancers, event attributes and how a
 * document resolves relative sources. Most tests parse into a default testing::Page and inspect
 * the tree that results.
 */
#include <gtest/gtest.h>

#include "fixed_measurer.hpp"
#include "vexoui/engine/element_factory.hpp"
#include "vexoui/engine/markup.hpp"

namespace vexoui::engine {
namespace {

using testing::Page;

TEST(Markup, ParsesElementsAttributesAndText) {
    Page page;
    page.document->set_inner_rml(
        R"(<div id="a" class="x y">Hi <b>there</b><br/><vexo-color primary>c</vexo-color><img src='i.png'></div>)");
    Element& a = page.get("a");
    EXPECT_TRUE(a.has_class("x"));
    EXPECT_TRUE(a.has_class("y"));
    // The children are the text "Hi ", b, br, vexo-color and img; a valueless attribute such as
    // primary reads back as an empty string.
    ASSERT_EQ(a.child_count(), 5u);
    EXPECT_EQ(a.child(0)->text(), "Hi ");
    EXPECT_EQ(a.child(1)->tag(), "b");
    EXPECT_EQ(a.child(1)->child(0)->text(), "there");
    EXPECT_EQ(a.child(2)->tag(), "br");
    EXPECT_EQ(a.child(3)->tag(), "vexo-color");
    EXPECT_EQ(a.child(3)->get_attribute("primary"), "");
    EXPECT_EQ(a.child(4)->get_attribute("src"), "i.png");
}

// Numeric references become UTF-8. 0, a lone surrogate and values past U+10FFFF each become
// U+FFFD. Unknown names, malformed references and a reference without ";" stay as written.
TEST(Markup, DecodesNamedAndNumericEntities) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&lt;b&gt; &amp; &quot;q&quot; &apos;", "<b> & \"q\" '"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&#x20AC;", "\xE2\x82\xAC"},
        {"&#0;&#xD800;&#x110000;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&unknown; & &#xZZ; &amp", "&unknown; & &#xZZ; &amp"},
        // Names of up to nine characters are looked up; a ';' further on closes nothing.
        {"&#x0000041;&#x00000041;", "A&#x00000041;"},
        {"&&amp;&&&lt;", "&&&&<"},
    };
    // The failing input is printed with each mismatch.
    for (const auto& c : cases) EXPECT_EQ(decode_entities(c.in), c.out) << c.in;
}

TEST(Markup, RepairsMismatchedAndTruncatedTags) {
    Page page;
    // </div> closes both span and div, and the unterminated last tag still yields element d inside
    // p.
    page.document->set_inner_rml("<div id='a'><span id='b'>x</div></span><p id='c'>y<div id='d'");
    EXPECT_EQ(page.get("b").parent(), &page.get("a"));
    EXPECT_EQ(page.get("c").parent(), page.document);  // the stray </span> closed nothing
    EXPECT_EQ(page.get("d").parent(), &page.get("c"));
}

TEST(Markup, DropsElementsBeyondTheDepthLimit) {
    std::string deep;
    // Fifty levels past the limit, so the text at the bottom falls in the dropped part.
    for (int i = 0; i < kMaxTreeDepth + 50; ++i) deep += "<div>";
    deep += "deep";
    for (int i = 0; i < kMaxTreeDepth + 50; ++i) deep += "</div>";
    deep += "<p id='after'></p>";
    Page page;
    page.document->set_inner_rml(deep);
    EXPECT_EQ(page.document->subtree_height(), kMaxTreeDepth);
    EXPECT_EQ(page.get("after").parent(), page.document);  // the dropped part does not swallow what follows
}

// Each case fills the node budget with empty b elements, then appends a p holding text and an i,
// followed by the text "tail". With kMaxMarkupNodes - 4 the room is 4, enough for p, its text, i
// and the tail, so the document gains 2 children and p keeps 2. At room 1 only an empty p fits,
// and at room 0 there is no p.
TEST(Markup, KeepsNoMoreNodesThanOneParseAllows) {
    struct Case {
        std::size_t empty_tags;
        std::size_t kept;
    };
    for (const Case c : {Case{kMaxMarkupNodes - 4, kMaxMarkupNodes - 4}, Case{kMaxMarkupNodes - 1, kMaxMarkupNodes - 1}, Case{kMaxMarkupNodes, kMaxMarkupNodes},
                         Case{kMaxMarkupNodes + 1, kMaxMarkupNodes}}) {
        std::string markup;
        for (std::size_t i = 0; i < c.empty_tags; ++i) markup += "<b/>";
        // Past the limit an element is dropped with its content, and the text after it too.
        markup += "<p id='late'>text<i></i></p>tail";
        Page page;
        page.document->set_inner_rml(markup);
        // std::min keeps the unsigned subtraction from wrapping in the case one past the limit.
        const std::size_t room = kMaxMarkupNodes - std::min(c.empty_tags, kMaxMarkupNodes);
        EXPECT_EQ(page.document->child_count(), c.kept + std::min<std::size_t>(room, 2)) << c.empty_tags;
        if (room >= 1) {
            Element& late = page.get("late");
            EXPECT_EQ(late.child_count(), std::min<std::size_t>(room - 1, 2)) << c.empty_tags;
        } else {
            EXPECT_EQ(page.document->find_by_id("late"), nullptr) << c.empty_tags;
        }
    }
}

TEST(Markup, InputTypeBecomesAClassAndSelectHasItsParts) {
    Page page;
    page.document->set_inner_rml(
        "<input id='i' type='checkbox'/><select id='s'><option value='a'>Alpha</option><option value='b'>Beta</option></select>");
    EXPECT_TRUE(page.get("i").has_class("checkbox"));
    // Changing type swaps the class rather than adding a second one.
    page.get("i").set_attribute("type", "radio");
    EXPECT_TRUE(page.get("i").has_class("radio"));
    EXPECT_FALSE(page.get("i").has_class("checkbox"));
    Element& select = page.get("s");
    EXPECT_EQ(select.child_count(), 2u);
    ASSERT_NE(select.find_child_by_tag("selectvalue"), nullptr);
    EXPECT_NE(select.find_child_by_tag("selectarrow"), nullptr);
    EXPECT_NE(select.find_child_by_tag("selectbox"), nullptr);
    // Sets the value attribute and shows the matching option's text in selectvalue.
    set_select_value(select, "b");
    EXPECT_EQ(select.get_attribute("value"), "b");
    EXPECT_EQ(select.find_child_by_tag("selectvalue")->child(0)->text(), "Beta");
}

TEST(Markup, RegisteredInstancersMakeTheirTags) {
    struct Colour : Element {
        explicit Colour(std::string tag) : Element(std::move(tag)) { set_attribute("made", "yes"); }
    };
    // Registered in mixed case but matched by the lowercase tag in the markup.
    register_element_instancer("Vexo-Color", [](const std::string& tag) { return std::make_unique<Colour>(tag); });
    Page page;
    page.document->set_inner_rml("<vexo-color id='c' warning>w</vexo-color>");
    EXPECT_EQ(page.get("c").get_attribute("made"), "yes");
    // The registration outlives the page, so it is removed to keep later tests on the default
    // element.
    register_element_instancer("vexo-color", nullptr);
}

TEST(Markup, EventAttributesGoThroughTheInstancer) {
    Page page;
    std::string heard;
    // The instancer turns an event attribute's code into a listener; this one records the event
    // type and the code.
    page.context.set_event_listener_instancer([&](Element&, std::string_view code) -> EventListener {
        return [&heard, code = std::string(code)](Event& e) { heard = e.type() + ":" + code; };
    });
    page.document->set_inner_rml("<div id='d' onclick='go'>x</div>");
    Event click("click", &page.get("d"), true);
    dispatch_event(click);
    EXPECT_EQ(heard, "click:go");
}

TEST(Markup, RelativeSourcesStayInTheDocumentFolder) {
    testing::FixedMeasurer measurer;
    Context context(10, 10, 1, measurer);
    Document* document = context.create_document("assets");
    EXPECT_EQ(document->resolve_source("icons/a.svg"), "assets/icons/a.svg");
    // Absolute paths, parent steps, drive letters, network paths and the empty string are all
    // refused.
    for (const char* bad : {"/etc/passwd", "../secret", "icons/../../x", "C:/x", "\\\\server\\x", ""})
        EXPECT_FALSE(document->resolve_source(bad).has_value()) << bad;
}

}  // namespace
}  // namespace vexoui::engine
