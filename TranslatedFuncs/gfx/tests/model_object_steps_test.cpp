// Model objects outside the draw: the record filled from its placement, the grow-in and
// ambient effect, the spin step, the model's effect and the ground decal.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "matrix_fakes.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace model_object_step_cases {

constexpr std::uint32_t prop = 0x80400000;
constexpr std::uint32_t prop_type = 0x80401000;
constexpr std::uint32_t placement = 0x80402000;
// Per-frame time factor read by the update steps; the spin step multiplies its rate by it.
constexpr std::uint32_t frame_time = 0x80104E78;

// Bit pattern of a float, for comparing float arguments that the recorders store as words.
std::uint32_t fbits(float f) { return std::bit_cast<std::uint32_t>(f); }

class ModelObjectStepsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(prop + 0x18, prop_type);
    }

    // Records the first `regs` register arguments and `stack` stack words of every call.
    void record(MipsFunction function, std::vector<std::vector<std::uint32_t>>& calls, unsigned regs, unsigned stack,
                std::uint32_t result = 0) {
        // The lambda holds calls by reference, so the vector must outlive every call of the faked
        // function. Each call returns result in v0.
        fake(function, [&calls, regs, stack, result](std::uint8_t* r, MipsContext* c) {
            std::vector<std::uint32_t> args;
            for (unsigned i = 0; i < regs; ++i) args.push_back(vexo::arg_u32(c, i));
            for (unsigned i = 0; i < stack; ++i) args.push_back(vexo::stack_arg_u32(r, c, i));
            calls.push_back(args);
            vexo::return_s32(c, static_cast<std::int32_t>(result));
        });
    }
    // Fakes a function that only sets f0 to the given float.
    void returns_float(MipsFunction function, float value) {
        fake(function, [value](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, value); });
    }
};

