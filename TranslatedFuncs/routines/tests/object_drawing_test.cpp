// The object draw routines: the default draw with its pair mask, ground mark step and the
// choice between the draw batch and an immediate draw; the lighting copy; the ground mark
// step's own choices; the projected draw; the model effect; and the two model draw
// routines with their per-object draw and derived texture item.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../../world/object_records.hpp"
#include "../../world/type_records.hpp"
#include "../object_draw_records.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;
namespace od = game::object_draw;
using testkit::DisplayListCommand;

// One observed call of a faked routine: its name and raw argument words. Defaulted equality lets
// tests compare whole call sequences at once.
struct DrawCall {
    std::string name;
    std::vector<std::uint32_t> args;
    bool operator==(const DrawCall&) const = default;
};

// Prints a call in hex, so a failed comparison shows readable arguments.
std::ostream& operator<<(std::ostream& out, const DrawCall& call) {
    out << call.name << "(";
    for (const std::uint32_t a : call.args) out << std::hex << "0x" << a << " ";
    return out << ")";
}

// Fixture for the object draw routines. It sets up an actor whose argument block holds both pairs,
// a view and an offset vector. Fakes record each call with its arguments in calls, in order.
class ObjectDrawTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t obj = 0x80410000;
    static constexpr std::uint32_t type = 0x80411000;
    static constexpr std::uint32_t a = 0x80412000;  // draw arguments
    static constexpr std::uint32_t offset_vector = 0x80412100;
    static constexpr std::uint32_t view = 0x80420000;
    static constexpr std::uint32_t h1 = 0x80430000, h2 = 0x80430010, h3 = 0x80430020, h4 = 0x80430030;
    static constexpr std::uint32_t parts_data = 0x80440000;
    static constexpr std::uint32_t node_block = 0x80450000;
    // Frame buffer index 1 picks the second 24-byte record at obj + 0x150.
    // SetLightCopiesTheRecordInUseBeforeDrawing copies six words there.
    static constexpr std::uint32_t lighting = obj + 0x150 + 24;  // frame buffer 1

    void SetUp() override {
        GameTest::SetUp();
        put_u8(obj + ob::record_class, ob::class_actor);
        put_u32(obj + ob::type_record, type);
        put_u8(obj + ob::type_byte_12, 2);
        // Every model draw expects 0xFFFFFFFE as its last word, which is this byte read as a
        // signed -2.
        put_u8(obj + ob::type_byte_16, 0xFE);  // -2, handed on sign-extended
        // This block is handed to the draw calls as their third argument.
        put_u32(obj + ob::matrix_word, node_block);
        put_u32(od::frame_buffer_index, 1);
        put_u32(a + od::args::draw_model, 1);
        put_u32(a + od::args::has_second, 1);
        put_u32(a + od::args::view, view);
        put_u32(a + od::args::first_nodes, h1);
        put_u32(a + od::args::first_parts, h2);
        put_u32(a + od::args::second_nodes, h3);
        put_u32(a + od::args::second_parts, h4);
        put_u32(a + od::args::mark_offset, offset_vector);
        // The first parts handle's data; parts_item fills it for the model effect.
        put_u32(h2, parts_data);
        put_u32(h2 + 4, 0x40);
    }

    // Records each call of `function` with its first `registers` register and `stack_words`
    // stack arguments, answering `result` in v0.
    void record(MipsFunction function, const char* name, unsigned registers, unsigned stack_words = 0,
                std::uint32_t result = 0) {
        fake(function, [this, name, registers, stack_words, result](std::uint8_t* r, MipsContext* c) {
            DrawCall call{name, {}};
            // Register arguments come first, then stack words, in the order the expectations list
            // them.
            for (unsigned i = 0; i < registers; ++i) call.args.push_back(vexo::arg_u32(c, i));
            for (unsigned i = 0; i < stack_words; ++i) call.args.push_back(vexo::stack_arg_u32(r, c, i));
            calls.push_back(call);
            vexo::return_s32(c, static_cast<std::int32_t>(result));
        });
    }

    // Fakes every path the default draw can take, so a test sees only which ones ran and in what
    // order.
    void record_model_draws() {
        record(game::gfx_draw_model_a, "model_a", 4, 3);
        record(game::gfx_batch_add, "batch", 4, 3);
        record(game::gfx_draw_model_b, "model_b", 4, 4);
        record(game::s0_1330, "mark_step", 3);
        record(game::obj_spawn_model_fx, "effect", 2);
    }

    // A display-list item whose chunk 0 holds a chunk whose first word is `mark`.
    void parts_item(std::uint32_t mark) {
        // Count 1, with chunk 0 at 0x10. That chunk again holds one entry, at 0x10 + 0x8 = 0x18,
        // and that entry's first word is the mark.
        put_u32(parts_data, 1);
        put_u32(parts_data + 4, 0x10);
        put_u32(parts_data + 8, 0x30);
        put_u32(parts_data + 0x10, 1);
        put_u32(parts_data + 0x14, 0x8);
        put_u32(parts_data + 0x18, mark);
    }

    std::vector<DrawCall> calls;
};

