/*
 * Builds the synthetic game memory that the decoder tests run against. SetUp writes the masks,
 * sign bits, band ends, scale divisors, float constants, FFT table pointers, three codebooks
 * stored as binary trees, a shared pattern table and four region records. encode_blocks and
 * encode_coefficients use BitWriter to produce random bitstreams in the format these tables
 * describe, and return Blocks holding the scales and coefficients a decoder should recover.
 * ReferenceTransform recomputes the block transform in host floating point and carries an overlap
 * buffer from one block to the next, so next must be called once per block, in stream order.
 */
#include "acodec_fixture.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "../audio/acodec_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace acodec_test {

namespace {

using namespace game::acodec;

// The synthetic constants of the decoder.
constexpr float pre_step = 1.0f;
constexpr float pre_offset = 0.125f;
constexpr float pre_scale = static_cast<float>(2 * std::numbers::pi / 256);
constexpr float post_step = static_cast<float>(std::numbers::pi / 128);
constexpr float fft_angle = static_cast<float>(2 * std::numbers::pi);
constexpr float dequantize_gain = 0.5f;
constexpr float output_gain = 4.0f;
constexpr std::array<std::uint16_t, 16> band_ends = {4, 8, 12, 16, 24, 32, 40, 48, 64, 80, 96, 112, 144, 176, 208, 240};

// Scale index 0..63 maps to (1 + (index % 8) / 8) * 2^(index / 8 - 2). For example, index 0 gives
// 0.25, index 10 gives 1.25 * 2^-1 = 0.625, and index 63 gives 1.875 * 2^5 = 60.
float divisor(int index) { return std::ldexp(1.0f + static_cast<float>(index % 8) / 8.0f, index / 8 - 2); }

// Fixture-chosen addresses for the three codebook trees and the pattern table that all three
// codebooks share.
constexpr std::uint32_t tree_scale = 0x80382000;
constexpr std::uint32_t tree_low = 0x80382400;
constexpr std::uint32_t tree_high = 0x80382800;
constexpr std::uint32_t pattern_table = 0x80383000;

// No code may be a prefix of another, because build_tree would then try to descend through a leaf
// node.
const std::vector<std::string> code_bits_9 = {"00", "010", "011", "100", "1010", "1011", "1100", "1101", "111"};
const std::vector<std::string> code_bits_16 = {"00",    "010",   "011",   "100",    "1010",   "1011",    "1100",   "11010",
                                               "11011", "11100", "11101", "111100", "111101", "111110", "1111110", "1111111"};

// Pairs the i-th bit string with the i-th symbol, so symbols needs at least as many entries as
// bits.
Codebook make_codebook(const std::vector<std::string>& bits, const std::vector<std::uint16_t>& symbols) {
    Codebook codes;
    for (std::size_t i = 0; i < bits.size(); ++i) codes.push_back({bits[i], symbols[i]});
    return codes;
}

// The low codebook gives these symbols to code_bits_16 in order and the high codebook in reverse
// order, so one bit string decodes to different symbols in the two regions.
const std::vector<std::uint16_t> coefficient_symbols = {0,      1,      0xFFFF, 2,      0xFFFE, 0x00FF, 0xFF00, 0x0900,
                                                        0x0A00, 0x0A01, 0x0B00, 0x0905, 0x0C33, 3,      0xFFFD, 0x0A02};

// The tree of a prefix code: node 0 the root, children as node indices, leaves marked.
std::vector<std::array<std::uint16_t, 2>> build_tree(const Codebook& codes) {
    // A child index of 0 means no child yet. This works because the root, node 0, is never
    // anyone's child.
    std::vector<std::array<std::uint16_t, 2>> nodes(1, {0, 0});
    for (const Code& code : codes) {
        std::size_t node = 0;
        for (std::size_t i = 0; i < code.bits.size(); ++i) {
            const int bit = code.bits[i] - '0';
            // On a code's last bit a new leaf {tree_node::leaf, symbol} is appended and linked.
            // Interior nodes are created only when missing, so codes with a common prefix share
            // them.
            if (i + 1 == code.bits.size()) {
                nodes[node][bit] = static_cast<std::uint16_t>(nodes.size());
                nodes.push_back({tree_node::leaf, code.symbol});
            } else {
                if (nodes[node][bit] == 0) {
                    nodes[node][bit] = static_cast<std::uint16_t>(nodes.size());
                    nodes.push_back({0, 0});
                }
                node = nodes[node][bit];
            }
        }
    }
    return nodes;
}

std::int16_t sample_of(float value) {
    // Truncates toward zero. Floats outside the int32 range, and NaN (where both comparisons are
    // false), become 0x7FFFFFFF. The narrowing then keeps the low 16 bits, so 0x7FFFFFFF ends as
    // -1 and 40000 wraps to -25536.
    const std::int32_t whole =
        value > -2147483649.0f && value < 2147483648.0f ? static_cast<std::int32_t>(value) : 0x7FFFFFFF;
    return static_cast<std::int16_t>(whole);
}

// Mirrors the low `width` bits. With width 7, 1 becomes 64 and 3 becomes 96.
unsigned reverse_bits(unsigned value, unsigned width) {
    unsigned result = 0;
    for (unsigned i = 0; i < width; ++i) result |= ((value >> i) & 1) << (width - 1 - i);
    return result;
}

}  // namespace

