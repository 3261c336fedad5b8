// The seeker model: its looping sound, the snap at close range and the turn that grows as
// the target comes nearer.

#include <cmath>

#include "fx_steering_fixture.hpp"

namespace fx_steering_test {
namespace {

// Each case starts with the seeker's constants, effect id 48, age 5 and a target, with the
// modifiers counted and sounds routed to the server, and the element placed at the origin heading
// along +z at speed 2.
class SeekerTest : public SteeringTest {
protected:
    void SetUp() override {
        SteeringTest::SetUp();
        put_f32(0x800FA6A0, 10.0f);   // lifetime above which the loop sound plays
        put_f32(0x800FA6A4, 2.0f);    // age from which it seeks
        put_f32(0x800FA6A8, 1.0f);    // close distance, and the lift of a far aim point
        put_f32(0x800FA6AC, 1.0f);    // snap forward length
        put_f32(0x800FA6B0, 100.0f);  // far distance
        put_f32(0x800FA6B4, 1.0f);    // goal length
        put_f32(0x800FA6B8, 50.0f);   // from here on the far share
        put_f32(0x800FA6BC, 10.0f);   // share = 1 - 1 x max(0, d - 10) x 0.025
        put_f32(0x800FA6C0, 0.025f);
        put_f32(0x800FA6C4, 1.0f);
        put_f32(0x800FA6C8, 1.0f);
        // With the linear rule, a distance of 50 would give 1 - 40 x 0.025 = 0, so from 50 on the
        // fixed far share of 0.25 is used instead.
        put_f32(0x800FA6CC, 0.25f);  // far share
        put_f32(0x800FA6D0, 1.0f);   // forward length
        put_u16(element + el::effect_id, 48);
        put_f32(element + el::age, 5.0f);
        put_u32(element + el::target, target);
        count_modifiers();
        sounds_to_server();
        place({0, 0, 0}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f});
    }
    // The steering reads its aim point at target + 0x258, so each test sets it there.
    void aim_at(SteerVec p) { put_vec(target + 0x258, p); }
};

// The aim point is 0.6 away, below the close distance of 1.0, so the direction becomes the
// normalised offset (-1, 0, 0) and the speed of 2 is kept along it.
TEST_F(SeekerTest, CloserThanTheCloseDistanceItSnapsAtItsTargetAndSkipsTheModifiers) {
    aim_at({-0.6f, 0.0f, 0.0f});
    call(game::fx_element_steer, {element});
    expect_vec_near(vec_at(element + el::direction), {-1.0f, 0.0f, 0.0f});
    expect_vec_near(vec_at(element + el::velocity), {-2.0f, 0.0f, 0.0f});
    EXPECT_EQ(count("accelerate"), 0u);
    EXPECT_EQ(count("wobble"), 0u);
}

TEST_F(SeekerTest, TurnShareGrowsAsTheTargetComesNearer) {
    struct Case {
        SteerVec aim;
        SteerVec goal;  // the aim point a far target is lifted to
        float share;
    };
    // Distance 15 gives 1 - 5 x 0.025 = 0.875, and 30 gives 0.5. At 50 the far share of 0.25
    // applies, and at 120, past the far distance of 100, the aim is lifted by 1 in y.
    const Case cases[] = {
        {{5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, 1.0f},          // inside the base distance
        {{15.0f, 0.0f, 0.0f}, {15.0f, 0.0f, 0.0f}, 0.875f},
        {{0.0f, 30.0f, 0.0f}, {0.0f, 30.0f, 0.0f}, 0.5f},
        {{30.0f, 0.0f, 40.0f}, {30.0f, 0.0f, 40.0f}, 0.25f},     // exactly the far-share distance
        {{120.0f, 0.0f, 0.0f}, {120.0f, 1.0f, 0.0f}, 0.25f},     // beyond the far distance: lifted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share);
        calls.clear();
        // The previous case turned the element, so the forward +z heading and speed 2 are restored
        // before each call.
        place({0, 0, 0}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f});
        aim_at(c.aim);
        call(game::fx_element_steer, {element});
        // The expected direction is +z turned toward the goal by the share, and the velocity is
        // that direction scaled by the speed of 2.
        const SteerVec expected = turned_from_forward(c.goal, c.share);
        expect_vec_near(vec_at(element + el::direction), expected, 1e-3f);
        expect_vec_near(vec_at(element + el::velocity), {2.0f * expected.x, 2.0f * expected.y, 2.0f * expected.z}, 2e-3f);
        EXPECT_EQ(count("accelerate"), 1u);
        EXPECT_EQ(count("wobble"), 1u);
    }
}

// An age equal to the start age of 2 does not seek, so seeking needs a strictly greater age; a
// null target also skips the turn and leaves only the modifiers.
TEST_F(SeekerTest, YoungOrWithoutTargetItOnlyAcceleratesAndWobbles) {
    struct Case {
        const char* name;
        float age;
        std::uint32_t goal;
    };
    const Case cases[] = {{"at the start age", 2.0f, target}, {"no target", 5.0f, 0}};
    aim_at({5.0f, 0.0f, 0.0f});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        put_f32(element + el::age, c.age);
        put_u32(element + el::target, c.goal);
        call(game::fx_steer_seeker, {element});
        expect_vec_near(vec_at(element + el::direction), {0.0f, 0.0f, 1.0f}, 0.0f);
        EXPECT_EQ(count("accelerate"), 1u);
        EXPECT_EQ(count("wobble"), 1u);
    }
}

