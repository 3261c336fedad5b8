// Animation tracks on blocks decoded from the cartridge: binding and switching as blocks
// become ready, the translation and rotation samplers at the loop frame and around the
// end, the frame locator, the yaw table and the root motion of a step with its events.

#include <gtest/gtest.h>

#include "anim_fixture.hpp"

namespace {

using namespace anim_test;

// Above the game heap of the core services' fixture.
constexpr std::uint32_t track = 0x80480000;
// Scratch areas 0x100 apart in guest memory. object comes last, so its field at +0x114 overlaps
// none of the others.
constexpr std::uint32_t previous = 0x80480100;
constexpr std::uint32_t switched = 0x80480200;
constexpr std::uint32_t archive = 0x80480300;
constexpr std::uint32_t out = 0x80480400;
constexpr std::uint32_t locator = 0x80480500;
constexpr std::uint32_t object = 0x80480600;
// The base every bind is given; the archive table's offsets, counted from first_block, are taken
// relative to it.
constexpr std::uint32_t archive_base = 0x10000000 + first_block;
// Matches the five yaw entries. A time of 5 or more is past the last frame.
constexpr std::int32_t frames = 5;

// Joint 0: translation x runs 10, 11, ... by frame, y = 100 · frame; rotation track 0.
// Joint 1: the default pose.
Animation sampled(std::uint16_t loop_frame) {
    Animation a;
    a.frames = frames;
    a.mode = 2;
    a.translations = {{Ramp{10, 1}, Ramp{0, 100}, Ramp{-1, 0}}};
    a.rotations = {{Ramp{0, 0}, Ramp{0, 0}, Ramp{0, 0}, Ramp{1, 0}}};
    // Per joint, the translation and rotation track indices; −1 makes the samplers return the
    // joint's default pose below.
    a.joints = {{0, 0}, {-1, -1}};
    a.pose_positions = {{0, 0, 0}, {7, 8, 9}};
    // The rotation sampler returns joint 1 as (50, −100, 150, 200), half of these.
    a.pose_rotations = {{0, 0, 0, 0}, {100, -200, 300, 400}};
    // The yaw test sees these doubled: 20 and 40 between frames 1 and 2.
    a.yaws = {0, 10, 20, 30, 40};
    // 0xFFFF means no loop frame, so time past the end wraps to frame 0.
    a.loop_frame = loop_frame;
    a.speed = 1.0f;
    a.events = {2};
    a.info = {11, 12, 13, 14, 15, 16};
    return a;
}

// Binds the sampled animations through the decoder services and records every quaternion slerp, so
// the rotation cases see which frames and which fraction were chosen.
class TrackTest : public AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        if (HasFatalFailure()) return;
        // The expected values in the cases below are worked out with these float constants in
        // place.
        put_f32(0x800F9930, 1.0f);
        put_f32(0x800F9934, 0.5f);
        put_f32(0x800F9938, 1.0f);
        put_f32(0x800F9968, 1.0f);
        put_f32(0x800F9A0C, 0.25f);
        put_f32(0x800F9A98, 1.0f);
        put_f32(0x800F9A9C, 1.0f);
        put_f32(0x800F9AC8, 1.0f);
        put_f32(0x800F9AF8, 2.0f);
        // The replacement writes no output. Arg 1 is the fraction as float bits, and args 2 and 3
        // are the two frame addresses.
        fake(game::math_quat_slerp_b, [this](std::uint8_t*, MipsContext* c) {
            slerps_.push_back({std::bit_cast<float>(core_test::arg(c, 1)), core_test::arg(c, 2), core_test::arg(c, 3)});
        });
    }

    // Puts the animations on the cartridge behind an archive table and binds animation
    // `bound` to the track once its block is decoded.
    void bind_ready(const std::vector<Animation>& animations, std::int16_t bound = 0) {
        put_archive(animations);
        with_services([&](MipsContext* c) {
            // track + 6 holds the requested id and track + 4 the current one.
            call_on(c, game::anim_track_init, {track});
            put_u16(track + 6, static_cast<std::uint16_t>(bound));
            // The first bind only requests the block. Once the services have decoded it, the
            // second bind switches, which the ASSERT checks.
            call_on(c, game::anim_track_bind_a, {track, archive, archive_base, 1, 0, 0});
            let_services_run(c);
            call_on(c, game::anim_track_bind_a, {track, archive, archive_base, 1, 0, 0});
        });
        ASSERT_EQ(u16_at(track + 4), static_cast<std::uint16_t>(bound));
    }
    // The blocks one after the other from archive_base, the table's offsets between them.
    void put_archive(const std::vector<Animation>& animations) {
        // Layout: count, then count + 1 running offsets starting at 0. Blocks of sizes s0 and s1
        // give {2, 0, s0, s0 + s1}.
        put_u32(archive, static_cast<std::uint32_t>(animations.size()));
        std::uint32_t offset = 0;
        put_u32(archive + 4, 0);
        for (std::uint32_t i = 0; i < animations.size(); ++i) {
            offset += put_on_cartridge(animations[i], first_block + offset);
            put_u32(archive + 8 + 4 * i, offset);
        }
    }
    std::uint32_t bind(MipsContext* c) {
        // Unlike bind_ready, passes the word that receives the switch flag and the record that
        // receives the previous animation.
        return call_on(c, game::anim_track_bind_a, {track, archive, archive_base, 1, switched, previous});
    }
    // The decoded frame address of rotation track 0.
    std::uint32_t rotation_frames() {
        // track + 0x10 points at a word holding the decoded block. Its chunk 5, then chunk 2, then
        // chunk 0 hold the rotation frames, 16 bytes each.
        const std::uint32_t d = u32_at(u32_at(track + 0x10));
        return chunk(chunk(chunk(d, 5), 2), 0);
    }
    std::array<float, 3> translation_at(float t, std::uint32_t joint = 0) {
        // Time travels as float bits in an integer argument.
        call(game::anim_sample_track_a, {track, joint, bits(t), out});
        return {f32_at(out), f32_at(out + 4), f32_at(out + 8)};
    }
    static std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

    struct Slerp {
        float fraction;
        std::uint32_t from, to;
    };
    std::vector<Slerp> slerps_;
};

