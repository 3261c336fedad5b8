// The direct model draws: the overlay's fixed state, the caller's material and render
// mode, and the tint through the override material.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../gfx_state_records.hpp"
#include "game/functions.hpp"
#include "model_draw_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

using testkit::DisplayListCommand;
using Commands = std::vector<DisplayListCommand>;

using draw_test::source_base;
using draw_test::source_handle;
// Matrix address that the draws pass and that appears as the operand of matrix commands.
constexpr std::uint32_t matrix = 0x80460000;
constexpr std::uint32_t lights = 0x80470000;
// Material the caller passes to the direct draw; the fixture records each material call with its
// selector.
constexpr std::uint32_t given_material = 0x80480100;
// Material the tinted draw applies first in place of a part's own material; the test reads its
// words at +0 and +0x14 after the draw.
constexpr std::uint32_t override_material = 0x8015AAF0;
using game::gfx_state::fog_mode;
using draw_test::lights_marker;
using draw_test::material_marker;
using draw_test::MaterialCall;

class DirectDrawTest : public draw_test::ModelTest {
protected:
    // The list gets room for 10000 commands, well above the 3000 that every draw requires. The
    // model's three parts have kinds 0x38, 0x30 and 0x3B, and the tint test shows that only the
    // first and last are tinted.
    void SetUp() override {
        ModelTest::SetUp();
        give_list_room(10000);
        mark_materials_and_lights();
        model = make_model(0x80500000, {{.kind = 0x38}, {.kind = 0x30}, {.kind = 0x3B}});
    }

    Commands draw(MipsFunction function, std::initializer_list<std::int64_t> args) {
        auto dl = capture_display_list();
        call(function, args);
        return dl.commands();
    }

    // The last four arguments end up as the floats at 0x80103A54 to 0x80103A60: 0x1FF is stored as
    // 255.0, and 0x20, 0x30 and 0x40 as 32.0, 48.0 and 64.0.
    Commands tinted(std::int64_t selector_index) {
        return draw(game::gfx_draw_model_tinted,
                    {source_handle, model.handle, 0, matrix, 0, lights, 0, selector_index, 0x1FF, 0x20, 0x30, 0x40});
    }

    draw_test::Model model;
};

TEST_F(DirectDrawTest, OverlayWritesItsFixedStateAndEveryPart) {
    // Both selection caches start at 4 so the test can show that the overlay leaves them at
    // 0xFFFFFFFF. Any later combiner or render-mode selection therefore appends its command again.
    put_u32(0x80103A20, 4);
    put_u32(0x80103A24, 4);
    // The shade fog word and the word at 0x80103A44 show up inside the overlay's commands:
    // 0xC8000000 forms the top of the render-mode word 0xC8104E50, and 0x00010000 is part of
    // 0x00010400.
    put_u32(0x80103A4C, 0xC8000000);
    put_u32(0x80103A44, 0x00010000);
    const auto& l = model.lists;
    // The primitive colour command takes the low byte of the first argument, so 0x1A7 gives 0xA7.
    // The overlay makes no material calls and draws every part, whatever its kind.
    EXPECT_EQ(draw(game::gfx_draw_model_overlay, {0x1A7, source_handle, model.handle, matrix, 1, 0x99, 0, 0x99}),
              (Commands{{0xDB060004, matrix}, {0xDB060008, source_base}, {0xE7000000, 0}, {0xE3001001, 0},
                        {0xD7FF0002, 0x80008000}, {0xFA000000, 0xA7}, {0xFCFFFFFF, 0xFFFDF6FB},
                        {0xE200001C, 0xC8104E50}, {0xD9D8FBFB, 0}, {0xD9FFFFFF, 0x00010400},
                        {0xDE000000, l[0]}, {0xDE000000, l[1]}, {0xDE000000, l[2]}}));
    EXPECT_EQ(u32_at(0x80103A20), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(0x80103A24), 0xFFFFFFFFu);
    EXPECT_TRUE(materials.empty());
}

