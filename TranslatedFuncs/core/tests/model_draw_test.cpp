// Drawing object models: the slot hooks, the draw or batch, the detail choice, the touch and
// the point events.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "model_fixture.hpp"

namespace model_test {
namespace {

// Four 124-byte slot records; their first word names a hook-table entry, and 0xFFFFFFFF (set
// below) means none.
constexpr std::uint32_t slot_records = 0x80125440;
// Hook entries are 28 bytes apart: word 0 the draw hook, word 4 an optional condition hook.
constexpr std::uint32_t hooks = 0x801026E8;
constexpr std::uint32_t draw_hook = 0x00400100;
constexpr std::uint32_t condition_hook = 0x00400200;
// Its low byte (0x34 here) is what the draw stamps into the object's touched_frame.
constexpr std::uint32_t frame_counter = 0x80104E68;

class ModelDrawTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        if (HasFatalFailure()) return;
        // The block handed back for every derived request; the draw hook checks it receives its
        // memory.
        grid_block = new_block();
        fake(game::res_get_derived, [this](std::uint8_t*, MipsContext* ctx) {
            log.push_back("derive");
            vexo::return_s32(ctx, static_cast<std::int32_t>(grid_block));
        });
        // All four slots start without a hook so each test enables only the ones it names.
        for (std::uint32_t i = 0; i < 4; ++i) put_u32(slot_records + 124 * i, 0xFFFFFFFF);
        put_u32(hooks + 28 * 2, draw_hook);
        put_u32(hooks + 28 * 3, draw_hook);
        // Only entry 3 has a condition, so slots naming entry 2 run their hook unconditionally.
        put_u32(hooks + 28 * 3 + 4, condition_hook);
        fake_at(draw_hook, [this](std::uint8_t*, MipsContext* ctx) {
            EXPECT_EQ(arg(ctx, 0), obj);
            EXPECT_EQ(arg(ctx, 2), mem_of(grid_block));
            log.push_back("hook slot " + std::to_string(arg(ctx, 3)));
        });
        // A zero answer skips the slot's draw hook, as in the cached-model test.
        fake_at(condition_hook, [this](std::uint8_t*, MipsContext* ctx) {
            log.push_back("condition slot " + std::to_string(arg(ctx, 1)));
            vexo::return_s32(ctx, condition_answer);
        });
        // Both draw paths log their third and fourth arguments signed, record the first two as the
        // drawn pair, and snapshot draw_mode and draw_scale as they were during the call.
        auto record_draw = [this](const char* what) {
            return [this, what](std::uint8_t* mem, MipsContext* ctx) {
                log.push_back(std::string(what) + " " + std::to_string(static_cast<std::int32_t>(arg(ctx, 2))) + " " +
                              std::to_string(static_cast<std::int32_t>(arg(ctx, 3))));
                draws.push_back({arg(ctx, 0), arg(ctx, 1)});
                mode_seen.push_back({vexo::load_u32(mem, game::model::draw_mode),
                                     std::bit_cast<std::uint32_t>(vexo::load_f32(mem, game::model::draw_scale))});
            };
        };
        fake(game::gfx_draw_model_a, record_draw("draw"));
        fake(game::gfx_batch_add, record_draw("batch"));
        put_u8(obj + o::wanted_entry, 1);
        // With the counter at 0x1234 the expected stamp is 0x34.
        put_u32(frame_counter, 0x1234);
    }

    std::uint32_t grid_block = 0;
    std::int32_t condition_answer = 1;
    std::vector<std::vector<std::uint32_t>> draws;
    std::vector<std::vector<std::uint32_t>> mode_seen;
};

TEST_F(ModelDrawTest, FirstDrawLoadsRunsTheSlotHooksAndQueuesTheModel) {
    const std::uint32_t data_block = block_for(model_data);
    put_u32(slot_records + 124 * 1, 2);  // plain hook
    put_u32(slot_records + 124 * 3, 3);  // hook with a condition
    call(game::obj_model_draw, {obj, 0, 5, 6});
    // The order shows the model data is found and loaded, slot 1 is derived before slot 0 is
    // selected, hooks run by slot number, and the model is batched last with the call's two extra
    // arguments.
    EXPECT_EQ(log, (std::vector<std::string>{"find", "load table", "select 1", "derive", "select 0", "hook slot 1",
                                             "condition slot 3", "hook slot 3", "batch 5 6"}) );
    EXPECT_EQ(draws, (std::vector<std::vector<std::uint32_t>>{{data_block, range_blocks[3]}}));
    EXPECT_EQ(u8_at(obj + o::touched_frame), 0x34u);
    EXPECT_EQ(loads.back().key, model_data);
    EXPECT_EQ(loads.back().job, game::model::job_model);
}

