// The ground mark: one matrix unit from the pool, a quad at the ground height scaled by
// the object's height above it, lifted and resized in the second mode, pulled in far from
// the origin, and an alpha that approaches its wanted value frame by frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "../../world/object_records.hpp"
#include "../object_draw_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

struct TextureLoad {
    std::uint32_t matrix;
    std::uint32_t list_choice;
    std::uint32_t alpha;
};

class GroundMarkTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t obj = 0x80410000;
    static constexpr std::uint32_t offset = 0x80411000;
    static constexpr std::uint32_t units = 0x80480000;
    static constexpr std::uint32_t pool = game::object_draw::matrix_pool;
    static constexpr float full_size = 8.0f;

    void SetUp() override {
        GameTest::SetUp();
        put_f64(0x800F9100, 0.5);    // size lost per unit of height
        put_f64(0x800F9108, 2.0);    // smallest size drawn
        put_f64(0x800F9110, 1.5);    // size factor, lifted
        put_f32(0x800F9118, 0.25f);  // lift
        put_f64(0x800F9120, 1.0);    // size factor, flat
        put_f64(0x800F9128, 10.0);   // alpha slope
        put_f64(0x800F9130, 300.0);  // alpha at the ground
        put_f64(0x800F9138, 255.0);
        put_f64(0x800F9140, 0.0);
        put_f64(0x800F9148, 2147483648.0);
        put_f64(0x800F9150, 0.5);  // approach rate
        put_f64(0x800F9158, 2147483648.0);
        for (std::uint32_t n = 0; n < 12; ++n) {  // the 16.16 conversion of the matrix routines
            put_f32(0x800FA208 + 8 * n, 65536.0f);
            put_f32(0x800FA20C + 8 * n, 2147483648.0f);
        }
        put_u32(pool + 8, 8);  // free units
        put_u32(pool + 0xC, units);

        put_u8(obj + ob::record_class, ob::class_actor);
        put_f32(obj + ob::position, 100);
        put_f32(obj + ob::position + 4, 10);
        put_f32(obj + ob::position + 8, 200);
        put_f32(obj + ob::height_value, 10);  // the ground under a class-1 object
        put_f32(obj + ob::orientation + 12, 1);
        put_f32(offset, 1);
        put_f32(offset + 4, 2);
        put_f32(offset + 8, 3);

        fake(game::obj_kind_float, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, full_size); });
        fake(game::gfx_load_texture, [this](std::uint8_t*, MipsContext* c) {
            load = TextureLoad{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
        });
    }

    // Element (row, column) of the 16.16 matrix at `at`: integer halves in the first 32
    // bytes, fraction halves in the next, two elements per word, the first in the high half.
    double fixed_element(std::uint32_t at, int row, int column) {
        const int index = row * 4 + column;
        const std::uint32_t shift = (index % 2 == 0) ? 16 : 0;
        const auto whole = static_cast<std::int16_t>(u32_at(at + 4 * (index / 2)) >> shift);
        const auto fraction = static_cast<std::uint16_t>(u32_at(at + 32 + 4 * (index / 2)) >> shift);
        return static_cast<double>((static_cast<std::int32_t>(whole) * 65536) + fraction) / 65536.0;
    }

    void expect_quad(float scale, float x, float y, float z) {
        ASSERT_TRUE(load.has_value());
        const std::uint32_t m = load->matrix;
        EXPECT_EQ(fixed_element(m, 0, 0), scale);
        EXPECT_EQ(fixed_element(m, 1, 1), 1.0);
        EXPECT_EQ(fixed_element(m, 2, 2), scale);
        EXPECT_EQ(fixed_element(m, 0, 1), 0.0);
        EXPECT_EQ(fixed_element(m, 2, 0), 0.0);
        EXPECT_NEAR(fixed_element(m, 3, 0), x, 1.0 / 32768);
        EXPECT_NEAR(fixed_element(m, 3, 1), y, 1.0 / 32768);
        EXPECT_NEAR(fixed_element(m, 3, 2), z, 1.0 / 32768);
    }

    std::optional<TextureLoad> load;
};

