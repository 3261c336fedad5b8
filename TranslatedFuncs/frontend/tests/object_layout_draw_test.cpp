// Object layout and drawing: effective values from the parent's, fitting to an image or a
// text, the draw gates, box alpha, image tint, tiles, text lines with their alignment, and
// the focus frame on the last object of the focus chain; then a small tree laid out and
// drawn into a captured display list.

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

namespace object_layout_draw_test {

using testkit::DisplayListCommand;

// Object records that the tests write and the code under test reads. They sit 0x200 bytes apart in
// game RAM. root gets parent 0 at 0xEC, and each test hangs the others below it.
constexpr std::uint32_t root = 0x80500000;
constexpr std::uint32_t obj_a = 0x80500200;
constexpr std::uint32_t obj_b = 0x80500400;
constexpr std::uint32_t obj_c = 0x80500600;
constexpr std::uint32_t obj_d = 0x80500800;
// Buffer for the strings written by put_text; an object points to it from 0x3C.
constexpr std::uint32_t texts = 0x80510000;
// Per-character width table for font 2, one byte per character code; SetUp fills all 256 entries
// with 6.
constexpr std::uint32_t widths = 0x80520000;
// SetUp stores (1, 2, 3) here, the same bytes make and place write into an object's colours at
// 0x50 and 0xDC; per the test comments, an object carrying that colour inherits its parent's.
constexpr std::uint32_t marker = 0x800F5A68;
// The style 1 entry and the font 2 entry of two tables the text code reads; SetUp fills both
// before any test runs.
constexpr std::uint32_t style1 = 0x800F1CF4 + 44;
constexpr std::uint32_t font2 = 0x800F1B8C + 72;
// The record the text drawing writes its colour into; TextLinesStepDownAndAlignWithoutGoingLeft
// reads the bytes at 0xAC to 0xAE.
constexpr std::uint32_t state_record = 0x8015B0A0;

// State word (at 0x04) with both top bits set; with only 0x80000000 an object draws nothing, as
// OnlyAliveVisibleObjectsDraw shows.
constexpr std::uint32_t alive_visible = 0xC0000000;
// Flag in the word at 0x10 that keeps an image at its own size and repeats it over the box instead
// of stretching it.
constexpr std::uint32_t tiled = 0x1000;

// Display-list opcodes matched against the top byte of a command's first word: fill_rect for
// filled rectangles, prim_colour for the colour set before them.
constexpr std::uint32_t fill_rect = 0xF6;
constexpr std::uint32_t prim_colour = 0xFA;

// One gfx2d_draw_image_id call as the fake records it: image id and frame from the first two
// arguments, position from the next two, and the scales and scaled flag from the first three stack
// words.
struct ImageDraw {
    std::uint32_t image, frame;
    std::int32_t x, y;
    float sx, sy;
    std::uint32_t scaled;
    bool operator==(const ImageDraw&) const = default;
};

// One gfx2d_draw_string call: the text up to its NUL or newline, position and alpha from arguments
// 1 to 3, and the two text scales from stack words 2 and 3.
struct TextLine {
    std::string text;
    std::int32_t x, y;
    std::uint32_t alpha;
    float tsx, tsy;
    bool operator==(const TextLine&) const = default;
};

// A filled rectangle in whole pixels as fill_rects decodes it; right and bottom are the far edges,
// so a box 50 wide at x 10 gives right 60.
struct Rect {
    std::uint32_t left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};

// These printers let gtest show a mismatched record field by field.
std::ostream& operator<<(std::ostream& out, const ImageDraw& d) {
    return out << "image " << d.image << " frame " << d.frame << " at " << d.x << "," << d.y << " scale " << d.sx << ","
               << d.sy << " scaled " << d.scaled;
}
std::ostream& operator<<(std::ostream& out, const TextLine& t) {
    return out << "'" << t.text << "' at " << t.x << "," << t.y << " alpha " << t.alpha;
}
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.left << "," << r.top << " .. " << r.right << "," << r.bottom;
}

// Float arguments reach the fakes as raw 32-bit words; this reinterprets those bits without
// conversion.
float f(std::uint32_t bits) { return std::bit_cast<float>(bits); }

class ObjectLayoutDrawTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The capture is installed before any draw so every command the tests emit lands in dl.
        dl = capture_display_list();
        put_constants();
        // Style 1: font 2, proportional, every character 6 wide with spacing 1; lines 10
        // high; text colour (200, 100, 50).
        put_u32(style1 + 0x00, 2);
        put_f32(style1 + 0x08, 10.0f);
        put_f32(style1 + 0x0C, 1.0f);
        put_f32(style1 + 0x10, 1.0f);
        put_rgb(style1 + 0x1C, 200, 100, 50);
        put_rgb(style1 + 0x1F, 1, 2, 3);
        put_f32(font2 + 0x08, 1.0f);
        put_u32(font2 + 0x18, widths);
        // With every width 6 and spacing 1, a line of n characters measures 6n + (n − 1): "ab" is
        // 13, "abc" is 20.
        for (std::uint32_t c = 0; c < 256; ++c) put_u8(widths + c, 6);
        put_rgb(marker, 1, 2, 3);

        // Only images 5 (32 x 32) and 6 (64 x 16) have a size; for any other id the out-pointers
        // in arguments 2 and 3 are left unwritten.
        fake(game::gfx2d_image_size, [](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t image = vexo::arg_u32(c, 0);
            if (image != 5 && image != 6) return;
            vexo::store_u32(ram, vexo::arg_u32(c, 2), image == 5 ? 32 : 64);
            vexo::store_u32(ram, vexo::arg_u32(c, 3), image == 5 ? 32 : 16);
        });
        fake(game::gfx2d_draw_image_id, [this](std::uint8_t* ram, MipsContext* c) {
            images.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), static_cast<std::int32_t>(vexo::arg_u32(c, 2)),
                              static_cast<std::int32_t>(vexo::arg_u32(c, 3)), f(vexo::stack_arg_u32(ram, c, 0)),
                              f(vexo::stack_arg_u32(ram, c, 1)), vexo::stack_arg_u32(ram, c, 2)});
        });
        // The pointer can run into a buffer that holds several lines, so reading stops at a
        // newline (10) as well as at NUL, giving one entry per drawn line.
        fake(game::gfx2d_draw_string, [this](std::uint8_t* ram, MipsContext* c) {
            std::string text;
            for (std::uint32_t at = vexo::arg_u32(c, 0); vexo::load_u8(ram, at) != 0 && vexo::load_u8(ram, at) != 10;
                 ++at) {
                text += static_cast<char>(vexo::load_u8(ram, at));
            }
            lines.push_back({text, static_cast<std::int32_t>(vexo::arg_u32(c, 1)),
                             static_cast<std::int32_t>(vexo::arg_u32(c, 2)), vexo::arg_u32(c, 3),
                             f(vexo::stack_arg_u32(ram, c, 2)), f(vexo::stack_arg_u32(ram, c, 3))});
        });
        // Texture loads have no effect that any test checks, so the fake does nothing.
        fake(game::gfx2d_load_texture, [](std::uint8_t*, MipsContext*) {});
        // begins keeps argument 0 of each gfx2d_begin and tints keeps argument 2 of each forced
        // combine, so ImagesAreTintedOnlyWithoutTextAndWithAColour can tell which draws started an
        // image pass and which of them tinted it.
        fake(game::gfx2d_begin, [this](std::uint8_t*, MipsContext* c) { begins.push_back(vexo::arg_u32(c, 0)); });
        fake(game::gfx2d_set_combine_forced,
             [this](std::uint8_t*, MipsContext* c) { tints.push_back(vexo::arg_u32(c, 2)); });
    }

    // Float and double constants the translated code loads from fixed addresses. The expected
    // numbers in the tests depend on these values, so changing one shifts results across many
    // tests.
    void put_constants() {
        const std::pair<std::uint32_t, float> floats[] = {
            {0x800F5B30, 320.0f}, {0x800F5B34, 240.0f}, {0x800F5B38, 1.5f},  {0x800F5B3C, 1.0f},  {0x800F5B40, 2.0f},
            {0x800F5B44, 4.0f},   {0x800F5B68, 0.1f},   {0x800F5B80, 3.0f},  {0x800F5B84, 2.0f},  {0x800F5C04, 1.0f},
            {0x800F5C14, 200.0f}, {0x800F5C18, 100.0f}, {0x800F5C1C, 1.0f},  {0x800F5C20, 1.0f},  {0x800F5C24, 1.0f},
            {0x800F5C28, 1.0f},   {0x800F5C2C, 1.0f},   {0x800F5C30, 0.01f}, {0x800F5C3C, 0.01f}, {0x800F5C48, 0.5f},
            {0x800F5C4C, 1.0f},   {0x800F5C50, 255.0f}};
        for (const auto& [addr, value] : floats) put_f32(addr, value);
        put_f64(0x800F5B60, 4294967296.0);
        put_f64(0x800F5B70, 1.0);
        put_f64(0x800F5B78, 100.0);
    }

    void put_rgb(std::uint32_t at, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        put_u8(at, r);
        put_u8(at + 1, g);
        put_u8(at + 2, b);
    }

    void put_text(std::uint32_t at, const std::string& text) {
        // The loop runs one past the end so the terminating NUL is written too; the code under
        // test finds the end of the text by it.
        for (std::uint32_t i = 0; i <= text.size(); ++i) put_u8(at + i, i < text.size() ? text[i] : 0);
    }

    // An alive, visible object at unit scale, opacity and brightness that inherits its colour.
    void make(std::uint32_t obj, std::uint32_t parent, float rel_x, float rel_y, float rel_w, float rel_h) {
        put_u32(obj + 0x04, alive_visible);
        put_f32(obj + 0x28, rel_x);
        put_f32(obj + 0x2C, rel_y);
        put_f32(obj + 0x30, rel_w);
        put_f32(obj + 0x34, rel_h);
        put_f32(obj + 0x4C, 1.0f);
        // (1, 2, 3) is the colour the test comments call inheriting; a test that wants its own
        // colour overwrites it after make.
        put_rgb(obj + 0x50, 1, 2, 3);
        put_f32(obj + 0x68, 1.0f);
        put_f32(obj + 0x6C, 1.0f);
        put_f32(obj + 0x70, 1.0f);
        // Parent pointer; 0 makes the object a root.
        put_u32(obj + 0xEC, parent);
    }

    // The inherited values must exist before fitting, which falls back to the parent's effective
    // size. Fitting runs when either relative size is 0. A set dimension keeps its inherited
    // value, as rel_h 0.5 giving 100 of 200 shows in the fitting test.
    void lay_out(std::uint32_t obj) {
        call(game::obj_layout_inherit, {obj});
        if (f32_at(obj + 0x30) == 0.0f || f32_at(obj + 0x34) == 0.0f) call(game::obj_fit_content, {obj});
    }

    // Writes the effective box, scales, opacity, brightness and colour directly, so a draw test
    // can call obj_draw without running the layout.
    void place(std::uint32_t obj, float x, float y, float w, float h) {
        put_f32(obj + 0xB0, x);
        put_f32(obj + 0xB4, y);
        put_f32(obj + 0xB8, w);
        put_f32(obj + 0xBC, h);
        put_f32(obj + 0xC0, 1.0f);
        put_f32(obj + 0xC4, 1.0f);
        put_f32(obj + 0xC8, 1.0f);
        put_f32(obj + 0xD0, 1.0f);
        put_f32(obj + 0xD4, 1.0f);
        put_f32(obj + 0xD8, 1.0f);
        put_rgb(obj + 0xDC, 1, 2, 3);
    }

    // Selects by the opcode in the top byte of w0, keeping the order in which the commands were
    // emitted.
    std::vector<DisplayListCommand> commands_of(std::uint32_t op) const {
        std::vector<DisplayListCommand> out;
        for (const DisplayListCommand& c : dl->commands()) {
            if (c.w0 >> 24 == op) out.push_back(c);
        }
        return out;
    }

    // w1 carries left and top, and w0 carries right and bottom. Each coordinate field holds two
    // bits below the whole pixel, which the shifts drop, so 10.7 comes back as 10.
    std::vector<Rect> fill_rects() const {
        std::vector<Rect> out;
        for (const DisplayListCommand& c : commands_of(fill_rect)) {
            out.push_back({c.w1 >> 14 & 0x3FF, c.w1 >> 2 & 0xFFF, c.w0 >> 14 & 0x3FF, c.w0 >> 2 & 0xFFF});
        }
        return out;
    }

    // Set in SetUp once the base fixture is ready.
    std::optional<testkit::DisplayListCapture> dl;
    // The recorders fill up across a test and are cleared only where a test clears them.
    std::vector<ImageDraw> images;
    std::vector<TextLine> lines;
    std::vector<std::uint32_t> begins;
    std::vector<std::uint32_t> tints;
};