TEST_F(ObjectDrawTest, DefaultDrawSetsThePairMaskAndSkipsPairMinusOne) {
    record_model_draws();
    put_u32(ob::part_mask + obj, 0xAB);
    // Pair 0xFF means no pair: nothing is drawn and the mask keeps 0xAB.
    put_u8(obj + ob::type_byte_12, 0xFF);
    call(game::gfx_draw_obj_simple, {obj, obj + ob::brain, a});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(u32_at(obj + ob::part_mask), 0xABu);

    struct Case {
        std::uint8_t pair;
        std::uint32_t mask;
    };
    // The mask is 1 << (pair & 31): 33 gives 1 << 1 = 2, 2 gives 4, 31 gives the top bit, and 0x80
    // & 31 = 0 gives 1.
    for (const Case k : {Case{33, 2}, Case{2, 4}, Case{31, 0x80000000}, Case{0x80, 1}}) {
        put_u8(obj + ob::type_byte_12, k.pair);
        call(game::gfx_draw_obj_simple, {obj, obj + ob::brain, a});
        EXPECT_EQ(u32_at(obj + ob::part_mask), k.mask) << int{k.pair};
    }
}

TEST_F(ObjectDrawTest, ModeWordZeroBatchesTheModelOtherwiseDrawsItAtOnce) {
    record_model_draws();
    // First pair handles, the node block, 1, the lighting record picked by the frame buffer, 0,
    // and the sign-extended type byte.
    const std::vector<std::uint32_t> model_args = {h1, h2, node_block, 1, lighting, 0, 0xFFFFFFFE};
    call(game::gfx_draw_obj_simple, {obj, obj + ob::brain, a});
    EXPECT_EQ(calls, (std::vector<DrawCall>{{"mark_step", {obj, obj + ob::brain, a}},
                                            {"batch", model_args},
                                            {"effect", {obj, a}}}));
    calls.clear();
    // With mode 2 and no second pair, the model is drawn at once through model_a, and the mark
    // step does not appear.
    put_u32(od::game_mode, 2);
    put_u32(a + od::args::has_second, 0);
    call(game::gfx_draw_obj_simple, {obj, obj + ob::brain, a});
    EXPECT_EQ(calls, (std::vector<DrawCall>{{"model_a", model_args}, {"effect", {obj, a}}}));

    // Without the model, only the mark step runs.
    calls.clear();
    put_u32(a + od::args::has_second, 1);
    // With draw_model 0, the model draw and the effect are both skipped.
    put_u32(a + od::args::draw_model, 0);
    call(game::gfx_draw_obj_simple, {obj, obj + ob::brain, a});
    EXPECT_EQ(calls, (std::vector<DrawCall>{{"mark_step", {obj, obj + ob::brain, a}}}));
}

TEST_F(ObjectDrawTest, SetLightCopiesTheRecordInUseBeforeDrawing) {
    record_model_draws();
    constexpr std::uint32_t source = 0x80460000;
    for (std::uint32_t i = 0; i < 6; ++i) put_u32(source + 4 * i, 0x1111 * (i + 1));
    put_u32(obj + 0x150, 0x77);
    call(game::gfx_draw_obj_set_light, {obj, obj + ob::brain, a, source});
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(u32_at(lighting + 4 * i), 0x1111 * (i + 1));
    // Only the record for the current frame buffer is written.
    EXPECT_EQ(u32_at(obj + 0x150), 0x77u);  // the other frame buffer's record is kept
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].name, "batch");
}

