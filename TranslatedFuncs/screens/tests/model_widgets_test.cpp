// The turning-model widgets: the angles wrap once per full turn, the environment colour follows
// the widget's opacity within its level and is overridden only around the model's draw, a model
// the library lacks still fills the area, and consecutive frames write alternate matrices.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/results_screen_records.hpp"
#include "vexo/native_args.hpp"

namespace model_widgets_test {
namespace {

namespace rs = game::results_screen;
namespace ob = game::uiobj;

// Exercises the viewport widget and the fixed-model widget by calling their handlers with
// messages. Message 1 sets a viewport up from a three-word block: model id, speed, and a word
// copied into local data. Message 5 with a time step advances its yaw and pitch, and message 7
// draws. Fakes replace the scene lookup, area fill and model draw. The draw fake records the
// matrix argument and the override flag as it stood during the draw, so tests check the matrix
// chosen each frame and that the flag is cleared afterwards.
constexpr std::uint32_t viewport_handler = 0x00439A20;
// Handler of a widget built with no parameters; its draws use fixed_model_matrices and model 3600.
constexpr std::uint32_t fixed_handler = 0x0043C270;
// Bit 0x10000 here selects the faster yaw rate and turns pitch on.
constexpr std::uint32_t active_bits = 0x801659C8;
// Either 0 or 1; picks which of two 64-byte matrices a draw uses.
constexpr std::uint32_t frame_parity = 0x80104E6C;
constexpr std::uint32_t words = 0x80400000;
constexpr std::uint32_t dt_word = 0x80400100;

constexpr float full_turn = 360.0f;
constexpr float level = 200.0f;

// One captured model draw: its second argument and the override word's value during that call.
struct Draw {
    std::uint32_t matrix;
    std::uint32_t override_on;
};

class ModelWidgetsTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_f32(0x800F7880, 10.0f);  // yaw rate
        put_f32(0x800F7884, 20.0f);  // fast yaw rate
        put_f32(0x800F7888, 5.0f);   // fast pitch rate
        put_f32(0x800F788C, full_turn);
        // Drawing at exactly this opacity leaves the override off; every other opacity in the
        // alpha test turns it on.
        put_f32(0x800F7890, 1.0f);  // opacity without override
        put_f32(0x800F7894, level);
        put_f32(0x800F79A0, level);
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        // Records each id asked and answers 3, or -1 when library_holds is false.
        fake(game::scene_find_id, [this](std::uint8_t*, MipsContext* c) {
            asked_ids.push_back(vexo::arg_u32(c, 1));
            vexo::return_s32(c, library_holds ? 3 : -1);
        });
        fake(game::scene_table58_entry, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x80410000); });
        fake(game::frame_fill_dl, [this](std::uint8_t*, MipsContext*) { ++fills; });
        fake(game::gfx_draw_model_set1, [this](std::uint8_t*, MipsContext* c) {
            draws.push_back({vexo::arg_u32(c, 1), u32_at(rs::model_env_override)});
        });
        for (MipsFunction f :
             {game::tex_set_palette_mode, game::view_setup_dl, game::gfx_state_clear, game::gfx_draw_model_pair,
              game::gfx2d_reset_state, game::obj_draw, game::obj_draw_children})
            fake(f, [](std::uint8_t*, MipsContext*) {});
    }

    // Sends message 1 with model id, speed and 77 in consecutive words; the test finds 77 again at
    // word_10 of local data.
    std::uint32_t viewport(std::uint32_t model, float speed) {
        const std::uint32_t obj = make(0);
        put_u32(words, model);
        put_f32(words + 4, speed);
        put_u32(words + 8, 77);
        call_at(viewport_handler, {obj, 1, words, 0});
        return obj;
    }
    std::uint32_t local(std::uint32_t obj) { return u32_at(obj + ob::local_data); }
    // Stores dt in its own word and passes that word's address with message 5.
    void tick(std::uint32_t obj, float dt) {
        put_f32(dt_word, dt);
        call_at(viewport_handler, {obj, 5, dt_word, 0});
    }

    bool library_holds = true;
    int fills = 0;
    std::vector<std::uint32_t> asked_ids;
    std::vector<Draw> draws;
};

