// Markers over points of the world: team markers by the option byte, the ids that stay at
// the view's fixed point, points behind the view plane, skipped ids and the linked frame.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_markers_test {
namespace {

// Tests the marker drawing routines against a fake view, with the 2D image draw, the point
// projection and the sound request replaced so that each one logs into placed, projections or
// sounds. SetUp sets a 320 by 240 screen, a view rectangle and a view plane, and builds a list of
// four players 0x2000 apart, chained through +0x15F0. Each player has its own selection block
// 0x100 apart. draw_at and ids each clear placed before a call, so every check sees only that
// call's draws. TargetMarkersTest adds one player's marker ids, frame and link state for
// player_draw_target_markers.
constexpr std::uint32_t view = 0x80340000;
constexpr std::uint32_t players = 0x80400000;  // 0x2000 apart
constexpr std::uint32_t selections = 0x80380000;
constexpr std::uint32_t point = 0x80390000;
constexpr std::uint32_t linked = 0x803A0000;

// The nth record of the players block.
std::uint32_t player(unsigned n) { return players + 0x2000 * n; }

// One logged draw: the image id, the frame, and the screen x and y cut to 16 bits, compared as a
// whole by the defaulted ==.
struct Placed {
    std::int32_t id;
    std::int32_t frame;
    std::int16_t x, y;
    bool operator==(const Placed&) const = default;
};

class PlayerMarkersTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::gfx2d_begin, [](std::uint8_t*, MipsContext*) {});
        fake(game::gfx2d_draw_image_id, [this](std::uint8_t*, MipsContext* c) {
            placed.push_back(
                {static_cast<std::int32_t>(vexo::arg_u32(c, 0)), static_cast<std::int32_t>(vexo::arg_u32(c, 1)),
                 static_cast<std::int16_t>(vexo::arg_u32(c, 2)), static_cast<std::int16_t>(vexo::arg_u32(c, 3))});
        });
        // Every projection lands at 100, 50 whatever the point, and projections counts how many
        // draws needed one.
        fake(game::view_project_point, [this](std::uint8_t* ram, MipsContext* c) {
            ++projections;
            vexo::store_f32(ram, vexo::arg_u32(c, 2), 100.0f);
            vexo::store_f32(ram, vexo::arg_u32(c, 3), 50.0f);
        });
        fake(game::snd_req_server_a_ex,
             [this](std::uint8_t*, MipsContext* c) { sounds.push_back(vexo::arg_u32(c, 0)); });
        // Screen size 320 by 240, from which projected points are scaled into the view.
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        // The view rectangle is 200 wide and 100 high at 10, 20, which puts its centre at 110, 70.
        put_f32(view + 0x29C, 200.0f);
        put_f32(view + 0x2A0, 100.0f);
        put_f32(view + 0x2A4, 10.0f);
        put_f32(view + 0x2A8, 20.0f);
        put_f32(view + 0x340, 0.0f);  // plane: z <= 5
        put_f32(view + 0x344, 0.0f);
        put_f32(view + 0x348, 1.0f);
        put_f32(view + 0x34C, 5.0f);
        put_f64(0x800FDA30, 0.5);
        put_f32(0x800FDA38, -10.0f);
        // The player list starts at player(0), and each player points to its own selection block.
        put_u32(0x801647A4, player(0));
        for (unsigned n = 0; n < 4; ++n) {
            put_u32(player(n) + 0x6D8, selections + 0x100 * n);
            put_u32(player(n) + 0x15F0, n < 3 ? player(n + 1) : 0);
            put_u32(player(n) + 0x6E8, 256);
        }
        put_u32(player(0) + 0x6DC, view);
    }

    // Draws the marker id at a point with the given z and a frame of 2.5 passed as float bits; the
    // expectations show it arriving as frame 2.
    std::vector<Placed> draw_at(float z, std::int32_t id) {
        placed.clear();
        put_f32(point + 8, z);
        call(game::view_draw_world_marker, {view, point, id, std::bit_cast<std::uint32_t>(2.5f), 0, 0, 0});
        return placed;
    }

    std::vector<Placed> placed;
    std::vector<std::uint32_t> sounds;
    int projections = 0;
};