TEST_F(DirectDrawTest, DirectDrawUsesTheGivenMaterialAndRenderMode) {
    put_u32(0x80103A24, 0xFFFFFFFF);
    const auto& l = model.lists;
    // A segment-1 flag of 0 loads the matrix with a matrix command, and a nonzero base
    // (0x80440000) is bound to segment 6 slot 8. Render mode 7 is written before the base binding.
    const Commands with_mode =
        draw(game::gfx_draw_model_direct, {given_material, 7, source_handle, model.handle, matrix, 0, lights, 0x80440000, -2});
    EXPECT_EQ(with_mode, (Commands{{material_marker, given_material}, {0xDA380003, matrix}, {0xE200001C, 0x00112E10},
                                   {0xDB060008, 0x80440000}, {lights_marker | 0x0000, model.materials[0]},
                                   {0xDE000000, l[0]}, {0xDE000000, l[1]}, {0xDE000000, l[2]}}));
    // The material is called once, with the caller's selector -2 passed through unchanged.
    EXPECT_EQ(materials, (std::vector<MaterialCall>{{given_material, -2}}));

    // A render mode of -1 writes no render-mode command. Flag 1 instead binds the matrix as
    // segment slot 4, and base 0 falls back to the source's base.
    const Commands without_mode =
        draw(game::gfx_draw_model_direct, {given_material, -1, source_handle, model.handle, matrix, 1, lights, 0, 3});
    ASSERT_GE(without_mode.size(), 3u);
    EXPECT_EQ(without_mode[1], (DisplayListCommand{0xDB060004, matrix}));
    EXPECT_EQ(without_mode[2], (DisplayListCommand{0xDB060008, source_base}));

    // When the given material fails, the draw stops right after that material call and appends
    // nothing more.
    failing.insert(given_material);
    EXPECT_EQ(draw(game::gfx_draw_model_direct, {given_material, 7, source_handle, model.handle, matrix, 0, lights, 0, 3}),
              (Commands{{material_marker, given_material}}));
}

TEST_F(DirectDrawTest, TintDrawsOnlyTheTintedKindsThroughTheOverrideMaterial) {
    // The override material's word at +0x14 is preset to all ones and the word at +0 to
    // 0x80000000. Afterwards they read 0x00000040 and 0x80001402, so the draw rewrites both.
    put_u32(override_material, 0x80000000);
    put_u32(override_material + 0x14, 0xFFFFFFFF);
    // Invalidating the combiner cache makes the tinted draw's combiner command appear in the
    // expected list.
    put_u32(0x80103A20, 0xFFFFFFFF);
    const auto& m = model.materials;
    const auto& l = model.lists;
    // The render mode and combiner come right after the override material and before the matrix.
    // Part 1 (kind 0x30) is skipped entirely, while parts 0 and 2 each get their own material call
    // and then their list.
    EXPECT_EQ(tinted(17), (Commands{{material_marker, override_material}, {0xE200001C, 0x0C184DD8}, {0xFC30C3FF, 0x5F16FE3F},
                                    {0xDA380003, matrix}, {0xDB060008, source_base},
                                    {lights_marker | 0x0000, m[0]}, {material_marker, m[0]}, {0xDE000000, l[0]},
                                    {material_marker, m[2]}, {0xDE000000, l[2]}}));
    EXPECT_EQ(materials, (std::vector<MaterialCall>{{override_material, 0}, {m[0], 0}, {m[2], 0}}));
    EXPECT_EQ(u32_at(override_material), 0x80001402u);
    EXPECT_EQ(u32_at(override_material + 0x14), 0x00000040u);
    EXPECT_EQ(f32_at(0x80103A54), 255.0f);
    EXPECT_EQ(f32_at(0x80103A58), 32.0f);
    EXPECT_EQ(f32_at(0x80103A5C), 48.0f);
    EXPECT_EQ(f32_at(0x80103A60), 64.0f);
    // The tinted draw leaves the fog mode at 0.
    EXPECT_EQ(u32_at(fog_mode), 0u);
}

TEST_F(DirectDrawTest, TintSelectorWrapsAndAFailedOverrideDrawsNothing) {
    materials.clear();
    // Index 4 reaches the override material call as selector 5, while index 17 gave selector 0 in
    // the test above.
    tinted(4);
    ASSERT_FALSE(materials.empty());
    EXPECT_EQ(materials[0].selector, 5);
    failing.insert(override_material);
    put_u32(fog_mode, 6);
    // With a failing override only its material marker is appended, yet the fog mode is still
    // reset from 6 to 0.
    EXPECT_EQ(tinted(0), (Commands{{material_marker, override_material}}));
    EXPECT_EQ(u32_at(fog_mode), 0u);
}

// Every direct draw needs room for 3000 commands.
TEST_F(DirectDrawTest, NothingIsDrawnWithoutRoom) {
    // At 2999 free commands none of the three draws appends anything. The tinted draw still clears
    // the fog mode either way.
    for (const std::uint32_t capacity : {3000u, 2999u}) {
        give_list_room(capacity);
        const bool room = capacity == 3000;
        put_u32(fog_mode, 6);
        EXPECT_EQ(tinted(0).empty(), !room);
        EXPECT_EQ(u32_at(fog_mode), 0u);
        EXPECT_EQ(draw(game::gfx_draw_model_overlay, {0x80, source_handle, model.handle, matrix, 0, 0, 0, 0}).empty(), !room);
        EXPECT_EQ(draw(game::gfx_draw_model_direct, {given_material, -1, source_handle, model.handle, matrix, 0, lights, 0, 0}).empty(),
                  !room);
    }
}

}  // namespace