// Linear search that returns the first code with this symbol. It throws when the codebook lacks
// the symbol, so a test cannot silently write a wrong code.
const std::string& code_bits(const Codebook& codes, std::uint16_t symbol) {
    for (const Code& code : codes) {
        if (code.symbol == symbol) return code.bits;
    }
    throw std::runtime_error("no such symbol");
}

const std::vector<std::vector<std::uint16_t>>& patterns() {
    // Indexed by the low byte of a 0x0Axx symbol: 0x0A00 gives three values, 0x0A01 ten and 0x0A02
    // five.
    static const std::vector<std::vector<std::uint16_t>> all = {
        {5, 0xFFFE, 7},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {0x0100, 0xFC00, 0x0033, 0, 0x7FFF},
    };
    return all;
}

void BitWriter::put(std::uint32_t value, unsigned width) {
    // Emits bit width-1 down to bit 0. Bits of value above width are ignored, and width 0 emits
    // nothing.
    for (unsigned i = width; i-- > 0;) bits_.push_back(((value >> i) & 1) != 0);
}

void BitWriter::put(const std::string& bits) {
    for (char c : bits) bits_.push_back(c == '1');
}

std::vector<std::uint16_t> BitWriter::words() const {
    // Rounds up to whole words and adds four zero words. Bit i sets mask 0x8000 >> (i % 16) in
    // word i / 16, so stream bit 0 is the top bit of word 0.
    std::vector<std::uint16_t> words((bits_.size() + 15) / 16 + 4, 0);
    for (std::size_t i = 0; i < bits_.size(); ++i) {
        if (bits_[i]) words[i / 16] |= static_cast<std::uint16_t>(0x8000 >> (i % 16));
    }
    return words;
}

ReferenceTransform::ReferenceTransform() {
    for (int k = 0; k < 128; ++k) {
        // For k in 0..127, theta = (k + 0.125) * 2π / 256. The post-twiddles are cos φ + sin φ and
        // sin φ - cos φ, with φ = k·π/128.
        const float theta = (static_cast<float>(k) * pre_step + pre_offset) * pre_scale;
        pre_cos_[k] = std::cos(theta);
        pre_sin_[k] = std::sin(theta);
        const float phi = static_cast<float>(k) * post_step;
        post_re_[k] = std::cos(phi) + std::sin(phi);
        post_im_[k] = std::sin(phi) - std::cos(phi);
    }
    for (int j = 0; j < 64; ++j) {
        // Sixty-four twiddle angles j·2π/128, with the sine stored negated.
        const float a = static_cast<float>(j) * fft_angle / 128.0f;
        fft_cos_[j] = std::cos(a);
        fft_sin_[j] = -std::sin(a);
    }
}

