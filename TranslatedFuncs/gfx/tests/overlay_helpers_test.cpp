// The overlay's random generator, its notice queue and the digit-font frames of a text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "print_tables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

// rand_next and rand_range step this word, and rand_seed sets it.
constexpr std::uint32_t rand_seed_word = 0x801003F0;
// The notice record keeps up to eight queued words from +0xE9C, their count at +0xEBC, a timer at
// +0xEC0 and a hold value at +0xECC.
constexpr std::uint32_t notice_player = 0x80500000;

class OverlayHelperTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Each requested sound's first argument is recorded.
        fake(game::snd_req_server_a_ex, [this](std::uint8_t*, MipsContext* c) { sounds.push_back(vexo::arg_u32(c, 0)); });
        fake(game::current_rec_field38, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        // In the notice test, these three values give the traced sequence: each update adds 3 to
        // the timer, a sound plays when the timer crosses 4, and the oldest notice leaves on the
        // update that takes the timer past 10.
        put_f32(0x800F2FD0, 10.0f);
        put_f32(0x800F2FD4, 4.0f);
        put_f32(0x80104E78, 3.0f);
    }

    // The queue is read back as stored: `count` words in push order, oldest first.
    std::vector<std::uint32_t> queue() const {
        std::vector<std::uint32_t> q;
        for (std::uint32_t i = 0; i < u32_at(notice_player + 0xEBC); ++i) q.push_back(u32_at(notice_player + 0xE9C + 4 * i));
        return q;
    }

    std::vector<std::uint32_t> sounds;
};

TEST_F(OverlayHelperTest, RandomStepsRangesAndSeeds) {
    put_u32(rand_seed_word, 1);
    // The seed steps as seed × 214013 + 2531011, so seed 1 becomes 2745024. The returned value is
    // bits 16 to 30 of the new seed, a 15-bit number.
    call(game::rand_next);
    EXPECT_EQ(v0(), (2745024u >> 16) & 0x7FFF);
    EXPECT_EQ(u32_at(rand_seed_word), 2745024u);

    // When the upper bound is not above the lower bound, the lower bound is returned without
    // stepping the seed. Both (5, 5) and (7, 2) take this path.
    call(game::rand_range, {5, 5});
    EXPECT_EQ(v0(), 5u);
    call(game::rand_range, {7, 2});
    EXPECT_EQ(v0(), 7u);
    EXPECT_EQ(u32_at(rand_seed_word), 2745024u) << "an empty range keeps the seed";

    for (int i = 0; i < 20; ++i) {
        call(game::rand_range, {-3, 3});
        EXPECT_GE(static_cast<std::int32_t>(v0()), -3);
        EXPECT_LE(static_cast<std::int32_t>(v0()), 3);
    }
    // For the full int32 span, the width wraps, and the result is the minimum plus a 15-bit draw,
    // so it never exceeds -2147483648 + 32767.
    call(game::rand_range, {std::int64_t{-2147483647} - 1, 2147483647});  // all 2^32 values: no division by zero
    EXPECT_LE(static_cast<std::int32_t>(v0()), -2147483648LL + 32767);

    const std::uint32_t before = u32_at(rand_seed_word);
    // Seed 0 asks for a random seed: the generator steps once, and the seed becomes 1 plus the
    // draw modulo 10000, which is in 1 to 10000. Any other value is stored as given.
    call(game::rand_seed, {0});
    const std::uint32_t stepped = before * 214013u + 2531011u;
    EXPECT_EQ(u32_at(rand_seed_word), 1 + ((stepped >> 16) & 0x7FFF) % 10000);
    call(game::rand_seed, {77});
    EXPECT_EQ(u32_at(rand_seed_word), 77u);
}

