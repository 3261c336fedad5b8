// A_ADPCM: decodes 9-byte frames (a header byte, then sixteen 4-bit residuals) into 16
// samples each, predicting from the two previous outputs with the codebook at 0x4C0.

#include <array>

#include "../fixed_point.hpp"
#include "../rsp_dma.hpp"
#include "commands.hpp"
#include "dmem_layout.hpp"
#include "sample_lanes.hpp"

namespace ucode::audio {

namespace {

constexpr std::uint32_t frame_bytes = 9;
constexpr std::uint32_t history_bytes = 32;

struct DecoderConstants {
    std::array<std::uint16_t, 4> masks;
    std::array<std::int16_t, 4> factors;
    std::int16_t output_scale;
    std::int16_t residual_weight;
};

DecoderConstants read_constants(Dmem dmem) {
    DecoderConstants constants{};
    for (unsigned i = 0; i < 4; ++i) {
        constants.masks[i] = dmem.u16(nibble_masks + 2 * i);
        constants.factors[i] = dmem.s16(nibble_factors + 2 * i);
    }
    constants.output_scale = dmem.s16(constant_vector + 2 * adpcm_output_scale_element);
    constants.residual_weight = dmem.s16(constant_vector + 2 * adpcm_residual_weight_element);
    return constants;
}

// The eight residuals of one half frame, from its two data halfwords, scaled.
std::array<std::int16_t, 8> residuals(const DecoderConstants& constants, std::uint16_t h0, std::uint16_t h1,
                                      unsigned scale) {
    std::array<std::int16_t, 8> e{};
    for (unsigned j = 0; j < 8; ++j) {
        const std::uint16_t picked = (j < 4 ? h0 : h1) & constants.masks[j % 4];
        e[j] = static_cast<std::int16_t>(clamp_low(std::int64_t{picked} * constants.factors[j % 4]));
        if (scale < 12) {
            const std::uint32_t multiplier = 0x8000u >> (11 - scale);
            e[j] = static_cast<std::int16_t>((std::int64_t{e[j]} * multiplier) >> 16);
        }
    }
    return e;
}

// A predictor's two rows: the weights of the sample two back and of the sample one back;
// the latter also weights this half's earlier residuals.
struct Predictor {
    SampleLanes two_back;
    SampleLanes one_back;
};

// Sign-extends the low or high four 16-bit lanes to 32 bits.
__m128i widen_low(__m128i lanes) { return _mm_srai_epi32(_mm_unpacklo_epi16(lanes, lanes), 16); }
__m128i widen_high(__m128i lanes) { return _mm_srai_epi32(_mm_unpackhi_epi16(lanes, lanes), 16); }

// clamp((sum x scale) >> 16) for eight 32-bit sums (low four lanes, high four) and a
// 16-bit scale, with sum = hi x 65536 + lo: hi x scale plus the high half of lo x scale.
SampleLanes scale_sums(__m128i sums_low, __m128i sums_high, std::int16_t scale) {
    const __m128i factor = broadcast(scale);
    const __m128i hi = _mm_packs_epi32(_mm_srai_epi32(sums_low, 16), _mm_srai_epi32(sums_high, 16));
    // lo as a signed halfword l; lo x scale = l x scale + 65536 x scale where l < 0.
    const __m128i lo = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(sums_low, 16), 16),
                                       _mm_srai_epi32(_mm_slli_epi32(sums_high, 16), 16));
    const __m128i lo_high = _mm_add_epi16(_mm_mulhi_epi16(lo, factor),
                                          _mm_and_si128(factor, _mm_cmplt_epi16(lo, _mm_setzero_si128())));
    const __m128i zero = _mm_setzero_si128();
    const __m128i hi_scaled_low = _mm_madd_epi16(_mm_unpacklo_epi16(hi, zero), _mm_unpacklo_epi16(factor, zero));
    const __m128i hi_scaled_high = _mm_madd_epi16(_mm_unpackhi_epi16(hi, zero), _mm_unpackhi_epi16(factor, zero));
    return _mm_packs_epi32(_mm_add_epi32(hi_scaled_low, widen_low(lo_high)),
                           _mm_add_epi32(hi_scaled_high, widen_high(lo_high)));
}

