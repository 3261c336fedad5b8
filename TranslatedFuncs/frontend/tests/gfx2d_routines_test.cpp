// The front end's 2D routines: text alignment and its early returns, icon tags and a dropped
// less-than sign, the chunk buffer's length, borders as captured fill rectangles (zero
// thickness, scaled thickness, shake), the piece row and its highlight, the side markers and
// the stretched image.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace gfx2d_routines_test {

using testkit::DisplayListCommand;

// Addresses the tests choose for the text, a four-float rectangle, a colour, the text style and a
// player object; style_id is the only id the style fake resolves.
constexpr std::uint32_t text = 0x80500000;
constexpr std::uint32_t rect = 0x80500400;
constexpr std::uint32_t colour = 0x80500420;
constexpr std::uint32_t style = 0x80500440;
constexpr std::uint32_t player = 0x80510000;
constexpr std::uint32_t style_id = 3;
// To the fakes, each character is 6 wide and image 3360 is 8 by 8.
constexpr std::uint32_t char_width = 6;
constexpr std::uint32_t icon_size = 8;

// Passes a float as its raw bit pattern, because the call arguments are integers.
std::int64_t fbits(float value) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(value)); }
float f(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Records one gfx2d_draw_string call: its text up to a newline, its position, and its fourth
// argument as alpha.
struct Line {
    std::string text;
    std::int32_t x, y;
    std::uint32_t alpha;
    bool operator==(const Line&) const = default;
};
struct Image {
    std::uint32_t image, frame;
    std::int32_t x, y;
    bool operator==(const Image&) const = default;
};
// Holds the corners of a captured fill rectangle.
struct Rect {
    std::uint32_t left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Line& l) {
    return out << "'" << l.text << "' at " << l.x << "," << l.y << " alpha " << l.alpha;
}
std::ostream& operator<<(std::ostream& out, const Image& i) {
    return out << "image " << i.image << "/" << i.frame << " at " << i.x << "," << i.y;
}
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.left << "," << r.top << " .. " << r.right << "," << r.bottom;
}