TEST_F(ObjectDrawTest, MarkStepDrawsTheGroundMarkOrLeavesItToTheScenePass) {
    constexpr std::uint32_t large = 0x80470000;
    std::uint32_t checks_fail = 0;
    std::uint32_t kind_answer = 1;
    // A nonzero answer from float_helper_1257 or a kind answer of 0 suppresses the mark, as the
    // cases show.
    fake(game::float_helper_1257, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, checks_fail); });
    fake(game::obj_kind_table9, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, kind_answer); });
    record(game::gfx_ground_mark, "mark", 3);
    record(game::gfx_silhouette_render, "scene_pass", 4, 5);
    // Hands back a record whose word at +0xF4C the cases set as busy.
    record(game::obj_get_34, "large", 1, 0, large);
    const DrawCall scene_pass{"scene_pass", {h3, h4, node_block, 1, lighting, 0, 0xFFFFFFFE, a, obj}};

    struct Case {
        const char* what;
        std::uint32_t fail;
        std::uint32_t kind;
        std::uint32_t flags;
        std::uint32_t mode;
        std::uint32_t busy;
        std::vector<std::string> names;
    };
    // In a nonzero mode the scene pass runs without looking up the large record. In mode 0 the
    // record is looked up, and a busy word of 1 drops the scene pass.
    const Case cases[] = {
        {"mark", 0, 1, 0, 0, 0, {"mark"}},
        {"check answers", 1, 1, 0, 0, 0, {}},
        {"kind without mark", 0, 0, 0, 0, 0, {}},
        {"attached", 0, 1, ob::flag_player_own, 0, 0, {}},
        {"scene pass in a mode", 0, 1, ob::flag_mark_by_scene_pass, 1, 1, {"scene_pass"}},
        {"scene pass free", 0, 1, ob::flag_mark_by_scene_pass, 0, 0, {"large", "scene_pass"}},
        {"scene pass busy", 0, 1, ob::flag_mark_by_scene_pass, 0, 1, {"large"}},
    };
    for (const Case& k : cases) {
        calls.clear();
        checks_fail = k.fail;
        kind_answer = k.kind;
        put_u32(obj + ob::flags, k.flags);
        put_u32(od::game_mode, k.mode);
        put_u32(large + 0xF4C, k.busy);
        call(game::s0_1330, {obj, obj + ob::brain, a});
        std::vector<std::string> names;
        for (const DrawCall& c : calls) names.push_back(c.name);
        EXPECT_EQ(names, k.names) << k.what;
        for (const DrawCall& c : calls) {
            // The ground mark gets the object, the offset vector from the arguments and 0.
            if (c.name == "mark") EXPECT_EQ(c.args, (std::vector<std::uint32_t>{obj, offset_vector, 0}));
            if (c.name == "scene_pass") EXPECT_EQ(c, scene_pass);
        }
    }
}

