// A_ENVMIXER: applies a left and a right volume envelope to a mono buffer and mixes the
// result into the dry pair and, with A_AUX, the wet pair of output buffers. Volumes are
// 16.16 values, one per lane of an 8-sample group, that move toward a target by a rate.

#include <algorithm>
#include <array>

#include "../fixed_point.hpp"
#include "../rsp_dma.hpp"
#include "commands.hpp"
#include "dmem_layout.hpp"
#include "sample_lanes.hpp"

namespace ucode::audio {

namespace {

constexpr std::uint32_t record_bytes = 80;
constexpr std::uint32_t record_parameters = staging + 64;

// The parameter vector, as DMEM 0x370-0x37F and record bytes 64-79 hold it.
enum Parameter : unsigned {
    left_target,
    left_rate_high,
    left_rate_low,
    right_target,
    right_rate_high,
    right_rate_low,
    dry_gain,
    wet_gain,
};

struct Envelope {
    std::array<std::int16_t, 8> high{};
    std::array<std::uint16_t, 8> low{};
    std::int16_t target = 0;
    std::int16_t rate_high = 0;
    std::uint16_t rate_low = 0;

    // A rising envelope stops at the target compared unsigned, a falling one compared signed.
    std::int16_t clipped(std::int16_t value) const {
        if (rate_high > 0) {
            return static_cast<std::uint16_t>(value) < static_cast<std::uint16_t>(target) ? value : target;
        }
        return std::max(value, target);
    }

    void set_lane(unsigned lane, std::int64_t accumulator) {
        high[lane] = clipped(clamp_high_middle(accumulator));
        low[lane] = clamp_low(accumulator);
    }

    // V = V x rate >> 16 on all eight lanes, from the four partial products
    // (lo x rate_low >> 16) + hi x rate_low + lo x rate_high + (hi x rate_high << 16). The
    // middle two are split into 16-bit halves, so the low half of V and the carry into
    // its high:middle part come from one exact 32-bit sum.
    void step() {
        const __m128i zero = _mm_setzero_si128();
        const __m128i hi = to_lanes(high);
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low.data()));
        const __m128i rl = _mm_set1_epi16(static_cast<std::int16_t>(rate_low));
        const __m128i rh = _mm_set1_epi16(rate_high);
        const __m128i p1 = _mm_mulhi_epu16(lo, rl);
        // A factor read unsigned adds the other factor to the signed high half.
        const __m128i p2_high = _mm_add_epi16(_mm_mulhi_epi16(hi, rl), _mm_and_si128(hi, _mm_cmplt_epi16(rl, zero)));
        const __m128i p3_high = _mm_add_epi16(_mm_mulhi_epi16(lo, rh), _mm_and_si128(rh, _mm_cmplt_epi16(lo, zero)));
        const __m128i p2_low = _mm_mullo_epi16(hi, rl);
        const __m128i p3_low = _mm_mullo_epi16(lo, rh);
        const __m128i p4_low = _mm_madd_epi16(_mm_unpacklo_epi16(hi, zero), _mm_unpacklo_epi16(rh, zero));
        const __m128i p4_high = _mm_madd_epi16(_mm_unpackhi_epi16(hi, zero), _mm_unpackhi_epi16(rh, zero));

        const auto carry = [&](auto unpack) {
            return _mm_add_epi32(_mm_add_epi32(unpack(p1, zero), unpack(p2_low, zero)), unpack(p3_low, zero));
        };
        const auto widen = [](auto unpack, __m128i lanes) { return _mm_srai_epi32(unpack(lanes, lanes), 16); };
        const auto unpack_low = [](__m128i a, __m128i b) { return _mm_unpacklo_epi16(a, b); };
        const auto unpack_high = [](__m128i a, __m128i b) { return _mm_unpackhi_epi16(a, b); };
        const __m128i carry_low = carry(unpack_low);
        const __m128i carry_high = carry(unpack_high);
        const auto high_middle = [&](auto unpack, __m128i p4, __m128i sum) {
            return _mm_add_epi32(_mm_add_epi32(p4, _mm_srli_epi32(sum, 16)),
                                 _mm_add_epi32(widen(unpack, p2_high), widen(unpack, p3_high)));
        };
        const __m128i hm_low = high_middle(unpack_low, p4_low, carry_low);
        const __m128i hm_high = high_middle(unpack_high, p4_high, carry_high);

        const __m128i clamped = _mm_packs_epi32(hm_low, hm_high);
        const __m128i in_range = _mm_packs_epi32(_mm_cmpeq_epi32(widen(unpack_low, clamped), hm_low),
                                                 _mm_cmpeq_epi32(widen(unpack_high, clamped), hm_high));
        const auto low_half = [](__m128i sum) { return _mm_srai_epi32(_mm_slli_epi32(sum, 16), 16); };
        const __m128i low_halves = _mm_packs_epi32(low_half(carry_low), low_half(carry_high));
        const __m128i saturated_low = _mm_andnot_si128(_mm_cmplt_epi16(clamped, zero), _mm_set1_epi16(-1));
        const __m128i new_low =
            _mm_or_si128(_mm_and_si128(in_range, low_halves), _mm_andnot_si128(in_range, saturated_low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(low.data()), new_low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(high.data()), clipped_lanes(clamped));
    }

