/*
 * Checks the font engine against figures read straight from DejaVu faces through FreeType, and
 * checks how it picks faces and handles bad input. The width test rebuilds the expected width
 * glyph by glyph from a raw face opened at the same size. Each Fonts test gets a fresh FontEngine
 * whose report callback appends to reports, so report counts belong to one test only. Other tests
 * cover face selection, fallback faces for missing code points, invalid UTF-8, glyph rasterisation
 * counts and files that fail to load. A last test loads a FontSet whose listed files are all
 * unreachable.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "dejavu.hpp"
#include "vexoui/engine/font_engine.hpp"
#include "vexoui/engine/font_set.hpp"
#include "vexoui/engine/utf8.hpp"

namespace vexoui::engine {
namespace {

using testing::dejavu;

// A face opened directly with FreeType, to check the engine's figures against.
struct RawFace {
    FT_Library library{};
    FT_Face face{};
    // Opens face 0 of the file at px pixels per em; a width of 0 tells FreeType to use the height.
    // A failed open only fails the expectation, so the object is still built.
    RawFace(const std::string& path, int px) {
        FT_Init_FreeType(&library);
        EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    }
    // The face is freed before the library that owns it.
    ~RawFace() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // Gives 0 when the face has no glyph for c; the fallback test uses this to find missing code
    // points.
    unsigned glyph(char32_t c) const { return FT_Get_Char_Index(face, c); }
    // FreeType advances are 26.6 fixed point, so dividing by 64 gives pixels: 1280 becomes 20.
    float advance(unsigned glyph) const {
        FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT);
        return static_cast<float>(face->glyph->advance.x) / 64.f;
    }
    // delta stays zero for faces without kerning data, so such faces add no kerning.
    float kerning(unsigned left, unsigned right) const {
        FT_Vector delta{};
        if (FT_HAS_KERNING(face)) FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta);
        return static_cast<float>(delta.x) / 64.f;
    }
};

// Sets only the fields a font lookup reads; italic maps to kw::Italic and anything else to
// kw::FontNormal.
ComputedValues font(float size, int weight = 400, std::string family = "DejaVu Sans", bool italic = false) {
    ComputedValues v;
    v.font_size = size;
    v.font_weight = weight;
    v.font_family = std::move(family);
    v.font_style = italic ? kw::Italic : kw::FontNormal;
    return v;
}

struct Fonts : ::testing::Test {
    std::vector<std::string> reports;
    // The lambda captures this, and reports is declared first so it is already built if the engine
    // reports during construction.
    FontEngine engine{[this](const std::string& m) { reports.push_back(m); }};
};

TEST_F(Fonts, WidthIsTheSumOfAdvancesKerningAndLetterSpacing) {
    ASSERT_TRUE(engine.load_face_file(dejavu("DejaVuSans.ttf")));
    RawFace raw(dejavu("DejaVuSans.ttf"), 20);
    const std::u32string text = U"AVATAR To\u00E9";
    std::string utf8;
    // The engine takes UTF-8, so the code points are encoded first; the é makes one of them
    // multi-byte.
    for (char32_t c : text) append_utf8(utf8, c);
    float expected = 0;
    unsigned previous = 0;
    for (char32_t c : text) {
        unsigned g = raw.glyph(c);
        // Each glyph adds its advance, the kerning with the glyph before it (none for the first)
        // and 1.5 px of letter spacing, so spacing is counted after the last glyph too.
        expected += raw.advance(g) + (previous ? raw.kerning(previous, g) : 0) + 1.5f;
        previous = g;
    }
    auto f = font(20);
    f.letter_spacing = 1.5f;
    EXPECT_FLOAT_EQ(engine.string_width(utf8, f), expected);
    // Line height is the face's scaled height metric, also in 26.6 fixed point.
    EXPECT_FLOAT_EQ(engine.line_height(f), static_cast<float>(raw.face->size->metrics.height) / 64.f);
    EXPECT_EQ(engine.string_width("", f), 0.f);
}

// Weight goes to the nearest loaded face: 650 and 900 both land on Bold, and 250 on ExtraLight.
// Family names match regardless of case, and an unknown family uses the first face's family.
TEST_F(Fonts, SelectsByFamilyNearestWeightAndStyle) {
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-ExtraLight.ttf",
                             "DejaVuSerif.ttf"})
        ASSERT_TRUE(engine.load_face_file(dejavu(file)));
    struct Case {
        ComputedValues font;
        const char* file;
    } cases[] = {
        {font(16, 400), "DejaVuSans.ttf"},
        {font(16, 650), "DejaVuSans-Bold.ttf"},
        {font(16, 900), "DejaVuSans-Bold.ttf"},
        {font(16, 250), "DejaVuSans-ExtraLight.ttf"},
        {font(16, 400, "DejaVu Sans", true), "DejaVuSans-Oblique.ttf"},
        {font(16, 400, "dejavu serif"), "DejaVuSerif.ttf"},
        {font(16, 400, "No Such Family"), "DejaVuSans.ttf"},  // the first face's family
    };
    for (const auto& c : cases) {
        const FontFaceInfo* face = engine.selected_face(c.font);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->source, dejavu(c.file)) << c.font.font_family << " " << c.font.font_weight;
    }
}

TEST_F(Fonts, MissingCodePointsComeFromTheFallbackFace) {
    ASSERT_TRUE(engine.load_face_file(dejavu("DejaVuSansMono.ttf")));
    // The second argument loads DejaVu Sans as a fallback face, which the check at the end relies
    // on.
    ASSERT_TRUE(engine.load_face_file(dejavu("DejaVuSans.ttf"), true));
    RawFace mono(dejavu("DejaVuSansMono.ttf"), 16), sans(dejavu("DejaVuSans.ttf"), 16);
    char32_t missing = 0;
    // Picks the first code point from 0x100 whose glyph Mono lacks and Sans has. Its Sans advance
    // must differ from Mono's glyph 0, so the measured width shows which face drew it.
    for (char32_t c = 0x100; c < 0x3000 && !missing; ++c)
        if (!mono.glyph(c) && sans.glyph(c) && sans.advance(sans.glyph(c)) != mono.advance(0)) missing = c;
    ASSERT_NE(missing, 0u) << "no code point that only the fallback face has";
    std::string text;
    append_utf8(text, missing);
    // Asked for Mono, the engine measures the missing code point with the fallback face's advance.
    EXPECT_FLOAT_EQ(engine.string_width(text, font(16, 400, "DejaVu Sans Mono")), sans.advance(sans.glyph(missing)));
    // A fallback face is never selected by its family.
    EXPECT_EQ(engine.selected_face(font(16, 400, "DejaVu Sans"))->source, dejavu("DejaVuSansMono.ttf"));
}

TEST_F(Fonts, InvalidUtf8DrawsTheReplacementCharacter) {
    ASSERT_TRUE(engine.load_face_file(dejavu("DejaVuSans.ttf")));
    auto f = font(18);
    // A byte that never occurs in UTF-8 must measure the same as the valid sequence it is compared
    // with.
    EXPECT_FLOAT_EQ(engine.string_width("a\xFF" "b", f), engine.string_width("a\xEF\xBF\xBD" "b", f));
    std::vector<PositionedGlyph> bad, good;
    // A lead byte with no continuation before the string ends gives one glyph in the same slot as
    // the comparison sequence.
    engine.layout_glyphs("\xC3", f, 0, 20, bad);
    engine.layout_glyphs("\xEF\xBF\xBD", f, 0, 20, good);
    ASSERT_EQ(bad.size(), 1u);
    ASSERT_EQ(good.size(), 1u);
    EXPECT_EQ(bad[0].slot.x, good[0].slot.x);
    EXPECT_EQ(bad[0].slot.y, good[0].slot.y);
}

TEST_F(Fonts, EachGlyphIsRasterisedOncePerSize) {
    ASSERT_TRUE(engine.load_face_file(dejavu("DejaVuSans.ttf")));
    std::vector<PositionedGlyph> glyphs;
    // glyphs keeps growing across calls: each run of "abba cab" adds 7 bitmaps, 21 in all, but
    // only 4 distinct glyphs are rasterised.
    for (int i = 0; i < 3; ++i) engine.layout_glyphs("abba cab", font(14), 0, 20, glyphs);
    EXPECT_EQ(engine.rasterised_glyphs(), 4u);  // a, b, c and the space
    EXPECT_EQ(glyphs.size(), 21u);              // the space has no bitmap
    // The same letter at size 15 counts as a new glyph, raising the count from 4 to 5.
    engine.layout_glyphs("a", font(15), 0, 20, glyphs);
    EXPECT_EQ(engine.rasterised_glyphs(), 5u);
    // Index 0 and index 7 are the 'a' opening the first and second runs, so a repeated glyph
    // reuses its slot.
    EXPECT_EQ(glyphs[0].slot.x, glyphs[7].slot.x);
}

TEST_F(Fonts, DamagedAndMissingFilesAreReportedAndLeaveLoadedFacesWorking) {
    ASSERT_TRUE(engine.load_face_file(dejavu("DejaVuSans.ttf")));
    std::ifstream file(dejavu("DejaVuSerif.ttf"), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    // The first 64 bytes of a real font form a truncated file.
    std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + 64);
    std::vector<std::uint8_t> garbage(5000, 0x5A);
    EXPECT_FALSE(engine.load_face_bytes(truncated, "truncated.ttf"));
    EXPECT_FALSE(engine.load_face_bytes(garbage, "garbage.ttf"));
    EXPECT_FALSE(engine.load_face_bytes({}, "empty.ttf"));
    EXPECT_FALSE(engine.load_face_file("/nonexistent/font.ttf"));
    // Each of the four failed loads reports exactly one message, and none of them adds a face.
    EXPECT_EQ(reports.size(), 4u);
    EXPECT_EQ(engine.faces().size(), 1u);
    EXPECT_GT(engine.string_width("still fine", font(16)), 0.f);
}

TEST_F(Fonts, NoFaceMeasuresNothingAndDrawsNothing) {
    std::vector<PositionedGlyph> glyphs;
    engine.layout_glyphs("text", font(16), 0, 0, glyphs);
    EXPECT_TRUE(glyphs.empty());
    EXPECT_EQ(engine.string_width("text", font(16)), 0.f);
    // With no face loaded, line height falls back to the font size.
    EXPECT_EQ(engine.line_height(font(16)), 16.f);
}

}  // namespace
}  // namespace vexoui::engine

namespace vexoui::engine {
namespace {

TEST(FontSet, MissingRegisteredFacesAreReportedAndTheFallbacksDraw) {
    std::vector<std::string> reports;
    FontEngine fonts([&](const std::string& m) { reports.push_back(m); });
    // The asset root does not exist, and the other two entries are a path climbing out of it and
    // an absolute path.
    FontSet set{"/nonexistent/assets", {"fonts/Primary.ttf", "../escape.ttf", "/etc/passwd"}};
    // Each of the three entries is reported, yet two faces still load, and the Primary request at
    // weight 700 resolves to DejaVuSans-Bold.
    EXPECT_EQ(load_font_set(fonts, set), 2);
    EXPECT_EQ(reports.size(), 3u);
    ComputedValues font;
    font.font_family = "Primary";
    font.font_weight = 700;
    const FontFaceInfo* face = fonts.selected_face(font);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->source, testing::dejavu("DejaVuSans-Bold.ttf"));
    EXPECT_GT(fonts.string_width("drawn anyway", font), 0.f);

    FontEngine present([](const std::string&) {});
    // With the DejaVu folder as root, the listed file loads as well, giving 3.
    EXPECT_EQ(load_font_set(present, {"/usr/share/fonts/truetype/dejavu", {"DejaVuSerif.ttf"}}), 3);
    font.font_weight = 400;
    EXPECT_EQ(present.selected_face(font)->family, "DejaVu Serif");  // the registered face comes first
}

}  // namespace
}  // namespace vexoui::engine