TEST_F(ObjectDrawTest, ProjectedDrawLoadsTheCombinedProjectionAndRestoresTheView) {
    constexpr std::uint32_t units = 0x80480000;
    constexpr std::uint32_t m = 0x80481000;
    record(game::gfx_draw_model_sel, "model_sel", 4, 4);
    for (std::uint32_t k = 0; k < 16; ++k) {
        put_f32(0x800FA188 + 8 * k, 65536.0f);
        put_f32(0x800FA18C + 8 * k, 2147483648.0f);
    }
    put_f64(0x800FA368, 32767.0);
    put_f64(0x800FA378, -32768.0);
    // M scales by 2, the view's matrix moves by 5 along x: the product is both.
    for (std::uint32_t i = 0; i < 4; ++i) {
        // A stride of 20 bytes walks the diagonal: M scales by 2 with 1 in the last place, and the
        // view matrix starts as identity.
        put_f32(m + 20 * i, i == 3 ? 1.0f : 2.0f);
        put_f32(view + od::view::float_matrix + 20 * i, 1.0f);
    }
    // Translation x in the view matrix. In the product it stays 5 rather than 10, so the scale
    // does not reach the view's move.
    put_f32(view + od::view::float_matrix + 0x30, 5.0f);

    auto list = capture_display_list();
    put_u32(obj + ob::matrix_word, 0);
    // With matrix_word 0 nothing is emitted.
    call(game::gfx_draw_obj_projected, {obj, a, m, 0x1234});
    EXPECT_TRUE(list.commands().empty());
    put_u32(obj + ob::matrix_word, node_block);
    // With no free entry in the pool the routine stops before drawing.
    call(game::gfx_draw_obj_projected, {obj, a, m, 0x1234});  // the pool is empty
    EXPECT_TRUE(list.commands().empty());
    EXPECT_TRUE(calls.empty());

    // One free entry, whose fixed-point matrix goes to units.
    put_u32(od::matrix_pool + 8, 1);
    put_u32(od::matrix_pool + 0xC, units);
    call(game::gfx_draw_obj_projected, {obj, a, m, 0x1234});
    EXPECT_EQ(list.commands(),
              (std::vector<DisplayListCommand>{{0xDA380007, units}, {0xDA380007, view + 0x380 + 64}}));
    // 0x34 is the low byte of 0x1234. The second pair's handles are drawn.
    EXPECT_EQ(calls, (std::vector<DrawCall>{{"model_sel", {0x34, h3, h4, node_block, 1, lighting, 0, 0xFFFFFFFE}}}));
    EXPECT_EQ(u32_at(units), 0x00020000u);       // element (0, 0) = 2: integer half
    EXPECT_EQ(u32_at(units + 0x18), 0x00050000u);  // element (3, 0) = 5
}

TEST_F(ObjectDrawTest, MarkerPointsRunOnlyForAShownPairWithPoints) {
    constexpr std::uint32_t block = 0x804B0000;
    constexpr std::uint32_t matrices = 0x804C0000;
    record(game::obj_marker_points, "points", 4, 1);
    // Chunk 2 holds the point table (count at +4), chunk 4 is handed along.
    put_u32(block, 5);
    for (std::uint32_t k = 0; k <= 5; ++k) put_u32(block + 4 + 4 * k, 0x20 + 0x40 * k);
    // Chunk 2 starts at 0x20 + 0x40 * 2 = 0xA0; the point table follows its count word at +8 and
    // is handed over as block + 0xA8. Chunk 4 is at 0x120.
    put_u32(block + 0xA0 + 4, 3);

    put_u32(obj + ob::part_mask, 1u << 5);
    // Pair 4 is not set in a mask that holds only bit 5.
    call(game::obj_model_points_masked, {obj, block, 4, matrices});
    EXPECT_TRUE(calls.empty());
    call(game::obj_model_points_masked, {obj, block, 37, matrices});  // 37 & 31 = 5
    EXPECT_EQ(calls, (std::vector<DrawCall>{{"points", {block + 0xA8, 3, matrices, obj, block + 0x120}}}));

    calls.clear();
    // With a zero point count there is no call, even for a shown pair.
    put_u32(block + 0xA0 + 4, 0);
    call(game::obj_model_points_masked, {obj, block, 5, matrices});
    EXPECT_TRUE(calls.empty());
}

class ModelEffectTest : public ObjectDrawTest {
protected:
    static constexpr std::uint32_t effect = 0x80490000;

