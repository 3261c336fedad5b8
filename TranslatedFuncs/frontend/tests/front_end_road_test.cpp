// The front end's road from boot to a stage request over the real flows, action routines,
// screen openers, steps, screen stack and routine lists: boot, the save screen, the intro, the
// menu, a match started from the menu and a stage started from a screen. The game's screens
// are fakes that log their builder's address; the test closes each one as its screen would,
// continuing the flow. The model view's, path and fade screens' creators and the game services below the
// front end are quiet fakes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "flow_fixture.hpp"
#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "support/abi.hpp"
#include "vexo/native_args.hpp"

namespace front_end_road_test {
namespace {

using Log = std::vector<std::uint32_t>;

// The game's screen builders on the road, by game address.
constexpr std::uint32_t save_screen = 0x00441050;
constexpr std::uint32_t notice_screen = 0x00435FC8;
constexpr std::uint32_t memory_notice = 0x0043C748;
constexpr std::uint32_t menu_screen = 0x00437018;
constexpr std::uint32_t match_screen = 0x00437068;
constexpr std::uint32_t stage_screen = 0x00434FB0;

// Tags of the front end's own screens in the log.
constexpr std::uint32_t model_view = 1, fade_in = 2, fade_out = 3, template3 = 4;
constexpr std::uint32_t scene_path = 1000;  // plus the path key

constexpr std::uint32_t screen_count = 0x80125CCC;
constexpr std::uint32_t screens = 0x80125984;

constexpr std::uint32_t template_list = 0x80400000;  // one zeroed template
constexpr std::uint32_t heap = 0x80500000;

class FrontEndRoadTest : public flow_fixture::FlowTest {
protected:
    std::uint32_t next_block = heap;

    void SetUp() override {
        FlowTest::SetUp();
        put_f32(game::uiobj::unit_float, 1.0f);
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t at = next_block;
            next_block += (vexo::arg_u32(c, 0) + 15) & ~15u;
            vexo::return_s32(c, static_cast<std::int32_t>(at));
        });
        fake(game::mem_free, [](std::uint8_t*, MipsContext*) {});
        call(game::ui_obj_pool_init);
        for (std::uint32_t builder : {save_screen, notice_screen, memory_notice, menu_screen, match_screen, stage_screen})
            fake_at(builder, [this, builder](std::uint8_t*, MipsContext* c) {
                log.push_back(builder);
                vexo::return_s32(c, static_cast<std::int32_t>(new_root(c)));
            });
        logged_creator(game::ui_model_view_create, model_view);
        logged_creator(game::ui_fade_box_in_create, fade_in);
        logged_creator(game::ui_fade_box_out_create, fade_out);
        logged_creator(game::ui_template3_create, template3);
        fake(game::ui_path_scene_screen_create, [this](std::uint8_t*, MipsContext* c) {
            log.push_back(scene_path + vexo::arg_u32(c, 0));
            vexo::return_s32(c, static_cast<std::int32_t>(new_root(c)));
        });
        quiet({game::game_reset_pools, game::scene_setup, game::viewset_init, game::tex_set_palette_mode,
               game::snd_req_music_set, game::snd_req_music_unduck, game::match_setup, game::state_enter_mode,
               game::input_rumble_req_a});
        fake(game::world_index_entries, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    }

    // A screen's root object, made by the real object core from a one-entry template list.
    std::uint32_t new_root(MipsContext* c) { return game::abi::call(rdram, c, game::ui_obj_create, {template_list, 1, 0}); }

    void logged_creator(MipsFunction creator, std::uint32_t tag) {
        fake(creator, [this, tag](std::uint8_t*, MipsContext* c) {
            log.push_back(tag);
            vexo::return_s32(c, static_cast<std::int32_t>(new_root(c)));
        });
    }

    std::uint32_t screens_tagged(std::uint32_t tag) {
        std::uint32_t found = 0;
        for (std::uint32_t i = 0; i < u32_at(screen_count); ++i) found += u32_at(screens + 28 * i + 0x18) == tag ? 1 : 0;
        return found;
    }
};

TEST_F(FrontEndRoadTest, BootIntroMenuMatchAndStage) {
    call(game::ui_flow_boot);
    EXPECT_EQ(take_log(), (Log{model_view, save_screen}));

    close_screen();  // the save screen is done: the intro
    EXPECT_EQ(take_log(), (Log{notice_screen}));
    close_screen();
    EXPECT_EQ(take_log(), (Log{memory_notice}));
    close_screen();
    EXPECT_EQ(take_log(), (Log{fade_in}));
    close_screen();  // the fade-in hands over: the model view goes, a fade-out runs beneath the path screen
    EXPECT_EQ(take_log(), (Log{fade_out, scene_path + 110}));
    close_screen();
    EXPECT_EQ(take_log(), (Log{fade_out, model_view, template3}));
    EXPECT_EQ(screens_tagged(0x00419AC0), 1u) << "one model view, shown again for the menu";
    close_screen();  // into the menu
    EXPECT_EQ(take_log(), (Log{menu_screen}));

    // The menu starts a match: the match preparation's screens, then the stage request.
    call(game::ui_keep_player_block);
    EXPECT_EQ(take_log(), (Log{fade_in}));
    close_screen();
    EXPECT_EQ(take_log(), (Log{fade_out, scene_path + 140}));
    close_screen();
    EXPECT_EQ(take_log(), (Log{match_screen}));
    close_screen();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(u32_at(0x8013D8C0 + 0x28820), 1u) << "a stage is requested";
    EXPECT_EQ(stack(), (Log{0x00419B58, 0x00418E78})) << "the game continues the front end when the stage ends";

    // A screen starts the current stage and comes back to its own screen afterwards.
    put_u32(0x8013D8C0 + 0x28820, 0);
    call(game::ui_flow_stage_go);
    EXPECT_EQ(u32_at(0x8013D8C0 + 0x28820), 1u);
    close_screen();  // the game ends the stage and continues the front end
    EXPECT_EQ(take_log(), (Log{stage_screen}));
}

}  // namespace
}  // namespace front_end_road_test
