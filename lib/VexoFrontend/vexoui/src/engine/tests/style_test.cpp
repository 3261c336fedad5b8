#include <gtest/gtest.h>

#include "fixed_measurer.hpp"
#include "vexoui/engine/value_parser.hpp"

namespace vexoui::engine {
namespace {

using testing::Page;

TEST(Values, LengthsKeepTheirUnit) {
    struct Case {
        const char* text;
        Unit unit;
        float number;
    } cases[] = {{"12px", Unit::Px, 12}, {"12dp", Unit::Dp, 12}, {"50%", Unit::Percent, 50}, {"7", Unit::Px, 7},
                 {"-1.5dp", Unit::Dp, -1.5f}};
    for (const auto& c : cases) {
        auto p = parse_value(PropertyId::Width, c.text);
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(p->unit, c.unit) << c.text;
        EXPECT_FLOAT_EQ(p->number, c.number) << c.text;
    }
    for (const char* bad : {"12em", "px", "1e30px", "nan", "inf", "12 px", ""})
        EXPECT_FALSE(parse_value(PropertyId::Width, bad)) << bad;
    EXPECT_EQ(parse_value(PropertyId::Width, "auto")->unit, Unit::Keyword);
    EXPECT_EQ(parse_value(PropertyId::MaxHeight, "none")->unit, Unit::Keyword);
}

TEST(Values, KeywordsCountInTheListedOrder) {
    struct Case {
        PropertyId id;
        const char* text;
        int index;
    } cases[] = {{PropertyId::FlexDirection, "column", 2},   {PropertyId::FlexDirection, "row-reverse", 1},
                 {PropertyId::Display, "flex", 5},           {PropertyId::Display, "table-cell", 13},
                 {PropertyId::JustifyContent, "space-evenly", 5}, {PropertyId::AlignItems, "stretch", 4},
                 {PropertyId::Drag, "drag", 1},              {PropertyId::TabIndex, "auto", 1},
                 {PropertyId::FontWeight, "bold", 700},      {PropertyId::FontWeight, "300", 300}};
    for (const auto& c : cases) EXPECT_EQ(parse_value(c.id, c.text)->keyword, c.index) << c.text;
}

TEST(Values, ColoursThroughTheOneParser) {
    EXPECT_EQ(parse_colour("#0f08"), (Colour{0, 255, 0, 136}));
    EXPECT_EQ(parse_colour("#102030"), (Colour{16, 32, 48, 255}));
    EXPECT_EQ(parse_colour("rgba(1, 2, 3, 4)"), (Colour{1, 2, 3, 4}));
    EXPECT_EQ(parse_colour("rgb(100%, 0, 0)"), (Colour{255, 0, 0, 255}));
    for (const char* bad : {"#12", "#ggg", "rgb(1,2)", "rgb(1,2,3,4)", "rgb(300,0,0)", "hsl(1,2,3)", "Primary", "#12345", "#1234567", "#123456789", "#123456789abcdef0123"})
        EXPECT_FALSE(parse_colour(bad)) << bad;

    set_colour_parser([](std::string_view text) -> std::optional<Colour> {
        if (text == "primary") return Colour{29, 93, 226, 255};
        return default_colour_parser()(text);
    });
    auto declarations = parse_declaration("border-color", "primary #fff");
    set_colour_parser(nullptr);
    ASSERT_TRUE(declarations);
    EXPECT_EQ((*declarations)[0].second.colour, (Colour{29, 93, 226, 255}));
    EXPECT_EQ((*declarations)[1].second.colour, (Colour{255, 255, 255, 255}));
    EXPECT_FALSE(parse_colour("primary"));
}

TEST(Values, ShorthandsExpand) {
    auto margin = parse_declaration("margin", "1px 2px 3px");
    ASSERT_TRUE(margin);
    ASSERT_EQ(margin->size(), 4u);
    float expected[] = {1, 2, 3, 2};  // top, right, bottom, left
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ((*margin)[i].second.number, expected[i]);

    auto flex = parse_declaration("flex", "0");
    ASSERT_TRUE(flex);
    EXPECT_EQ((*flex)[0].second.number, 0);
    EXPECT_EQ((*flex)[1].second.number, 1);
    EXPECT_EQ((*flex)[2].second.unit, Unit::Percent);

    auto border = parse_declaration("border", "0");
    ASSERT_TRUE(border);
    EXPECT_EQ(border->size(), 4u);
    EXPECT_EQ(parse_declaration("gap", "4dp")->size(), 2u);
    EXPECT_FALSE(parse_declaration("margin", "1px 2px 3px 4px 5px"));
    EXPECT_FALSE(parse_declaration("no-such-property", "1px"));
}

TEST(Values, TransformsOfTranslateScaleAndRotate) {
    auto p = parse_value(PropertyId::Transform, "translate(10px, 50%) scale(2) rotate(90deg)");
    ASSERT_FALSE(p);  // mixed units in one translate are refused
    p = parse_value(PropertyId::Transform, "translate(10dp, 5dp) scale(2, 3) rotate(1rad)");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->transform->size(), 3u);
    EXPECT_EQ((*p->transform)[0], (TransformPrimitive{TransformPrimitive::Kind::Translate, 10, 5, Unit::Dp}));
    EXPECT_EQ((*p->transform)[1], (TransformPrimitive{TransformPrimitive::Kind::Scale, 2, 3, Unit::Number}));
    EXPECT_NEAR((*p->transform)[2].x, 57.2958f, 1e-3);
    EXPECT_FALSE(parse_value(PropertyId::Transform, "skew(10deg)"));
    EXPECT_FALSE(parse_value(PropertyId::Transform, "translate(1px"));
}

TEST(Cascade, SpecificityThenSourceOrderThenInline) {
    Page page(R"(
        #a { width: 10px; }
        div.c { width: 20px; height: 1px; }
        div { width: 30px; height: 2px; }
        .c { height: 3px; }
        .c { height: 4px; }
    )",
              "<div id='a' class='c'></div><div id='b' class='c' style='height: 9px'></div>");
    EXPECT_FLOAT_EQ(page.get("a").computed().width.value, 10);
    EXPECT_FLOAT_EQ(page.get("a").computed().height.value, 1);  // div.c beats the later .c rules
    EXPECT_FLOAT_EQ(page.get("b").computed().width.value, 20);
    EXPECT_FLOAT_EQ(page.get("b").computed().height.value, 9);
}

