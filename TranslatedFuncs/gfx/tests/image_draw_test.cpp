// Image resources: frame look-up, the tile loads and rectangles of the four writers, the
// tile walk, the draw by id with its display-list guard, numbers and rows of frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace {

using testkit::DisplayListCommand;
using img_ImageCommands = std::vector<DisplayListCommand>;

// Fake-memory addresses: the world value scene_image_get receives first, the start-up word the
// id-based calls check, a handle word, and the image it points to.
constexpr std::uint32_t img_image_world = 0x8013DC70;
constexpr std::uint32_t img_startup_word = 0x80104EAC;
constexpr std::uint32_t img_image_handle = 0x80400000;
constexpr std::uint32_t img_image_base = 0x80400010;

// Passes a float as its raw bits, the form the call arguments take.
std::int64_t img_fbits(float v) { return std::bit_cast<std::uint32_t>(v); }

// One tile of a frame: its size; the texels are left as they are.
struct img_TileSize {
    std::uint32_t w;
    std::uint32_t h;
};

// One fake gfx2d_draw_image call: frame from argument 1, x and y from arguments 2 and 3 read as
// signed.
struct img_DrawnImage {
    std::uint32_t frame;
    std::int32_t x;
    std::int32_t y;
};

class ImageTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(img_image_handle, img_image_base);
        put_f32(0x800F2590, 4.0f);  // 10.2 factors of the scaled writers
        put_f32(0x800F25A0, 4.0f);
        put_f64(0x800F2588, 1.0);  // their "scale is one" doubles
        put_f64(0x800F2598, 1.0);
    }

    // An image of `frames` frames at img_image_base; frame i's data at `data[i]` (offsets from
    // the image start), each frame a grid of `per_row` × rows tiles.
    void make_image(std::int16_t frames) {
        // Layout built here: a u16 frame count at the image start, then from + 8 one 8-byte table
        // entry per frame, so frame data begins after the table (5 frames → base + 48).
        put_u16(img_image_base, static_cast<std::uint16_t>(frames));
        next_frame_at = img_image_base + 8 + 8 * static_cast<std::uint32_t>(frames);
    }

    // Frame `index`: its grid of tiles (rows of equal length) and its kind; returns the
    // frame data address.
    std::uint32_t add_frame(std::uint32_t index, std::uint8_t kind, const std::vector<std::vector<img_TileSize>>& rows,
                            std::uint16_t width = 0, std::uint16_t height = 0) {
        const std::uint32_t data = next_frame_at;
        // Table entry: a u32 offset of the frame data from the image start, then the kind byte at
        // + 4.
        put_u32(img_image_base + 8 + 8 * index, data - img_image_base);
        put_u8(img_image_base + 8 + 8 * index + 4, kind);
        // Frame header: tiles per row taken from the first row only, row count, then the width and
        // height that gfx2d_image_size reports.
        put_u16(data, static_cast<std::uint16_t>(rows.empty() ? 0 : rows[0].size()));
        put_u16(data + 2, static_cast<std::uint16_t>(rows.size()));
        put_u16(data + 4, width);
        put_u16(data + 6, height);
        std::uint32_t tile = data + 8;
        for (const auto& row : rows) {
            for (const img_TileSize& t : row) {
                put_u32(tile, t.w);
                put_u32(tile + 4, t.h);
                // Each tile is an 8-byte w, h header, for kind 0 only a 2 × w × h colour block,
                // then a (w × h) >> 1 block; a 16×8 kind-1 tile takes 8 + 64 = 72 bytes.
                tile += 8 + (kind == 0 ? 2 * t.w * t.h : 0) + ((t.w * t.h) >> 1);
            }
        }
        // The next frame starts on an 8-byte boundary.
        next_frame_at = (tile + 7) & ~7u;
        return data;
    }

    img_ImageCommands run(MipsFunction function, std::initializer_list<std::int64_t> args) {
        // Capture starts before the call so the result holds just the commands that call emits.
        auto dl = capture_display_list();
        call(function, args);
        return dl.commands();
    }

    // Keeps the commands whose top byte of w0 equals `opcode`, in order.
    static img_ImageCommands with_opcode(const img_ImageCommands& all, std::uint32_t opcode) {
        img_ImageCommands picked;
        std::copy_if(all.begin(), all.end(), std::back_inserter(picked),
                     [&](const DisplayListCommand& c) { return c.w0 >> 24 == opcode; });
        return picked;
    }

    // Records the frames and positions gfx2d_draw_image is asked for.
    void record_image_draws() {
        // Replaces the real draw, so only the requested frame and integer position are kept and
        // nothing reaches the display list.
        fake(game::gfx2d_draw_image, [this](std::uint8_t* ram, MipsContext* c) {
            drawn.push_back({vexo::arg_u32(c, 1), static_cast<std::int32_t>(vexo::arg_u32(c, 2)),
                             static_cast<std::int32_t>(vexo::arg_u32(c, 3))});
            (void)ram;
        });
    }

    // scene_image_get gives the test image for `id` and 0 for any other.
    void serve_image(std::uint32_t id) {
        // Records all four arguments of every request; only argument 1 equal to `id` gets the
        // handle, any other id gets 0.
        fake(game::scene_image_get, [this, id](std::uint8_t*, MipsContext* c) {
            requests.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, vexo::arg_u32(c, 1) == id ? static_cast<std::int32_t>(img_image_handle) : 0);
        });
    }

    // Bump pointer for add_frame, set by make_image.
    std::uint32_t next_frame_at = 0;
    std::vector<img_DrawnImage> drawn;
    std::vector<std::vector<std::uint32_t>> requests;
};

