// The scene's frame: what runs in each transition state, while paused and while the
// overlay is held, the state-change flag, the world clock and the per-frame list counts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame_driver_fixture.hpp"
#include "game/functions.hpp"

namespace {

// Each routine the scene frame calls is replaced by a recorder, so a test sees one frame as an
// ordered list of labels in `calls`; record logs the label, record_arg adds its first argument,
// shown relative to world as "w+offset" or as a plain address.
class SceneFrameTest : public scene_test::FrameDriverFixture {
protected:
    void SetUp() override {
        FrameDriverFixture::SetUp();
        record(game::scene_transition_step, "transition");
        record(game::scene_lists_clear, "clear lists");
        record_arg(game::scene_advance_counter, "matrix pool");
        record_arg(game::draw3d_vtx_reset, "vertex pool");
        record(game::players_frame_clear, "players begin");
        record(game::scene_objects_classify, "classify");
        record(game::scene_cells_stream, "stream");
        record(game::scene_cells_collect, "collect");
        record(game::warp_slots_update, "slots");
        record(game::draw3d_trail_frame_update, "3d pass");
        record(game::scene_objects_update, "objects");
        record_arg(game::objpool_update, "placed");
        record(game::scene_timers_update, "timers");
        record_arg(game::fx_list_update, "effects");
        record(game::players_update_submodels, "held models");
        record(game::view_draw_all, "views");
        record(game::scene_emitters_tick, "emitters");
        record(game::scene_lists_end_frame, "end lists");
        record(game::scene_fade_draw, "fade");
        put_f32(0x800FAC7C, 2.0f);
        put_f32(0x80104E78, 0.5f);
    }
};

// Seven cases share one fixture: the frame state word, the pause byte and the hold float pick
// which calls run, how far the world clock moves and whether world+0x120 and world+0x124 are
// zeroed.
TEST_F(SceneFrameTest, TheWorldRunsInStatesZeroThreeAndFourUnlessPausedWhileEffectsAlwaysUpdate) {
    // Every case starts with these eight calls, whatever its state, pause byte or hold value.
    const std::vector<std::string> before = {"transition", "clear lists",   "matrix pool(w+0x128)", "vertex pool(0x8015B168)",
                                             "players begin", "classify", "stream", "collect"};
    // These five run only in states 0, 3 and 4 with the pause byte 0; states 1 and 2 and the
    // paused case skip them.
    const std::vector<std::string> running = {"slots", "3d pass", "objects", "placed(w+0x12038)", "timers"};
    const std::vector<std::string> after_effects = {"effects(w+0x1BC8)"};
    // The parts are joined in the order given, so each expected list is the common start, then the
    // running calls if any, then the effects, then the case's tail.
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* name;
        std::int32_t state;
        std::uint8_t pause;
        float hold;
        std::vector<std::string> expected;
        // In the table the clock moves by 1.0 exactly in the cases whose list holds the running
        // calls, and stays put in the rest.
        float clock_step;
    };
    const Case cases[] = {
        {"idle", 0, 0, 0.0f,
         join({before, running, after_effects, {"held models", "views", "emitters", "end lists", "fade"}}), 1.0f},
        {"fading out, world running", 3, 0, 0.0f,
         join({before, running, after_effects, {"held models", "views", "emitters", "end lists", "fade"}}), 1.0f},
        {"fading in, world running", 4, 0, 0.0f,
         join({before, running, after_effects, {"held models", "views", "emitters", "end lists", "fade"}}), 1.0f},
        {"fading out, world held", 1, 0, 0.0f, join({before, after_effects, {"views", "end lists", "fade"}}), 0.0f},
        {"fading in, world held", 2, 0, 0.0f, join({before, after_effects, {"views", "end lists", "fade"}}), 0.0f},
        {"paused", 0, 1, 0.0f, join({before, after_effects, {"held models", "views", "end lists", "fade"}}), 0.0f},
        {"overlay held", 0, 0, 0.5f,
         join({before, running, after_effects, {"held models", "emitters", "end lists", "fade"}}), 1.0f},
    };
    for (const Case& c : cases) {
        // Cleared per case, so each comparison sees only that case's frame.
        calls.clear();
        put_u32(world + 0x1CE40, static_cast<std::uint32_t>(c.state));
        put_u8(0x80124ECD, c.pause);
        put_f32(0x801660CC, c.hold);
        // The clock restarts at 10 so each case expects 11 or 10.
        put_f32(world + 0x1D414, 10.0f);
        // Non-zero values show the frame zeroes both words in every case, held and paused ones
        // included.
        put_u32(world + 0x120, 0xAA);
        put_u32(world + 0x124, 0xBB);
        call(game::scene_frame, {world});
        EXPECT_EQ(calls, c.expected) << c.name;
        EXPECT_EQ(f32_at(world + 0x1D414), 10.0f + c.clock_step) << c.name << ": the world clock";
        EXPECT_EQ(u32_at(world + 0x120), 0u) << c.name;
        EXPECT_EQ(u32_at(world + 0x124), 0u) << c.name;
    }
}

