// The faces the UI starts with, read from the assets folder beside the program as the program
// reads them, draw every character that the texts of input bindings can hold: the prompts and
// binding buttons show those texts in the "promptfont" family, one character per button or key.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "program_identity.hpp"
#include "vexoinput/game_inputs.hpp"
#include "vexoui/engine/computed.hpp"
#include "vexoui/engine/font_engine.hpp"
#include "vexoui/engine/utf8.hpp"
#include "vexoui/fonts.hpp"

namespace {

// Every character of every binding text, over all ids each binding type takes and past both ends.
std::set<char32_t> binding_text_code_points() {
    std::set<char32_t> points;
    auto add = [&](vexoinput::InputType type, std::int32_t id) {
        const std::string text = vexoinput::binding_to_text({type, id});
        if (text == "UNKNOWN") return;
        for (std::size_t i = 0; i < text.size();) points.insert(vexoui::engine::decode_utf8(text, i));
    };
    for (std::int32_t scancode = -1; scancode <= 512; ++scancode) add(vexoinput::InputType::Keyboard, scancode);
    for (std::int32_t button = -1; button <= 21; ++button) add(vexoinput::InputType::ControllerButton, button);
    for (std::int32_t axis = -7; axis <= 7; ++axis) add(vexoinput::InputType::ControllerAxis, axis);
    return points;
}

std::string utf8(char32_t c) {
    std::string out;
    vexoui::engine::append_utf8(out, c);
    return out;
}

TEST(PromptGlyphs, TheUisFacesDrawEveryCharacterOfTheBindingTexts) {
    std::vector<std::string> problems;
    vexoui::engine::FontEngine fonts([&](const std::string& message) { problems.push_back(message); });
    {
        // Started from another folder, the program reads the assets beside itself.
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(VEXO_PROGRAM_PATH).parent_path());
        vexoui::register_primary_font(varkon::primary_font_file, varkon::primary_font_family);
        vexoui::register_font(varkon::bold_font_file);
        vexoui::load_registered_faces(fonts);
        std::filesystem::current_path(previous);
    }
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(fonts.faces().size(), 4u);
    EXPECT_TRUE(fonts.faces()[0].fallback);
    EXPECT_EQ(fonts.faces()[1].family, "promptfont");
    EXPECT_FALSE(fonts.faces()[1].fallback);
    EXPECT_EQ(fonts.faces()[2].family, varkon::primary_font_family);

    const std::set<char32_t> points = binding_text_code_points();
    // One of each table: a face button, a stick direction, a trigger, a letter key, a digit, a
    // function key, a named key, the shift keys' pair.
    for (char32_t expected : {U'\u21A7', U'\u21BC', U'\u21DD', U'\uFF21', U'\uFF10', U'\u246B', U'\u243A', U'\u2429', U'L'})
        EXPECT_TRUE(points.count(expected)) << std::hex << static_cast<std::uint32_t>(expected);

    vexoui::engine::ComputedValues prompt;
    prompt.font_family = "promptfont";
    prompt.font_size = 32;
    for (char32_t c : points) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<std::uint32_t>(c));
        const vexoui::engine::FontFaceInfo* face = fonts.face_drawing(c, prompt);
        ASSERT_NE(face, nullptr) << "drawn as the missing-glyph shape";
        // The icons come from the button-glyph face, not from another face's arrows or letters;
        // the plain letters and digits of "L", "R" and "F13" to "F24" may come from any face.
        if (c >= 0x80) EXPECT_EQ(face->family, "promptfont");
        std::vector<vexoui::engine::PositionedGlyph> glyphs;
        fonts.layout_glyphs(utf8(c), prompt, 0, 32, glyphs);
        ASSERT_EQ(glyphs.size(), 1u) << "no ink";
        EXPECT_GT(glyphs[0].x1 - glyphs[0].x0, 8.f);
        EXPECT_GT(glyphs[0].y1 - glyphs[0].y0, 8.f);
    }
    // A character that none of the faces has is reported as the missing-glyph shape.
    EXPECT_EQ(fonts.face_drawing(U'\U0010FFFD', prompt), nullptr);
}

}  // namespace