TEST_F(ImageTest, FrameIndexWrapsAtTheFrameCount) {
    make_image(5);
    std::uint32_t frames[5];
    for (std::uint32_t i = 0; i < 5; ++i) frames[i] = add_frame(i, static_cast<std::uint8_t>(i), {{{8, 8}}});
    const std::uint32_t out = 0x80410000;
    // Index 7 of 5 frames gives frame 2, and the kind byte written is 2 because add_frame gave
    // frame i kind i.
    call(game::gfx2d_image_frame, {img_image_handle, 7, out, out + 4});
    EXPECT_EQ(u32_at(out), frames[2]);
    EXPECT_EQ(u8_at(out + 4), 2);

    put_u8(out + 4, 0xAA);
    // A null handle writes 0 as the frame address.
    call(game::gfx2d_image_frame, {0, 1, out, out + 4});
    EXPECT_EQ(u32_at(out), 0u);
    EXPECT_EQ(u8_at(out + 4), 0xAA) << "no kind is written without a handle";
}

TEST_F(ImageTest, AnImageWithoutFramesGivesNoFrameInsteadOfDividingByZero) {
    make_image(0);
    const std::uint32_t out = 0x80410000;
    put_u32(out, 0x1234);
    call(game::gfx2d_image_frame, {img_image_handle, 3, out, out + 4});
    EXPECT_EQ(u32_at(out), 0u);
    // With zero frames the draw still emits the single leading command seen at the start of every
    // frame draw, and nothing else.
    EXPECT_EQ(run(game::gfx2d_draw_image, {img_image_handle, 3, 0, 0, img_fbits(1), img_fbits(1), 0}),
              (img_ImageCommands{{0xE7000000, 0}}));
}

