/*
 * Tests the built-in base style sheet: the body rule made from a typography preset and a font
 * family, the base text starting with that rule for the primary family, and loading a sheet file
 * whose rules follow the built-in ones. It also checks that documents get the base sheet beneath
 * their own rules, and that a missing file is reported while the built-in rules apply alone.
 */
#include "vexoui/base_style_sheet.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.hpp"
#include "testkit/child_process.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/style_sheet.hpp"
#include "vexoui/engine/value_parser.hpp"
#include "vexoui/fonts.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {
namespace {

TEST(BaseStyleSheet, BodyRuleOfTheBodyPreset) {
    EXPECT_EQ(body_rule(typography_preset(7), "Noto Sans"),
              "body {\n  width: 100%;\n  height: 100%;\n  color: Text;\n  font-size: 20dp;\n  letter-spacing: 0dp;\n"
              "  line-height: 20dp;\n  font-style: normal;\n  font-weight: 400;\n  font-family: \"Noto Sans\";\n}\n");
}

// Preset 0 with style 2 turns fractional sizes into their whole part, e.g. letter-spacing 4dp and
// font-size 68dp, and any style but the normal one becomes italic.
TEST(BaseStyleSheet, FractionalSizesKeepTheirWholePartAndOtherStylesAreItalic) {
    TypographyPreset preset = typography_preset(0);
    preset.style = 2;
    const std::string rule = body_rule(preset, "F");
    EXPECT_NE(rule.find("  letter-spacing: 4dp;\n"), std::string::npos) << rule;
    EXPECT_NE(rule.find("  font-size: 68dp;\n"), std::string::npos);
    EXPECT_NE(rule.find("  font-style: italic;\n"), std::string::npos);
    EXPECT_NE(rule.find("  font-weight: 700;\n"), std::string::npos);
}

TEST(BaseStyleSheet, BaseTextStartsWithTheBodyRuleOfThePrimaryFamily) {
    register_primary_font("Face.ttf", "Face Family");
    const std::string& text = get_base_rcss();
    // rfind from position 0 matches only at the start, so this checks that the body rule for the
    // primary family opens the text, followed by a blank line and the universal selector rule.
    EXPECT_EQ(text.rfind(body_rule(typography_preset(7), "Face Family") + "\n*, *:before, *:after", 0), 0u) << text;
    EXPECT_NE(text.find("scrollbarhorizontal sliderbar { height: 12dp; }"), std::string::npos);
}

class LoadedBaseSheet : public ::testing::Test {
protected:
    // Writes vexo.rcss into the case's temporary folder, replacing any earlier text, and returns
    // its path.
    std::filesystem::path write_rcss(const std::string& text) const {
        const std::filesystem::path path = folder.path() / "vexo.rcss";
        std::ofstream(path) << text;
        return path;
    }
    vexoui_test::TempFolder folder;
};

TEST_F(LoadedBaseSheet, FileRulesComeAfterTheBuiltInRulesAndThemeNamesResolve) {
    const std::filesystem::path path = write_rcss("p { text-align: right; color: DangerL; }");
    load_base_style_sheet(path);
    const auto sheet = base_style_sheet();
    ASSERT_TRUE(sheet);
    const std::size_t built_in = engine::StyleSheetContainer::parse(get_base_rcss(), "x")->rules().size();
    EXPECT_EQ(built_in, 37u) << "every selector of the body rule and the fixed rules parses (one rule each)";
    ASSERT_EQ(sheet->rules().size(), built_in + 1);
    // The file's one rule comes last, and its source is the file path.
    EXPECT_EQ(*sheet->rules().back().source, path.string());
    EXPECT_EQ(sheet->rules().back().declarations->size(), 2u) << "both declarations parse, the theme colour too";

    // After loading, theme colour names resolve through parse_colour next to plain hex colours.
    const auto colour = engine::parse_colour("PrimaryL");
    ASSERT_TRUE(colour);
    EXPECT_EQ(*colour, (engine::Colour{167, 191, 241, 255}));
    EXPECT_TRUE(engine::parse_colour("#ff0000")) << "plain colours still parse";
}

TEST_F(LoadedBaseSheet, DocumentsGetTheBaseSheetBeneathTheirOwn) {
    load_base_style_sheet(write_rcss("p { text-align: right; }"));
    const std::size_t base_rules = base_style_sheet()->rules().size();

    // A new context's document carries the base sheet alone.
    engine::Document* plain = create_context().get_document();
    ASSERT_TRUE(plain->style_sheet());
    EXPECT_EQ(plain->style_sheet()->rules().size(), base_rules);

    engine::Document& own = *create_context().get_document();
    own.set_style_sheet(engine::StyleSheetContainer::parse("#own { color: red; }", "own"));
    combine_with_base_style_sheet(own);
    ASSERT_EQ(own.style_sheet()->rules().size(), base_rules + 1);
    EXPECT_EQ(*own.style_sheet()->rules().back().source, "own") << "the document's rules come over the base";
}

TEST_F(LoadedBaseSheet, AMissingFileIsReportedAndTheBuiltInRulesApplyAlone) {
    const std::filesystem::path missing = folder.path() / "vexo.rcss";
    // Runs in a child process so the load and any exit stay out of this process. The child exits
    // with 2 when no sheet exists or the sheet holds more than the built-in rules; the parent
    // expects exit 0 and the missing path on stderr.
    const testkit::ChildResult result = testkit::run_in_child([&] {
        load_base_style_sheet(missing);
        const std::size_t built_in = engine::StyleSheetContainer::parse(get_base_rcss(), "x")->rules().size();
        if (!base_style_sheet() || base_style_sheet()->rules().size() != built_in) std::_Exit(2);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.err.find(missing.string()), std::string::npos) << result.err;
}

}  // namespace
}  // namespace vexoui
