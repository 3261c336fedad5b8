// A camera's scene passes in their order with their conditions, the far-depth rectangle,
// and the lens flares of the lights the camera sees.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

using Cmd = testkit::DisplayListCommand;

// The world is a0 of most passes and the player and list records of theirs; the camera is the
// second argument of the two-argument passes.
constexpr std::uint32_t passes_camera = 0x80400000;
constexpr std::uint32_t passes_world = 0x8013DC70;
constexpr std::uint32_t passes_player = 0x80164770;
constexpr std::uint32_t passes_list = 0x8015B168;

// a1 is 0 for routines recorded with one argument.
struct ScenePassCall {
    std::string name;
    std::uint32_t a0, a1;
    bool operator==(const ScenePassCall&) const = default;
};

// Lets gtest print a failing call by name with hex arguments.
std::ostream& operator<<(std::ostream& out, const ScenePassCall& c) {
    return out << c.name << std::hex << "(" << c.a0 << ", " << c.a1 << ")";
}

class ScenePassesTest : public testkit::GameTest {
protected:
    // The pass routines are faked and recorded, so the tests see only view_draw_scene's own order,
    // arguments and list commands.
    void SetUp() override {
        GameTest::SetUp();
        list.emplace(capture_display_list());
        record(game::scene_draw_world, "world");
        record(game::players_run_view_routines, "players_a");
        record(game::view_draw_player_bodies, "players_b");
        record(game::scene_draw_objects, "objects");
        record(game::draw3d_mark_draw_all, "list_a");
        record(game::objpool_draw, "placed");
        record(game::scene_draw_sorted_models, "sorted");
        record(game::view_draw_immediate, "weather", 1);
        record(game::view_water_draw, "water", 1);
        record(game::layer_pass_draw, "layers");
        record(game::scene_draw_fx, "fx");
        record(game::draw3d_trail_draw_all, "list_b");
        record(game::view_draw_flares, "flares", 1);
        record(game::view_draw_player_submodels, "players_c");
        record(game::gfx_set_rendermode, "rendermode", 1);
        fake(game::float_helper_1257, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, window_open); });
        fake(game::game_mode_is_one, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, mode_one); });
        // Left 10, top 20, 100 × 50; the far-depth rectangle runs from 10, 20 to 110, 70.
        put_f32(passes_camera + 0x2A4, 10.0f);
        put_f32(passes_camera + 0x2A8, 20.0f);
        put_f32(passes_camera + 0x29C, 100.0f);
        put_f32(passes_camera + 0x2A0, 50.0f);
        for (std::uint32_t k = 0; k < 4; ++k) put_f32(0x800FB59C + 4 * k, 2147483648.0f);
    }

    // Records the call with its first `args` arguments (the others as 0).
    void record(MipsFunction function, const char* name, unsigned args = 2) {
        fake(function, [this, name, args](std::uint8_t*, MipsContext* c) {
            calls.push_back({name, vexo::arg_u32(c, 0), args > 1 ? vexo::arg_u32(c, 1) : 0});
        });
    }

    std::optional<testkit::DisplayListCapture> list;
    std::vector<ScenePassCall> calls;
    int window_open = 0;
    int mode_one = 0;
};

// mode_one with world +0x1D160 set to 1 gives the full order, including weather and the list
// commands after the passes.
TEST_F(ScenePassesTest, EveryPassInOrderWithTheFarDepthRectangleLast) {
    mode_one = 1;
    put_u32(passes_world + 0x1D160, 1);
    put_u32(0x801659C8, 0x1000);
    call(game::view_draw_scene, {passes_camera, passes_world});

    const std::uint32_t c = passes_camera;
    EXPECT_EQ(calls, (std::vector<ScenePassCall>{{"world", passes_world, c},
                                            {"players_a", passes_player, c},
                                            {"players_b", passes_player, c},
                                            {"objects", passes_world, c},
                                            {"list_a", passes_list, c},
                                            {"placed", passes_world + 0x12038, c},
                                            {"sorted", passes_world, c},
                                            {"weather", c, 0},
                                            {"water", c, 0},
                                            {"layers", c + 0x558, c},
                                            {"fx", passes_world, c},
                                            {"list_b", passes_list, c},
                                            {"flares", c, 0},
                                            {"players_c", passes_player, c},
                                            {"rendermode", 0x16, 0}}));
    // The last command packs right 110 and bottom 70, then left 10 and top 20, each shifted left
    // by two and placed at bits 14 and 2.
    EXPECT_EQ(list->commands(), (std::vector<Cmd>{{0xE7000000, 0},
                                                  {0xE3000A01, 0},
                                                  {0xF9000000, 0xFFFFFFFF},
                                                  {0xEE000000, 0xFFFFFFFF},
                                                  {0xE2001D00, 4},
                                                  {0xF6000000 | 110 << 14 | 70 << 2, 10 << 14 | 20 << 2}}));
}

// Compared with the first test, this drops players_a, placed, weather, players_c, the rendermode
// call and all list commands.
TEST_F(ScenePassesTest, OpenWindowMultiPlayerAndNoWeatherLeaveOnlyTheUnconditionalPasses) {
    window_open = 1;
    mode_one = 1;
    put_u32(0x801659C0, 2);
    call(game::view_draw_scene, {passes_camera, passes_world});

    std::vector<std::string> names;
    for (const ScenePassCall& p : calls) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"world", "players_b", "objects", "list_a", "sorted", "water", "layers",
                                               "fx", "list_b", "flares"}));
    EXPECT_TRUE(list->commands().empty());
}

