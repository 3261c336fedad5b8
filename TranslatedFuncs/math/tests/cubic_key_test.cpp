// Cubic-key components: keys decoded into cubics and evaluated frame by frame, keys of
// duration 0 and 1, width 0, the search that restarts at key 0, and a component of no
// frames that still moves the cursor past all of its keys.

#include <gtest/gtest.h>

#include <vector>

#include "math_fixture.hpp"

namespace {

using namespace math_test;

constexpr std::uint32_t cubic_key_stream = 0x80320000;
constexpr std::uint32_t cubic_key_cursor_word = 0x80330000;
constexpr std::uint32_t cubic_key_out = 0x80330100;
constexpr std::uint32_t cubic_key_record = 0x80330400;

// Fields packed from the low bit of each word upward, as the streams hold them.
class BitPacker {
public:
    void put(std::uint32_t n, std::uint32_t value) {
        for (std::uint32_t i = 0; i < n; ++i, ++bit_) {
            if (bit_ / 32 >= words_.size()) words_.push_back(0);
            words_[bit_ / 32] |= ((value >> i) & 1u) << (bit_ % 32);
        }
    }
    std::uint32_t bits() const { return bit_; }
    const std::vector<std::uint32_t>& words() const { return words_; }

private:
    std::vector<std::uint32_t> words_;
    std::uint32_t bit_ = 0;
};

struct Key {
    std::uint32_t duration;
    std::array<std::uint32_t, 4> samples;
};

class CubicKeyTest : public MathTest {
protected:
    void SetUp() override {
        MathTest::SetUp();
        put_u32(0x80131BE0, 1);  // raw min and max
        put_f32(0x800F99D0, 1.0f / 3.0f);
        put_f32(0x800F99D4, 0.5f);
        put_f32(0x800F99E0, 1.0f);
        put_f32(0x800F99E4, 0.0f);
    }
    // A component over [min, min + 63] with samples of `width` bits; returns its cursor.
    std::uint32_t put_component(const std::vector<Key>& keys, std::uint32_t width, float min = 100.0f) {
        BitPacker p;
        p.put(6, static_cast<std::uint32_t>(keys.size()));
        p.put(32, bits(min));
        p.put(32, bits(min + 63.0f));
        p.put(6, width);
        header_bits_ = p.bits();
        for (const Key& k : keys) {
            p.put(6, k.duration);
            for (std::uint32_t s : k.samples) p.put(width, s);
        }
        for (std::size_t i = 0; i < p.words().size(); ++i) put_u32(cubic_key_stream + 4 * static_cast<std::uint32_t>(i), p.words()[i]);
        const std::uint32_t c = (cubic_key_stream & 0xF0000000u) | ((cubic_key_stream & 0x0FFFFFFFu) << 3);
        put_u32(cubic_key_cursor_word, c);
        return c;
    }
    std::vector<float> decode(std::int32_t frames) {
        call_at(0x0024EAB0, {cubic_key_cursor_word, cubic_key_out, frames});  // as the track-set decoder reaches it
        std::vector<float> values;
        for (std::int32_t j = 0; j < frames; ++j) values.push_back(f32_at(cubic_key_out + 16 * static_cast<std::uint32_t>(j)));
        return values;
    }
    std::uint32_t header_bits_ = 0;
};

TEST_F(CubicKeyTest, KeysOfDurationZeroAndOne) {
    // 6-bit samples over a range of 63: one level per unit. Key 1 covers no frame; key 2
    // samples the ramp 20, 22, 24 at frames 0, 1/2, 1 and 2 of its three frames.
    const std::uint32_t c = put_component({{1, {10, 50, 50, 50}}, {0, {63, 63, 63, 63}}, {3, {20, 21, 22, 24}}}, 6);
    EXPECT_EQ(decode(4), (std::vector<float>{110, 120, 122, 124}));
    EXPECT_EQ(u32_at(cubic_key_cursor_word), c + header_bits_ + 3 * (4 * 6 + 6));
}

TEST_F(CubicKeyTest, WidthZeroGivesTheMiddleOfTheRangeForEveryKey) {
    const std::uint32_t c = put_component({{2, {}}, {2, {}}}, 0, 0.0f);
    EXPECT_EQ(decode(4), (std::vector<float>{31.5f, 31.5f, 31.5f, 31.5f}));
    EXPECT_EQ(u32_at(cubic_key_cursor_word), c + header_bits_ + 2 * 6);
}

TEST_F(CubicKeyTest, NoFramesStillSkipsEveryKey) {
    const std::uint32_t c = put_component({{4, {1, 2, 3, 4}}, {4, {1, 2, 3, 4}}, {4, {1, 2, 3, 4}}}, 6);
    put_u32(cubic_key_out, 0xCAFEF00D);
    decode(0);
    EXPECT_EQ(u32_at(cubic_key_out), 0xCAFEF00Du);
    EXPECT_EQ(u32_at(cubic_key_cursor_word), c + header_bits_ + 3 * 30);
}

TEST_F(CubicKeyTest, AFrameBeforeTheCurrentKeyRestartsTheSearchAtKeyZero) {
    const std::uint32_t c = put_component({{2, {5, 5, 5, 5}}, {2, {9, 9, 9, 9}}, {2, {40, 40, 40, 40}}}, 6);
    call(game::anim_cubic_init, {cubic_key_record, cubic_key_cursor_word});
    EXPECT_EQ(u32_at(cubic_key_cursor_word), c + header_bits_);
    call(game::anim_rec_word_0c, {cubic_key_record});
    EXPECT_EQ(v0(), c + header_bits_);
    call(game::anim_cubic_eval, {cubic_key_record, bits(4.0f)});
    EXPECT_EQ(f0(), 140.0f);
    EXPECT_EQ(u32_at(cubic_key_record + 0x28), 2u);
    EXPECT_EQ(u32_at(cubic_key_record + 0x24), 4u);
    call(game::anim_cubic_sample, {cubic_key_record, bits(1.0f)});
    EXPECT_EQ(f0(), 105.0f);
    EXPECT_EQ(u32_at(cubic_key_record + 0x28), 0u);
    call(game::anim_cubic_seek, {cubic_key_record, 3});
    EXPECT_EQ(u32_at(cubic_key_record + 0x28), 1u);
    EXPECT_EQ(f32_at(cubic_key_record + 0x10), 109.0f);
}

TEST_F(CubicKeyTest, PolynomialOfAKey) {
    // A = 1, B = 2, C = 3, D = 4 at x = 2: 1 + 4 + 12 + 32.
    call(game::anim_cubic_poly, {bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), 0x77, bits(2.0f)});
    EXPECT_EQ(f0(), 49.0f);
}

}  // namespace
