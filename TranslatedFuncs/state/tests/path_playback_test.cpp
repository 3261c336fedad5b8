// Playing a started camera path: eye and target across item boundaries (the earlier item
// takes the boundary), held curves, the colour, fade and scalar tracks, the events (once
// when due, all at the camera end, chain rows selecting the next path) and the camera
// record's position and angles, relative paths pulled in front of obstacles.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "camera_path_fixture.hpp"
#include "game/functions.hpp"
#include "math/matrix_layout.hpp"
#include "world/large_records.hpp"

namespace path_playback_test {
namespace {

using namespace camera_path_fixture;
namespace seq = game::sequence;

// Output vector written by the readers; each reader also returns this address in v0.
constexpr std::uint32_t out_at = 0x80290000;
// Camera record for the camera tests: the position sits at +0x38..+0x40, with yaw at +0x28 and
// pitch at +0x2C.
constexpr std::uint32_t camera_at = 0x80291000;
// rows_a is the object-link table (three rows) and rows_b the key-link table (two rows). An
// event's table field 0 picks rows_a and 1 picks rows_b, and rows are 24 bytes apart.
constexpr std::uint32_t rows_a = 0x80292000;
constexpr std::uint32_t rows_b = 0x80293000;
// Record placed at the head of the big-record list, which a relative path follows.
constexpr std::uint32_t lead_at = 0x80294000;
constexpr std::uint32_t done_below = 0x80114860;
constexpr std::uint32_t done = 0x80114864;

// A three-float vector read back from guest memory.
struct V {
    float x, y, z;
};

// Two items on straight lines along x: item 0 from 0 to 10 over keys 0..2, item 1 from
// 100 to 130 over 0..3; targets along z.
Words two_items(std::uint32_t hold_eye_of_second = 0) {
    // Colour keys hold five floats each (red, green, blue, alpha, time): (1,0,0,0) at 0, (0,0,1,0)
    // at 2 and (0,1,1,1) at 4. The alpha column is what the fade reader follows.
    StoredTracks tracks;
    tracks.colour = array_block(20, 3, floats({1, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 1, 1, 1, 4}));
    // Events are 12 bytes each (time, table, row): object-link row 0 at 1, key-link row 1 at 3,
    // and object-link row 2 at 6, after the path ends at 5.
    tracks.events = array_block(12, 3, {f(1.0f), 0, 0, f(3.0f), 1, 1, f(6.0f), 0, 2});
    tracks.track3 = array_block(8, 2, floats({0, 1, 10, 3}));
    tracks.track4 = array_block(8, 2, floats({2, 1, 6, 3}));
    // Keys are local to each item, so item 0 spans times 0..2 and item 1, starting where item 0
    // ends, spans 2..5. An item's fifth field set to 1 holds its eye at the first point.
    return stored_path({{{0, 0, 0, 10, 0, 0}, {0, 2}, {0, 0, 0, 0, 0, 4}, {0, 2}},
                        {{100, 0, 0, 130, 0, 0}, {0, 3}, {0, 0, 50, 0, 0, 80}, {0, 3}, hold_eye_of_second, 0}},
                       tracks);
}

class PathPlaybackTest : public CameraPathTest {
protected:
    void SetUp() override {
        CameraPathTest::SetUp();
        put_f32(0x801146FC, 1.0f);   // colour unit
        put_f32(0x80114700, 1.0f);   // fade unit
        put_f32(0x80114704, 1.0f);   // fade ceiling
        put_f32(0x80114708, 0.75f);  // track 3 without keys
        put_f32(0x8011470C, 3.0f);
        put_f32(0x80114710, 1.0f);
        put_f32(0x80114714, 2.0f);  // position scale
        put_f32(done_below, -900.0f);
        put_f32(done, -1000.0f);
        // The event tables come from the world record: three object-link rows and two key-link
        // rows.
        put_u32(game::world::record + game::world::object_links, rows_a);
        put_u32(game::world::record + game::world::object_link_count, 3);
        put_u32(game::world::record + game::world::key_links, rows_b);
        put_u32(game::world::record + game::world::key_link_count, 2);
        // Each event that fires is recorded by the row address given to the attach routine.
        fake(game::objlink_attach_entry,
             [this](std::uint8_t*, MipsContext* ctx) { attached.push_back(vexo::arg_u32(ctx, 0)); });
        // Every row an event touches arrives here as argument 1, and argument 2 must be 0.
        fake(game::scene_flag2_set_link, [this](std::uint8_t*, MipsContext* ctx) {
            EXPECT_EQ(vexo::arg_u32(ctx, 2), 0u);
            read_rows.push_back(vexo::arg_u32(ctx, 1));
        });
    }

