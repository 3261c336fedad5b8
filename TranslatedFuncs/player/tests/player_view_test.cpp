// A player's view: the chain camera with its end and its next object, the eye view's
// lowest height, the orbit buttons, and the aim ray that runs with or without a view.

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

namespace player_view_test {
namespace {

constexpr std::uint32_t record = 0x80300000;
constexpr std::uint32_t view = 0x80320000;
constexpr std::uint32_t chained = 0x80330000;
constexpr std::uint32_t chained_type = 0x80331000;
constexpr std::uint32_t next_object = 0x80340000;
constexpr std::uint32_t next_type = 0x80341000;

// Holds one call of view_pose_set: the view and mode arguments, the third and fourth register
// arguments as floats, and the thirteen stack words both raw and as floats.
struct Camera {
    std::uint32_t view, mode;
    float a2, a3;
    std::vector<float> stack;  // the thirteen stack words as floats
    std::vector<std::uint32_t> words;
};

class PlayerViewTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Records every view_pose_set call so the tests can count cameras and read their
        // arguments.
        fake(game::view_pose_set, [this](std::uint8_t* ram, MipsContext* c) {
            Camera cam{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), std::bit_cast<float>(vexo::arg_u32(c, 2)),
                       std::bit_cast<float>(vexo::arg_u32(c, 3)), {}, {}};
            for (unsigned n = 0; n < 13; ++n) {
                const std::uint32_t w = vexo::stack_arg_u32(ram, c, n);
                cam.words.push_back(w);
                cam.stack.push_back(std::bit_cast<float>(w));
            }
            cameras.push_back(cam);
        });
        // log_call names each call with a suffix of 1 when its first argument is the record and 0
        // otherwise, so "draw0" means view_camera_update received something other than the record.
        log_call(game::view_camera_update, "draw");
        log_call(game::aim_marker_update, "aim");
        log_call(game::bigrec_free_attached, "release");
        fake(game::input_rumble_resume, [this](std::uint8_t*, MipsContext*) { calls.push_back("rumble"); });
        log_call(game::bigrec_snd_loop_c, "sound");
        // Keeps the first argument of each res_set_sync_frames call, in order.
        fake(game::res_set_sync_frames, [this](std::uint8_t*, MipsContext* c) { sync.push_back(vexo::arg_u32(c, 0)); });
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        // Writes its arguments to the address in the first argument, adding 1.0 to the float, so
        // an eye y of 4.0 reads 5.0 afterwards.
        fake(game::list_call_each, [](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t q = vexo::arg_u32(c, 0);
            vexo::store_u32(ram, q, vexo::arg_u32(c, 1));
            vexo::store_f32(ram, q + 4, std::bit_cast<float>(vexo::arg_u32(c, 2)) + 1.0f);
            vexo::store_u32(ram, q + 8, vexo::arg_u32(c, 3));
        });
        // The view pointer at +0x6DC selects whether a camera is drawn; clearing it leaves only
        // the aim ray.
        put_u32(record + 0x6DC, view);
        // Frame time 0.25: one frame takes a chain timer of 0.5 down to 0.25.
        put_f32(0x80104E78, 0.25f);
        put_f32(0x800FDAB8, 0.75f);  // lowest eye height
        put_f32(0x800FDAC0, 0.5f);   // orbit turns
        put_f32(0x800FDAC4, 0.125f);
        put_f64(0x800FDAC8, 10.0);   // orbit zooms
        put_f64(0x800FDAD0, 20.0);
        // Orbit angle and distance kept in memory between calls, starting at 1.0 and 100.
        put_f32(0x8010A9D0, 1.0f);
        put_f32(0x8010A9D4, 100.0f);
    }

    void log_call(MipsFunction f, const char* name) {
        fake(f, [this, name](std::uint8_t*, MipsContext* c) { calls.push_back(name + std::to_string(vexo::arg_u32(c, 0) == record)); });
    }

    std::vector<Camera> cameras;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> sync;
};

// With no view no camera is set, only the aim ray runs on the record, and the chain timer at
// +0xECC stays 1.0.
TEST_F(PlayerViewTest, WithoutAViewOnlyTheAimRayRuns) {
    put_u32(record + 0x6DC, 0);
    put_u32(record + 0x6D0, 1);
    put_f32(record + 0xECC, 1.0f);
    call(game::view_frame_draw, {record, record});
    EXPECT_TRUE(cameras.empty());
    EXPECT_EQ(calls, std::vector<std::string>{"aim1"});
    EXPECT_FLOAT_EQ(f32_at(record + 0xECC), 1.0f);
}

TEST_F(PlayerViewTest, TheEyeHeightNeverDropsBelowItsFloor) {
    put_u32(record + 0x6D0, 1);
    put_f32(record + 0x08, 3.0f);
    put_f32(record + 0x0C, 4.0f);
    put_f32(record + 0xDE8, 0.5f);
    put_f32(record + 0xDEC, 2.0f);
    put_f32(record + 0xE94, 1.0f);
    struct Case {
        float lowering, second;
        float height;
    };
    // The height is 2.0 + 1.0 minus both lowerings: 3.0 - 0.5 gives 2.5, while 3.0 - 2.75 = 0.25
    // falls under the 0.75 floor and is raised to it.
    for (const Case& k : {Case{0.5f, 0.0f, 2.5f}, Case{2.5f, 0.25f, 0.75f}, Case{100.0f, 100.0f, 0.75f}}) {
        cameras.clear();
        put_f32(record + 0xDC4, k.lowering);
        put_f32(record + 0xDCC, k.second);
        call(game::view_frame_draw, {record, record});
        ASSERT_EQ(cameras.size(), 1u);
        EXPECT_EQ(cameras[0].mode, 0u);
        EXPECT_FLOAT_EQ(cameras[0].stack[5], k.height) << k.lowering;
        EXPECT_FLOAT_EQ(cameras[0].stack[2], 3.5f);  // the eye point's x plus the eye offset
        EXPECT_FLOAT_EQ(cameras[0].stack[3], 5.0f);  // the eye point as list_call_each left it
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"draw0", "aim1", "draw0", "aim1", "draw0", "aim1"}));
}