    // clipped() on all eight lanes; the unsigned minimum by flipping the sign bits.
    __m128i clipped_lanes(__m128i values) const {
        const __m128i limit = _mm_set1_epi16(target);
        if (rate_high > 0) {
            const __m128i sign = _mm_set1_epi16(INT16_MIN);
            return _mm_xor_si128(_mm_min_epi16(_mm_xor_si128(values, sign), _mm_xor_si128(limit, sign)), sign);
        }
        return _mm_max_epi16(values, limit);
    }

    // The first group of a fresh envelope: lane k at v x W[k] plus the fraction c[k] of
    // the way from v to v x rate.
    void start(Dmem dmem, std::int16_t volume) {
        const std::int64_t scaled = std::int64_t{volume} * rate_low + ((std::int64_t{volume} * rate_high) << 16);
        const std::int16_t scaled_high = clamp_high_middle(scaled);
        const std::int32_t distance = static_cast<std::int32_t>(
            (static_cast<std::uint32_t>(static_cast<std::uint16_t>(clamp16(scaled_high - volume))) << 16) |
            static_cast<std::uint16_t>(scaled));
        for (unsigned lane = 0; lane < 8; ++lane) {
            const std::int64_t weight = dmem.s16(envelope_start_weights + 2 * lane);
            const std::int64_t fraction = dmem.u16(envelope_start_fractions + 2 * lane);
            set_lane(lane, ((volume * weight) << 16) + ((distance * fraction) >> 16));
        }
    }

    void load(Dmem dmem, std::uint32_t high_address, std::uint32_t low_address) {
        for (unsigned lane = 0; lane < 8; ++lane) {
            high[lane] = dmem.s16(high_address + 2 * lane);
            low[lane] = dmem.u16(low_address + 2 * lane);
        }
    }

    void save(Dmem dmem, std::uint32_t high_address, std::uint32_t low_address) const {
        for (unsigned lane = 0; lane < 8; ++lane) {
            dmem.set_u16(high_address + 2 * lane, static_cast<std::uint16_t>(high[lane]));
            dmem.set_u16(low_address + 2 * lane, low[lane]);
        }
    }
};

struct Output {
    std::uint32_t address;
    std::uint32_t advance;
    std::int16_t gain;
    const Envelope* envelope;
};

}  // namespace

void a_envmixer(AudioTask& task, std::uint32_t w0, std::uint32_t w1) {
    const Dmem dmem = task.dmem;
    const bool init = command_flags(w0) & flag_init;
    const bool aux = command_flags(w0) & flag_aux;
    const std::uint32_t state = resolve_segmented(dmem, w1);
    const std::uint32_t groups = std::max<std::uint32_t>(1, groups_of(dmem.u16(param_count), 16));

    std::uint32_t parameter_address = param_envelope;
    if (!init) {
        dma_read(task.rdram, dmem, staging, state, record_bytes - 1);
        parameter_address = record_parameters;
    }
    std::array<std::int16_t, 8> p{};
    for (unsigned k = 0; k < 8; ++k) {
        p[k] = dmem.s16(parameter_address + 2 * k);
    }

    Envelope left;
    left.target = p[left_target];
    left.rate_high = p[left_rate_high];
    left.rate_low = static_cast<std::uint16_t>(p[left_rate_low]);
    Envelope right;
    right.target = p[right_target];
    right.rate_high = p[right_rate_high];
    right.rate_low = static_cast<std::uint16_t>(p[right_rate_low]);
    if (init) {
        left.start(dmem, dmem.s16(param_left_start_volume));
        right.start(dmem, dmem.s16(param_right_start_volume));
    } else {
        left.load(dmem, staging, staging + 16);
        right.load(dmem, staging + 32, staging + 48);
    }

    const std::uint32_t wet_advance = aux ? 16 : 0;
    std::array<Output, 4> outputs{{
        {dmem.u16(param_out), 16, p[dry_gain], &left},
        {dmem.u16(param_dry_right), 16, p[dry_gain], &right},
        {aux ? dmem.u16(param_wet_left) : discard_buffer, wet_advance, p[wet_gain], &left},
        {aux ? dmem.u16(param_wet_right) : discard_buffer, wet_advance, p[wet_gain], &right},
    }};
    const std::uint32_t in = dmem.u16(param_in);
    const SampleLanes keep_lanes = broadcast(dmem.s16(constant_vector + 2 * keep_factor_element));
    for (std::uint32_t g = 0; g < groups; ++g) {
        if (g > 0 || !init) {
            left.step();
            right.step();
        }
        const SampleLanes x = load_lanes(dmem, in + 16 * g);
        const SampleLanes left_volume = to_lanes(left.high);
        const SampleLanes right_volume = to_lanes(right.high);
        for (Output& output : outputs) {
            const SampleLanes volume = output.envelope == &left ? left_volume : right_volume;
            const SampleLanes gain = fraction_lanes(volume, broadcast(output.gain));
            store_lanes(dmem, output.address, mix_lanes(load_lanes(dmem, output.address), keep_lanes, x, gain));
            output.address += output.advance;
        }
    }

    left.save(dmem, staging, staging + 16);
    right.save(dmem, staging + 32, staging + 48);
    for (unsigned k = 0; k < 8; ++k) {
        dmem.set_u16(record_parameters + 2 * k, static_cast<std::uint16_t>(p[k]));
    }
    dma_write(task.rdram, dmem, staging, state, record_bytes - 1);
}

}  // namespace ucode::audio
