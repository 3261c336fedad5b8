/*
 * Gives the math tests a base fixture that keeps matrices, vectors and quaternions as float arrays
 * at fixed RDRAM addresses, calls game functions on them and reads the results back. SetUp
 * replaces the game's sinf and cosf with fakes, either the host's sin and cos or fixed values, so
 * that a test can see where each value lands. A test writes its inputs with put_floats, calls a
 * function with the buffer addresses as arguments, then reads the result with matrix_at, vec_at or
 * quat_at. expect_bits compares bit patterns rather than float values.
 */
#pragma once
// Fixture of the game math tests: matrices, vectors and quaternions in RDRAM, and the
// host's sine and cosine standing in for the game's (whose tables the tests do not load).

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"

namespace math_test {

using Matrix = std::array<float, 16>;  // row-major
using Vec = std::array<float, 3>;
using Quat = std::array<float, 4>;  // x, y, z, w

// bits and arg pass a float to a called function as its raw 32-bit pattern, zero-extended into the
// 64-bit argument; for example 1.0f becomes 0x3F800000.
inline std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
inline std::int64_t arg(float value) { return bits(value); }

inline const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class MathTest : public testkit::GameTest {
protected:
    // Matrix buffers lie 0x100 apart, which leaves room for up to four 64-byte matrices from m_a
    // (the Euler test uses m_a + 0x40 and m_a + 0x80); vector buffers lie 0x40 apart.
    static constexpr std::uint32_t m_a = 0x80300000;
    static constexpr std::uint32_t m_b = 0x80300100;
    static constexpr std::uint32_t m_out = 0x80300200;
    static constexpr std::uint32_t v_a = 0x80300300;
    static constexpr std::uint32_t v_b = 0x80300340;
    static constexpr std::uint32_t v_c = 0x80300380;
    static constexpr std::uint32_t v_out = 0x803003C0;

    void SetUp() override {
        GameTest::SetUp();
        // Every test starts with host trigonometry; a test that wants fixed values calls
        // use_fixed_trig afterwards, which replaces these fakes.
        use_host_trig();
    }

    void use_host_trig() {
        // The fakes take the float argument from FPR 12 and return the result in FPR 0.
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
    }
    // Fixed sine and cosine, whatever the angle: shows where each lands.
    void use_fixed_trig(float s, float c) {
        // s and c are captured by value and the angle in FPR 12 is never read, so every call
        // returns the same pair.
        fake(game::sinf, [s](std::uint8_t*, MipsContext* x) { vexo::set_fpr_f32(x, 0, s); });
        fake(game::cosf, [c](std::uint8_t*, MipsContext* x) { vexo::set_fpr_f32(x, 0, c); });
    }

    template <std::size_t N>
    void put_floats(std::uint32_t at, const std::array<float, N>& values) {
        for (std::uint32_t i = 0; i < N; ++i) put_f32(at + 4 * i, values[i]);
    }
    template <std::size_t N>
    std::array<float, N> floats_at(std::uint32_t at) const {
        std::array<float, N> values{};
        for (std::uint32_t i = 0; i < N; ++i) values[i] = f32_at(at + 4 * i);
        return values;
    }
    template <std::size_t N>
    std::array<std::uint32_t, N> words_at(std::uint32_t at) const {
        std::array<std::uint32_t, N> values{};
        for (std::uint32_t i = 0; i < N; ++i) values[i] = u32_at(at + 4 * i);
        return values;
    }
    Matrix matrix_at(std::uint32_t at) const { return floats_at<16>(at); }
    Vec vec_at(std::uint32_t at) const { return floats_at<3>(at); }
    Quat quat_at(std::uint32_t at) const { return floats_at<4>(at); }

    // Bit-for-bit comparison, so that -0.0 and NaN payloads count.
    template <std::size_t N>
    void expect_bits(const std::array<float, N>& actual, const std::array<float, N>& expected) {
        for (std::size_t i = 0; i < N; ++i) {
            // Comparing bits makes -0.0 differ from 0.0 and makes a NaN equal to a NaN with the
            // same payload, which is the opposite of float ==.
            EXPECT_EQ(bits(actual[i]), bits(expected[i]))
                << "element " << i << ": " << actual[i] << " vs " << expected[i];
        }
    }
};

}  // namespace math_test