TEST_F(ObjectLayoutDrawTest, EffectiveValuesFollowTheParentsOrTheRootUnits) {
    make(root, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    put_f32(root + 0x6C, 2.0f);
    put_u32(root + 0x40, 3);
    put_rgb(root + 0x50, 9, 8, 7);
    // The root's parent is 0. The expected 640 is the 320 from put_constants times its own 0x6C of
    // 2, and 240 is the other constant times 0x70 of 1.
    call(game::obj_layout_inherit, {root});
    EXPECT_EQ(f32_at(root + 0xB8), 640.0f);
    EXPECT_EQ(f32_at(root + 0xBC), 240.0f);
    EXPECT_EQ(f32_at(root + 0xD0), 1.5f);  // the root's default text scale
    EXPECT_EQ(f32_at(root + 0xD4), 1.5f);
    EXPECT_EQ(u8_at(root + 0xDC), 9);

    make(obj_a, root, 0.25f, 0.5f, 0.5f, 0.25f);
    put_f32(obj_a + 0x68, 0.5f);
    put_f32(obj_a + 0x4C, 0.8f);
    put_f32(obj_a + 0x44, 2.0f);
    // Relative to the root's 640 x 240: x = 0.25 × 640 = 160, y = 0.5 × 240 = 120, w = 0.5 × 640 =
    // 320, h = 0.25 × 240 = 60. With the root's opacity and brightness at 1, the own 0.5 and 0.8
    // come through as they are.
    call(game::obj_layout_inherit, {obj_a});
    EXPECT_EQ(f32_at(obj_a + 0xB0), 160.0f);
    EXPECT_EQ(f32_at(obj_a + 0xB4), 120.0f);
    EXPECT_EQ(f32_at(obj_a + 0xB8), 320.0f);
    EXPECT_EQ(f32_at(obj_a + 0xBC), 60.0f);
    EXPECT_EQ(f32_at(obj_a + 0xC0), 0.5f);
    EXPECT_EQ(f32_at(obj_a + 0xC4), 2.0f);
    EXPECT_EQ(f32_at(obj_a + 0xD8), 0.8f);
    // Style 0 takes the parent's style and multiplies the text scales by the parent's.
    EXPECT_EQ(u32_at(obj_a + 0xCC), 3u);
    EXPECT_EQ(f32_at(obj_a + 0xD0), 3.0f);
    EXPECT_EQ(f32_at(obj_a + 0xD4), 3.0f);
    EXPECT_EQ(u8_at(obj_a + 0xDC + 2), 7);  // the marker colour inherits

    // Sized by the topmost ancestor, placed by the parent; own colour and style.
    make(obj_b, obj_a, 0.5f, 0.0f, 0.5f, 0.5f);
    // Flag 0x2000 takes the size from the topmost ancestor instead of the parent.
    put_u32(obj_b + 0x10, 0x2000);
    put_u32(obj_b + 0x40, 4);
    put_rgb(obj_b + 0x50, 4, 5, 6);
    // x = obj_a's 160 + 0.5 × its width 320 = 320. w = 0.5 × the root's 640 = 320 and h = 0.5 ×
    // 240 = 120, not halves of obj_a's 320 x 60.
    call(game::obj_layout_inherit, {obj_b});
    EXPECT_EQ(f32_at(obj_b + 0xB0), 320.0f);
    EXPECT_EQ(f32_at(obj_b + 0xB8), 320.0f);
    EXPECT_EQ(f32_at(obj_b + 0xBC), 120.0f);
    EXPECT_EQ(u32_at(obj_b + 0xCC), 4u);
    EXPECT_EQ(f32_at(obj_b + 0xD0), 1.0f);  // a child's default text scale
    EXPECT_EQ(u8_at(obj_b + 0xDC), 4);
}

TEST_F(ObjectLayoutDrawTest, FittingMeasuresTheImageOrTheTextAndFallsBackToTheParent) {
    make(root, 0, 0.0f, 0.0f, 0.0f, 0.0f);
    lay_out(root);
    EXPECT_EQ(f32_at(root + 0xB8), 0.0f);  // a root with nothing to measure

    make(obj_a, root, 0.0f, 0.0f, 1.0f, 1.0f);
    // The root is placed by hand, so obj_a inherits a 300 x 200 box when it is laid out.
    place(root, 0, 0, 300, 200);
    make(obj_b, obj_a, 0.0f, 0.0f, 0.0f, 0.0f);
    // The trailing newline makes a third, empty line, which the height counts.
    put_text(texts, "ab\nabc\n");
    put_u32(obj_b + 0x3C, texts);
    lay_out(obj_a);
    lay_out(obj_b);
    // Widest line "abc": 3 x 6 + 2 spacing = 20, plus 4; three lines of 10, plus 4.
    EXPECT_EQ(f32_at(obj_b + 0xB8), 24.0f);
    EXPECT_EQ(f32_at(obj_b + 0xBC), 34.0f);

    // An image kept at its own size is measured and the text is not.
    put_u16(obj_b + 0x54, 5);
    put_u32(obj_b + 0x10, tiled);
    put_f32(obj_b + 0x6C, 2.0f);
    put_f32(obj_b + 0x34, 0.5f);
    lay_out(obj_b);
    EXPECT_EQ(f32_at(obj_b + 0xB8), 66.0f);
    EXPECT_EQ(f32_at(obj_b + 0xBC), 100.0f);  // rel_h is set: left alone

    // A stretched image contributes nothing and the text is not measured: the parent's size.
    put_u32(obj_b + 0x10, 0);
    lay_out(obj_b);
    EXPECT_EQ(f32_at(obj_b + 0xB8), 300.0f);
}

TEST_F(ObjectLayoutDrawTest, OnlyAliveVisibleObjectsDraw) {
    make(obj_a, 0, 0, 0, 1, 1);
    place(obj_a, 10, 10, 50, 50);
    // An opaque box colour (alpha byte 255 at 0x67), so a drawn object leaves a fill rectangle to
    // detect.
    put_u8(obj_a + 0x67, 255);
    put_u32(obj_a + 0x04, 0x80000000);
    call(game::obj_draw, {obj_a});
    // A null object draws nothing.
    call(game::obj_draw, {0});
    EXPECT_TRUE(dl->commands().empty());
    put_u32(obj_a + 0x04, alive_visible);
    call(game::obj_draw, {obj_a});
    // The box runs from x, y to x + w, y + h: 10 + 50 = 60.
    EXPECT_EQ(fill_rects(), (std::vector<Rect>{{10, 10, 60, 60}}));
}

TEST_F(ObjectLayoutDrawTest, BoxAlphaScalesWithOpacityAndZeroDrawsNoBox) {
    make(obj_a, 0, 0, 0, 1, 1);
    place(obj_a, 10.7f, 20.2f, 30.6f, 5.0f);
    put_rgb(obj_a + 0x64, 0x11, 0x22, 0x33);
    put_u8(obj_a + 0x67, 255);
    put_f32(obj_a + 0xC0, 0.5f);
    call(game::obj_draw, {obj_a});
    ASSERT_EQ(commands_of(prim_colour).size(), 1u);
    // Alpha 255 × opacity 0.5 = 127.5 is truncated to 0x7F and follows the box colour 0x112233.
    EXPECT_EQ(commands_of(prim_colour)[0].w1, 0x1122337Fu);
    // Edges truncate: 10.7 → 10 and 20.2 → 20. Right is 10.7 + 30.6 = 41.3 → 41, and bottom is
    // 20.2 + 5 = 25.2 → 25.
    EXPECT_EQ(fill_rects(), (std::vector<Rect>{{10, 20, 41, 25}}));

    put_f32(obj_a + 0xC0, 7.0f);  // clamped to the limit and kept
    put_u8(obj_a + 0x67, 0);
    call(game::obj_draw, {obj_a});
    // A zero alpha byte draws no box, so the count stays at the earlier 1, while the opacity is
    // still written back clamped.
    EXPECT_EQ(fill_rects().size(), 1u);
    EXPECT_EQ(f32_at(obj_a + 0xC0), 1.0f);
}

TEST_F(ObjectLayoutDrawTest, ImagesAreTintedOnlyWithoutTextAndWithAColour) {
    make(obj_a, 0, 0, 0, 1, 1);
    place(obj_a, 0, 0, 64, 64);
    put_u16(obj_a + 0x54, 5);
    put_rgb(obj_a + 0x50, 0, 0, 0);
    call(game::obj_draw, {obj_a});
    put_rgb(obj_a + 0x50, 9, 0, 0);
    call(game::obj_draw, {obj_a});
    put_text(texts, "x");
    put_u32(obj_a + 0x3C, texts);
    call(game::obj_draw, {obj_a});
    // The black colour and the red colour each start one image pass (100). Only the red one is
    // tinted (200). Once text is set, neither call is made.
    EXPECT_EQ(begins, (std::vector<std::uint32_t>{100, 100}));
    EXPECT_EQ(tints, (std::vector<std::uint32_t>{200}));
}

TEST_F(ObjectLayoutDrawTest, TilesCoverTheBoxRowByRowUnscaled) {
    make(obj_a, 0, 0, 0, 1, 1);
    place(obj_a, 5, 7, 100, 40);
    put_u16(obj_a + 0x54, 5);
    put_u32(obj_a + 0x10, tiled);
    // Frame 2.9 reaches the draw as frame 2.
    put_f32(obj_a + 0x58, 2.9f);
    call(game::obj_draw, {obj_a});
    // trunc((100 + 32 - 1) / 32) = 4 columns, trunc((40 + 32 - 1) / 32) = 2 rows.
    std::vector<ImageDraw> expected;
    for (std::int32_t r = 0; r < 2; ++r) {
        // Tiles start at the box's corner and step by the image's 32 pixels, left to right and
        // then down. Each is unscaled, with scaled flag 0. The last column runs past the box's
        // right edge at 105.
        for (std::int32_t c = 0; c < 4; ++c) expected.push_back({5, 2, 5 + 32 * c, 7 + 32 * r, 1.0f, 1.0f, 0});
    }
    EXPECT_EQ(images, expected);
}

TEST_F(ObjectLayoutDrawTest, TextLinesStepDownAndAlignWithoutGoingLeft) {
    make(obj_a, 0, 0, 0, 1, 1);
    place(obj_a, 10, 20, 100, 50);
    put_u32(obj_a + 0xCC, 0);  // style 0 draws as style 1
    put_f32(obj_a + 0xD8, 2.0f);
    put_text(texts, "ab\n");
    put_u32(obj_a + 0x3C, texts);
    call(game::obj_draw, {obj_a});
    // The newline ends "ab" and starts an empty second line at the same x, 10 lower: the style's
    // line height.
    EXPECT_EQ(lines, (std::vector<TextLine>{{"ab", 10, 20, 255, 1.0f, 1.0f}, {"", 10, 30, 255, 1.0f, 1.0f}}));
    // The style's colour through the brightness of 2, clamped.
    EXPECT_EQ(u8_at(state_record + 0xAC), 255);
    // (200, 100, 50) × 2 gives 400, 200 and 100; only the red 400 is clamped, to 255.
    EXPECT_EQ(u8_at(state_record + 0xAD), 200);
    EXPECT_EQ(u8_at(state_record + 0xAE), 100);

    lines.clear();
    put_u32(obj_a + 0x10, 0x2);  // centred: "ab" is 13 wide, + 0.5, so (100 - 13.5) x 0.5
    put_text(texts, "ab");
    // 10 + (100 − 13.5) × 0.5 = 10 + 43.25, truncated to 53.
    call(game::obj_draw, {obj_a});
    put_f32(obj_a + 0xB8, 5.0f);  // wider than the box: never to the left
    // (5 − 13.5) × 0.5 is negative, so the offset is held at 0 and the line starts at the box's
    // left, 10.
    call(game::obj_draw, {obj_a});
    put_u32(obj_a + 0x10, 0x8);
    put_f32(obj_a + 0xB8, 100.0f);
    // Flag 0x8 puts the line against the right edge: 10 + 100 − 13.5 = 96.5, truncated to 96.
    call(game::obj_draw, {obj_a});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].x, 53);
    EXPECT_EQ(lines[1].x, 10);
    EXPECT_EQ(lines[2].x, 96);
}