// Each update adds rate × speed × dt and then takes off at most one full turn. A step of 800
// therefore leaves 440, and only the next update brings it down to 80.
TEST_F(ModelWidgetsTest, AnglesWrapByOneFullTurnPerUpdate) {
    const std::uint32_t obj = viewport(3702, 2.0f);
    EXPECT_EQ(u32_at(local(obj) + rs::viewport::word_10), 77u);
    put_f32(local(obj) + rs::viewport::yaw, 355.0f);
    tick(obj, 0.5f);  // 10 * 2 * 0.5 = 10 degrees
    EXPECT_FLOAT_EQ(f32_at(local(obj) + rs::viewport::yaw), 5.0f);
    EXPECT_FLOAT_EQ(f32_at(local(obj) + rs::viewport::pitch), 0.0f) << "no pitch without the fast bit";

    put_f32(local(obj) + rs::viewport::yaw, 0.0f);
    tick(obj, 40.0f);  // 800 degrees in one step
    EXPECT_FLOAT_EQ(f32_at(local(obj) + rs::viewport::yaw), 440.0f) << "a single turn is taken off";
    tick(obj, 0.0f);
    EXPECT_FLOAT_EQ(f32_at(local(obj) + rs::viewport::yaw), 80.0f);

    // With the fast bit, yaw becomes 0 + 20 × 2 × 1 = 40. Pitch becomes 359 + 5 × 2 × 1 = 369 and
    // wraps to 9, so pitch is scaled by the speed too.
    put_u32(active_bits, 0x10000);
    put_f32(local(obj) + rs::viewport::yaw, 0.0f);
    put_f32(local(obj) + rs::viewport::pitch, 359.0f);
    tick(obj, 1.0f);
    EXPECT_FLOAT_EQ(f32_at(local(obj) + rs::viewport::yaw), 40.0f);
    EXPECT_FLOAT_EQ(f32_at(local(obj) + rs::viewport::pitch), 9.0f);
}

// Alpha is opacity × level, held between 0 and the level: 0.5 gives 100, 2.5 gives 200 and -1
// gives 0. The two colour words read here are always the level.
TEST_F(ModelWidgetsTest, EnvironmentAlphaFollowsOpacityWithinTheLevel) {
    const struct {
        float opacity, alpha;
        std::uint32_t override_on;
    } cases[] = {{0.0f, 0.0f, 1}, {0.5f, 100.0f, 1}, {1.0f, level, 0}, {2.5f, level, 1}, {-1.0f, 0.0f, 1}};
    for (const auto& c : cases) {
        draws.clear();
        const std::uint32_t obj = viewport(3703, 1.0f);
        put_f32(obj + ob::eff_opacity, c.opacity);
        // A nonzero value before the draw shows that the handler writes the flag itself and clears
        // it afterwards.
        put_u32(rs::model_env_override, 7);
        call_at(viewport_handler, {obj, 7, 0, 0});
        EXPECT_FLOAT_EQ(f32_at(rs::model_env_color), level);
        EXPECT_FLOAT_EQ(f32_at(rs::model_env_color + 8), level);
        EXPECT_FLOAT_EQ(f32_at(rs::model_env_color + 12), c.alpha) << c.opacity;
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].override_on, c.override_on) << c.opacity;
        EXPECT_EQ(u32_at(rs::model_env_override), 0u) << "off after the draw";
    }
    EXPECT_EQ(asked_ids.back(), 3703u);
}

// With the lookup failing, the area is still filled once, no model is drawn, and both the override
// and scene_draw_flag end at 0.
TEST_F(ModelWidgetsTest, AModelTheLibraryLacksStillFillsTheArea) {
    library_holds = false;
    const std::uint32_t obj = viewport(9999, 1.0f);
    put_f32(obj + ob::eff_opacity, 0.5f);
    put_u32(rs::scene_draw_flag, 1);
    call_at(viewport_handler, {obj, 7, 0, 0});
    EXPECT_EQ(fills, 1);
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(u32_at(rs::model_env_override), 0u);
    EXPECT_EQ(u32_at(rs::scene_draw_flag), 0u);
}

// Parity 0, 1, 0 runs one viewport draw and one fixed draw per frame, so even draws belong to the
// viewport and odd ones to the fixed widget. Both use the matrix 64 bytes further on for parity 1
// and return to the first for parity 0. The fixed handler answers 1 each time.
TEST_F(ModelWidgetsTest, ConsecutiveFramesWriteAlternateMatrices) {
    const std::uint32_t obj = viewport(3704, 1.0f);
    const std::uint32_t fixed = make(0);
    for (std::uint32_t parity : {0u, 1u, 0u}) {
        put_u32(frame_parity, parity);
        call_at(viewport_handler, {obj, 7, 0, 0});
        call_at(fixed_handler, {fixed, 7, 0, 0});
        EXPECT_EQ(v0(), 1u);
    }
    ASSERT_EQ(draws.size(), 6u);
    const std::uint32_t m = local(obj) + rs::viewport::matrices;
    EXPECT_EQ(draws[0].matrix, m);
    EXPECT_EQ(draws[2].matrix, m + 64);
    EXPECT_EQ(draws[4].matrix, m);
    EXPECT_EQ(draws[1].matrix, rs::fixed_model_matrices);
    EXPECT_EQ(draws[3].matrix, rs::fixed_model_matrices + 64);
    EXPECT_EQ(draws[1].override_on, 1u) << "the fixed model always overrides";
    // The first lookup comes from the viewport's draw, so the second is the fixed widget asking
    // for its own model.
    EXPECT_EQ(asked_ids[1], 3600u);
}

}  // namespace
}  // namespace model_widgets_test