TEST_F(ImageTest, MaskedTileLeftOfTheScreenIsClippedWithItsTextureOffset) {
    const std::uint32_t colour = 0x80420000;
    const std::uint32_t mask = 0x80421000;
    // Arguments: colour texels, mask texels, x −8, y 4, a 32×16 tile.
    EXPECT_EQ(run(game::gfx2d_texrect_a, {colour, mask, -8, 4, 32, 16}),
              (img_ImageCommands{// the mask as a 4-bit intensity tile
                             {0xFD900000, mask}, {0xF5900100, 0x07000000}, {0xE6000000, 0},
                             {0xF3000000, 0x0707F400}, {0xE7000000, 0}, {0xF5800500, 0}, {0xF2000000, 0x0007C03C},
                             // the colour texels as tile 0
                             {0xFD100000, colour}, {0xF5100000, 0x07000000}, {0xE6000000, 0},
                             {0xF3000000, 0x071FF100}, {0xE7000000, 0}, {0xF5101000, 0}, {0xF2000000, 0x0007C03C},
                             // the mask as tile 1
                             {0xF5800500, 0x01000000}, {0xF2000000, 0x0107C03C},
                             // x from 0 (−8 clipped) with s = 8 texels, y 4
                             {0xE4060050, 0x00000010}, {0xE1000000, 0x01000000}, {0xF1000000, 0x04000400}}));
}

TEST_F(ImageTest, TileLoadsLimitTheirLastTexelAndStep) {
    const std::uint32_t texels = 0x80420000;
    // 4-bit 64 × 64: last texel 1023, dxt 0x200, line 4.
    EXPECT_EQ(run(game::gfx2d_texrect_c, {texels, 0, 0, 64, 64}),
              (img_ImageCommands{{0xFD900000, texels}, {0xF5900100, 0x07000000}, {0xE6000000, 0},
                             {0xF3000000, 0x073FF200}, {0xE7000000, 0}, {0xF5800900, 0}, {0xF2000000, 0x000FC0FC},
                             {0xE4100100, 0}, {0xE1000000, 0}, {0xF1000000, 0x04000400}}));
    // Colour 48 × 48: 2303 texels are capped at 0x7FF; dxt (0x7FF + 12) / 12.
    const img_ImageCommands masked = run(game::gfx2d_texrect_a, {texels, texels + 0x2000, 0, 0, 48, 48});
    const img_ImageCommands loads = with_opcode(masked, 0xF3);
    ASSERT_EQ(loads.size(), 2u);
    // The second load is the colour one; its step is (2047 + 12) / 12 = 171, 0xAB.
    EXPECT_EQ(loads[1], (DisplayListCommand{0xF3000000, 0x077FF0AB}));
}

TEST_F(ImageTest, ScaledWritersTruncateTheirCornersAndStepByTheScale) {
    const std::uint32_t texels = 0x80420000;
    struct Case {
        float x, y, sx, sy;
        DisplayListCommand rect, half1, half2;
    };
    // Each case draws an 8×8 tile; of the ten commands emitted the last three are the rectangle
    // and its two halves.
    const Case cases[] = {
        // scale 1 gives the 1:1 step, corners truncated from 10.2
        {2.5f, 3.0f, 1.0f, 1.0f, {0xE402A02C, 0x0000A00C}, {0xE1000000, 0}, {0xF1000000, 0x04000400}},
        // scale 2: half steps, twice the size
        {2.5f, 3.0f, 2.0f, 2.0f, {0xE404A04C, 0x0000A00C}, {0xE1000000, 0}, {0xF1000000, 0x02000200}},
        // left of the screen: clipped to 0 with s = (−6 × 512) >> 7 negated
        {-1.5f, 3.0f, 2.0f, 1.0f, {0xE403A02C, 0x0000000C}, {0xE1000000, 0x00180000}, {0xF1000000, 0x02000400}},
    };
    for (const Case& c : cases) {
        const img_ImageCommands all =
            run(game::gfx2d_texrect_d, {texels, img_fbits(c.x), img_fbits(c.y), 8, 8, img_fbits(c.sx), img_fbits(c.sy)});
        ASSERT_EQ(all.size(), 10u);
        EXPECT_EQ(all[7], c.rect) << c.x << " " << c.sx;
        EXPECT_EQ(all[8], c.half1) << c.x << " " << c.sx;
        EXPECT_EQ(all[9], c.half2) << c.x << " " << c.sx;
    }
}

