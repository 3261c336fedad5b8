#pragma once
// A group of eight samples in one SSE2 register, lane i = sample i, with the vector
// unit's fixed-point rules applied to all eight lanes at once. Every result is the one
// the scalar rules of fixed_point.hpp give, bit for bit: products are exact in 32 bits,
// and the pack to 16 bits saturates as the clamp does.

#include <emmintrin.h>

#include <cstdint>

#include "../dmem.hpp"
#include "sample_group.hpp"

namespace ucode::audio {

using SampleLanes = __m128i;

inline SampleLanes broadcast(std::int16_t value) { return _mm_set1_epi16(value); }

inline SampleLanes to_lanes(const SampleGroup& group) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.data()));
}

// A word-aligned group that does not wrap is four host words, each holding two samples
// with the later one in its low half.
inline SampleLanes load_lanes(Dmem dmem, std::uint32_t addr) {
    if (is_word_run(addr, 16)) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dmem.bytes() + addr));
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xB1), 0xB1);
    }
    return to_lanes(load_group(dmem, addr));
}

inline void store_lanes(Dmem dmem, std::uint32_t addr, SampleLanes lanes) {
    if (is_word_run(addr, 16)) {
        const __m128i words = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xB1), 0xB1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dmem.bytes() + addr), words);
        return;
    }
    SampleGroup group;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(group.data()), lanes);
    store_group(dmem, addr, group);
}

namespace detail {

// (sum + 0x4000) >> 15 per 32-bit lane, where a sum of two products of -32768 wrapped
// to INT32_MIN stands for +2^31.
inline __m128i round_shift(__m128i sum) {
    const __m128i wrapped = _mm_cmpeq_epi32(sum, _mm_set1_epi32(INT32_MIN));
    const __m128i shifted = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(0x4000)), 15);
    return _mm_sub_epi32(shifted, _mm_and_si128(wrapped, _mm_set1_epi32(-0x20000)));
}

// a[i] * b[i] + c[i] * d[i] as 32-bit lanes, low four lanes then high four.
inline __m128i products_low(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_madd_epi16(_mm_unpacklo_epi16(a, c), _mm_unpacklo_epi16(b, d));
}
inline __m128i products_high(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_madd_epi16(_mm_unpackhi_epi16(a, c), _mm_unpackhi_epi16(b, d));
}

}  // namespace detail

// clamp((z x keep x 2 + 0x8000 + x x gain x 2) >> 16) on every lane: mix_sample.
inline SampleLanes mix_lanes(SampleLanes z, SampleLanes keep, SampleLanes x, SampleLanes gain) {
    return _mm_packs_epi32(detail::round_shift(detail::products_low(z, keep, x, gain)),
                           detail::round_shift(detail::products_high(z, keep, x, gain)));
}

// clamp((a x b x 2 + 0x8000) >> 16) on every lane: fraction_product.
inline SampleLanes fraction_lanes(SampleLanes a, SampleLanes b) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packs_epi32(detail::round_shift(detail::products_low(a, b, zero, zero)),
                           detail::round_shift(detail::products_high(a, b, zero, zero)));
}

}  // namespace ucode::audio