TEST_F(PlayerMarkersTest, FixedIdsStayAtTheFixedPointWhateverTheWorldPoint) {
    for (const std::int32_t id : {700, 740, 1500, 1501}) {
        SCOPED_TRACE(id);
        // 110, 70 is the centre of the view rectangle: 10 + 200 / 2 and 20 + 100 / 2.
        EXPECT_EQ(draw_at(100.0f, id), std::vector<Placed>{Placed({id, 2, 110, 70})});
    }
    EXPECT_EQ(projections, 0);
    // Other ids go through the projection, and with the last argument 0 the fake's 100, 50 is used
    // unchanged.
    EXPECT_EQ(draw_at(0.0f, 12), std::vector<Placed>{Placed({12, 2, 100, 50})});
    EXPECT_EQ(projections, 1);
}

TEST_F(PlayerMarkersTest, PointJustBehindTheViewPlaneDrawsNothing) {
    // z = 5 lies on the plane and still draws, while the next float above 5 is past the plane and
    // draws nothing without being projected.
    EXPECT_EQ(draw_at(5.0f, 12).size(), 1u);
    EXPECT_TRUE(draw_at(std::nextafter(5.0f, 6.0f), 12).empty());
    EXPECT_EQ(projections, 1);
}

TEST_F(PlayerMarkersTest, SharedIdIsProjectedOnlyWithAssistAndEmphasis) {
    // Mode 2 together with the viewer's +0xF48 sends 730 through the projection, and with +0xF48
    // cleared the marker stays at the centre.
    put_u32(0x801659C0, 2);
    put_u32(player(0) + 0xF48, 1);
    placed.clear();
    // The sums below come to 72.5 and 40.83, which are cut to 72 and 40.
    call(game::view_draw_world_marker, {view, point, 730, 0, 0, 0, 1});
    // Projected and moved into the view: 10 + 100 / 320 * 200, 20 + 50 / 240 * 100.
    EXPECT_EQ(placed, std::vector<Placed>{Placed({730, 0, 72, 40})});
    put_u32(player(0) + 0xF48, 0);
    placed.clear();
    call(game::view_draw_world_marker, {view, point, 730, 0, 0, 0, 1});
    EXPECT_EQ(placed, std::vector<Placed>{Placed({730, 0, 110, 70})});
}

TEST_F(PlayerMarkersTest, TeamMarkersFollowTheOptionByte) {
    put_u32(0x801659C0, 2);
    put_u8(selections + 0x1B, 1);          // the viewer's team
    put_u8(selections + 0x100 + 0x1B, 1);  // player 1 in the same team
    put_u8(selections + 0x200 + 0x1B, 2);  // player 2 in another
    put_u8(selections + 0x300 + 0x1B, 2);
    put_u8(selections + 0x300 + 0x02, 1);  // player 3 is hidden
    struct Case {
        std::uint8_t option;
        std::vector<std::int32_t> images;
    };
    // Option 1 shows team-mates with image 539, option 3 shows opponents with 540, option 2 shows
    // both, and options 0 and 4 show neither; the hidden player 3 never shows.
    for (const Case& c : {Case{0, {}}, Case{1, {539}}, Case{2, {539, 540}}, Case{3, {540}}, Case{4, {}}}) {
        SCOPED_TRACE(int(c.option));
        put_u8(0x801659BB, c.option);
        placed.clear();
        call(game::player_draw_team_markers, {player(0), view});
        std::vector<std::int32_t> images;
        for (const Placed& p : placed) images.push_back(p.id);
        EXPECT_EQ(images, c.images);
    }
    // One projection for each drawn marker: 1 + 2 + 1 over options 1, 2 and 3.
    EXPECT_EQ(projections, 4);
}

