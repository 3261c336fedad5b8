// Material set-up: the commands of the untextured and textured paths, the combiner and
// render-mode choices, the image selection and the skipped materials.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "../gfx_state_records.hpp"
#include "game/functions.hpp"
#include "testkit/child_process.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using testkit::DisplayListCommand;
using Commands = std::vector<DisplayListCommand>;

// Material record fields: +0 the flags, +7 the last random tick, +8 the texture id, +0x10 to +0x13
// one colour (RGBA), +0x14 to +0x16 a second RGB, and +0x18 and +0x1A the scales.
constexpr std::uint32_t record = 0x80400000;
constexpr std::uint32_t header = 0x80410000;
constexpr std::uint32_t texture_handle = 0x80420000;
constexpr std::uint32_t frame_counter = 0x80104E70;

// Arguments of one tex_load_dl call: image and palette from arguments 2 and 3, scales and wrap
// from stack words 0 to 2.
struct TextureLoad {
    std::uint32_t image;
    std::uint32_t palette;
    std::uint32_t scale_s;
    std::uint32_t scale_t;
    std::uint32_t wrap;
};

class MaterialTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // All ones matches no cached index, so the first draw must emit both.
        put_u32(0x80103A20, 0xFFFFFFFF);  // no cached combiner
        put_u32(0x80103A24, 0xFFFFFFFF);  // no cached render mode
        put_u32(0x801331D4, 0xFFFFFFFF);
        put_u32(record, 0);
        const std::uint8_t colours[] = {0x11, 0x22, 0x33, 0x80, 0x44, 0x55, 0x66};
        for (std::uint32_t i = 0; i < 7; ++i) put_u8(record + 0x10 + i, colours[i]);
        put_u16(record + 0x18, 0x0400);
        put_u16(record + 0x1A, 0x0200);
        // The first four values are also the fog colour bytes 0x0A, 0x14, 0x1E and 0x28 seen in
        // the fog-mode tests.
        const float fog[] = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f};
        for (std::uint32_t i = 0; i < 5; ++i) put_f32(0x80103A54 + 4 * i, fog[i]);
    }

    // Textured material: a loaded texture of `images` images and `palettes` palettes.
    void make_textured(std::uint32_t images, std::uint32_t palettes, std::optional<std::uint32_t> handle = texture_handle) {
        put_u32(record + 8, 0x00123400);
        const std::uint8_t bytes[] = {0, 2, 5, 4, 3};  // format, rate divisor, log2 w, log2 h, min level
        for (std::uint32_t i = 0; i < 5; ++i) put_u8(header + i, bytes[i]);
        fake(game::tex_res_get, [this, handle](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), record + 8);
            vexo::return_s32(c, static_cast<std::int32_t>(handle.value_or(0)));
        });
        fake(game::tex_read_header, [this, images, palettes](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), texture_handle);
            const std::uint32_t info = vexo::arg_u32(c, 1);
            put_u32(info, images);
            put_u32(info + 4, palettes);
            put_u32(info + 8, header);
        });
        fake(game::tex_load_dl, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), record + 8);
            EXPECT_EQ(vexo::arg_u32(c, 1), texture_handle);
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 2), vexo::stack_arg_u32(r, c, 3));
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 4), 0u);
            loads.push_back({vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0),
                             vexo::stack_arg_u32(r, c, 1), vexo::stack_arg_u32(r, c, 2)});
        });
    }

    // Records the combiner and render-mode indices instead of appending their words.
    void record_indices() {
        // The fakes replace gfx_set_combine and gfx_set_rendermode, so the commands they would
        // append are missing from draw()'s result.
        fake(game::gfx_set_combine, [this](std::uint8_t*, MipsContext* c) { combiners.push_back(vexo::arg_u32(c, 0)); });
        fake(game::gfx_set_rendermode, [this](std::uint8_t*, MipsContext* c) { render_modes.push_back(vexo::arg_u32(c, 0)); });
    }

    // The selector picks the image: -1 times it by frame, -2 picks at random, and a non-negative
    // value n gives image n % images.
    Commands draw(std::int32_t selector = -1) {
        auto dl = capture_display_list();
        call(game::gfx_material, {record, selector});
        return dl.commands();
    }

    std::vector<TextureLoad> loads;
    std::vector<std::uint32_t> combiners;
    std::vector<std::uint32_t> render_modes;
};