std::array<std::int16_t, 256> ReferenceTransform::next(const Block& block) {
    std::array<float, 256> x{};
    int k = 0;
    // Band b covers indices from the previous band's end up to band_ends[b]. The last end is 240,
    // so x[240..255] stay zero whatever the coefficients there.
    for (int b = 0; b < 16; ++b) {
        for (; k < band_ends[b]; ++k) {
            x[k] = (static_cast<float>(block.coef[k]) / divisor(block.scale[b])) * dequantize_gain;
        }
    }
    std::array<float, 128> re{}, im{};
    // Pairs the even coefficient 2n with the mirrored odd one 255 - 2n as one complex value and
    // rotates it by the pre-twiddle.
    for (int n = 0; n < 128; ++n) {
        const float fr = x[2 * n];
        const float fi = x[255 - 2 * n];
        re[n] = fr * pre_cos_[n] - fi * pre_sin_[n];
        im[n] = fi * pre_cos_[n] + pre_sin_[n] * fr;
    }
    // A 7-bit bit-reversal permutation of the 128 points. Swapping only when j < r moves each pair
    // once.
    for (unsigned j = 0; j < 128; ++j) {
        const unsigned r = reverse_bits(j, 7);
        if (j < r) {
            std::swap(re[j], re[r]);
            std::swap(im[j], im[r]);
        }
    }
    // Seven radix-2 stages with half = 1, 2, ..., 64. Stage stride step picks every step-th
    // twiddle, and wi undoes the stored negation so the rotation uses +sin.
    for (int half = 1; half <= 64; half *= 2) {
        const int step = 128 / (2 * half);
        for (int g = 0; g < half; ++g) {
            const float wr = fft_cos_[g * step];
            const float wi = -1.0f * fft_sin_[g * step];
            for (int i = g; i < 128; i += 2 * half) {
                const float t_re = wr * re[i + half] - wi * im[i + half];
                const float t_im = re[i + half] * wi + wr * im[i + half];
                re[i + half] = re[i] - t_re;
                im[i + half] = im[i] - t_im;
                re[i] = re[i] + t_re;
                im[i] = im[i] + t_im;
            }
        }
    }
    std::array<std::int16_t, 256> out{};
    // After the post-twiddle, zi is mixed with the previous block's zr, held in overlap_, to give
    // samples 2n and 255 - 2n. This block's zr is then saved, so the first call overlaps with
    // zeros.
    for (int n = 0; n < 128; ++n) {
        const float zr = re[n] * post_re_[n] - im[n] * post_im_[n];
        const float zi = re[n] * post_im_[n] + im[n] * post_re_[n];
        const float ov = overlap_[n];
        out[2 * n] = sample_of((zi * pre_sin_[n] + ov * pre_cos_[n]) * output_gain);
        out[255 - 2 * n] = sample_of((ov * pre_sin_[n] - zi * pre_cos_[n]) * output_gain);
        overlap_[n] = zr;
    }
    return out;
}

