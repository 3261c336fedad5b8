// Level object records: both definition layouts, the serial counter's wrap and the fade
// by distance to a viewer.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace level_object_cases {

// Fake-memory addresses for a record, its definition, the type entry the lookup returns, a table,
// a viewer, and the serial counter.
constexpr std::uint32_t rec = 0x80400000;
constexpr std::uint32_t def = 0x80401000;
constexpr std::uint32_t rec_type = 0x80402000;
constexpr std::uint32_t table = 0x80403000;
constexpr std::uint32_t viewer = 0x80404000;
constexpr std::uint32_t serial_counter = 0x80102E40;

// Reads a 4×4 float matrix stored row by row; row 3 holds the position, so (3, 0) is x.
float mtx(const std::vector<float>& m, int row, int column) { return m[static_cast<std::size_t>(4 * row + column)]; }

class LevelObjectTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (std::uint32_t bound : {0x800F9540u, 0x800F9570u, 0x800F95A0u}) put_f32(bound, 2147483648.0f);
        for (std::uint32_t one : {0x800FA3ACu, 0x800FA3D4u, 0x800FA3D8u}) put_f32(one, 1.0f);
        // Records the type id asked for and returns the same type entry for any id.
        fake(game::scene_helper_d, [this](std::uint8_t*, MipsContext* c) {
            type_ids.push_back(vexo::arg_u32(c, 1));
            vexo::return_s32(c, static_cast<std::int32_t>(rec_type));
        });
        // Records the angle and writes an identity matrix (indices 0, 5, 10, 15) at argument 0.
        fake(game::math_mtx_rot_y, [this](std::uint8_t* r, MipsContext* c) {
            angles.push_back(std::bit_cast<float>(vexo::arg_u32(c, 1)));
            for (std::uint32_t i = 0; i < 16; ++i) vexo::store_f32(r, vexo::arg_u32(c, 0) + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        });
        // Records argument pairs only; no matrix is written.
        fake(game::math_mtx_build_a, [this](std::uint8_t*, MipsContext* c) {
            derived.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
        // Copies out the 16 floats at argument 0 as they stand when the conversion is called.
        fake(game::math_mtx_f2l, [this](std::uint8_t* r, MipsContext* c) {
            converted.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            float_matrix.clear();
            for (std::uint32_t i = 0; i < 16; ++i) float_matrix.push_back(vexo::load_f32(r, vexo::arg_u32(c, 0) + 4 * i));
        });
        // The type's value at + 0x0C; both layouts write its square, 9, to + 0x28, the value the
        // fade step compares distances against.
        put_f32(rec_type + 0x0C, 3.0f);
    }

    void init_compact(float grid) {
        // Arguments: record, definition, three values stored into the record as given, table, and
        // the grid size as float bits.
        call(game::lvlobj_init_compact, {rec, def, 0x1C1C, 0x2020, 0x2424, table, std::bit_cast<std::uint32_t>(grid)});
    }
    void init_full() { call(game::lvlobj_init_full, {rec, def, 0x1C1C, 0x2020, 0x2424, table}); }

    std::vector<std::uint32_t> type_ids;
    std::vector<float> angles;
    std::vector<std::vector<std::uint32_t>> derived, converted;
    std::vector<float> float_matrix;
};

TEST_F(LevelObjectTest, CompactDefinitionFillsTheRecord) {
    put_f32(def + 0x04, 2.0f);
    put_u16(def + 0x08, 0x0404);
    put_u16(def + 0x0A, 3);
    put_u16(def + 0x0C, 0x0001);
    put_u16(def + 0x0E, 77);
    // Read as signed: 0xFFFC is −4.
    put_u16(def + 0x10, 0xFFFC);  // -4
    put_u8(def + 0x12, 0xFF);     // min x -1, max x 2
    put_u8(def + 0x13, 2);
    put_u8(def + 0x16, 1);        // min z
    put_u8(def + 0x18, 0x32);     // two quarter turns, x and z negative
    put_u8(def + 0x19, 10);
    put_u8(def + 0x1A, 3);
    put_u16(def + 0x1C, 0x012E);
    put_f64(0x800F9548, 0.5);
    put_f32(0x800F9554, 1.5f);
    put_f32(0x800F9560, 4.0f);
    put_f64(0x800F9568, 0.25);
    put_u32(0x80104E68, 0x00000100);  // frame counter low byte 0: the record's byte wraps to 255
    put_u32(serial_counter, 5);

    init_compact(2.0f);
    EXPECT_EQ(type_ids, (std::vector<std::uint32_t>{77}));
    EXPECT_EQ(angles, (std::vector<float>{1.5f}));
    // Grid 2 times 10 with x negative gives −20; z is 3 × 2 = 6, negative too.
    EXPECT_FLOAT_EQ(f32_at(rec + 0x08), -20.0f);
    EXPECT_FLOAT_EQ(f32_at(rec + 0x0C), -2.0f);
    EXPECT_FLOAT_EQ(f32_at(rec + 0x10), -6.0f);
    const std::vector<float> box = {f32_at(rec + 0x108), f32_at(rec + 0x10C), f32_at(rec + 0x110),
                                    f32_at(rec + 0x114), f32_at(rec + 0x118), f32_at(rec + 0x11C)};
    EXPECT_EQ(box, (std::vector<float>{-24.25f, -2.25f, -2.25f, -11.75f, -1.75f, -5.75f}));
    EXPECT_EQ(derived, (std::vector<std::vector<std::uint32_t>>{{rec + 0xB0, rec + 0x70}}));
    EXPECT_EQ(converted, (std::vector<std::vector<std::uint32_t>>{{rec + 0x70, rec + 0x30}}));
    EXPECT_FLOAT_EQ(mtx(float_matrix, 0, 0), 2.0f);
    EXPECT_FLOAT_EQ(mtx(float_matrix, 3, 0), -20.0f);
    EXPECT_FLOAT_EQ(mtx(float_matrix, 3, 2), -6.0f);
    EXPECT_EQ(u32_at(rec_type + 0x28), 9u);
    EXPECT_EQ(u8_at(rec + 0x03), 255u);
    EXPECT_EQ(u16_at(rec + 0x04), 0x0404u);
    // Entry 3 of a table of 32-byte entries: table + 96.
    EXPECT_EQ(u32_at(rec + 0x14), table + 96);
    EXPECT_EQ(u32_at(rec + 0x18), rec_type);
    EXPECT_EQ(u32_at(rec + 0x1C), 0x1C1Cu);
    EXPECT_EQ(u32_at(rec + 0x24), 0x2424u);
    EXPECT_EQ(u32_at(rec + 0xF0), 0xFFFFFFFFu);
    // The serial counter goes from 5 to 6 and the record keeps 6 shifted left by 10.
    EXPECT_EQ(u32_at(rec + 0x120), 6u << 10);
    EXPECT_EQ(u16_at(rec + 0x124), 0x0001u);
    EXPECT_EQ(u8_at(rec + 0x126), 255u);
    // A fresh record starts at 16, which the fade step reads as fully shown.
    EXPECT_EQ(u8_at(rec + 0x12C), 16u);
    EXPECT_EQ(u16_at(rec + 0x12E), 0x012Eu);
}

TEST_F(LevelObjectTest, CompactPlacementWithoutTurnsAndAFixedBox) {
    put_u8(def + 0x18, 0x10);  // no turn, x negative
    put_u8(def + 0x19, 10);
    // Entry 0xFFFF selects no table entry, so + 0x14 is 0.
    put_u16(def + 0x0A, 0xFFFF);
    put_u16(def + 0x0C, 0x0040);
    put_f32(0x800F955C, 5.0f);
    init_compact(2.0f);
    EXPECT_EQ(angles, (std::vector<float>{0.0f}));
    EXPECT_FLOAT_EQ(f32_at(rec + 0x08), -20.0f);
    EXPECT_FLOAT_EQ(f32_at(rec + 0x108), -25.0f);
    EXPECT_FLOAT_EQ(f32_at(rec + 0x11C), 5.0f);
    EXPECT_EQ(u32_at(rec + 0x14), 0u);
}

TEST_F(LevelObjectTest, SerialCounterWrapsBeforeItsLimit) {
    put_u32(serial_counter, 0x3FFFFE);
    init_compact(1.0f);
    // 0x3FFFFE is incremented to 0x380000 instead of 0x3FFFFF, and 0x380000 << 10 = 0xE0000000
    // fills the whole word.
    EXPECT_EQ(u32_at(serial_counter), 0x380000u);
    EXPECT_EQ(u32_at(rec + 0x120), 0xE0000000u);
    init_full();
    // The full layout uses the same counter, one step on.
    EXPECT_EQ(u32_at(rec + 0x120), 0x380001u << 10);
}

TEST_F(LevelObjectTest, FullDefinitionFillsTheRecord) {
    put_f32(def + 0x04, 100.0f);
    put_f32(def + 0x08, 200.0f);
    put_f32(def + 0x0C, 300.0f);
    put_f32(def + 0x10, 2.0f);
    put_f32(def + 0x14, 3.0f);
    put_f32(def + 0x18, 4.0f);
    // Each u16 is the upper half of a float.
    const std::uint16_t halves[6] = {0xBF80, 0xC000, 0x0000, 0x3F80, 0x4000, 0x4040};  // -1 -2 0 1 2 3
    for (std::uint32_t i = 0; i < 6; ++i) put_u16(def + 0x1C + 2 * i, halves[i]);
    put_u16(def + 0x28, 0x0428);
    put_u16(def + 0x2A, 1);
    put_u16(def + 0x2C, 12);
    put_u8(def + 0x2E, 0x85);
    // With x, y and z zero only w is set, so the rotation is left out.
    put_u8(def + 0x32, 100);  // w only: no rotation once normalised
    put_u16(def + 0x34, 0x0134);
    put_f64(0x800F9578, 0.01);
    put_f64(0x800F9588, 0.5);

    init_full();
    EXPECT_EQ(type_ids, (std::vector<std::uint32_t>{12}));
    // The full layout never calls the y rotation.
    EXPECT_TRUE(angles.empty());
    const std::vector<float> diagonal_and_swapped = {mtx(float_matrix, 0, 0), mtx(float_matrix, 1, 2),
                                                     mtx(float_matrix, 2, 1), mtx(float_matrix, 1, 1)};
    // Scale 2, 3, 4 lands with y and z swapped: 4 at (1, 2), 3 at (2, 1), and (1, 1) is 0.
    EXPECT_EQ(diagonal_and_swapped, (std::vector<float>{2.0f, 4.0f, 3.0f, 0.0f}));
    EXPECT_FLOAT_EQ(mtx(float_matrix, 3, 1), 200.0f);
    EXPECT_FLOAT_EQ(f32_at(rec + 0x10), 300.0f);
    const std::vector<float> box = {f32_at(rec + 0x108), f32_at(rec + 0x10C), f32_at(rec + 0x110),
                                    f32_at(rec + 0x114), f32_at(rec + 0x118), f32_at(rec + 0x11C)};
    // Each bound is the position plus its half-float offset, widened by 0.5: 100 − 1 − 0.5 = 98.5,
    // 100 + 1 + 0.5 = 101.5.
    EXPECT_EQ(box, (std::vector<float>{98.5f, 197.5f, 299.5f, 101.5f, 202.5f, 303.5f}));
    EXPECT_EQ(u16_at(rec + 0x04), 0x0428u);
    EXPECT_EQ(u32_at(rec + 0x14), table + 32);
    // The definition's byte 0x85 becomes the record's 16-bit field.
    EXPECT_EQ(u16_at(rec + 0x124), 0x0085u);
    EXPECT_EQ(u16_at(rec + 0x12E), 0x0134u);
    EXPECT_EQ(u32_at(rec_type + 0x28), 9u);
}

class LevelObjectFadeTest : public LevelObjectTest {
protected:
    void SetUp() override {
        LevelObjectTest::SetUp();
        // The record's type entry at + 0x18 is set directly, with 50 as the value the squared
        // distance is compared against.
        put_u32(rec + 0x18, rec_type);
        put_u32(rec_type + 0x28, 50);
        put_u8(rec_type + 0x12, 1);
        put_u8(rec_type + 0x13, 0xFF);
    }
    std::uint32_t step(float viewer_x) {
        // Only the viewer's x is set, so the squared distance is viewer_x².
        put_f32(viewer + 0x128, viewer_x);
        call(game::lvlobj_fade_step, {rec, viewer});
        return v0();
    }
};

TEST_F(LevelObjectFadeTest, DistanceOfTwiceTheSquaredRadiusTakesTheFarModel) {
    put_u8(rec + 0x12C, 5);
    EXPECT_EQ(step(9.99f), 1u);  // near model 1: fades in
    // 9.99² ≈ 99.8 is stored truncated to 99, under 2 × 50, so the near entry is taken.
    EXPECT_EQ(u32_at(rec + 0x128), 99u);
    EXPECT_EQ(u8_at(rec + 0x12C), 6u);
    EXPECT_EQ(step(10.0f), 1u);  // 100 = 2 x 50: far model -1, fades out
    EXPECT_EQ(u32_at(rec + 0x128), 100u);
    EXPECT_EQ(u8_at(rec + 0x12C), 5u);
}

TEST_F(LevelObjectFadeTest, FadesInStepByStepAndStaysShown) {
    for (int level = 1; level <= 8; ++level) {
        // Flag 4 is cleared before each step so the test sees whether this step set it.
        put_u16(rec + 0x124, 0);
        EXPECT_EQ(step(0.0f), 1u);
        EXPECT_EQ(u8_at(rec + 0x12C), level);
        EXPECT_EQ(u16_at(rec + 0x124), 0x4u);
    }
    put_u16(rec + 0x124, 0);
    EXPECT_EQ(step(0.0f), 1u);
    // Once at 8 the level holds and flag 4 stays clear.
    EXPECT_EQ(u8_at(rec + 0x12C), 8u);
    EXPECT_EQ(u16_at(rec + 0x124), 0u);

    put_u8(rec + 0x12C, 16);  // a new record reads as fully shown
    step(0.0f);
    EXPECT_EQ(u8_at(rec + 0x12C), 8u);
}

TEST_F(LevelObjectFadeTest, FadesOutToZeroAndWithoutFadingJumps) {
    put_u8(rec + 0x12C, 1);
    // 50² = 2500 is far: level 1 drops to 0 with return 1; a further step finds it already at 0
    // and returns 0.
    EXPECT_EQ(step(50.0f), 1u);
    EXPECT_EQ(u8_at(rec + 0x12C), 0u);
    EXPECT_EQ(step(50.0f), 0u);
    EXPECT_EQ(u8_at(rec + 0x12C), 0u);
    EXPECT_EQ(u16_at(rec + 0x124), 0x4u);

    // With 0x200 in the flags the level jumps in one step instead of moving by one.
    put_u16(rec + 0x124, 0x204);
    EXPECT_EQ(step(0.0f), 1u);  // straight to 8, flag 4 cleared
    EXPECT_EQ(u8_at(rec + 0x12C), 8u);
    EXPECT_EQ(u16_at(rec + 0x124), 0x200u);
    EXPECT_EQ(step(50.0f), 0u);  // straight to 0, flag 4 set
    EXPECT_EQ(u8_at(rec + 0x12C), 0u);
    EXPECT_EQ(u16_at(rec + 0x124), 0x204u);
}

}  // namespace level_object_cases