class Gfx2dRoutinesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Across and down scales read by the border routine; the border test raises 0x801149E8 to
        // widen the thickness across.
        put_f32(0x801149E8, 1.0f);
        put_f32(0x801149EC, 1.0f);
        const std::pair<std::uint32_t, float> constants[] = {
            {0x800F5B94, 1.0f},  {0x800F5B98, 200.0f}, {0x800F5B9C, 1.0f},   {0x800F5BA0, 100.0f}, {0x800F5BA4, 0.0f},
            {0x800F5BA8, 0.0f},  {0x800F5BAC, 0.01f},  {0x800F5BB4, 0.5f},   {0x800F5BB8, 1.0f},   {0x800F5BBC, 255.0f},
            {0x800F5BC4, 0.01f}, {0x800F5BC8, 0.5f},   {0x800F5BCC, 255.0f}, {0x800F5BE4, 0.01f},  {0x800F5BE8, 0.5f},
            {0x800F5BEC, 0.5f},  {0x800F5BF0, 0.5f},   {0x800F5BF4, 200.0f}, {0x800F5BF8, 255.0f}};
        for (const auto& [addr, value] : constants) put_f32(addr, value);
        // Icon tags in table order: "<a>" draws frame 0 and "<b>" frame 1 of image 3360, as the
        // rich-text test shows.
        put_text(0x800F5BD0, "<a>");
        put_text(0x800F5BD4, "<b>");
        put_text(0x800F5BD8, "c");  // not led by the sign: never a tag
        put_f32(style + 0x08, 10.0f);
        put_f32(style + 0x10, 2.0f);

        // The fakes turn each draw into a record. Text and image draws are logged with their
        // positions, begin calls log their alpha, forced combines log their third argument, and
        // text widths are 6 per character.
        fake(game::gfx2d_text_style, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 0) == style_id ? static_cast<std::int32_t>(style) : 0);
        });
        fake(game::gfx2d_text_width, [](std::uint8_t* ram, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, static_cast<float>(char_width * length(ram, vexo::arg_u32(c, 0))));
        });
        fake(game::gfx2d_draw_string, [this](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t at = vexo::arg_u32(c, 0);
            std::string s;
            for (std::uint32_t i = 0; i < length(ram, at); ++i) s += static_cast<char>(vexo::load_u8(ram, at + i));
            const auto x = static_cast<std::int32_t>(vexo::arg_u32(c, 1));
            lines.push_back({s, x, static_cast<std::int32_t>(vexo::arg_u32(c, 2)), vexo::arg_u32(c, 3)});
            // Returns the x where the drawn text ends: x plus 6 per character.
            vexo::set_fpr_f32(c, 0, static_cast<float>(x + static_cast<std::int32_t>(char_width * s.size())));
        });
        fake(game::gfx2d_reset_select, [](std::uint8_t*, MipsContext*) {});
        fake(game::gfx2d_set_colors_rgb,
             [this](std::uint8_t*, MipsContext* c) { colours.push_back(vexo::arg_u32(c, 0)); });
        fake(game::gfx2d_begin, [this](std::uint8_t*, MipsContext* c) { alphas.push_back(vexo::arg_u32(c, 0)); });
        fake(game::gfx2d_begin_cached,
             [this](std::uint8_t*, MipsContext* c) { alphas.push_back(vexo::arg_u32(c, 0)); });
        fake(game::gfx2d_set_combine_forced,
             [this](std::uint8_t*, MipsContext* c) { tinted.push_back(vexo::arg_u32(c, 2)); });
        fake(game::gfx2d_image_size, [](std::uint8_t* ram, MipsContext* c) {
            // Any other image keeps whatever the caller left in its size words.
            if (vexo::arg_u32(c, 0) != 3360) return;
            vexo::store_u32(ram, vexo::arg_u32(c, 2), icon_size);
            vexo::store_u32(ram, vexo::arg_u32(c, 3), icon_size);
        });
        fake(game::gfx2d_draw_image_id, [this](std::uint8_t*, MipsContext* c) {
            images.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), static_cast<std::int32_t>(vexo::arg_u32(c, 2)),
                              static_cast<std::int32_t>(vexo::arg_u32(c, 3))});
        });
    }

    // Characters up to a newline or the end.
    static std::uint32_t length(const std::uint8_t* ram, std::uint32_t at) {
        std::uint32_t n = 0;
        while (vexo::load_u8(ram, at + n) != 0 && vexo::load_u8(ram, at + n) != '\n') ++n;
        return n;
    }
    // Writes the string and its terminating zero.
    void put_text(std::uint32_t at, const std::string& s) {
        for (std::uint32_t i = 0; i <= s.size(); ++i) put_u8(at + i, i < s.size() ? s[i] : 0);
    }
    void put_rect(float x, float y, float w, float h) {
        put_f32(rect, x);
        put_f32(rect + 4, y);
        put_f32(rect + 8, w);
        put_f32(rect + 12, h);
    }
    // Draws at x 10 and y 20 with the given scale, alignment width and colour pointer, passes 1.0
    // for the two other floats, and returns f0.
    float draw_text(MipsFunction f, std::uint32_t at, float align, float scale = 1.0f, std::uint32_t rgb = 0) {
        call(f, {at, style_id, fbits(10.0f), fbits(20.0f), fbits(scale), fbits(1.0f), fbits(1.0f), fbits(align), rgb});
        return f0();
    }
    std::vector<Rect> fill_rects() const {
        std::vector<Rect> out;
        for (const DisplayListCommand& c : dl->commands()) {
            // Fill rectangles carry 0xF6 in the top byte. w1 gives the left and top corner and w0
            // the right and bottom, each shifted to drop its two low bits.
            if (c.w0 >> 24 == 0xF6)
                out.push_back({c.w1 >> 14 & 0x3FF, c.w1 >> 2 & 0xFFF, c.w0 >> 14 & 0x3FF, c.w0 >> 2 & 0xFFF});
        }
        return out;
    }
    // Draws the border of rect in colour at opacity 0.5, with the four thickness arguments and the
    // scale flag.
    void border(std::int64_t inner_x, std::int64_t inner_y, std::int64_t outer_x, std::int64_t outer_y, bool scaled) {
        call(game::gfx2d_draw_border, {rect, colour, fbits(0.5f), inner_x, inner_y, outer_x, outer_y, scaled ? 1 : 0});
    }

    std::vector<Line> lines;
    std::vector<Image> images;
    std::vector<std::uint32_t> alphas;
    std::vector<std::uint32_t> tinted;
    std::vector<std::uint32_t> colours;
    std::optional<testkit::DisplayListCapture> dl;
};