TEST_F(PlayerViewTest, OrbitButtonsTurnFirstAndAFrameThatTurnsDoesNotZoom) {
    put_u32(record + 0x6D0, 2);
    put_f32(record + 0x6C, 0.25f);
    struct Case {
        std::uint32_t buttons;
        float angle, distance;
    };
    // State carries over between cases: both turn buttons give 1.0 + 0.5 = 1.5 with no zoom, then
    // 1.5 - 0.125 = 1.375, then both zooms give 100 - 10 = 90, then 90 + 20 = 110.
    const Case cases[] = {
        {0x200 | 0x100 | 0x800, 1.5f, 100.0f},
        {0x100 | 0x400, 1.375f, 100.0f},
        {0x800 | 0x400, 1.375f, 90.0f},
        {0x400, 1.375f, 110.0f},
    };
    for (const Case& k : cases) {
        cameras.clear();
        put_u32(record + 0xD4C, k.buttons);
        call(game::view_frame_draw, {record, record});
        EXPECT_FLOAT_EQ(f32_at(0x8010A9D0), k.angle) << std::hex << k.buttons;
        EXPECT_FLOAT_EQ(f32_at(0x8010A9D4), k.distance) << std::hex << k.buttons;
        ASSERT_EQ(cameras.size(), 1u);
        EXPECT_EQ(cameras[0].mode, 1u);
        // The camera angle adds the record heading of 0.25 to the orbit angle, and stack word 2 is
        // the distance times its sine.
        EXPECT_FLOAT_EQ(cameras[0].a2, k.angle + 0.25f);
        EXPECT_FLOAT_EQ(cameras[0].stack[2], k.distance * std::sin(k.angle + 0.25f));
    }
}

// Eye mode with a chained object at +0xED0, whose type sits at +0x18, and a chain timer of 0.5 at
// +0xECC.
class PlayerViewChainTest : public PlayerViewTest {
protected:
    void SetUp() override {
        PlayerViewTest::SetUp();
        put_u32(record + 0x6D0, 1);
        put_u32(record + 0xED0, chained);
        put_u32(chained + 0x18, chained_type);
        put_f32(chained + 0x8, 7.0f);
        put_f32(chained_type + 0x1C, 1.0f);
        put_f32(0x800FDAB0, 2.0f);
        put_f32(0x800FDAB4, 3.0f);
        put_f32(record + 0xECC, 0.5f);
    }
};

// The first call takes the timer to 0.25 and films the chained object at x 7.0; the second reaches
// zero and, with no next id, clears the chain and its flags, then releases, sounds, resumes rumble
// and draws the eye view.
TEST_F(PlayerViewChainTest, AChainObjectWithoutANextIdEndsTheChainAfterItsOwnDuration) {
    put_u32(chained_type + 0x28, 0xFFFFFFFF);
    put_u32(record + 0x15DC, 1);
    // A next id of all ones must not start a lookup.
    fake(game::world_find_obj_by_id, [](std::uint8_t*, MipsContext*) { ADD_FAILURE() << "no next object"; });

    call(game::view_frame_draw, {record, record});
    EXPECT_FLOAT_EQ(f32_at(record + 0xECC), 0.25f);
    EXPECT_EQ(u32_at(record + 0xED0), chained);
    EXPECT_EQ(u32_at(0x80114974), 1u);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].mode, 1u);
    EXPECT_FLOAT_EQ(cameras[0].a3, 2.0f);
    EXPECT_FLOAT_EQ(cameras[0].stack[2], 7.0f);

    calls.clear();
    call(game::view_frame_draw, {record, record});
    EXPECT_EQ(u32_at(record + 0xED0), 0u);
    EXPECT_EQ(u32_at(0x80114974), 0u);
    EXPECT_EQ(u32_at(record + 0x15DC), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"release1", "sound1", "rumble", "draw0", "aim1"}));
    EXPECT_EQ(sync, (std::vector<std::uint32_t>{2, 2, 3}));
}

// With next id 44 the timer reaches zero, the lookup returns next_object through its first stack
// argument, and the chain moves on with the timer at 4.5.
TEST_F(PlayerViewChainTest, TheNextObjectOfTheChainRestartsTheTimerFromItsDuration) {
    put_u32(chained_type + 0x28, 44);
    put_f32(record + 0xECC, 0.25f);
    put_u32(next_object + 0x18, next_type);
    put_f32(next_type + 0x2C, 1.5f);
    fake(game::world_find_obj_by_id, [](std::uint8_t* ram, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
        EXPECT_EQ(vexo::arg_u32(c, 1), 0x66Au);
        EXPECT_EQ(vexo::arg_u32(c, 2), 0xFu);
        EXPECT_EQ(vexo::arg_u32(c, 3), 44u);
        vexo::store_u32(ram, vexo::stack_arg_u32(ram, c, 0), next_object);
    });
    call(game::view_frame_draw, {record, record});
    EXPECT_EQ(u32_at(record + 0xED0), next_object);
    EXPECT_FLOAT_EQ(f32_at(record + 0xECC), 4.5f);
    EXPECT_EQ(u32_at(0x80114974), 1u);
}

}  // namespace
}  // namespace player_view_test
