// The status bars of the one-player game: cells of 10 for the value against its maximum
// and for the current item's count against its kind's cap, each with its number.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "print_tables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

// Drives hud_draw_status_bars for one player whose view rectangle, screen factors and layout
// floats are set in SetUp, with the rectangle, combine and digit-row calls faked and recorded. The
// value, read in 24.8 fixed point at +0x6E8, fills a row of cells worth 10 each against the
// maximum from obj_scaled_value. Cells past the maximum take their own colour, and a part-filled
// cell gets an overlay narrowed in proportion. A second row shows the count from obj_type_short
// against the cap from rec_kind_cap, one cell per 10 of the cap; the tests with a count of −1 draw
// none. Each cell sits on a black backing, and each row ends with its number drawn as digit
// glyphs.
constexpr std::uint32_t bars_player = 0x80500000;
constexpr std::uint32_t bars_view = 0x80510000;

// Holds one recorded gfx2d_draw_frames_ltr call: the font, the glyph indices read from the array
// argument, and the position and scale.
struct DigitRow {
    std::uint32_t font;
    std::vector<std::uint32_t> glyphs;
    float x, y, scale;
    bool operator==(const DigitRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DigitRow& r) {
    out << "font " << r.font << " at (" << r.x << ", " << r.y << ") scale " << r.scale << " glyphs";
    for (const std::uint32_t g : r.glyphs) out << ' ' << g;
    return out;
}

// Holds one recorded frame_overlay_dl call: the colour word behind its pointer and the rectangle's
// edges.
struct Rect {
    std::uint32_t rgba;
    std::int32_t left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};

class StatusBarsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Writes a string with its terminating zero, as the print tables and the format string
        // need.
        const auto put_text = [this](std::uint32_t at, const std::string& t) {
            for (std::uint32_t i = 0; i <= t.size(); ++i)
                put_u8(at + i, i < t.size() ? static_cast<std::uint8_t>(t[i]) : 0);
        };
        gfx_test_support::put_print_tables(put_text, [this](std::uint32_t at, std::uint32_t w) { put_u32(at, w); });
        put_text(0x800F2BD0, "%d");
        put_u32(bars_player + 0x6DC, bars_view);
        put_f32(bars_view + 0x2A4, 16.0f);
        put_f32(bars_view + 0x2A8, 10.0f);
        put_f32(bars_view + 0x2A0, 200.0f);  // bottom 210
        put_f32(0x801149E8, 1.0f);
        put_f32(0x801149EC, 1.0f);
        put_f32(0x800F2BDC, 30.0f);   // count row 180
        put_f32(0x800F2BE0, -12.0f);  // value row 168
        put_f32(0x800F2BE4, 6.0f);    // cells 6 × 4
        put_f32(0x800F2BE8, 4.0f);
        put_f32(0x800F2BEC, 20.0f);  // left 36
        put_f64(0x800F2BF0, 0.5);    // value gap 2
        put_f64(0x800F2BF8, 1.0);    // count gap 3
        put_f32(0x800F2C00, 0.75f);
        put_f32(0x800F2C74, 0.5f);
        // Shades 0x10 to 0x40 tell empty, value, beyond-maximum and count cells apart; the alpha
        // 0x77 is not what gets drawn, since the bodies come out with 150.
        put_rgb(0x801003D8, 0x10);
        put_rgb(0x801003DC, 0x20);
        put_rgb(0x801003E0, 0x30);
        put_rgb(0x801003E4, 0x40);
        fake(game::obj_scaled_value, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, maximum); });
        fake(game::obj_type_short, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, count); });
        fake(game::obj_type_kind_byte, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 7); });
        fake(game::rec_kind_cap, [this](std::uint8_t*, MipsContext* c) {
            cap_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
            vexo::return_s32(c, cap);
        });
        fake(game::frame_overlay_dl, [this](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t colour = vexo::arg_u32(c, 1);
            rects.push_back({vexo::load_u32(ram, colour), static_cast<std::int32_t>(vexo::arg_u32(c, 2)),
                             static_cast<std::int32_t>(vexo::arg_u32(c, 3)),
                             static_cast<std::int32_t>(vexo::stack_arg_u32(ram, c, 0)),
                             static_cast<std::int32_t>(vexo::stack_arg_u32(ram, c, 1))});
        });
        fake(game::gfx2d_set_combine, [this](std::uint8_t*, MipsContext* c) {
            combines.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        });
        fake(game::gfx2d_draw_frames_ltr, [this](std::uint8_t* ram, MipsContext* c) {
            DigitRow row{vexo::arg_u32(c, 0),
                         {},
                         std::bit_cast<float>(vexo::arg_u32(c, 3)),
                         std::bit_cast<float>(vexo::stack_arg_u32(ram, c, 0)),
                         std::bit_cast<float>(vexo::stack_arg_u32(ram, c, 1))};
            // Both scale arguments must match, and the spacing must be 1.
            EXPECT_EQ(vexo::stack_arg_u32(ram, c, 1), vexo::stack_arg_u32(ram, c, 2)) << "both scales";
            EXPECT_EQ(std::bit_cast<float>(vexo::stack_arg_u32(ram, c, 3)), 1.0f) << "spacing xf";
            for (std::uint32_t i = 0; i < vexo::arg_u32(c, 2); ++i)
                row.glyphs.push_back(vexo::load_u32(ram, vexo::arg_u32(c, 1) + 4 * i));
            rows.push_back(row);
        });
    }

    void put_rgb(std::uint32_t at, std::uint8_t shade) {
        put_u32(at, static_cast<std::uint32_t>(shade) << 24 | static_cast<std::uint32_t>(shade) << 16 |
                        static_cast<std::uint32_t>(shade) << 8 | 0x77);
    }

    // The value rounds up from 24.8 fixed point.
    void draw(std::int32_t value) {
        // (value − 1) × 256 + 1 lies just above value − 1, so only rounding up gives value; 35 is
        // written as 8705.
        put_u32(bars_player + 0x6E8, static_cast<std::uint32_t>((value - 1) * 256 + 1));
        call(game::hud_draw_status_bars, {bars_player});
    }

    // Each cell as its body's colour letter, with "/" and the overlay's colour and width
    // for a part-filled cell: e empty, v value, o beyond the maximum, c count.
    std::vector<std::string> cells() const {
        const auto letter = [](std::uint32_t rgba) -> std::string {
            switch (rgba >> 24) {
                case 0x10:
                    return "e";
                case 0x20:
                    return "v";
                case 0x30:
                    return "o";
                case 0x40:
                    return "c";
                default:
                    return "?";
            }
        };
        std::vector<std::string> out;
        for (const Rect& r : rects) {
            // A black rectangle is a backing and starts a new cell. The next rectangle is the
            // body, whose alpha must be 150; any more before the next backing are part-fill
            // overlays, recorded with their width.
            if (r.rgba == 0x000000FF) {
                out.emplace_back();
            } else if (!out.empty() && out.back().empty()) {
                EXPECT_EQ(r.rgba & 0xFF, 150u);
                out.back() = letter(r.rgba);
            } else if (!out.empty()) {
                out.back() += "/" + letter(r.rgba) + std::to_string(r.right - r.left);
            }
        }
        return out;
    }

    std::int32_t maximum = 50;
    std::int32_t count = -1;
    std::int32_t cap = 0;
    std::vector<std::uint32_t> cap_args;
    std::vector<Rect> rects;
    std::vector<std::vector<std::uint32_t>> combines;
    std::vector<DigitRow> rows;
};