TEST(Cascade, CombinatorsAndNot) {
    Page page(R"(
        .list > span { width: 1px; }
        .list em { width: 2px; }
        span:not(.skip) { height: 5px; }
        span:before { height: 7px; }
    )",
              "<div class='list'><span id='a'><em id='b'></em></span><p><span id='c' class='skip'></span></p></div>");
    EXPECT_FLOAT_EQ(page.get("a").computed().width.value, 1);
    EXPECT_TRUE(page.get("c").computed().width.is_auto());  // not a child of .list
    EXPECT_FLOAT_EQ(page.get("b").computed().width.value, 2);
    EXPECT_FLOAT_EQ(page.get("a").computed().height.value, 5);
    EXPECT_TRUE(page.get("c").computed().height.is_auto());
}

TEST(Cascade, MergedContainerLaterRuleWinsAndDocumentRulesSitAbove) {
    auto base = StyleSheetContainer::parse("div { width: 10px; height: 10px; }", "base");
    base->merge(*StyleSheetContainer::parse("div { width: 20px; }", "vexo.rcss"));
    Page page;
    page.document->set_style_sheet(StyleSheetContainer::parse("div { height: 30px; }", "own")->combine(*base));
    page.document->set_inner_rml("<div id='d'></div>");
    page.update();
    EXPECT_FLOAT_EQ(page.get("d").computed().width.value, 20);
    EXPECT_FLOAT_EQ(page.get("d").computed().height.value, 30);
    EXPECT_EQ(*base->rules().back().source, "vexo.rcss");
}