    // The angle routines stand for their own tests: they note the direction they are given.
    void fake_angles() {
        fake(game::math_vec_xz_angle, [this](std::uint8_t*, MipsContext* ctx) {
            const std::uint32_t v = vexo::arg_u32(ctx, 0);
            directions.push_back({f32_at(v), f32_at(v + 4), f32_at(v + 8)});
            // Every yaw comes back as 0.25 and every pitch as 0.125, so the camera tests can see
            // where each angle lands and with which sign.
            vexo::set_fpr_f32(ctx, 0, 0.25f);
        });
        fake(game::math_vec_pitch_angle, [](std::uint8_t*, MipsContext* ctx) { vexo::set_fpr_f32(ctx, 0, 0.125f); });
    }

    // A rotation about the vertical axis by `yaw`, as the matrix routines lay it out.
    void fake_rotation() {
        const auto put_yaw = [this](std::uint32_t m, float yaw) {
            // Starts from the identity, then fills the four cosine and sine entries of a turn
            // about y.
            for (std::uint32_t r = 0; r < 4; ++r)
                for (std::uint32_t c = 0; c < 4; ++c) game::math::store_element(rdram, m, r, c, r == c ? 1.0f : 0.0f);
            game::math::store_element(rdram, m, 0, 0, std::cos(yaw));
            game::math::store_element(rdram, m, 0, 2, -std::sin(yaw));
            game::math::store_element(rdram, m, 2, 0, std::sin(yaw));
            game::math::store_element(rdram, m, 2, 2, std::cos(yaw));
        };
        fake(game::math_mtx_identity,
             [put_yaw](std::uint8_t*, MipsContext* ctx) { put_yaw(vexo::arg_u32(ctx, 0), 0.0f); });
        fake(game::math_mtx_from_euler, [this, put_yaw](std::uint8_t*, MipsContext* ctx) {
            // Only the yaw argument may be nonzero; it arrives as float bits in argument 2.
            EXPECT_EQ(vexo::arg_u32(ctx, 1), 0u);
            EXPECT_EQ(vexo::arg_u32(ctx, 3), 0u);
            yaws.push_back(std::bit_cast<float>(vexo::arg_u32(ctx, 2)));
            put_yaw(vexo::arg_u32(ctx, 0), yaws.back());
        });
    }

    void start_path(const Words& path, std::uint32_t flags = 0) {
        // Entry 0 carries the path under test with the given flags and key 5. Entry 1 always
        // carries two_items and key 6, which a chain row can name.
        install_level({{1, 0, 5, flags}, {2, 0, 6, 0}}, {path, two_items()});
        call(game::current_rec_start_entry, {0});
        ASSERT_EQ(v0(), 1u);
    }

    V read(MipsFunction reader, float t) {
        // The time goes in as float bits in the second argument.
        call(reader, {out_at, std::bit_cast<std::uint32_t>(t)});
        EXPECT_EQ(v0(), out_at);
        return {f32_at(out_at), f32_at(out_at + 4), f32_at(out_at + 8)};
    }

    float scalar(MipsFunction reader, float t) {
        // The scalar readers take the time in f12 and return their value in f0.
        set_f12(t);
        call(reader);
        return f0();
    }

