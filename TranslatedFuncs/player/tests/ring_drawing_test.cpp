// Drawing the item ring: nothing while closed or only held, the icons placed on the circle
// with their colours and sizes, empty slots left out, the pulsing highlight, the opacity
// base, and the owned-item list that stops at ten entries.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "player_fixture.hpp"
#include "testkit/display_list.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace ring_drawing_test {
namespace {

using player_test::Args;
using testkit::DisplayListCommand;

// Sixteen-byte entries: a word (entry 5 gets 2 and is left out), a key whose ownership the nibble
// stub decides, an image id and a text-record pointer.
constexpr std::uint32_t owned_table = 0x800FCFC0;
// Text record whose +4 word points at the string the list draws first.
constexpr std::uint32_t texts = 0x80440000;
constexpr std::uint32_t identity_one = 0x800FA360;

// Float arguments are logged as raw words, so expected floats are written as their bit patterns.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class RingDrawingTest : public player_test::PlayerTest {
protected:
    // Ring block inside the record; its first word is the ring's state.
    static constexpr std::uint32_t ring = record + 0x1090;

    void SetUp() override {
        PlayerTest::SetUp();
        put_u32(record + 0x6DC, view);
        put_f32(view + 0x29C, 200.0f);
        put_f32(view + 0x2A0, 100.0f);
        put_f32(view + 0x2A4, 10.0f);
        put_f32(view + 0x2A8, 20.0f);
        // Radius 1 when fully open; icon scale 1; icons at half the view.
        put_f32(0x800FD5F4, 0.5f);
        put_f32(0x800FD600, 1.0f);
        put_f32(0x800FD610, 1.0f);
        put_f32(0x800FD5A0, 100.0f);
        put_f32(0x800FD5A4, 0.5f);
        put_f32(0x800FD5A8, 2147483648.0f);
        put_f32(0x800FD5AC, 0.01f);
        put_f32(0x800FD5B0, 0.02f);
        put_f32(0x800FD5B4, 100.0f);
        put_f32(0x800FD5B8, 300.0f);
        put_f32(0x800FD5BC, 1.0f);
        // Opacity base; 191 plus 64 reaches exactly 255.
        put_u8(0x801659B8, 191);
        // State 3 draws, +8 at 1.0 is the open ring, +0x138 of -1 selects no slot, and +0x13C of 1
        // is set A, which shows no owned list.
        put_u32(ring, 3);
        put_f32(ring + 8, 1.0f);
        put_u32(ring + 0x138, static_cast<std::uint32_t>(-1));
        put_u32(ring + 0x13C, 1);
        // Eight slots with images 600 to 607, alpha 0.5, and slot i at i eighths of a turn
        // (0.785398 is pi/4).
        for (std::uint32_t i = 0; i < 8; ++i) {
            put_u32(slot(i) + 4, 600 + i);
            put_f32(slot(i) + 0x14, 0.5f);
            put_f32(slot(i) + 0x18, 0.785398f * static_cast<float>(i));
        }
        // The game's sine, cosine and identity read their constants from the cartridge.
        put_f32(identity_one, 1.0f);
        // Sine and cosine run natively: the argument comes from float register 12 and the result
        // goes to register 0.
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        stub("gfx2d_begin", game::gfx2d_begin, 1);
        // Every image reports a size of 10 by 8 through the pointers in its third and fourth
        // arguments.
        stub_with(
            "gfx2d_image_size", game::gfx2d_image_size,
            [this] {
                put_u32(vexo::arg_u32(&ctx, 2), 10);
                put_u32(vexo::arg_u32(&ctx, 3), 8);
            },
            2);
        stub("gfx2d_draw_image_id", game::gfx2d_draw_image_id, 4, 3);
        stub("gfx2d_reset_select", game::gfx2d_reset_select, 1);
        stub("gfx2d_draw_string", game::gfx2d_draw_string, 4, 4);
        stub("util_band_by_thousand", game::util_band_by_thousand, 1);
        // Answers the key's low bit, so odd keys count as owned and even keys do not.
        stub_with(
            "bigrec_counter_nibble", game::bigrec_counter_nibble,
            [this] { answers["bigrec_counter_nibble"] = vexo::arg_u32(&ctx, 1) % 2; }, 2);
    }