TEST_F(TrackTest, ARequestedIdWaitsForItsBlockThenSwitchesAndHandsOverThePrevious) {
    put_archive({sampled(0xFFFF), sampled(3)});
    std::vector<std::uint32_t> results;
    std::vector<std::uint32_t> flags;
    std::uint32_t prev_time = 0, prev_ids = 0, current_after_wait = 0;
    with_services([&](MipsContext* c) {
        call_on(c, game::anim_track_init, {track});
        // A non-zero start shows that the first bind writes 0 into the flag.
        put_u32(switched, 7);
        results.push_back(bind(c));  // id 0 requested, nothing bound yet
        flags.push_back(u32_at(switched));
        let_services_run(c);
        results.push_back(bind(c));  // block 0 ready: switch
        flags.push_back(u32_at(switched));
        // Requests animation 1 at time 2.5. That time ends up in the previous record, and the
        // track restarts at 0.
        put_u16(track + 6, 1);
        put_f32(track, 2.5f);
        // Block 1 is not decoded yet: the bind returns 0xFFFF and the track stays on animation 0.
        results.push_back(bind(c));  // block 1 requested: stays on 0
        current_after_wait = u16_at(track + 4);
        let_services_run(c);
        results.push_back(bind(c));  // block 1 ready: switch
        flags.push_back(u32_at(switched));
        prev_time = u32_at(previous);
        prev_ids = u32_at(previous + 4);
        put_u16(track + 6, 0xFFFF);
        results.push_back(bind(c));  // a switch to −1 keeps the current animation
        // anim_track_bind_b with −1 returns 0 and clears track + 0x10.
        results.push_back(call_on(c, game::anim_track_bind_b, {track, archive, archive_base, 0xFFFFFFFF}));
    });
    EXPECT_EQ(results, (std::vector<std::uint32_t>{0xFFFFFFFF, 1, 0xFFFF, 1, 3, 0}));
    EXPECT_EQ(flags, (std::vector<std::uint32_t>{0, 1, 1}));
    EXPECT_EQ(current_after_wait, 0u);
    EXPECT_EQ(std::bit_cast<float>(prev_time), 2.5f);
    EXPECT_EQ(prev_ids, 0x00000000u);  // previous: current 0, requested 0
    EXPECT_EQ(u8_at(previous + 0x0B), 1u);
    EXPECT_EQ(u16_at(track + 4), 1u);
    EXPECT_EQ(f32_at(track), 0.0f);
    // After the switch, +0x0C holds animation 1's loop frame 3 and +8 its frame count 5.
    EXPECT_EQ(u32_at(track + 0x0C), 3u);
    EXPECT_EQ(u16_at(track + 8), 5u);
    EXPECT_EQ(u32_at(track + 0x10), 0u);  // unbound by the −1 of the second binder

    // The marker shows that locating on the unbound track writes nothing and returns 0.
    put_u32(locator, 0xAAAAAAAA);
    call(game::anim_track_locate, {track, locator});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(locator), 0xAAAAAAAAu);
    call(game::anim_track_ready, {track});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(TrackTest, TranslationSamplerWrapsAtTheFrameCountToTheLoopFrame) {
    bind_ready({sampled(0xFFFF), sampled(2)});
    struct Case {
        std::uint32_t loop;
        float t;
        float x;  // 10 + the interpolated frame
    };
    const Case cases[] = {
        {0xFFFF, 1.25f, 11.25f}, {0xFFFF, 4.5f, 12.0f},  // frames 4 and 0 halfway
        {0xFFFF, 5.25f, 10.25f},                         // past the end: frames 0 and 1
        {2, 4.0f, 14.0f},        {2, 4.5f, 13.0f},       // frames 4 and 2
        {2, 6.25f, 12.25f},                              // frames 2 and 3
    };
    for (const Case& c : cases) {
        // Overwriting +0x0C changes only the loop frame; the bound frames stay.
        put_u32(track + 0x0C, c.loop);
        EXPECT_EQ(translation_at(c.t)[0], c.x) << c.loop << " at " << c.t;
    }
    // Joint 1 has track −1, so its pose position comes back unchanged.
    EXPECT_EQ(translation_at(1.0f, 1), (std::array<float, 3>{7, 8, 9}));  // joint without a track
}

