#include "vexo/memory.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vexo {

namespace {

// Reversing the bytes of every 32-bit word turns a word-aligned span of RDRAM into the
// stream it holds and back. The copy runs at memory speed with vector byte shuffles:
// AVX2 where the processor has it, else SSE2 (every x86-64 has it), else one bswap per
// word.

void swap_words_scalar(std::uint8_t* out, const std::uint8_t* in, std::size_t words) {
    for (std::size_t w = 0; w < words; ++w) {
        std::uint32_t word;
        std::memcpy(&word, in + 4 * w, 4);
        word = __builtin_bswap32(word);
        std::memcpy(out + 4 * w, &word, 4);
    }
}

#if defined(__x86_64__)

__attribute__((target("avx2"))) void swap_words_avx2(std::uint8_t* out, const std::uint8_t* in, std::size_t words) {
    const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,  //
                                             3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    std::size_t w = 0;
    for (; w + 16 <= words; w += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * w));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * w + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * w), _mm256_shuffle_epi8(a, reverse));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * w + 32), _mm256_shuffle_epi8(b, reverse));
    }
    swap_words_scalar(out + 4 * w, in + 4 * w, words - w);
}

void swap_words_sse2(std::uint8_t* out, const std::uint8_t* in, std::size_t words) {
    std::size_t w = 0;
    for (; w + 4 <= words; w += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * w));
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);  // halfwords of each word
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));  // bytes of each halfword
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * w), v);
    }
    swap_words_scalar(out + 4 * w, in + 4 * w, words - w);
}

void swap_words(std::uint8_t* out, const std::uint8_t* in, std::size_t words) {
    static const bool has_avx2 = __builtin_cpu_supports("avx2");
    if (has_avx2) {
        swap_words_avx2(out, in, words);
    } else {
        swap_words_sse2(out, in, words);
    }
}

#else

void swap_words(std::uint8_t* out, const std::uint8_t* in, std::size_t words) { swap_words_scalar(out, in, words); }

#endif

// Bytes before the first word boundary at or after addr, at most size.
std::size_t head_bytes(std::uint32_t addr, std::size_t size) {
    const std::size_t to_boundary = (4 - (addr & 3)) & 3;
    return to_boundary < size ? to_boundary : size;
}

}  // namespace

// Byte by byte until the game address is word-aligned, then whole words, then the tail
// byte by byte.

void copy_to_rdram(std::uint8_t* rdram, std::uint32_t addr, const void* source, std::size_t size) {
    const auto* in = static_cast<const std::uint8_t*>(source);
    std::size_t i = 0;
    for (const std::size_t head = head_bytes(addr, size); i < head; ++i) {
        store_u8(rdram, static_cast<std::uint32_t>(addr + i), in[i]);
    }
    const std::size_t words = (size - i) / 4;
    swap_words(host_ptr(rdram, static_cast<std::uint32_t>(addr + i)), in + i, words);
    i += 4 * words;
    for (; i < size; ++i) store_u8(rdram, static_cast<std::uint32_t>(addr + i), in[i]);
}

void copy_from_rdram(void* destination, const std::uint8_t* rdram, std::uint32_t addr, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t i = 0;
    for (const std::size_t head = head_bytes(addr, size); i < head; ++i) {
        out[i] = load_u8(rdram, static_cast<std::uint32_t>(addr + i));
    }
    const std::size_t words = (size - i) / 4;
    swap_words(out + i, host_ptr(rdram, static_cast<std::uint32_t>(addr + i)), words);
    i += 4 * words;
    for (; i < size; ++i) out[i] = load_u8(rdram, static_cast<std::uint32_t>(addr + i));
}

// Every byte gets the same value, so the word-aligned middle is a plain memset.
void fill_rdram(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value, std::size_t size) {
    std::size_t i = 0;
    for (const std::size_t head = head_bytes(addr, size); i < head; ++i) {
        store_u8(rdram, static_cast<std::uint32_t>(addr + i), value);
    }
    const std::size_t words = (size - i) / 4;
    std::memset(host_ptr(rdram, static_cast<std::uint32_t>(addr + i)), value, 4 * words);
    i += 4 * words;
    for (; i < size; ++i) store_u8(rdram, static_cast<std::uint32_t>(addr + i), value);
}

}  // namespace vexo
