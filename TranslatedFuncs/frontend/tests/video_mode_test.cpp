// Video mode: requests and the 20-frame switch driven as the frame end and the retrace
// drive it, the cycle over the modes that fit the frame buffers, the console mode record
// the game builds, and the choice of the console mode's column.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace video_mode_test {

constexpr std::uint32_t tv_type = 0x80000300;
constexpr std::uint32_t memory_size = 0x80000318;
constexpr std::uint32_t screen_width = 0x801149E0;
constexpr std::uint32_t screen_height = 0x801149E4;
constexpr std::uint32_t scale_x = 0x801149E8;
constexpr std::uint32_t scale_y = 0x801149EC;
// Mode in use. -1 marks it unset.
constexpr std::uint32_t current = 0x801149F0;
// Mode applied before a switch. It becomes the current mode once the switch is applied.
constexpr std::uint32_t previous = 0x801149F4;
// Frames left in a switch. 0 means idle.
constexpr std::uint32_t countdown = 0x801149F8;
// Set by a request for a given mode. Cleared for a cycle.
constexpr std::uint32_t request_flag = 0x801149FC;
constexpr std::uint32_t dither_filter = 0x80114A00;
constexpr std::uint32_t high_variant = 0x80103A34;
constexpr std::uint32_t console_mode = 0x80177690;
constexpr std::uint32_t work = 0x801776A0;
constexpr std::uint32_t option_byte = 0x801659BC;
// Two words: the mode count of row 0 and of row 1.
constexpr std::uint32_t counts = 0x80114A08;
// Rows of 84 bytes, each three 28-byte entries starting with width and height.
constexpr std::uint32_t table = 0x80114A10;
// One 20-byte record per mode. Its first word turns the dither filter on.
constexpr std::uint32_t options = 0x80114AB8;
// 32 bytes per TV class, 4 bytes per column.
constexpr std::uint32_t pick = 0x80114AF4;
// Eight console mode records of 80 bytes.
constexpr std::uint32_t console_records = 0x8010BE20;
constexpr std::uint32_t view_first = 0x80164800;
constexpr std::uint32_t view_list = 0x801647E0;

struct Mode {
    std::int32_t width, height;
};
// Row 0 (NTSC). Every mode fits the 172800 pixels of a large console; of a 4 MiB console's
// 63072 pixels only mode 1 does.
constexpr Mode ntsc_modes[3] = {{320, 240}, {256, 240}, {400, 300}};

// Captured at each osViSetMode call: the countdown at that moment, the record's width word (+0x08)
// and its hStart word (+0x1C).
struct ViCall {
    std::uint32_t countdown;
    std::uint32_t width_word;
    std::uint32_t h_start;
};

class VideoModeTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // TV type 1 selects row 0. The PAL test uses 0 for row 1.
        put_u32(tv_type, 1);
        // 0x800000 is 8 MiB, the large budget. The cycle cases drop to 0x400000.
        put_u32(memory_size, 0x800000);
        put_u32(counts, 3);
        put_u32(counts + 4, 3);
        for (std::uint32_t m = 0; m < 3; ++m) {
            put_mode(0, m, ntsc_modes[m]);
            // Row 1 is row 0 with 48 added to each height.
            put_mode(1, m, {ntsc_modes[m].width, ntsc_modes[m].height + 48});
            put_u32(options + 20 * m, m == 2 ? 1 : 0);  // dither filter on for mode 2
        }
        put_f32(0x80114950, 0.5f);   // apply: y
        put_f32(0x80114954, 0.25f);  // apply: x
        put_f32(0x80114958, 2.0f);   // switch: x
        put_f32(0x8011495C, 4.0f);   // switch: y
        // Every console mode record: hStart (108, 748), vStart (37, 511) in both fields.
        for (std::uint32_t r = 0; r < 8; ++r) {
            const std::uint32_t rec = console_records + 80 * r;
            put_u32(rec + 0x1C, 108u << 16 | 748);
            // A recognisable horizontal scale, so a test can see it kept when a range is empty.
            put_u32(rec + 0x20, 0x12345678);
            // Vertical scale words whose high half 0xABCD must survive when only the low half is
            // rewritten.
            put_u32(rec + 0x2C, 0xABCD0400);
            put_u32(rec + 0x30, 37u << 16 | 511);
            put_u32(rec + 0x40, 0xABCD0400);
            put_u32(rec + 0x44, 37u << 16 | 511);
        }
        fake(game::osViSetMode, [this](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t rec = vexo::arg_u32(c, 0);
            vi_calls.push_back(
                {vexo::load_u32(ram, countdown), vexo::load_u32(ram, rec + 0x08), vexo::load_u32(ram, rec + 0x1C)});
        });
        // Records each special-features argument in call order.
        fake(game::osViSetSpecialFeatures,
             [this](std::uint8_t*, MipsContext* c) { features.push_back(vexo::arg_u32(c, 0)); });
    }

    void put_mode(std::uint32_t row, std::uint32_t m, Mode mode) {
        // For example, row 1 mode 2 sits at table + 84 + 56.
        const std::uint32_t e = table + 84 * row + 28 * m;
        put_u32(e + 0x00, static_cast<std::uint32_t>(mode.width));
        put_u32(e + 0x04, static_cast<std::uint32_t>(mode.height));
    }

    void set_state(std::int32_t cur, std::int32_t prev, std::uint32_t count, std::uint32_t flag) {
        put_u32(current, static_cast<std::uint32_t>(cur));
        put_u32(previous, static_cast<std::uint32_t>(prev));
        put_u32(countdown, count);
        put_u32(request_flag, flag);
    }

    // The frame end's part of a switch, as the frame code runs it while a countdown runs.
    void frame_end() {
        const std::uint32_t c = u32_at(countdown);
        // Idle frames do nothing. At 20 the switch begins, and every run counts one cleared frame,
        // so a switch from 20 takes 20 runs.
        if (c == 0) return;
        if (c == 20) call(game::vmode_switch_begin, {});
        ++cleared_frames;
        put_u32(countdown, c - 1);
    }

    void call_vi_set_mode(std::int32_t width, std::int32_t height, std::int32_t x_shift, std::int32_t h_trim) {
        // Arguments in order: width, height, x_shift, 0, h_trim, 0.
        call(game::vi_set_mode, {width, height, x_shift, 0, h_trim, 0});
    }

    std::vector<ViCall> vi_calls;
    std::vector<std::uint32_t> features;
    int cleared_frames = 0;
};