TEST_F(ModelDrawTest, CachedModelNeedsOnlyTheSecondRangeAndDrawsAtOnceInDrawMode) {
    found_model = new_block();
    // Slot 0 names entry 3, whose condition answers 0, so only the condition is logged.
    put_u32(slot_records, 3);
    condition_answer = 0;
    // With draw_mode set, the model is drawn at once instead of batched.
    put_u32(game::model::draw_mode, 1);
    put_u8(obj + o::touched_frame, 0x34);
    // The fourth argument -1 reaches the draw unchanged.
    call(game::obj_model_draw, {obj, 0, 5, -1});
    EXPECT_EQ(log, (std::vector<std::string>{"find", "load table", "select 0", "condition slot 0", "draw 5 -1"}));
    EXPECT_EQ(draws, (std::vector<std::vector<std::uint32_t>>{{found_model, range_blocks[3]}}));
    EXPECT_EQ(loads.back().key, range_address(3));
}

TEST_F(ModelDrawTest, NothingIsDrawnWhileTheModelIsMissing) {
    call(game::obj_model_draw, {obj, 0, 5, 6});  // data not resident: loading
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(u8_at(obj + o::touched_frame), 0x34u) << "stamped while it loads";

    put_u8(obj + o::touched_frame, 0);
    // With range 3 no longer resident the entry is missing, so neither a draw nor a stamp happens.
    resident.erase(range_address(3));
    call(game::obj_model_draw, {obj, 0, 5, 6});
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(u8_at(obj + o::touched_frame), 0u) << "the entry is not there: not even stamped";

    // flag_no_model stops the draw before any lookup, leaving the log empty.
    put_u16(obj + o::flags, game::model::flag_no_model);
    log.clear();
    call(game::obj_model_draw, {obj, 0, 5, 6});
    EXPECT_TRUE(log.empty());
}

TEST_F(ModelDrawTest, DetailChoosesTheSlotAndTheFade) {
    found_model = new_block();
    put_f32(0x800F95C0, 0.75f);
    put_f32(0x800F95C4, 1.0f);
    put_u32(type + 0x28, 100);
    put_u8(type + 0x12, 1);
    put_u8(type + 0x16, 9);
    struct Case {
        std::int8_t far_slot;
        std::uint32_t measure;
        std::int8_t step;
        std::string draw;  // empty for none
        std::uint32_t mode;
        float scale;
    };
    // Type +0x28 is 100: measure 199 uses slot 1 (type +0x12) and 200 uses the far slot, falling
    // back to slot 1 when it is -1; step 8 batches with scale 0.75, steps 3 and 2 draw in mode 1
    // at 32 times the step (96, 64), and step 0 draws nothing.
    const Case cases[] = {
        {2, 199, 8, "batch 9 1", 0, 0.75f},
        {2, 200, 8, "batch 9 2", 0, 0.75f},
        {2, 200, 3, "draw 9 2", 1, 96.0f},
        {-1, 200, 2, "draw 9 1", 1, 64.0f},
        {-1, 200, 0, "", 0, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.draw);
        put_u8(type + 0x13, static_cast<std::uint8_t>(k.far_slot));
        put_u32(obj + o::detail_measure, k.measure);
        put_u8(obj + o::detail_step, static_cast<std::uint8_t>(k.step));
        log.clear();
        mode_seen.clear();
        call(game::obj_model_draw_lod, {obj});
        if (k.draw.empty()) {
            EXPECT_TRUE(mode_seen.empty());
            continue;
        }
        EXPECT_EQ(log.back(), k.draw);
        EXPECT_EQ(mode_seen, (std::vector<std::vector<std::uint32_t>>{{k.mode, std::bit_cast<std::uint32_t>(k.scale)}}));
        // After each draw the mode and scale are back to 0 and 1.0.
        EXPECT_EQ(u32_at(game::model::draw_mode), 0u);
        EXPECT_EQ(f32_at(game::model::draw_scale), 1.0f);
    }
}