TEST_F(ModelObjectStepsTest, InitFillsTheRecordFromThePlacement) {
    std::vector<std::vector<std::uint32_t>> slots, types;
    record(game::rec_init_slots, slots, 1, 0);
    record(game::scene_helper_d, types, 2, 0, 0x80405000);
    put_f32(0x800F9430, 0.5f);
    // The starting scale at +0x19C is copied from this constant, 1.25.
    put_f32(0x800F9434, 1.25f);
    // Six words copied into the record at +0x1B0; the last, 0x105, is checked at +0x1B0 + 20.
    for (std::uint32_t i = 0; i < 6; ++i) put_u32(0x80103310 + 4 * i, 0x100 + i);
    put_u32(0x80405000 + 4, 0x100);  // the type shows the object
    put_f32(placement + 0x04, 10.0f);
    put_f32(placement + 0x08, 20.0f);
    put_f32(placement + 0x0C, 30.0f);
    put_f32(placement + 0x10, 4.0f);
    put_u16(placement + 0x14, 1720);
    put_u16(placement + 0x16, 3);
    // Bit 0x0002 of these flags is replaced by whether the type shows the object. 0x0011 becomes
    // 0x0013 here, while with the default type 0x0002 becomes 0 and 0x0102 becomes 0x0100.
    put_u16(placement + 0x18, 0x0011);
    put_u16(placement + 0x1A, 0xBEEF);
    // World entry id, passed with 0x8013DC70 to scene_helper_d; the result becomes the type record
    // at +0x18.
    put_u16(placement + 0x1C, 9);
    put_u8(placement + 0x1E, 0xFC);  // -4
    // A nonzero recorded display-list block, which init must clear to 0.
    put_u32(prop + 0x1C8, 0x1234);

    call(game::obj_model_init, {prop, placement, 0x00123400, 0x80406000});
    EXPECT_EQ(slots, (std::vector<std::vector<std::uint32_t>>{{prop}}));
    EXPECT_EQ(u8_at(prop), 3u);
    EXPECT_EQ(u16_at(prop + 0x04), 1720u);
    EXPECT_FLOAT_EQ(f32_at(prop + 0x0C), 20.0f);
    EXPECT_FLOAT_EQ(f32_at(prop + 0x17C), -2.0f);
    EXPECT_FLOAT_EQ(f32_at(prop + 0x19C), 1.25f);
    EXPECT_FLOAT_EQ(f32_at(prop + 0x184), 6.0f);
    EXPECT_FLOAT_EQ(f32_at(prop + 0x198), 34.0f);
    // The model key is the third argument, and the variant starts at 0xFFFFFFFF, the mark the
    // loader reads as none loaded.
    EXPECT_EQ(u32_at(prop + 0x50), 0x00123400u);
    EXPECT_EQ(u32_at(prop + 0x54), 0xFFFFFFFFu);
    EXPECT_EQ(types, (std::vector<std::vector<std::uint32_t>>{{0x8013DC70, 9}}));
    EXPECT_EQ(u32_at(prop + 0x18), 0x80405000u);
    // +0x14 is the fourth argument plus 96 while the type id at +0x16 is set, and 0 once it is
    // 0xFFFF.
    EXPECT_EQ(u32_at(prop + 0x14), 0x80406000u + 96);
    EXPECT_EQ(u16_at(prop + 0x1A4), 0x0013u);
    EXPECT_EQ(u16_at(prop + 0x1A6), 0xBEEFu);
    EXPECT_EQ(u32_at(prop + 0x1B0 + 20), 0x105u);
    EXPECT_EQ(u32_at(prop + 0x1C8), 0u);

    // No type id and no entry: the default type record, which does not show the object.
    put_u16(placement + 0x16, 0xFFFF);
    put_u16(placement + 0x1C, 0xFFFF);
    put_u16(placement + 0x18, 0x0002);
    call(game::obj_model_init, {prop, placement, 0x00123400, 0x80406000});
    // An entry of 0xFFFF skips the type lookup, so the recorder still holds one call.
    EXPECT_EQ(types.size(), 1u);
    EXPECT_EQ(u32_at(prop + 0x18), 0x80138CE0u);
    EXPECT_EQ(u32_at(prop + 0x14), 0u);
    EXPECT_EQ(u16_at(prop + 0x1A4), 0u);
}

TEST_F(ModelObjectStepsTest, TypeIdNamingNoWorldEntryTakesTheDefaultType) {
    std::vector<std::vector<std::uint32_t>> types;
    fake(game::rec_init_slots, [](std::uint8_t*, MipsContext*) {});
    // The lookup returns 0, so the object falls back to the default type record at 0x80138CE0.
    record(game::scene_helper_d, types, 2, 0, 0);
    put_u16(placement + 0x1C, 0x7FFF);
    put_u16(placement + 0x16, 0xFFFF);
    put_u16(placement + 0x18, 0x0102);
    call(game::obj_model_init, {prop, placement, 0x00123400, 0x80406000});
    EXPECT_EQ(types, (std::vector<std::vector<std::uint32_t>>{{0x8013DC70, 0x7FFF}}));
    EXPECT_EQ(u32_at(prop + 0x18), 0x80138CE0u);
    EXPECT_EQ(u16_at(prop + 0x1A4), 0x0100u);
}

TEST_F(ModelObjectStepsTest, GrowInEndsOnTheFrameItsPhaseReachesTheLimit) {
    put_u32(0x801659C0, 1);  // no ambient effects
    put_f32(frame_time, 1.0f);
    put_f32(0x800F945C, 0.5f);
    put_f32(0x800F9460, 1.0f);
    put_f32(0x800F9464, 3.0f);
    put_f32(0x800F9468, 4.0f);
    // Bit 0x0010 marks the grow-in. It stays set while the scale is below the limit and is cleared
    // on the step where the scale reaches 4.0, the constant at 0x800F9468.
    put_u16(prop + 0x1A4, 0x0012);
    call(game::obj_model_update, {prop});
    EXPECT_FLOAT_EQ(f32_at(prop + 0x19C), 1.5f);
    EXPECT_EQ(u16_at(prop + 0x1A4), 0x0012u);
    call(game::obj_model_update, {prop});
    EXPECT_FLOAT_EQ(f32_at(prop + 0x19C), 4.0f);
    EXPECT_EQ(u16_at(prop + 0x1A4), 0x0002u);
    put_f32(prop + 0x19C, 9.0f);
    call(game::obj_model_update, {prop});  // grown: the scale stays
    EXPECT_FLOAT_EQ(f32_at(prop + 0x19C), 9.0f);
}

