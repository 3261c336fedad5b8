// The camera set's shake sources and a camera's own: creating and filling them, clearing,
// stepping and sampling channels, and the jitter a region gives a camera.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "camera_records.hpp"
#include "game/functions.hpp"
#include "shake_set_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

namespace shake_layout = game::camera::shake;
namespace shakes = game::camera_set::shakes;

// The camera set, a camera record and a floor region, all at fixed emulated addresses.
constexpr std::uint32_t shake_set = 0x801647C0;
constexpr std::uint32_t shake_camera = 0x80400000;
constexpr std::uint32_t shake_region = 0x80410000;

// Floats travel as their raw bits when passed as integer arguments.
std::uint32_t shake_bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Address of the camera set's source i: sources are laid out back to back from the set's sources
// field.
std::uint32_t set_source(std::uint32_t i) { return shake_set + shakes::sources + shake_layout::source_size * i; }

std::uint32_t channel_in(std::uint32_t source, std::uint32_t i) {
    return source + shake_layout::source_channels + shake_layout::channel_size * i;
}

class ShakeSourcesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f32(0x80104E78, 1.0f);
        put_f64(0x800FB800, 0.5);    // own source scale
        put_f64(0x800FB810, 2.0);    // camera-set source scale
        put_f64(0x800FB850, 4.0);    // filled source scale
        put_f64(0x800FB840, 3.0);    // channel scale
        put_f32(0x800FB848, 2.0f);   // sine frequency
        put_f32(0x800FB84C, 77.0f);  // cleared radius
        // Records each draw's range from f12 and f14, then answers n/8 for the nth draw. The first
        // draw gives 0.125, the third 0.375.
        fake(game::math_rand_range, [this](std::uint8_t*, MipsContext* c) {
            draws.push_back({vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)});
            vexo::set_fpr_f32(c, 0, 0.125f * static_cast<float>(draws.size()));
        });
        // Sine is computed natively from f12, so the expected values come from std::sin.
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
    }

    // The camera set's eight sources on its free list, as the set-up leaves them.
    void link_free_sources() {
        for (const std::uint32_t list : {shakes::free_list, shakes::active_list})
            call(game::list_init, {shake_set + list, 0, 4});
        // Pushes sources 0 to 7 in order, so source 0 is at the head of the free list.
        for (std::uint32_t i = 0; i < shakes::source_count; ++i)
            call(game::list_push_back, {shake_set + shakes::free_list, set_source(i)});
    }

    // Amplitudes a, a + 1, a + 2, radius 10 a, the mode, and position (a, 2a, 3a).
    std::vector<std::int64_t> source_args(std::uint32_t record, float a, std::int32_t mode) {
        return {record, shake_bits(a), shake_bits(a + 1.0f), shake_bits(a + 2.0f), shake_bits(10.0f * a),
                mode,   shake_bits(a), shake_bits(2.0f * a), shake_bits(3.0f * a)};
    }
    void add(float a, std::int32_t mode = 1) {
        const std::vector<std::int64_t> args = source_args(shake_set, a, mode);
        call(game::shake_source_add, {args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8]});
    }

    std::vector<std::uint32_t> active_sources() const {
        // Follows the next link at +4 from the active list's head. The cap of 16 ends the walk
        // even if the links form a cycle.
        std::vector<std::uint32_t> order;
        for (std::uint32_t s = u32_at(shake_set + shakes::active_list); s != 0 && order.size() < 16;
             s = u32_at(s + 4)) {
            order.push_back(s);
        }
        return order;
    }

    std::vector<std::vector<float>> draws;
};

// Eight adds use up the free list. New sources go to the front, so source 0 ends up last, as the
// oldest.
TEST_F(ShakeSourcesTest, NinthSourceRefillsTheOldestInPlace) {
    link_free_sources();
    for (std::uint32_t i = 0; i < 8; ++i) add(static_cast<float>(i + 1));
    const std::vector<std::uint32_t> before = active_sources();
    ASSERT_EQ(before.size(), 8u);
    EXPECT_EQ(before.front(), set_source(7)) << "new sources go to the front";
    EXPECT_EQ(u32_at(shake_set + shakes::free_list), 0u);

    // With no free source left, the ninth add refills the oldest in place. The active order and
    // its count of 8 at +0x10 stay the same.
    add(20.0f, 0);
    EXPECT_EQ(active_sources(), before);
    EXPECT_EQ(u32_at(shake_set + shakes::active_list + 0x10), 8u);
    const std::uint32_t oldest = before.back();
    EXPECT_EQ(oldest, set_source(0));
    EXPECT_EQ(f32_at(oldest + shake_layout::source_position), 20.0f);
    EXPECT_EQ(f32_at(oldest + shake_layout::source_radius), 200.0f);
    EXPECT_EQ(u32_at(channel_in(oldest, 2)), 0u);
    // Channel 2's amplitude is a + 2 = 22, scaled by the set's 2.0 to 44.
    EXPECT_EQ(f32_at(channel_in(oldest, 2) + shake_layout::channel_target), 22.0f * 2.0f);
    EXPECT_EQ(f32_at(set_source(1) + shake_layout::source_position), 2.0f) << "the others keep their values";
}