TEST_F(StatusBarsTest, ValueCellsAgainstTheMaximum) {
    struct Case {
        std::int32_t value, maximum;
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {35, 50, {"v", "v", "v", "e/v3", "e"}},
        {120, 100, {"v", "v", "v", "v", "v", "v", "v", "v", "v", "v", "o", "o"}},
        {5, 10, {"e/v3"}},
        {1, 10, {"e/v1"}},  // a part of 0.6 pixels is still drawn one wide
        {7, 0, {"e/o4"}},   // every cell is beyond a maximum of 0
    };
    for (const Case& c : cases) {
        rects.clear();
        rows.clear();
        maximum = c.maximum;
        draw(c.value);
        EXPECT_EQ(cells(), c.cells) << c.value << " of " << c.maximum;
        ASSERT_EQ(rows.size(), 1u) << "no count: only the value's number";
        const std::string digits = std::to_string(c.value);
        std::vector<std::uint32_t> glyphs;
        for (const char d : digits) glyphs.push_back(static_cast<std::uint32_t>(d - '0'));
        // Value cells are 6 wide with a gap of 2, so the row ends 8 per cell after 36; the number
        // starts 2 later, at y 169, in font 0xC.
        const float end = 36.0f + 8.0f * static_cast<float>(c.cells.size());
        EXPECT_EQ(rows[0], (DigitRow{0xC, glyphs, end + 2.0f, 169.0f, 0.75f}));
    }
    EXPECT_EQ(combines.front(), (std::vector<std::uint32_t>{0x801029E4, 0x801029E4, 0xB2}));
}

