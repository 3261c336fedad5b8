// Draw preparation of an object: the model choice and the per-frame step by type kind,
// the placement matrix slot by frame parity, and a model kept resident with its textures.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "matrix_fakes.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace object_draw_prep_cases {

constexpr std::uint32_t item = 0x80400000;
constexpr std::uint32_t item_type = 0x80401000;
// hold_byte is a global byte; the hold test shows that when it is 1, obj_prepare_draw still copies
// the type's model bytes but runs neither per-frame step.
constexpr std::uint32_t hold_byte = 0x80124ECD;

class ObjectDrawPrepTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The word at item+0x18 points the item at its type record, which every function here
        // reads through.
        put_u32(item + 0x18, item_type);
        // Both per-frame steps are replaced by recorders, so `steps` shows which one
        // obj_prepare_draw chose and in what order.
        fake(game::obj_model_update, [this](std::uint8_t*, MipsContext*) { steps.push_back("ordinary"); });
        fake(game::obj_model_spin_update, [this](std::uint8_t*, MipsContext*) { steps.push_back("spin"); });
    }
    std::vector<std::string> steps;
};

// The type's kind word at item_type+0 is not set here, so the first half takes the non-spinning
// path. The byte at +0x12 is read as signed: 0xFE gives -2, returned as 0xFFFFFFFE.
TEST_F(ObjectDrawPrepTest, ModelChoiceAndStepByTypeKind) {
    put_u8(item_type + 0x12, 0xFE);
    put_u8(item_type + 0x16, 0x81);
    call(game::obj_type_near_model, {item});
    EXPECT_EQ(v0(), 0xFFFFFFFEu);
    // obj_prepare_draw copies type+0x12 to item+1 and type+0x16 to item+3 before running the step
    // for the kind.
    call(game::obj_prepare_draw, {item});
    EXPECT_EQ(u8_at(item + 0x01), 0xFEu);
    EXPECT_EQ(u8_at(item + 0x03), 0x81u);

    put_u32(item_type, 12);  // spinning types always draw model 0
    call(game::obj_type_near_model, {item});
    EXPECT_EQ(v0(), 0u);
    call(game::obj_prepare_draw, {item});
    EXPECT_EQ(u8_at(item + 0x01), 0u);
    EXPECT_EQ(steps, (std::vector<std::string>{"ordinary", "spin"}));
}

TEST_F(ObjectDrawPrepTest, HoldByteCopiesTheBytesButRunsNoStep) {
    put_u8(hold_byte, 1);
    put_u8(item_type + 0x12, 4);
    put_u8(item_type + 0x16, 9);
    call(game::obj_prepare_draw, {item});
    EXPECT_EQ(u8_at(item + 0x01), 4u);
    EXPECT_EQ(u8_at(item + 0x03), 9u);
    EXPECT_TRUE(steps.empty());
}

TEST_F(ObjectDrawPrepTest, FacingMatrixGoesToTheSlotOfTheFrameParity) {
    for (std::uint32_t one : {0x800FA3A4u, 0x800FA3ACu}) put_f32(one, 1.0f);
    gfx_test::use_host_trig([this](MipsFunction f, testkit::Fake r) { fake(f, std::move(r)); });
    // Class 2255 is the kind that follows the shared angle at 0x8015B084 while the word at
    // 0x801659C0 is 3.
    fake(game::obj_kind_halfword, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 2255); });
    std::vector<std::uint32_t> slots;
    std::vector<float> cosines;  // element [0][0] of each converted matrix
    // The slot is the destination of the float-to-fixed conversion (argument 1), and the [0][0]
    // element read from the source (argument 0) is the cosine of the facing angle.
    fake(game::math_mtx_f2l, [&](std::uint8_t* r, MipsContext* c) {
        slots.push_back(vexo::arg_u32(c, 1));
        cosines.push_back(vexo::load_f32(r, vexo::arg_u32(c, 0)));
    });
    put_f32(item + 0x19C, 1.0f);
    put_f32(0x8015B084, 3.14159265f);
    put_u32(0x80104E6C, 1);
    // With the parity word at 0x80104E6C set to 1, the matrix goes to item+0xB0 and its angle is
    // 0, so the cosine is 1.
    call(game::obj_facing_matrix, {item});
    put_u32(0x80104E6C, 0);
    put_u32(0x801659C0, 3);  // in play: class 2255 faces the shared angle
    // With parity 0, the slot is item+0x70 and the shared angle pi gives a cosine of -1.
    call(game::obj_facing_matrix, {item});
    EXPECT_EQ(slots, (std::vector<std::uint32_t>{item + 0xB0, item + 0x70}));
    ASSERT_EQ(cosines.size(), 2u);
    EXPECT_FLOAT_EQ(cosines[0], 1.0f);
    EXPECT_FLOAT_EQ(cosines[1], -1.0f);
}

TEST_F(ObjectDrawPrepTest, ResidentModelHasItsTexturesTouched) {
    std::vector<std::uint32_t> touched;
    std::uint32_t resident = 0;
    std::vector<std::int32_t> variants;
    // The load fake records the variant (argument 1) and writes a texture table address through
    // argument 3. Its return value stands for whether the model is resident.
    fake(game::obj_model_load, [&](std::uint8_t* r, MipsContext* c) {
        variants.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        vexo::store_u32(r, vexo::arg_u32(c, 3), 0x80450000);
        vexo::return_s32(c, static_cast<std::int32_t>(resident));
    });
    fake(game::tex_touch_table, [&](std::uint8_t*, MipsContext* c) { touched.push_back(vexo::arg_u32(c, 0)); });
    // Model byte 0xFF is passed on as the signed variant -1 in both calls.
    put_u8(item + 0x01, 0xFF);
    call(game::obj_model_prepare, {item});
    // A load that returns 0 leaves the textures untouched, even though the table address was
    // written.
    EXPECT_TRUE(touched.empty());
    resident = 1;
    call(game::obj_model_prepare, {item});
    EXPECT_EQ(touched, (std::vector<std::uint32_t>{0x80450000}));
    EXPECT_EQ(variants, (std::vector<std::int32_t>{-1, -1}));
}

}  // namespace object_draw_prep_cases
