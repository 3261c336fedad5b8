// The returning weapon: its loop sound on the way out, the turn back toward its thrower, the
// catch and the fixed speed.

#include <cmath>

#include "fx_steering_fixture.hpp"

namespace fx_steering_test {
namespace {

class ReturnTest : public SteeringTest {
protected:
    static constexpr std::uint32_t thrower = 0x80540000;
    static constexpr std::uint32_t large = 0x80548000;
    static constexpr SteerVec large_position{100.0f, 5.0f, 0.0f};
    static constexpr SteerVec catch_at{100.0f, 7.0f, 2.0f};  // the catch point (0, 1, 2) in the thrower's frame

    void SetUp() override {
        SteeringTest::SetUp();
        put_f32(0x80104DC8, 10.0f);  // outbound time
        put_f32(0x80104DCC, 4.0f);   // catch radius R
        put_vec(0x800FA6D4, {0.0f, 1.0f, 2.0f});
        put_f32(0x800FA6E0, 5.0f);   // outer radius R + 5
        put_f32(0x800FA6E4, 0.5f);   // inner radius R x 0.5
        put_f32(0x800FA6E8, 40.0f);  // older than this, caught anywhere inside the outer radius
        put_f32(0x800FA6EC, 7.0f);
        put_f32(0x800FA6F0, 0.0f);
        put_f32(0x800FA6F4, 0.5f);   // height factor
        for (std::uint32_t k = 0x800FA6F8; k <= 0x800FA700; k += 4) put_f32(k, 1.0f);
        put_f32(0x800FA704, 0.1f);   // small angle
        put_f32(0x800FA708, 0.25f);  // share of a large angle
        put_f32(0x800FA70C, 1.0f);   // share of a small angle
        put_f32(0x800FA710, 1.0f);
        put_f32(0x800FA714, 1.0f);
        put_f32(0x800FA718, 0.5f);   // x of a velocity whose components cancel
        put_f32(0x800FA71C, 3.0f);   // speed
        put_f32(0x800FA720, 20.0f);  // harmless from this age
        put_u16(element + el::effect_id, 60);
        put_u32(element + el::owner, thrower);
        put_u32(thrower + 0x1E8, large);
        put_vec(large + 8, large_position);
        put_u16(element + el::lifetime, 90);
        put_bytes(element + el::responses, std::array<std::uint8_t, 3>{8, 9, 10});
        // The thrower's frame: its position, y stretched twice, so a lost height replacement shows.
        fake(game::bigrec_xform_point, [](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t rec = vexo::arg_u32(c, 0);
            const std::uint32_t p = vexo::arg_u32(c, 1);
            vexo::store_f32(r, p, vexo::load_f32(r, p) + vexo::load_f32(r, rec + 8));
            vexo::store_f32(r, p + 4, 2.0f * vexo::load_f32(r, p + 4) + vexo::load_f32(r, rec + 12));
            vexo::store_f32(r, p + 8, vexo::load_f32(r, p + 8) + vexo::load_f32(r, rec + 16));
        });
        fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 2.0f); });
        count_modifiers();
        sounds_to_server();
    }
    void fly(SteerVec position, SteerVec direction, float age) {
        place(position, direction, {0.0f, 0.0f, 2.0f});
        put_f32(element + el::age, age);
    }
};

