// The fixed display-list parts of a frame: the opening commands, the screen and z-buffer
// clear, the fade overlay and the playing modes' drawing entry.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "game/variables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using Commands = std::vector<testkit::DisplayListCommand>;
using Notes = std::vector<std::string>;

constexpr std::uint32_t game_record = 0x8013D8C0;
// The game record plus one frame-record stride: 0x8013D8C0 + 0x138 = 0x8013D9F8.
constexpr std::uint32_t frame = 0x8013D9F8;  // frame record 1
constexpr std::uint32_t frame_buffer = 0x80300000;
constexpr std::uint32_t z_buffer = 0x80340000;
constexpr std::uint32_t colour = 0x80200000;

class FrameDisplayListTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        // The word at 0x8013DC68 points at the frame record, whose +0x110 holds the frame buffer
        // that fill_closing expects and whose +0x114 holds the list start that frame_begin_dl
        // uses.
        put_u32(0x8013DC68, frame);
        put_u32(frame + 0x110, frame_buffer);
        put_u32(frame + 0x114, display_list_buffer);
        put_u32(0x80177650, z_buffer);
        // A 320 by 240 screen; 640 and 480 in the viewport are twice these, and the scissor's 1276
        // and 956 are 319 × 4 and 239 × 4.
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        put_f32(0x800FB0C8, 4.0f);
        put_f32(0x800FB090, 2.0f);
        video_mode(0);
        // The drawing code's state writers leave one marker command each.
        fake(game::gfx_set_rendermode, [this](std::uint8_t*, MipsContext* c) { marker(0xAA, vexo::arg_u32(c, 0)); });
        fake(game::gfx_set_combine, [this](std::uint8_t*, MipsContext* c) { marker(0xBB, vexo::arg_u32(c, 0)); });
        fake(game::gfx_cache_reset, [this](std::uint8_t*, MipsContext*) { marker(0xCC, 0); });
    }

    // Each call installs a new fake in place of the last, so a test can switch video modes between
    // captures.
    void video_mode(std::int32_t value) {
        fake(game::video_mode_word, [value](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, value); });
    }

    // Appends one 8-byte command with the tag in the top byte, in the same way the list pointer
    // advances, so the capture shows where each faked state writer ran.
    void marker(std::uint32_t tag, std::uint32_t value) {
        const std::uint32_t at = u32_at(game::variables::display_list_pointer);
        put_u32(at, tag << 24);
        put_u32(at + 4, value);
        put_u32(game::variables::display_list_pointer, at + 8);
    }

    // The four colour bytes are read in order, as the expected prim word 0x11223380 shows, with
    // alpha last.
    Commands overlay(std::uint8_t alpha, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        put_u8(colour, 0x11);
        put_u8(colour + 1, 0x22);
        put_u8(colour + 2, 0x33);
        put_u8(colour + 3, alpha);
        auto capture = capture_display_list();
        call(game::frame_overlay_dl, {0, colour, x0, y0, x1, y1});
        return capture.commands();
    }

    // The z-buffer fill's opening and closing commands around its rectangles.
    static Commands fill_opening() {
        // The 0x13F in the fill target command is 319, one less than the 320 width, and the marker
        // shows the render mode set with 20 before the z-buffer becomes the target.
        return {{0xE7000000, 0}, {0xAA000000, 20}, {0xFF10013F, z_buffer}, {0xE7000000, 0}, {0xE3000A01, 0x00300000}};
    }
    // The closing part makes the frame buffer the target again after the z-buffer fill.
    static Commands fill_closing() {
        return {{0xFF10013F, frame_buffer}, {0xE7000000, 0}, {0xE3000A01, 0x00100000}};
    }
    static Commands joined(std::initializer_list<Commands> parts) {
        Commands all;
        for (const Commands& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }
    // A one-row rectangle from x0 to x1 on row y; row(10, 20, 3) gives 0xF605000C and 0x0002800C.
    static testkit::DisplayListCommand row(std::uint32_t x0, std::uint32_t x1, std::uint32_t y) {
        return {0xF6000000 | x1 << 14 | y << 2, x0 << 14 | y << 2};
    }
};