TEST_F(ModelObjectStepsTest, AmbientEffectByMasksAndChanceAtARandomPointOfTheBox) {
    std::vector<std::vector<std::uint32_t>> effects;
    // Records the emitter's four register and two stack arguments; the float position arrives as
    // words.
    record(game::obj_emit_fx, effects, 4, 2);
    std::uint32_t rand_value = 0;
    // The chance test takes math_rand modulo 10000: 18500 leaves 8500, which gives no effect,
    // while 8501 gives one.
    fake(game::math_rand, [&rand_value](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, rand_value); });
    // Returns the float passed in f14, which fixes the random point; with the type's 2.0 and 5.0
    // the effect lands at 3, 15, 102 from the position 1, 10, 100.
    fake(game::math_rand_range, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 14)); });
    fake(game::obj_kind_halfword, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 100); });
    // The type's flags 0x30 must share a bit with both masks read from the tables at 0x800F9440
    // and 0x800F944C.
    put_u32(prop_type + 4, 0x30);
    put_f32(prop_type + 0x1C, 2.0f);
    put_f32(prop_type + 0x20, 5.0f);
    put_f32(prop + 0x08, 1.0f);
    put_f32(prop + 0x0C, 10.0f);
    put_f32(prop + 0x10, 100.0f);
    put_u32(0x801659CC, 1);
    put_u32(0x800F9440 + 4, 0x10);
    put_u8(0x80165B60, 2);
    put_u32(0x800F944C + 8, 0x20);

    rand_value = 18500;  // 8500 after the remainder: no effect
    call(game::obj_model_update, {prop});
    EXPECT_TRUE(effects.empty());
    rand_value = 8501;
    call(game::obj_model_update, {prop});
    EXPECT_EQ(effects, (std::vector<std::vector<std::uint32_t>>{
                           {0, 1220, fbits(3.0f), fbits(15.0f), fbits(102.0f), 0}}));

    put_u32(0x800F944C + 8, 0x40);  // the second mask shares no bit with the type's flags
    call(game::obj_model_update, {prop});
    EXPECT_EQ(effects.size(), 1u);
}

TEST_F(ModelObjectStepsTest, SpinStepIsTheRateWithoutInputAndEasedWithIt) {
    std::vector<float> cosines;
    fake(game::cosf, [&cosines](std::uint8_t*, MipsContext* c) {
        cosines.push_back(vexo::fpr_f32(c, 12));
        vexo::set_fpr_f32(c, 0, 0.5f);
    });
    // Without input, the step is the type's rate 4.0 times the frame time 0.5, and no cosine is
    // taken.
    put_f32(prop_type + 0x24, 4.0f);
    put_f32(frame_time, 0.5f);
    call(game::obj_model_spin_update, {prop});
    EXPECT_FLOAT_EQ(f32_at(prop + 0x1AC), 2.0f);
    EXPECT_TRUE(cosines.empty());

    // A nonzero input at 0x8015B088 switches to the eased step, which takes one cosine and reads
    // the doubles set below.
    put_f32(0x8015B088, 0.5f);
    put_f32(0x800F946C, 1.0f);
    put_f32(0x800F9470, 1.0f);
    put_f32(0x800F9474, 100.0f);
    put_f64(0x800F9478, 1.0);
    put_f64(0x800F9480, 2.0);
    put_f64(0x800F9488, 0.25);
    call(game::obj_model_spin_update, {prop});
    EXPECT_EQ(cosines, (std::vector<float>{1.0f}));  // 2 x (1 - 0.5)
    EXPECT_FLOAT_EQ(f32_at(prop + 0x1AC), 1.25f);  // 2 + (0.5 + 1) x (0.25 x -2)

    // A negative input reads the second set of constants, from 0x800F9490 on.
    put_f32(0x8015B088, -0.5f);
    put_f32(0x800F9490, 1.0f);
    put_f32(0x800F9494, 1.0f);
    put_f32(0x800F9498, 0.25f);  // the ramp (-0.5 + 1) x 1 is limited to 0.25
    put_f64(0x800F94A0, 1.0);
    put_f64(0x800F94A8, 4.0);
    put_f64(0x800F94B0, 0.5);
    call(game::obj_model_spin_update, {prop});
    EXPECT_EQ(cosines, (std::vector<float>{1.0f, 3.0f}));  // 4 x (1 - 0.25)
    EXPECT_FLOAT_EQ(f32_at(prop + 0x1AC), 1.5f);  // (0.5 + 1) x (0.5 x 2)
}

