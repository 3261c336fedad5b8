// The model draws: one instance written at once, part by part, with the room test, the
// per-draw choice of material and selector, and the counting.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "game/functions.hpp"
#include "model_draw_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

using testkit::DisplayListCommand;
using Commands = std::vector<DisplayListCommand>;

using draw_test::source_base;
using draw_test::source_handle;
// The low half of lights is 0, so the lights marker in the expected lists carries 0 in its w0.
constexpr std::uint32_t matrix = 0x80460000;
constexpr std::uint32_t lights = 0x80470000;
constexpr std::uint32_t object = 0x80490000;
constexpr std::uint32_t type = 0x804A0000;
using draw_test::lights_marker;
using draw_test::material_marker;
using draw_test::MaterialCall;

// Room for 10000 commands, so only the room test can make a draw refuse.
class ModelDrawTest : public draw_test::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        give_list_room(10000);
    }

    Commands draw(MipsFunction function, std::initializer_list<std::int64_t> args) {
        auto dl = capture_display_list();
        call(function, args);
        return dl.commands();
    }
};

TEST_F(ModelDrawTest, TwoPartModelGivesTheExactSequence) {
    put_u32(0x80103A20, 0xFFFFFFFF);
    put_u32(0x80103A24, 0xFFFFFFFF);
    put_u32(0x801331D4, 0xFFFFFFFF);
    const auto model = make_model(0x80500000, {{}, {}});
    for (const std::uint32_t m : model.materials) put_u32(m + 0x10, 0x11223344);
    // With no marker fakes installed, the real material and lights code runs: arg 3 zero loads the
    // matrix with G_MTX, segment 2 gets the source's chunk 0, and a null light record adds no
    // light commands. Part 1's material matches part 0's, so part 1 repeats the sync, colour,
    // texture and geometry-mode commands but not the combine or render mode.
    EXPECT_EQ(draw(game::gfx_draw_model_a, {source_handle, model.handle, matrix, 0, 0, 0, -1}),
              (Commands{{0xDA380003, matrix},
                        {0xDB060008, source_base},
                        {0xE7000000, 0}, {0xFA000000, 0x11223344}, {0xD7000000, 0}, {0xFC327FFF, 0xFFFFF638},
                        {0xE200001C, 0x00112038}, {0xD9D9FBFB, 0}, {0xD9FFFFFF, 0x00220404},
                        {0xDE000000, model.lists[0]},
                        {0xE7000000, 0}, {0xFA000000, 0x11223344}, {0xD7000000, 0},
                        {0xD9D9FBFB, 0}, {0xD9FFFFFF, 0x00220404},
                        {0xDE000000, model.lists[1]}}));
}

TEST_F(ModelDrawTest, AModelIsDrawnOnlyWithRoomForThreeThousandCommands) {
    mark_materials_and_lights();
    const auto model = make_model(0x80500000, {{}});
    struct Case {
        std::uint32_t capacity;
        std::uint32_t used;
        bool drawn;
    };
    // A draw needs capacity − used ≥ 3000: 3000 − 0 and 3100 − 100 draw, 2999 − 0 and 3100 − 101
    // do not, and a refused draw writes nothing.
    for (const Case& c : {Case{3000, 0, true}, Case{2999, 0, false}, Case{3100, 100, true}, Case{3100, 101, false}}) {
        // Starting the list used commands before the capture buffer makes them count as already
        // written.
        give_list_room(c.capacity, display_list_buffer - 8 * c.used);
        EXPECT_EQ(draw(game::gfx_draw_model_a, {source_handle, model.handle, matrix, 0, lights, 0, -1}).empty(), !c.drawn)
            << c.capacity << " " << c.used;
    }
}

