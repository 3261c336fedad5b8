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

    // V = V x rate >> 16, from the four partial products.
    void step() {
        for (unsigned lane = 0; lane < 8; ++lane) {
            const std::int64_t hi = high[lane];
            const std::int64_t lo = low[lane];
            set_lane(lane, ((lo * rate_low) >> 16) + hi * rate_low + lo * rate_high + ((hi * rate_high) << 16));
        }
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
