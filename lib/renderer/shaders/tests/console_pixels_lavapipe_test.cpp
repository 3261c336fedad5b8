// The console pixel encodings the renderer's shaders share, run on lavapipe.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console_pixels.hpp"
#include "vulkan_draw_fixture.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// Code words of the probe compute shader, kept in a generated include and handed to shader() with
// entry point main.
const std::uint32_t probeWords[] = {
#include "console_pixels_probe.comp.inc"
};

// One storage-buffer element per probe. Colour through depthBits are inputs. packed, encoded and
// decoded are read back and compared with packRGBA5551, encodeDepth and decodeDepth of those
// inputs.
struct Probe {
    float colour[4];
    std::uint32_t dither;
    std::uint32_t usesHDR;
    float depth;
    std::uint32_t depthBits;
    std::uint32_t packed;
    std::uint32_t encoded;
    float decoded;
    std::uint32_t unused;
};
// Twelve 4-byte members with nothing between them; runProbes sizes the buffer as probes.size() *
// sizeof(Probe), so the host stride is 48 bytes.
static_assert(sizeof(Probe) == 48);

class ConsolePixelsTest : public tessel::test_support::DrawTest {
protected:
    // Rebuilds the one-binding layout and the compute pipeline into the fixture's layout and
    // pipeline members on every call. It then uploads the probes and dispatches once. It returns
    // the buffer read back after run, so the caller's inputs come back with the output fields
    // filled.
    std::vector<Probe> runProbes(std::vector<Probe> probes) {
        const RenderDescriptorRange range{RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 0};
        RenderDescriptorSetDesc setDesc;
        setDesc.descriptorRanges = &range;
        setDesc.descriptorRangesCount = 1;
        RenderPipelineLayoutDesc layoutDesc;
        layoutDesc.descriptorSetDescs = &setDesc;
        layoutDesc.descriptorSetDescsCount = 1;
        layout = device->createPipelineLayout(layoutDesc);
        auto computeShader = shader(probeWords, sizeof(probeWords), "main");
        RenderComputePipelineDesc desc;
        desc.pipelineLayout = layout.get();
        desc.computeShader = computeShader.get();
        pipeline = device->createComputePipeline(desc);

        const std::uint64_t size = probes.size() * sizeof(Probe);
        auto buffer = uploadBuffer(probes.data(), size, RenderBufferFlag::STORAGE);
        auto set = device->createDescriptorSet(setDesc);
        set->setBuffer(0, buffer.get());
        run([&](RenderCommandList& commands) {
            commands.setPipeline(pipeline.get());
            commands.setComputePipelineLayout(layout.get());
            commands.setComputeDescriptorSet(set.get(), 0);
            // probes.size() workgroups along x, one per probe element.
            commands.dispatch(static_cast<std::uint32_t>(probes.size()), 1, 1);
            // Makes the compute writes to the buffer available for the read through map() once the
            // commands are done.
            const RenderBufferBarrier hostRead{buffer.get(), RenderBufferAccess::READ};
            commands.barriers(RenderBarrierStage::COMPUTE, &hostRead, 1, nullptr, 0);
        });
        std::memcpy(probes.data(), buffer->map(), size);
        buffer->unmap();
        return probes;
    }
};

// Output fields start at zero; only the five inputs vary between probes.
Probe probeOf(Testing::Colour colour, std::uint32_t dither, bool usesHDR, float depth, std::uint32_t depthBits) {
    return {{colour.r, colour.g, colour.b, colour.a}, dither, usesHDR ? 1u : 0u, depth, depthBits, 0, 0, 0, 0};
}