// Where each draw takes its instance, material and selector from.
TEST_F(ModelDrawTest, EachDrawReadsItsOwnArguments) {
    mark_materials_and_lights();
    const auto model = make_model(0x80500000, {{.kind = 1}, {.kind = 0}});
    const std::uint32_t given_material = 0x80480100;
    const std::uint32_t base = 0x80440000;
    const auto& m = model.materials;
    const auto& l = model.lists;
    int sync_requests = 0;
    // Counts requests for one sync frame; only the selector draw makes one.
    fake(game::res_set_sync_frames, [&sync_requests](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 1u);
        ++sync_requests;
    });
    struct Case {
        const char* name;
        MipsFunction function;
        std::vector<std::int64_t> args;
        std::vector<MaterialCall> materials;
        int sync_requests;
    };
    // The a draw passes each part's own record with its selector. The mat draw passes the given
    // record and the fx draw the fixed record at 0x8015AAF0, in both cases for every part with −1.
    // The sel draw gives its selector only to the kind-1 part.
    const std::vector<Case> cases = {
        {"a", game::gfx_draw_model_a, {source_handle, model.handle, matrix, 1, lights, base, 5}, {{m[0], 5}, {m[1], 5}}, 0},
        {"mat", game::gfx_draw_model_mat, {given_material, source_handle, model.handle, matrix, 1, lights, base},
         {{given_material, -1}, {given_material, -1}}, 0},
        {"sel", game::gfx_draw_model_sel, {source_handle, model.handle, 0, matrix, 1, lights, base, 7}, {{m[0], 7}, {m[1], -1}}, 1},
        {"fx", game::gfx_draw_model_fx, {source_handle, model.handle, matrix, 1, lights, base},
         {{0x8015AAF0, -1}, {0x8015AAF0, -1}}, 0},
    };
    for (const Case& c : cases) {
        materials.clear();
        sync_requests = 0;
        auto dl = capture_display_list();
        // call takes an initializer list, so the stored arguments are spread by count.
        switch (c.args.size()) {
        case 6: call(c.function, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5]}); break;
        case 7: call(c.function, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.args[6]}); break;
        default: call(c.function, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.args[6], c.args[7]});
        }
        const Commands commands = dl.commands();
        ASSERT_GE(commands.size(), 3u) << c.name;
        // arg 3 set to 1 puts the matrix in segment 1 instead of loading it, and a nonzero base
        // replaces the source's chunk 0 as segment 2.
        EXPECT_EQ(commands[0], (DisplayListCommand{0xDB060004, matrix})) << c.name;
        EXPECT_EQ(commands[1], (DisplayListCommand{0xDB060008, base})) << c.name;
        // The lights are set once, after the placement, from part 0's own material record, even in
        // the mat and fx draws.
        EXPECT_EQ(commands[2], (DisplayListCommand{lights_marker | 0x0000, m[0]})) << c.name;
        EXPECT_EQ(commands.back(), (DisplayListCommand{0xDE000000, l[1]})) << c.name;
        EXPECT_EQ(materials, c.materials) << c.name;
        EXPECT_EQ(sync_requests, c.sync_requests) << c.name;
    }
}

TEST_F(ModelDrawTest, EffectDrawWritesItsRenderModeAfterEveryDrawnPart) {
    mark_materials_and_lights();
    put_u32(0x80103A20, 0xFFFFFFFF);
    const auto model = make_model(0x80500000, {{}, {}});
    const Commands commands = draw(game::gfx_draw_model_fx, {source_handle, model.handle, matrix, 0, 0, 0});
    // The render mode follows every material marker, but the combine command comes only after part
    // 0's.
    const Commands expected = {{0xDA380003, matrix}, {0xDB060008, source_base},
                               {material_marker, 0x8015AAF0}, {0xE200001C, 0x0C184F50}, {0xFC3097FF, 0x5FFEFE38}, {0xDE000000, model.lists[0]},
                               {material_marker, 0x8015AAF0}, {0xE200001C, 0x0C184F50}, {0xDE000000, model.lists[1]}};
    ASSERT_EQ(commands.size(), expected.size() + 1);  // the lights marker after the placement
    Commands without_lights = commands;
    // Index 2 is the lights marker.
    without_lights.erase(without_lights.begin() + 2);
    EXPECT_EQ(without_lights, expected);
}

TEST_F(ModelDrawTest, PartsWhoseMaterialFailsAreSkippedAndEveryDrawnPartIsCounted) {
    mark_materials_and_lights();
    const std::vector<std::uint32_t> tri2 = {0x06000000, 0, 0x01004008, 0x02000008, 0xDF000000, 0};
    const std::vector<std::uint32_t> tri1 = {0x05000000, 0, 0xDF000000, 0};
    const auto model = make_model(0x80500000, {{.list = tri2}, {.list = tri2}, {.list = tri1}});
    failing.insert(model.materials[1]);
    put_u32(0x801381E0, 10);
    put_u32(0x801381F0, 20);
    const Commands commands = draw(game::gfx_draw_model_a, {source_handle, model.handle, matrix, 0, lights, 0, -1});
    std::vector<std::uint32_t> called;
    for (const auto& c : commands) {
        if (c.w0 == 0xDE000000) called.push_back(c.w1);
    }
    // Part 1's failing material means its list is never called, while parts 0 and 2 still are.
    EXPECT_EQ(called, (std::vector<std::uint32_t>{model.lists[0], model.lists[2]}));
    // The totals grow by 3 and 4 over the two drawn parts. That matches their triangles (two from
    // part 0's G_TRI2, one from part 2's G_TRI1) and their vertices (four loaded by part 0's
    // G_VTX, none in part 2), so the skipped part adds nothing.
    EXPECT_EQ(u32_at(0x801381E0), 13u);
    EXPECT_EQ(u32_at(0x801381F0), 24u);
    EXPECT_EQ(u32_at(0x80138200), 0u);  // the last part's own counts
    EXPECT_EQ(u32_at(0x80138204), 1u);
}