TEST_F(TrackTest, RotationSamplerWrapsBeforeTheEndWithALoopFrame) {
    bind_ready({sampled(0xFFFF)});
    const std::uint32_t f = rotation_frames();
    struct Case {
        std::uint32_t loop;
        float t;
        std::int32_t from, to;
        float fraction;
    };
    // from and to are frame indices at 16 bytes each from f. Without a loop frame, frame 4 blends
    // into 0 and t = 5 starts over at 0. With loop frame 2, frame 3 already blends into 2, and t =
    // 4 lands on 2 with fraction 0.
    const Case cases[] = {
        {0xFFFF, 4.5f, 4, 0, 0.5f}, {0xFFFF, 5.0f, 0, 1, 0.0f}, {0xFFFF, -0.5f, -1, 0, 0.5f},
        {2, 3.25f, 3, 2, 0.25f},    {2, 4.0f, 2, 3, 0.0f},
    };
    for (const Case& c : cases) {
        put_u32(track + 0x0C, c.loop);
        slerps_.clear();
        call(game::anim_sample_track_b, {track, 0, bits(c.t), out});
        ASSERT_EQ(slerps_.size(), 1u);
        EXPECT_EQ(slerps_[0].fraction, c.fraction) << c.t;
        EXPECT_EQ(slerps_[0].from, f + static_cast<std::uint32_t>(16 * c.from)) << c.loop << " at " << c.t;
        EXPECT_EQ(slerps_[0].to, f + static_cast<std::uint32_t>(16 * c.to)) << c.loop << " at " << c.t;
    }
    // Joint 1 has no rotation track, so its default pose comes back as exactly half of (100, −200,
    // 300, 400).
    call(game::anim_sample_track_b, {track, 1, bits(1.0f), out});
    EXPECT_EQ((std::array<float, 4>{f32_at(out), f32_at(out + 4), f32_at(out + 8), f32_at(out + 12)}),
              (std::array<float, 4>{50, -100, 150, 200}));
}

TEST_F(TrackTest, TheLocatorSamplesManyJointsAtOneTime) {
    bind_ready({sampled(2)});
    put_f32(track, 4.25f);
    call(game::anim_track_locate, {track, locator});
    // Frame indices are stored times four, so 8 is frame 2; the return value equals the rotation's
    // first frame.
    EXPECT_EQ(v0(), 4u * 2);
    EXPECT_EQ(u32_at(locator + 0x10), 4u * 2);  // rotation: 4 ≥ N − 1, so the loop frame
    EXPECT_EQ(u32_at(locator + 0x14), 4u * 3);
    EXPECT_EQ(u32_at(locator + 0x18), 4u * 4);  // translation: frame 4, then the loop frame
    EXPECT_EQ(u32_at(locator + 0x1C), 4u * 2);
    EXPECT_EQ(f32_at(locator + 0x20), 0.25f);

    // Between frame 4 and loop frame 2 at 0.25: x = 14 + (12 − 14) · 0.25 = 13.5 and y = 400 +
    // (200 − 400) · 0.25 = 350.
    call(game::anim_locator_sample_pos, {locator, 0, out});
    EXPECT_EQ(f32_at(out), 13.5f);
    EXPECT_EQ(f32_at(out + 4), 350.0f);
    call(game::anim_locator_sample_pos, {locator, 1, out});
    EXPECT_EQ(f32_at(out), 7.0f);
    slerps_.clear();
    call(game::anim_locator_sample_rot, {locator, 0, out});
    ASSERT_EQ(slerps_.size(), 1u);
    // Frame 2 at 16 bytes per frame.
    EXPECT_EQ(slerps_[0].from, rotation_frames() + 32);
    call(game::anim_locator_sample_rot, {locator, 1, out});
    EXPECT_EQ(f32_at(out + 12), 100.0f);
}