class TargetMarkersTest : public PlayerMarkersTest {
protected:
    void SetUp() override {
        PlayerMarkersTest::SetUp();
        // The viewer shows markers with 700 at +0xF14 and 800 at +0xEF4, at frame 1.5 and with a
        // frame time of 0.25.
        put_u32(c + 0xEE4, 1);
        put_u32(c + 0xF14, 700);
        put_u32(c + 0xEF4, 800);
        put_u32(c + 0xBBC, 0xFFFFFFFF);
        put_f32(c + 0xF18, 1.5f);
        put_f32(0x80104E78, 0.25f);
    }
    std::vector<std::int32_t> ids() {
        placed.clear();
        call(game::player_draw_target_markers, {c, view});
        std::vector<std::int32_t> out;
        for (const Placed& p : placed) out.push_back(p.id);
        return out;
    }
    const std::uint32_t c = player(0);
};

TEST_F(TargetMarkersTest, SkipsMarkersWithIdMinusOne) {
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{700, 800}));
    // The frame moves on by the frame time, 1.5 + 0.25.
    EXPECT_EQ(vexo::load_f32(rdram, c + 0xF18), 1.75f);
    put_u32(c + 0xF14, 0xFFFFFFFF);
    EXPECT_EQ(ids(), std::vector<std::int32_t>{800});
    put_u32(c + 0xEF4, 0xFFFFFFFF);
    EXPECT_TRUE(ids().empty());
    put_u32(c + 0xEF4, 800);
    // With +0xEE4 at 0 nothing is drawn, even though both ids are valid.
    put_u32(c + 0xEE4, 0);
    EXPECT_TRUE(ids().empty());
}

TEST_F(TargetMarkersTest, LinkedPlayerShowsTheLinkedImageAndTicksOnEachNewFrame) {
    put_u32(c + 0x15AC, linked);
    // With 10 and 4 here, heights 7 and 6 at linked + 0x358 give the frames in the comments below:
    // (10 - 7) * 4 / 10 = 1.2 and (10 - 6) * 4 / 10 = 1.6.
    put_f32(0x800FDA54, 10.0f);
    put_f32(0x800FDA58, 4.0f);
    put_f32(linked + 0x358, 10.0f);
    put_f32(c + 0xF18, 0.0f);
    EXPECT_EQ(ids(), std::vector<std::int32_t>{1501});
    // A link replaces the id at +0xEF4 with -1 and draws only 1501.
    EXPECT_EQ(vexo::load_s32(rdram, c + 0xEF4), -1);
    EXPECT_TRUE(sounds.empty());
    put_f32(linked + 0x358, 7.0f);  // frame 1.2
    ids();
    put_f32(linked + 0x358, 6.0f);  // frame 1.6
    ids();
    // One tick over the two steps, because 1.2 and 1.6 share the whole frame 1.
    EXPECT_EQ(sounds, std::vector<std::uint32_t>{3982});
    EXPECT_EQ(vexo::load_f32(rdram, c + 0xF18), 1.6f);
}

TEST_F(TargetMarkersTest, EmphasisBlinksRedOnFramesWithBitTwoOfTheCountModuloSix) {
    auto list = capture_display_list();
    put_u32(c + 0xF48, 1);
    put_u32(c + 0xEF4, 730);
    put_u32(0x80165B15, 0);
    // 3 % 6 = 3 has bit 2 clear, while 4 % 6 = 4 has it set.
    for (const std::uint32_t frame : {3u, 4u}) {
        put_u32(0x80104E70, frame);
        ids();
    }
    // Frame 3 draws both markers plainly, frame 4 puts red in front of each.
    EXPECT_EQ(list.commands(),
              (std::vector<testkit::DisplayListCommand>{{0xFB000000, 0xFF0000FF}, {0xFB000000, 0xFF0000FF}}));
    // placed holds only frame 4's draws, because ids clears it first.
    EXPECT_EQ(placed.size(), 2u);
}

}  // namespace
}  // namespace player_markers_test