TEST_F(ImageTest, FrameIsWalkedRowByRowWithEachRowAsHighAsItsLastTile) {
    make_image(1);
    // Two rows: 16×8 then 8×4, and 4×4 then 2×10; each row moves y by the height of its last tile
    // (4), not its tallest (8).
    const std::uint32_t data = add_frame(0, 1, {{{16, 8}, {8, 4}}, {{4, 4}, {2, 10}}});
    const img_ImageCommands all = run(game::gfx2d_draw_image, {img_image_handle, 0, 10, 20, img_fbits(1), img_fbits(1), 0});
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0], (DisplayListCommand{0xE7000000, 0}));
    // (10, 20) 16×8, (26, 20) 8×4; the second row at y 20 + 4.
    EXPECT_EQ(with_opcode(all, 0xE4),
              (img_ImageCommands{{0xE4068070, 0x00028050}, {0xE4088060, 0x00068050}, {0xE4038070, 0x00028060},
                             {0xE4040088, 0x00038060}}));
    // Each tile's texels follow its 8-byte header; the tiles follow each other by their size.
    const std::uint32_t second = data + 8 + 8 + 64;
    EXPECT_EQ(with_opcode(all, 0xFD)[1], (DisplayListCommand{0xFD900000, second + 8}));

    // Scale 2 in x moves the second tile by 16 × 2 = 32, to 42; scale 0.5 in y moves the second
    // row by 4 × 0.5 = 2.
    const img_ImageCommands scaled = run(game::gfx2d_draw_image, {img_image_handle, 0, 10, 20, img_fbits(2), img_fbits(0.5f), 1});
    // Scaled: (10, 20), (42, 20); second row at 20 + 4 × 0.5.
    EXPECT_EQ(with_opcode(scaled, 0xE4),
              (img_ImageCommands{{0xE40A8060, 0x00028050}, {0xE40E8058, 0x000A8050}, {0xE4048060, 0x00028058},
                             {0xE405806C, 0x00048058}}));
}

TEST_F(ImageTest, MaskedFrameHandsEachTileItsColourAndMask) {
    make_image(1);
    // Two kind-0 4×2 tiles, each 8 + 2 × 8 + 8 / 2 = 28 bytes: colour at header + 8, the mask
    // block at header + 24.
    const std::uint32_t data = add_frame(0, 0, {{{4, 2}, {4, 2}}});
    const img_ImageCommands images = with_opcode(run(game::gfx2d_draw_tiles_a, {data, 0, 0}), 0xFD);
    const std::uint32_t first = data + 8;
    const std::uint32_t second = first + 8 + 16 + 4;
    // Per tile the mask is loaded before its colour, in the same order gfx2d_texrect_a uses.
    EXPECT_EQ(images, (img_ImageCommands{{0xFD900000, first + 8 + 16}, {0xFD100000, first + 8},
                                     {0xFD900000, second + 8 + 16}, {0xFD100000, second + 8}}));
}

TEST_F(ImageTest, DrawByIdNeedsTheStartUpAndAThousandFreeCommands) {
    make_image(1);
    add_frame(0, 1, {{{8, 8}}});
    serve_image(9);
    constexpr std::uint32_t list_record = 0x80430000;
    put_u32(0x8013DC68, list_record);
    // The list record's word at + 0x114 is set 24 commands short of the capture buffer, so those
    // 24 count as used.
    put_u32(list_record + 0x114, display_list_buffer - 8 * 24);  // 24 commands used before the capture
    struct Case {
        std::uint32_t startup, capacity, id, drawn;
    };
    const Case cases[] = {
        {1, 1024, 9, 1}, {1, 1023, 9, 0}, {1, 10, 9, 0},  // under capacity: refused, not wrapped
        {0, 5000, 9, 0}, {1, 5000, 8, 0},
    };
    for (const Case& c : cases) {
        put_u32(img_startup_word, c.startup);
        put_u32(0x801149D4, c.capacity);
        requests.clear();
        const img_ImageCommands all =
            run(game::gfx2d_draw_image_id, {c.id, 0, 0x10005, 0x1FFFE, img_fbits(1), img_fbits(1), 0});
        // v0 is 1 only when a draw happened, and only then are commands emitted.
        EXPECT_EQ(v0(), c.drawn) << c.capacity << " " << c.id;
        EXPECT_EQ(all.empty(), c.drawn == 0) << c.capacity << " " << c.id;
        if (c.drawn) {
            // Draw by id asks with a third argument of 0, where gfx2d_image_request passes 3 and
            // the number writer 0x10.
            EXPECT_EQ(requests, (std::vector<std::vector<std::uint32_t>>{{img_image_world, 9, 0, 1}}));
            // x and y cut to 16 bits: (5, −2), the top clipped with t = 2 texels
            EXPECT_EQ(with_opcode(all, 0xE4)[0], (DisplayListCommand{0xE4034018, 0x00014000}));
            EXPECT_EQ(with_opcode(all, 0xE1)[0], (DisplayListCommand{0xE1000000, 0x00000040}));
        }
    }
}