    // Slots lie 36 bytes apart, starting at ring + 0x18.
    static std::uint32_t slot(std::uint32_t i) { return ring + 0x18 + 36 * i; }

    // Captures only the commands written during this one ring_draw call.
    std::vector<DisplayListCommand> draw() {
        auto list = capture_display_list();
        call(game::ring_draw, {ring, record});
        return list.commands();
    }
};

TEST_F(RingDrawingTest, NothingWhileClosedOrHeld) {
    // States 0 and 1 write nothing and call no stub; state 4 draws like state 3.
    for (const std::uint32_t state : {0u, 1u}) {
        put_u32(ring, state);
        EXPECT_TRUE(draw().empty());
        EXPECT_TRUE(calls.empty());
    }
    put_u32(ring, 4);
    EXPECT_FALSE(draw().empty());
}

TEST_F(RingDrawingTest, IconsOnTheCircleWithTheirColours) {
    // Image -1 and image 0 both mark an empty slot that is skipped.
    put_u32(slot(3) + 4, static_cast<std::uint32_t>(-1));
    put_u32(slot(5) + 4, 0);
    const auto list = draw();
    ASSERT_EQ(list.size(), 7u) << "the filter and six colours: slots with image -1 and 0 draw nothing";
    EXPECT_EQ(list[0], (DisplayListCommand{0xE3001201, 0x00002000}));
    // Opacity base 191 + 64 = 255, times the slot's 0.5.
    EXPECT_EQ(list[1], (DisplayListCommand{0xFB000000, 0x9696967F}));
    const auto& images = args["gfx2d_draw_image_id"];
    ASSERT_EQ(images.size(), 6u);
    EXPECT_EQ(images[0][0], 600u);
    // Slot 0 straight up at radius 1: centre (110, 120), half extents 10 and 8.
    EXPECT_EQ(images[0], (Args{600, 0, 100, 112, bits(2.0f), bits(2.0f), 1}));
    EXPECT_EQ(images[2][0], 602u);
    EXPECT_EQ(images[2][2], 0u) << "slot 2 a quarter turn round: centre x 10, at the view's left edge";
    EXPECT_EQ(images[3][0], 604u);
}

TEST_F(RingDrawingTest, SelectedIconPulsesAndTheOpacityBaseCaps) {
    // Slot 0 is selected at pulse phase 0, with the opacity base raised to 200.
    put_u32(ring + 0x138, 0);
    put_f32(ring + 0x14, 0.0f);
    put_u8(0x801659B8, 200);
    const auto list = draw();
    // cos 0 * 100 + 300 = 400, 0x190 masked to 0x90; alpha 1.0 * 100 (264 is not below 256).
    EXPECT_EQ(list[1], (DisplayListCommand{0xFB000000, 0x90909064}));
    EXPECT_EQ(list[2], (DisplayListCommand{0xFB000000, 0x96969632})) << "the others at 0.5 * 100";
}