// Eight samples from the two before them and eight residuals: sample i is the scaled
// sum of two_back[i] x q1, one_back[i] x q2, the residual weight x e[i] and
// one_back[i - 1 - k] x e[k] for k < i, the sums wrapping at 32 bits.
SampleLanes decode_half(const Predictor& predictor, const DecoderConstants& constants,
                        const std::array<std::int16_t, 8>& e, std::int16_t q1, std::int16_t q2) {
    const __m128i zero = _mm_setzero_si128();
    const auto sum_of_products = [](__m128i a, __m128i b, __m128i c, __m128i d, __m128i& low, __m128i& high) {
        low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, c), _mm_unpacklo_epi16(b, d)));
        high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, c), _mm_unpackhi_epi16(b, d)));
    };
    __m128i low = zero;
    __m128i high = zero;
    sum_of_products(predictor.two_back, broadcast(q1), predictor.one_back, broadcast(q2), low, high);
    sum_of_products(to_lanes(e), broadcast(constants.residual_weight), zero, zero, low, high);
    // one_back moved up k + 1 lanes meets residual k; two residuals per step.
    const __m128i b = predictor.one_back;
    sum_of_products(_mm_slli_si128(b, 2), broadcast(e[0]), _mm_slli_si128(b, 4), broadcast(e[1]), low, high);
    sum_of_products(_mm_slli_si128(b, 6), broadcast(e[2]), _mm_slli_si128(b, 8), broadcast(e[3]), low, high);
    sum_of_products(_mm_slli_si128(b, 10), broadcast(e[4]), _mm_slli_si128(b, 12), broadcast(e[5]), low, high);
    sum_of_products(_mm_slli_si128(b, 14), broadcast(e[6]), zero, zero, low, high);
    return scale_sums(low, high, constants.output_scale);
}

}  // namespace

void a_adpcm(AudioTask& task, std::uint32_t w0, std::uint32_t w1) {
    const Dmem dmem = task.dmem;
    const std::uint32_t flags = command_flags(w0);
    const std::uint32_t in = dmem.u16(param_in);
    const std::uint32_t out = dmem.u16(param_out);
    const std::uint32_t frames = groups_of(dmem.u16(param_count), 32);
    const std::uint32_t state = resolve_segmented(dmem, w1);

    if (flags & flag_init) {
        store_group(dmem, out, SampleGroup{});
        store_group(dmem, out + 16, SampleGroup{});
    } else {
        const std::uint32_t source = (flags & flag_loop) ? dmem.u32(param_loop_address) : state;
        dma_read(task.rdram, dmem, out, source, history_bytes - 1);
    }
    std::int16_t q1 = dmem.s16(out + 28);
    std::int16_t q2 = dmem.s16(out + 30);

    const DecoderConstants constants = read_constants(dmem);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::uint32_t frame = in + frame_bytes * f;
        const std::uint8_t header = dmem.u8(frame);
        const std::uint32_t row = codebook + 32 * (header & 15);
        const Predictor predictor{load_lanes(dmem, row), load_lanes(dmem, row + 16)};
        const unsigned scale = header >> 4;
        for (unsigned half = 0; half < 2; ++half) {
            const std::array<std::int16_t, 8> e =
                residuals(constants, dmem.u16(frame + 4 * half + 1), dmem.u16(frame + 4 * half + 3), scale);
            const SampleLanes output = decode_half(predictor, constants, e, q1, q2);
            q1 = static_cast<std::int16_t>(_mm_extract_epi16(output, 6));
            q2 = static_cast<std::int16_t>(_mm_extract_epi16(output, 7));
            store_lanes(dmem, out + history_bytes + 32 * f + 16 * half, output);
        }
    }

    dma_write(task.rdram, dmem, out + 32 * frames, state, history_bytes - 1);
}

}  // namespace ucode::audio