void AcodecTest::SetUp() {
    GameTest::SetUp();
    // Leaves setup early if the base fixture failed, instead of writing into memory that may not
    // be ready.
    if (HasFatalFailure()) return;
    // Routes the game's cosf and sinf to the host functions, reading f12 and writing f0, so any
    // tables the game builds match ReferenceTransform's.
    fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
    fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });

    for (std::uint32_t n = 0; n < 18; ++n) {
        // Entry n holds 2^n - 1 as a mask and 2^(n-1) as a sign bit; for example, n = 5 gives 0x1F
        // and 0x10.
        put_u16(data::masks + 2 * n, static_cast<std::uint16_t>((1u << n) - 1));
        put_u16(data::sign_bits + 2 * n, static_cast<std::uint16_t>(n == 0 ? 0 : 1u << (n - 1)));
    }
    for (std::uint32_t b = 0; b < 16; ++b) put_u16(data::band_ends + 2 * b, band_ends[b]);
    for (int i = 0; i < 64; ++i) put_f32(data::scale_divisors + 4 * static_cast<std::uint32_t>(i), divisor(i));
    put_f32(data::pre_step, pre_step);
    put_f32(data::pre_offset, pre_offset);
    put_f32(data::pre_scale, pre_scale);
    put_f32(data::post_step, post_step);
    put_f32(data::fft_angle, fft_angle);
    put_f32(data::dequantize_gain, dequantize_gain);
    put_f32(data::output_gain, output_gain);
    // Only the descriptor's pointers are written here, not the contents of the tables.
    put_u32(fft_desc_address + fft_desc::cosTable, cos_table);
    put_u32(fft_desc_address + fft_desc::sinTable, sin_table);
    put_u32(fft_desc_address + fft_desc::bitrevTable, bitrev_table);

    // Scale symbols are the deltas -3..3 plus 0x0C00 and 0x0B00. encode_blocks writes 0x0C00 ahead
    // of a delta without changing the expected scale, and uses 0x0B00 to end a block's bands
    // early.
    scale_codes_ = make_codebook(code_bits_9, {0, 1, 0xFFFF, 2, 0xFFFE, 3, 0xFFFD, 0x0C00, 0x0B00});
    low_codes_ = make_codebook(code_bits_16, coefficient_symbols);
    high_codes_ = make_codebook(code_bits_16, {coefficient_symbols.rbegin(), coefficient_symbols.rend()});
    put_codebook(codebook_scale, scale_codes_, tree_scale, pattern_table);
    put_codebook(codebook_low, low_codes_, tree_low, pattern_table);
    put_codebook(codebook_high, high_codes_, tree_high, pattern_table);
    for (std::uint32_t p = 0; p < patterns().size(); ++p) {
        const std::uint32_t entry = pattern_table + pattern::size * p;
        const auto& values = patterns()[p];
        // Each value is stored with 0xABCD in its upper half, so a decoder that copies more than
        // the low 16 bits shows up in the tests.
        for (std::uint32_t j = 0; j < values.size(); ++j) put_u32(entry + pattern::values + 4 * j, 0xABCD0000u | values[j]);
        put_u32(entry + pattern::length, static_cast<std::uint32_t>(values.size()));
    }

    // Record 0 reads the 16 scales (scale_stream 1). Records 1 and 2 split coefficients 0..255 at
    // low_region_end. Record 3 starts at 256 with length 1000, so the region walk has a record
    // past the block's end.
    const struct {
        std::uint32_t scale_stream;
        std::int32_t start;
        std::int32_t length;
        std::uint32_t codebook;
    } region_records[] = {
        {1, 0, 16, codebook_scale},
        {0, 0, low_region_end, codebook_low},
        {0, low_region_end, 256 - low_region_end, codebook_high},
        {0, 256, 1000, codebook_high},
    };
    std::uint32_t at = regions;
    for (const auto& r : region_records) {
        put_u32(at + region::scaleStream, r.scale_stream);
        put_u32(at + region::start, static_cast<std::uint32_t>(r.start));
        put_u32(at + region::length, static_cast<std::uint32_t>(r.length));
        put_u32(at + region::codebook, r.codebook);
        at += region::size;
    }
}

void AcodecTest::put_codebook(std::uint32_t at, const Codebook& codes, std::uint32_t tree, std::uint32_t table) {
    // Every codebook gets the same escape width and points at the one pattern table. Tree nodes
    // are stored as two 16-bit entries per node at tree + tree_node::size * i.
    put_u16(at + codebook::escapeWidth, escape_width);
    put_u32(at + codebook::patterns, table);
    put_u32(at + codebook::tree, tree);
    const auto nodes = build_tree(codes);
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        put_u16(tree + tree_node::size * i, nodes[i][0]);
        put_u16(tree + tree_node::size * i + 2, nodes[i][1]);
    }
}