TEST_F(MaterialTest, UntexturedWithoutFogGivesSevenCommands) {
    // The second command carries the record's first colour, 0x11223380.
    EXPECT_EQ(draw(), (Commands{{0xE7000000, 0},
                                {0xFA000000, 0x11223380},
                                {0xD7000000, 0},
                                {0xFC327FFF, 0xFFFFF638},
                                {0xE200001C, 0x00112038},
                                {0xD9D9FBFB, 0},
                                {0xD9FFFFFF, 0x00220404}}));
    EXPECT_EQ(v0(), 1u);
}

// Flag 0x100 with an alpha byte of 0 skips the material and returns 0.
TEST_F(MaterialTest, TranslucentWithoutAlphaAppendsNothing) {
    put_u32(record, 0x100);
    put_u8(record + 0x13, 0);
    EXPECT_TRUE(draw().empty());
    EXPECT_EQ(v0(), 0u);
}

TEST_F(MaterialTest, ATextureNotLoadedYetAppendsNothing) {
    make_textured(1, 0, std::nullopt);
    EXPECT_TRUE(draw().empty());
    EXPECT_EQ(v0(), 0u);
    EXPECT_TRUE(loads.empty());
}

// The override at 0x80103A68 replaces RGB with bytes A1 to A3, and the one at 0x80103A6C replaces
// alpha with 0x7E. Without them, flag 0x8000 gives 0xFFFF00 and 0x8040 gives 0xFF0000, with alpha
// 0x80 kept.
TEST_F(MaterialTest, UntexturedColourOverridesAndHighlight) {
    put_u8(0x80103A68, 1);
    put_u8(0x80103A69, 0xA1);
    put_u8(0x80103A6A, 0xA2);
    put_u8(0x80103A6B, 0xA3);
    put_u8(0x80103A6C, 1);
    put_u8(0x80103A6D, 0x7E);
    EXPECT_EQ(draw()[1], (DisplayListCommand{0xFA000000, 0xA1A2A37E}));
    put_u8(0x80103A68, 0);
    put_u8(0x80103A6C, 0);
    put_u32(record, 0x8000);
    EXPECT_EQ(draw()[1], (DisplayListCommand{0xFA000000, 0xFFFF0080}));
    put_u32(record, 0x8040);
    EXPECT_EQ(draw()[1], (DisplayListCommand{0xFA000000, 0xFF000080}));
}

TEST_F(MaterialTest, FogModeEightAppendsTheFogColourButNoCombiner) {
    record_indices();
    put_u32(game::gfx_state::fog_mode, 8);
    const Commands commands = draw();
    // The fog colour adds a command while the two faked calls remove two, leaving 7 - 2 + 1 = 6.
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[3], (DisplayListCommand{0xFB000000, 0x0A141E28}));
    EXPECT_TRUE(combiners.empty());
}