class ModelEffectTest : public ModelObjectStepsTest {
protected:
    // Second handle given to the effect call. Its word points at a block whose entry holds a
    // nested block, and that block's word at +0x20 must carry 0x8000.
    static constexpr std::uint32_t handle_b = 0x80410000;
    static constexpr std::uint32_t block_b = 0x80410100;
    static constexpr std::uint32_t effect = 0x80420000;

    void SetUp() override {
        ModelObjectStepsTest::SetUp();
        put_u32(0x801331D0, 1);  // effects run
        put_u32(handle_b, block_b);
        put_u32(block_b, 1);  // entry 0 at +0x10, itself a block whose entry 0 is at +0x10
        put_u32(block_b + 4, 0x10);
        put_u32(block_b + 0x10, 1);
        put_u32(block_b + 0x14, 0x10);
        put_u32(block_b + 0x20, 0x8000);
        put_f32(prop + 0x08, 1.0f);
        put_f32(prop + 0x0C, 2.0f);
        put_f32(prop + 0x10, 3.0f);
        // These three words reach fx_spawn unchanged, right after 5001.
        put_u32(prop + 0x1C, 0xA1);
        put_u32(prop + 0x20, 0xA2);
        put_u32(prop + 0x24, 0xA3);
        put_f32(0x800F94BC, 0.5f);
        put_f32(0x800F94B8, 7.0f);
        put_f32(0x800F94C0, 10.0f);
        returns_float(game::util_1361, 4.0f);
        returns_float(game::util_float_1362, 6.0f);
        // fx_spawn's four register and sixteen stack arguments are recorded as one list.
        record(game::fx_spawn, spawns, 4, 16);
        // Returns created, the effect whose sizes the tests check.
        fake(game::fx_sys_field_10468, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, created); });
    }

    std::vector<std::vector<std::uint32_t>> spawns;
    std::uint32_t created = effect;
};

TEST_F(ModelEffectTest, SpawnsTheModelEffectAndSizesIt) {
    call(game::obj_model_emit_fx, {prop, handle_b});
    const std::vector<std::uint32_t> expected = {0x8013F838, 0, prop, prop, 0, 0, 5001, 0xA1, 0xA2, 0xA3, 0, 0, 0,
                                                 fbits(7.0f), fbits(1.0f), fbits(4.0f), fbits(3.0f), 0, 0xFFFFFFFF, 0};
    EXPECT_EQ(spawns, (std::vector<std::vector<std::uint32_t>>{expected}));
    // 60 and 40 equal the constant 10.0 at 0x800F94C0 times the 6.0 and 4.0 that the two float
    // fakes return.
    EXPECT_FLOAT_EQ(f32_at(effect + 0x158), 60.0f);
    EXPECT_FLOAT_EQ(f32_at(effect + 0x15C), 40.0f);
}

