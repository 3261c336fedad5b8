// The eight-lane forms of the fixed-point rules against the scalar rules, over the values
// where saturation and the 32-bit wrap of two -32768 products lie, and the lane loads and
// stores at aligned, unaligned and wrapping DMEM addresses.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "audio/sample_lanes.hpp"
#include "fixed_point.hpp"
#include "vexo/rsp.hpp"

namespace {

using ucode::audio::SampleGroup;
using ucode::audio::SampleLanes;

// The values where saturation, sign and the 0x4000 boundary change the result.
const std::vector<std::int16_t> edge_values = {-32768, -32767, -16384, -1, 0, 1, 0x3FFF, 0x4000, 32767};

// An unaligned 128-bit store, with lane i going to element i.
SampleGroup from_lanes(SampleLanes lanes) {
    SampleGroup group;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(group.data()), lanes);
    return group;
}

// Every keep, gain and z from the edge list, while x takes the first eight edge values, one per
// lane.
TEST(SampleLanes, MixAndFractionMatchTheScalarRulesOnEveryEdgeValue) {
    for (std::int16_t keep : edge_values) {
        for (std::int16_t gain : edge_values) {
            for (std::int16_t z : edge_values) {
                SampleGroup zs{};
                SampleGroup xs{};
                for (unsigned i = 0; i < 8; ++i) {
                    zs[i] = z;
                    xs[i] = edge_values[i];
                }
                const SampleGroup mixed = from_lanes(ucode::audio::mix_lanes(
                    ucode::audio::to_lanes(zs), ucode::audio::broadcast(keep), ucode::audio::to_lanes(xs),
                    ucode::audio::broadcast(gain)));
                const SampleGroup products =
                    from_lanes(ucode::audio::fraction_lanes(ucode::audio::to_lanes(xs), ucode::audio::broadcast(gain)));
                for (unsigned i = 0; i < 8; ++i) {
                    // ASSERT stops at the first mismatch, and the message prints all four inputs.
                    ASSERT_EQ(mixed[i], ucode::mix_sample(z, keep, xs[i], gain)) << z << " " << keep << " " << xs[i] << " " << gain;
                    ASSERT_EQ(products[i], ucode::fraction_product(xs[i], gain)) << xs[i] << " " << gain;
                }
            }
        }
    }
}

TEST(SampleLanes, LoadsAndStoresKeepDmemOrderAtEveryAddress) {
    const ucode::Dmem dmem(vexo::rsp::dmem);
    // Aligned, 2-byte, 4-byte and odd addresses, plus 0xFF8 and 0xFFC, where the 16 bytes run past
    // 0xFFF.
    for (std::uint32_t addr : {0x5C0u, 0x5C2u, 0x5C4u, 0x5C1u, 0xFF8u, 0xFFCu}) {
        SampleGroup written;
        // A distinct value in every lane, so any lane reordering shows.
        for (unsigned i = 0; i < 8; ++i) written[i] = static_cast<std::int16_t>(0x1111 * (i + 1) - 0x8000);
        ucode::audio::store_lanes(dmem, addr, ucode::audio::to_lanes(written));
        for (unsigned i = 0; i < 8; ++i) {
            ASSERT_EQ(dmem.s16(addr + 2 * i), written[i]) << std::hex << addr << " " << i;
        }
        // Loading from the same address must give back the written group.
        EXPECT_EQ(from_lanes(ucode::audio::load_lanes(dmem, addr)), written) << std::hex << addr;
    }
}

}  // namespace