TEST_F(StatusBarsTest, CellsSitOnABlackBackingOnePixelDownAndRight) {
    draw(35);
    ASSERT_GE(rects.size(), 4u);
    // The first value cell is 36–42 by 170–173, its backing is shifted by one, and the second cell
    // starts at 44.
    EXPECT_EQ(rects[0], (Rect{0x000000FF, 37, 171, 43, 174}));
    EXPECT_EQ(rects[1], (Rect{0x20202096, 36, 170, 42, 173}));
    EXPECT_EQ(rects[2], (Rect{0x000000FF, 45, 171, 51, 174})) << "the next cell after a gap of 2";
}

TEST_F(StatusBarsTest, CountBarShowsTheCapAndTheNumberTheWholeCount) {
    count = 47;
    cap = 30;
    put_u32(bars_player + 0xBBC, 9);
    put_u32(0x801149F0, 1);  // the numbers drop by 3 and take the other font
    draw(35);
    // rec_kind_cap gets the player, the kind byte 7 from obj_type_kind_byte, and 1.
    EXPECT_EQ(cap_args, (std::vector<std::uint32_t>{bars_player, 7, 1}));
    // A cap of 30 gives three count cells, all plain; the count of 47 exceeds the cap, and no part
    // fill is drawn.
    const std::vector<std::string> expected = {"v", "v", "v", "e/v3", "e", "c", "c", "c"};
    EXPECT_EQ(cells(), expected);
    // The value row has five backings, five bodies and one overlay, which makes 11; the count row
    // has three backings and three bodies.
    ASSERT_EQ(rects.size(), 11u + 6u);
    EXPECT_EQ(rects[11], (Rect{0x000000FF, 37, 183, 43, 186})) << "the count bar's row";
    // Count cells step by 9: each is 6 wide, followed by the gap of 3.
    EXPECT_EQ(rects[15], (Rect{0x000000FF, 55, 183, 61, 186})) << "after a gap of 3";
    ASSERT_EQ(rows.size(), 2u);
    // With the flag at 0x801149F0 set, both numbers use font 0xB. The value's number starts at 76
    // + 2 = 78. The count's starts at the bar's end, 36 + 3 × 9 = 63, plus the screen factor 1, in
    // the 0.5 scale from 0x800F2C74.
    EXPECT_EQ(rows[0], (DigitRow{0xB, {3, 5}, 78.0f, 171.0f, 0.75f}));
    EXPECT_EQ(rows[1], (DigitRow{0xB, {4, 7}, 64.0f, 183.0f, 0.5f})) << "one screen factor after the bar";

    rects.clear();
    rows.clear();
    count = 0;
    cap = 0;
    draw(35);
    EXPECT_EQ(cells().size(), 5u) << "a cap of 0 has no cells";
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].glyphs, std::vector<std::uint32_t>{0}) << "and its number is still drawn";
    // With no count cells, the number sits at 36 + 1.
    EXPECT_EQ(rows[1].x, 37.0f);
}

TEST_F(StatusBarsTest, NothingWithoutAPositiveValue) {
    count = 5;
    cap = 10;
    // 0, −0xFF (just under zero in 24.8) and −5000 all fail to round up to a positive value. The
    // count and cap are set so the test shows that the count row is skipped as well.
    for (const std::int32_t raw : {0, -0xFF, -5000}) {
        put_u32(bars_player + 0x6E8, static_cast<std::uint32_t>(raw));
        call(game::hud_draw_status_bars, {bars_player});
    }
    EXPECT_TRUE(rects.empty());
    EXPECT_TRUE(rows.empty());
}

}  // namespace
