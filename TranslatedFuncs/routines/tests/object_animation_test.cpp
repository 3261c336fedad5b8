// An object's animation step against scripted tracks: the world-mode gate, the cross-fade
// after a switch and its end, the root motion on the ground plane; and the events of a span
// of frames, their latch, their points and the entries their chunk holds.

#include <cmath>
#include <map>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

// The object record under test; the tests reach every field they read or write as an offset from
// it through the ob:: constants.
constexpr std::uint32_t anim_obj = 0x80400000;
constexpr std::uint32_t anim_type = 0x80401000;
// Both track records sit inside the object, and their addresses are also the keys of the ready and
// poses maps, so each fake answers per track.
constexpr std::uint32_t anim_current = anim_obj + ob::current_track;
constexpr std::uint32_t anim_previous = anim_obj + ob::previous_track;
// The world-mode test writes 4 here to reach the track-marking path and 0 for the plain path.
constexpr std::uint32_t anim_world_mode = 0x8013DC70;
// Set to 1.0 in SetUp; with it the cross-fade test sees blend_time equal the number of updates
// run.
constexpr std::uint32_t anim_step = 0x80104E78;

// The pose a scripted track gives: root vector and heading change.
struct AnimPose {
    // Written by the advance fake into the vector address the step passes as its second argument.
    Vec root;
    float yaw;
};

class ObjectAnimationTest : public SweepTest {
protected:
    // Returned by the res_get fake as the resource the step requests; its first word points at a
    // further block at 0x80403000.
    static constexpr std::uint32_t item = 0x80402000;
    // Returned by the anim_track_motion fake; transition_of writes its length at +0 and the two
    // slopes at +5 and +7.
    static constexpr std::uint32_t transition = 0x80402100;

    // Each test starts with both tracks ready, a unit step, unit scale and the previous track's +4
    // halfword at 0xFFFF, which a switch treats as having no previous animation; anim_item is
    // nonzero and the entry count 5 sizes the resource request.
    void SetUp() override {
        SweepTest::SetUp();
        put_u32(anim_obj + ob::type_record, anim_type);
        put_u32(anim_obj + ob::anim_item, 0x00ABC000);
        put_u8(anim_obj + ob::anim_entry_count, 5);
        put_f32(anim_step, 1.0f);
        put_f64(0x800F8F88, -2.0);
        put_f64(0x800F8F90, 3.0);
        put_f32(0x800FA3A4, 1.0f);
        put_vec(anim_obj + ob::scale, {1, 1, 1});
        put_u16(anim_previous + 4, 0xFFFF);
        put_u32(item, 0x80403000);
        // Records the requested size (third argument) for the cross-fade test to check, and hands
        // back item as the resource.
        fake(game::res_get, [this](std::uint8_t*, MipsContext* c) {
            requested_size = vexo::arg_u32(c, 2);
            vexo::return_s32(c, static_cast<std::int32_t>(item));
        });
        // The first stack argument is an address the fake sets to 1 only while switch_now is
        // armed; switch_now is cleared on every call, so one arming yields exactly one switch.
        fake(game::anim_track_bind_a, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t flag = vexo::stack_arg_u32(r, c, 0);
            if (flag != 0) put_u32(flag, switch_now ? 1 : 0);
            switch_now = false;
        });
        // std::map::operator[] inserts false for an unknown key, so any track not marked ready
        // answers not ready.
        fake(game::anim_track_ready, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, ready[vexo::arg_u32(c, 0)] ? 1 : 0);
        });
        // Copies the scripted pose into the step's root and heading outputs and logs the sampled
        // track in call order, so a blend shows current then previous.
        fake(game::anim_track_advance, [this](std::uint8_t*, MipsContext* c) {
            const AnimPose p = poses[vexo::arg_u32(c, 0)];
            put_vec(vexo::arg_u32(c, 1), p.root);
            put_f32(vexo::arg_u32(c, 2), p.yaw);
            sampled.push_back(vexo::arg_u32(c, 0));
        });
        // Every switch reads this same record, so transition_of decides what the next switch
        // copies into the object.
        fake(game::anim_track_motion, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, transition); });
        // Takes t from f12, the first angle from f14 and the second as the bits of a2, returns a
        // plain linear blend and logs t so a test can match it against blend_weight.
        fake(game::math_angle_lerp, [this](std::uint8_t*, MipsContext* c) {
            const float t = vexo::fpr_f32(c, 12), a = vexo::fpr_f32(c, 14), b = std::bit_cast<float>(vexo::arg_u32(c, 2));
            lerps.push_back(t);
            vexo::set_fpr_f32(c, 0, a + (b - a) * t);
        });
        // A no-op so headings stay unwrapped and compare exactly.
        fake(game::math_angle_wrap, [](std::uint8_t*, MipsContext*) {});
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        // Both ready by default; tests set one to false to reach the early exits.
        ready[anim_current] = ready[anim_previous] = true;
    }

    void transition_of(std::uint16_t length, std::uint8_t start_slope, std::uint8_t end_slope) {
        put_u16(transition, length);
        put_u8(transition + 5, start_slope);
        put_u8(transition + 7, end_slope);
    }

    // Clears the per-call logs so each check sees only what one obj_anim_update call did.
    void update() {
        sampled.clear();
        lerps.clear();
        call(game::obj_anim_update, {anim_obj});
    }

    bool switch_now = false;
    // Keyed by track record address, as are poses.
    std::map<std::uint32_t, bool> ready;
    std::map<std::uint32_t, AnimPose> poses;
    // Track addresses in sampling order for the last update.
    std::vector<std::uint32_t> sampled;
    std::vector<float> lerps;
    std::uint32_t requested_size = 0;
};

