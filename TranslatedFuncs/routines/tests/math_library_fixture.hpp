#pragma once
// Fixture of the section-0 math library's tests: calls with doubles and floats in the FPU
// registers, and the constants the library reads from the game data, written with the
// values its routines are built around.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>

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
    static constexpr double ln2_high = 0.693359375;               // few bits: n times it is exact
    static constexpr double ln2_low = 2.12194440054690582768e-4;  // ln2_high - ln 2
    static constexpr double tiny_band = 0x1p-54;                  // e to anything inside is 1 in double
    static constexpr double log_error = -7777.0;                  // recognisable error results
    static constexpr double pow_error = 7777.0;
    // The exponential kernel's copies: e^g = 1/2 + P/(Q - P) scaled by 2, with
    // P = g (1/4 + z/144 + z^2/60480), Q = 1/2 + z/18 + z^2/2016 (z = g^2), the diagonal
    // Pade approximant of degree 5 halved.
    static constexpr std::uint32_t exp_kernel = 0x800F4C40;
    static constexpr std::uint32_t tanh_kernel = 0x800F4AC8;
    static constexpr std::uint32_t pow_kernel_odd = 0x800F48F0;
    static constexpr std::uint32_t pow_kernel_even = 0x800F4950;
    void write_exp_kernel(std::uint32_t at) {
        const double values[] = {1.0 / std::log(2.0), 0.5,        ln2_high, ln2_low, 1.0 / 60480,
                                 1.0 / 144,           1.0 / 2016, 1.0 / 18, 0.25};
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

    // The single-precision trigonometry in radians, with the remainder it reduces by.
    static constexpr float pi = std::numbers::pi_v<float>;
    static constexpr double two_pi = 2 * std::numbers::pi;
    static constexpr std::uint32_t quadrant_bases = 0x80102740;
    void write_trig_constants() {
        write_rounding_constants();
        // Sine: first reduction to [0, 2 pi] (the remainder beyond +-10^4), second to
        // (-pi/2, 3 pi/2], the fold to (-pi/2, pi/2], an odd polynomial of degree 9.
        write_first_reduction(0x800F4A08);
        put_f32(0x800F4A20, -pi / 2);
        put_f32s({0x800F4A24, 0x800F4A2C}, 2 * pi);
        put_f32(0x800F4A28, 3 * pi / 2);
        put_f32(0x800F4A30, pi / 2);
        put_f32(0x800F4A34, pi);
        write_sine_series(0x800F4A38, false);
        put_f32s({0x800F4C90, 0x800F4C94}, pi / 2);
        // Sine and cosine together: [0, 2 pi), the quarter-turn folds, the same series.
        write_first_reduction(0x800F4A48);
        put_f32s({0x800F4A60, 0x800F4A64}, 2 * pi);
        put_f32(0x800F4A68, pi);
        put_f32(0x800F4A6C, 3 * pi / 2);
        put_f32s({0x800F4A70, 0x800F4A74, 0x800F4A78}, pi / 2);
        write_sine_series(0x800F4A7C, true);
        // Arcsine and arccosine: arccos u = sqrt(1 - u) P(u) on [0, 1], P fitted by least
        // squares (error below 1.3e-6).
        for (const std::uint32_t at : {0x800F4CC0u, 0x800F4CE4u}) {
            put_f32(at, 1.0f);
            put_f32(at + 4, -1.0f);
            const float p[] = {-0.004258281f, 0.019150963f, 0.044784508f, 0.087813916f, 0.214504546f, 1.570795052f};
            for (unsigned i = 0; i < 6; ++i) put_f32(at + 8 + 4 * i, p[i]);
            put_f32(at + 0x20, pi / 2);
        }
        // Arctangent: pi/4 + t Q(t^2), t = (u - 1)/(u + 1), Q fitted by least squares on
        // [0, 1] (error below 1e-7).
        for (const std::uint32_t at : {0x800F4C98u, 0x800F4BA0u}) {
            put_f32(at, 1.0f);
            const float q[] = {-0.0046687733f, 0.024166190f, 0.059367101f, 0.099060969f,
                               0.14016585f,    0.19969235f,  0.33331960f,  0.99999990f};
            for (unsigned i = 0; i < 8; ++i) put_f32(at + 4 + 4 * i, q[i]);
            put_f32(at + 0x24, pi / 4);
        }
        // Two-argument arctangent: snapping within 1e-7 of zero, the axes, the quadrants.
        put_f64s({0x800F4B60, 0x800F4B70}, -1e-7);
        put_f64s({0x800F4B68, 0x800F4B78}, 1e-7);
        put_f64(0x800F4B80, 0.0);
        put_f32(0x800F4B88, pi / 2);
        put_f32(0x800F4B8C, -pi / 2);
        put_f32(0x800F4B90, pi);
        put_f64(0x800F4B98, 1e-8);
        const float bases[] = {0.0f, pi, 0.0f, -pi};
        for (unsigned m = 0; m < 4; ++m) put_f32(quadrant_bases + 4 * m, bases[m]);
        put_f32(0x800F4BC8, 1.0f);
    }
    // upper +0, lower +4, double period +8, down-period +0x10, up-period +0x14.
    void write_first_reduction(std::uint32_t at) {
        put_f32(at, 1e4f);
        put_f32(at + 4, -1e4f);
        put_f64(at + 8, two_pi);
        put_f32s({at + 0x10, at + 0x14}, 2 * pi);
    }
    // sin x = x (1 - k3 z + k2 z^2 - k1 z^3 + k0 z^4), z = x^2, fitted by least squares on
    // [0, pi/2] (error below 3e-8); the constant 1 where the series holds its linear term.
    void write_sine_series(std::uint32_t at, bool with_linear) {
        const float k[] = {2.634815399e-06f, 1.982276134e-04f, 8.333242337e-03f, 0.1666666597f, 1.0f};
        for (unsigned i = 0; i < (with_linear ? 5u : 4u); ++i) put_f32(at + 4 * i, k[i]);
    }
};

}  // namespace routines_test
