// Building a frame: the display length and time step from the recent durations, the
// timers, the frame body's list and graphics task, the frame ring and the fade.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame_hooks.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using Commands = std::vector<testkit::DisplayListCommand>;

constexpr std::uint32_t frame_record = 0x8013D8C0;
constexpr std::uint32_t time_step = 0x80104E78;
constexpr std::uint32_t display_length = 0x80139390;
constexpr std::uint32_t durations[] = {0x80139370, 0x80166120, 0x80139350, 0x80139360};
constexpr std::uint32_t frame_build_frame_buffers[] = {0x80300000, 0x80340000, 0x80380000};

class FrameBuildTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        put_f32(0x8013D8B0, 60.0f);  // TV rate
        fake(game::osGetTime, [](std::uint8_t*, MipsContext* c) { vexo::return_u64(c, 0); });
        fake(game::float_helper_1257, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, in_range_); });
        fake(game::mem_frame_tick, [](std::uint8_t*, MipsContext*) {});
    }

    void set_durations(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        const std::uint32_t values[] = {a, b, c, d};
        for (int i = 0; i < 4; ++i) put_u32(durations[i], values[i]);
    }

    void frame_ring(std::uint32_t count) {
        put_u32(0x801149D0, count);
        for (std::uint32_t i = 0; i < 3; ++i) put_u32(frame_record + 0x138 * i + 0x110, frame_build_frame_buffers[i]);
        put_u32(0x80177620, 0x80E00000);  // half 0: start and bound
        put_u32(0x80177630, 0x80E08000);
        put_u32(0x80177640, 0x80E10000);  // half 1
        put_u32(0x80177610, 0x80E18000);
    }

    std::int32_t in_range_ = 0;
};

TEST_F(FrameBuildTest, TheDisplayLengthDropsTheLongestOfTheLastFourDurations) {
    fake(game::frame_end, [](std::uint8_t*, MipsContext*) {});
    struct Case {
        std::uint32_t d[4];
        std::int32_t in_range;
        std::uint32_t length;
    };
    const std::vector<Case> cases = {
        {{2, 2, 2, 2}, 0, 2}, {{3, 3, 3, 9}, 0, 3}, {{1, 1, 1, 1}, 0, 2},
        {{3, 3, 3, 3}, 1, 4},  // s = 11 under the floor of 4 (12)
        {{6, 6, 6, 6}, 1, 6},
    };
    for (const Case& c : cases) {
        set_durations(c.d[0], c.d[1], c.d[2], c.d[3]);
        in_range_ = c.in_range;
        call(game::frame_timing, {frame_record});
        EXPECT_EQ(u32_at(display_length), c.length) << c.d[0] << c.d[1] << c.d[2] << c.d[3] << " " << c.in_range;
        if (c.in_range == 0) EXPECT_EQ(f32_at(time_step), static_cast<float>(c.length * 15) / 60.0f);
    }
}

TEST_F(FrameBuildTest, TimersCountDownToZeroAndTheClockAdvances) {
    fake(game::frame_end, [](std::uint8_t*, MipsContext*) {});
    set_durations(2, 2, 2, 2);  // time step 0.5
    put_f32(frame_record + 0x2880C, 0.01f);
    put_f32(frame_record + 0x28808, 0.0f);
    put_f32(frame_record + 0x28810, -1.0f);
    put_f32(frame_record + 0x28814, 3.0f);
    call(game::frame_timing, {frame_record});
    EXPECT_EQ(f32_at(frame_record + 0x2880C), 0.0f);
    EXPECT_EQ(f32_at(frame_record + 0x28808), 0.0f);
    EXPECT_EQ(f32_at(frame_record + 0x28810), -1.0f);  // at or below 0: left alone
    EXPECT_EQ(f32_at(frame_record + 0x28814), 3.5f);
}

