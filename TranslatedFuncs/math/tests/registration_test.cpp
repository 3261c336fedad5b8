/*
 * Checks that vexo::lookup_function maps each listed game address to the MipsFunction expected
 * there, and that call_at through such an address runs the routine.
 */
#include <gtest/gtest.h>

#include "math_fixture.hpp"
#include "vexo/runtime.hpp"

namespace {

using namespace math_test;

class RegistrationTest : public MathTest {};

// Routines that no game code calls directly are found through the function lookup at
// their game addresses, as the game's function pointers name them.
TEST_F(RegistrationTest, RoutinesWithoutDirectCallersAreFoundAtTheirAddresses) {
    // Pairs a game address with the function expected to be found there.
    struct Entry {
        std::uint32_t address;
        MipsFunction function;
    };
    const Entry entries[] = {
        {0x00262FE4, game::math_mtx_copy_transpose3},
        {0x00263364, game::math_mtx_scaled_copy},
        {0x00263C0C, game::math_mtx_copy_swap_rows_yz},
        {0x00263C8C, game::math_mtx_swap_cols_yz},
        {0x00263CD0, game::math_mtx_copy_swap_cols_yz},
        {0x00264C68, game::math_mtx_lookat_b},
        {0x00264318, game::math_nop_b},
        {0x00264320, game::math_rand_seed},
        {0x00264760, game::math_step_clamp_int},
        {0x002649B0, game::math_timer_countdown},
        {0x002647B0, game::math_angle_wrap_neg},
        {0x00264820, game::math_angle_diff_neg},
        {0x00264184, game::math_quat_lerp},
        {0x00261DE8, game::math_angle_diff_abs},
        {0x00262094, game::math_vec_lerp_at_y},
        {0x0026222C, game::math_vec_project_normal},
        {0x00261170, game::math_vec_rand_blend},
        {0x002617B0, game::math_vec_rand_blend_z},
        {0x00262584, game::math_nop},
        {0x00262F48, game::math_ret_minus2},
        {0x00267D44, game::coll_nop_a},
        {0x00267E14, game::coll_bbox_xz_points},
        {0x00263E00, game::math_angle_diff_00263E00},
        {0x0026443C, game::math_trig_table},
    };
    // Every listed address must resolve to exactly the function named beside it.
    for (const Entry& e : entries) EXPECT_EQ(vexo::lookup_function(e.address), e.function) << std::hex << e.address;

    put_floats(m_a, Matrix{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Calling through the address must give the same transposed copy that math_mtx_copy_transpose3
    // gives in the matrix product tests.
    call_at(0x00262FE4, {m_b, m_a});
    expect_bits(matrix_at(m_b), Matrix{1, 5, 9, 4, 2, 6, 10, 8, 3, 7, 11, 12, 13, 14, 15, 16});
}

}  // namespace
