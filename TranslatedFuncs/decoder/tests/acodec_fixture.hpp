#pragma once
// Synthetic decoder tables and streams, and a reference of the block transform written
// from the decoder's format, for the decoder's tests.

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testkit/game_test.hpp"

namespace acodec_test {

// Addresses of the synthetic game data (the fixed tables live at their game addresses).
inline constexpr std::uint32_t stream_address = 0x80300000;
inline constexpr std::uint32_t cos_table = 0x80380000;
inline constexpr std::uint32_t sin_table = 0x80380200;
inline constexpr std::uint32_t bitrev_table = 0x80380400;
inline constexpr std::uint32_t codebook_scale = 0x80381000;
inline constexpr std::uint32_t codebook_low = 0x80381100;
inline constexpr std::uint32_t codebook_high = 0x80381200;
inline constexpr std::uint32_t escape_width = 16;
// The coefficient regions: indices 0-63 in the low codebook, 64-255 in the high one.
inline constexpr std::int32_t low_region_end = 64;

// A prefix code: code strings of '0' and '1', one per symbol.
struct Code {
    std::string bits;
    std::uint16_t symbol;
};
using Codebook = std::vector<Code>;
const std::string& code_bits(const Codebook& codes, std::uint16_t symbol);

// Patterns of the coefficient codebooks: symbol 0x0A00 + index.
const std::vector<std::vector<std::uint16_t>>& patterns();

// Writes a bitstream most significant bit first into big-endian 16-bit words.
class BitWriter {
public:
    void put(std::uint32_t value, unsigned width);
    void put(const std::string& bits);
    // The words, padded with zero words so that look-ahead past the end reads zeros.
    std::vector<std::uint16_t> words() const;

private:
    std::vector<bool> bits_;
};

// One block as the encoder meant it.
struct Block {
    std::array<std::int16_t, 16> scale{};
    std::array<std::int16_t, 256> coef{};
};

// The block transform's reference: the tables built per stream and the overlap between
// blocks, computed with host cosine and sine (the tests give the game the same).
class ReferenceTransform {
public:
    ReferenceTransform();
    std::array<std::int16_t, 256> next(const Block& block);

private:
    std::array<float, 128> pre_cos_{}, pre_sin_{}, post_re_{}, post_im_{}, overlap_{};
    std::array<float, 64> fft_cos_{}, fft_sin_{};
};

class AcodecTest : public testkit::GameTest {
protected:
    void SetUp() override;

    const Codebook& scale_codes() const { return scale_codes_; }
    const Codebook& low_codes() const { return low_codes_; }
    const Codebook& high_codes() const { return high_codes_; }

    // Encodes random blocks; returns what each block holds after decoding.
    std::vector<Block> encode_blocks(BitWriter& writer, int count, std::mt19937& random) const;
    // Writes a stream (header and words) at stream_address.
    void put_stream(std::uint32_t word0, std::uint32_t blocks, const std::vector<std::uint16_t>& words);

    // The samples of the output block at `at`.
    std::array<std::int16_t, 256> block_at(std::uint32_t at) const;

private:
    void put_codebook(std::uint32_t at, const Codebook& codes, std::uint32_t tree, std::uint32_t pattern_table);
    void encode_coefficients(BitWriter& writer, Block& block, std::mt19937& random) const;

    Codebook scale_codes_;
    Codebook low_codes_;
    Codebook high_codes_;
};

}  // namespace acodec_test