// The match byte that lets players move is cleared outside play, but not while the game heads for
// play: a match set up just before its stage request would otherwise begin with it cleared.
TEST_F(FrameBuildTest, TheMatchByteIsClearedOutsidePlayUnlessTheGameHeadsForPlay) {
    fake(game::frame_end, [](std::uint8_t*, MipsContext*) {});
    set_durations(2, 2, 2, 2);
    constexpr std::uint32_t match_byte = 0x80124ECE;
    const struct {
        std::uint32_t mode, next;
        std::uint8_t after;
    } cases[] = {
        {1, 1, 1}, {1, 2, 1},  // play
        {2, 2, 0}, {3, 2, 0}, {0, 0, 0}, {3, 3, 0},
        {2, 1, 1},  // fading out of the front end towards play
        {3, 1, 1},  // the transition into play
    };
    for (const auto& c : cases) {
        put_u32(frame_record + 0x2881C, c.mode);
        put_u32(frame_record + 0x28820, c.next);
        put_u8(match_byte, 1);
        call(game::frame_timing, {frame_record});
        EXPECT_EQ(u8_at(match_byte), c.after) << "mode " << c.mode << ", next " << c.next;
    }
}

TEST_F(FrameBuildTest, TheFrameRingAlternatesHalvesAndWrapsAtTheBufferCount) {
    frame_ring(3);
    std::vector<std::uint32_t> records, starts;
    for (int i = 0; i < 4; ++i) {
        call(game::frame_next_record, {frame_record});
        records.push_back(u32_at(frame_record + 0x3A8));
        starts.push_back(u32_at(u32_at(frame_record + 0x3A8) + 0x114));
    }
    EXPECT_EQ(records, (std::vector<std::uint32_t>{frame_record + 0x138, frame_record + 0x270, frame_record, frame_record + 0x138}));
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{0x80E10000, 0x80E00000, 0x80E10000, 0x80E00000}));
    EXPECT_EQ(u32_at(frame_record + 0x138 + 0x118), 0x80E08000u);
    EXPECT_EQ(u32_at(0x80104E70), 4u);
}

