#pragma once
// Fixture of the section-0 math library's tests: calls with doubles and floats in the FPU
// registers, and the constants the library reads from the game data, written with the
// values its routines are built around.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"

namespace routines_test {

class MathLibraryTest : public testkit::GameTest {
protected:
    static constexpr double two_52 = 4503599627370496.0;

    double call_d(MipsFunction function, double x) {
        set_d12(x);
        call(function);
        return d0();
    }
    double call_dd(MipsFunction function, double x, double y) {
        set_d12(x);
        set_d14(y);
        call(function);
        return d0();
    }
    float call_f(MipsFunction function, float x) {
        set_f12(x);
        call(function);
        return f0();
    }
    float call_ff(MipsFunction function, float x, float y) {
        set_f12(x);
        set_f14(y);
        call(function);
        return f0();
    }

    void put_f64s(std::initializer_list<std::uint32_t> addresses, double value) {
        for (const std::uint32_t at : addresses) put_f64(at, value);
    }
    void put_f32s(std::initializer_list<std::uint32_t> addresses, float value) {
        for (const std::uint32_t at : addresses) put_f32(at, value);
    }

    // The remainder and rounding routines: rounding constants 2 to the 52, units 1, sign
    // thresholds 0.
    void write_rounding_constants() {
        put_f64s({0x800F4BE8, 0x800F4BD0, 0x800F4C08, 0x800F49A0, 0x800F49B8}, two_52);
        put_f64s({0x800F4BF8, 0x800F4C00, 0x800F4BE0, 0x800F4C18, 0x800F49A8, 0x800F49C0}, 1.0);
        put_f64s({0x800F4BF0, 0x800F4BD8, 0x800F4C10, 0x800F4998}, 0.0);
    }

    static constexpr double infinity = std::numeric_limits<double>::infinity();
    static constexpr double ln2_high = 0.693359375;  // few bits: n times it is exact
    static constexpr double ln2_low = 2.12194440054690582768e-4;  // ln2_high - ln 2
    static constexpr double tiny_band = 0x1p-54;  // e to anything inside is 1 in double
    static constexpr double log_error = -7777.0;  // recognisable error results
    static constexpr double pow_error = 7777.0;
    // The exponential kernel's copies: e^g = 1/2 + P/(Q - P) scaled by 2, with
    // P = g (1/4 + z/144 + z^2/60480), Q = 1/2 + z/18 + z^2/2016 (z = g^2), the diagonal
    // Pade approximant of degree 5 halved.
    static constexpr std::uint32_t exp_kernel = 0x800F4C40;
    static constexpr std::uint32_t tanh_kernel = 0x800F4AC8;
    static constexpr std::uint32_t pow_kernel_odd = 0x800F48F0;
    static constexpr std::uint32_t pow_kernel_even = 0x800F4950;
    void write_exp_kernel(std::uint32_t at) {
        const double values[] = {1.0 / std::log(2.0), 0.5, ln2_high, ln2_low, 1.0 / 60480, 1.0 / 144, 1.0 / 2016,
                                 1.0 / 18, 0.25};
        for (unsigned i = 0; i < 9; ++i) put_f64(at + 8 * i, values[i]);
    }

    // The exponential and logarithm routines.
    void write_exp_log_constants() {
        put_f64(0x800F4810, infinity);  // overflow
        put_f64s({0x800F4818, 0x800F4820}, 1.0);
        // ln f = z + z w A(w)/B(w), z = 2(f-1)/(f+1), w = z^2: the [2/3] Pade approximant
        // of the series of (ln f - z)/(z w) = 1/12 + w/80 + w^2/448 + ...
        put_f64(0x800F4828, log_error);
        put_f64(0x800F4830, 0.0);
        put_f64(0x800F4838, std::sqrt(0.5));
        put_f64s({0x800F4840, 0x800F4848}, 0.5);
        put_f64(0x800F4850, -969.0 / 1225);
        put_f64(0x800F4858, 2904.0 / 175);
        put_f64(0x800F4860, 36.0);
        put_f64(0x800F4868, 1584.0 / 5);
        put_f64(0x800F4870, 2288.0 / 35);
        put_f64(0x800F4878, 27456.0 / 35);
        put_f64(0x800F4880, -ln2_low);
        put_f64(0x800F4888, ln2_high);
        put_f64(0x800F4C20, 1.0 / std::log(10.0));
        // Power.
        put_f64(0x800F4890, infinity);
        put_f64(0x800F4898, pow_error);
        put_f64(0x800F48A0, 0.0);
        put_f64s({0x800F48A8, 0x800F48C0, 0x800F4938}, -tiny_band);
        put_f64s({0x800F48B0, 0x800F48C8, 0x800F4940}, tiny_band);
        put_f64s({0x800F48B8, 0x800F48D0, 0x800F4948, 0x800F48D8}, 1.0);
        put_f64(0x800F48E0, -1e-9);
        put_f64(0x800F48E8, 1e-9);
        // Exponential.
        put_f64(0x800F4C28, -tiny_band);
        put_f64(0x800F4C30, tiny_band);
        put_f64(0x800F4C38, 1.0);
        // Hyperbolic tangent: tanh a = a + a g P(g)/Q(g), g = a^2, the [2/3] Pade approximant,
        // up to ln(3)/2; 1 - 2/(e^2a + 1) above; 1 from 22 on; a itself below 2^-26.
        put_f64s({0x800F4A90, 0x800F4B58}, 0.0);
        put_f64(0x800F4A98, 22.0);
        put_f64s({0x800F4AA0, 0x800F4AC0, 0x800F4B10}, 1.0);
        put_f64(0x800F4AA8, std::log(3.0) / 2);
        put_f64(0x800F4AB0, -tiny_band);
        put_f64(0x800F4AB8, tiny_band);
        put_f64(0x800F4B18, 0.5);
        put_f64(0x800F4B20, 0x1p-26);
        put_f64(0x800F4B28, -27.0 / 28);
        put_f64(0x800F4B30, 99.0);
        put_f64(0x800F4B38, 6435.0 / 4);
        put_f64(0x800F4B40, 225.0 / 2);
        put_f64(0x800F4B48, 4455.0 / 2);
        put_f64(0x800F4B50, 19305.0 / 4);
        put_f64(0x800F4C88, 0.0);
        for (const std::uint32_t at : {exp_kernel, tanh_kernel, pow_kernel_odd, pow_kernel_even}) write_exp_kernel(at);
    }
};

}  // namespace routines_test
