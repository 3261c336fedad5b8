// The element's matrix: the size without a view and by view depth, the wobble, the position
// limit, the ground placement and the refresh for the current view.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fx_element_records.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

namespace tel = game::effect::element;

// Fixed addresses for the element, its definition, the size and wobble spread records the
// definition points at, a view, and the output slot that fx_update hands to math_mtx_f2l.
constexpr std::uint32_t xf_element = 0x80300000;
constexpr std::uint32_t xf_definition = 0x80310000;
constexpr std::uint32_t xf_sizes = 0x80310100;
constexpr std::uint32_t xf_wobble = 0x80310200;
constexpr std::uint32_t xf_view = 0x80320000;
constexpr std::uint32_t xf_out = 0x80330000;

// The element's sizes are (2, 3, 1). fx_element_follow's fake writes place as the translation.
// math_mtx_f2l's fake copies the 16-float matrix into result, which holds the translation in
// elements 12 to 14.
class FxTransformTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(xf_element + tel::definition, xf_definition);
        put_u32(xf_definition + game::effect::entry::size_spread, xf_sizes);
        put_u32(xf_definition + game::effect::entry::wobble_spread, xf_wobble);
        put_f32(xf_element + tel::sizes, 2.0f);
        put_f32(xf_element + tel::sizes + 4, 3.0f);
        put_f32(xf_element + tel::sizes + 8, 1.0f);
        put_f32(0x800FA85C, 0.5f);  // size without a view
        put_f32(0x800FA8D0, 4.0f);  // sprite depth row
        put_f32(0x800FA860, 1.0f);  // full wobble
        put_f32(0x800FA3A8, 1.0f);     // the axis of a roll keeps length 1
        put_f64(0x800FA368, 32767.0);  // the fixed-point range the matrix is clamped to
        put_f64(0x800FA378, -32768.0);
        // Writes place at a1 and zeros at a2 on each call, so a test moves the element by
        // assigning place before update.
        fake(game::fx_element_follow, [this](std::uint8_t* r, MipsContext* c) {
            for (std::uint32_t i = 0; i < 3; ++i) {
                vexo::store_f32(r, vexo::arg_u32(c, 1) + 4 * i, place[i]);
                vexo::store_f32(r, vexo::arg_u32(c, 2) + 4 * i, 0.0f);
            }
        });
        // The library's sine and cosine read their coefficients from the cartridge.
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        fake(game::fx_facing_matrix, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        fake(game::math_mtx_f2l, [this](std::uint8_t* r, MipsContext* c) {
            for (std::uint32_t i = 0; i < 16; ++i) result[i] = vexo::load_f32(r, vexo::arg_u32(c, 0) + 4 * i);
            out = vexo::arg_u32(c, 1);
        });
    }
    // View 0 means no view. The depth travels in a3 as raw float bits, not in a float register.
    void update(std::uint32_t view = 0, float depth = 0.0f) {
        call(game::fx_update, {xf_element, xf_out, view, std::bit_cast<std::uint32_t>(depth)});
    }
    std::array<float, 3> translation() const { return {result[12], result[13], result[14]}; }

    std::array<float, 3> place{1.0f, 2.0f, 3.0f};
    std::array<float, 16> result{};
    std::uint32_t out = 0;
};