TEST_F(Gfx2dRoutinesTest, TextLinesStartByTheAlignmentWidthAndNeverLeftOfX) {
    put_text(text, "ab\nabcdef");
    struct Case {
        float align;
        std::int32_t first_x, second_x;
    };
    // Line widths 12.5 and 36.5 with the added half: centred in 100, a width narrower
    // than the line, right-aligned in 100, left.
    for (const Case& c : {Case{100.0f, 53, 41}, Case{5.0f, 10, 10}, Case{-100.0f, 97, 73}, Case{0.0f, 10, 10}}) {
        lines.clear();
        const float right = draw_text(game::gfx2d_draw_text, text, c.align);
        EXPECT_EQ(lines, (std::vector<Line>{{"ab", c.first_x, 20, 255}, {"abcdef", c.second_x, 30, 255}}))
            << "width " << c.align;
        // The returned edge is the last line's end as the string fake reports it, 36 past its x.
        EXPECT_EQ(right, static_cast<float>(c.second_x + 36));
    }
    // Nothing drawn and x returned for no text and for a scale below the limit.
    lines.clear();
    EXPECT_EQ(draw_text(game::gfx2d_draw_text, 0, 0.0f), 10.0f);
    // 0.001 lies below the scale limit for both the plain and the rich routine.
    EXPECT_EQ(draw_text(game::gfx2d_draw_text, text, 0.0f, 0.001f), 10.0f);
    EXPECT_EQ(draw_text(game::gfx2d_draw_text_rich, text, 0.0f, 0.001f), 10.0f);
    EXPECT_TRUE(lines.empty());
    // A given colour replaces the style's for the lines.
    put_u8(colour, 7);
    // set_colors_rgb receives the pointer once, from the only call that passes a colour.
    draw_text(game::gfx2d_draw_text, text, 0.0f, 1.0f, colour);
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{colour}));
}

TEST_F(Gfx2dRoutinesTest, RichTextWithoutTagsDrawsAsPlainText) {
    put_text(text, "ab\nabcdef");
    const float plain = draw_text(game::gfx2d_draw_text, text, -100.0f);
    const std::vector<Line> plain_lines = lines;
    lines.clear();
    // Right-aligned text gives the same lines and the same returned edge from both routines.
    EXPECT_EQ(draw_text(game::gfx2d_draw_text_rich, text, -100.0f), plain);
    EXPECT_EQ(lines, plain_lines);
}

TEST_F(Gfx2dRoutinesTest, TagsBecomeIconsAndALessThanSignThatStartsNoTagIsDropped) {
    put_text(text, "x<b>yy<zw<c\nq<a>");
    // Traced: "x" at 10, the "<b>" icon at 16, "yy" at 16 + 8 = 24, "zw" at 36 with its sign
    // dropped, and "c" at 48 after "<c" also loses its sign. The next line has "q" at 10 and the
    // "<a>" icon at 16; the returned edge is 48 + 6 = 54.
    const float right = draw_text(game::gfx2d_draw_text_rich, text, 0.0f);
    // The line step is the style's line height over its own y scale: 5.
    EXPECT_EQ(
        lines,
        (std::vector<Line>{
            {"x", 10, 20, 255}, {"yy", 24, 20, 255}, {"zw", 36, 20, 255}, {"c", 48, 20, 255}, {"q", 10, 25, 255}}));
    EXPECT_EQ(images, (std::vector<Image>{{3360, 1, 16, 20}, {3360, 0, 16, 25}}));
    // Each icon begins a draw at alpha 200.
    EXPECT_EQ(alphas, (std::vector<std::uint32_t>{200, 200}));
    EXPECT_EQ(right, 54.0f);
}

TEST_F(Gfx2dRoutinesTest, AChunkLongerThanItsBufferIsCutTo199Characters) {
    // The first chunk of 250 characters is cut to 199; the 199-character chunk after the first tag
    // is kept whole.
    const std::string longest(199, 'm');
    put_text(text, std::string(250, 'q') + "<a>" + longest + "<a>");
    draw_text(game::gfx2d_draw_text_rich, text, 0.0f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, std::string(199, 'q'));
    EXPECT_EQ(lines[1].text, longest);
    EXPECT_EQ(images.size(), 2u);  // the text after the long chunk is still read in place
}

