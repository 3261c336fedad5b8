// One player record run by the frame driver for a few hundred frames in a synthetic level:
// the state table names the rest, walk, jump and airborne routines, a scripted controller
// fills the input block, and mouse motion given to the port reaches look control through
// the hook the game start installs. The player stands, walks, turns by stick and by mouse,
// jumps and lands.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../../world/large_records.hpp"
#include "aim.hpp"
#include "aim_hooks.hpp"
#include "player_fixture.hpp"
#include "runtime_callbacks.hpp"
#include "vexo/native_args.hpp"

namespace player_test {
namespace {

namespace big = game::bigrec;

constexpr float road_frame_time = 1.0f / 30.0f;
constexpr float road_gravity = 30.0f;
constexpr std::uint32_t road_state_table = 0x8010A65C;
constexpr std::uint32_t road_state_flags = 0x80730000;  // one flags word per state
constexpr std::uint32_t road_rest_routine = 0x002D126C;
constexpr std::uint32_t road_walk_routine = 0x002D1490;
constexpr std::uint32_t road_jump_routine = 0x002D18E4;
constexpr std::uint32_t road_airborne_routine = 0x002D1A08;

// What the scripted controller holds in one frame.
struct Pad {
    float forward = 0.0f;
    float turn = 0.0f;
    std::uint32_t held = 0;
    std::uint32_t pressed = 0;
};

class PlayerRoadTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The game start lays out the memory it maps, so the level is built after it.
        varkon::on_game_init(rdram, &ctx);
        place_record();
        put_f32(0x80104E78, road_frame_time);
        put_u8(0x80124ECE, 1);            // the match runs
        put_u8(sel + 0x20, 0xFF);         // no control-settings entry
        put_u16(record + big::lives, 1);  // the record moves
        put_u8(record + big::char_type, 3);
        put_f32(record + big::speed_factor, 1.0f);
        put_f32(record + 0x44 + 4, 1.0f);  // level ground under the record
        put_u32(record + big::move_flags, 1);
        put_u32(record + big::ground_contact, 1);

        state(2, road_rest_routine);
        state(3, road_walk_routine);
        state(5, road_jump_routine);
        state(6, road_airborne_routine);

        put_u32(type + 0x18, 0x4);      // the character may jump
        put_f32(type + 0x24, 6.0f);     // jump speed
        put_f32(type + 0x190, 100.0f);  // no landing in this test is a hurting fall
        put_f32(0x800FDB88, 1.0f);
        put_f32(0x800FDBA0, -1.0f);  // landing sound below this fall speed
        put_f32(0x800FDBF8, 1.0f);