// The combiner index of every path and fog mode.
TEST_F(MaterialTest, CombinerChoice) {
    struct Case {
        std::uint32_t flags;
        bool textured;
        std::vector<std::optional<std::uint32_t>> by_fog_mode;  // fog modes 0-8
    };
    const std::optional<std::uint32_t> none;
    // A none entry means fog mode 8 skips the combiner call on that path.
    const std::vector<Case> cases = {
        {0x2, false, {18, 18, 18, 18, 18, 18, 18, 18, 18}},
        {0x0, false, {19, 20, 20, 21, 23, 23, 17, 22, none}},
        {0x1402, true, {0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {0x402, true, {2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {0x1400, true, {3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {0x400, true, {4, 4, 4, 4, 4, 4, 4, 4, 4}},
        {0x01000002, true, {8, 8, 8, 8, 8, 8, 8, 8, 8}},
        {0x2, true, {6, 7, 7, 8, 10, 10, 11, 9, none}},
        {0x0, true, {13, 14, 14, 15, 16, 16, 17, 9, none}},
        {0x01000000, true, {8, 8, 8, 8, 8, 8, 8, 8, 8}},  // glow makes the material flat
    };
    record_indices();
    for (const Case& c : cases) {
        if (c.textured) make_textured(1, 0);
        for (std::int32_t mode = 0; mode <= 8; ++mode) {
            combiners.clear();
            put_u32(record, c.flags);
            put_u32(game::gfx_state::fog_mode, static_cast<std::uint32_t>(mode));
            draw();
            std::optional<std::uint32_t> chosen;
            if (!combiners.empty()) chosen = combiners.back();
            EXPECT_EQ(chosen, c.by_fog_mode[static_cast<std::size_t>(mode)])
                << "flags " << std::hex << c.flags << " fog mode " << mode;
        }
    }
}

// With no other flags, the options at 0x80103A38 and 0x80103A3C pick modes 8 to 11. Flags
// 0x01000080 set the mode twice, 6 and then 5.
TEST_F(MaterialTest, RenderModeChoice) {
    struct Case {
        std::uint32_t flags;
        std::int32_t fog_mode;
        std::uint32_t option_a, option_b;
        std::vector<std::uint32_t> modes;
    };
    const std::vector<Case> cases = {
        {0x0, 0, 1, 1, {8}},      {0x0, 0, 1, 0, {9}},         {0x0, 0, 0, 1, {10}},      {0x0, 0, 0, 0, {11}},
        {0x200, 2, 0, 0, {7}},    {0x80, 0, 0, 0, {6}},        {0x100, 0, 0, 0, {1}},     {0x1100, 0, 0, 0, {3}},
        {0x300, 0, 0, 0, {4}},    {0x0, 4, 0, 0, {5}},         {0x1000, 6, 0, 0, {3}},    {0x0, 1, 0, 0, {5}},
        {0x01000000, 0, 0, 0, {5}}, {0x01000080, 0, 0, 0, {6, 5}},
    };
    record_indices();
    for (const Case& c : cases) {
        render_modes.clear();
        put_u32(record, c.flags);
        put_u32(game::gfx_state::fog_mode, static_cast<std::uint32_t>(c.fog_mode));
        put_u32(0x80103A38, c.option_a);
        put_u32(0x80103A3C, c.option_b);
        draw();
        EXPECT_EQ(render_modes, c.modes) << "flags " << std::hex << c.flags << " fog mode " << c.fog_mode;
    }
}

TEST_F(MaterialTest, GeometryMode) {
    struct Case {
        std::uint32_t flags;
        std::int32_t fog_mode;
        DisplayListCommand clear, set;
    };
    // Flag 0x1000 changes the clear word. Flag 0x2 changes the set word unless the fog mode is 7;
    // flags 0x44 and 0x10 change it as well.
    const std::vector<Case> cases = {
        {0x0, 0, {0xD9D9FBFB, 0}, {0xD9FFFFFF, 0x00230404}},
        {0x1000, 0, {0xD9D8FBFB, 0}, {0xD9FFFFFF, 0x00220404}},
        {0x2, 0, {0xD9D9FBFB, 0}, {0xD9FFFFFF, 0x00210404}},
        {0x2, 7, {0xD9D9FBFB, 0}, {0xD9FFFFFF, 0x00230404}},
        {0x44, 0, {0xD9D9FBFB, 0}, {0xD9FFFFFF, 0x00210004}},
        {0x10, 0, {0xD9D9FBFB, 0}, {0xD9FFFFFF, 0x00270404}},
    };
    put_u32(0x80103A44, 0x00010000);  // fog on
    record_indices();
    for (const Case& c : cases) {
        put_u32(record, c.flags);
        put_u32(game::gfx_state::fog_mode, static_cast<std::uint32_t>(c.fog_mode));
        const Commands commands = draw();
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[commands.size() - 2], c.clear) << std::hex << c.flags;
        EXPECT_EQ(commands.back(), c.set) << std::hex << c.flags;
    }
}

// The header's rate divisor is 2, so frame 13 is tick 6.
TEST_F(MaterialTest, TexturedLoadAndColours) {
    make_textured(4, 2);
    record_indices();
    put_u32(record, 0x00000C20);  // environment colour, both wrap bits
    put_u32(frame_counter, 13);
    const Commands commands = draw(-1);
    ASSERT_EQ(loads.size(), 1u);
    // Timed: tick 13 / 2 = 6; image 6 % 4, palette 6 % 2; scales from the record.
    EXPECT_EQ(loads[0].image, 2u);
    EXPECT_EQ(loads[0].palette, 0u);
    EXPECT_EQ(loads[0].scale_s, 0x400u);
    EXPECT_EQ(loads[0].scale_t, 0x200u);
    EXPECT_EQ(loads[0].wrap, 3u);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], (DisplayListCommand{0xFA000300, 0x11223380}));
    EXPECT_EQ(commands[1], (DisplayListCommand{0xFB000000, 0x44556680}));

    // Texture generation takes 64 x the texture size as the scales; the special mode
    // turns the colours grey (in the blue byte).
    loads.clear();
    // Flag 0x410 takes the scales from the texture size: 64 × 2^5 = 2048 and 64 × 2^4 = 1024.
    // Selector 5 gives image 5 % 4 = 1 and palette 5 % 2 = 1.
    put_u32(record, 0x410);
    put_u32(game::gfx_state::mode_word, 1);
    put_u32(game::gfx_state::fog_mode, 3);
    const Commands grey = draw(5);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].image, 1u);
    EXPECT_EQ(loads[0].palette, 1u);
    EXPECT_EQ(loads[0].scale_s, 1u << 11);
    EXPECT_EQ(loads[0].scale_t, 1u << 10);
    // Mode word 1 leaves only the colour's green byte, moved into blue; fog mode 3 takes the
    // second colour's alpha from the fog value 40.
    EXPECT_EQ(grey[0], (DisplayListCommand{0xFA000300, 0x00002280}));
    EXPECT_EQ(grey[1], (DisplayListCommand{0xFB000000, 0x00005528}));  // fog alpha 40
}

TEST_F(MaterialTest, GlowPulsesTheColours) {
    make_textured(1, 0);
    put_u32(record, 0x01000000);
    // The level rises by 16 per frame up to 255 at frame 16, falls as 255 - 16 × (frame - 16)
    // (frame 17 gives 0xEF, frame 31 gives 0x0F), and is 0 again at frame 32.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {{0, 0x00}, {1, 0x10}, {16, 0xFF}, {17, 0xEF}, {31, 0x0F}, {32, 0x00}};
    for (const auto& [frame, level] : cases) {
        put_u32(frame_counter, frame);
        const Commands commands = draw();
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[0].w1, level << 24 | level << 16 | level << 8 | 0x80) << frame;
        EXPECT_EQ(commands[1], (DisplayListCommand{0xFB000000, level << 24 | level << 16 | level << 8 | level})) << frame;
    }
}