// The cubic Hermite curve from 0 to 1 with end tangents s and d.
double hermite(double t, double s, double d) {
    // Hermite basis h10·s + h01 + h11·d; at t = 0.25, s = 1, d = 2 it gives 0.140625 + 0.15625 −
    // 0.09375 = 0.203125, the first frame's expected weight.
    return (t * t * t - 2 * t * t + t) * s + (-2 * t * t * t + 3 * t * t) + (t * t * t - t * t) * d;
}

// Root motion makes the move measurable; previous index 7 marks a previous animation, and length 3
// keeps the fade through frames 1 to 3 with t = frame / 4.
TEST_F(ObjectAnimationTest, CrossFadeRunsWhileTimeIsWithinItsLengthAndEndsWhenTimeFirstExceedsIt) {
    put_u32(anim_obj + ob::flags, ob::flag_root_motion);
    put_u16(anim_previous + 4, 7);
    transition_of(3, 1, 2);
    poses[anim_current] = {{8, 0, 0}, 0.0f};
    poses[anim_previous] = {{4, 0, 0}, 0.0f};
    switch_now = true;
    for (int frame = 1; frame <= 4; ++frame) {
        const float x0 = f32_at(anim_obj + ob::position);
        // Rewritten every frame, so the check below shows the step zeroes the previous track's
        // +0x10 word on each update, during the fade and after it.
        put_u32(anim_previous + 0x10, sentinel);
        update();
        const float moved = f32_at(anim_obj + ob::position) - x0;
        if (frame <= 3) {
            // The weight is taken at frame / (length + 1), so frame 3 gives t = 0.75 and still
            // blends.
            const double w = hermite(frame / 4.0, 1, 2);
            EXPECT_NE(u32_at(anim_obj + ob::flags) & ob::flag_blending, 0u) << frame;
            EXPECT_NEAR(f32_at(anim_obj + ob::blend_weight), w, 1e-6) << frame;
            // The previous root 4 moves toward the current root 8: at frame 1 the move is 4 +
            // 0.203125 × 4 = 4.8125.
            EXPECT_NEAR(moved, 4 + w * 4, 1e-5) << frame;
            ASSERT_EQ(lerps.size(), 1u);
            EXPECT_FLOAT_EQ(lerps[0], f32_at(anim_obj + ob::blend_weight));
            EXPECT_EQ(sampled, (std::vector<std::uint32_t>{anim_current, anim_previous}));
        } else {
            // The frame where time passes the length shows the current animation alone.
            EXPECT_EQ(u32_at(anim_obj + ob::flags) & ob::flag_blending, 0u);
            // After the fade only the current track's root of 8 moves the object.
            EXPECT_FLOAT_EQ(moved, 8.0f);
            EXPECT_TRUE(lerps.empty());
            EXPECT_EQ(sampled, (std::vector<std::uint32_t>{anim_current}));
        }
        EXPECT_FLOAT_EQ(f32_at(anim_obj + ob::blend_time), static_cast<float>(frame));
        EXPECT_EQ(u32_at(anim_previous + 0x10), 0u);
    }
    // Five entries of 4 bytes plus 15, rounded down to a multiple of 8: (20 + 15) & ~7 = 32.
    EXPECT_EQ(requested_size, (5u * 4 + 15) & ~7u);
    // The switch copies the transition's length and slopes into the object's blend fields.
    EXPECT_EQ(u16_at(anim_obj + ob::blend_length), 3u);
    EXPECT_EQ(u8_at(anim_obj + ob::blend_start_slope), 1u);
    EXPECT_EQ(u8_at(anim_obj + ob::blend_end_slope), 2u);
}