TEST_F(VideoModeTest, RequestDuringASwitchReturnsTheCountdownAndChangesNothing) {
    // A countdown of 7 means a switch is running.
    set_state(1, 0, 7, 1);
    call(game::vmode_request, {2});
    EXPECT_EQ(v0(), 7u);
    EXPECT_EQ(u32_at(current), 1u);
    EXPECT_EQ(u32_at(previous), 0u);
    EXPECT_EQ(u32_at(countdown), 7u);
    EXPECT_EQ(u32_at(request_flag), 1u);

    // Idle and asking for the current mode: the call returns 1 and starts no countdown.
    set_state(1, 1, 0, 0);
    call(game::vmode_request, {1});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(countdown), 0u);
}

TEST_F(VideoModeTest, SwitchFromMode1To2ReachesTheConsoleAfterSixteenClearedFrames) {
    set_state(1, 1, 0, 0);
    // Asking for another mode starts a 20-frame countdown, returns it and records the mode being
    // left.
    call(game::vmode_request, {2});
    EXPECT_EQ(v0(), 20u);
    EXPECT_EQ(u32_at(previous), 1u);

    frame_end();
    EXPECT_EQ(u32_at(current), 2u);
    EXPECT_EQ(u32_at(request_flag), 0u);
    // Until the retrace applies it, the screen covers both modes: 400 x 300 over 256 x 240.
    EXPECT_EQ(u32_at(screen_width), 400u);
    EXPECT_EQ(u32_at(screen_height), 300u);
    // Switch factors: 400 × 2.0 = 800 and 300 × 4.0 = 1200.
    EXPECT_FLOAT_EQ(f32_at(scale_x), 800.0f);
    EXPECT_FLOAT_EQ(f32_at(scale_y), 1200.0f);

    call(game::vmode_on_retrace, {});
    // Like the game loop, a retrace follows each frame end until the countdown runs out.
    while (u32_at(countdown) != 0) {
        frame_end();
        call(game::vmode_on_retrace, {});
    }
    EXPECT_EQ(cleared_frames, 20);
    ASSERT_EQ(vi_calls.size(), 1u);
    // The mode is set once, when the countdown has reached 4, that is 16 frames after the switch
    // began.
    EXPECT_EQ(vi_calls[0].countdown, 4u);
    EXPECT_EQ(vi_calls[0].width_word, 400u);
    EXPECT_EQ(u32_at(previous), 2u);
    EXPECT_EQ(u32_at(screen_width), 400u);
    // Apply factors: 400 × 0.25 = 100 and 300 × 0.5 = 150.
    EXPECT_FLOAT_EQ(f32_at(scale_x), 100.0f);
    EXPECT_FLOAT_EQ(f32_at(scale_y), 150.0f);
    // Mode 2's option record turns the filter on.
    EXPECT_EQ(u32_at(dither_filter), 1u);
    EXPECT_EQ(features, (std::vector<std::uint32_t>{0x40, 0x20, 0x02}));
}