class ObjectModelDrawTest : public ModelDrawTest {
protected:
    void SetUp() override {
        ModelDrawTest::SetUp();
        mark_materials_and_lights();
        // The type is reached through object +0x18. The stored image choices 4 to 8 at +0x2B4 show
        // which byte each selector came from, and rand fixed at 1035 makes new choices
        // predictable.
        put_u32(object + 0x18, type);
        const std::uint8_t choices[] = {4, 5, 6, 7, 8};
        for (std::uint32_t i = 0; i < 5; ++i) put_u8(object + 0x2B4 + i, choices[i]);
        fake(game::math_rand, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1000 + 35); });
    }

    std::vector<MaterialCall> draw_object(const draw_test::Model& model) {
        materials.clear();
        auto dl = capture_display_list();
        call(game::gfx_draw_model_b, {source_handle, model.handle, object, matrix, 0, lights, 0, 3});
        return materials;
    }
};

TEST_F(ObjectModelDrawTest, VisiblePartBitsChooseThePartsDrawn) {
    // Kinds 0, 1, 2, 2 variant, 3, 3 variant.
    const auto model = make_model(0x80500000, {{.kind = 0}, {.kind = 1}, {.kind = 2}, {.kind = 6}, {.kind = 3}, {.kind = 7}});
    const auto& m = model.materials;
    struct Case {
        std::uint16_t visible;
        std::vector<std::uint32_t> drawn;
    };
    // Kind 0 is always drawn; kinds 1, 2, 6, 3 and 7 need visible bits 0x100, 0x08, 0x02, 0x80 and
    // 0x20, and 0x01AA sets all five.
    const std::vector<Case> cases = {
        {0x0000, {m[0]}},
        {0x0100, {m[0], m[1]}},
        {0x0008, {m[0], m[2]}},
        {0x0002, {m[0], m[3]}},
        {0x0080, {m[0], m[4]}},
        {0x0020, {m[0], m[5]}},
        {0x01AA, {m[0], m[1], m[2], m[3], m[4], m[5]}},
    };
    for (const Case& c : cases) {
        put_u16(object + 0x29A, c.visible);
        std::vector<std::uint32_t> drawn;
        for (const auto& call : draw_object(model)) {
            drawn.push_back(call.record);
            EXPECT_EQ(call.selector, 3);  // the type does not choose images
        }
        EXPECT_EQ(drawn, c.drawn) << std::hex << c.visible;
    }
}

TEST_F(ObjectModelDrawTest, TheTypesImageChoicesGiveTheSelectors) {
    const auto model = make_model(0x80500000, {{.kind = 0}, {.kind = 1}, {.flags = 0x800000, .kind = 1}, {.kind = 6}, {.kind = 3}});
    const auto& m = model.materials;
    put_u16(object + 0x29A, 0x01AA);
    // With type word 0x200000 the selectors are stored choices: 5 for kinds 0 and 1, 7 for the
    // kind-1 part with material flag 0x800000, 6 for kind 6 and 8 for kind 3.
    put_u32(type + 0x18, 0x200000);
    EXPECT_EQ(draw_object(model), (std::vector<MaterialCall>{{m[0], 5}, {m[1], 5}, {m[2], 7}, {m[3], 6}, {m[4], 8}}));

    // New random choices where the type asks for them (r = 1035).
    put_u32(type + 0x18, 0x200000 | 0x800000 | 0x400000 | 0x2000000 | 0x4000000);
    // 1035 = 129 × 8 + 3 = 86 × 12 + 3 = 64 × 16 + 11; the byte at +0x2B7 keeps its 7.
    EXPECT_EQ(draw_object(model), (std::vector<MaterialCall>{{m[0], 3}, {m[1], 7}, {m[2], 7}, {m[3], 11}, {m[4], 11}}));
    EXPECT_EQ(u8_at(object + 0x2B5), 3u);   // 1035 % 8
    EXPECT_EQ(u8_at(object + 0x2B4), 6u);  // (1035 % 12) x 2
    EXPECT_EQ(u8_at(object + 0x2B6), 11u);  // 1035 % 16
    EXPECT_EQ(u8_at(object + 0x2B8), 11u);

    // The object's flag freezes the choices.
    for (std::uint32_t i = 0; i < 5; ++i) put_u8(object + 0x2B4 + i, static_cast<std::uint8_t>(4 + i));
    // Bit 0x4000000 at object +0x180 makes the reset choices 4 to 8 be used as stored, although
    // the type still asks for new ones, so the selectors match the first draw.
    put_u32(object + 0x180, 0x4000000);
    EXPECT_EQ(draw_object(model), (std::vector<MaterialCall>{{m[0], 5}, {m[1], 5}, {m[2], 7}, {m[3], 6}, {m[4], 8}}));
}

}  // namespace
