// A_POLEF: a second-order recursive filter with an input gain over groups of 8 samples,
// with the coefficients at 0x4C0 (feedback a, b) and 0x4D0 (b, scaled by the gain here).

#include <array>

#include "../fixed_point.hpp"
#include "../rsp_dma.hpp"
#include "commands.hpp"
#include "dmem_layout.hpp"
#include "sample_group.hpp"

namespace ucode::audio {

namespace {
// The state record holds four samples, and the last two are the filter history.
constexpr std::uint32_t record_bytes = 8;
}  // namespace

void a_polef(AudioTask& task, std::uint32_t w0, std::uint32_t w1) {
    const Dmem dmem = task.dmem;
    const std::uint32_t count = dmem.u16(param_count);
    // A zero count returns before the record is read or the codebook is scaled, so both stay as
    // they are.
    if (count == 0) {
        return;
    }
    const auto gain = static_cast<std::int16_t>(w0);
    const std::uint32_t state = resolve_segmented(dmem, w1);
    std::int32_t h1 = 0;
    std::int32_t h2 = 0;
    // flag_init starts from zero history. Otherwise h1 and h2 are the last two samples of the
    // saved record.
    if (!(command_flags(w0) & flag_init)) {
        dma_read(task.rdram, dmem, staging, state, record_bytes - 1);
        h1 = dmem.s16(staging + 4);
        h2 = dmem.s16(staging + 6);
    }

    std::array<std::int16_t, 8> a{};
    std::array<std::int16_t, 8> b{};
    std::array<std::int16_t, 8> scaled_b{};
    // The gain times 4 is taken as an unsigned 16-bit factor. For example, a gain of 0x1000 gives
    // 0x4000, so scaled_b[i] is b[i] / 4 rounded down.
    const std::int64_t gain_factor = static_cast<std::uint16_t>(4 * gain);
    for (unsigned i = 0; i < 8; ++i) {
        a[i] = dmem.s16(codebook + 2 * i);
        b[i] = dmem.s16(codebook + 16 + 2 * i);
        scaled_b[i] = static_cast<std::int16_t>((b[i] * gain_factor) >> 16);
        // The scaled values replace b in the codebook, so a second A_POLEF without a new
        // A_LOADADPCM scales them again.
        dmem.set_u16(codebook + 16 + 2 * i, static_cast<std::uint16_t>(scaled_b[i]));
    }

    const std::uint32_t in = dmem.u16(param_in);
    const std::uint32_t out = dmem.u16(param_out);
    const std::uint32_t groups = groups_of(count, 16);
    for (std::uint32_t g = 0; g < groups; ++g) {
        const SampleGroup x = load_group(dmem, in + 16 * g);
        SampleGroup y;
        for (unsigned i = 0; i < 8; ++i) {
            // The unsigned terms make the sum wrap modulo 2^32. Earlier inputs of the same group
            // add through scaled_b: y[2] also takes scaled_b[1] x x[0] + scaled_b[0] x x[1], while
            // y[0] takes none.
            std::uint32_t sum = static_cast<std::uint32_t>(a[i] * h1) + static_cast<std::uint32_t>(b[i] * h2) +
                                static_cast<std::uint32_t>(gain * x[i]);
            for (unsigned k = 0; k < i; ++k) {
                sum += static_cast<std::uint32_t>(scaled_b[i - 1 - k] * x[k]);
            }
            y[i] = clamp16(static_cast<std::int32_t>(sum) >> 14);
        }
        // The last two outputs carry over to the next group. Once saved, they are also the samples
        // at record offsets 4 and 6 that the next call reads.
        h1 = y[6];
        h2 = y[7];
        store_group(dmem, out + 16 * g, y);
    }

    // The last 8 output bytes, samples 4 to 7 of the final group, become the state record.
    dma_write(task.rdram, dmem, out + 16 * groups - 8, state, record_bytes - 1);
}

}  // namespace ucode::audio