TEST_F(ObjectLayoutDrawTest, FocusFrameOnlyOnTheLastObjectOfTheFocusChain) {
    make(root, 0, 0, 0, 1, 1);
    // Flag 0x4000 on the root, with the focus pointers at 0xE0 below, makes the chain root → obj_a
    // → obj_b.
    put_u32(root + 0x10, 0x4000);
    make(obj_a, root, 0, 0, 1, 1);
    make(obj_b, obj_a, 0, 0, 1, 1);
    put_u32(root + 0xE0, obj_a);
    put_u32(obj_a + 0xE0, obj_b);
    place(obj_a, 10, 10, 100, 100);
    place(obj_b, 20, 30, 40, 10);
    call(game::obj_draw, {root});
    call(game::obj_draw, {obj_a});
    // root and obj_a each have a focus of their own, so neither is the last object, and neither
    // draws a frame.
    EXPECT_TRUE(fill_rects().empty());
    call(game::obj_draw, {obj_b});
    ASSERT_FALSE(fill_rects().empty());
    // The frame lies 3 pixels out at left and right and 2 at top and bottom: 20 − 3 = 17, 30 − 2 =
    // 28, 60 + 3 = 63, 40 + 2 = 42.
    EXPECT_EQ(fill_rects()[0], (Rect{17, 28, 63, 42}));
    // Frame counter 0: the pulse is 100 x (1 + sin 0) + 100 = 200.
    EXPECT_EQ(commands_of(prim_colour)[0].w1, 0x468CC8C8u);
}

