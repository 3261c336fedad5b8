// A_ADPCM: decodes 9-byte frames (a header byte, then sixteen 4-bit residuals) into 16
// samples each, predicting from the two previous outputs with the codebook at 0x4C0.

#include <array>

#include "../fixed_point.hpp"
#include "../rsp_dma.hpp"
#include "commands.hpp"
#include "dmem_layout.hpp"
#include "sample_group.hpp"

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
    std::int32_t q1 = dmem.s16(out + 28);
    std::int32_t q2 = dmem.s16(out + 30);

    const DecoderConstants constants = read_constants(dmem);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::uint32_t frame = in + frame_bytes * f;
        const std::uint8_t header = dmem.u8(frame);
        const std::uint32_t predictor = codebook + 32 * (header & 15);
        const unsigned scale = header >> 4;
        for (unsigned half = 0; half < 2; ++half) {
            const std::array<std::int16_t, 8> e =
                residuals(constants, dmem.u16(frame + 4 * half + 1), dmem.u16(frame + 4 * half + 3), scale);
            SampleGroup output;
            for (unsigned i = 0; i < 8; ++i) {
                std::uint32_t sum = static_cast<std::uint32_t>(dmem.s16(predictor + 2 * i) * q1) +
                                    static_cast<std::uint32_t>(dmem.s16(predictor + 16 + 2 * i) * q2) +
                                    static_cast<std::uint32_t>(constants.residual_weight * e[i]);
                for (unsigned k = 0; k < i; ++k) {
                    sum += static_cast<std::uint32_t>(dmem.s16(predictor + 16 + 2 * (i - 1 - k)) * e[k]);
                }
                const std::int64_t scaled = std::int64_t{static_cast<std::int32_t>(sum)} * constants.output_scale;
                output[i] = clamp16(scaled >> 16);
            }
            q1 = output[6];
            q2 = output[7];
            store_group(dmem, out + history_bytes + 32 * f + 16 * half, output);
        }
    }

    dma_write(task.rdram, dmem, out + 32 * frames, state, history_bytes - 1);
}

}  // namespace ucode::audio