TEST_F(ReturnTest, InsideTheInnerRadiusOrOldWithinTheOuterTheWeaponIsCaught) {
    struct Case {
        const char* name;
        SteerVec offset;
        float age;
        std::int32_t current_type;
        float value_64c;
    };
    const Case cases[] = {
        {"inside the inner radius", {1.0f, 0.0f, 0.0f}, 15.0f, 1, 7.0f},
        {"inside the inner radius, other type", {0.0f, -1.9f, 0.0f}, 15.0f, 2, -1.0f},
        {"old, between the radii", {0.0f, 0.0f, -8.9f}, 40.0f, 1, 7.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        played.clear();
        put_u32(large + 0x15CC, 0);
        put_u32(large + 0xBBC, static_cast<std::uint32_t>(c.current_type));
        put_f32(large + 0x64C, -1.0f);
        put_u16(element + el::lifetime, 90);
        fly({catch_at.x + c.offset.x, catch_at.y + c.offset.y, catch_at.z + c.offset.z}, {1.0f, 0.0f, 0.0f}, c.age);
        call(game::fx_element_steer, {element});
        expect_vec_near(vec_at(element + el::position), catch_at, 0.0f);
        EXPECT_EQ(u16_at(element + el::lifetime), 1u);
        EXPECT_EQ(u32_at(large + 0x15CC), 1u);
        EXPECT_EQ(f32_at(large + 0x64C), c.value_64c);
        EXPECT_EQ(played, std::vector<std::int32_t>{3906});
        expect_vec_near(vec_at(element + el::velocity), {0.0f, 0.0f, 2.0f}, 0.0f);
        EXPECT_EQ(count("accelerate") + count("wobble"), 0u);
    }
}

TEST_F(ReturnTest, YoungBetweenTheRadiiItTurnsTowardTheCatchPointAtItsSpeed) {
    fly({catch_at.x + 3.0f, catch_at.y, catch_at.z}, {0.0f, 0.0f, 1.0f}, 39.0f);
    call(game::fx_element_steer, {element});
    const SteerVec turned = turned_from_forward({-1.0f, 0.0f, 0.0f}, 0.25f);
    expect_vec_near(vec_at(element + el::direction), turned, 1e-3f);
    expect_vec_near(vec_at(element + el::velocity), {3.0f * turned.x, 0.0f, 3.0f * turned.z}, 3e-3f);
    EXPECT_EQ(u16_at(element + el::lifetime), 90u);
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(count("accelerate"), 1u);
    EXPECT_EQ(count("wobble"), 1u);
    EXPECT_EQ(u8_at(element + el::responses + 1), 0u);  // past the harmless age
    EXPECT_EQ(u8_at(element + el::responses + 2), 0u);
    EXPECT_EQ(u8_at(element + el::responses), 8u);
}

TEST_F(ReturnTest, FarAwayItHeadsForThePointBehindTheThrowerAtItsHeight) {
    // h = 2 x 0.5; the point (0, h, -R) lies at x 100, z -4 with y = 5 + h: straight along +x.
    struct Case {
        const char* name;
        float heading;  // radians from +z toward +x
        float turned;
    };
    const float eighth = std::numbers::pi_v<float> / 4.0f;
    const Case cases[] = {
        {"large angle: a quarter of the turn", eighth, eighth + eighth / 4.0f},
        {"small angle: all of it", 2.0f * eighth - 0.05f, 2.0f * eighth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fly({80.0f, 6.0f, -4.0f}, {std::sin(c.heading), 0.0f, std::cos(c.heading)}, 15.0f);
        call(game::fx_element_steer, {element});
        expect_vec_near(vec_at(element + el::direction), {std::sin(c.turned), 0.0f, std::cos(c.turned)}, 1e-3f);
        EXPECT_EQ(u8_at(element + el::responses + 1), 9u);  // not yet harmless
    }
}

// Past its outbound time a weapon without a thrower (or whose thrower has no large record)
// has nowhere to return to: it flies straight on at its speed and is never caught.
TEST_F(ReturnTest, WithoutAThrowerItFliesStraightOn) {
    for (const std::uint32_t owner : {0u, thrower}) {
        SCOPED_TRACE(owner);
        put_u32(element + el::owner, owner);
        put_u32(thrower + 0x1E8, 0);
        calls.clear();
        played.clear();
        fly({catch_at.x + 1.0f, catch_at.y, catch_at.z}, {0.0f, 0.0f, 1.0f}, 15.0f);
        call(game::fx_element_steer, {element});
        expect_vec_near(vec_at(element + el::direction), {0.0f, 0.0f, 1.0f}, 0.0f);
        expect_vec_near(vec_at(element + el::velocity), {0.0f, 0.0f, 3.0f});
        EXPECT_EQ(u16_at(element + el::lifetime), 90u);
        EXPECT_TRUE(played.empty());
        EXPECT_EQ(count("accelerate"), 1u);
        EXPECT_EQ(count("wobble"), 1u);
    }
}

TEST_F(ReturnTest, OutboundItKeepsItsLoopSoundAndFliesAtItsSpeed) {
    struct Case {
        const char* name;
        SteerVec velocity;
        SteerVec expected;
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {"any velocity", {0.0f, 4.0f, 0.0f}, {0.0f, 3.0f, 0.0f}},
        {"components that cancel get a fixed x", {1.0f, -1.0f, 0.0f}, {1.5f, -3.0f * r, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        played.clear();
        put_u32(element + el::loop_sound, 0);
        place({0, 0, 0}, {1.0f, 0.0f, 0.0f}, c.velocity);
        put_f32(element + el::age, 10.0f);
        call(game::fx_element_steer, {element});
        expect_vec_near(vec_at(element + el::velocity), c.expected);
        expect_vec_near(vec_at(element + el::direction), {1.0f, 0.0f, 0.0f}, 0.0f);
        expect_loop_sound(3904);
        EXPECT_EQ(count("accelerate"), 1u);
        EXPECT_EQ(count("wobble"), 1u);
    }
}

}  // namespace
}  // namespace fx_steering_test
