// The area drift: its gate, the push smoothed into the drift velocity, decay without a push,
// spin and the turn toward the push that never overshoots; and the surface sound by floor
// material.

#include <cmath>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

constexpr std::uint32_t drift_obj = 0x80400000;
constexpr std::uint32_t drift_area = 0x80401000;
constexpr std::uint32_t drift_point = 0x80402000;
// The drift velocity vector inside the object, at +0x28.
constexpr std::uint32_t drift_v = drift_obj + 0x28;

class ObjectAreaDriftTest : public SweepTest {
protected:
    // Object class 1 in byte 0, a unit step, speed 2 at area +0x65 and the push (4, −4, 2) as
    // signed bytes at +0x67 to +0x69.
    void SetUp() override {
        SweepTest::SetUp();
        put_u8(drift_obj, 1);
        put_f32(0x80104E78, 1.0f);
        put_f32(0x800F8DD0, 0.5f);   // direction scale
        put_f32(0x800F8DD4, 1.0f);   // spin base
        put_f32(0x800F8DD8, 2.0f);   // push per speed
        put_f32(0x800F8DDC, 0.01f);  // spin factor
        put_f32(0x800F8DE0, 6.0f);   // full turns
        put_f32(0x800F8DE4, 6.0f);
        put_f32(0x800F8DE8, 1.0f);   // facing step factors
        put_f32(0x800F8DEC, 1.0f);
        put_f32(0x800F8DF0, 0.5f);   // smoothing cap
        put_f32(0x800F8DF4, 0.25f);  // vertical smoothing
        put_f32(0x800F8DF8, 0.125f);
        put_f32(0x80102BA0, 0.125f); // smoothing per speed unit
        put_f32(0x80102BA4, 0.1f);   // facing per speed unit
        put_u8(drift_area + 0x65, 2);
        put_u8(drift_area + 0x67, 4);
        put_u8(drift_area + 0x68, 0xFC);  // -4
        put_u8(drift_area + 0x69, 2);
        fake(game::math_angle_wrap, [](std::uint8_t*, MipsContext*) {});
        // Returns atan2(x, z), so the heading wanted for a push is atan2(push x, push z).
        fake(game::math_vec_xz_angle, [this](std::uint8_t*, MipsContext* c) {
            const Vec d = vec_at(vexo::arg_u32(c, 0));
            vexo::set_fpr_f32(c, 0, std::atan2(d.x, d.z));
        });
    }

    // Flags go into area +0x56 and the fourth argument is the gate.
    void drift(std::uint16_t flags, std::uint32_t enabled = 1) {
        put_u16(drift_area + 0x56, flags);
        call(game::obj_area_drift, {drift_obj, drift_area, drift_point, enabled});
    }
};

TEST_F(ObjectAreaDriftTest, ThePushIsSmoothedIntoTheDriftVelocityAndAddedToThePosition) {
    put_vec(drift_point, {10, 10, 10});
    put_vec(drift_v, {1, 1, 1});
    drift(0x8100);
    // Target (4, -4, 2) * 0.5 * 4 = (8, -8, 4); fraction 2 * 0.125 = 0.25.
    const Vec v = vec_at(drift_v);
    // x: 1 + (8 − 1) × 0.25 = 2.75; z: 1 + (4 − 1) × 0.25 = 1.75.
    EXPECT_FLOAT_EQ(v.x, 1 + 7 * 0.25f);
    EXPECT_FLOAT_EQ(v.z, 1 + 3 * 0.25f);
    const float y1 = 1 + (-9) * 0.25f;
    // y is smoothed twice: 1 − 9 × 0.25 = −1.25, then −1.25 + (−8 + 1.25) × 0.25 = −2.9375, and
    // the object's velocity y receives the same value.
    EXPECT_FLOAT_EQ(v.y, y1 + (-8 - y1) * 0.25f);
    EXPECT_FLOAT_EQ(f32_at(drift_obj + ob::velocity + 4), v.y);
    // Only x and z move the point; its y stays 10.
    EXPECT_EQ(vec_at(drift_point), (Vec{10 + v.x, 10, 10 + v.z}));
}

TEST_F(ObjectAreaDriftTest, WithoutAPushTheDriftDecaysAndTheGateStopsItAtOnce) {
    // Without flag 0x100, or with the gate at 0, each component falls from 4 to 3 in one unit step
    // and the heading is left alone.
    for (const auto [flags, enabled] : {std::pair<std::uint16_t, std::uint32_t>{0x8000, 1}, {0x8100 | 0x600, 0}}) {
        put_vec(drift_v, {4, 4, 4});
        put_f32(drift_obj + ob::heading, 0.5f);
        drift(flags, enabled);
        const Vec v = vec_at(drift_v);
        EXPECT_FLOAT_EQ(v.x, 3.0f);
        EXPECT_FLOAT_EQ(v.z, 3.0f);
        EXPECT_EQ(f32_at(drift_obj + ob::heading), 0.5f);
    }
    // Speed 0: the velocity keeps its value.
    put_u8(drift_area + 0x65, 0);
    put_vec(drift_v, {4, 4, 4});
    drift(0x8000);
    EXPECT_FLOAT_EQ(vec_at(drift_v).x, 4.0f);

    struct Case {
        const char* name;
        std::uint8_t record_class;
        std::uint32_t mode_bits;
        std::uint16_t flags;
        bool stops;
    };
    const Case cases[] = {
        {"standing actor", 1, 0x1, 0x8100, true},
        {"standing in volume", 1, 0x1002, 0x8100, true},
        {"actor in volume", 1, 0x1000, 0, false},
        {"actor in volume b moving", 1, 0x4004, 0, false},
        {"actor in volume b still", 1, 0x4000, 0, true},
        {"actor", 1, 0, 0, true},
        {"actor any", 1, 0, 0x8000, false},
        {"other", 2, 0x3, 0x8000, false},
        {"other not", 2, 0, 0x100, true},
    };
    // Each case restarts from (4, 4, 4) and says whether the drift is zeroed at once.
    for (const Case& k : cases) {
        put_u8(drift_obj, k.record_class);
        put_u32(drift_obj + ob::mode_bits, k.mode_bits);
        put_vec(drift_v, {4, 4, 4});
        drift(k.flags);
        EXPECT_EQ(vec_at(drift_v) == (Vec{0, 0, 0}), k.stops) << k.name;
    }
}