TEST_F(OverlayHelperTest, NoticesQueueUpToEightAndLeaveOneByOne) {
    put_f32(notice_player + 0xEC0, 5.0f);
    // Nine pushes into an eight-slot queue: the ninth is dropped, and each push resets the timer
    // from 5 to 0.
    for (std::uint32_t v = 1; v <= 9; ++v) call(game::hud_notice_push, {notice_player, v});
    EXPECT_EQ(queue(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(sounds, std::vector<std::uint32_t>(9, 3982)) << "a full queue still starts the sound";
    EXPECT_FLOAT_EQ(f32_at(notice_player + 0xEC0), 0.0f);

    sounds.clear();
    call(game::hud_notice_update, {notice_player});  // 3: nothing yet
    call(game::hud_notice_update, {notice_player});  // 6: crosses 4
    call(game::hud_notice_update, {notice_player});  // 9
    EXPECT_EQ(sounds, std::vector<std::uint32_t>{3982});
    // On removal, the later notices shift down one slot, the count drops to seven and the timer
    // restarts at 0.
    call(game::hud_notice_update, {notice_player});  // 12: the oldest leaves
    EXPECT_EQ(queue(), (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(f32_at(notice_player + 0xEC0), 0.0f);

    // A nonzero hold value at +0xECC keeps the timer from advancing.
    put_f32(notice_player + 0xECC, 1.0f);
    call(game::hud_notice_update, {notice_player});
    EXPECT_FLOAT_EQ(f32_at(notice_player + 0xEC0), 0.0f) << "held";
}

TEST_F(OverlayHelperTest, TextBecomesDigitFrames) {
    const std::uint32_t text = 0x80510000;
    const std::uint32_t frames = 0x80520000;
    const std::string s = "a-1: 9x";
    for (std::uint32_t i = 0; i <= s.size(); ++i) put_u8(text + i, i < s.size() ? s[i] : 0);
    // Only digits and some punctuation become frames: '-' → 10, ':' → 11, ' ' → 12, a digit → its
    // value. The letters 'a' and 'x' produce nothing, leaving five frames, which is also the
    // return value.
    call(game::hud_text_to_frames, {text, frames});
    ASSERT_EQ(v0(), 5u);
    const std::uint32_t expected[] = {10, 1, 11, 12, 9};
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(u32_at(frames + 4 * i), expected[i]);
    // A null text produces no frames and returns 0.
    call(game::hud_text_to_frames, {0, frames});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace

namespace {

// MeterFill is one rectangle passed to frame_overlay_dl: its colour packed as RGBA and its left,
// top, right and bottom edges.
struct MeterFill {
    std::uint32_t rgba;
    std::int32_t left, top, right, bottom;
    bool operator==(const MeterFill&) const = default;
};

class HudMeterTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f64(0x800F2FC8, 0.5);
        put_f32(0x801149E8, 1.0f);  // gap trunc(0.5 + 2) = 2
        // The grey at 0x801003D8 is the colour of empty segment bodies.
        put_rgb(0x801003D8, 0x10, 0x10, 0x10);
        put_rgb(value_colour, 0xA0, 0, 0);
        put_rgb(over_colour, 0, 0xB0, 0);
        fake(game::frame_overlay_dl, [this](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t colour = vexo::arg_u32(c, 1);
            // The colour argument points at four bytes, packed here as R, G, B, A. The body fills
            // carry alpha 0x96, and the backing fills are opaque black.
            const std::uint32_t rgba = static_cast<std::uint32_t>(vexo::load_u8(ram, colour)) << 24 |
                                       static_cast<std::uint32_t>(vexo::load_u8(ram, colour + 1)) << 16 |
                                       static_cast<std::uint32_t>(vexo::load_u8(ram, colour + 2)) << 8 |
                                       vexo::load_u8(ram, colour + 3);
            // Right and bottom arrive as the first two stack arguments.
            fills.push_back({rgba, static_cast<std::int32_t>(vexo::arg_u32(c, 2)),
                             static_cast<std::int32_t>(vexo::arg_u32(c, 3)),
                             static_cast<std::int32_t>(vexo::stack_arg_u32(ram, c, 0)),
                             static_cast<std::int32_t>(vexo::stack_arg_u32(ram, c, 1))});
        });
    }

    void put_rgb(std::uint32_t at, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        put_u8(at, r);
        put_u8(at + 1, g);
        put_u8(at + 2, b);
    }

    // The colour of each segment body (every second fill after the backing, partials apart).
    static constexpr std::uint32_t value_colour = 0x80530000;
    static constexpr std::uint32_t over_colour = 0x80530010;
    std::vector<MeterFill> fills;
};

TEST_F(HudMeterTest, PartlyFilledMeterDrawsFullPartialAndEmptySegments) {
    // For x = 10, capacity 100, value 35 and a segment size of 10, there are ten segments 6 wide,
    // each followed by a gap of 2. The return value is the x just past the meter: 10 + 10 × 8.
    call(game::hud_draw_meter, {10, 20, 100, 35, 10, 6, 4, value_colour, 0, 0});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), 10 + 10 * 8);
    ASSERT_EQ(fills.size(), 21u);  // ten backings, ten bodies, one partial
    // Each segment draws its black backing first, offset by one pixel right and down.
    EXPECT_EQ(fills[0], (MeterFill{0x000000FF, 11, 21, 17, 24}));
    EXPECT_EQ(fills[1], (MeterFill{0xA0000096, 10, 20, 16, 23}));
    // Value 35 fills three segments. The fourth starts at 10 + 3 × 8 = 34 and draws an empty body,
    // then a partial body 5 × 6 / 10 = 3 wide.
    EXPECT_EQ(fills[7], (MeterFill{0x10101096, 34, 20, 40, 23})) << "the fourth segment is empty";
    EXPECT_EQ(fills[8], (MeterFill{0xA0000096, 34, 20, 37, 23})) << "with a part of 5 × 6 / 10 in the value colour";
    // The last body, at 10 + 9 × 8 = 82, is the twenty-first fill: 3 × 2 for the full segments, 3
    // for the fourth and 6 × 2 for the rest.
    EXPECT_EQ(fills[20], (MeterFill{0x10101096, 82, 20, 88, 23}));
}

TEST_F(HudMeterTest, ValueOverCapacityUsesTheOverColour) {
    // The value 50 over capacity 30 makes five segments. The first three use the value colour, and
    // the two past capacity use the over colour.
    call(game::hud_draw_meter, {0, 0, 30, 50, 10, 4, 4, value_colour, over_colour, 0});
    ASSERT_EQ(fills.size(), 10u);
    EXPECT_EQ(fills[5].rgba, 0xA0000096u);
    EXPECT_EQ(fills[7].rgba, 0x00B00096u);
    EXPECT_EQ(fills[9].rgba, 0x00B00096u);
    fills.clear();
    // A segment size of 0 draws nothing and returns the starting x unchanged.
    call(game::hud_draw_meter, {7, 0, 30, 50, 0, 4, 4, value_colour, over_colour, 0});
    EXPECT_TRUE(fills.empty()) << "no segment size";
    EXPECT_EQ(v0(), 7u);
}

}  // namespace

namespace {

class HudTimeTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        capture_display_list();
        const auto put_text = [this](std::uint32_t at, const std::string& t) {
            for (std::uint32_t i = 0; i <= t.size(); ++i) put_u8(at + i, i < t.size() ? static_cast<std::uint8_t>(t[i]) : 0);
        };
        // The print routine's flag, size, padding and digit tables are written through the
        // fixture's own writers.
        gfx_test_support::put_print_tables(put_text, [this](std::uint32_t at, std::uint32_t w) { put_u32(at, w); });
        // This format string at 0x800F2BBC is the one hud_draw_formatted prints.
        put_text(0x800F2BBC, "%d:%02d");
    }
};