// Each routine must scale the amplitudes by its own constant. It must also leave the held,
// amplitude and phase words, preset to 5, 6 and 7, as they were.
TEST_F(ShakeSourcesTest, FillingSetsPositionRadiusModesAndScaledTargetsOnly) {
    struct Case {
        const char* what;
        MipsFunction routine;
        std::uint32_t record;
        std::uint32_t source;
        float scale;
    };
    link_free_sources();
    const std::vector<Case> cases{
        {"camera set", game::shake_source_add, shake_set, set_source(0), 2.0f},
        {"given source", game::shake_source_fill, set_source(5), set_source(5), 4.0f},
        {"camera's own", game::view_shake_set, shake_camera, shake_camera + game::camera::shake_source, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(channel_in(c.source, i) + shake_layout::channel_held, 5.0f);
            put_f32(channel_in(c.source, i) + shake_layout::channel_amplitude, 6.0f);
            put_f32(channel_in(c.source, i) + shake_layout::channel_phase, 7.0f);
        }
        const std::vector<std::int64_t> a = source_args(c.record, 1.5f, 1);
        // With a = 1.5 the position is (1.5, 3, 4.5) and the radius 15. Channel 1's target is 2.5
        // times the routine's scale, so 5 for the camera set's 2.0.
        call(c.routine, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]});
        EXPECT_EQ(f32_at(c.source + shake_layout::source_position), 1.5f);
        EXPECT_EQ(f32_at(c.source + shake_layout::source_position + 4), 3.0f);
        EXPECT_EQ(f32_at(c.source + shake_layout::source_position + 8), 4.5f);
        EXPECT_EQ(f32_at(c.source + shake_layout::source_radius), 15.0f);
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t ch = channel_in(c.source, i);
            EXPECT_EQ(u32_at(ch + shake_layout::channel_mode), 1u);
            EXPECT_EQ(f32_at(ch + shake_layout::channel_target), (1.5f + static_cast<float>(i)) * c.scale);
            EXPECT_EQ(f32_at(ch + shake_layout::channel_held), 5.0f);
            EXPECT_EQ(f32_at(ch + shake_layout::channel_amplitude), 6.0f);
            EXPECT_EQ(f32_at(ch + shake_layout::channel_phase), 7.0f);
        }
    }
}

TEST_F(ShakeSourcesTest, ClearingKeepsLinksAndModes) {
    const std::uint32_t s = set_source(2);
    put_u32(s, 0x80001111);
    put_u32(s + 4, 0x80002222);
    put_f32(s + shake_layout::source_position + 8, 4.0f);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t ch = channel_in(s, i);
        put_u32(ch, 1);
        for (std::uint32_t w = 4; w < 20; w += 4) put_f32(ch + w, 9.0f);
    }
    // Init keeps the two link words and each channel's mode word. It zeroes the other channel
    // words and the position, and sets the radius from the 77.0 constant.
    call(game::shake_source_init, {s});
    EXPECT_EQ(u32_at(s), 0x80001111u);
    EXPECT_EQ(u32_at(s + 4), 0x80002222u);
    EXPECT_EQ(f32_at(s + shake_layout::source_position + 8), 0.0f);
    EXPECT_EQ(f32_at(s + shake_layout::source_radius), 77.0f);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(u32_at(channel_in(s, i)), 1u);
        for (std::uint32_t w = 4; w < 20; w += 4) EXPECT_EQ(u32_at(channel_in(s, i) + w), 0u) << i << w;
    }

    const std::uint32_t ch = channel_in(s, 1);
    put_f32(ch + shake_layout::channel_held, 9.0f);
    // Sets the mode to 2 and the target to 2.5 times the channel scale 3.0, which is 7.5. The held
    // value 9 is left alone.
    call(game::shake_channel_set, {ch, shake_bits(2.5f), 2});
    EXPECT_EQ(u32_at(ch), 2u);
    EXPECT_EQ(f32_at(ch + shake_layout::channel_target), 7.5f);
    EXPECT_EQ(f32_at(ch + shake_layout::channel_held), 9.0f);
}

TEST_F(ShakeSourcesTest, StepReportsDeadOnlyWhenAllThreeChannelsDiedAndStepsEachOne) {
    put_f32(0x800FB300, 0.25f);  // reset phase
    put_f32(0x800FB30C, 0.5f);   // random decay
    const std::uint32_t s = set_source(0);
    // Every phase starts at 9, and only channel 0 has an amplitude.
    for (std::uint32_t i = 0; i < 3; ++i) put_f32(channel_in(s, i) + shake_layout::channel_phase, 9.0f);
    put_f32(channel_in(s, 0) + shake_layout::channel_amplitude, 1.0f);
    // Channel 0's amplitude is halved by the 0.5 decay, and channels 1 and 2 have their phase set
    // back to 0.25. This step returns 0.
    call(game::shake_source_step, {s});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(f32_at(channel_in(s, 0) + shake_layout::channel_amplitude), 0.5f);
    for (std::uint32_t i = 1; i < 3; ++i) EXPECT_EQ(f32_at(channel_in(s, i) + shake_layout::channel_phase), 0.25f) << i;

    // A second step on the same source returns 1.
    call(game::shake_source_step, {s});
    EXPECT_EQ(v0(), 1u);
}