TEST_F(FrameDisplayListTest, TheListOpensWithSegmentStaticListsZBufferViewportAndScissor) {
    put_u32(0x80104E6C, 1);
    const testkit::DisplayListCapture capture(rdram, game::variables::display_list_pointer, display_list_buffer);
    // Starting at 0 shows the start is taken from frame + 0x114; the list ends 48 bytes in, after
    // six 8-byte commands.
    put_u32(game::variables::display_list_pointer, 0);
    call(game::frame_begin_dl, {game_record});
    const std::uint32_t viewport = 0x80166150;
    EXPECT_EQ(u32_at(game::variables::display_list_pointer), display_list_buffer + 48);
    EXPECT_EQ(capture.commands(), (Commands{{0xDB060000, 0},
                                           {0xDE000000, 0x80103340},
                                           {0xDE000000, 0x80103370},
                                           {0xFE000000, z_buffer},
                                           {0xDC080008, viewport},
                                           {0xED000000, (1276u << 12) | 956u}}));
    const std::vector<std::uint16_t> expected = {640, 480, 0x3FF, 0, 640, 480, 0, 0};
    // The viewport is eight 16-bit halves read from the fixed viewport address.
    for (std::uint32_t i = 0; i < expected.size(); ++i) EXPECT_EQ(u16_at(viewport + 2 * i), expected[i]) << i;
}

TEST_F(FrameDisplayListTest, TheScreenClearFillsTheZBufferThenTheFrameBufferInBlack) {
    auto capture = capture_display_list();
    call(game::frame_clear_dl, {game_record, 480, 360});
    // The rectangle 0xF67805A0 decodes by the row rule to x 480 and y 360, one full-area rectangle
    // for the 480 by 360 request; the later scissor's 958 and 718 are 479 × 2 and 359 × 2.
    const Commands expected = joined({fill_opening(),
                                      {{0xF7000000, 0xFFFCFFFC}, {0xF67805A0, 0}},
                                      fill_closing(),
                                      {{0xED000000, (958u << 12) | 718u},
                                       {0xFF1001DF, frame_buffer},
                                       {0xE3000A01, 0x00300000},
                                       {0xFCFFFFFF, 0xFFFE793C},
                                       {0xE200001C, 0},
                                       {0xF7000000, 0x00010001},
                                       {0xF67805A0, 0}}});
    EXPECT_EQ(capture.commands(), expected);
}

TEST_F(FrameDisplayListTest, AnInterleavedFillCoversAlternateRowsInTwoPasses) {
    struct Case {
        std::int32_t video_mode;
        std::vector<std::uint32_t> first_pass, second_pass;
    };
    // Rows 3 to 8 (exclusive): by the row number's bit 1 in the interlaced video mode,
    // by parity from the first row otherwise.
    const std::vector<Case> cases = {{0, {3, 5, 7}, {4, 6}}, {1, {4, 5}, {3, 6, 7}}};
    // In mode 1 rows 4 and 5 have bit 1 clear and go first, and rows 3, 6 and 7 follow; in mode 0
    // the rows alternate from row 3.
    for (const Case& c : cases) {
        video_mode(c.video_mode);
        auto capture = capture_display_list();
        call(game::frame_fill_dl, {game_record, 10, 20, 3, 8, 1});
        // Each pass starts with its own fill-colour command before its rows.
        Commands first{{0xF7000000, 0xFFFCFFFC}}, second{{0xF7000000, 0xFFFCFFFC}};
        for (std::uint32_t y : c.first_pass) first.push_back(row(10, 20, y));
        for (std::uint32_t y : c.second_pass) second.push_back(row(10, 20, y));
        EXPECT_EQ(capture.commands(), joined({fill_opening(), first, second, fill_closing()}))
            << "video mode " << c.video_mode;
    }
}

TEST_F(FrameDisplayListTest, AnOverlayWithoutAlphaWritesNothing) {
    // With alpha 0 not even the state commands are written.
    EXPECT_EQ(overlay(0, 0, 0, 320, 240), Commands{});
}

TEST_F(FrameDisplayListTest, OverlayCoordinatesAreClampedAtZeroAndKeepTenBits) {
    const Commands commands = overlay(0x80, -5, 7, 1030, 240);
    ASSERT_EQ(commands.size(), 7u);
    // The x0 of -5 becomes 0, and 1030 keeps its low ten bits: 1030 & 0x3FF = 6.
    EXPECT_EQ(commands[5], (testkit::DisplayListCommand{0xF6000000 | 6u << 14 | 240u << 2, 7u << 2}));
}