void AcodecTest::encode_coefficients(BitWriter& writer, Block& block, std::mt19937& random) const {
    // The coefficient regions from record 1 on: their ends and codebooks.
    const std::int32_t region_ends[] = {low_region_end, 256, 256 + 1000};
    const Codebook* region_codes[] = {&low_codes_, &high_codes_, &high_codes_};
    int region = 0;
    const Codebook* codes = region_codes[0];
    std::int32_t i = 0;
    while (i < 256) {
        const std::uint16_t symbol = coefficient_symbols[random() % coefficient_symbols.size()];
        const std::uint16_t kind = symbol & 0x0F00;
        // A pattern that would run past index 255 is redrawn. An end symbol is kept on only one
        // draw in eight, so most blocks are coded to the last coefficient.
        if (kind == 0x0A00 && i + static_cast<std::int32_t>(patterns()[symbol & 0xFF].size()) > 256) continue;
        if (symbol == 0x0B00 && random() % 8 != 0) continue;  // ends are rare
        writer.put(code_bits(*codes, symbol));
        // Symbols in the 0x00xx and 0xFFxx classes stand for themselves. 0x0900 is followed by
        // escape_width raw bits of a value in -2000..2000. A pattern appends its values, and an
        // end zero-fills and returns. Other symbols, such as 0x0905 and 0x0C33, are written but
        // add no coefficient.
        if (kind == 0x0000 || kind == 0x0F00) {
            block.coef[i++] = static_cast<std::int16_t>(symbol);
        } else if (symbol == 0x0900) {
            const auto value = static_cast<std::int16_t>(static_cast<int>(random() % 4001) - 2000);
            writer.put(static_cast<std::uint16_t>(value), escape_width);
            block.coef[i++] = value;
        } else if (kind == 0x0A00) {
            for (std::uint16_t v : patterns()[symbol & 0xFF]) block.coef[i++] = static_cast<std::int16_t>(v);
        } else if (symbol == 0x0B00) {
            while (i < 256) block.coef[i++] = 0;
            return;
        }
        // Checked once after each symbol, so a pattern that crosses index 64 is coded entirely in
        // the low codebook and the switch happens after it.
        if (i >= region_ends[region]) codes = region_codes[++region];
    }
}

std::vector<Block> AcodecTest::encode_blocks(BitWriter& writer, int count, std::mt19937& random) const {
    std::vector<Block> blocks;
    // Start from zero scales. Only later blocks read previous, as the base for their deltas.
    std::array<std::int16_t, 16> previous{};
    for (int b = 0; b < count; ++b) {
        Block block;
        // The first block writes raw 6-bit scales. Later blocks write deltas in -3..3, redrawn
        // until the scale stays within 0..63. One block in four ends at band 10 with 0x0B00, so
        // bands 10..15 repeat the previous block's scales.
        if (b == 0) {
            for (auto& s : block.scale) {
                s = static_cast<std::int16_t>(random() % 64);
                writer.put(static_cast<std::uint32_t>(s), 6);
            }
        } else {
            const bool end_early = random() % 4 == 0;
            for (std::size_t band = 0; band < 16; ++band) {
                if (end_early && band == 10) {
                    writer.put(code_bits(scale_codes_, 0x0B00));
                    for (; band < 16; ++band) block.scale[band] = previous[band];
                    break;
                }
                if (random() % 5 == 0) writer.put(code_bits(scale_codes_, 0x0C00));
                int delta;
                do {
                    delta = static_cast<int>(random() % 7) - 3;
                } while (previous[band] + delta < 0 || previous[band] + delta > 63);
                writer.put(code_bits(scale_codes_, static_cast<std::uint16_t>(delta)));
                block.scale[band] = static_cast<std::int16_t>(previous[band] + delta);
            }
        }
        previous = block.scale;
        // The coefficients follow the scales in the same bitstream, with no padding between them.
        encode_coefficients(writer, block, random);
        blocks.push_back(block);
    }
    return blocks;
}

void AcodecTest::put_stream(std::uint32_t word0, std::uint32_t blocks, const std::vector<std::uint16_t>& words) {
    put_u32(stream_address + stream::word0, word0);
    put_u32(stream_address + stream::blocks, blocks);
    // Arbitrary marker word, distinct from the other header words.
    put_u32(stream_address + stream::word2, 0x5A5A5A5A);
    for (std::uint32_t i = 0; i < words.size(); ++i) put_u16(stream_address + stream::bits + 2 * i, words[i]);
}

std::array<std::int16_t, 256> AcodecTest::block_at(std::uint32_t at) const {
    std::array<std::int16_t, 256> samples{};
    // Reads the block's 256 16-bit samples at `at` as signed values.
    for (std::uint32_t i = 0; i < 256; ++i) samples[i] = static_cast<std::int16_t>(u16_at(at + 2 * i));
    return samples;
}

}  // namespace acodec_test