TEST_F(VideoModeTest, CycleWrapsAndSkipsModesOverThePixelBudget) {
    struct Case {
        const char* name;
        std::uint32_t memory;
        Mode mode0;
        std::int32_t from;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"wraps to mode 0", 0x800000, {320, 240}, 2, 0},
        {"mode 0 over the large budget is skipped", 0x800000, {640, 480}, 2, 1},
        {"4 MiB: 320 x 240 is over 63072 pixels", 0x400000, {320, 240}, 2, 1},
        {"4 MiB: from 1, 400 x 300 and 320 x 240 are skipped round to 1", 0x400000, {320, 240}, 1, 1},
    };
    // With current equal to previous, countdown 20 and no flag, switch_begin steps to the next
    // mode that fits, wrapping at the row's count. For budgets: 640 × 480 = 307200 is over 172800,
    // 320 × 240 = 76800 and 400 × 300 = 120000 are over 63072, while 256 × 240 = 61440 fits.
    for (const Case& c : cases) {
        put_u32(memory_size, c.memory);
        put_mode(0, 0, c.mode0);
        set_state(c.from, c.from, 20, 0);
        call(game::vmode_switch_begin, {});
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(current)), c.expected) << c.name;
    }
}

TEST_F(VideoModeTest, CycleKeepsTheModeWhenNothingFitsOrTheRowIsEmpty) {
    put_u32(memory_size, 0x400000);
    for (std::uint32_t m = 0; m < 3; ++m) put_mode(0, m, {640, 480});
    // No mode fits the 4 MiB budget, so mode 1 stays.
    set_state(1, 1, 20, 0);
    call(game::vmode_switch_begin, {});
    EXPECT_EQ(u32_at(current), 1u);

    // With a row count of 0 there is nothing to step to. The screen takes entry 2, set to 640 wide
    // above.
    put_u32(counts, 0);
    set_state(2, 2, 20, 0);
    call(game::vmode_switch_begin, {});
    EXPECT_EQ(u32_at(current), 2u);
    EXPECT_EQ(u32_at(screen_width), 640u);
}

TEST_F(VideoModeTest, PalConsolesUseRowOne) {
    put_u32(tv_type, 0);
    set_state(0, 1, 20, 1);
    call(game::vmode_switch_begin, {});
    // Modes 0 and 1 of row 1 are both 288 high, so the combined screen is too.
    EXPECT_EQ(u32_at(screen_height), 288u);  // 240 + 48 of row 1
}

TEST_F(VideoModeTest, RetraceReplacesAnUnsetModeAndAppliesIt) {
    // A nonzero byte that replacing the unset mode must clear.
    put_u8(option_byte, 2);
    set_state(-1, -1, 0, 0);
    call(game::vmode_on_retrace, {});
    EXPECT_EQ(u32_at(current), 0u);
    EXPECT_EQ(u8_at(option_byte), 0);
    EXPECT_EQ(u32_at(previous), 0u);
    ASSERT_EQ(vi_calls.size(), 1u);
    EXPECT_EQ(vi_calls[0].width_word, 320u);
    EXPECT_EQ(features.front(), 0x80u);  // mode 0 has its dither filter off
}

TEST_F(VideoModeTest, ApplyOnAnUnknownTvTypeOnlyMarksTheCameraWord) {
    // 5 matches neither row.
    put_u32(tv_type, 5);
    set_state(-1, 0, 0, 0);
    call(game::vmode_apply, {});
    // Only the camera word changes to 2, and current becomes 0. The screen size and the console
    // mode stay untouched.
    EXPECT_EQ(u32_at(0x801647F8), 2u);
    EXPECT_EQ(u32_at(current), 0u);
    EXPECT_TRUE(vi_calls.empty());
    EXPECT_EQ(u32_at(screen_width), 0u);
}

TEST_F(VideoModeTest, ViSetModeRecentresTheRangesAndScales) {
    // The horizontal centre is (108 + 748) / 2 = 428. ±160 gives 268..588, and a range equal to
    // the width gives 1024.
    call_vi_set_mode(320, 240, 0, 0);
    EXPECT_EQ(u32_at(work + 0x1C), 268u << 16 | 588);
    EXPECT_EQ(u32_at(work + 0x20), 1024u);
    EXPECT_EQ(u32_at(work + 0x08), 320u);
    // Vertical: centre 274, range 154 .. 394, so 240 x 2048 / 240 = 2048 and the end less 3.
    EXPECT_EQ(u32_at(work + 0x2C), 0xABCD0800u);
    EXPECT_EQ(u32_at(work + 0x40), 0xABCD0800u);
    // The same vertical range goes into both fields.
    EXPECT_EQ(u32_at(work + 0x30), 154u << 16 | 391);
    EXPECT_EQ(u32_at(work + 0x44), 154u << 16 | 391);
    EXPECT_EQ(u32_at(work + 0x28), 0u);
    EXPECT_EQ(u32_at(work + 0x3C), 640u);
    ASSERT_EQ(vi_calls.size(), 1u);
}