TEST_F(FrameDisplayListTest, TheOverlaySetsItsStateByHandOrThroughTheDrawingCode) {
    const testkit::DisplayListCommand prim{0xFA00FFFF, 0x11223380};
    const testkit::DisplayListCommand rect{0xF6000000 | 320u << 14 | 240u << 2, 0};
    // In mode 0 the state is written directly and the cache-reset marker comes last.
    EXPECT_EQ(overlay(0x80, 0, 0, 320, 240), (Commands{{0xE7000000, 0},
                                                       {0xE3000A01, 0},
                                                       {0xE200001C, 0x00504240},
                                                       {0xFCFFFFFF, 0xFFFDF6FB},
                                                       prim,
                                                       rect,
                                                       {0xCC000000, 0}}));
    video_mode(1);
    // In mode 1 the render mode (19) and combine (25) go through the drawing code, and the cache
    // reset is not called.
    EXPECT_EQ(overlay(0x80, 0, 0, 320, 240),
              (Commands{{0xE7000000, 0}, {0xE3000A01, 0}, {0xAA000000, 19}, {0xBB000000, 25}, prim, rect}));
}

class MainFrameBeginTest : public FrameDisplayListTest {
protected:
    void SetUp() override {
        FrameDisplayListTest::SetUp();
        if (HasFatalFailure()) return;
        // The two timer values that the area-change cases expect, 30 for a loading area left for
        // an ordinary one and 10 for area 172 left for none.
        put_f32(0x800FB094, 30.0f);
        put_f32(0x800FB098, 10.0f);
        put_u32(game_record + 0x28804, 1);
        note_calls(game::scene_frame, "scene", true);
        note_calls(game::ui_frame_draw, "frontend", false);
        note_calls(game::frame_begin_nop, "hud", true);
        note_calls(game::gfx2d_begin_global_alpha, "2d", true);
        note_calls(game::texview_frame, "texview", false);
        note_calls(game::frame_clear_dl, "clear", true);
        fake(game::res_set_sync_frames, [this](std::uint8_t*, MipsContext* c) {
            notes_.push_back("sync " + std::to_string(vexo::arg_u32(c, 0)));
        });
    }

    // Notes the call, with its a0 as an offset into the game record when it takes one.
    void note_calls(MipsFunction function, std::string name, bool takes_record) {
        fake(function, [this, name, takes_record](std::uint8_t*, MipsContext* c) {
            notes_.push_back(takes_record ? name + " " + std::to_string(vexo::arg_u32(c, 0) - game_record) : name);
        });
    }

    void area(std::int32_t value) {
        // current_rec_field38 answers whether there is an area at all, and current_rec_fielde0
        // answers its number.
        fake(game::current_rec_field38, [value](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, value != 0); });
        fake(game::current_rec_fielde0, [value](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, value); });
    }

    Notes notes_;
};

TEST_F(MainFrameBeginTest, BeforeStartOrWhileTheBlankTimerRunsTheScreenIsOnlyCleared) {
    put_f32(game_record + 0x28808, 0.5f);
    area(0);
    call(game::main_frame_begin, {game_record});
    // A non-zero blank timer puts the clear, called with the record itself, where the scene call
    // would be.
    EXPECT_EQ(notes_, (Notes{"clear 0", "frontend", "hud 159488", "2d 120800", "texview"}));
}

TEST_F(MainFrameBeginTest, LeavingAnAreaSetsTheBlankTimers) {
    struct Case {
        std::int32_t old_area, new_area;
        float timers;
        bool sync;
    };
    const std::vector<Case> cases = {
        {173, 5, 30.0f, true},    // a loading area left for an ordinary one
        {173, 174, 0.0f, false},  // from one loading area to another
        {172, 0, 10.0f, false},   // area 172 left for none
        {172, 5, 0.0f, false},
        {5, 6, 0.0f, false},
    };
    for (const Case& c : cases) {
        notes_.clear();
        // The area seen on the previous frame is stored at 0x28850, and the call stores the new
        // one back.
        put_u32(game_record + 0x28850, static_cast<std::uint32_t>(c.old_area));
        put_f32(game_record + 0x2880C, 0.0f);
        put_f32(game_record + 0x28810, 0.0f);
        area(c.new_area);
        call(game::main_frame_begin, {game_record});
        const std::string label = std::to_string(c.old_area) + " -> " + std::to_string(c.new_area);
        EXPECT_EQ(f32_at(game_record + 0x2880C), c.timers) << label;
        EXPECT_EQ(f32_at(game_record + 0x28810), c.timers) << label;
        EXPECT_EQ(u32_at(game_record + 0x28850), static_cast<std::uint32_t>(c.new_area)) << label;
        Notes expected;
        // The sync request, with 7, comes only on the 173 to 5 change, before the scene is drawn.
        if (c.sync) expected.push_back("sync 7");
        expected.insert(expected.end(), {"scene 944", "frontend", "hud 159488", "2d 120800", "texview"});
        EXPECT_EQ(notes_, expected) << label;
    }
}

}  // namespace