TEST_F(ImageTest, SizeHeaderAndRequestWaitForTheStartUp) {
    make_image(3);
    add_frame(1, 1, {{{8, 8}}}, 40, 24);
    serve_image(6);
    const std::uint32_t w = 0x80410000;
    put_u32(w, 0xAAAA);
    put_u32(img_startup_word, 0);
    for (MipsFunction f : {game::gfx2d_image_size, game::gfx2d_image_header_short, game::gfx2d_image_request}) {
        // Each call returns 0 with the start-up word at 0, before any request, leaving the output
        // words as they were.
        call(f, {6, 1, w, w + 4});
        EXPECT_EQ(v0(), 0u);
    }
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(u32_at(w), 0xAAAAu);

    put_u32(img_startup_word, 1);
    call(game::gfx2d_image_size, {6, 4, w, w + 4});  // frame 4 of 3 is frame 1
    // Frame 1's header gives width 40 and height 24 to the two outputs; the return value is the
    // height.
    EXPECT_EQ(v0(), 24u);
    EXPECT_EQ(u32_at(w), 40u);
    EXPECT_EQ(u32_at(w + 4), 24u);
    call(game::gfx2d_image_header_short, {6});
    // Returns the image's frame count, 3.
    EXPECT_EQ(v0(), 3u);
    call(game::gfx2d_image_request, {6});
    EXPECT_EQ(v0(), img_image_handle);
    EXPECT_EQ(requests.back(), (std::vector<std::uint32_t>{img_image_world, 6, 3, 1}));
    // Id 7 is not served, so the size call returns 0.
    call(game::gfx2d_image_size, {7, 0, w, w + 4});
    EXPECT_EQ(v0(), 0u);
}

class NumberTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        put_f32(0x800F25D0, 10.0f);  // digit unit width
        put_f32(0x800F25D4, 1.0f);   // factors: any digit, minus, one
        put_f32(0x800F25D8, 0.5f);
        put_f32(0x800F25DC, 0.25f);
        serve_image(4);
        record_image_draws();
    }

    // Frame indices of the recorded draws, in draw order.
    std::vector<std::uint32_t> frames() const {
        std::vector<std::uint32_t> f;
        for (const img_DrawnImage& d : drawn) f.push_back(d.frame);
        return f;
    }
};

TEST_F(NumberTest, NegativeNumberIsPaddedThenSigned) {
    // Arguments: value −7, x 100, y 50, scales 2 and 1, then 1, 0 and a width of 3 digits; frame
    // 10 is the minus, drawn first before the padding zeros.
    call(game::gfx2d_draw_number, {-7, img_fbits(100), img_fbits(50), img_fbits(2), img_fbits(1), 1, 0, 3});
    EXPECT_EQ(frames(), (std::vector<std::uint32_t>{10, 0, 0, 7}));
    // minus 10 wide, the digits 20 each
    EXPECT_EQ(drawn[1].x, 110);
    EXPECT_EQ(drawn[3].x, 150);
    EXPECT_EQ(drawn[0].y, 50);
    // The return value is the x after the last digit, 150 + 20.
    EXPECT_FLOAT_EQ(f0(), 170.0f);
    EXPECT_EQ(requests.front(), (std::vector<std::uint32_t>{img_image_world, 4, 0x10, 1}));
}