TEST_F(ModelDrawTest, SlotQueriesAndTheModeDraw) {
    put_u32(type + 0x28, 10);
    put_u8(type + 0x12, 1);
    put_u8(type + 0x13, 2);
    put_u8(type + 0x16, 0xFE);
    put_u32(obj + o::detail_measure, 20);
    struct Case {
        MipsFunction function;
        std::uint32_t frontend_mode;
        std::int32_t expected;
    };
    // Aux slot reads type +0x16 as signed (0xFE is -2), base slot reads +0x12; with measure 20
    // against 10 the detail slot is 2, except lod_slot_b in front-end mode 1, which gives the base
    // slot.
    const Case cases[] = {
        {game::obj_model_aux_slot, 0, -2},    {game::obj_model_base_slot, 0, 1},
        {game::obj_model_lod_slot, 0, 2},     {game::obj_model_lod_slot, 1, 2},
        {game::obj_model_lod_slot_b, 0, 2},   {game::obj_model_lod_slot_b, 1, 1},
    };
    for (const Case& k : cases) {
        put_u32(game::model::frontend_mode, k.frontend_mode);
        call(k.function, {obj});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), k.expected) << &k - cases;
    }
    put_u16(obj + o::flags, game::model::flag_no_model);
    // With flag_no_model the aux slot query returns 0 instead of -2.
    call(game::obj_model_aux_slot, {obj});
    EXPECT_EQ(v0(), 0u);

    put_u16(obj + o::flags, 0);
    found_model = new_block();
    put_u32(game::model::frontend_mode, 1);
    call(game::obj_model_draw_mode, {obj});
    EXPECT_EQ(log.back(), "batch -2 1") << "out of play: the type's slots";
    put_u32(game::model::frontend_mode, 0);
    put_u8(obj + o::detail_step, 8);
    call(game::obj_model_draw_mode, {obj});
    EXPECT_EQ(log.back(), "batch -2 2") << "in play: by detail";
}

TEST_F(ModelDrawTest, TouchStampsTheGridOncePerFrame) {
    std::vector<std::uint32_t> touched;
    fake(game::res_touch_key, [&](std::uint8_t*, MipsContext* ctx) { touched.push_back(arg(ctx, 0)); });
    put_u32(obj + o::grid_key, 0x00390000);
    put_u32(game::model::derived_key_bits, 0x01000000);
    // The touched key is the grid key ORed with derived_key_bits: 0x00390000 | 0x01000000 =
    // 0x01390000.
    call(game::obj_model_touch, {obj});
    put_u8(obj + o::touched_frame, 0x34);
    // A stamp equal to the frame counter's low byte skips the second touch.
    call(game::obj_model_touch, {obj});
    EXPECT_EQ(touched, (std::vector<std::uint32_t>{0x01390000}));
}

TEST_F(ModelDrawTest, PointEventsAtTransformedPoints) {
    // Entry 3 of the file's head: the point records, relative to the file.
    const std::uint32_t points_key = file + 0x80;
    const std::uint32_t points = mem_of(block_for(points_key));
    // Records start 8 bytes into the block, 28 bytes each; three are filled.
    put_words(points, {0, 3});
    const std::uint16_t kinds[3] = {8, 5, 8};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t rec = points + 8 + 28 * i;
        put_u16(rec + 2, kinds[i]);
        put_f32(rec + 8, static_cast<float>(i));
        put_u32(rec + 0x14, 0x100 + i);
        put_u32(rec + 0x18, 0x200 + i);
    }
    std::vector<std::vector<std::uint32_t>> events;
    fake(game::math_mtx_xform_point, [&](std::uint8_t* mem, MipsContext* ctx) {
        // Points are transformed by the matrix at obj + 0x70; the fake adds 10 so the result is
        // recognisable.
        EXPECT_EQ(arg(ctx, 0), obj + 0x70);
        vexo::store_f32(mem, arg(ctx, 2), vexo::load_f32(mem, arg(ctx, 1)) + 10.0f);
    });
    fake(game::evt_dispatch, [&](std::uint8_t* mem, MipsContext* ctx) {
        const std::uint32_t sp = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]);
        // The fourth argument points at the transformed point, and two more words are read from
        // the caller's stack at +0x10 and +0x14.
        events.push_back({arg(ctx, 0), arg(ctx, 1), arg(ctx, 2), std::bit_cast<std::uint32_t>(vexo::load_f32(mem, arg(ctx, 3))),
                          vexo::load_u32(mem, sp + 0x10), vexo::load_u32(mem, sp + 0x14)});
    });
    call(game::obj_model_points, {obj, 0});
    // The first load carries flags 4; the second fetches the 0x20-byte points head.
    EXPECT_EQ(loads[0].flags, 4u);
    EXPECT_EQ(loads[1].key, points_key);
    EXPECT_EQ(loads[1].size, 0x20u);
    const std::uint32_t ten = std::bit_cast<std::uint32_t>(10.0f), twelve = std::bit_cast<std::uint32_t>(12.0f);
    // With argument 0 only the two kind-8 records fire: x 0 and 2 become 10 and 12, and each
    // passes its words from +0x14 and +0x18.
    EXPECT_EQ(events, (std::vector<std::vector<std::uint32_t>>{{obj, 8, obj, ten, 0x100, 0x200},
                                                               {obj, 8, obj, twelve, 0x102, 0x202}}));
    events.clear();
    call(game::obj_model_points, {obj, 1});
    // With argument 1 all three records fire, including the kind-5 one.
    EXPECT_EQ(events.size(), 3u);
}

}  // namespace
}  // namespace model_test