TEST_F(HudTimeTest, TimeIsDrawnInDigitFramesWithTheColon) {
    std::vector<std::uint32_t> frames;
    std::vector<std::uint32_t> row;
    fake(game::gfx2d_draw_frames_ltr, [&](std::uint8_t* ram, MipsContext* c) {
        row = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 2)};
        for (std::uint32_t i = 0; i < vexo::arg_u32(c, 2); ++i) frames.push_back(vexo::load_u32(ram, vexo::arg_u32(c, 1) + 4 * i));
    });
    put_u32(0x801149F0, 0);
    // 125 seconds prints as "2:05", turned into frames 2, 11 (colon), 0 and 5. The row call
    // receives 12 as its first argument and the count 4.
    call(game::hud_draw_formatted, {125, 0, 0, 0, 0, 0});
    EXPECT_EQ(row, (std::vector<std::uint32_t>{12, 4}));
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{2, 11, 0, 5}));
    frames.clear();
    call(game::hud_draw_formatted, {-2147483647 - 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(frames.size(), 12u) << "the longest time, -35791394:-8, fills the frame list";
}

}  // namespace

namespace {

class HudIconTest : public testkit::GameTest {};

TEST_F(HudIconTest, IconBlockTakesTheModeImageAndItsLastFrame) {
    constexpr std::uint32_t player = 0x80500000;
    constexpr std::uint32_t selection = 0x80510000;
    // The player's word at +0x6D8 points at its selection record. hud_anim_icon_init clears the
    // selection byte at +3 even when no mode is set.
    put_u32(player + 0x6D8, selection);
    put_u8(selection + 3, 1);
    put_u32(player + 0x1374 + 4, 9);  // cleared with the block
    std::vector<std::uint32_t> asked;
    fake(game::gfx2d_image_header_short, [&asked](std::uint8_t*, MipsContext* c) {
        asked.push_back(vexo::arg_u32(c, 0));
        vexo::return_s32(c, 6);
    });
    put_u32(0x801659C0, 0);
    call(game::hud_anim_icon_init, {player});
    EXPECT_EQ(u8_at(selection + 3), 0);
    EXPECT_EQ(u32_at(player + 0x1378), 9u) << "no game mode: the block stays";

    put_u32(0x801659C0, 3);
    // The mode's record is a 48-byte entry in the table at 0x800FFB90; mode 3 uses entry 2, whose
    // first word holds the mode and whose word at +0x28 holds the image.
    put_u32(0x800FFB90 + 48 * 2, 3);
    put_u32(0x800FFB90 + 48 * 2 + 4 + 0x24, 0x321);
    call(game::hud_anim_icon_init, {player});
    EXPECT_EQ(u32_at(player + 0x1374), 0x321u);
    EXPECT_EQ(u32_at(player + 0x1378), 0u);
    // The image header reports 6 frames, so the last frame stored at +0x137C is 5, while +0x1378
    // is cleared.
    EXPECT_EQ(u32_at(player + 0x137C), 5u);

    put_u32(0x801659C0, 2);
    put_u32(0x800FFB90 + 48 * 1, 2);
    // With the selection byte at +0x22 set, mode 2 takes image 0x1FF instead of a value from its
    // table entry.
    put_u8(selection + 0x22, 1);
    call(game::hud_anim_icon_init, {player});
    EXPECT_EQ(u32_at(player + 0x1374), 0x1FFu);
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{0x321, 0x1FF}));
}

}  // namespace