TEST_F(RingDrawingTest, OwnedListOnlyForSetBInModeZeroAndAtMostTen) {
    for (std::uint32_t v = 0; v < 21; ++v) {
        // Twenty-one entries; entry 5's first word is 2 and entry 7 gets an even key, so 705 and
        // 707 are skipped.
        put_u32(owned_table + 16 * v, v == 5 ? 2 : 1);
        put_u32(owned_table + 16 * v + 4, 1801 + 2 * v);  // odd keys: owned
        put_u32(owned_table + 16 * v + 8, 700 + v);
        put_u32(owned_table + 16 * v + 0xC, texts);
    }
    put_u32(owned_table + 16 * 7 + 4, 1802);  // not owned
    put_u32(texts + 4, 0x80450000);
    put_u32(0x800FFE00, 1);
    answers["util_band_by_thousand"] = 1;
    put_u32(0x801149E0, 320);
    put_u32(0x801149E4, 240);
    put_f64(0x800FD5C0, 0.5);
    put_f64(0x800FD5C8, 0.25);
    put_f64(0x800FD5D0, 0.25);
    put_f64(0x800FD5D8, 0.0625);
    put_f32(0x801149E8, 1.0f);
    put_f32(0x801149EC, 1.0f);
    put_f32(0x800FD5E0, 1.0f);

    // The first draw uses set A, so no string is drawn.
    draw();
    EXPECT_EQ(count("gfx2d_draw_string"), 0u) << "set A shows no list";
    put_u32(ring + 0x13C, 0);
    args.clear();
    draw();
    const auto& images = args["gfx2d_draw_image_id"];
    // The eight ring icons come first, then ten of the nineteen eligible entries, because the list
    // stops at ten.
    ASSERT_EQ(images.size(), 8u + 10u);
    std::vector<std::uint32_t> shown;
    for (std::size_t i = 8; i < images.size(); ++i) shown.push_back(images[i][0]);
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{700, 701, 702, 703, 704, 706, 708, 709, 710, 711}));
    // Right-aligned in a 32-unit cell from x 160, rows 15 apart from y 60; the second column 80 on.
    EXPECT_EQ(images[8][2], 160u + 22u);
    EXPECT_EQ(images[8][3], 60u);
    EXPECT_EQ(images[12][3], 60u + 4 * 15u);
    // The sixth entry starts the second column, back at the top row.
    EXPECT_EQ(images[13][2], 240u + 22u);
    EXPECT_EQ(images[13][3], 60u);
    ASSERT_EQ(count("gfx2d_draw_string"), 10u);
    EXPECT_EQ(args["gfx2d_draw_string"][0][0], 0x80450000u);
    // The list's last begin call gets the full opacity 255.
    EXPECT_EQ(args["gfx2d_begin"].back(), (Args{255}));

    args.clear();
    // The progress is passed as the raw bits of 0.0.
    call(game::ring_draw_owned_list, {record, bits(0.0f)});
    EXPECT_EQ(args["gfx2d_begin"], (std::vector<Args>{{0}})) << "no opacity at progress 0";
    EXPECT_EQ(args["gfx2d_draw_string"][0][3], 0u);
}

TEST_F(RingDrawingTest, LayoutOnlyFillsTheIconArray) {
    // Icon entries are 28 bytes each.
    constexpr std::uint32_t icons = 0x80460000;
    put_f32(0x800FD6A0, 0.5f);
    put_f32(0x800FD6B0, 2.0f);
    put_f32(0x800FD6C0, 3.0f);
    put_f32(ring + 8, 0.0f);
    put_u32(slot(1) + 4, static_cast<std::uint32_t>(-1));
    // Preset so the test can show that an empty slot's entry keeps this word.
    put_f32(icons + 28 + 0x18, 9.0f);
    call(game::ring_layout, {ring, icons});
    EXPECT_EQ(u32_at(icons), 0u);
    EXPECT_FLOAT_EQ(f32_at(icons + 8), 1.5f) << "radius 2 - (0.5 - 0)";
    EXPECT_EQ(u32_at(icons + 0x10), 600u);
    EXPECT_EQ(f32_at(icons + 0x14), 1.5f);
    EXPECT_EQ(f32_at(icons + 0x18), 3.0f);
    // The second entry still gets its index 1, and the empty slot's image is stored as 0.
    EXPECT_EQ(u32_at(icons + 28), 1u);
    EXPECT_EQ(u32_at(icons + 28 + 0x10), 0u);
    EXPECT_EQ(f32_at(icons + 28 + 0x18), 9.0f) << "an empty slot keeps its scale word";
    // Layout only writes the array and calls no drawing stub.
    EXPECT_TRUE(calls.empty());

    put_u32(ring, 0);
    // A marker word that a closed ring must leave in place.
    put_u32(icons, 0xDEAD);
    call(game::ring_layout, {ring, icons});
    EXPECT_EQ(u32_at(icons), 0xDEADu) << "a closed ring lays out nothing";
}

}  // namespace
}  // namespace ring_drawing_test