TEST_F(ModelEffectTest, NothingWithoutTheModelsFlagOrWhileEffectsAreOff) {
    // Three blocking cases in turn: the word lacks 0x8000, the byte at 0x80124ECD is set, and the
    // word at 0x801331D0 is zero.
    put_u32(block_b + 0x20, 0x7FFF);
    call(game::obj_model_emit_fx, {prop, handle_b});
    put_u32(block_b + 0x20, 0x8000);
    put_u8(0x80124ECD, 1);
    call(game::obj_model_emit_fx, {prop, handle_b});
    put_u8(0x80124ECD, 0);
    put_u32(0x801331D0, 0);
    call(game::obj_model_emit_fx, {prop, handle_b});
    EXPECT_TRUE(spawns.empty());

    put_u32(0x801331D0, 1);
    created = 0;  // no effect was created: nothing is sized
    call(game::obj_model_emit_fx, {prop, handle_b});
    EXPECT_EQ(spawns.size(), 1u);
    EXPECT_EQ(u32_at(effect + 0x158), 0u);
}

TEST_F(ModelObjectStepsTest, DecalShrinksWithHeightAndVanishesBelowItsThreshold) {
    std::vector<std::vector<std::uint32_t>> loads;
    record(game::gfx_load_texture, loads, 3, 0);
    // The solve only writes 1.0 at +12 of its first argument.
    fake(game::obj_orient_solve, [](std::uint8_t* r, MipsContext* c) {
        vexo::store_f32(r, vexo::arg_u32(c, 0) + 12, 1.0f);
    });
    gfx_test::keep_float_matrices([this](MipsFunction f, testkit::Fake r) { fake(f, std::move(r)); });
    returns_float(game::obj_kind_float, 2.0f);
    put_f32(0x800FA3D8, 1.0f);
    put_f64(0x800F94C8, 1.0);  // t1 = 2 - 0.5 d
    put_f64(0x800F94D0, 0.5);
    put_f64(0x800F94D8, 0.0);
    put_f64(0x800F94E0, 3.0);  // t2 = 6 - d
    put_f64(0x800F94E8, 1.0);
    put_f32(prop + 0x08, 7.0f);
    put_f32(prop + 0x10, 9.0f);
    put_f32(prop + 0x40, 1.0f);
    put_u32(0x80104E6C, 1);

    struct Case {
        float y;
        float size;
    };
    // The cases fit d as the height above 1.0, floored at 0. y 3 gives 6 − 2 = 4, y −5 gives 6, y
    // 5 gives 2, and at y 5.1 t1 = 2 − 2.05 is below zero, so the size drops to 0.
    for (const Case& c : {Case{3.0f, 4.0f}, Case{-5.0f, 6.0f}, Case{5.0f, 2.0f}, Case{5.1f, 0.0f}}) {
        put_f32(prop + 0x0C, c.y);
        call(game::gfx_draw_obj_decal, {prop});
        // The decal matrix at +0x130 is row-major, 16 bytes a row. Elements 0 and 10 carry the
        // size, element 5 stays 1, and elements 12 to 14 hold the translation x, 1.0 and z.
        const std::uint32_t slot = prop + 0x130;
        EXPECT_FLOAT_EQ(f32_at(slot), c.size) << c.y;
        EXPECT_FLOAT_EQ(f32_at(slot + 4 * 10), c.size) << c.y;
        EXPECT_FLOAT_EQ(f32_at(slot + 4 * 5), 1.0f);
        EXPECT_FLOAT_EQ(f32_at(slot + 4 * 12), 7.0f);
        EXPECT_FLOAT_EQ(f32_at(slot + 4 * 13), 1.0f);
        EXPECT_FLOAT_EQ(f32_at(slot + 4 * 14), 9.0f);
    }
    // The last texture load passes the matrix slot, 1 and 150.
    EXPECT_EQ(loads.back(), (std::vector<std::uint32_t>{prop + 0x130, 1, 150}));
}

}  // namespace model_object_step_cases