// Depth 5000 is ignored without a view. x and y are the sizes 2 and 3 halved, while z comes from
// the 4.0 row rather than the third size of 1.
TEST_F(FxTransformTest, WithoutViewTheSizeIsTheConstantWhateverTheDepth) {
    update(0, 5000.0f);
    EXPECT_EQ(out, xf_out);
    EXPECT_FLOAT_EQ(result[0], 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(result[5], 3.0f * 0.5f);
    EXPECT_FLOAT_EQ(result[10], 4.0f * 0.5f);
    EXPECT_EQ(translation(), (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
}

TEST_F(FxTransformTest, SizeGrowsWithViewDepthUpToItsCap) {
    // Definition flag 0x4 turns on the growth with depth.
    put_u32(xf_definition + game::effect::entry::flags, 0x4);
    // depth offset 10, slope 1, cap 100, growth 0.5, scale 2, blend 8, view target 0.5, factor 0.001
    const float update_constants[] = {10, 1, 100, 0.5f, 2, 99, 8, 0.5f, 0.001f};
    // The same nine values go to both blocks, so fx_update and fx_view_size_factor see matching
    // constants whichever block each reads.
    for (std::uint32_t i = 0; i < 9; ++i) {
        put_f32(0x800FA838 + 4 * i, update_constants[i]);
        put_f32(0x800FAA4C + 4 * i, update_constants[i]);
    }
    put_f32(xf_sizes + 0x1C, 1.0f);
    put_f32(xf_sizes + 0x20, 3.0f);
    put_f32(xf_view + 0x6C, 4.0f);
    struct Case {
        float depth, factor;
    };
    // depth 30: w = 10, G = 2 * 21 * 30 = 1260, S = 6 * 1.26. depth 5: w = 0, G = 2 * 1 * 5.
    // depth 200: slope * 190 > 100, w = 100, G = 2 * 201 * 200.
    for (const Case& k : {Case{30.0f, 6.0f * 1.26f}, Case{5.0f, 6.0f * 0.01f}, Case{200.0f, 6.0f * 80.4f}}) {
        // result[0] is the x size 2 times the factor, so depth 30 expects 2 x 7.56 = 15.12.
        update(xf_view, k.depth);
        EXPECT_NEAR(result[0], 2.0f * k.factor, 1e-3f * k.factor) << k.depth;
        // Called on its own, the routine returns the factor in f0, and it must match the one
        // fx_update applied.
        call(game::fx_view_size_factor, {xf_element, std::bit_cast<std::uint32_t>(k.depth), xf_view});
        EXPECT_NEAR(vexo::fpr_f32(&ctx, 0), k.factor, 1e-4f * k.factor) << k.depth;
    }
    // Growth off at depth 30 gives 2 x 6 x 99 x 0.001 = 1.188, using the sixth constant, 99, which
    // the growth traces do not use.
    put_u32(xf_definition + game::effect::entry::flags, 0);
    update(xf_view, 30.0f);
    EXPECT_NEAR(result[0], 2.0f * 6.0f * 99.0f * 0.001f, 1e-4f) << "without growth the flat size";
}

// The translation's z starts at 3 from place, so any wobble shows in result[14].
TEST_F(FxTransformTest, OnlyNegativeAmplitudesOfAnAgedElementWobble) {
    put_f32(xf_element + tel::direction, 1.0f);  // velocity (1, 0, 0)
    put_f32(xf_element + tel::wobble_phases, std::bit_cast<float>(0x3FC90FDBu));  // sin = 1
    struct Case {
        float age, amplitude;
        std::uint32_t flags;
        float z;
    };
    // The first wobble moves along (v.z, 0, -v.x) = (0, 0, -1) by -amplitude.
    const Case cases[] = {{0.0f, -5.0f, 0, 3.0f}, {1.0f, -5.0f, 0, -2.0f}, {1.0f, 5.0f, 0, 3.0f},
                          {1.0f, -5.0f, 0x10000, 3.0f}, {1.0f, -5.0f, 0x20000, 3.0f}};
    // Age 0, a positive amplitude, or element flag 0x10000 or 0x20000 each leave z at 3. Only age
    // 1 with amplitude -5 moves it 5 along -z, to -2.
    for (const Case& k : cases) {
        put_f32(xf_element + tel::age, k.age);
        put_f32(xf_element + tel::wobble_amplitudes, k.amplitude);
        put_u32(xf_element + tel::flags, k.flags);
        update();
        EXPECT_FLOAT_EQ(result[14], k.z) << k.age << " " << k.amplitude << " " << std::hex << k.flags;
    }
    // With a fade of 4 frames at age 1, a quarter of the offset applies: 3 - 5 x 0.25 = 1.75.
    put_u8(xf_wobble + 0x18, 4);  // fades in over 4 frames
    put_u32(xf_element + tel::flags, 0);
    put_f32(xf_element + tel::age, 1.0f);
    update();
    EXPECT_FLOAT_EQ(result[14], 3.0f - 5.0f * 0.25f);
}

// 30000 along x is cut to length 20000. (0, 12000, 16000) already has length exactly 20000 and is
// kept unchanged.
TEST_F(FxTransformTest, FarPositionsArePulledBackTo20000) {
    place = {30000.0f, 0.0f, 0.0f};
    update();
    EXPECT_FLOAT_EQ(result[12], 20000.0f);
    place = {0.0f, 12000.0f, 16000.0f};
    update();
    EXPECT_FLOAT_EQ(result[13], 12000.0f);
    EXPECT_FLOAT_EQ(result[14], 16000.0f);
}

// The facing byte is -3 throughout. The height query answers 10, and element flag 0x800000 is set
// before each call so the test sees whether the update clears it.
TEST_F(FxTransformTest, GroundPlacementLiftsOrSnaps) {
    put_u8(xf_element + tel::facing, static_cast<std::uint8_t>(-3));
    put_f32(0x800FA504, 10.0f);  // what the height query answers without a triangle
    put_f32(0x800FA8B8, 1.0f);
    put_f32(0x800FA8B4, 4.0f);
    struct Case {
        std::uint32_t def_flags;
        float y, expected;
        bool below;
    };
    // Without definition flag 0x400, a y of 2 is raised to ground 10 plus 1, and 15 is kept. With
    // the flag, 12 lies less than 4 above the ground, so it snaps to 10 and keeps the 0x800000
    // bit. 14, a full 4 above, stays and loses the bit.
    for (const Case& k : {Case{0, 2.0f, 11.0f, false}, Case{0, 15.0f, 15.0f, false}, Case{0x400, 12.0f, 10.0f, true},
                          Case{0x400, 14.0f, 14.0f, false}}) {
        put_u32(xf_definition + game::effect::entry::flags, k.def_flags);
        put_u32(xf_element + tel::flags, 0x800000);
        place = {0.0f, k.y, 0.0f};
        update();
        EXPECT_FLOAT_EQ(result[13], k.expected) << std::hex << k.def_flags << " " << k.y;
        EXPECT_EQ((u32_at(xf_element + tel::flags) & 0x800000) != 0, k.below);
    }
}

TEST_F(FxTransformTest, ModelAlignedWithMotionBuildsItsBasisFromTheDirection) {
    put_u32(xf_definition + 0x14, 0x10000000);  // a model element
    put_u8(xf_element + tel::facing, static_cast<std::uint8_t>(-7));
    put_f32(0x800FA870, 1.0f);
    put_f32(0x800FA874, 2.0f);
    put_u32(0x80104E6C, 1);
    std::vector<std::uint32_t> lit;
    // Records the three addresses passed to scene_helper_c, overwritten on every update.
    fake(game::scene_helper_c, [&](std::uint8_t*, MipsContext* c) {
        lit = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
    });
    std::vector<std::array<float, 16>> bases;
    // Copies the 4x4 basis at a2 once per call, so the test can check that each update builds
    // exactly one.
    fake(game::math_mtx_build_b, [&](std::uint8_t* r, MipsContext* c) {
        std::array<float, 16> m{};
        for (std::uint32_t i = 0; i < 16; ++i) m[i] = vexo::load_f32(r, vexo::arg_u32(c, 2) + 4 * i);
        bases.push_back(m);
    });
    struct Case {
        std::array<float, 3> velocity;
        std::array<float, 12> rows;  // A, B, D (x, y, z, w) each
    };
    // Velocity (0, 0, 3): D = (0, 0, 1) at unit length, A = (1, 0, 0), B = (0, -1, 0); each
    // scaled to length 2. No direction and no velocity: all three rows stay zero.
    const Case cases[] = {{{0, 0, 3}, {2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 2, 0}}, {{0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}};
    for (const Case& k : cases) {
        bases.clear();
        // The velocity is written at tel::direction as x, y, z.
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(xf_element + tel::direction + 4 * i, k.velocity[i]);
        update();
        ASSERT_EQ(bases.size(), 1u);
        for (std::uint32_t i = 0; i < 12; ++i) EXPECT_NEAR(bases[0][i], k.rows[i], 1e-6f) << k.velocity[2] << " " << i;
        // Element 15 is 1 even when the three rows are zero.
        EXPECT_EQ(bases[0][15], 1.0f);
    }
    // These arguments come from the last update, the zero-velocity case.
    EXPECT_EQ(lit, (std::vector<std::uint32_t>{0x8013DC70, xf_element + 8, xf_element + 0xE0 + 24}));
}

TEST_F(FxTransformTest, RefreshUsesTheViewDepthInCameraModeOne) {
    std::vector<std::uint32_t> seen;
    fake(game::fx_update, [&](std::uint8_t*, MipsContext* c) {
        seen = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
    });
    put_u32(0x80104E6C, 1);
    put_u32(0x801647E0, xf_view);
    // The view matrix at view + 0x220 is the identity, so the element's z of -7.5 stays -7.5, and
    // the depth passed on is its negation, 7.5.
    for (std::uint32_t i = 0; i < 16; ++i) put_f32(xf_view + 0x220 + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
    put_f32(xf_element + tel::position + 8, -7.5f);

    // Mode word 1: fx_update gets the element, element + 0xA0, the view and the depth, and element
    // flag 0x100000 gets set.
    put_u32(0x801647F0, 1);
    call(game::fx_element_refresh_matrix, {xf_element});
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{xf_element, xf_element + 0xA0, xf_view, std::bit_cast<std::uint32_t>(7.5f)}));
    EXPECT_NE(u32_at(xf_element + tel::flags) & 0x100000, 0u);

    // Mode 2: the same call, but with view and depth both 0, the no-view form.
    put_u32(0x801647F0, 2);
    call(game::fx_element_refresh_matrix, {xf_element});
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{xf_element, xf_element + 0xA0, 0, 0}));
}

// Sprites return their two angle words as pivots. Setting the definition's model bit 0x10000000
// makes both return 0.
TEST_F(FxTransformTest, PivotsBelongToSpritesOnly) {
    put_f32(xf_element + tel::angles, 1.25f);
    put_f32(xf_element + tel::angles + 4, -2.5f);
    call(game::fx_sprite_pivot_x, {xf_element});
    EXPECT_EQ(vexo::fpr_f32(&ctx, 0), 1.25f);
    call(game::fx_sprite_pivot_y, {xf_element});
    EXPECT_EQ(vexo::fpr_f32(&ctx, 0), -2.5f);
    put_u32(xf_definition + 0x14, 0x10000000);
    call(game::fx_sprite_pivot_x, {xf_element});
    EXPECT_EQ(vexo::fpr_f32(&ctx, 0), 0.0f);
    call(game::fx_sprite_pivot_y, {xf_element});
    EXPECT_EQ(vexo::fpr_f32(&ctx, 0), 0.0f);
}

}  // namespace
}  // namespace behaviour_test