// Flag 0x200 (in 0x8300) turns a class-1 object by 0.03 per call; 0x400 (in 0x8500) or class 2
// leaves the heading at 1.0.
TEST_F(ObjectAreaDriftTest, SpinTurnsActorsOnly) {
    put_f32(drift_obj + ob::heading, 1.0f);
    drift(0x8300);
    EXPECT_FLOAT_EQ(f32_at(drift_obj + ob::heading), 1.03f);
    drift(0x8500);
    EXPECT_FLOAT_EQ(f32_at(drift_obj + ob::heading), 1.0f);
    put_u8(drift_obj, 2);
    drift(0x8300);
    EXPECT_FLOAT_EQ(f32_at(drift_obj + ob::heading), 1.0f);
}

TEST_F(ObjectAreaDriftTest, FacingStepsTowardThePushAndNeverOvershoots) {
    // After scaling the push's x and z are 8 and 4, so the fake yields atan2(8, 4) as the wanted
    // heading.
    const float wanted = std::atan2(8.0f, 4.0f);
    put_f32(drift_obj + ob::heading, wanted - 0.5f);
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        drift(0xA100);
        seen.push_back(f32_at(drift_obj + ob::heading));
    }
    // Steps of 0.2 from 0.5 below: −0.3, then −0.1, then the step that would pass wanted stops
    // exactly on it.
    EXPECT_FLOAT_EQ(seen[0], wanted - 0.3f);
    EXPECT_FLOAT_EQ(seen[1], wanted - 0.1f);
    EXPECT_EQ(seen[2], wanted);
    EXPECT_EQ(seen[3], wanted);
    // From above, and the other way round the full turn when that is shorter.
    put_f32(drift_obj + ob::heading, wanted + 0.1f);
    drift(0xA100);
    EXPECT_EQ(f32_at(drift_obj + ob::heading), wanted);
    // Being 5.9 above wanted is 0.1 below wanted + 6, the full turn set in SetUp, so the heading
    // moves up to wanted + 6.
    put_f32(drift_obj + ob::heading, wanted + 5.9f);
    drift(0xA100);
    EXPECT_FLOAT_EQ(f32_at(drift_obj + ob::heading), wanted + 6.0f);
}

TEST_F(ObjectAreaDriftTest, TheSurfaceSoundByFloorMaterial) {
    struct Played {
        std::uint32_t sound;
        Vec at;
        bool operator==(const Played&) const = default;
    };
    std::vector<Played> played;
    int second = 0;
    // Checks the two stack arguments are 0 and −1, and logs the sound id with the position from a1
    // to a3.
    fake(game::snd_req_server_a, [&](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::stack_arg_u32(r, c, 0), 0u);
        EXPECT_EQ(vexo::stack_arg_u32(r, c, 1), 0xFFFFFFFFu);
        played.push_back({vexo::arg_u32(c, 0), {std::bit_cast<float>(vexo::arg_u32(c, 1)),
                                                std::bit_cast<float>(vexo::arg_u32(c, 2)),
                                                std::bit_cast<float>(vexo::arg_u32(c, 3))}});
    });
    // Counts the second call, which must get the address object + 8.
    fake(game::snd_play_conditional, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), drift_obj + 8);
        ++second;
    });
    put_vec(drift_obj + ob::position, {1, 2, 3});
    struct Case {
        std::uint32_t material, mode_bits, sound;
    };
    // Mode bit 0x4000 gives 4394 whatever the material and skips the second call; materials 15 and
    // 20 fall back to 14003 like 0 and 3.
    for (const Case& k : {Case{0, 0, 14003}, Case{1, 0, 14980}, Case{2, 0, 14005}, Case{3, 0, 14003},
                          Case{14, 0, 14007}, Case{15, 0, 14003}, Case{20, 0, 14003}, Case{14, 0x4000, 4394},
                          Case{3, 0x4000, 4394}}) {
        played.clear();
        second = 0;
        put_u32(drift_obj + ob::value_3c, k.material);
        put_u32(drift_obj + ob::mode_bits, k.mode_bits);
        call(game::obj_surface_sound, {drift_obj});
        EXPECT_EQ(played, (std::vector<Played>{{k.sound, {1, 2, 3}}})) << k.material;
        EXPECT_EQ(second, k.mode_bits == 0 ? 1 : 0) << k.material;
    }
    played.clear();
    // Material 0xFFFFFFFF, or a class-2 object below, plays nothing.
    put_u32(drift_obj + ob::value_3c, 0xFFFFFFFF);
    call(game::obj_surface_sound, {drift_obj});
    put_u32(drift_obj + ob::value_3c, 1);
    put_u8(drift_obj, 2);
    call(game::obj_surface_sound, {drift_obj});
    EXPECT_TRUE(played.empty());
}

}  // namespace
}  // namespace routines_test