// With the window closed placed comes back, while players_a, players_b, weather, players_c and
// rendermode stay out.
TEST_F(ScenePassesTest, ClosedWindowInMultiPlayerSkipsOnlyTheFirstPlayerPass) {
    put_u32(0x801659C0, 2);
    call(game::view_draw_scene, {passes_camera, passes_world});

    std::vector<std::string> names;
    for (const ScenePassCall& p : calls) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"world", "objects", "list_a", "placed", "sorted", "water", "layers", "fx",
                                               "list_b", "flares"}));
}

// The camera, three floats passed bitwise in a1 to a3, and two stack words.
struct FlareCall {
    std::uint32_t camera;
    float x, y, intensity;
    std::uint32_t variant, extra;
    bool operator==(const FlareCall&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FlareCall& f) {
    return out << std::hex << f.camera << std::dec << " (" << f.x << ", " << f.y << ") " << f.intensity << " "
               << f.variant << " " << f.extra;
}

// The base set-up fakes view_draw_flares; restoring the fakes and re-recording only begin and
// rendermode lets it run while hud_draw_lens_flare is captured.
class ViewFlaresTest : public ScenePassesTest {
protected:
    static constexpr std::uint32_t lights = 0x80500000;
    static constexpr std::uint32_t descriptors = 0x80510000;

    void SetUp() override {
        ScenePassesTest::SetUp();
        restore_fakes();
        record(game::gfx2d_begin, "begin", 1);
        record(game::gfx_set_rendermode, "rendermode", 1);
        fake(game::hud_draw_lens_flare, [this](std::uint8_t* ram, MipsContext* c) {
            flares.push_back({vexo::arg_u32(c, 0), std::bit_cast<float>(vexo::arg_u32(c, 1)),
                              std::bit_cast<float>(vexo::arg_u32(c, 2)), std::bit_cast<float>(vexo::arg_u32(c, 3)),
                              vexo::stack_arg_u32(ram, c, 0), vexo::stack_arg_u32(ram, c, 1)});
        });
        put_u32(0x801149E0, 320);
        // Half of 241 is taken as 120, so y = 120 − y × 120 gives 150 for −0.25 and 0 for 1.0, and
        // x = 160 + x × 160 gives 240 and 0.
        put_u32(0x801149E4, 241);  // odd: the half is truncated
        put_f32(0x800FA384, 1.0f);
        put_f64(0x800FB7C8, 0.5);
        put_u32(passes_camera + 0x08, 2);  // visibility bit 0x20
        // Stepping 20 bytes sets the diagonal of a 4 × 4 float matrix at +0x1E0, so light
        // positions reach the screen step unchanged.
        for (std::uint32_t i = 0; i < 4; ++i) put_f32(passes_camera + 0x1E0 + 20 * i, 1.0f);  // identity
    }

    // A light seen by the cameras of `cameras`, casting a flare when its descriptor says so.
    void add_light(std::uint32_t i, std::uint32_t cameras, bool casts, float x, float y, float brightness) {
        // Lights lie 0x200 bytes apart: +0x5C is the camera mask tested against 0x20, +0x120
        // points to the descriptor word, +0x08 and +0x0C hold x and y, +0x1A0 the brightness.
        const std::uint32_t g = lights + 0x200 * i;
        put_u32(g + 0x5C, cameras);
        put_u32(g + 0x120, descriptors + 4 * i);
        put_u32(descriptors + 4 * i, casts ? 0x00080001 : 0x00070001);
        put_f32(g + 0x08, x);
        put_f32(g + 0x0C, y);
        put_f32(g + 0x1A0, brightness);
        put_u32(i == 0 ? 0x8014FC4C : lights + 0x200 * (i - 1) + 0x200, g);
    }

    std::vector<FlareCall> flares;
};

// Lights 0 (mask 0x20) and 3 (0xFF) flare; light 1's 0x10 misses the camera's bit and light 2's
// descriptor casts none. Intensities 1.0 and 2.0 are half the brightnesses 2.0 and 4.0.
TEST_F(ViewFlaresTest, SeenFlareCastingLightsAreProjectedToTheScreen) {
    add_light(0, 0x20, true, 0.5f, -0.25f, 2.0f);
    add_light(1, 0x10, true, 0.0f, 0.0f, 1.0f);   // another camera's
    add_light(2, 0x21, false, 0.0f, 0.0f, 1.0f);  // casts none
    add_light(3, 0xFF, true, -1.0f, 1.0f, 4.0f);
    call(game::view_draw_flares, {passes_camera});

    // One begin with 100 and one rendermode 0x1A serve both flares.
    EXPECT_EQ(calls, (std::vector<ScenePassCall>{{"begin", 100, 0}, {"rendermode", 0x1A, 0}}));
    EXPECT_EQ(list->commands(), (std::vector<Cmd>{{0xE3001201, 0x00002000}}));
    EXPECT_EQ(flares, (std::vector<FlareCall>{{passes_camera, 240.0f, 150.0f, 1.0f, 0, 0},
                                              {passes_camera, 0.0f, 0.0f, 2.0f, 0, 0}}));
}

}  // namespace