TEST_F(VideoModeTest, ViSetModeLimitsOnlyTheEndThatPassesTheCopiedEnd) {
    call_vi_set_mode(640, 240, 0, 0);  // 108 .. 748 exactly: no limit
    EXPECT_EQ(u32_at(work + 0x1C), 108u << 16 | 748);
    call_vi_set_mode(640, 240, -10, 0);  // 118 .. 758: the end is set back to 748
    EXPECT_EQ(u32_at(work + 0x1C), 118u << 16 | 748);
    EXPECT_EQ(u32_at(work + 0x20), 1024u);  // the quotient of the range before the limit
}

TEST_F(VideoModeTest, ViSetModeKeepsTheRecordsScalesWhenARangeIsEmpty) {
    // A size of 0 leaves start = end = the centre in both directions.
    call_vi_set_mode(0, 0, 0, 0);
    EXPECT_EQ(u32_at(work + 0x20), 0x12345678u);
    EXPECT_EQ(u32_at(work + 0x2C), 0xABCD0400u);
    // An empty range sits on the centre, 428, at both ends.
    EXPECT_EQ(u32_at(work + 0x1C), 428u << 16 | 428);
}

TEST_F(VideoModeTest, PickModeChoosesTheColumnByWidthAndVariant) {
    struct Case {
        std::int32_t width;
        std::uint32_t variant;
        std::uint32_t tv;
        std::uint32_t column;
        std::uint32_t tv_class;
    };
    // TV 1 is class 0, TV 0 class 1 and TV 2 class 2; the unknown TV 9 falls back to class 0. A
    // width above 320 moves to column 5, and the variant adds 2.
    const Case cases[] = {{320, 0, 1, 0, 0}, {320, 1, 1, 2, 0}, {321, 0, 1, 5, 0}, {321, 1, 1, 7, 0},
                          {640, 0, 0, 5, 1}, {320, 0, 2, 0, 2}, {320, 0, 9, 0, 0}};
    for (const Case& c : cases) {
        put_u32(tv_type, c.tv);
        put_u32(high_variant, c.variant);
        const std::uint32_t word = pick + 32 * c.tv_class + 4 * c.column;
        // Each case writes a distinct marker into the word it expects, so a wrong column or class
        // would read another value.
        put_u32(word, 0xEEEE0000u | (c.column + 10 * c.tv_class + 1));
        call(game::video_pick_mode, {c.width, 240, 0, 0, 0, 0});
        // Only the low half of the picked word is compared.
        EXPECT_EQ(u16_at(console_mode), c.column + 10 * c.tv_class + 1) << c.width << " " << c.tv;
    }
}

TEST_F(VideoModeTest, PickModeSetsEveryViewportToTheScreen) {
    put_u32(screen_width, 320);
    put_u32(screen_height, 240);
    const std::uint32_t second = 0x80300000;
    const std::uint32_t third = 0x80301000;
    // The view list word points to the second view, and the second's +4 points to the third. The
    // third's link is left 0, ending the list.
    put_u32(view_list, second);
    put_u32(second + 4, third);
    // A nonzero value shows the field being cleared.
    put_f32(third + 0x2A4, 9.0f);
    call(game::video_pick_mode, {320, 240, 0, 0, 0, 0});
    for (std::uint32_t view : {view_first, second, third}) {
        EXPECT_FLOAT_EQ(f32_at(view + 0x29C), 320.0f);
        EXPECT_FLOAT_EQ(f32_at(view + 0x2A0), 240.0f);
        EXPECT_FLOAT_EQ(f32_at(view + 0x2A4), 0.0f);
    }
}

TEST_F(VideoModeTest, CycleRequestStartsAnUnflaggedSwitchOnlyWhenIdle) {
    set_state(0, 0, 0, 0);
    // When idle, a cycle request starts a 20-frame countdown without the flag.
    call(game::vmode_cycle_request, {});
    EXPECT_EQ(u32_at(countdown), 20u);
    EXPECT_EQ(u32_at(request_flag), 0u);
    put_u32(countdown, 3);
    // While a countdown runs, the request changes nothing.
    call(game::vmode_cycle_request, {});
    EXPECT_EQ(u32_at(countdown), 3u);
}

TEST_F(VideoModeTest, SetNowAppliesAtOnce) {
    set_state(0, 0, 0, 0);
    // Setting now skips the countdown and calls osViSetMode at once.
    call(game::vmode_set_now, {2});
    EXPECT_EQ(u32_at(current), 2u);
    ASSERT_EQ(vi_calls.size(), 1u);
    EXPECT_EQ(vi_calls[0].width_word, 400u);
}

}  // namespace video_mode_test