// The previous track's +4 halfword is still 0xFFFF from SetUp, so even a length of 3 starts no
// fade and only the current track is sampled.
TEST_F(ObjectAnimationTest, SwitchStartsNoFadeWithoutAPreviousAnimationOrLength) {
    transition_of(3, 0, 0);
    switch_now = true;
    update();
    EXPECT_EQ(u32_at(anim_obj + ob::flags) & ob::flag_blending, 0u);
    EXPECT_EQ(sampled.size(), 1u);

    // A zero length ends a fade that was running.
    put_u16(anim_previous + 4, 2);
    put_u32(anim_obj + ob::flags, ob::flag_blending);
    transition_of(0, 0, 0);
    switch_now = true;
    update();
    EXPECT_EQ(u32_at(anim_obj + ob::flags) & ob::flag_blending, 0u);
    EXPECT_EQ(sampled.size(), 1u);

    // A previous track that is not ready ends the fade and keeps its stream.
    put_u32(anim_obj + ob::flags, ob::flag_blending);
    put_u32(anim_previous + 0x10, sentinel);
    ready[anim_previous] = false;
    update();
    EXPECT_EQ(u32_at(anim_obj + ob::flags) & ob::flag_blending, 0u);
    EXPECT_EQ(u32_at(anim_previous + 0x10), sentinel);
}

TEST_F(ObjectAnimationTest, RootMotionTurnsAndMovesOnTheGroundPlaneOnly) {
    put_u32(anim_obj + ob::flags, ob::flag_root_motion);
    put_vec(anim_obj + ob::position, {10, 20, 30});
    put_vec(anim_obj + ob::scale, {2, 3, 4});
    put_f32(anim_obj + ob::heading, 0.25f);
    // The heading becomes 0.25 - 0.25 = 0, so the move is not turned.
    poses[anim_current] = {{1, 2, 5}, 0.25f};
    update();
    // x gains 2 and z gains 8 while y stays at 20, so the root's y never reaches the position's y.
    EXPECT_EQ(vec_at(anim_obj + ob::position), (Vec{12, 20, 38}));
    EXPECT_FLOAT_EQ(f32_at(anim_obj + ob::heading), 0.0f);

    // A quarter turn carries the root's x onto z.
    put_f32(anim_obj + ob::heading, static_cast<float>(M_PI / 2));
    poses[anim_current] = {{1, 0, 0}, 0.0f};
    put_vec(anim_obj + ob::position, {0, 0, 0});
    put_vec(anim_obj + ob::scale, {1, 1, 1});
    update();
    const Vec p = vec_at(anim_obj + ob::position);
    EXPECT_NEAR(std::fabs(p.z), 1.0f, 1e-6);
    EXPECT_NEAR(p.x, 0.0f, 1e-6);
    EXPECT_EQ(p.y, 0.0f);

    // Without the flag nothing moves.
    put_u32(anim_obj + ob::flags, 0);
    update();
    EXPECT_EQ(vec_at(anim_obj + ob::position), p);
}