// Flag 0x10000 marks the element as riding an object. The loop sound started here is the first one
// played, so it gets handle 100 + 1 = 101, which is the handle the stop must receive.
TEST_F(SeekerTest, RidingAnObjectItStopsItsLoopSoundAndDoesNothingElse) {
    put_u32(element + el::flags, 0x10000);
    put_u16(element + el::lifetime, 90);
    call(game::snd_list_add, {sound_list, 3954, element + el::position, element + el::position, -1});
    put_u32(element + el::loop_sound, v0());
    aim_at({5.0f, 0.0f, 0.0f});
    call(game::fx_steer_seeker, {element});
    EXPECT_EQ(stopped, std::vector<std::int32_t>{101});
    EXPECT_EQ(u32_at(element + el::loop_sound), 0u);
    EXPECT_EQ(played.size(), 1u);
    EXPECT_EQ(count("accelerate") + count("wobble"), 0u);
    expect_vec_near(vec_at(element + el::direction), {0.0f, 0.0f, 1.0f}, 0.0f);
}

TEST_F(SeekerTest, ALongLivedSeekerKeepsItsLoopSound) {
    struct Case {
        const char* name;
        std::int16_t lifetime;
        std::uint32_t node_sound;  // 0: no node
        std::int32_t node_handle;
        bool released;
        bool started;
    };
    // The lifetime must exceed 10. A node already playing 3954 with a live handle is kept, while a
    // handle of -1 or a different sound id is released and 3954 is started anew.
    const Case cases[] = {
        {"short lifetime", 10, 0, 0, false, false},
        {"no node yet", 11, 0, 0, false, true},
        {"already playing", 11, 3954, 7, false, false},
        {"its sound ended", 11, 3954, -1, true, true},
        {"another sound", 11, 3904, 7, true, true},
    };
    // With no target only the sound handling and the modifiers run.
    put_u32(element + el::target, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        played.clear();
        put_u16(element + el::lifetime, static_cast<std::uint16_t>(c.lifetime));
        // Without a node the slot is cleared, so the seeker has to create one.
        if (c.node_sound != 0) put_sound_node(0x80530000, c.node_sound, c.node_handle);
        else put_u32(element + el::loop_sound, 0);
        call(game::fx_steer_seeker, {element});
        EXPECT_EQ(count("release sound"), c.released ? 1u : 0u);
        if (c.started) {
            expect_loop_sound(3954);
        } else {
            EXPECT_TRUE(played.empty());
        }
    }
}

}  // namespace
}  // namespace fx_steering_test