TEST_F(Gfx2dRoutinesTest, BordersAreFourFillRectanglesEvenAtZeroThickness) {
    dl = capture_display_list();
    put_u8(colour, 10);
    put_u8(colour + 1, 20);
    put_u8(colour + 2, 30);
    put_rect(10.5f, 20.5f, 100.0f, 50.0f);
    // Rect 10.5, 20.5, 100 by 50 gives edges at 10, 20, 110 and 70; at zero thickness each of the
    // top, bottom, left and right rectangles collapses to a line.
    border(0, 0, 0, 0, false);
    EXPECT_EQ(fill_rects(),
              (std::vector<Rect>{{10, 20, 110, 20}, {10, 70, 110, 70}, {10, 20, 10, 70}, {110, 20, 110, 70}}));
    bool coloured = false;
    // Colour 10, 20, 30 appears as 0x0A141E, and opacity 0.5 gives 0x7F (127 of 255) in the last
    // byte of an 0xFA command.
    for (const DisplayListCommand& c : dl->commands()) coloured |= c.w0 >> 24 == 0xFA && c.w1 == 0x0A141E7Fu;
    EXPECT_TRUE(coloured);

    // Scaled: thickness 1 becomes trunc(1.5 + 0.5) across and trunc(1 + 0.5) down.
    dl = capture_display_list();
    put_f32(0x801149E8, 1.5f);
    // With thickness 2 across and 1 down, the top bar runs from 10 − 2 to 110 + 2 and from 20 − 1
    // to 20 + 1, and the side bars fill only the height between the bars.
    border(1, 1, 1, 1, true);
    EXPECT_EQ(fill_rects(),
              (std::vector<Rect>{{8, 19, 112, 21}, {8, 69, 112, 71}, {8, 21, 12, 69}, {108, 21, 112, 69}}));

    // Shaken by 2 across and 1 down (the random helper answering its upper bound): every
    // edge moves, the size stays.
    dl = capture_display_list();
    put_f32(0x800F5BB0, 2.0f);
    put_f32(0x801149E8, 2.0f);
    put_f32(0x801149EC, 1.5f);
    put_u16(0x801659C8, 1);
    // The helper returns its f14 argument, the upper bound of the random range.
    fake(game::util_float_helper, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 14)); });
    border(0, 0, 0, 0, false);
    EXPECT_EQ(fill_rects(),
              (std::vector<Rect>{{12, 21, 112, 21}, {12, 71, 112, 71}, {12, 21, 12, 71}, {112, 21, 112, 71}}));
}

TEST_F(Gfx2dRoutinesTest, ThePieceRowDrawsTheCollectedPiecesWithTheHighlightOpacity) {
    put_f32(0x800F80C4, 1.0f);
    put_f32(0x800F80C8, 100.0f);
    put_f64(0x800F80D0, 0.5);
    put_f32(0x800F80D8, 1.0f);
    put_f32(0x800F80DC, 200.0f);
    // Piece i's table entry holds frame 10 + i and offsets of 4 × i across and −i down from the
    // row's origin.
    for (std::uint32_t i = 1; i <= 5; ++i) {
        put_u32(0x800F8094 + 8 * i, 10 + i);
        put_u16(0x800F8094 + 8 * i + 4, static_cast<std::uint16_t>(4 * i));
        put_u16(0x800F8094 + 8 * i + 6, static_cast<std::uint16_t>(-static_cast<std::int32_t>(i)));
    }
    std::uint32_t first_player = player;
    fake(game::table_word_at,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(first_player)); });
    const auto draw = [&] {
        images.clear();
        alphas.clear();
        call(game::hud_draw_image_list, {100, 50, fbits(0.5f), 3, fbits(0.25f)});
    };
    put_u8(player + 0x6E4, 0x05);  // pieces 1 and 3
    draw();
    // After image 3603 at the origin, piece 1 draws frame 11 at (100 + 4, 50 − 1) and piece 3
    // draws frame 13 at (100 + 12, 50 − 3); alphas 50, 100 and 50 follow the three draws.
    EXPECT_EQ(images, (std::vector<Image>{{3603, 0, 100, 50}, {3604, 11, 104, 49}, {3604, 13, 112, 47}}));
    EXPECT_EQ(alphas, (std::vector<std::uint32_t>{50, 100, 50}));

    put_u8(player + 0x6E4, 0);
    // With no mask bits set, only the base image is drawn.
    draw();
    EXPECT_EQ(images, (std::vector<Image>{{3603, 0, 100, 50}}));

    // No first player: no mask to read, whatever lies at the foot of memory.
    first_player = 0;
    // This is where a null player's mask would lie; all its bits are set, yet only the base image
    // appears.
    put_u8(0x800006E4, 0xFF);
    draw();
    EXPECT_EQ(images, (std::vector<Image>{{3603, 0, 100, 50}}));
}