namespace {

class HudIconBoxTest : public testkit::GameTest {};

TEST_F(HudIconBoxTest, IconIsCentredInTheViewAndFramedInThePlayersColour) {
    constexpr std::uint32_t player = 0x80500000;
    constexpr std::uint32_t selection = 0x80510000;
    constexpr std::uint32_t view = 0x80520000;
    put_u32(player + 0x6D8, selection);
    put_u8(selection + 8, 4);
    put_u8(selection + 0x1A, 2);
    put_f32(view + 0x29C, 100.0f);
    put_f32(view + 0x2A0, 80.0f);
    put_f32(view + 0x2A4, 10.0f);
    put_f32(view + 0x2A8, 20.0f);
    put_f32(0x801149E8, 2.0f);
    put_f32(0x801149EC, 1.0f);
    put_f32(0x800F2FBC, 0.5f);
    put_f32(0x800F2FC0, 0.25f);
    fake(game::gfx2d_image_size, [](std::uint8_t* ram, MipsContext* c) {
        vexo::store_u32(ram, vexo::arg_u32(c, 2), 16);
        vexo::store_u32(ram, vexo::arg_u32(c, 3), 12);
        vexo::return_s32(c, 12);
    });
    // find_record8 returns a distinct address per argument, so the border's colour record,
    // 0x80600002, shows that the selection byte at +0x1A (2) was looked up.
    fake(game::find_record8, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x80600000 + vexo::arg_u32(c, 0)); });
    std::vector<float> image_rect;
    std::vector<std::uint32_t> image_args, box_args;
    fake(game::gfx2d_draw_image_at, [&](std::uint8_t* ram, MipsContext* c) {
        image_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 3)};
        for (std::uint32_t i = 0; i < 4; ++i) image_rect.push_back(vexo::load_f32(ram, vexo::arg_u32(c, 2) + 4 * i));
    });
    fake(game::gfx2d_draw_border, [&](std::uint8_t* ram, MipsContext* c) {
        box_args = {vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(ram, c, 0),
                    vexo::stack_arg_u32(ram, c, 1), vexo::stack_arg_u32(ram, c, 2), vexo::stack_arg_u32(ram, c, 3)};
    });

    // With no view pointer at player+0x6DC, nothing is drawn.
    call(game::hud_draw_icon_box, {player, std::bit_cast<std::uint32_t>(0.8f)});
    EXPECT_TRUE(image_args.empty()) << "no view";
    put_u32(player + 0x6DC, view);
    call(game::hud_draw_icon_box, {player, std::bit_cast<std::uint32_t>(0.8f)});
    EXPECT_EQ(image_args, (std::vector<std::uint32_t>{3303, 0, std::bit_cast<std::uint32_t>(0.8f)}));
    // 32 × 12 on screen: x 10 + (100 − 32) / 2, y 20 + (80 − 24) / 2
    EXPECT_EQ(image_rect, (std::vector<float>{44.0f, 48.0f, 32.0f, 12.0f}));
    // The border's alpha is the given 0.8 scaled by the 0.25 at 0x800F2FC0.
    EXPECT_EQ(box_args, (std::vector<std::uint32_t>{0x80600002, std::bit_cast<std::uint32_t>(0.8f * 0.25f), 0, 0, 1, 1, 1}));
}

}  // namespace