// Tick 10 differs from the stored 9, so math_rand is called once and record +7 becomes 10. The
// image is 1004 % 5 = 4, which is past the 3 palettes, so the palette is 0. A second draw in the
// same tick makes no call and uses 10 % 5 and 10 % 3.
TEST_F(MaterialTest, RandomImagesDrawOncePerTick) {
    make_textured(5, 3);
    int draws = 0;
    fake(game::math_rand, [&draws](std::uint8_t*, MipsContext* c) {
        ++draws;
        vexo::return_s32(c, 1004);  // image 4: beyond the palettes
    });
    put_u32(frame_counter, 20);  // tick 10
    put_u8(record + 7, 9);
    draw(-2);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(u8_at(record + 7), 10u);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].image, 4u);
    EXPECT_EQ(loads[0].palette, 0u);
    draw(-2);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(loads[1].image, 0u);  // 10 % 5
    EXPECT_EQ(loads[1].palette, 1u);  // 10 % 3
}

// Flag 0x10000 picks the image from the level at 0x8015B088. Positive levels above 40, 30, 20 and
// 10 give images 1 to 4, and anything lower gives 5. Negative levels mirror this against -40 to
// -10, and 0 gives image 0. The palette always matches the image.
TEST_F(MaterialTest, LevelImageByThresholds) {
    make_textured(8, 8);
    const float thresholds[] = {40.0f, 30.0f, 20.0f, 10.0f, -40.0f, -30.0f, -20.0f, -10.0f};
    for (std::uint32_t i = 0; i < 8; ++i) put_f32(0x800F9F84 + 4 * i, thresholds[i]);
    put_u32(record, 0x10000);
    const std::vector<std::pair<float, std::uint32_t>> cases = {
        {0.0f, 0}, {50.0f, 1}, {35.0f, 2}, {25.0f, 3}, {15.0f, 4}, {5.0f, 5},
        {-50.0f, 5}, {-35.0f, 4}, {-25.0f, 3}, {-15.0f, 2}, {-5.0f, 1}};
    for (const auto& [level, image] : cases) {
        loads.clear();
        put_f32(0x8015B088, level);
        draw(-1);
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].image, image) << level;
        EXPECT_EQ(loads[0].palette, image) << level;
    }
}

// A rate divisor of 0 makes the timed image selection stop at a break trap; the run happens in a
// child process, which exits with status 1 and prints the break message.
TEST_F(MaterialTest, AZeroRateDivisorReachesTheBreakTrap) {
    make_textured(4, 1);
    put_u8(header + 1, 0);
    const auto result = testkit::run_in_child([&] { call(game::gfx_material, {record, 0xFFFFFFFF}); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "Encountered break at original vram 0x00257AEC\n");
}

}  // namespace