    std::vector<std::uint32_t> attached;
    std::vector<std::uint32_t> read_rows;
    std::vector<V> directions;
    std::vector<float> yaws;
};

TEST_F(PathPlaybackTest, EyeAndTargetFollowTheItemsAndTheEarlierItemTakesTheBoundary) {
    start_path(two_items());
    struct Case {
        float t;
        float eye_x;
        float target_z;
    };
    // Item 1 spans 2..5, so 5 is its last key and 9 is clamped to it. At the boundary 2 the
    // earlier item answers with its last key, eye x 10 and target z 4.
    const Case cases[] = {
        {-1.0f, 0.0f, 0.0f},                         // before the path: item 0 at its first point
        {0.0f, 0.0f, 0.0f},    {2.0f, 10.0f, 4.0f},  // the boundary: item 0 at its last key
        {5.0f, 130.0f, 80.0f},                       // item 1 at its last key
        {9.0f, 130.0f, 80.0f},                       // past the end: the last item clamped
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(read(game::current_rec_eye_at, c.t).x, c.eye_x) << c.t;
        EXPECT_FLOAT_EQ(read(game::current_rec_target_at, c.t).z, c.target_z) << c.t;
    }
    // Inside item 1 only the range is checked, not the exact shape of the curve.
    const float inside = read(game::current_rec_eye_at, 3.5f).x;
    EXPECT_GT(inside, 100.0f);
    EXPECT_LT(inside, 130.0f);
}

TEST_F(PathPlaybackTest, AHeldCurveStaysAtItsFirstPointWhileTheOtherMoves) {
    start_path(two_items(1));
    // With the eye held, item 1's eye stays at its first point 100 through its end at 5, while its
    // target still moves between 50 and 80.
    EXPECT_EQ(read(game::current_rec_eye_at, 3.5f).x, 100.0f);
    EXPECT_EQ(read(game::current_rec_eye_at, 5.0f).x, 100.0f);
    const float target = read(game::current_rec_target_at, 3.5f).z;
    EXPECT_GT(target, 50.0f);
    EXPECT_LT(target, 80.0f);
}

TEST_F(PathPlaybackTest, ColourFadeAndTheTwoTracks) {
    start_path(two_items());
    const V before = read(game::current_rec_colour_at, -5.0f);
    EXPECT_EQ(before.x, 1.0f);
    EXPECT_EQ(before.z, 0.0f);
    // Halfway between the keys at 0 and 2, red going 1 → 0 and blue going 0 → 1 each give 0.5.
    const V mid = read(game::current_rec_colour_at, 1.0f);
    EXPECT_FLOAT_EQ(mid.x, 0.5f);
    EXPECT_FLOAT_EQ(mid.z, 0.5f);
    // Past the last key at 4, the last key's (0, 1, 1) is held.
    const V after = read(game::current_rec_colour_at, 8.0f);
    EXPECT_EQ(after.x, 0.0f);
    EXPECT_EQ(after.y, 1.0f);

    // Fade keys 0, 0, 1 at 0, 2, 4; with overshoot g the level is (2g + 1) v − g, clamped.
    EXPECT_FLOAT_EQ(scalar(game::current_rec_fade_at, 3.0f), 0.5f);
    // Without overshoot the fade at 3 is halfway from 0 at 2 to 1 at 4. With g = 0.5 written here,
    // (2 × 0.5 + 1) × 0.5 − 0.5 = 0.5, so that midpoint is unchanged.
    put_f32(0x80114978, 0.5f);
    EXPECT_FLOAT_EQ(scalar(game::current_rec_fade_at, 3.0f), 0.5f);
    EXPECT_FLOAT_EQ(scalar(game::current_rec_fade_at, 2.5f), 0.0f) << "2 × 0.25 − 0.5";
    // At 2.2, v = 0.1 gives 0.2 − 0.5 = −0.3, which is raised to 0.
    EXPECT_FLOAT_EQ(scalar(game::current_rec_fade_at, 2.2f), 0.0f) << "below 0: 0";
    // At 3.8, v = 0.9 gives 1.8 − 0.5 = 1.3, which is held at the ceiling of 1.
    EXPECT_FLOAT_EQ(scalar(game::current_rec_fade_at, 3.8f), 1.0f) << "above the ceiling";

    // Track 3: values 0 and 10 at keys 1 and 3, smoothstep 3u² − 2u³.
    EXPECT_EQ(scalar(game::current_rec_track3_at, 0.0f), 0.0f);
    // At 2, u = 0.5 and 3 × 0.25 − 2 × 0.125 = 0.5, so the value is 5.
    EXPECT_FLOAT_EQ(scalar(game::current_rec_track3_at, 2.0f), 5.0f);
    EXPECT_FLOAT_EQ(scalar(game::current_rec_track3_at, 1.5f), 10.0f * (3 * 0.0625f - 2 * 0.015625f));
    // Before key 1 the first value is held, and after key 3 the last.
    EXPECT_EQ(scalar(game::current_rec_track3_at, 4.0f), 10.0f);
    // Track 4: values 2 and 6 at keys 1 and 3, linear.
    EXPECT_FLOAT_EQ(scalar(game::current_rec_track4_at, 1.5f), 3.0f);
    // At 1.5, u = 0.25 gives 2 + 4 × 0.25 = 3; before key 1 the first value 2 is held.
    EXPECT_EQ(scalar(game::current_rec_track4_at, 0.0f), 2.0f);

    // With a path that has no tracks, track 3 falls back to the 0.75 constant, and track 4, the
    // fade and the colour read 0.
    start_path(stored_path({{{0, 0, 0}, {0}, {0, 0, 0}, {0}}}, {}));
    EXPECT_EQ(scalar(game::current_rec_track3_at, 1.0f), 0.75f);
    EXPECT_EQ(scalar(game::current_rec_track4_at, 1.0f), 0.0f);
    EXPECT_EQ(scalar(game::current_rec_fade_at, 1.0f), 0.0f);
    EXPECT_EQ(read(game::current_rec_colour_at, 1.0f).x, 0.0f);
}

TEST_F(PathPlaybackTest, EventsFireOnceWhenDueAndAllAtTheCameraEnd) {
    start_path(two_items());
    // Byte +0x10 of the third object-link row, which is checked after that row fires.
    put_u8(rows_a + 24 * 2 + 0x10, 0x13);
    // Time 1 is due for the first event, but triggered is still 0.
    put_u32(record + seq::time, f(1.0f));
    call(game::current_rec_run_events);
    EXPECT_TRUE(attached.empty()) << "events are off until the camera start";

    put_u32(record + seq::triggered, 1);
    call(game::current_rec_run_events);
    EXPECT_EQ(attached, std::vector<std::uint32_t>{rows_a});
    call(game::current_rec_run_events);
    EXPECT_EQ(attached.size(), 1u) << "a fired event stays done";

    put_u32(record + seq::time, f(5.0f));  // the camera end: the rest fire, whatever their time
    call(game::current_rec_run_events);
    // The rest fire in table order: event 2 at rows_b + 24, then event 3 at rows_a + 48, even
    // though event 3's time 6 lies past 5.
    EXPECT_EQ(attached, (std::vector<std::uint32_t>{rows_a, rows_b + 24, rows_a + 48}));
    EXPECT_EQ(read_rows, attached);
    EXPECT_EQ(u8_at(rows_a + 48 + 0x10), 0x03) << "bit 4 cleared, bit 0 set";
}

TEST_F(PathPlaybackTest, AChainRowSelectsTheNextPathWithoutCountingAsRequested) {
    StoredTracks tracks;
    // Two events at 0.5, both on the object links: row 0 and row 7, which lies beyond the table's
    // three rows.
    tracks.events = array_block(12, 2, {f(0.5f), 0, 0, f(0.5f), 0, 7});
    start_path(stored_path({{{0, 0, 0, 1, 0, 0}, {0, 1}, {0, 0, 0}, {0}}}, tracks));
    // Row 0 becomes a chain row: byte 9 at +0x15, byte 4 at +0x16, and key 6 at +8, the key
    // install_level gave to entry 1.
    put_u8(rows_a + 0x15, 9);
    put_u8(rows_a + 0x16, 4);
    put_u16(rows_a + 8, 6);  // the key of entry 1
    // The query answers 0 while the events hold this chain row.
    call(game::current_rec_no_chain_event);
    EXPECT_EQ(v0(), 0u);
    put_u32(record + seq::triggered, 1);
    put_u32(record + seq::time, f(1.0f));
    call(game::current_rec_run_events);
    EXPECT_TRUE(attached.empty());
    // The chain picks entry 1, whose key matched, but leaves request_pending at 0, and the chain
    // row itself is not attached.
    EXPECT_EQ(field_s(seq::pending_id), 1);
    EXPECT_EQ(field(seq::request_pending), 0u);
    EXPECT_EQ(read_rows, std::vector<std::uint32_t>{rows_a}) << "the row outside its table is not touched";

    // With +0x16 set to 5 the row no longer counts as a chain, and the query answers 1.
    put_u8(rows_a + 0x16, 5);
    call(game::current_rec_no_chain_event);
    EXPECT_EQ(v0(), 1u);
}

TEST_F(PathPlaybackTest, TheCameraTakesTheScaledEyeAndTheAnglesTowardTheTarget) {
    start_path(two_items());
    fake_angles();
    // At time 2 the eye is item 0's last key (10, 0, 0) and the target is (0, 0, 4); the position
    // scale of 2 makes them (20, 0, 0) and (0, 0, 8).
    put_u32(record + seq::time, f(2.0f));
    put_f32(camera_at + 0x28, 9.0f);
    call(game::current_rec_camera_update, {camera_at});
    EXPECT_FLOAT_EQ(f32_at(camera_at + 0x38), 20.0f);
    EXPECT_FLOAT_EQ(f32_at(camera_at + 0x40), 0.0f);
    ASSERT_EQ(directions.size(), 1u);
    // The direction handed to the angle routines is target minus eye: (0 − 20, 0, 8 − 0).
    EXPECT_FLOAT_EQ(directions[0].x, -20.0f);
    EXPECT_FLOAT_EQ(directions[0].z, 8.0f);
    EXPECT_EQ(f32_at(camera_at + 0x28), 0.25f) << "the yaw starts from 0";
    // The pitch is stored negated.
    EXPECT_EQ(f32_at(camera_at + 0x2C), -0.125f);

    put_f32(camera_at + 0x38, 77.0f);
    // Time −1 is before the camera start at 0.
    put_u32(record + seq::time, f(-1.0f));
    call(game::current_rec_camera_update, {camera_at});
    EXPECT_EQ(f32_at(camera_at + 0x38), 77.0f) << "before the camera start nothing moves";
}

TEST_F(PathPlaybackTest, ARelativePathIsMovedToTheLeadAndItsEyePulledInFrontOfObstacles) {
    start_path(two_items(), game::camera_path::path_entry::relative_to_lead);
    fake_angles();
    fake_rotation();
    // The lead stands at (1000, 50, 0) at the head of the big-record list. The obstacle fake
    // overwrites its word at +0x4C, which must be restored afterwards.
    put_u32(game::bigrec::list_head, lead_at);
    put_f32(lead_at + game::bigrec::pos, 1000.0f);
    put_f32(lead_at + game::bigrec::pos + 4, 50.0f);
    put_u32(lead_at + 0x4C, 0xC0FFEE);
    put_u32(record + seq::time, f(2.0f));
    fake(game::scene_cells_stream, [](std::uint8_t*, MipsContext*) {});
    fake(game::scene_lists_end_frame, [](std::uint8_t*, MipsContext*) {});
    std::vector<float> moved_from;
    bool hit = false;
    // The obstacle routine receives the lead, records the lead's x and the x in argument 1, writes
    // a hit point (1005, 51, 2), and returns whether it hit.
    fake(game::s0_float_1237, [&](std::uint8_t*, MipsContext* ctx) {
        EXPECT_EQ(vexo::arg_u32(ctx, 0), lead_at);
        moved_from.push_back(f32_at(lead_at + game::bigrec::pos));
        moved_from.push_back(std::bit_cast<float>(vexo::arg_u32(ctx, 1)));
        put_u32(lead_at + 0x4C, 0);
        put_f32(0x80126FF8, 1005.0f);
        put_f32(0x80126FFC, 51.0f);
        put_f32(0x80127000, 2.0f);
        ctx->gpr[2] = hit ? 1 : 0;
    });
    call(game::current_rec_camera_update, {camera_at});
    EXPECT_EQ(moved_from, (std::vector<float>{1000.0f, 1020.0f})) << "the lead stands at the target, aimed at the eye";
    // Without a hit, the eye is the lead's position plus the scaled eye offset: 1000 + 20 and 50 +
    // 0.
    EXPECT_FLOAT_EQ(f32_at(camera_at + 0x38), 1020.0f);
    EXPECT_FLOAT_EQ(f32_at(camera_at + 0x3C), 50.0f);
    EXPECT_EQ(u32_at(lead_at + 0x4C), 0xC0FFEEu) << "the lead's record is put back";
    EXPECT_EQ(f32_at(lead_at + game::bigrec::pos + 8), 0.0f);
    EXPECT_EQ(yaws, std::vector<float>{0.0f});
    ASSERT_EQ(directions.size(), 1u);
    EXPECT_FLOAT_EQ(directions[0].x, -20.0f) << "the direction before the pull-in";

    hit = true;
    call(game::current_rec_camera_update, {camera_at});
    // With a hit, the eye takes the hit point's x and z, but the direction is still the one from
    // the unpulled eye.
    EXPECT_FLOAT_EQ(f32_at(camera_at + 0x38), 1005.0f);
    EXPECT_FLOAT_EQ(f32_at(camera_at + 0x40), 2.0f);
    EXPECT_FLOAT_EQ(directions[1].x, -20.0f);

    // A quarter turn of the lead turns the path about the vertical axis before it moves.
    hit = false;
    // At heading π/2 the rotation has cos 0 and sin 1, which turns the eye offset (20, 0, 0) into
    // (0, 0, −20). So x stays near 1000 and z goes to −20.
    put_f32(lead_at + game::bigrec::heading, 1.5707964f);
    call(game::current_rec_camera_update, {camera_at});
    EXPECT_FLOAT_EQ(yaws.back(), 1.5707964f);
    EXPECT_NEAR(f32_at(camera_at + 0x38), 1000.0f, 1e-3);
    EXPECT_NEAR(f32_at(camera_at + 0x40), -20.0f, 1e-3);
}

TEST_F(PathPlaybackTest, StartPointsAndAngles) {
    // With no path started, the start eye is all zero and the start target is the float at
    // 0x8011486C.
    call(game::current_rec_start_eye, {out_at});
    EXPECT_EQ(f32_at(out_at), 0.0f);
    put_f32(0x8011486C, 3.0f);
    call(game::current_rec_start_target, {out_at});
    EXPECT_EQ(f32_at(out_at), 3.0f);

    // One item, with eye (1, 2, 3) → (9, 9, 9) and target (1, 2, 13) → (0, 0, 0); the start points
    // are each curve's first point.
    start_path(stored_path({{{1, 2, 3, 9, 9, 9}, {0, 1}, {1, 2, 13, 0, 0, 0}, {0, 1}}}, {}));
    call(game::current_rec_start_eye, {out_at});
    EXPECT_EQ(f32_at(out_at + 8), 3.0f);
    call(game::current_rec_start_target, {out_at});
    EXPECT_EQ(f32_at(out_at + 8), 13.0f);
    fake_angles();
    // The start angles come from target minus eye, (0, 0, 10), and are stored as negated pitch,
    // then yaw, then 0.
    call(game::current_rec_start_angles, {out_at});
    ASSERT_EQ(directions.size(), 1u);
    EXPECT_EQ(directions[0].x, 0.0f);
    EXPECT_EQ(directions[0].z, 10.0f);
    EXPECT_EQ(f32_at(out_at), -0.125f);
    EXPECT_EQ(f32_at(out_at + 4), 0.25f);
    EXPECT_EQ(f32_at(out_at + 8), 0.0f);
}

}  // namespace
}  // namespace path_playback_test
