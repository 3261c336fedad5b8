#pragma once
// An effect element with its definition entry, motion and wobble tables, a target, and the
// math routines' constants, for the steering tests. The trigonometry runs on the host (its
// tables come with the cartridge); calls to the modifiers and sounds can be counted.

#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fx_fixture.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace fx_steering_test {

namespace el = game::effect::element;

struct SteerVec {
    float x, y, z;
};

class SteeringTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t element = 0x80500000;
    static constexpr std::uint32_t entry = 0x80510000;
    static constexpr std::uint32_t motion = 0x80510100;
    static constexpr std::uint32_t wobble_table = 0x80510200;
    static constexpr std::uint32_t target = 0x80520000;
    static constexpr std::uint32_t frame_time = 0x80104E78;

    void SetUp() override {
        GameTest::SetUp();
        math_constants();
        put_f32(frame_time, 1.0f);
        put_u8(element, 2);
        put_u32(element + el::definition, entry);
        put_u32(entry + 0x2C, wobble_table);
        put_u32(entry + 0x30, motion);
        put_f32(0x800FA694, 1.0f);  // wobble: full ramp, side scales
        put_f32(0x800FA698, 1.0f);
        put_f32(0x800FA69C, 1.0f);
        auto host = [](float (*f)(float)) {
            return [f](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, f(vexo::fpr_f32(c, 12))); };
        };
        fake(game::sinf, host([](float x) { return std::sin(x); }));
        fake(game::cosf, host([](float x) { return std::cos(x); }));
        fake(game::math_trig_table, host([](float x) { return std::acos(std::fmax(-1.0f, std::fmin(1.0f, x))); }));
    }

    void put_vec(std::uint32_t at, SteerVec v) {
        put_f32(at, v.x);
        put_f32(at + 4, v.y);
        put_f32(at + 8, v.z);
    }
    SteerVec vec_at(std::uint32_t at) const { return {f32_at(at), f32_at(at + 4), f32_at(at + 8)}; }

    void put_short_float(std::uint32_t at, float value) {
        put_u16(at, behaviour_test::short_float(value));
    }
    void motion_table(float acceleration, float speed_limit) {
        put_short_float(motion + 0x10, acceleration);
        put_short_float(motion + 0x12, speed_limit);
    }

    void place(SteerVec position, SteerVec direction, SteerVec velocity) {
        put_vec(element + el::position, position);
        put_vec(element + el::direction, direction);
        put_vec(element + el::velocity, velocity);
    }

    // Replaces `function` by a fake that counts its calls under `name`.
    void count_calls(MipsFunction function, const std::string& name, std::int32_t result = 0) {
        fake(function, [this, name, result](std::uint8_t* r, MipsContext* c) {
            std::vector<std::uint32_t> args;
            for (unsigned i = 0; i < 4; ++i) args.push_back(vexo::arg_u32(c, i));
            args.push_back(vexo::stack_arg_u32(r, c, 0));
            calls[name].push_back(args);
            vexo::return_s32(c, result);
        });
    }
    std::size_t count(const std::string& name) const {
        const auto it = calls.find(name);
        return it == calls.end() ? 0 : it->second.size();
    }
    void count_modifiers() {
        count_calls(game::fx_element_accelerate, "accelerate");
        count_calls(game::fx_element_wobble, "wobble");
    }

    // Sounds run through the game's sound list and request functions to a stand-in server
    // that writes down the ids it plays and the handles it stops.
    void sounds_to_server() {
        fake(game::snd_server_main, [this](std::uint8_t*, MipsContext* c) {
            played.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
            vexo::return_s32(c, static_cast<std::int32_t>(100 + played.size()));
        });
        fake(game::snd_server_stop_handle, [this](std::uint8_t*, MipsContext* c) {
            stopped.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
            vexo::return_s32(c, 1);
        });
        count_calls(game::fx_helper_a, "release sound");
        call(game::snd_list_init, {sound_list, 0x80138AB0, 15});
    }
    void put_sound_node(std::uint32_t node, std::uint32_t sound_id, std::int32_t handle) {
        put_u32(element + el::loop_sound, node);
        put_u32(node + 0x0C, sound_id);
        put_u32(node + 0x08, static_cast<std::uint32_t>(handle));
    }
    // The element's looping sound node plays `sound_id` and follows the element.
    void expect_loop_sound(std::int32_t sound_id) {
        const std::uint32_t node = u32_at(element + el::loop_sound);
        ASSERT_NE(node, 0u);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(node + 0x0C)), sound_id);
        EXPECT_EQ(u32_at(node + 0x1C), element + el::position);
        EXPECT_EQ(played, std::vector<std::int32_t>{sound_id});
    }

    static constexpr std::uint32_t sound_list = 0x80138A80;
    std::map<std::string, std::vector<std::vector<std::uint32_t>>> calls;
    std::vector<std::int32_t> played;
    std::vector<std::int32_t> stopped;

private:
    // Natural values for the quaternion routines' cartridge constants.
    void math_constants() {
        put_f32(0x800FA2C0, 1.0f);      // direction to quaternion: no-rotation w
        put_f32(0x800FA2C4, 1.0f);      // unit length
        put_f32(0x800FA2C8, 0.99999f);  // along -z / +z limits
        put_f32(0x800FA2CC, 0.99999f);
        put_f32(0x800FA2D0, 1.0f);  // axis length
        put_f32(0x800FA2D4, 0.5f);  // half angle
        put_f32(0x800FA3D4, 1.0f);  // normalised length
        put_f32(0x800FA3D8, 1.0f);  // matrix corner
        put_f32(0x800FA278, 0.99999f);  // interpolation: linear above this cosine
        put_f32(0x800FA27C, 1.0f);
        put_f32(0x800FA280, 1.0f);
    }
};

// The forward axis +z turned toward `goal` by `share` of the angle between them, in their plane.
inline SteerVec turned_from_forward(SteerVec goal, float share) {
    const float n = std::sqrt(goal.x * goal.x + goal.y * goal.y + goal.z * goal.z);
    const float angle = std::acos(goal.z / n);
    const float side = std::sqrt(goal.x * goal.x + goal.y * goal.y);
    const float s = std::sin(angle * share);
    return {goal.x / side * s, goal.y / side * s, std::cos(angle * share)};
}

inline void expect_vec_near(SteerVec actual, SteerVec expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace fx_steering_test