TEST_F(GroundMarkTest, StandingOnTheGroundGetsTheFullSizeAndFadesIn) {
    call(game::gfx_ground_mark, {obj, offset, 0});
    expect_quad(full_size, 101, 12, 203);
    EXPECT_EQ(load->matrix, units);
    EXPECT_EQ(load->list_choice, 1u);
    EXPECT_EQ(load->alpha, 127u);  // half way from 0 to 255
    EXPECT_EQ(u8_at(obj + ob::mark_alpha), 127);
    EXPECT_EQ(u32_at(pool + 8), 7u);
    EXPECT_EQ(u32_at(pool + 0xC), units + 64);
}

TEST_F(GroundMarkTest, SizeAndAlphaFollowTheHeight) {
    struct Case {
        float y;
        std::uint8_t old_alpha;
        float size;
        std::uint32_t alpha;
    };
    const Case cases[] = {
        {12, 255, 7, 255},  // 2 above: 8 - 1; wanted alpha above the upper bound
        {14, 0, 6, 127},    // 4 above: wanted 260 is cut to 255
        {22, 200, 2, 190},  // 12 above: smallest size kept; wanted 180
        {22.5f, 0, 0, 87},  // below the smallest size: quad scaled to 0; wanted 175
        {50, 10, 0, 5},     // wanted alpha below the lower bound
    };
    for (const Case& k : cases) {
        load.reset();
        put_f32(obj + ob::position + 4, k.y);
        put_u8(obj + ob::mark_alpha, k.old_alpha);
        call(game::gfx_ground_mark, {obj, offset, 0});
        expect_quad(k.size, 101, 12, 203);
        EXPECT_EQ(load->alpha, k.alpha) << k.y;
        EXPECT_EQ(u8_at(obj + ob::mark_alpha), k.alpha) << k.y;
    }
}

TEST_F(GroundMarkTest, SecondModeLiftsAndResizesOnTheOtherList) {
    call(game::gfx_ground_mark, {obj, offset, 1});
    expect_quad(full_size * 1.5f, 101, 12.25f, 203);
    EXPECT_EQ(load->list_choice, 0u);
}

TEST_F(GroundMarkTest, OtherClassesUseTheirOwnHeightAndTheModelOffset) {
    put_u8(obj + ob::record_class, ob::class_scenery);
    put_f32(obj + ob::height_offset, 2);  // 2 above its own y
    call(game::gfx_ground_mark, {obj, offset, 0});
    expect_quad(7, 101, 12, 203);
}

TEST_F(GroundMarkTest, FarMarksArePulledInToTheLimit) {
    put_f32(obj + ob::position, 29999);
    call(game::gfx_ground_mark, {obj, offset, 0});
    const double length = std::sqrt(30000.0 * 30000.0 + 12.0 * 12.0 + 203.0 * 203.0);
    const double pull = 20000.0 / length;
    ASSERT_TRUE(load.has_value());
    EXPECT_NEAR(fixed_element(load->matrix, 3, 0), 30000 * pull, 0.01);
    EXPECT_NEAR(fixed_element(load->matrix, 3, 1), 12 * pull, 0.01);
    EXPECT_NEAR(fixed_element(load->matrix, 3, 2), 203 * pull, 0.01);
}

TEST_F(GroundMarkTest, EmptyMatrixPoolDrawsNothing) {
    put_u32(pool + 8, 0);
    put_u8(obj + ob::mark_alpha, 40);
    call(game::gfx_ground_mark, {obj, offset, 0});
    EXPECT_FALSE(load.has_value());
    EXPECT_EQ(u8_at(obj + ob::mark_alpha), 40);
    EXPECT_EQ(u32_at(pool + 0xC), units);
}

}  // namespace
}  // namespace routines_test