TEST_F(ConsolePixelsTest, PackingAndDepthCodingMatchTheReferenceAndTheirFixedPoints) {
    struct Case {
        const char* name;
        Probe probe;
        std::uint32_t packed;   // 0xFFFFFFFF: only the reference decides
        std::uint32_t encoded;  // likewise
        float decoded;          // negative: only the reference decides
    };
    // Marks a packed or encoded value that is checked only against the CPU reference.
    constexpr std::uint32_t any = 0xFFFFFFFF;
    // White plus dither 7 is capped at 255 per channel, giving 31 in each field, and alpha 255
    // sets coverage, so the word is 0xFFFF. Depth 1.0 encodes as 0xFFFC, which decodes back to
    // 1.0. In the last case green 7 plus dither 1 reaches 8, field value 1, the same as red 8 plus
    // 1, which is 9.
    const Case cases[] = {
        {"white with the largest dither saturates", probeOf({1, 1, 1, 1}, 7, false, 1.0f, 0xFFFC), 0xFFFF, 0xFFFC,
         1.0f},
        {"zero", probeOf({0, 0, 0, 0}, 0, false, 0.0f, 0), 0x0000, 0x0000, 0.0f},
        {"coverage of 4/255 is set", probeOf({0, 0, 0, 4 / 255.0f}, 0, false, 0.5f, 0x8000), 0x0001, any, -1},
        {"coverage of 3/255 is clear", probeOf({0, 0, 0, 3 / 255.0f}, 0, false, 0.25f, 0x4000), 0x0000, any, -1},
        {"coverage of 8/255 is clear", probeOf({0, 0, 0, 8 / 255.0f}, 0, false, 0.75f, 0x1234), 0x0000, any, -1},
        {"coverage in 16 bits", probeOf({0, 0, 0, 4 / 65535.0f}, 0, true, 0.999f, 0xE004), 0x0001, any, -1},
        {"channels round half to even", probeOf({0.5f, 0.25f, 0.75f, 1}, 3, false, 0.9999f, 0xC000), any, any, -1},
        {"dither carries into the next step", probeOf({8 / 255.0f, 7 / 255.0f, 250 / 255.0f, 0}, 1, false,
                                                      1.0f / 262143.0f, 0x2000), any, any, -1},
    };
    std::vector<Probe> probes;
    for (const Case& c : cases) probes.push_back(c.probe);
    // All cases go through one dispatch, so results[i] lines up with cases[i].
    const auto results = runProbes(probes);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Probe& result = results[i];
        SCOPED_TRACE(c.name);
        const Testing::Colour colour{c.probe.colour[0], c.probe.colour[1], c.probe.colour[2], c.probe.colour[3]};
        // Each case is checked against the CPU reference first, then, where a fixed value is
        // given, against that too.
        EXPECT_EQ(result.packed, Testing::packRGBA5551(colour, c.probe.dither, c.probe.usesHDR != 0));
        EXPECT_EQ(result.encoded, Testing::encodeDepth(c.probe.depth));
        // Tolerates a few ULPs between shader and CPU, while the fixed check below demands the
        // exact float.
        EXPECT_FLOAT_EQ(result.decoded, Testing::decodeDepth(c.probe.depthBits));
        if (c.packed != any) EXPECT_EQ(result.packed, c.packed);
        if (c.encoded != any) EXPECT_EQ(result.encoded, c.encoded);
        if (c.decoded >= 0) EXPECT_EQ(result.decoded, c.decoded);
    }
}

// Round trip over every code encodeDepth can emit. The first run decodes each code and the second
// encodes that decoded depth. Each result must equal the code it started from.
TEST_F(ConsolePixelsTest, EveryDepthValueSurvivesDecodingAndEncoding) {
    std::vector<Probe> probes;
    // Step 4 because encodeDepth masks with 0x1FFC, so bits 0 and 1 are always zero; 16384 codes
    // in all.
    for (std::uint32_t z = 0; z < 0x10000; z += 4) probes.push_back(probeOf({0, 0, 0, 0}, 0, false, 0, z));
    auto results = runProbes(probes);
    // depthBits is kept, so the second run still carries the original code to compare with.
    for (Probe& probe : results) probe.depth = probe.decoded;
    results = runProbes(results);
    for (const Probe& probe : results) ASSERT_EQ(probe.encoded, probe.depthBits) << std::hex << probe.depthBits;
}

}  // namespace
}  // namespace Lumora