TEST(Cascade, DocumentLoadHookGivesEveryDocumentTheBaseSheet) {
    testing::FixedMeasurer measurer;
    Context context(100, 100, 1, measurer);
    auto base = StyleSheetContainer::parse("p { width: 5px; }", "base");
    context.set_document_load_hook([&](Document& d) {
        d.set_style_sheet(d.style_sheet() ? d.style_sheet()->combine(*base) : StyleSheetContainer().combine(*base));
    });
    Document* document = context.create_document();
    document->set_inner_rml("<p id='p'></p>");
    context.update(0);
    EXPECT_FLOAT_EQ(document->find_by_id("p")->computed().width.value, 5);
}

TEST(Cascade, TextPropertiesInheritAndDpScales) {
    testing::FixedMeasurer measurer;
    Context context(100, 100, 2.f, measurer);
    Document* document = context.create_document();
    document->set_style_sheet(StyleSheetContainer::parse(
        "body { color: #ff0000; font-size: 10dp; text-align: center; width: 50dp; } span { font-size: 150%; }", "t"));
    document->set_inner_rml("<div id='d'><span id='s'>x</span></div>");
    context.update(0);
    const auto& span = document->find_by_id("s")->computed();
    EXPECT_EQ(span.colour, (Colour{255, 0, 0, 255}));
    EXPECT_EQ(span.text_align, kw::AlignTextCenter);
    EXPECT_FLOAT_EQ(span.font_size, 30);
    EXPECT_TRUE(document->find_by_id("d")->computed().width.is_auto());  // width does not inherit
    EXPECT_FLOAT_EQ(document->computed().width.value, 100);
}

TEST(Cascade, StateSelectorsSwitchRules) {
    Page page(R"(
        button { width: 10px; }
        button:hover { width: 20px; }
        button:hover:not(:active) { height: 1px; }
        button:active { height: 2px; }
        button:focus { opacity: 0.5; }
        input:checked { width: 3px; }
        input:disabled { height: 4px; }
    )",
              "<button id='b'></button><input id='i' type='checkbox' checked disabled/>");
    Element& b = page.get("b");
    EXPECT_FLOAT_EQ(b.computed().width.value, 10);
    b.set_pseudo_class(kHover, true);
    page.update();
    EXPECT_FLOAT_EQ(b.computed().width.value, 20);
    EXPECT_FLOAT_EQ(b.computed().height.value, 1);
    b.set_pseudo_class(kActive, true);
    page.update();
    EXPECT_FLOAT_EQ(b.computed().height.value, 2);
    EXPECT_FLOAT_EQ(page.get("i").computed().width.value, 3);
    EXPECT_FLOAT_EQ(page.get("i").computed().height.value, 4);
    page.get("i").remove_attribute("checked");
    page.update();
    EXPECT_TRUE(page.get("i").computed().width.is_auto());
}

TEST(Cascade, MalformedSheetsLoseOnlyTheBrokenParts) {
    Page page(R"(
        div { width: 10px; height: banana; bogus: 1px; max-width: 100px }
        div { width 20px; }
        p:unknown { width: 1px; }
        p, span { width: 7px; }
        @media screen { p { width: 99px; } }
        } stray { }
        p { height: 3px; /* unterminated comment
    )",
              "<div id='d'></div><p id='p'></p>");
    const auto& d = page.get("d").computed();
    EXPECT_FLOAT_EQ(d.width.value, 10);
    EXPECT_TRUE(d.height.is_auto());
    EXPECT_FLOAT_EQ(d.max_width.value, 100);
    EXPECT_FLOAT_EQ(page.get("p").computed().width.value, 7);
}

}  // namespace
}  // namespace vexoui::engine
