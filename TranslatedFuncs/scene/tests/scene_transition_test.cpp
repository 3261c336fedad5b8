// The scene transition: the fade climbing to its target, the load at the top of the fade
// by world-index entry or by scene index, the fade back, and the fade rectangle.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame_driver_fixture.hpp"
#include "game/functions.hpp"

namespace {

// Steps game::scene_transition_step and game::scene_fade_draw on the fixture's world, where
// +0x1CE40 holds the state, +0x1CE44 the fade level and +0x1CE64 the requested id. Fakes for
// scene_setup and world_index_entries append "setup(scene, found)" and "search(id)" to calls, so
// each test can see whether a load went by world-index entry or by scene index. The overlay fake
// turns each drawn rectangle into a FadeRect of colour bytes and size, which is compared against
// the expected list. Fade target and colour come from an 8-byte entry chosen by the kind at
// +0x1CE3C.
struct FadeRect {
    std::array<std::uint8_t, 4> rgba;
    std::uint32_t width, height;
    bool operator==(const FadeRect&) const = default;
};

class SceneTransitionTest : public scene_test::FrameDriverFixture {
protected:
    static constexpr std::uint32_t fade_kind = 2;
    // Entries are 8 bytes: a float target, then red, green and blue bytes at +4 to +6; kind 2
    // gives 0x80104E28.
    static constexpr std::uint32_t fade_entry = 0x80104E18 + 8 * fade_kind;

    void SetUp() override {
        FrameDriverFixture::SetUp();
        put_u32(world + 0x1CE3C, fade_kind);
        put_target(1.0f);
        put_u8(fade_entry + 4, 0x11);
        put_u8(fade_entry + 5, 0x22);
        put_u8(fade_entry + 6, 0x33);
        // These two words become the rectangle's width and height.
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        put_f64(0x800FAED8, 255.0);
        put_f32(0x800FAEE8, 255.0f);
        put_f32(0x800FAEBC, 90.0f);
        fake(game::scene_setup, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("setup(" + std::to_string(vexo::arg_u32(c, 1)) + ", " + std::to_string(vexo::arg_u32(c, 2)) +
                            ")");
        });
        fake(game::world_index_entries, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("search(" + std::to_string(static_cast<std::int32_t>(vexo::arg_u32(c, 2))) + ")");
            EXPECT_EQ(vexo::arg_u32(c, 1), 0xFFFFFFFFu);
            EXPECT_EQ(vexo::arg_u32(c, 3), world + 0x1CE4C);
            EXPECT_EQ(vexo::stack_arg_u32(rdram, c, 0), 1u);
            // A found entry leaves its scene as a 16-bit word at +0x1CE5C, which the load then
            // passes to scene_setup with found set to 1.
            if (index_entry_scene >= 0) put_u16(world + 0x1CE5C, static_cast<std::uint16_t>(index_entry_scene));
            vexo::return_s32(c, index_entry_scene >= 0 ? 1 : 0);
        });
        fake(game::frame_overlay_dl, [this](std::uint8_t* rdram, MipsContext* c) {
            const std::uint32_t colour = vexo::arg_u32(c, 1);
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013D8C0u);
            EXPECT_EQ(vexo::arg_u32(c, 2), 0u);
            EXPECT_EQ(vexo::arg_u32(c, 3), 0u);
            // The colour is read through the pointer in the second argument, and the size comes
            // from the first two stack arguments.
            rects.push_back({{u8_at(colour), u8_at(colour + 1), u8_at(colour + 2), u8_at(colour + 3)},
                             vexo::stack_arg_u32(rdram, c, 0),
                             vexo::stack_arg_u32(rdram, c, 1)});
        });
    }

    void put_target(float t) { put_f32(fade_entry, t); }

    // Sets the state, the requested id and the starting level, the three words one step depends
    // on.
    void start(std::int32_t state, std::int32_t requested, float level = 0.0f) {
        put_u32(world + 0x1CE40, static_cast<std::uint32_t>(state));
        put_u32(world + 0x1CE64, static_cast<std::uint32_t>(requested));
        put_f32(world + 0x1CE44, level);
    }

    void step() { call(game::scene_transition_step, {world}); }
    std::int32_t state() const { return static_cast<std::int32_t>(u32_at(world + 0x1CE40)); }
    float level() const { return f32_at(world + 0x1CE44); }

    std::int32_t index_entry_scene = -1;  // the scene of the entry found, -1 not found
    std::vector<FadeRect> rects;
};

// With a target of 0 the fade is already at its top, so the first step searches and loads, and no
// rectangle is drawn at any level.
TEST_F(SceneTransitionTest, ATargetOfZeroLoadsInTheFirstStepAndDrawsNoRectangle) {
    put_target(0.0f);
    start(1, 5);
    call(game::scene_fade_draw, {world});
    step();
    EXPECT_EQ(calls, (std::vector<std::string>{"search(5)", "setup(5, 0)"}));
    EXPECT_EQ(state(), 2);
    call(game::scene_fade_draw, {world});
    step();
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(rects.empty());
}

