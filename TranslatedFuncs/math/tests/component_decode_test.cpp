// The raw and quantised component decoders, reached through the function lookup as the
// track-set decoder reaches them: widths 0 and 32, and components of no frames.

#include <gtest/gtest.h>

#include <cmath>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

constexpr std::uint32_t stream = 0x80320000;
constexpr std::uint32_t component_decode_cursor_word = 0x80330000;
constexpr std::uint32_t out = 0x80330100;
constexpr std::uint32_t quantised = 0x0024C824;
constexpr std::uint32_t raw = 0x0024EB68;

class ComponentDecodeTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        put_u32(0x80131BE0, 0);  // 6-bit min and max of [lo, hi]
        put_f32(0x80131C10, -1.0f);
        put_f32(0x80131C20, 2.0f);
        put_u32(out, 0xCAFEF00D);
    }
    std::uint32_t start() {
        const std::uint32_t c = (stream & 0xF0000000u) | ((stream & 0x0FFFFFFFu) << 3);
        put_u32(component_decode_cursor_word, c);
        return c;
    }
};

TEST_F(ComponentDecodeTest, QuantisedWidthsAndRange) {
    // min q = 0 (−1), max q = 63 (2); then the width and the values.
    put_u32(stream, 0 | (63u << 6) | (32u << 12) | (0xFFFu << 18));
    put_u32(stream + 4, 0x3FFFFu);
    const std::uint32_t c = start();
    call_at(quantised, {component_decode_cursor_word, out, 1});
    EXPECT_EQ(u32_at(component_decode_cursor_word), c + 18 + 32);
    EXPECT_TRUE(std::isinf(f32_at(out)));  // 32 bits: unmasked, divided by (1 << 0) − 1 = 0

    put_u32(stream, 0 | (63u << 6) | (0u << 12));
    start();
    call_at(quantised, {component_decode_cursor_word, out, 2});
    EXPECT_TRUE(std::isnan(f32_at(out)));  // width 0: 0 / 0
    EXPECT_TRUE(std::isnan(f32_at(out + 16)));
}

TEST_F(ComponentDecodeTest, NoFramesStillConsumeTheHeaderAndWriteNothing) {
    put_u32(stream, 5u << 12);
    std::uint32_t c = start();
    call_at(quantised, {component_decode_cursor_word, out, 0});
    EXPECT_EQ(u32_at(component_decode_cursor_word), c + 18);
    c = start();
    call_at(raw, {component_decode_cursor_word, out, 0});
    EXPECT_EQ(u32_at(component_decode_cursor_word), c);
    EXPECT_EQ(u32_at(out), 0xCAFEF00Du);

    put_u32(stream, bits(1.5f));
    put_u32(stream + 4, bits(-2.0f));
    c = start();
    call_at(raw, {component_decode_cursor_word, out, 2});
    EXPECT_EQ(f32_at(out), 1.5f);
    EXPECT_EQ(f32_at(out + 16), -2.0f);
    EXPECT_EQ(u32_at(component_decode_cursor_word), c + 64);
}

}  // namespace
