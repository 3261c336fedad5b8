// Level object records whose type id names no world entry: the record is made without a
// type, and the fade step leaves it alone.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace untyped_level_object_cases {

constexpr std::uint32_t untyped_rec = 0x80400000;
constexpr std::uint32_t untyped_def = 0x80401000;
constexpr std::uint32_t untyped_viewer = 0x80404000;

class UntypedLevelObjectTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Same bound constants as the typed record tests.
        for (std::uint32_t bound : {0x800F9540u, 0x800F9570u, 0x800F95A0u}) put_f32(bound, 2147483648.0f);
        // The type lookup returns 0 for every id, so no record gets a type.
        fake(game::scene_helper_d, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        // The math routines do nothing here, so only fields the init writes directly are checked.
        for (auto f : {game::math_mtx_rot_y, game::math_mtx_build_a, game::math_mtx_f2l, game::math_quat_normalize,
                       game::math_quat_to_mtx}) {
            fake(f, [](std::uint8_t*, MipsContext*) {});
        }
        put_u16(untyped_def + 0x0A, 0xFFFF);  // no entry, compact layout
        put_u16(untyped_def + 0x2A, 0xFFFF);  // no entry, full layout
        // A non-zero marker, so the test can see the type field overwritten with 0.
        put_u32(untyped_rec + 0x18, 0xDEADBEEF);
    }
};

TEST_F(UntypedLevelObjectTest, RecordsOfEitherLayoutAreMadeWithoutAType) {
    put_f32(untyped_def + 0x04, 1.0f);
    // Table 0 and grid 1.0; the lookup's 0 still leaves the passed value at + 0x1C and the fresh
    // level of 16.
    call(game::lvlobj_init_compact, {untyped_rec, untyped_def, 0x1C1C, 0x2020, 0x2424, 0, std::bit_cast<std::uint32_t>(1.0f)});
    EXPECT_EQ(u32_at(untyped_rec + 0x18), 0u);
    EXPECT_EQ(u32_at(untyped_rec + 0x1C), 0x1C1Cu);
    EXPECT_EQ(u8_at(untyped_rec + 0x12C), 16u);

    // The marker is put back so the full layout's own write of 0 is seen.
    put_u32(untyped_rec + 0x18, 0xDEADBEEF);
    call(game::lvlobj_init_full, {untyped_rec, untyped_def, 0x1C1C, 0x2020, 0x2424, 0});
    EXPECT_EQ(u32_at(untyped_rec + 0x18), 0u);
    EXPECT_EQ(u32_at(untyped_rec + 0x24), 0x2424u);
}

TEST_F(UntypedLevelObjectTest, FadeStepLeavesARecordWithoutATypeAlone) {
    put_u32(untyped_rec + 0x18, 0);
    put_u8(untyped_rec + 0x12C, 5);
    put_u16(untyped_rec + 0x124, 0x0001);
    put_u32(untyped_rec + 0x128, 1234);
    // With a type of 0 the step returns 0 and changes neither the level, the flags nor the stored
    // distance.
    call(game::lvlobj_fade_step, {untyped_rec, untyped_viewer});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u8_at(untyped_rec + 0x12C), 5u);
    EXPECT_EQ(u16_at(untyped_rec + 0x124), 0x0001u);
    EXPECT_EQ(u32_at(untyped_rec + 0x128), 1234u);
}

}  // namespace untyped_level_object_cases