TEST_F(TrackTest, YawStopsItsSecondFrameAtTheTableEnd) {
    bind_ready({sampled(0xFFFF)});
    std::vector<std::array<float, 3>> lerps;
    // Records the fraction in f12, the first angle in f14 and the second from arg 2, then returns
    // 0.
    fake(game::math_angle_lerp, [&](std::uint8_t*, MipsContext* c) {
        lerps.push_back({vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14), std::bit_cast<float>(core_test::arg(c, 2))});
        vexo::set_fpr_f32(c, 0, 0.0f);
    });
    call(game::anim_track_yaw, {track, bits(1.5f)});
    call(game::anim_track_yaw, {track, bits(4.5f)});
    ASSERT_EQ(lerps.size(), 2u);
    EXPECT_EQ(lerps[0], (std::array<float, 3>{0.5f, 20.0f, 40.0f}));
    // At 4.5 the second frame stays on the last entry rather than wrapping, so both angles are 80.
    EXPECT_EQ(lerps[1], (std::array<float, 3>{0.5f, 80.0f, 80.0f}));
}

TEST_F(TrackTest, TheJumpBitFiresTheEventsUpToTheLastFrameOnceThenSteps) {
    bind_ready({sampled(1)});
    std::vector<std::pair<float, float>> spans;
    // Records each event span's start and end, passed as float bits in args 2 and 3.
    fake_at(0x00234C40, [&](std::uint8_t*, MipsContext* c) {
        spans.emplace_back(std::bit_cast<float>(core_test::arg(c, 2)), std::bit_cast<float>(core_test::arg(c, 3)));
    });
    // A plain linear lerp and a plain difference, so the root motion can be checked by hand.
    fake(game::math_angle_lerp, [](std::uint8_t*, MipsContext* c) {
        const float t = vexo::fpr_f32(c, 12), a = vexo::fpr_f32(c, 14);
        vexo::set_fpr_f32(c, 0, a + (std::bit_cast<float>(core_test::arg(c, 2)) - a) * t);
    });
    fake(game::math_angle_diff_00263E00,
         [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) - vexo::fpr_f32(c, 14)); });
    for (std::uint32_t g : {0x800F9A5Cu, 0x800F9A90u, 0x800F9A94u}) put_f32(g, 1.0f);
    put_f64(0x800F9A60, 1.0);
    put_f32(0x80104E78, 0.5f);  // frame-time factor: half a frame per step

    put_f32(track, 1.0f);  // a plain step first: from 1.0 to 1.5
    // Translation and yaw deltas go to out and out + 12.
    call(game::anim_track_advance, {track, out, out + 12, object});
    EXPECT_EQ(f32_at(track), 1.5f);
    EXPECT_EQ(f32_at(out), 0.5f);       // joint 0 moved half a frame in x
    EXPECT_EQ(f32_at(out + 12), 5.0f);  // yaw 10 → 15
    // The plain step still reports one span.
    ASSERT_EQ(spans.size(), 1u);

    spans.clear();
    // Bit 0x08000000 in the object's word at +0x114 makes the step jump; the advance clears it and
    // keeps the low bit.
    put_u32(object + 0x114, 0x08000001);
    call(game::anim_track_advance, {track, out, out + 12, object});
    EXPECT_EQ(u32_at(object + 0x114), 1u);
    // [0, 4) once, then 4 → 4.5 past the end, wrapping to the loop frame 1 + 0.5.
    EXPECT_EQ(spans, (std::vector<std::pair<float, float>>{{0.0f, 4.0f}, {4.0f, 4.5f}, {1.0f, 1.5f}}));
    EXPECT_EQ(f32_at(track), 1.5f);
    // The byte at +0x0A is set after the wrap.
    EXPECT_EQ(u8_at(track + 0x0A), 1u);
    EXPECT_EQ(f32_at(out), 0.5f);  // 4 → 4 (end), then 1 → 1.5
}

}  // namespace
