// The three-bit differential decoder against a reference written from its data format.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "../dpcm_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

using namespace game::dpcm;

constexpr std::uint32_t packed = 0x80300001;  // odd on purpose: the format is byte-addressed
// Table of per-channel output pointers. Channel c writes to output_base + output_stride x c.
constexpr std::uint32_t outputs = 0x80310000;
constexpr std::uint32_t output_base = 0x80320000;
constexpr std::uint32_t output_stride = 0x1000;

// Bits packed least significant first.
class LsbWriter {
public:
    // Appends the low `width` bits of value, least significant first.
    void put(std::uint32_t value, unsigned width) {
        for (unsigned i = 0; i < width; ++i) bits_.push_back(((value >> i) & 1) != 0);
    }
    std::size_t size() const { return bits_.size(); }
    // Eight spare zero bytes follow the last bit, so a byte-wise reader can look past the end. For
    // example, 10 bits give 9 bytes.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(bits_.size() / 8 + 8, 0);
        for (std::size_t i = 0; i < bits_.size(); ++i) {
            if (bits_[i]) out[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        }
        return out;
    }

private:
    std::vector<bool> bits_;
};

class LsbReader {
public:
    // Keeps a reference to bytes, so the vector must outlive the reader. Reading starts at bit
    // offset `bit`.
    LsbReader(const std::vector<std::uint8_t>& bytes, std::size_t bit) : bytes_(bytes), bit_(bit) {}
    std::uint32_t take(unsigned width) {
        std::uint32_t value = 0;
        for (unsigned i = 0; i < width; ++i, ++bit_) value |= ((bytes_[bit_ / 8] >> (bit_ % 8)) & 1u) << i;
        return value;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t bit_;
};

// Four predictor coefficient pairs, chosen by a selector's top two bits.
struct Pairs {
    std::array<std::int32_t, 4> c1;
    std::array<std::int32_t, 4> c2;
};

// Decodes `data` (the bytes from the u16 count on) as the format describes it.
std::vector<std::vector<std::int16_t>> reference_decode(const std::vector<std::uint8_t>& data, int channels,
                                                        const Pairs& pairs) {
    // The count is the first two bytes, big-endian. It is followed by ceil(n/4) 6-bit selectors
    // from bit 16, then the samples. For example, n = 5 gives 2 selectors, so the samples start at
    // bit 28.
    const unsigned n = data[0] << 8 | data[1];
    const unsigned groups = (n + 3) / 4;
    // One sample reader serves all channels, so each channel's 8-bit initial value and n codes
    // follow the previous channel's.
    LsbReader samples(data, 16 + 6 * groups);
    std::vector<std::vector<std::int16_t>> result;
    for (int c = 0; c < channels; ++c) {
        // The selectors are reread from bit 16 for each channel, so all channels share them.
        LsbReader selectors(data, 16);
        // The initial byte is signed and scaled by 256. For example, 127 gives 32512.
        std::int64_t acc = static_cast<std::int8_t>(samples.take(8)) * 256;
        std::int32_t p1 = 0, p2 = 0, shift = 0, c1 = 0, c2 = 0;
        std::vector<std::int16_t> out;
        for (unsigned i = 0; i < n; ++i) {
            if (i % 4 == 0) {
                const std::uint32_t selector = selectors.take(6);
                // The low four bits give the shift, and bits 4 to 5 pick the coefficient pair.
                shift = static_cast<std::int32_t>(selector & 15);
                c1 = pairs.c1[selector >> 4];
                c2 = pairs.c2[selector >> 4];
            }
            const std::uint32_t code = samples.take(3);
            // The code is 3-bit two's complement (4..7 mean -4..-1), scaled by 2 to the shift.
            const std::int32_t r = (code >= 4 ? static_cast<std::int32_t>(code) - 8 : static_cast<std::int32_t>(code)) * (1 << shift);
            // The prediction uses the last two differences, not the outputs. The 64-bit product
            // keeps its low 32 bits and then shifts right arithmetically by 16.
            const std::int64_t prediction = (static_cast<std::int64_t>(c1) * p1 + static_cast<std::int64_t>(c2) * p2);
            const std::int32_t d = r + static_cast<std::int32_t>(static_cast<std::int32_t>(prediction) >> 16);
            p2 = p1;
            p1 = d;
            // The running sum itself is never clamped. Only the stored sample is.
            acc += d;
            out.push_back(static_cast<std::int16_t>(std::clamp<std::int64_t>(acc, -32768, 32767)));
        }
        result.push_back(out);
    }
    return result;
}

class DpcmTest : public testkit::GameTest {
protected:
    // Writes both coefficient tables into game memory where the decoder reads them.
    void put_pairs(const Pairs& pairs) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            put_u32(first_coefficients + 4 * i, static_cast<std::uint32_t>(pairs.c1[i]));
            put_u32(second_coefficients + 4 * i, static_cast<std::uint32_t>(pairs.c2[i]));
        }
    }

    // Packs N, the selectors, and per channel the initial value and the codes.
    std::vector<std::uint8_t> pack(unsigned n, const std::vector<std::uint32_t>& selectors,
                                   const std::vector<std::pair<std::uint8_t, std::vector<std::uint32_t>>>& channels) {
        LsbWriter writer;
        // A 16-bit placeholder for the count, which is overwritten below because it is big-endian
        // while everything after it is packed least significant bit first.
        writer.put(0, 16);
        for (std::uint32_t s : selectors) writer.put(s, 6);
        for (const auto& [initial, codes] : channels) {
            writer.put(initial, 8);
            for (std::uint32_t code : codes) writer.put(code, 3);
        }
        std::vector<std::uint8_t> bytes = writer.bytes();
        bytes[0] = static_cast<std::uint8_t>(n >> 8);
        bytes[1] = static_cast<std::uint8_t>(n);
        return bytes;
    }

    // Copies the stream to `packed`, fills the pointer table, and calls the decoder with (outputs,
    // packed, channels). v0 is the sample count.
    std::uint32_t decode(const std::vector<std::uint8_t>& bytes, std::uint32_t channels) {
        put_bytes(packed, bytes);
        for (std::uint32_t c = 0; c < channels; ++c) put_u32(outputs + 4 * c, output_base + output_stride * c);
        call(game::util_dpcm_decode, {outputs, packed, channels});
        return v0();
    }

    std::vector<std::int16_t> output(std::uint32_t channel, std::uint32_t n) const {
        std::vector<std::int16_t> samples;
        for (std::uint32_t i = 0; i < n; ++i) {
            samples.push_back(static_cast<std::int16_t>(u16_at(output_base + output_stride * channel + 2 * i)));
        }
        return samples;
    }
};

