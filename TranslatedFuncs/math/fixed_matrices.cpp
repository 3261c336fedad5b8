// The signed 16.16 fixed-point matrix that G_MTX loads, made from and turned back into the
// game's float matrices, and the element clamp run before such a conversion.
// Fixed-point form: integer words 0-7 (+0x00), then fraction words 0-7 (+0x20); word w
// holds elements 2w and 2w + 1 in row-major order, the first in its upper half.

#include "game_math.hpp"
#include "matrix_layout.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::element;
using math::mtx_fraction_offset;

// Scale and threshold word pairs per element: full form per element k, affine form per
// converted element n = 3i + j of columns 0-2.
constexpr std::uint32_t full_scale = 0x800FA188;
constexpr std::uint32_t affine_scale = 0x800FA208;
constexpr std::uint32_t full_back_scale = 0x800FA268;
constexpr std::uint32_t affine_back_scale = 0x800FA26C;
constexpr std::uint32_t affine_back_one = 0x800FA270;
constexpr std::uint32_t clamp_high = 0x800FA368;        // f64
constexpr std::uint32_t clamp_high_value = 0x800FA370;  // f32
constexpr std::uint32_t clamp_low = 0x800FA378;         // f64
constexpr std::uint32_t clamp_low_value = 0x800FA380;   // f32

// The element at `m` + `offset` as 16.16 with the scale and threshold words at `pair`.
std::uint32_t to_fixed(const std::uint8_t* rdram, std::uint32_t m, std::uint32_t offset, std::uint32_t pair) {
    const float scaled = vexo::load_f32(rdram, m + offset) * vexo::load_f32(rdram, pair);
    return math::truncate_unsigned(scaled, vexo::load_f32(rdram, pair + 4));
}

void store_word_pair(std::uint8_t* rdram, std::uint32_t mtx, std::uint32_t w, std::uint32_t integer,
                     std::uint32_t fraction) {
    vexo::store_u32(rdram, mtx + 4 * w, integer);
    vexo::store_u32(rdram, mtx + mtx_fraction_offset + 4 * w, fraction);
}

float from_fixed(std::uint32_t value, float scale) {
    return static_cast<float>(static_cast<std::int32_t>(value)) * scale;
}

struct WordPair {
    std::uint32_t integer;
    std::uint32_t fraction;
};

WordPair load_word_pair(const std::uint8_t* rdram, std::uint32_t mtx, std::uint32_t w) {
    return {vexo::load_u32(rdram, mtx + 4 * w), vexo::load_u32(rdram, mtx + mtx_fraction_offset + 4 * w)};
}

std::uint32_t upper_element(WordPair p) { return (p.integer & 0xFFFF0000) | (p.fraction >> 16); }
std::uint32_t lower_element(WordPair p) { return (p.integer << 16) | (p.fraction & 0xFFFF); }

}  // namespace

// a0 float matrix, a1 fixed-point matrix: all 16 elements.
GAME_FUNCTION(math_mtx_f2l_u) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t mtx = vexo::arg_u32(ctx, 1);
    for (std::uint32_t w = 0; w < 8; ++w) {
        const std::uint32_t k = 2 * w;
        const std::uint32_t first = to_fixed(rdram, m, 4 * k, full_scale + 8 * k);
        const std::uint32_t second = to_fixed(rdram, m, 4 * (k + 1), full_scale + 8 * (k + 1));
        store_word_pair(rdram, mtx, w, (first & 0xFFFF0000) | (second >> 16), (first << 16) | (second & 0xFFFF));
    }
}

// a0 float matrix, a1 fixed-point matrix: columns 0-2 converted, column 3 (0, 0, 0, 1.0).
GAME_FUNCTION(math_mtx_f2l) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t mtx = vexo::arg_u32(ctx, 1);
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::uint32_t e[3];
        for (std::uint32_t j = 0; j < 3; ++j) e[j] = to_fixed(rdram, m, element(i, j), affine_scale + 8 * (3 * i + j));
        store_word_pair(rdram, mtx, 2 * i, (e[0] & 0xFFFF0000) | (e[1] >> 16), (e[0] << 16) | (e[1] & 0xFFFF));
        const std::uint32_t one = i == 3 ? 1 : 0;
        store_word_pair(rdram, mtx, 2 * i + 1, (e[2] & 0xFFFF0000) | one, e[2] << 16);
    }
}

// a0 float matrix, a1 fixed-point matrix: all 16 elements back to float.
GAME_FUNCTION(math_mtx_l2f) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t mtx = vexo::arg_u32(ctx, 1);
    const float scale = vexo::load_f32(rdram, full_back_scale);
    for (std::uint32_t w = 0; w < 8; ++w) {
        const WordPair pair = load_word_pair(rdram, mtx, w);
        vexo::store_f32(rdram, m + 8 * w, from_fixed(upper_element(pair), scale));
        vexo::store_f32(rdram, m + 8 * w + 4, from_fixed(lower_element(pair), scale));
    }
}

// a0 float matrix, a1 fixed-point matrix: columns 0-2 back to float, column 3 (0, 0, 0, K).
// Column 2 of rows 0-2 takes the whole integer word: the affine form holds zero in its
// lower half.
GAME_FUNCTION(math_mtx_build_d) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t mtx = vexo::arg_u32(ctx, 1);
    const float scale = vexo::load_f32(rdram, affine_back_scale);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const WordPair columns01 = load_word_pair(rdram, mtx, 2 * i);
        vexo::store_f32(rdram, m + element(i, 0), from_fixed(upper_element(columns01), scale));
        vexo::store_f32(rdram, m + element(i, 1), from_fixed(lower_element(columns01), scale));
        const WordPair columns23 = load_word_pair(rdram, mtx, 2 * i + 1);
        const std::uint32_t column2 =
            i == 3 ? upper_element(columns23) : columns23.integer | (columns23.fraction >> 16);
        vexo::store_f32(rdram, m + element(i, 2), from_fixed(column2, scale));
        vexo::store_f32(rdram, m + element(i, 3), i == 3 ? vexo::load_f32(rdram, affine_back_one) : 0.0f);
    }
}

// a0 matrix: every element above H or below L (compared in double) replaced by its word.
GAME_FUNCTION(math_mtx_op_b) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    for (std::uint32_t offset = 0; offset < math::matrix_bytes; offset += 4) {
        const double e = vexo::load_f32(rdram, m + offset);
        if (e > vexo::load_f64(rdram, clamp_high)) {
            vexo::store_f32(rdram, m + offset, vexo::load_f32(rdram, clamp_high_value));
        } else if (e < vexo::load_f64(rdram, clamp_low)) {
            vexo::store_f32(rdram, m + offset, vexo::load_f32(rdram, clamp_low_value));
        }
    }
}

}  // namespace game
