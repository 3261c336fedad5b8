// A_RESAMPLE: changes the pitch of a buffer. Each output is a four-tap filter over the
// input at a 16.16 position that advances by 2 x pitch / 65536 samples per output; the
// position's fraction picks one of 64 coefficient rows.

#include <algorithm>
#include <array>

#include "../rsp_dma.hpp"
#include "commands.hpp"
#include "dmem_layout.hpp"
#include "sample_lanes.hpp"

namespace ucode::audio {

namespace {

constexpr std::uint32_t record_bytes = 32;
// Offsets in the state record, as it lies in the staging area.
constexpr std::uint32_t record_samples = staging;            // four samples, the next window
constexpr std::uint32_t record_fraction = staging + 8;       // u16
constexpr std::uint32_t record_alignment = staging + 10;     // halfword: 0, then the alignment step
constexpr std::uint32_t record_input_tail = staging + 16;    // sixteen input bytes

// The four taps of eight outputs, tap j of output i at [j][i], and their coefficients.
struct FilterInputs {
    std::array<SampleGroup, 4> taps;
    std::array<SampleGroup, 4> coefficients;
};

// clamp(clamp(m0 + m1) + clamp(m2 + m3)) with m_j the fraction product of tap j and its
// coefficient, for eight outputs at once.
SampleLanes filter_group(const FilterInputs& inputs) {
    const auto m = [&](unsigned j) { return fraction_lanes(to_lanes(inputs.taps[j]), to_lanes(inputs.coefficients[j])); };
    return _mm_adds_epi16(_mm_adds_epi16(m(0), m(1)), _mm_adds_epi16(m(2), m(3)));
}

// Whether two byte ranges of DMEM share no byte, addresses taken modulo 4 KiB.
bool disjoint(std::uint32_t a, std::uint32_t a_bytes, std::uint32_t b, std::uint32_t b_bytes) {
    return ((b - a) & Dmem::address_mask) >= a_bytes && ((a - b) & Dmem::address_mask) >= b_bytes;
}

}  // namespace

void a_resample(AudioTask& task, std::uint32_t w0, std::uint32_t w1) {
    const Dmem dmem = task.dmem;
    const std::uint32_t flags = command_flags(w0);
    const std::uint32_t pitch = w0 & 0xFFFF;
    const std::uint32_t in = dmem.u16(param_in);
    const std::uint32_t out = dmem.u16(param_out);
    const std::uint32_t groups = std::max<std::uint32_t>(1, groups_of(dmem.u16(param_count), 16));
    const std::uint32_t state = resolve_segmented(dmem, w1);
    dmem.set_u32(resampler_record_address, state);

    if (flags & flag_init) {
        for (std::uint32_t k = 0; k < 8; ++k) {
            dmem.set_u8(record_samples + k, 0);
        }
        dmem.set_u16(record_fraction, 0);
    } else {
        dma_read(task.rdram, dmem, staging, state, record_bytes - 1);
    }

    std::uint32_t i0 = in;
    if (flags & flag_continue) {
        for (std::uint32_t k = 0; k < 16; ++k) {
            dmem.set_u8(in - 16 + k, dmem.u8(record_input_tail + k));
        }
        i0 = in - dmem.u16(record_alignment);
    }
    for (std::uint32_t k = 0; k < 8; ++k) {
        dmem.set_u8(i0 - 8 + k, dmem.u8(record_samples + k));
    }

    // Positions in 1/65536 of a sample; they stay below 2^32 for any count and pitch.
    const std::uint64_t start = dmem.u16(record_fraction);
    const std::uint64_t step = 2 * std::uint64_t{pitch};
    const auto window_at = [&](std::uint64_t position) {
        return static_cast<std::uint32_t>(i0 - 8 + 2 * (position >> 16));
    };
    const std::uint64_t end = start + step * 8 * groups;

    // The samples the windows cover, from i0 - 8 on, copied out of DMEM at once when they
    // fit and the outputs, stored group by group, cannot land among them; otherwise every
    // tap is read from DMEM when its group is made.
    const std::uint64_t input_samples = (end >> 16) + 4;
    std::array<std::int16_t, Dmem::size / 2> input;
    const bool copied = 2 * input_samples + 16 * std::uint64_t{groups} <= Dmem::size &&
                        disjoint(i0 - 8, static_cast<std::uint32_t>(2 * input_samples), out, 16 * groups);
    if (copied) {
        for (std::uint32_t k = 0; k < input_samples; ++k) {
            input[k] = dmem.s16(i0 - 8 + 2 * k);
        }
    }
    std::uint64_t n = 0;
    for (std::uint32_t g = 0; g < groups; ++g) {
        FilterInputs inputs;
        for (unsigned i = 0; i < 8; ++i, ++n) {
            const std::uint64_t position = start + step * n;
            const std::uint32_t row = resampler_coefficients + 8 * ((position >> 10) & 63);
            for (unsigned j = 0; j < 4; ++j) {
                inputs.taps[j][i] =
                    copied ? input[(position >> 16) + j] : dmem.s16(window_at(position) + 2 * j);
                inputs.coefficients[j][i] = dmem.s16(row + 2 * j);
            }
        }
        store_lanes(dmem, out + 16 * g, filter_group(inputs));
    }

    const std::uint32_t window = window_at(end);
    const std::uint32_t consumed = window + 8 - in;
    std::array<std::uint8_t, 8> next_samples{};
    std::array<std::uint8_t, 16> input_tail{};
    for (std::uint32_t k = 0; k < 8; ++k) {
        next_samples[k] = dmem.u8(window + k);
    }
    for (std::uint32_t k = 0; k < 16; ++k) {
        input_tail[k] = dmem.u8(in + (consumed & ~15u) + k);
    }
    for (std::uint32_t k = 0; k < 8; ++k) {
        dmem.set_u8(record_samples + k, next_samples[k]);
    }
    dmem.set_u16(record_fraction, static_cast<std::uint16_t>(end));
    dmem.set_u16(record_alignment, static_cast<std::uint16_t>((16 - (consumed & 15)) & 15));
    for (std::uint32_t k = 0; k < 16; ++k) {
        dmem.set_u8(record_input_tail + k, input_tail[k]);
    }
    dma_write(task.rdram, dmem, staging, state, record_bytes - 1);
}

}  // namespace ucode::audio