TEST_F(DpcmTest, RandomChannelsMatchTheReference) {
    // Pair 0 is all zero, so selectors 0 to 15 apply no prediction.
    const Pairs pairs{{0, 0x1C000, 0x0E000, 0x18000}, {0, -0xD000, 0, -0x10000}};
    put_pairs(pairs);
    std::mt19937 random(31);
    // The counts include 1 and counts that leave a partial last group of four (5, 7, 301).
    for (unsigned n : {1u, 4u, 5u, 7u, 64u, 301u}) {
        std::vector<std::uint32_t> selectors((n + 3) / 4);
        for (auto& s : selectors) s = random() % 64;
        std::vector<std::pair<std::uint8_t, std::vector<std::uint32_t>>> channels(3);
        for (auto& [initial, codes] : channels) {
            initial = static_cast<std::uint8_t>(random());
            codes.resize(n);
            for (auto& code : codes) code = random() % 8;
        }
        const auto bytes = pack(n, selectors, channels);
        ASSERT_EQ(decode(bytes, 3), n);
        const auto expected = reference_decode(bytes, 3, pairs);
        for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(output(c, n), expected[c]) << "N " << n << " channel " << c;
    }
}

TEST_F(DpcmTest, NegativeCodesAreShiftedBySelectorsShift) {
    put_pairs({{0, 0, 0, 0}, {0, 0, 0, 0}});
    // Code 4 is -4; with shift 3 it contributes -32. The second selector starts sample 4.
    const auto bytes = pack(5, {3, 0}, {{2, {4, 0, 1, 7, 3}}});
    ASSERT_EQ(decode(bytes, 1), 5u);
    // Starting from 2 x 256 = 512: -32, +0, +1 x 8, and -1 x 8 under shift 3, then +3 under
    // selector 0's shift 0, with no prediction since every coefficient is 0.
    EXPECT_EQ(output(0, 5), (std::vector<std::int16_t>{512 - 32, 480, 488, 480, 483}));
}

TEST_F(DpcmTest, RunningSumIsLimitedOnlyOnOutput) {
    put_pairs({{0, 0, 0, 0}, {0, 0, 0, 0}});
    // 127 x 256 = 32512; +3 << 8 passes 32767; -4 << 8 then starts from the true sum.
    const auto bytes = pack(3, {8}, {{127, {3, 4, 0}}});
    decode(bytes, 1);
    // 32512 + 768 = 33280 is stored as 32767. Subtracting 1024 from 33280 gives 32256, then code 0
    // keeps it.
    EXPECT_EQ(output(0, 3), (std::vector<std::int16_t>{32767, 32256, 32256}));
}

TEST_F(DpcmTest, NoSamplesStillTakesEachChannelsInitialValue) {
    std::vector<std::uint8_t> bytes = {0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    // A sentinel that shows nothing is written when n is 0.
    put_u16(output_base, 0xABCD);
    EXPECT_EQ(decode(bytes, 2), 0u);
    EXPECT_EQ(u16_at(output_base), 0xABCD);
    // The sample reader started at byte 2 and refilled once per channel.
    EXPECT_EQ(u32_at(sample_reader + reader::next), packed + 8);
    EXPECT_EQ(u32_at(sample_reader + reader::count), 32u);
    // The buffer holds bytes 4 to 7 of the stream (0x33 to 0x66), assembled low byte first.
    EXPECT_EQ(u32_at(sample_reader + reader::buffer), 0x66554433u);
}

}  // namespace