TEST_F(SceneTransitionTest, ARequestedMinusOneLoadsSceneZeroWithoutASearch) {
    put_target(0.0f);
    // A requested -1 loads scene 0 without a search and clears the requested id, the saved id at
    // +0x1CE60 and the found word at +0x1CE48.
    start(1, -1);
    put_u32(world + 0x1CE48, 1);
    step();
    EXPECT_EQ(calls, std::vector<std::string>{"setup(0, 0)"});
    EXPECT_EQ(u32_at(world + 0x1CE64), 0u);
    EXPECT_EQ(u32_at(world + 0x1CE60), 0u);
    EXPECT_EQ(u32_at(world + 0x1CE48), 0u);

    calls.clear();
    start(1, ~7);
    step();
    EXPECT_EQ(calls, std::vector<std::string>{"setup(7, 0)"}) << "~n asks for scene index n";
}

TEST_F(SceneTransitionTest, AnIdFoundInTheWorldIndexLoadsTheSceneOfItsEntry) {
    put_target(0.0f);
    index_entry_scene = 3;
    // A found id is kept at +0x1CE60 and +0x1CE48 is set to 1.
    start(1, 41);
    step();
    EXPECT_EQ(calls, (std::vector<std::string>{"search(41)", "setup(3, 1)"}));
    EXPECT_EQ(u32_at(world + 0x1CE48), 1u);
    EXPECT_EQ(u32_at(world + 0x1CE60), 41u);
}

TEST_F(SceneTransitionTest, TheFadeClimbsToItsTargetThenLoadsAndFallsBackToIdle) {
    put_target(1.0f);
    // The fade moves 0.75 per step: 0.75, then 1.0 capped at the target, load at the top, then
    // 0.25, 0.0 floored, then idle.
    put_f32(0x80104E78, 0.75f);
    start(1, 2);
    const struct {
        std::int32_t state;
        float level;
        std::size_t calls;
    } expected[] = {{1, 0.75f, 0}, {1, 1.0f, 0}, {2, 1.0f, 2}, {2, 0.25f, 2}, {2, 0.0f, 2}, {0, 0.0f, 2}, {0, 0.0f, 2}};
    for (const auto& e : expected) {
        step();
        EXPECT_EQ(state(), e.state);
        EXPECT_EQ(level(), e.level);
        EXPECT_EQ(calls.size(), e.calls);
    }
}

TEST_F(SceneTransitionTest, AHeldLoadTakesTheNewStateWordsWhenTheLargeRecordsRun) {
    put_target(0.0f);
    // When the switch at 0x801660DC is set, the load copies these two words to +0x1CE78 and
    // +0x1CE7C.
    put_u32(0x801659C4, 4);
    put_u32(0x801659C8, 5);
    start(1, 0);
    step();
    EXPECT_EQ(u32_at(world + 0x1CE78), 0u) << "the large-record switch is off";

    put_u32(0x801660DC, 1);
    start(1, 0);
    step();
    EXPECT_EQ(u32_at(world + 0x1CE78), 4u);
    EXPECT_EQ(u32_at(world + 0x1CE7C), 5u);
}

TEST_F(SceneTransitionTest, ARunningLoadShowsTheNewScenesName) {
    put_target(0.0f);
    index_entry_scene = 1;
    constexpr std::uint32_t source = 0x80490000;
    fake(game::table_word_at, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0u);
        vexo::return_s32(c, static_cast<std::int32_t>(source));
    });
    put_u32(source + 0x6DC, 0x80400000);
    fake(game::hud_msg_post_keyed, [&](std::uint8_t* rdram, MipsContext* c) {
        calls.push_back("post");
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x801647C0u);
        EXPECT_EQ(vexo::arg_u32(c, 1), 0x80400000u);
        // The posted name is the display name that the set-up keeps at +0x1CCBC, with the float
        // word at 0x800FAEBC (90.0) passed as raw bits.
        EXPECT_EQ(vexo::arg_u32(c, 2), world + 0x1CCBC);
        EXPECT_EQ(vexo::arg_u32(c, 3), world + 0x1CCBC);
        EXPECT_EQ(vexo::stack_arg_u32(rdram, c, 0), u32_at(0x800FAEBC));
    });
    start(3, 9);
    step();
    EXPECT_EQ(calls, (std::vector<std::string>{"search(9)", "setup(1, 1)", "post"}));
    EXPECT_EQ(state(), 4);

    calls.clear();
    // The post uses the word at +0x6DC of the record that table_word_at returns, so a zero record
    // means no post.
    fake(game::table_word_at, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    start(3, 9);
    step();
    EXPECT_EQ(calls, (std::vector<std::string>{"search(9)", "setup(1, 1)"})) << "no HUD source, no name";
}

// Alpha is level / target * 255 rounded down, e.g. 1.0 / 2.0 gives 127 and 0.5 / 2.0 gives 63;
// states 0 and 5 draw nothing.
TEST_F(SceneTransitionTest, TheFadeRectangleTakesItsAlphaFromTheLevelInEveryFadingState) {
    put_target(2.0f);
    struct Case {
        std::int32_t state;
        float level;
        std::vector<FadeRect> expected;
    };
    const Case cases[] = {
        {0, 1.0f, {}},
        {1, 1.0f, {{{0x11, 0x22, 0x33, 127}, 320, 240}}},
        {2, 2.0f, {{{0x11, 0x22, 0x33, 255}, 320, 240}}},
        {3, 0.5f, {{{0x11, 0x22, 0x33, 63}, 320, 240}}},
        {4, 0.0f, {{{0x11, 0x22, 0x33, 0}, 320, 240}}},
        {5, 1.0f, {}},
    };
    for (const Case& c : cases) {
        rects.clear();
        start(c.state, 0, c.level);
        call(game::scene_fade_draw, {world});
        EXPECT_EQ(rects, c.expected) << "state " << c.state;
    }
}

}  // namespace