// The frame body on a started game: the list is opened, the mode's draw handler runs, the
// overlay is drawn and the list closed, and the frame's graphics task goes to the scheduler.
TEST_F(FrameBuildTest, TheFrameBodyClosesTheListAndSubmitsTheGraphicsTask) {
    frame_ring(2);
    put_u32(0x80177680, 0x80500000);  // RDP output buffer and size
    put_u32(0x801775D0, 0x10000);
    put_u32(0x801149E0, 320);
    put_u32(0x801149E4, 240);
    put_f32(0x800FB110, 0.9f);
    put_f32(0x800FB114, 255.0f);
    put_f32(frame_record + 0x28828, -1.0f);  // below 0: opaque black
    put_u32(0x8013DC68, frame_record + 0x3A8);
    call(game::frame_next_record, {frame_record});  // frame record 1, half 1
    const std::uint32_t f = frame_record + 0x138;
    put_u32(frame_record + 0x2881C, 5);
    put_u32(0x80104EC0 + 12 * 5 + 8, 0x0FF00010);
    put_u32(display_length, 3);

    for (MipsFunction quiet : {game::frame_user_begin, game::tex_cache_reset, game::gfx_frame_reset,
                               game::gfx_light_swap, game::input_pak_scan, game::view_cameras_update,
                               game::input_latch_all, game::ui_input_dispatch, game::ui_frame_update,
                               game::gfx_set_rendermode, game::gfx_set_combine, game::gfx_cache_reset,
                               game::current_rec_frame, game::osWritebackDCacheAll, game::video_mode_word}) {
        fake(quiet, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    }
    fake(game::frame_begin_dl, [this, f](std::uint8_t*, MipsContext*) {
        put_u32(game::variables::display_list_pointer, u32_at(f + 0x114));
    });
    fake_at(0x0FF00010, [this](std::uint8_t*, MipsContext*) {
        const std::uint32_t at = u32_at(game::variables::display_list_pointer);
        put_u32(at, 0xAB000000);
        put_u32(game::variables::display_list_pointer, at + 8);
    });
    fake(game::frame_user_end, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    std::uint32_t submitted = 0;
    fake(game::sched_submit_task, [&submitted](std::uint8_t*, MipsContext* c) { submitted = vexo::arg_u32(c, 1); });

    static std::vector<MipsContext*> hooked;
    varkon::set_game_frame_hook([](std::uint8_t*, MipsContext* c) { hooked.push_back(c); });
    call(game::frame_end, {frame_record});
    varkon::set_game_frame_hook(nullptr);
    EXPECT_EQ(hooked, std::vector<MipsContext*>{&ctx}) << "the port's per-frame work, once on the body's registers";

    const testkit::DisplayListCapture list(rdram, game::variables::display_list_pointer, 0x80E10000);
    put_u32(game::variables::display_list_pointer, 0x80E10000 + u32_at(f + 0x11C));
    const Commands commands = list.commands();
    ASSERT_EQ(commands.size(), 9u);  // draw handler, overlay (6), full sync, end
    EXPECT_EQ(commands[0].w0, 0xAB000000u);
    EXPECT_EQ(commands[5], (testkit::DisplayListCommand{0xFA00FFFF, 0x000000FF}));  // opaque black
    EXPECT_EQ(commands[6], (testkit::DisplayListCommand{0xF6000000 | 320u << 14 | 240u << 2, 0}));
    EXPECT_EQ(commands[7], (testkit::DisplayListCommand{0xE9000000, 0}));
    EXPECT_EQ(commands[8], (testkit::DisplayListCommand{0xDF000000, 0}));
    EXPECT_EQ(u32_at(f + 0x11C), 72u);
    EXPECT_EQ(u32_at(f + 0x124), 3u);

    // The task's data is the display list: its start and its length in bytes.
    const std::uint32_t t = f + 0x20;
    EXPECT_EQ(submitted, t);
    const std::vector<std::uint32_t> expected_task = {
        0, 0, 0x23, frame_build_frame_buffers[1],
        1, 0, 0x801107E0, 0xD0, 0x801108B0, 0x1000, 0x80113BF0, 0x800, 0, 0,
        0x80500000, 0x80510000, 0x80E10000, 72, 0x80114B60, 0xC00,
        0x8013D3D0, f + 0xF0};
    for (std::uint32_t i = 0; i < expected_task.size(); ++i) {
        if (i == 1) continue;  // the state word is the scheduler's
        EXPECT_EQ(u32_at(t + 4 * i), expected_task[i]) << "word " << i;
    }
    EXPECT_EQ(u32_at(frame_record + 0x3A8), frame_record);  // moved on to the next record
}

TEST_F(FrameBuildTest, AFadeInEndsAtItsFinalLevelAndAFadeOutEntersTheTransitionMode) {
    put_f32(0x800FB0CC, 1.0f);
    put_f64(0x800FB0F0, 0.0);
    put_f64(0x800FB0F8, 1.0);
    put_f32(0x800FB100, 1.25f);
    put_f64(0x800FB0D8, 0.5);
    put_f64(0x800FB0E0, 0.25);
    put_f64(0x800FB0E8, 0.0);
    put_f32(time_step, 0.5f);

    put_u8(frame_record + 0x28825, 1);
    put_f32(frame_record + 0x28828, 0.25f);
    call(game::frame_fade_update, {frame_record});
    EXPECT_EQ(f32_at(frame_record + 0x28828), 0.75f);
    call(game::frame_fade_update, {frame_record});
    EXPECT_EQ(f32_at(frame_record + 0x28828), 1.25f);
    EXPECT_EQ(u8_at(frame_record + 0x28825), 0);

    put_u32(frame_record + 0x2881C, 6);
    put_u8(frame_record + 0x28825, 2);
    put_f32(frame_record + 0x28828, 0.75f);
    call(game::frame_fade_update, {frame_record});  // above 0.5: by rate x step
    EXPECT_EQ(f32_at(frame_record + 0x28828), 0.25f);
    call(game::frame_fade_update, {frame_record});  // below: by the tail step, to 0 (not yet under 0)
    EXPECT_EQ(f32_at(frame_record + 0x28828), 0.0f);
    EXPECT_EQ(u32_at(frame_record + 0x2881C), 6u);
    call(game::frame_fade_update, {frame_record});
    EXPECT_EQ(u32_at(frame_record + 0x2881C), 3u);
    EXPECT_EQ(u32_at(frame_record + 0x28818), 6u);
    EXPECT_EQ(u8_at(frame_record + 0x28825), 1);
    EXPECT_EQ(f32_at(frame_record + 0x28828), 0.0f);
}

}  // namespace