TEST_F(ObjectLayoutDrawTest, SmallTreeLaysOutAndDraws) {
    // A focus root with a boxed panel, a stretched image, a tiled image and a text of two
    // lines that has the focus.
    make(root, 0, 0, 0, 1, 1);
    put_u32(root + 0x10, 0x4000);
    put_u32(root + 0xE0, obj_d);
    put_rgb(root + 0x50, 1, 2, 3);
    put_f32(root + 0x44, 1.0f);
    make(obj_a, root, 0.0f, 0.0f, 0.5f, 0.5f);
    put_rgb(obj_a + 0x64, 0x40, 0x50, 0x60);
    put_u8(obj_a + 0x67, 0x80);
    make(obj_b, root, 0.5f, 0.0f, 0.25f, 0.25f);
    put_u16(obj_b + 0x54, 6);
    make(obj_c, root, 0.5f, 0.5f, 0.2f, 0.1f);
    put_u16(obj_c + 0x54, 5);
    put_u32(obj_c + 0x10, tiled);
    make(obj_d, root, 0.0f, 0.75f, 0.0f, 0.0f);
    put_text(texts, "ab\nc");
    put_u32(obj_d + 0x3C, texts);
    // Every object is laid out before any is drawn, parents first, since children read their
    // parents' effective values.
    for (std::uint32_t obj : {root, obj_a, obj_b, obj_c, obj_d}) lay_out(obj);
    for (std::uint32_t obj : {root, obj_a, obj_b, obj_c, obj_d}) call(game::obj_draw, {obj});

    const std::vector<DisplayListCommand> prims = commands_of(prim_colour);
    ASSERT_GE(prims.size(), 2u);
    EXPECT_EQ(prims[0].w1, 0x40506080u);  // the panel's box
    EXPECT_EQ(prims[1].w1, 0x468CC8C8u);  // the focus frame
    const std::vector<Rect> rects = fill_rects();
    ASSERT_GE(rects.size(), 2u);
    // The root here is 320 x 240 (its 0x6C is 1), so the panel is 0.5 × 320 = 160 by 0.5 × 240 =
    // 120.
    EXPECT_EQ(rects[0], (Rect{0, 0, 160, 120}));
    // The text fits "ab" (13) and two lines (20), plus 4: 17 x 24 at (0, 180), framed 3 and 2 out.
    EXPECT_EQ(rects[1], (Rect{0, 178, 20, 206}));
    EXPECT_EQ(rects.size(), 6u);  // the box, then the frame's fill and its four edges

    // Stretched 64 x 16 over 80 x 60; tiles of 32 over 64 x 24: two columns, one row.
    EXPECT_EQ(images,
              (std::vector<ImageDraw>{
                  {6, 0, 160, 0, 1.25f, 3.75f, 1}, {5, 0, 160, 120, 1.0f, 1.0f, 0}, {5, 0, 192, 120, 1.0f, 1.0f, 0}}));
    // obj_d sits at 0.75 × 240 = 180, and "c" follows one line height lower at 190.
    EXPECT_EQ(lines, (std::vector<TextLine>{{"ab", 0, 180, 255, 1.0f, 1.0f}, {"c", 0, 190, 255, 1.0f, 1.0f}}));
}

}  // namespace object_layout_draw_test