// Flag 0x2000 with the current track's +0xB byte set, or together with 0x400, runs the step;
// 0x2000 alone on an unchanged track, or 0x400 without 0x2000, samples nothing.
TEST_F(ObjectAnimationTest, WorldModeFourMarksTracksAndRunsOnlyChangingDrawableObjects) {
    put_u32(anim_world_mode, 4);
    struct Case {
        std::uint32_t flags;
        std::uint8_t current_changed;
        bool runs;
    };
    for (const Case& k : {Case{0x2000, 1, true}, Case{0x2000 | 0x400, 0, true}, Case{0x2000, 0, false},
                          Case{0x400, 1, false}}) {
        put_u32(anim_obj + ob::flags, k.flags);
        put_u8(anim_current + 0xB, k.current_changed);
        put_u8(anim_previous + 0xB, 0);
        put_u8(anim_current + 0xA, 0);
        put_u8(anim_previous + 0xA, 0);
        update();
        EXPECT_EQ(!sampled.empty(), k.runs) << k.flags;
        // In mode 4 the previous track's +0xA byte is always set to 1, and the current one's only
        // when its +0xB byte is 0.
        EXPECT_EQ(u8_at(anim_current + 0xA), k.current_changed ? 0u : 1u);
        EXPECT_EQ(u8_at(anim_previous + 0xA), 1u);
    }
    // No item, or no stream, stops the step before sampling.
    put_u32(anim_world_mode, 0);
    ready[anim_current] = false;
    update();
    EXPECT_TRUE(sampled.empty());
}

// Events: an animation block with its event chunk, through the track's stream handle.
class AnimationEventsTest : public SweepTest {
protected:
    // The track's +0x10 word points here; the first word points at the block and the +4 word holds
    // the item's size.
    static constexpr std::uint32_t handle = 0x80404000;
    static constexpr std::uint32_t block = 0x80405000;
    // Chunk 4 begins 0x100 into the block; put_events writes that offset into the block's table.
    static constexpr std::uint32_t events = block + 0x100;
    static constexpr std::uint32_t node_block = 0x80406000;

    // Stored as 28-byte records: frame at +0, number at +2, node at +4, offset vector at +8 and a
    // parameter word at +0x14.
    struct Entry {
        std::uint16_t frame;
        std::uint16_t number;
        std::int16_t node;
        Vec offset;
    };

    // Type kind 1 (first word of the type record) and a current track whose stream leads to the
    // block.
    void SetUp() override {
        SweepTest::SetUp();
        put_u32(anim_obj + ob::type_record, anim_type);
        put_u32(anim_type, 1);
        put_u32(anim_current + 0x10, handle);
        put_u32(handle, block);
        // Identity matrix, translated by (100, 200, 300).
        for (int i = 0; i < 4; ++i) put_f32(anim_obj + ob::matrix + 20 * i, 1.0f);
        put_vec(anim_obj + ob::matrix + 48, {100, 200, 300});
        // Checks the object comes in both a0 and a1 and −1 in a3, then logs the event number from
        // a2, the point from stack words 0 to 2 and the parameter from stack word 3.
        fake(game::evt_dispatch, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), anim_obj);
            EXPECT_EQ(vexo::arg_u32(c, 1), anim_obj);
            EXPECT_EQ(vexo::arg_u32(c, 3), 0xFFFFFFFFu);
            fired.push_back(vexo::arg_u32(c, 2));
            points.push_back({std::bit_cast<float>(vexo::stack_arg_u32(r, c, 0)),
                              std::bit_cast<float>(vexo::stack_arg_u32(r, c, 1)),
                              std::bit_cast<float>(vexo::stack_arg_u32(r, c, 2))});
            params.push_back(vexo::stack_arg_u32(r, c, 3));
        });
    }

    // The event chunk (chunk 4) holds `room` entries; its count word says `count`.
    void put_events(const std::vector<Entry>& entries, std::uint32_t count, std::uint32_t room) {
        // An 8-byte head with the count word at +4, then the entries; room 2 gives 8 + 56 = 64
        // bytes.
        const std::uint32_t chunk_bytes = 8 + 28 * room;
        put_u32(block, 7);
        // The word at block holds 7 and is followed by eight offsets: chunks 0 to 3 at 0x40, chunk
        // 4 at 0x100 and chunks 5 to 7 at the end of chunk 4, so the next offset marks chunk 4's
        // end.
        for (std::uint32_t k = 0; k <= 7; ++k) put_u32(block + 4 + 4 * k, k <= 4 ? (k == 4 ? 0x100 : 0x40) : 0x100 + chunk_bytes);
        // The item size stops exactly at the end of chunk 4.
        put_u32(handle + 4, 0x100 + chunk_bytes);
        put_u32(events + 4, count);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::uint32_t e = events + 8 + 28 * static_cast<std::uint32_t>(i);
            put_u16(e, entries[i].frame);
            put_u16(e + 2, entries[i].number);
            put_u16(e + 4, static_cast<std::uint16_t>(entries[i].node));
            put_vec(e + 8, entries[i].offset);
            // Entry i carries 0x1000 + i so the dispatch log shows which entry fired.
            put_u32(e + 0x14, 0x1000 + static_cast<std::uint32_t>(i));
        }
    }

    void span(float start, float end, std::uint32_t track = anim_current) {
        fired.clear();
        points.clear();
        params.clear();
        // The span ends go in as float bit patterns in a2 and a3.
        call(game::obj_anim_events, {anim_obj, track, bits(start), bits(end)});
    }

    std::vector<std::uint32_t> fired;
    std::vector<Vec> points;
    std::vector<std::uint32_t> params;
};