    void SetUp() override {
        ObjectDrawTest::SetUp();
        // Captures all 16 stack words, so spawn() below can list the full argument set.
        record(game::fx_spawn, "spawn", 4, 16);
        fake(game::gfx_state_word, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, state_word); });
        fake(game::fx_sys_field_10468, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, effect); });
        // The first float answer is 2.0; each draw route scales it by its own constant below.
        fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 2.0f); });
        fake(game::util_float_1362, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 3.0f); });
        // Simple draw 0.5, lit draw 1.5, batched draw 4.0, as the raise 2.0 times each in the
        // spawn expectations shows.
        put_f32(0x800F91D4, 0.5f);
        put_f32(0x800F90D0, 1.5f);
        put_f32(0x800F90F8, 4.0f);
        // Starting values in the effect record; after a start the test expects 15 and 14.
        put_f32(effect + 0x158, 5);
        put_f32(effect + 0x15C, 7);
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(obj + ob::position + 4 * i, 10.0f * (i + 1));
            // Velocity and orientation words are raw markers; spawn() expects them passed through
            // unchanged.
            put_u32(obj + ob::velocity + 4 * i, 0x100 + i);
        }
        for (std::uint32_t i = 0; i < 4; ++i) put_u32(obj + ob::orientation + 4 * i, 0x200 + i);
        // 0x8000 counts as marked; the case table shows 0x7FFF does not.
        parts_item(0x8000);
    }

    // The expected spawn call: velocity and orientation words, position x and z as given, and y
    // raised above the object's 20.
    DrawCall spawn(float y) const {
        return {"spawn",
                {od::effects_system, 0, obj, obj, 0, 0, 5001, 0x100, 0x101, 0x102, 0x200, 0x201, 0x202, 0x203,
                 std::bit_cast<std::uint32_t>(10.0f), std::bit_cast<std::uint32_t>(y),
                 std::bit_cast<std::uint32_t>(30.0f), 0, 0xFFFFFFFF, 0}};
    }

    std::int32_t state_word = 1;
};

TEST_F(ModelEffectTest, MarkedModelStartsTheEffectAtTheRaisedPoint) {
    call(game::obj_spawn_model_fx, {obj, a});
    // 20 + 2.0 * 0.5 = 21.
    EXPECT_EQ(calls, (std::vector<DrawCall>{spawn(20.0f + 2.0f * 0.5f)}));
    EXPECT_EQ(f32_at(effect + 0x158), 15.0f);
    EXPECT_EQ(f32_at(effect + 0x15C), 14.0f);
}

TEST_F(ModelEffectTest, NothingStartsWithoutStateMarkOrWithEffectsOff) {
    struct Case {
        const char* what;
        std::int32_t state;
        std::uint8_t off;
        std::uint32_t count;
        std::uint32_t mark;
    };
    const Case cases[] = {{"state word 0", 0, 0, 1, 0x8000},
                          {"effects off", 1, 1, 1, 0x8000},
                          {"empty item", 1, 0, 0, 0x8000},
                          {"unmarked", 1, 0, 1, 0x7FFF}};
    for (const Case& k : cases) {
        state_word = k.state;
        put_u8(od::no_model_effects, k.off);
        parts_item(k.mark);
        put_u32(parts_data, k.count);
        call(game::obj_spawn_model_fx, {obj, a});
        EXPECT_TRUE(calls.empty()) << k.what;
    }
}

TEST_F(ModelEffectTest, LitDrawPicksThePerObjectDrawForKindOneTypesThatAskForIt) {
    record(game::gfx_draw_model_a, "model_a", 4, 3);
    record(game::gfx_draw_model_b, "model_b", 4, 4);
    record(game::s0_1330, "mark_step", 3);
    const DrawCall model_a{"model_a", {h1, h2, node_block, 1, lighting, 0, 0xFFFFFFFE}};
    const DrawCall model_b{"model_b", {h1, h2, obj, node_block, 1, lighting, 0, 0xFFFFFFFE}};
    const DrawCall mark_step{"mark_step", {obj, obj + ob::brain, a}};
    struct Case {
        std::int32_t kind;
        std::uint32_t type_flags;
        DrawCall draw;
    };
    // Only kind 1 together with flag 0x200000 picks model_b, which takes the object as an extra
    // argument. Kind 4 with the flag still uses model_a.
    const Case cases[] = {{1, 0x200000, model_b}, {1, 0, model_a}, {4, 0x200000, model_a}};
    for (const Case& k : cases) {
        calls.clear();
        put_u32(0x80103A50, 1);
        put_u32(type + game::type_record::kind, static_cast<std::uint32_t>(k.kind));
        put_u32(type + game::type_record::kind_flags, k.type_flags);
        call(game::s0_1311, {obj, obj + ob::brain, a});
        EXPECT_EQ(calls, (std::vector<DrawCall>{mark_step, k.draw, spawn(20.0f + 2.0f * 1.5f)})) << k.kind;
        // The lit draw clears this word every time, whichever draw it picked.
        EXPECT_EQ(u32_at(0x80103A50), 0u);
    }

    // Without the model only the mark step runs, and the word is still cleared.
    calls.clear();
    put_u32(0x80103A50, 1);
    put_u32(a + od::args::draw_model, 0);
    call(game::s0_1311, {obj, obj + ob::brain, a});
    EXPECT_EQ(calls, (std::vector<DrawCall>{mark_step}));
    EXPECT_EQ(u32_at(0x80103A50), 0u);
}

