/*
 * Covers parse_color_value on hex forms, rgb and rgba forms, and theme and named colours, which it
 * matches in any letter case. The engine's colour parser reads theme names only after
 * register_color_property_parser installs the parser, so that test resets the engine parser before
 * and after. The vexo-color element, registered per test, takes its text colour from its last
 * theme attribute and always displays inline.
 */
#include "vexoui/widgets/color_element.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "open_context_fixture.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/element_factory.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/engine/value_parser.hpp"

namespace vexoui {
namespace color_element_test {

// An expected value of nullopt means the text must be rejected.
struct ParseCase {
    const char* text;
    std::optional<Color> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ThemeColourParseTest : public ::testing::TestWithParam<ParseCase> {};

// The presence of a value is asserted before the colours are compared, so a rejected text never
// dereferences an empty expected colour.
TEST_P(ThemeColourParseTest, ReadsTheValue) {
    const ParseCase& c = GetParam();
    const std::optional<Color> parsed = parse_color_value(c.text);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (parsed) EXPECT_EQ(*parsed, *c.expected);
}

// The colour expected for the theme name "primary", whatever its letter case.
constexpr Color kPrimary{29, 93, 226, 255};

// Short hex repeats each digit, so a becomes aa, which is 170. An alpha of 0.5 or 50% gives 127,
// and nan gives 0. Channels clamp, so 300 gives 255 and -5 gives 0. Function names must be lower
// case and take exactly their own number of arguments. Theme and CSS names match in any case.
INSTANTIATE_TEST_SUITE_P(
    Values, ThemeColourParseTest,
    ::testing::Values(ParseCase{"#abc", Color{170, 187, 204, 255}}, ParseCase{"#abcd", Color{170, 187, 204, 221}},
                      ParseCase{"#ABCDEF", Color{171, 205, 239, 255}}, ParseCase{"#11223344", Color{17, 34, 51, 68}},
                      ParseCase{"#abcde", std::nullopt}, ParseCase{"#abg", std::nullopt}, ParseCase{"", std::nullopt},
                      ParseCase{"rgb(255, 0, 0)", Color{255, 0, 0, 255}},
                      ParseCase{"rgba(255, 0, 0, 0.5)", Color{255, 0, 0, 127}},
                      ParseCase{"rgba(1, 2, 3, 1)", Color{1, 2, 3, 255}},
                      ParseCase{"rgba(1, 2, 3, 50%)", Color{1, 2, 3, 127}},
                      ParseCase{"rgba(255, 0, 0)", std::nullopt}, ParseCase{"rgb(1, 2, 3, 4)", std::nullopt},
                      ParseCase{"rgb(50%, 0, 0)", Color{127, 0, 0, 255}},
                      ParseCase{"rgb(300, -5, 0)", Color{255, 0, 0, 255}},
                      ParseCase{"rgb(99999999999999999999, 1, 2)", Color{255, 1, 2, 255}},
                      ParseCase{"rgba(1, 2, 3, nan)", Color{1, 2, 3, 0}}, ParseCase{"rgb 1, 2, 3", std::nullopt},
                      ParseCase{"RGB(255, 0, 0)", std::nullopt}, ParseCase{"primary", kPrimary},
                      ParseCase{"Primary", kPrimary}, ParseCase{"PRIMARY", kPrimary},
                      ParseCase{"textdim", Color{204, 204, 204, 255}}, ParseCase{"player8", Color{255, 186, 118, 255}},
                      ParseCase{"whitesmoke", Color{245, 245, 245, 255}}, ParseCase{"Transparent", Color{0, 0, 0, 0}},
                      ParseCase{"olive", Color{128, 128, 0, 255}}, ParseCase{"notacolour", std::nullopt}));

// Every colour property reads theme names once the parser is installed; the engine's own parser did not.
TEST(ThemeColourParserTest, EveryColourPropertyTakesThemeNames) {
    // Loading a style sheet installs the parser for good: start from the engine's own.
    engine::set_colour_parser({});
    // With the engine's own parser installed, a theme name is not a colour.
    EXPECT_FALSE(engine::parse_value(engine::PropertyId::Color, "textdim").has_value());
    register_color_property_parser();
    for (engine::PropertyId id : {engine::PropertyId::Color, engine::PropertyId::BackgroundColor,
                                  engine::PropertyId::BorderLeftColor, engine::PropertyId::ImageColor}) {
        const auto property = engine::parse_value(id, "SecondaryL");
        ASSERT_TRUE(property.has_value());
        EXPECT_EQ(property->colour, (engine::Colour{255, 215, 148, 255}));
    }
    // The upper-case function name is rejected through the engine as well.
    EXPECT_FALSE(engine::parse_value(engine::PropertyId::Color, "RGB(1, 2, 3)").has_value());
    engine::set_colour_parser({});
}

class ColourElementTest : public OpenContextTest {
protected:
    void SetUp() override {
        // The vexo-color instancer is registered for each test and removed again in TearDown with
        // an empty instancer.
        OpenContextTest::SetUp();
        register_color_element();
    }
    void TearDown() override {
        engine::register_element_instancer("vexo-color", {});
        OpenContextTest::TearDown();
    }
    // Writes the markup into a fresh holder and returns the holder's first child, which is the
    // element the markup built.
    engine::Element* colour_element(const std::string& markup) {
        Element* holder = make(&root(), true);
        holder->rml_element()->set_inner_rml(markup);
        return holder->rml_element()->child(0);
    }
};

TEST_F(ColourElementTest, TheLastThemeAttributeWinsAndTheElementIsInline) {
    // With two theme attributes, the later one sets the colour. The tag name matches in any case.
    engine::Element* both = colour_element("<vexo-color primary danger>x</vexo-color>");
    ASSERT_NE(dynamic_cast<ElementColor*>(both), nullptr);
    EXPECT_EQ(both->get_local_property(engine::PropertyId::Color)->colour, (engine::Colour{255, 53, 31, 255}));
    engine::Element* reversed = colour_element("<VEXO-COLOR danger primary>x</VEXO-COLOR>");
    EXPECT_EQ(reversed->get_local_property(engine::PropertyId::Color)->colour, (engine::Colour{29, 93, 226, 255}));

    // An attribute that is not a theme name leaves Color unset, but the element is still inline.
    engine::Element* plain = colour_element("<vexo-color title=\"t\">x</vexo-color>");
    EXPECT_EQ(plain->get_local_property(engine::PropertyId::Color), nullptr);
    EXPECT_EQ(plain->get_local_property(engine::PropertyId::Display)->keyword, engine::kw::Inline);
}

}  // namespace color_element_test
}  // namespace vexoui
