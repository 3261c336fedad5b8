// The sorted model pass: material set-up once per node, the item commands, the second
// layer, and the counting into the frame totals.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "dl_words.hpp"
#include "model_draw_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

using testkit::DisplayListCommand;
using Commands = std::vector<DisplayListCommand>;

using draw_test::source_base;
using draw_test::source_handle;
// Drives gfx_batch_add and gfx_draw_model_pair on models built by the model-draw fixture, whose
// material and lights set-up calls are replaced by markers so their order can be read in the list.
// Queued items are grouped per material node. Each node's material is set up once, then each of
// its items gets lights, a matrix, a segment word and a call to its list, with a texture-scale
// command only when the scale changes. Nodes run in ascending key, built from the sort id and the
// selector byte, with blended materials after opaque ones; nodes flagged 0x4000 are drawn again in
// a second layer after gfx_load_texture_b. Every drawn list's vertices and triangles are added to
// the frame totals, and gfx_dl_stats counts a list together with the lists it calls.
constexpr std::uint32_t frame_tris = 0x801381E0;
constexpr std::uint32_t frame_verts = 0x801381F0;
using draw_test::lights_marker;
using draw_test::material_marker;
constexpr std::uint32_t texture_b_marker = 0xAC000000;

// The list holds a G_TRI2 (0, 1, 2 and 3, 2, 1), a G_TRI1 and a G_VTX of eight vertices, so each
// draw of it adds 3 triangles and 8 vertices.
const std::vector<std::uint32_t> counted_list = {0x06000000 | (0 << 17 | 1 << 9 | 2 << 1), 0x00060402, 0x05000000, 0,
                                                 0x01008010, 0x02000008, 0xDF000000, 0};

class SortedPassTest : public draw_test::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        mark_materials_and_lights();
        // The marker shows where the second layer begins.
        fake(game::gfx_load_texture_b, [](std::uint8_t* r, MipsContext*) { game::dl::append(r, texture_b_marker, 0); });
    }

    void add(const draw_test::Model& model, std::uint32_t matrix, std::uint32_t selector, std::uint32_t lights = 0x1234,
             std::uint32_t segment1_flag = 0) {
        // A nonzero segment1_flag sends the item's matrix out as a segment word (0xDB060004)
        // instead of a matrix load (0xDA380003), as the first test's first instance shows.
        call(game::gfx_batch_add, {source_handle, model.handle, matrix, segment1_flag, lights, 0, selector});
    }

    Commands draw_pass() {
        auto dl = capture_display_list();
        call(game::gfx_draw_model_pair);
        return dl.commands();
    }
};

TEST_F(SortedPassTest, OpaqueListThenBlendedListWithTheItemCommands) {
    // The key is sort id × 0x100 + selector, so m[2] (0x1C4) comes before m[1] (0x2C4); m[0]
    // shares sort id 1, but its flag 0x100 puts it after both as blended.
    const auto model = make_model(0x80500000, {{.flags = 0x100, .sort_id = 1, .scale_s = 0x40, .scale_t = 0x20},
                                               {.sort_id = 2},
                                               {.sort_id = 1}});
    add(model, 0x80460000, 0xC4, 0x1234, 1);
    add(model, 0x80460040, 0xC4, 0x5678);
    const auto& m = model.materials;
    const auto& l = model.lists;
    // The texture-scale command appears once, for m[0]'s first item, because its second item has
    // the same scales.
    EXPECT_EQ(draw_pass(), (Commands{
                               {material_marker, m[2]},  // key 0x1C4, opaque
                               {lights_marker | 0x1234, m[2]}, {0xDB060004, 0x80460000}, {0xDB060008, source_base}, {0xDE000000, l[2]},
                               {lights_marker | 0x5678, m[2]}, {0xDA380003, 0x80460040}, {0xDB060008, source_base}, {0xDE000000, l[2]},
                               {material_marker, m[1]},  // key 0x2C4
                               {lights_marker | 0x1234, m[1]}, {0xDB060004, 0x80460000}, {0xDB060008, source_base}, {0xDE000000, l[1]},
                               {lights_marker | 0x5678, m[1]}, {0xDA380003, 0x80460040}, {0xDB060008, source_base}, {0xDE000000, l[1]},
                               {material_marker, m[0]},  // blended
                               {lights_marker | 0x1234, m[0]}, {0xDB060004, 0x80460000}, {0xDB060008, source_base},
                               {0xD7000002, 0x00400020}, {0xDE000000, l[0]},
                               {lights_marker | 0x5678, m[0]}, {0xDA380003, 0x80460040}, {0xDB060008, source_base}, {0xDE000000, l[0]},
                           }));
    for (const auto& c : materials) EXPECT_EQ(c.selector, -60);  // selector byte 0xC4, sign-extended
    EXPECT_EQ(materials.size(), 3u);
    EXPECT_EQ(u32_at(0x80133210), 0u);
}

TEST_F(SortedPassTest, ANodeWhoseMaterialFailsIsNeitherDrawnNorCountedNorLayered) {
    const auto model = make_model(0x80500000, {{.flags = 0x4000, .sort_id = 1, .list = counted_list}, {.sort_id = 2}});
    // m[0] fails set-up: its marker is emitted but its item is not, its counted list is not
    // counted, and despite its 0x4000 flag it gets no second layer. m[1]'s marker and its four
    // item commands make up the other five.
    failing.insert(model.materials[0]);
    add(model, 0x80460000, 0);
    const Commands commands = draw_pass();
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[0], (DisplayListCommand{material_marker, model.materials[0]}));
    EXPECT_EQ(commands[1], (DisplayListCommand{material_marker, model.materials[1]}));
    EXPECT_EQ(commands[5], (DisplayListCommand{0xDE000000, model.lists[1]}));
    EXPECT_EQ(u32_at(frame_tris), 0u);
    EXPECT_EQ(u32_at(frame_verts), 0u);
}