// By the cases, an event at frame 5 fires when start ≤ 5 < end: 5–6 and 4.5–5.5 fire, 4–5 and
// 5.01–6 do not, and a reversed span or a NaN start fires nothing.
TEST_F(AnimationEventsTest, AnEventAtFrameFFiresInTheSpanFromFToFPlusStep) {
    put_events({{5, 40, -1, {}}}, 1, 1);
    struct Case {
        float start, end;
        bool fires;
    };
    for (const Case& k : {Case{5, 6, true}, Case{4, 5, false}, Case{4.5f, 5.5f, true}, Case{5.01f, 6, false},
                          Case{0, 100, true}, Case{6, 5, false}, Case{NAN, 6, false}}) {
        span(k.start, k.end);
        EXPECT_EQ(fired.size(), k.fires ? 1u : 0u) << k.start << " " << k.end;
    }
    EXPECT_EQ(u32_at(0x80102BF0), 3u);
    // The previous track fires only when the object lets it.
    span(0, 100, anim_previous);
    EXPECT_TRUE(fired.empty());
    put_u32(anim_previous + 0x10, handle);
    put_u32(anim_obj + ob::flags, ob::flag_previous_track_events);
    span(0, 100, anim_previous);
    EXPECT_EQ(fired.size(), 1u);
}

// Under entry id 12, event 23 sets bit 0x2000000 in brain_flags and is skipped while that bit
// stays set; 24 fires each time, and the number-0 entry on node 3 does not fire.
TEST_F(AnimationEventsTest, LatchedEventsOfEntryTwelveFireOnceUntilTheLatchIsCleared) {
    put_events({{1, 23, -1, {}}, {1, 24, -1, {}}, {1, 0, 3, {}}}, 3, 3);
    put_u8(anim_obj + ob::current_entry_id, 12);
    span(0, 2);
    EXPECT_EQ(fired, (std::vector<std::uint32_t>{23, 24}));
    EXPECT_NE(u32_at(anim_obj + ob::brain_flags) & 0x2000000, 0u);
    span(0, 2);
    EXPECT_EQ(fired, (std::vector<std::uint32_t>{24}));
    put_u32(anim_obj + ob::brain_flags, 0);
    span(0, 2);
    EXPECT_EQ(fired, (std::vector<std::uint32_t>{23, 24}));
    // Another entry id, or another kind, never latches.
    put_u8(anim_obj + ob::current_entry_id, 11);
    span(0, 2);
    span(0, 2);
    EXPECT_EQ(fired, (std::vector<std::uint32_t>{23, 24, 0}));
}