        put_f32(0x800FA40C, 99.0f);  // no rate here makes an approach jump to its target
        // Look: the standing block and the look constants.
        const float look_block[] = {1.0f, 6.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        for (std::uint32_t i = 0; i < 6; ++i) put_f32(0x8010A530 + 4 * i, look_block[i]);
        put_f32(0x800FDC58, 1.0f);
        put_f32(0x800FDC64, 1.0f);
        put_f32(0x800FDC78, 0.5f);
        put_f32(0x800FDC80, 1.0f);
        put_f32(0x800FDC84, 1.0f);
        put_f32(0x800FDC88, 1.0f);
        put_f32(0x800FDC8C, 1.0f);
        put_f32(0x800FDC90, 1.0f);
        put_f32(0x800FDC94, 1.0f);
        // Walking: accelerate 6 a step up to 3, decay 6 a step.
        const float walk_block[] = {6.0f, 3.0f, 6.0f, 6.0f, 3.0f, 6.0f, 0.0f, 6.0f};
        for (std::uint32_t i = 0; i < 8; ++i) put_f32(0x8010A47C + 4 * i, walk_block[i]);
        put_f64(0x800FDC98, 1.0);
        put_f64(0x800FDCA8, 1.0);
        put_f32(0x800FDCB0, 1.5707964f);
        // Jumping: state 5 from the ground, the rise held for 0.2 s.
        put_f64(0x800FDC18, 0.5);
        put_f32(0x800FDC20, 0.5f);
        put_f32(0x800FDEA0, 1.0f);
        put_f64(0x800FDEA8, 0.2);

        // The level's mover: flat ground at height 0 under gravity.
        fake(game::s0_float_1237, [this](std::uint8_t*, MipsContext* c) {
            const float vy = f32_at(record + big::vel + 4);
            float y = std::bit_cast<float>(vexo::arg_u32(c, 2)) + vy * road_frame_time;
            put_u32(record + big::pos, vexo::arg_u32(c, 1));
            put_u32(record + big::pos + 8, vexo::arg_u32(c, 3));
            std::uint32_t flags = u32_at(record + big::move_flags) & ~7u;
            if (y <= 0.0f) {
                y = 0.0f;
                put_f32(record + big::vel + 4, 0.0f);
                flags |= 1;
            } else {
                put_f32(record + big::vel + 4, vy - road_gravity * road_frame_time);
            }
            put_f32(record + big::pos + 4, y);
            put_u32(record + big::move_flags, flags);
            vexo::return_s32(c, 0);
        });
        // The library's sine and cosine read their tables from cartridge data.
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        fake(game::ctl_map_input, [this](std::uint8_t*, MipsContext*) {
            put_f32(record + big::forward_input, pad_now.forward);
            put_f32(record + big::turn_input, pad_now.turn);
            put_u32(record + big::buttons_held, pad_now.held);
            put_u32(record + big::buttons_new, pad_now.pressed);
        });
        stub("objb_track_node", game::objb_track_node, 2);
        stub("view_frame_draw", game::view_frame_draw, 2);
        stub_road_callees();
        stub("path_nearest_node", game::path_nearest_node, 2);
    }
    void TearDown() override {
        varkon::set_mouse_aim_hook(nullptr);
        PlayerTest::TearDown();
    }
    void state(std::uint32_t s, std::uint32_t routine) {
        put_u32(road_state_table + 24 * s + 4, routine);
        put_u32(road_state_table + 24 * s + 8, road_state_flags + 4 * s);
    }
    // Runs frames [from, to) with the pad, answering the states entered on the way.
    void run(int from, int to, const Pad& p, float mouse_x = 0.0f) {
        for (int frame = from; frame < to; ++frame) {
            pad_now = p;
            if (mouse_x != 0.0f) varkon::add_mouse_delta(mouse_x, 0.0f);
            call(game::player_frame_driver, {big::holder});
            const std::uint32_t s = u32_at(record + big::player_state);
            if (states.empty() || states.back() != s) states.push_back(s);
            highest = std::max(highest, f32_at(record + big::pos + 4));
        }
    }
    float heading() const { return f32_at(record + big::heading); }
    float distance() const { return std::hypot(f32_at(record + big::pos), f32_at(record + big::pos + 8)); }

    Pad pad_now;
    std::vector<std::uint32_t> states;
    float highest = 0.0f;
};

TEST_F(PlayerRoadTest, StandsWalksTurnsJumpsAndLands) {
    run(0, 30, {});
    EXPECT_EQ(states, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(distance(), 0.0f);
    EXPECT_EQ(u32_at(record + big::sub_mode), 1u) << "standing";

    run(30, 90, {.forward = 1.0f});
    EXPECT_EQ(states.back(), 3u);
    EXPECT_FLOAT_EQ(f32_at(record + big::forward_speed), 3.0f) << "walking at the cap";
    const float walked = distance();
    EXPECT_GT(walked, 1.0f);
    EXPECT_EQ(heading(), 0.0f);

    const float x0 = f32_at(record + big::pos), z0 = f32_at(record + big::pos + 8);
    run(90, 120, {.forward = 1.0f, .turn = 0.1f});
    const float after_stick = heading();
    EXPECT_GT(after_stick, 0.3f) << "the stick turns the heading";
    EXPECT_GT(std::hypot(f32_at(record + big::pos) - x0, f32_at(record + big::pos + 8) - z0), 2.0f)
        << "while walking on";

    run(120, 150, {}, 20.0f);
    EXPECT_NEAR(heading() - after_stick, 30 * 20.0f * varkon::aim_radians_per_unit, 1e-3f) << "the mouse turns it";

    run(150, 200, {});
    EXPECT_EQ(states.back(), 2u) << "speeds decayed to 0 and the walk ended";
    EXPECT_EQ(f32_at(record + big::forward_speed), 0.0f);
    const float stood = distance();

    run(200, 201, {.held = 0x10, .pressed = 0x10});
    run(201, 206, {.held = 0x10});
    run(206, 300, {});
    EXPECT_GT(highest, 0.5f) << "the jump left the ground";
    EXPECT_EQ(f32_at(record + big::pos + 4), 0.0f) << "and landed";
    EXPECT_EQ(distance(), stood);
    EXPECT_EQ(states, (std::vector<std::uint32_t>{2, 3, 2, 5, 6, 2}));
}

}  // namespace
}  // namespace player_test