TEST_F(Gfx2dRoutinesTest, SideMarkersSwapTheirFramesWithTheSwapFlag) {
    put_f32(0x800F5708, 8.0f);
    put_f32(0x800F570C, 6.0f);
    put_f32(0x800F5730, 0.5f);
    put_f32(0x800F5734, 1.0f);
    put_rect(100.0f, 50.0f, 80.0f, 20.0f);
    struct Marker {
        std::uint32_t frame;
        float x, y, w, h;
        bool operator==(const Marker&) const = default;
    };
    std::vector<Marker> markers;
    fake(game::gfx2d_draw_image_at, [&](std::uint8_t* ram, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 3360u);
        const std::uint32_t r = vexo::arg_u32(c, 2);
        markers.push_back({vexo::arg_u32(c, 1), vexo::load_f32(ram, r), vexo::load_f32(ram, r + 4),
                           vexo::load_f32(ram, r + 8), vexo::load_f32(ram, r + 12)});
    });
    struct Case {
        bool left, right, swap;
        std::vector<Marker> expected;
    };
    // Markers are 8 by 6 and centred down the rect at 50 + (20 − 6) / 2 = 57, the left one at x 72
    // and the right one at 200; the left one normally shows frame 5 and the right one frame 4.
    const Marker left5{5, 72.0f, 57.0f, 8.0f, 6.0f}, right4{4, 200.0f, 57.0f, 8.0f, 6.0f};
    const Marker left4{4, 72.0f, 57.0f, 8.0f, 6.0f}, right5{5, 200.0f, 57.0f, 8.0f, 6.0f};
    // Only the sides asked for are drawn, and the swap flag exchanges frames 4 and 5 whether one
    // or both markers show.
    for (const Case& c : {Case{true, true, false, {left5, right4}}, Case{true, true, true, {left4, right5}},
                          Case{false, true, false, {right4}}, Case{true, false, true, {left4}}}) {
        markers.clear();
        call(game::ui_draw_side_markers,
             {rect, fbits(0.25f), fbits(0.5f), fbits(1.0f), c.left ? 1 : 0, c.right ? 1 : 0, c.swap ? 1 : 0, 0});
        EXPECT_EQ(markers, c.expected) << c.left << c.right << c.swap;
    }
}

TEST_F(Gfx2dRoutinesTest, AnImageIsStretchedOverItsRectangleUnlessTooSmallOrMissing) {
    put_rect(10.0f, 20.0f, 16.0f, 32.0f);
    put_u8(colour, 1);
    // The 8-by-8 image is stretched over a 16-by-32 rect, and opacity 0.5 begins its draw at alpha
    // 50.
    call(game::gfx2d_draw_image_at, {3360, 2, rect, fbits(0.5f), 0});
    // At opacity 2.0 with a colour, the begin call logs 0 and one forced combine logs 255.
    call(game::gfx2d_draw_image_at, {3360, 2, rect, fbits(2.0f), colour});
    call(game::gfx2d_draw_image_at, {77, 0, rect, fbits(-1.0f), 0});  // no size: scale 0, not drawn
    EXPECT_EQ(images, (std::vector<Image>{{3360, 2, 10, 20}, {3360, 2, 10, 20}}));
    EXPECT_EQ(alphas, (std::vector<std::uint32_t>{50, 0}));
    EXPECT_EQ(tinted, (std::vector<std::uint32_t>{255}));
}

}  // namespace gfx2d_routines_test