TEST_F(AnimationEventsTest, EventPointsComeFromTheNodeTheObjectOrItsPosition) {
    put_vec(anim_obj + ob::position, {7, 8, 9});
    // Node 1 of the block: identity with translation (1, 2, 3) in 16.16 fixed point.
    auto put_fixed = [&](std::uint32_t m, int row, int col, std::int32_t v) {
        const int i = row * 4 + col;
        const std::uint32_t word = static_cast<std::uint32_t>(i / 2) * 4;
        const bool high = i % 2 == 0;
        auto patch = [&](std::uint32_t at, std::uint16_t half) {
            const std::uint32_t w = u32_at(at);
            put_u32(at, high ? (w & 0xFFFF) | (static_cast<std::uint32_t>(half) << 16) : (w & 0xFFFF0000u) | half);
        };
        patch(m + word, static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16));
        patch(m + 32 + word, static_cast<std::uint16_t>(v));
    };
    // Nodes lie 64 bytes apart, so node 1 starts at +64.
    const std::uint32_t node1 = node_block + 64;
    for (int i = 0; i < 4; ++i) put_fixed(node1, i, i, 0x10000);
    put_fixed(node1, 3, 0, 0x10000);
    put_fixed(node1, 3, 1, 0x20000);
    put_fixed(node1, 3, 2, 0x30000);
    // The factor that turns 16.16 values into floats.
    put_f32(0x800FA26C, 1.0f / 65536);

    put_events({{0, 50, 1, {1, 1, 1}}, {0, 51, -1, {1, 2, 3}}}, 2, 2);
    span(0, 1);
    // No node block: the node's event happens at the object; the object's own offset has its
    // y and z exchanged.
    EXPECT_EQ(points, (std::vector<Vec>{{7, 8, 9}, {101, 203, 302}}));
    // Parameters follow entry order, 0x1000 then 0x1001.
    EXPECT_EQ(params, (std::vector<std::uint32_t>{0x1000, 0x1001}));

    // With part_poses set, node 1's translation (1, 2, 3) plus the offset (1, 1, 1) gives (2, 3,
    // 4); the node-less event keeps its point.
    put_u32(anim_obj + ob::part_poses, node_block);
    span(0, 1);
    EXPECT_EQ(points, (std::vector<Vec>{{2, 3, 4}, {101, 203, 302}}));

    // A node index no model can have (models have at most 128 nodes) is taken as the object.
    const std::uint32_t node127 = node_block + 127 * 64;
    for (int i = 0; i < 4; ++i) put_fixed(node127, i, i, 0x10000);
    put_fixed(node127, 3, 1, 0x50000);
    for (const std::int16_t node : {std::int16_t{127}, std::int16_t{128}, std::int16_t{-2}, std::int16_t{0x7FFF}}) {
        // Overwrites the node halfword of entry 0 (entry at +8, node at +4).
        put_u16(events + 8 + 4, static_cast<std::uint16_t>(node));
        span(0, 1);
        EXPECT_EQ(points[0], node == 127 ? (Vec{1, 6, 1}) : (Vec{7, 8, 9})) << node;
    }
    put_u16(events + 8 + 4, 1);

    // Kind 4 with an event node: the object's offset, z dropped, by that node.
    put_u32(anim_type, 4);
    put_u32(anim_type + 0x58, 1);
    span(0, 1);
    EXPECT_EQ(points[1], (Vec{2, 5, 3}));
    put_u32(anim_type + 0x58, 0xFFFFFFFF);
    span(0, 1);
    EXPECT_EQ(points[1], (Vec{101, 203, 302}));
    put_u32(anim_type + 0x58, 128);
    span(0, 1);
    EXPECT_EQ(points[1], (Vec{101, 203, 302}));
}

TEST_F(AnimationEventsTest, OnlyTheEntriesTheEventChunkHoldsAreRead) {
    put_events({{0, 1, -1, {}}, {0, 2, -1, {}}, {0, 3, -1, {}}}, 3, 3);
    span(0, 1);
    EXPECT_EQ(fired.size(), 3u);
    // A count past the chunk is cut at the last whole entry.
    put_events({{0, 1, -1, {}}, {0, 2, -1, {}}, {0, 3, -1, {}}}, 1000, 2);
    span(0, 1);
    EXPECT_EQ(fired, (std::vector<std::uint32_t>{1, 2}));
    // The two entries written before are still in memory, so nothing firing comes from the
    // all-ones count alone.
    put_events({}, 0xFFFFFFFF, 2);
    span(0, 1);
    EXPECT_TRUE(fired.empty());
    // A chunk that lies outside its item reads nothing.
    put_events({{0, 1, -1, {}}}, 1, 1);
    // The item now ends at 0x100, exactly where chunk 4 begins.
    put_u32(handle + 4, 0x100);
    span(0, 1);
    EXPECT_TRUE(fired.empty());
    // No stream: nothing.
    put_u32(anim_current + 0x10, 0);
    span(0, 1);
    EXPECT_TRUE(fired.empty());
}

}  // namespace
}  // namespace routines_test