TEST_F(SortedPassTest, TextureScalesAreWrittenWhenTheyChange) {
    // A zero s writes nothing and is not remembered, so the fourth model, equal to the last scales
    // written, writes nothing either.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> scales = {{0x10, 0x20}, {0x10, 0x20}, {0, 0x99}, {0x10, 0x20}, {0x10, 0x30}};
    for (std::uint32_t i = 0; i < scales.size(); ++i) {
        const auto model = make_model(0x80500000 + 0x1000 * i, {{.sort_id = 1, .scale_s = scales[i].first, .scale_t = scales[i].second}});
        add(model, 0x80460000 + 0x40 * i, 0);
    }
    std::vector<std::uint32_t> textures;
    for (const auto& c : draw_pass()) {
        if (c.w0 == 0xD7000002) textures.push_back(c.w1);
    }
    EXPECT_EQ(textures, (std::vector<std::uint32_t>{0x00100020, 0x00100030}));
}

TEST_F(SortedPassTest, TheSecondLayerRunsInReverseKeyOrderWithoutMaterialsOrTextures) {
    const auto model = make_model(0x80500000, {{.flags = 0x4000, .sort_id = 1, .scale_s = 0x10, .scale_t = 0x10},
                                               {.flags = 0x4000, .sort_id = 2},
                                               {.flags = 0x4000, .sort_id = 3},
                                               {.sort_id = 4}});
    // Each flagged material's byte at +0x17 becomes the prim colour that the second layer sets
    // before that node's item.
    for (std::uint32_t i = 0; i < 3; ++i) put_u8(model.materials[i] + 0x17, static_cast<std::uint8_t>(0x30 + i));
    add(model, 0x80460000, 0);
    const Commands commands = draw_pass();
    // The second layer is everything from the marker onward.
    std::size_t layer = 0;
    while (layer < commands.size() && commands[layer].w0 != texture_b_marker) ++layer;
    ASSERT_LT(layer, commands.size());
    const auto& m = model.materials;
    const auto& l = model.lists;
    const Commands second(commands.begin() + static_cast<std::ptrdiff_t>(layer), commands.end());
    // Sort ids 3, 2 and 1 come in turn, each with a prim colour but no material marker or texture
    // scale; m[3] is unflagged and does not appear.
    EXPECT_EQ(second, (Commands{
                          {texture_b_marker, 0},
                          {0xFA000000, 0x32}, {lights_marker | 0x1234, m[2]}, {0xDA380003, 0x80460000}, {0xDB060008, source_base}, {0xDE000000, l[2]},
                          {0xFA000000, 0x31}, {lights_marker | 0x1234, m[1]}, {0xDA380003, 0x80460000}, {0xDB060008, source_base}, {0xDE000000, l[1]},
                          {0xFA000000, 0x30}, {lights_marker | 0x1234, m[0]}, {0xDA380003, 0x80460000}, {0xDB060008, source_base}, {0xDE000000, l[0]},
                      }));
}

TEST_F(SortedPassTest, EveryDrawnItemIsCountedIntoTheFrameTotals) {
    const auto model = make_model(0x80500000, {{.sort_id = 1, .list = counted_list}});
    put_u32(frame_tris, 100);
    put_u32(frame_verts, 200);
    // Starting this word at 9 shows that the per-list block at 0x80138200 is cleared before each
    // count.
    put_u32(0x80138208, 9);
    add(model, 0x80460000, 0);
    add(model, 0x80460040, 0);
    draw_pass();
    // Two draws of 3 triangles and 8 vertices each are added on top of 100 and 200.
    EXPECT_EQ(u32_at(frame_tris), 106u);
    EXPECT_EQ(u32_at(frame_verts), 216u);
    EXPECT_EQ(u32_at(0x80138200), 8u);  // the last list alone
    EXPECT_EQ(u32_at(0x80138204), 3u);
    EXPECT_EQ(u32_at(0x80138208), 0u);
}

TEST_F(SortedPassTest, DlStatsClearsTheCountersAndCountsNestedLists) {
    const std::uint32_t nested = 0x80480000;
    const std::uint32_t outer = 0x80490000;
    const std::uint32_t nested_words[] = {0x01003006, 0x02000000, 0x05000000, 0, 0xDF000000, 0};
    for (std::uint32_t i = 0; i < 6; ++i) put_u32(nested + 4 * i, nested_words[i]);
    const std::uint32_t outer_words[] = {0xDE000000, nested, 0x06000000, 0, 0xDE010000, nested, 0xDF000000, 0};
    for (std::uint32_t i = 0; i < 8; ++i) put_u32(outer + 4 * i, outer_words[i]);
    const std::uint32_t counters = 0x804A0000;
    for (std::uint32_t i = 0; i < 4; ++i) put_u32(counters + 4 * i, 50);
    // The nested list has 3 vertices and one triangle. The outer list calls it, adds a G_TRI2,
    // then branches to it with 0xDE01, for 6 vertices and 4 triangles in all; the other two
    // counters go from 50 to 0.
    call(game::gfx_dl_stats, {outer, counters});
    EXPECT_EQ(u32_at(counters), 6u);
    EXPECT_EQ(u32_at(counters + 4), 4u);
    EXPECT_EQ(u32_at(counters + 8), 0u);
    EXPECT_EQ(u32_at(counters + 12), 0u);
}

}  // namespace
