// Successive frames of the driver with its own steps real and their neighbours faked: a
// requested transition fades out with the world held, loads at the top of the fade, fades
// back in and lets the world run again.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame_driver_fixture.hpp"
#include "game/functions.hpp"

namespace {

class SceneFrameFlowTest : public scene_test::FrameDriverFixture {
protected:
    // The driver's other steps are silenced. The fakes record the effects update, each object
    // update, scene setup with its argument 1, and the fade overlay's alpha byte at argument 1 +
    // 3.
    void SetUp() override {
        FrameDriverFixture::SetUp();
        const MipsFunction quiet[] = {
            game::scene_advance_counter, game::draw3d_vtx_reset,    game::players_frame_clear,
            game::players_collect,       game::objpool_frame_pass,  game::warp_slots_update,
            game::draw3d_trail_frame_update, game::objpool_update,  game::scene_timers_update,
            game::players_update_submodels,  game::objpool_collect, game::snd_list_update,
            game::view_setup_dl,         game::view_draw_scene,     game::hud_draw_messages,
            game::obj_clear_b4,          game::obj_update_frame,
        };
        for (MipsFunction f : quiet) fake(f, [](std::uint8_t*, MipsContext*) {});
        fake(game::obj_kind_predicate, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
        fake(game::obj_flag2000_check, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        record(game::fx_list_update, "effects");
        fake(game::obj_update_sub180, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("update " + where(vexo::arg_u32(c, 0)));
        });
        fake(game::scene_setup, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("setup " + std::to_string(vexo::arg_u32(c, 1)));
        });
        fake(game::frame_overlay_dl, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("fade alpha " + std::to_string(u8_at(vexo::arg_u32(c, 1) + 3)));
        });

        put_u32(0x80114960, 0x80500000);  // an idle sequence record
        put_box(0x8016A4E0, -10.0f, 10.0f);
        put_u32(world + 0x1CE34, 1);
        const std::uint32_t obj = put_object(0, 4, 0, 0);
        put_u32(types + 4, 0x100);
        put_box(obj + 0xFC, -1.0f, 1.0f);
        put_u32(obj + 0x114, 0x100);

        // The expected alphas 100 and 200 are the 200.0 at 0x800FAED8 times fade levels 0.5 and
        // 1.0, which step by the 0.5 at 0x80104E78.
        put_f32(0x80104E18 + 8 * 2, 1.0f);  // fade kind 2: target 1.0
        put_f64(0x800FAED8, 200.0);
        // The fade kind and the request word for the transition.
        put_u32(world + 0x1CE3C, 2);
        put_u32(world + 0x1CE40, 1);
        put_u32(world + 0x1CE64, 0xFFFFFFFF);  // scene 0
        put_f32(0x80104E78, 0.5f);
    }
};

// Effects run on every frame. Setup comes on the frame after the fade reaches full, and objects
// are updated again only once the fade is back at 0.
TEST_F(SceneFrameFlowTest, ARequestedTransitionHoldsTheWorldWhileTheEffectsRun) {
    const std::vector<std::vector<std::string>> frames = {
        {"effects", "fade alpha 100"},
        {"effects", "fade alpha 200"},
        {"setup 0", "effects", "fade alpha 200"},
        {"effects", "fade alpha 100"},
        {"effects", "fade alpha 0"},
        {"update obj0", "effects"},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Each frame's calls are compared on their own.
        calls.clear();
        call(game::scene_frame, {world});
        EXPECT_EQ(calls, frames[i]) << "frame " << i;
    }
}

}  // namespace