TEST_F(NumberTest, RightAlignedNumberEndsAtItsX) {
    // Right-aligned digits are placed last first: the one is 10 × 0.25 = 2.5 wide, so 100 − 2.5 =
    // 97.5, truncated to 97; the three then ends at 97.5 − 10 = 87.5.
    call(game::gfx2d_draw_number, {31, img_fbits(100), img_fbits(0), img_fbits(1), img_fbits(1), 0, 1, 0});
    EXPECT_EQ(frames(), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(drawn[0].x, 97);  // the one is a quarter wide
    EXPECT_EQ(drawn[1].x, 87);
    EXPECT_FLOAT_EQ(f0(), 87.5f);
}

TEST_F(NumberTest, ZeroDrawsOneDigitAndTheDigitListKeepsToItsTwelveSlots) {
    call(game::gfx2d_draw_number, {0, img_fbits(0), img_fbits(0), img_fbits(1), img_fbits(1), 0, 0, 0});
    EXPECT_EQ(frames(), (std::vector<std::uint32_t>{0}));
    drawn.clear();
    // Asking for 40 digits still draws at most 12 frames, the last being the 5.
    call(game::gfx2d_draw_number, {-5, img_fbits(0), img_fbits(0), img_fbits(1), img_fbits(1), 0, 0, 40});
    EXPECT_EQ(drawn.size(), 12u);
    EXPECT_EQ(drawn.back().frame, 5u);
}

TEST_F(ImageTest, FramesRightToLeftSkipNegativeEntries) {
    make_image(6);
    add_frame(3, 1, {{{8, 8}}}, 12, 8);
    add_frame(5, 1, {{{8, 8}}}, 20, 8);
    serve_image(30);
    record_image_draws();
    const std::uint32_t list = 0x80440000;
    put_u32(list, 3);
    // A negative entry is skipped, so of three entries only frames 3 and 5 are drawn.
    put_u32(list + 4, 0xFFFFFFFF);
    put_u32(list + 8, 5);
    // Arguments: image 30, list, count 3, x 200, y 7.9, x and y scales, gap 2.
    call(game::gfx2d_draw_frames_rtl, {30, list, 3, img_fbits(200), img_fbits(7.9f), img_fbits(1), img_fbits(1), img_fbits(2)});
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].frame, 5u);
    // Right to left from the last entry: 200 − 20 = 180 for frame 5, then 180 − 2 − 12 = 166 for
    // frame 3; the return value 164 takes off one more gap, and y 7.9 is truncated to 7.
    EXPECT_EQ(drawn[0].x, 180);
    EXPECT_EQ(drawn[1].frame, 3u);
    EXPECT_EQ(drawn[1].x, 166);
    EXPECT_EQ(drawn[1].y, 7);
    EXPECT_FLOAT_EQ(f0(), 164.0f);

    drawn.clear();
    call(game::gfx2d_draw_frames_ltr, {30, list, 3, img_fbits(10), img_fbits(0), img_fbits(0.5f), img_fbits(1), img_fbits(1)});
    ASSERT_EQ(drawn.size(), 2u);
    // Left to right at scale 0.5: frame 3 is 6 wide, so 10 + 6 + 1 = 17; after frame 5 (10 wide)
    // 17 + 10 + 1 = 28 is returned.
    EXPECT_EQ(drawn[1].x, 17);
    EXPECT_FLOAT_EQ(f0(), 28.0f);
    call(game::gfx2d_draw_frames_ltr, {31, list, 3, img_fbits(10), img_fbits(0), img_fbits(1), img_fbits(1), img_fbits(1)});
    EXPECT_FLOAT_EQ(f0(), 10.0f) << "a missing image draws nothing";
}

}  // namespace