// The first frame raises the flag word at 0x80104AC4, copies 7 into 0x80104AC0 and rewrites
// 0x80128054 to 20. With the same 7 in place, the second frame leaves the flag 0 and 0x80128054 at
// 3, so the flag is up only while the two words differ.
TEST_F(SceneFrameTest, AChangedGameStateIsFlaggedForOneFrame) {
    put_u32(0x80128054, 3);
    put_u32(0x801659B4, 7);
    call(game::scene_frame, {world});
    EXPECT_EQ(u32_at(0x80104AC4), 1u);
    EXPECT_EQ(u32_at(0x80104AC0), 7u);
    EXPECT_EQ(u32_at(0x80128054), 20u) << "the resource requests of the new state";

    put_u32(0x80128054, 3);
    call(game::scene_frame, {world});
    EXPECT_EQ(u32_at(0x80104AC4), 0u);
    EXPECT_EQ(u32_at(0x80128054), 3u);
}

using SceneListsTest = scene_test::FrameDriverFixture;

TEST_F(SceneListsTest, ListCountsAreClearedAtTheStartAndTheEndOfAFrame) {
    // Eleven count words at world offsets, set to 5 so any clearing shows.
    const std::uint32_t counts[] = {0x944, 0xB48, 0xC4C, 0xE50, 0xF54, 0xFDC, 0x1020, 0x10A4, 0x10B8, 0x10BC, 0x15C4};
    for (std::uint32_t c : counts) put_u32(world + c, 5);
    // 0x15C0 is left alone by the start-of-frame clear. At the frame's end it takes the value of
    // 0x15C4 (6 here), and then 0x15C4 is cleared.
    put_u32(world + 0x15C0, 9);
    call(game::scene_lists_clear, {world});
    for (std::uint32_t c : counts) EXPECT_EQ(u32_at(world + c), 0u) << std::hex << c;
    EXPECT_EQ(u32_at(world + 0x15C0), 9u) << "the previous frame's cells stay";

    for (std::uint32_t c : counts) put_u32(world + c, 5);
    put_u32(world + 0x15C4, 6);
    call(game::scene_lists_end_frame, {world});
    EXPECT_EQ(u32_at(world + 0x15C0), 6u);
    for (std::uint32_t c : counts) {
        // Only four of the eleven words are cleared at the frame's end; the other seven keep 5.
        const bool cleared = c == 0x944 || c == 0xC4C || c == 0x10BC || c == 0x15C4;
        EXPECT_EQ(u32_at(world + c), cleared ? 0u : 5u) << std::hex << c;
    }

    // scene_models_list_clear zeroes 0x10BC alone, and 0x944 keeps its 4.
    put_u32(world + 0x10BC, 4);
    put_u32(world + 0x944, 4);
    call(game::scene_models_list_clear, {world});
    EXPECT_EQ(u32_at(world + 0x10BC), 0u);
    EXPECT_EQ(u32_at(world + 0x944), 4u);
}

}  // namespace