TEST_F(ShakeSourcesTest, SamplingByMode) {
    const std::uint32_t ch = channel_in(set_source(0), 0);
    put_f32(ch + shake_layout::channel_amplitude, 3.0f);
    put_f32(ch + shake_layout::channel_phase, 0.25f);
    struct Case {
        std::int32_t mode;
        float offset;
    };
    // Mode 1 gives sin(0.25 × 2.0) × 3. Mode 0 gives the first random draw, 0.125, taken over [-3,
    // 3]. Modes 2 and -1 give 0.
    for (const Case& c : {Case{1, std::sin(0.5f) * 3.0f}, Case{0, 0.125f}, Case{2, 0.0f}, Case{-1, 0.0f}}) {
        put_u32(ch, static_cast<std::uint32_t>(c.mode));
        call(game::shake_channel_sample, {ch});
        EXPECT_FLOAT_EQ(f0(), c.offset) << c.mode;
    }
    EXPECT_EQ(draws, (std::vector<std::vector<float>>{{-3.0f, 3.0f}})) << "only the random mode draws";
}

class ZoneJitterTest : public ShakeSourcesTest {
protected:
    void SetUp() override {
        ShakeSourcesTest::SetUp();
        put_f32(0x800FB858, 4.0f);  // side target
        put_f32(0x800FB85C, 8.0f);  // lift target
        put_f64(0x800FB860, 0.5);
        put_f64(0x800FB868, 0.25);
        put_f32(0x800FB870, 2.0f);
        put_f32(0x800FB874, 3.0f);
        // Checks the region lookup is made with the world and the camera's floor triangle, then
        // answers the fixture's region.
        fake(game::scene_rec136_get, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            EXPECT_EQ(vexo::arg_u32(c, 1), u32_at(shake_camera + game::camera::floor_triangle));
            vexo::return_s32(c, static_cast<std::int32_t>(region));
        });
        put_u32(shake_camera + game::camera::floor_triangle, 0x80420000);
        put_f32(shake_camera + game::camera::jitter_amplitude, 2.0f);
        put_f32(shake_camera + game::camera::jitter_amplitude + 4, 4.0f);
        // The outputs are preset to 9 so that written zeros can be seen.
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(jitter_out + 4 * i, 9.0f);
    }
    void jitter() { call(game::view_zone_jitter, {shake_camera, jitter_out}); }

    static constexpr std::uint32_t jitter_out = 0x80430000;
    std::uint32_t region = shake_region;
};

TEST_F(ZoneJitterTest, NoRegionGivesNoJitterAndKeepsTheAmplitudes) {
    region = 0;
    jitter();
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(f32_at(jitter_out + 4 * i), 0.0f);
    EXPECT_EQ(f32_at(shake_camera + game::camera::jitter_amplitude), 2.0f);
    EXPECT_EQ(f32_at(shake_camera + game::camera::jitter_amplitude + 4), 4.0f);
    EXPECT_TRUE(draws.empty());
}

TEST_F(ZoneJitterTest, AmplitudesRiseInAJitteringRegionAndDecayOutsideIt) {
    // Between the two calls only bit 16 of region word +0x48 changes, and that bit decides whether
    // the region jitters.
    put_u32(shake_region + 0x48, 0x10000);
    jitter();
    // The side amplitude moves half the gap to its target 4, since 2 + (4 - 2) × 0.5 = 3. The lift
    // amplitude moves a quarter of the gap to 8, since 4 + (8 - 4) × 0.25 = 5.
    EXPECT_EQ(f32_at(shake_camera + game::camera::jitter_amplitude), 3.0f);
    EXPECT_EQ(f32_at(shake_camera + game::camera::jitter_amplitude + 4), 5.0f);
    // The draws use the new amplitudes times 2.0 and 3.0. The side range is ±6, and the lift range
    // is 0 to 15. The outputs take the fake's 1/8, 2/8 and 3/8 in x, y, z order.
    EXPECT_EQ(draws, (std::vector<std::vector<float>>{{-6.0f, 6.0f}, {0.0f, 15.0f}, {-6.0f, 6.0f}}));
    EXPECT_EQ(f32_at(jitter_out), 0.125f);
    EXPECT_EQ(f32_at(jitter_out + 4), 0.25f);
    EXPECT_EQ(f32_at(jitter_out + 8), 0.375f);

    put_u32(shake_region + 0x48, 0x0FFFF);
    jitter();
    // Outside the region the same rates shrink the amplitudes toward 0: 3 - 3 × 0.5 = 1.5 and 5 -
    // 5 × 0.25 = 3.75.
    EXPECT_EQ(f32_at(shake_camera + game::camera::jitter_amplitude), 1.5f);
    EXPECT_EQ(f32_at(shake_camera + game::camera::jitter_amplitude + 4), 3.75f);
}

}  // namespace
