/*
 * Tests the display-list glue around the game's frame drawing. The glue reserves a header at the
 * start of a frame's list, compares tracked camera matrices between frames to mark cuts, and in
 * widescreen narrows the matrices, widens the full-screen scissor and blanks edge bars. It also
 * brackets HUD regions with its own commands and, at frame end, finds the list's end by walking
 * it. The fixture points the glue at the game's display_list_pointer, and emit writes each command
 * there and advances the pointer by 8 bytes, so the glue sees the list as the game would leave it.
 * configure sets widescreen through ar_option and the header through rr_option.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display_list_glue.hpp"
#include "game/variables.hpp"
#include "lumora/interpreter/extended_commands.hpp"
#include "ostrel/renderer/renderer.hpp"
#include "testkit/game_test.hpp"

namespace {

using Command = testkit::DisplayListCommand;

// RDRAM address of the single camera matrix in frame_with_camera.
constexpr std::uint32_t camera = 0x80300000;
constexpr std::uint32_t noop = 0xE0000000;
constexpr std::uint32_t end_list = 0xDF000000;
// The command the glue puts before each of its own commands, as the expected lists show.
constexpr Command enable{0xE0000000 | Lumora::ExtendedCommands::magic, 0x10000064};

// fields packs two values into bits 12–23 and 0–11: fields(1276, 956) is 1276 << 12 | 956.
// scissor_w0 adds the scissor opcode to the upper-left pair.
constexpr std::uint32_t scissor_w0(std::uint32_t ulx, std::uint32_t uly) { return 0xED000000 | ulx << 12 | uly; }
constexpr std::uint32_t fields(std::uint32_t x, std::uint32_t y) { return x << 12 | y; }

class DisplayListGlue : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Points the glue at the game's list pointer, which emit and write_position use as well.
        varkon::select_dl_opcodes(game::variables::display_list_pointer, true);
        // Prepares a list for cases that take no capture of their own.
        capture_display_list();
    }

    static void configure(bool widescreen, bool header) {
        ostrel::renderer::GraphicsConfig config;
        config.ar_option = widescreen ? 1 : 0;
        config.rr_option = header ? 1 : 0;
        ostrel::renderer::set_graphics_config(config);
    }

    // The current write address, read from the game's list pointer in RDRAM.
    std::uint32_t write_position() { return u32_at(game::variables::display_list_pointer); }

    // Appends a command as the game's drawing would.
    std::uint32_t emit(std::uint32_t w0, std::uint32_t w1) {
        // Returns the command's address so cases can branch to it or check it afterwards.
        const std::uint32_t at = write_position();
        put_u32(at, w0);
        put_u32(at + 4, w1);
        put_u32(game::variables::display_list_pointer, at + 8);
        return at;
    }

    // A view-projection matrix (row vectors) of a camera at (x, y, z) looking along
    // (sin a, 0, -cos a): the camera's position is the point it maps to x = y = w = 0.
    void put_camera(std::uint32_t address, float x, float y, float z, float a = 0.0f) {
        // For a camera at (150, 0, 161.5) with a = 0, the last row is (−150, 0, 0, 161.5), so the
        // point (150, 0, 161.5, 1) gives x = 150 − 150 = 0 and w = −161.5 + 161.5 = 0.
        const float m[4][4] = {
            {1, 0, 0, std::sin(a)},
            {0, 1, 0, 0},
            {0, 0, 1, -std::cos(a)},
            {-x, -y, 0, std::cos(a) * z - std::sin(a) * x},
        };
        for (int r = 0; r < 4; ++r) {
            // Stored row by row as floats, 16 bytes per row.
            for (int c = 0; c < 4; ++c) put_f32(address + 16 * r + 4 * c, m[r][c]);
        }
    }

    // One frame with a single camera; the commands of the frame's list.
    std::vector<Command> frame_with_camera(float x, float z, float a = 0.0f) {
        // A new capture per frame, so only this frame's commands are returned.
        testkit::DisplayListCapture list = capture_display_list();
        varkon::varkon_dl_reserve_header(rdram);
        put_camera(camera, x, 0.0f, z, a);
        varkon::varkon_dl_track_camera(rdram, camera);
        emit(end_list, 0);
        // At frame end the glue compares this frame's camera with the previous frame's and fills
        // the header.
        varkon::varkon_dl_frame_end(rdram);
        return list.commands();
    }
};

// With the option off, reservation writes nothing; with it on, it writes three noops that stay
// noops while nothing is marked.
TEST_F(DisplayListGlue, TheHeaderIsReservedOnlyWithTheRefreshRateOption) {
    configure(false, false);
    testkit::DisplayListCapture list = capture_display_list();
    varkon::varkon_dl_reserve_header(rdram);
    EXPECT_TRUE(list.commands().empty());

    configure(false, true);
    varkon::varkon_dl_reserve_header(rdram);
    EXPECT_EQ(list.commands(), (std::vector<Command>{{noop, 0}, {noop, 0}, {noop, 0}}));
}

// Each frame is compared with the one before. Moving 150 units is quiet and moving 161.5 is a cut;
// turning 0.7 rad is quiet, and turning from 0.7 to −0.2 rad, 0.9 rad, is a cut.
TEST_F(DisplayListGlue, ACameraThatJumpsOrTurnsMarksACutInTheFramesHeader) {
    configure(false, true);
    const std::vector<Command> quiet = {{noop, 0}, {noop, 0}, {noop, 0}, {end_list, 0}};
    // A cut replaces the three noops with enable, a glue command and its argument 2.
    const std::vector<Command> cut = {enable, {0x6400000C, 0}, {2, 0}, {end_list, 0}};

    EXPECT_EQ(frame_with_camera(0, 0), quiet);      // no earlier frame to compare with
    EXPECT_EQ(frame_with_camera(150, 0), quiet);
    EXPECT_EQ(frame_with_camera(150, 161.5f), cut);  // 161.5 units on
    EXPECT_EQ(frame_with_camera(150, 161.5f, 0.7f), quiet);  // 40 degrees
    EXPECT_EQ(frame_with_camera(150, 161.5f, -0.2f), cut);   // another 51 degrees
}

// Every matrix is narrowed in place: element 0 goes from 1 to 0.5714286, while −x and element 1
// stay 0. Only the fifth camera moves, by 1000 units on frame 1.
TEST_F(DisplayListGlue, AFifthCameraIsNotTrackedButStillNarrowedInWidescreen) {
    configure(true, true);
    const std::uint32_t cameras[] = {0x80300000, 0x80300040, 0x80300080, 0x803000C0, 0x80300100};
    for (int frame = 0; frame < 2; ++frame) {
        capture_display_list();
        varkon::varkon_dl_reserve_header(rdram);
        for (std::uint32_t m : cameras) {
            put_camera(m, 0.0f, 0.0f, m == cameras[4] ? 1000.0f * frame : 0.0f);
            varkon::varkon_dl_track_camera(rdram, m);
            EXPECT_FLOAT_EQ(f32_at(m), 0.5714286f);
            EXPECT_FLOAT_EQ(f32_at(m + 48), 0.0f);
            EXPECT_FLOAT_EQ(f32_at(m + 4), 0.0f);
        }
        emit(end_list, 0);
        varkon::varkon_dl_frame_end(rdram);
        // The first header slot is still a noop, so the fifth camera's jump marked no cut.
        EXPECT_EQ(u32_at(display_list_buffer), noop) << "frame " << frame;
    }
}

// The full-screen scissor from the origin grows from 1276 × 956 to 1280 × 960. Fills 4 wide at the
// left or right edge and 8 high across the top are zeroed, while the 20-wide fill, the middle one
// and the scissor away from the origin are kept.
TEST_F(DisplayListGlue, WidescreenWidensTheFullScreenScissorAndRemovesEdgeBars) {
    configure(true, false);
    testkit::DisplayListCapture list = capture_display_list();
    varkon::varkon_dl_reserve_header(rdram);
    emit(0xFF000000 | (320 - 1), 0x80100000);         // 320-pixel colour image: D = 1280
    emit(scissor_w0(0, 0), fields(1276, 956));
    emit(0xF6000000 | fields(4, 240), fields(0, 0));  // 4 wide, a quarter high, at the left edge
    emit(0xF6000000 | fields(20, 240), fields(0, 0));  // 20 wide
    emit(0xF6000000 | fields(1276, 956), fields(1272, 0));  // right edge, full height
    emit(0xF6000000 | fields(1276, 8), fields(0, 0));  // top edge, full width
    emit(0xF6000000 | fields(700, 508), fields(600, 500));  // in the middle
    emit(scissor_w0(8, 0), fields(1276, 956));          // not at the origin
    emit(end_list, 0);
    varkon::varkon_dl_frame_end(rdram);

    EXPECT_EQ(list.commands(), (std::vector<Command>{
                                   {0xFF00013F, 0x80100000},
                                   {scissor_w0(0, 0), fields(1280, 960)},
                                   {0, 0},
                                   {0xF6000000 | fields(20, 240), 0},
                                   {0, 0},
                                   {0, 0},
                                   {0xF6000000 | fields(700, 508), fields(600, 500)},
                                   {scissor_w0(8, 0), fields(1276, 956)},
                                   {end_list, 0},
                               }));
}

// Without widescreen no glue call changes a command: the scissor stays 1276 × 956 and the 4-wide
// fill stays.
TEST_F(DisplayListGlue, WithoutWidescreenTheListStaysAsDrawn) {
    configure(false, false);
    testkit::DisplayListCapture list = capture_display_list();
    varkon::varkon_dl_reserve_header(rdram);
    emit(0xFF00013F, 0x80100000);
    emit(scissor_w0(0, 0), fields(1276, 956));
    emit(0xF6000000 | fields(4, 240), 0);
    const std::vector<Command> drawn = list.commands();
    varkon::varkon_dl_patch_scissors(rdram);
    varkon::varkon_dl_write_header(rdram);
    varkon::varkon_dl_frame_end(rdram);
    EXPECT_EQ(list.commands(), drawn);
}

// With the pointer set mid-command, frame end has to follow the branch and the call back to find
// the end. The zeroed bar shows it found the end and patched the list.
TEST_F(DisplayListGlue, TheListEndIsFoundThroughABranchAndItsCallBack) {
    configure(true, false);
    varkon::varkon_dl_reserve_header(rdram);
    emit(scissor_w0(0, 0), fields(1276, 956));
    const std::uint32_t branch = emit(0xDE010000, display_list_buffer + 32);
    emit(end_list, 0);                                   // jumped over
    const std::uint32_t bar = emit(0xF6000000 | fields(4, 956), 0);
    emit(0xDE000000, branch + 8);                        // the call back to after the branch
    emit(end_list, 0);
    // The write position in the middle of a command: only the walk can find the end.
    put_u32(game::variables::display_list_pointer, write_position() + 4);
    varkon::varkon_dl_frame_end(rdram);
    EXPECT_EQ(u32_at(bar), 0u);
}

// There is no end_list anywhere and the pointer is mid-command, so no end is found and the bar
// keeps its command.
TEST_F(DisplayListGlue, AListWhoseEndCannotBeFoundIsLeftAlone) {
    configure(true, false);
    varkon::varkon_dl_reserve_header(rdram);
    emit(scissor_w0(0, 0), fields(1276, 956));
    const std::uint32_t bar = emit(0xF6000000 | fields(4, 956), 0);
    put_u32(game::variables::display_list_pointer, write_position() + 4);
    varkon::varkon_dl_frame_end(rdram);
    EXPECT_NE(u32_at(bar), 0u);
}

// A region opened after the widened scissor is wrapped in enable-prefixed glue commands. The first
// write_header closes it, and the second appends nothing.
TEST_F(DisplayListGlue, AHudRegionIsDrawnWithTheWidestScissorAndClosedAgain) {
    configure(true, false);
    testkit::DisplayListCapture list = capture_display_list();
    varkon::varkon_dl_reserve_header(rdram);
    emit(0xFF00013F, 0x80100000);
    emit(scissor_w0(0, 0), fields(1276, 956));
    varkon::varkon_dl_patch_scissors(rdram);
    emit(0xF6000000 | fields(100, 100), fields(50, 50));
    varkon::varkon_dl_write_header(rdram);
    varkon::varkon_dl_write_header(rdram);  // nothing open any more

    EXPECT_EQ(list.commands(), (std::vector<Command>{
                                   {0xFF00013F, 0x80100000},
                                   {scissor_w0(0, 0), fields(1280, 960)},
                                   enable,
                                   {0x64000017, 0},
                                   {0x64000005, 0x01000000},
                                   {0, 960},
                                   {0x64000034, 1},
                                   {0xF6000000 | fields(100, 100), fields(50, 50)},
                                   enable,
                                   {0x64000034, 0},
                                   {0x64000018, 0},
                               }));
}

// None of the three is console memory to the glue, so every call returns without reading or
// writing, and the pointer stays put.
TEST_F(DisplayListGlue, WriteAddressesOutsideConsoleMemoryAreNeverTouched) {
    configure(true, true);
    // A frame whose list pointer names unmapped memory: nothing is read or written there.
    for (std::uint32_t bad : {0x00001000u, 0x7FFFFFF8u, 0x9FFFFFF8u}) {
        put_u32(game::variables::display_list_pointer, bad);
        varkon::varkon_dl_reserve_header(rdram);
        // Reservation would have advanced the pointer if it had written anything.
        EXPECT_EQ(write_position(), bad);
        varkon::varkon_dl_track_camera(rdram, bad);
        varkon::varkon_dl_patch_scissors(rdram);
        varkon::varkon_dl_write_header(rdram);
        varkon::varkon_dl_frame_end(rdram);
        EXPECT_EQ(write_position(), bad);
    }
}

}  // namespace