TEST_F(ModelEffectTest, BatchedDrawUsesTheDerivedItemAndAsksAgainWhenItIsDropped) {
    constexpr std::uint32_t derived_rom = 0x00C00000;
    constexpr std::uint32_t cached = 0x804A0000;
    constexpr std::uint32_t variant = 0x804A1000;
    std::uint32_t found = cached;
    std::uint32_t requested = 0;
    put_u32(obj + ob::derived_item, derived_rom);
    put_u32(obj + ob::derived_item_size, 0x300);
    fake(game::res_find, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), derived_rom);
        vexo::return_s32(c, static_cast<std::int32_t>(found));
    });
    record(game::res_get, "request", 4, 4, requested);
    record(game::mem_free_block, "free", 1);
    // Returns variant, which takes the lighting record's place in the model arguments: 0, then
    // variant.
    record(game::block_select_variant, "variant", 2, 0, variant);
    record(game::gfx_draw_model_a, "model_a", 4, 3);
    record(game::gfx_batch_add, "batch", 4, 3);
    record(game::s0_1330, "mark_step", 3);
    const std::vector<std::uint32_t> model_args = {h1, h2, node_block, 1, 0, variant, 0xFFFFFFFE};

    put_u8(obj + ob::type_byte_12, 33);
    call(game::obj_draw_model_batched, {obj, obj + ob::brain, a});
    // Pair 33 sets mask bit 33 & 31 = 1.
    EXPECT_EQ(u32_at(obj + ob::part_mask), 2u);
    EXPECT_EQ(calls, (std::vector<DrawCall>{{"mark_step", {obj, obj + ob::brain, a}},
                                            {"variant", {cached, 1}},
                                            {"batch", model_args},
                                            spawn(20.0f + 2.0f * 4.0f)}));

    calls.clear();
    put_u32(od::game_mode, 1);
    put_u32(a + od::args::has_second, 0);
    // Mode 1 without a second pair draws at once through model_a, between the mark step and the
    // spawn.
    call(game::obj_draw_model_batched, {obj, obj + ob::brain, a});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], (DrawCall{"model_a", model_args}));

    // Dropped: the cached item is freed and asked for again; until it arrives nothing is drawn.
    calls.clear();
    // A set byte_06 marks the item as dropped: the cached item is freed and requested again. The
    // request fake answers 0, so nothing is drawn.
    put_u8(obj + ob::byte_06, 1);
    call(game::obj_draw_model_batched, {obj, obj + ob::brain, a});
    EXPECT_EQ(calls, (std::vector<DrawCall>{{"free", {cached}},
                                            {"request", {derived_rom, derived_rom, 0x300, 8, obj, 0x0023A964,
                                                         0x800F90E4, 0}}}));
    // The byte is cleared once the new request has gone out.
    EXPECT_EQ(u8_at(obj + ob::byte_06), 0);

    // Without the model, only the mark mask and step.
    calls.clear();
    put_u32(a + od::args::has_second, 1);
    put_u32(a + od::args::draw_model, 0);
    call(game::obj_draw_model_batched, {obj, obj + ob::brain, a});
    // The mask was set before this call, and only the mark step follows.
    EXPECT_EQ(calls, (std::vector<DrawCall>{{"mark_step", {obj, obj + ob::brain, a}}}));
}

}  // namespace
}  // namespace routines_test
