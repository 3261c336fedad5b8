// The renderer's descriptor sets: each class's ranges and index members, as templates and
// as real sets on lavapipe with the shader library's samplers.

#include "lumora/descriptor_sets.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lavapipe_fixture.hpp"
#include "lumora/pipeline_layout_builder.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {
namespace {

using Kind = tessel::RenderDescriptorRangeType;

// Binding and kind of one range; the defaulted == lets whole vectors compare, and operator<<
// prints mismatches as binding:kind.
struct Range {
    std::uint32_t binding;
    Kind kind;
    bool operator==(const Range&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Range& range) {
    return out << range.binding << ":" << static_cast<int>(range.kind);
}

// "1T 2RWT 3S" into ranges; every range of these lists has count 1.
std::vector<Range> rangesOf(const std::string& text) {
    // Lookup is by exact suffix, so the order of entries does not matter and "RWBAB" is never
    // taken for "BAB". A suffix matching no entry adds nothing.
    static const std::pair<const char*, Kind> kinds[] = {
        {"RWBAB", Kind::READ_WRITE_BYTE_ADDRESS_BUFFER}, {"RWSB", Kind::READ_WRITE_STRUCTURED_BUFFER},
        {"RWFB", Kind::READ_WRITE_FORMATTED_BUFFER},     {"RWT", Kind::READ_WRITE_TEXTURE},
        {"BAB", Kind::BYTE_ADDRESS_BUFFER},              {"SB", Kind::STRUCTURED_BUFFER},
        {"FB", Kind::FORMATTED_BUFFER},                  {"CB", Kind::CONSTANT_BUFFER},
        {"AS", Kind::ACCELERATION_STRUCTURE},            {"T", Kind::TEXTURE},
        {"S", Kind::SAMPLER}};
    std::vector<Range> ranges;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        // "27BAB" splits at index 2 into binding 27 and kind BAB.
        const std::size_t letters = word.find_first_not_of("0123456789");
        const std::string kind = word.substr(letters);
        for (const auto& [name, value] : kinds) {
            if (kind == name) ranges.push_back({static_cast<std::uint32_t>(std::stoul(word.substr(0, letters))), value});
        }
    }
    return ranges;
}

// Reads a builder's ranges in declaration order and checks, without stopping the test, that each
// has count 1, as the text lists assume.
std::vector<Range> rangesOf(const DescriptorSetBuilder& set) {
    std::vector<Range> ranges;
    for (std::uint32_t i = 0; i < set.descriptorSetDesc.descriptorRangesCount; ++i) {
        const auto& range = set.descriptorSetDesc.descriptorRanges[i];
        EXPECT_EQ(range.count, 1u) << "binding " << range.binding;
        ranges.push_back({range.binding, range.type});
    }
    return ranges;
}

// Gives 66 ranges at bindings 1 to 25 and 27 to 67, with bindings 7 to 24 as 18 samplers.
// raytracing adds binding 26 as the acceleration structure, so no binding moves, but every range
// index after binding 25 shifts by one.
std::string framebufferRendererRanges(bool raytracing) {
    std::string text = "1CB 2SB 3SB 4SB 5SB 6SB";
    for (int binding = 7; binding <= 24; ++binding) text += " " + std::to_string(binding) + "S";
    text += " 25CB";
    if (raytracing) text += " 26AS";
    for (int binding = 27; binding <= 35; ++binding) text += " " + std::to_string(binding) + "BAB";
    for (int binding = 36; binding <= 40; ++binding) text += " " + std::to_string(binding) + "SB";
    for (int binding = 41; binding <= 44; ++binding) text += " " + std::to_string(binding) + "RWFB";
    for (int binding = 45; binding <= 66; ++binding) text += " " + std::to_string(binding) + "RWT";
    return text + " 67T";
}

using SetFactory = std::function<std::unique_ptr<DescriptorSetBuilder>(const ShaderLibrary*, tessel::RenderDevice*)>;

// Factory for classes built from the device alone; withLibrary also passes the ShaderLibrary, for
// the classes that take it.
template <typename Set>
SetFactory plain() {
    return [](const ShaderLibrary*, tessel::RenderDevice* device) { return std::make_unique<Set>(device); };
}

template <typename Set>
SetFactory withLibrary() {
    return [](const ShaderLibrary* library, tessel::RenderDevice* device) {
        return std::make_unique<Set>(library, device);
    };
}

// One table row: a display name, how to build the set for a given library and device, and its
// expected ranges in rangesOf text form.
struct SetCase {
    const char* name;
    SetFactory make;
    std::string ranges;
};

// Built once on first call, after which every test reuses the same rows.
const std::vector<SetCase>& setCases() {
    static const std::vector<SetCase> cases = {
        {"TextureDecode", plain<TextureDecodeDescriptorSet>(), "1T 2RWT"},
        {"BicubicScaling", withLibrary<BicubicScalingDescriptorSet>(), "1T 2RWT 3S"},
        {"BoxFilter", plain<BoxFilterDescriptorSet>(), "1T 2RWT"},
        {"Compose", withLibrary<ComposeDescriptorSet>(), "0S 1T 2T 3T 4T 5T 6T 7T"},
        {"FramebufferChangesClear", plain<FramebufferChangesClearDescriptorSet>(), "0RWSB"},
        {"FramebufferChangesInput", plain<FramebufferChangesInputDescriptorSet>(), "1FB 2FB 3RWSB"},
        {"FramebufferChangesOutput", plain<FramebufferChangesOutputDescriptorSet>(), "0RWT 1RWT 2RWT"},
        {"FramebufferReinterpret", plain<FramebufferReinterpretDescriptorSet>(), "1T 2T 3RWT"},
        {"FramebufferReadOutput", plain<FramebufferReadOutputDescriptorSet>(), "1RWFB"},
        {"FramebufferReadInput", plain<FramebufferReadInputDescriptorSet>(), "0T"},
        {"TextureProcess", withLibrary<TextureProcessDescriptorSet>(), "1T 2RWT 3S"},
        {"HistogramAverage", plain<HistogramAverageDescriptorSet>(), "1BAB 2RWT"},
        {"HistogramClear", plain<HistogramClearDescriptorSet>(), "0RWBAB"},
        {"HistogramSet", plain<HistogramSetDescriptorSet>(), "1RWT"},
        {"LuminanceHistogram", plain<LuminanceHistogramDescriptorSet>(), "1T 2RWBAB"},
        {"RSPModify", plain<RSPModifyDescriptorSet>(), "1FB 2RWSB"},
        {"RSPProcess", plain<RSPProcessDescriptorSet>(),
         "1FB 2FB 3FB 4FB 5FB 6FB 7FB 8FB 9FB 10FB 11FB 12FB 13SB 14SB 15SB 16SB 17SB 18SB 19RWSB 20RWSB 21RWSB"},
        {"RSPSmoothNormal", plain<RSPSmoothNormalDescriptorSet>(), "1SB 2SB 3SB 4RWSB"},
        {"RSPWorld", plain<RSPWorldDescriptorSet>(), "1FB 2FB 3FB 4FB 5SB 6SB 7SB 8RWSB 9RWSB 10RWSB"},
        {"RenderTargetCopy", plain<RenderTargetCopyDescriptorSet>(), "1T"},
        {"VideoInterface",
         [](const ShaderLibrary* library, tessel::RenderDevice* device) {
             // This class takes one sampler in place of the library; the row passes the linear
             // border-border one.
             return std::make_unique<VideoInterfaceDescriptorSet>(library->linearSamplers.borderBorder.get(), device);
         },
         "1T 2S"},
        {"FramebufferChangesDraw", plain<FramebufferChangesDrawDescriptorSet>(), "1T 2T 3T"},
        {"RenderTargetConvert", plain<RenderTargetConvertDescriptorSet>(), "1T"},
        {"PostProcess", withLibrary<PostProcessDescriptorSet>(), "0CB 1T 2T 3T 4S"},
        {"FramebufferRenderer",
         [](const ShaderLibrary* library, tessel::RenderDevice* device) {
             // Without ray tracing, so its list has no binding 26.
             return std::make_unique<FramebufferRendererDescriptorSet>(library, false, device);
         },
         framebufferRendererRanges(false)},
        {"FramebufferPair", plain<FramebufferPairDescriptorSet>(), "0CB 1T 2T"},
        {"RSPVertexTestZ", plain<RSPVertexTestZDescriptorSet>(), "1SB 2SB 3RWSB"},
        {"TextureSamplers", plain<TextureSamplersDescriptorSet>(),
         "0T 1T 2T 3T 4T 5T 6T 7T 8S 9S 10S 11S 12S 13S 14S 15S"},
        {"TextureData", plain<TextureDataDescriptorSet>(), "0BAB"},
    };
    return cases;
}

class DescriptorSetsTest : public tessel::test_support::LavapipeTest {
protected:
    // Sets up the library's common shaders and samplers. This is skipped when the base setup has
    // already failed fatally.
    void SetUp() override {
        LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        library = std::make_unique<ShaderLibrary>(0, false);
        library->setupCommonShaders(renderInterface.get(), device.get());
    }
    void TearDown() override {
        // The library is released before the base TearDown runs.
        library.reset();
        LavapipeTest::TearDown();
    }

    std::unique_ptr<ShaderLibrary> library;
};

// With a null device a set is only a template: no descriptor set, a descriptorCount equal to the
// range count, and open false. With the lavapipe device it is real, with the same ranges.
TEST_F(DescriptorSetsTest, EveryClassHasTheRangesOfItsTableAsTemplateAndAsRealSet) {
    for (const SetCase& setCase : setCases()) {
        SCOPED_TRACE(setCase.name);
        const auto expected = rangesOf(setCase.ranges);
        const auto set = setCase.make(library.get(), nullptr);
        EXPECT_EQ(set->descriptorSet, nullptr);
        EXPECT_EQ(rangesOf(*set), expected);
        EXPECT_EQ(set->descriptorCount, expected.size());
        EXPECT_FALSE(set->open);
        const auto real = setCase.make(library.get(), device.get());
        EXPECT_NE(real->descriptorSet, nullptr);
        EXPECT_EQ(rangesOf(*real), expected);
    }
}

// Index members hold range positions, not bindings. In RSPProcess, binding 1 is index 0, binding
// 12, its last FB, is index 11, binding 13 is 12 and binding 21 is 20. Compose, TextureSamplers
// and PostProcess start at binding 0, so index and binding agree there.
TEST_F(DescriptorSetsTest, IndexMembersFollowTheRangeOrder) {
    const RSPProcessDescriptorSet process;
    EXPECT_EQ(process.srcPos, 0u);
    EXPECT_EQ(process.srcLookAtIndices, 11u);
    EXPECT_EQ(process.rspViewportVector, 12u);
    EXPECT_EQ(process.dstCol, 20u);
    const ComposeDescriptorSet compose(library.get());
    EXPECT_EQ(compose.gSampler, 0u);
    EXPECT_EQ(compose.texture1, 1u);
    EXPECT_EQ(compose.gTransparent, 7u);
    const TextureSamplersDescriptorSet textures;
    EXPECT_EQ(textures.gTileTexture[7], 7u);
    EXPECT_EQ(textures.gTileSampler[0], 8u);
    const PostProcessDescriptorSet post(library.get());
    EXPECT_EQ(post.gLumaAvg, 3u);
    EXPECT_EQ(post.gSampler, 4u);
}

// Members before binding 26 keep their indices, such as 24 for RtParams at binding 25. Those after
// shift by one: byteAddressBuffers[0] goes from 25 to 26 and gTexture67, the last, from 65 to 66.
// Without ray tracing gRtScene reads 0.
TEST_F(DescriptorSetsTest, FramebufferRendererWithoutRayTracingLacksBinding26) {
    const FramebufferRendererDescriptorSet without(library.get(), false);
    const FramebufferRendererDescriptorSet with(library.get(), true);
    EXPECT_EQ(without.descriptorSetDesc.descriptorRangesCount, 66u);
    EXPECT_EQ(with.descriptorSetDesc.descriptorRangesCount, 67u);
    EXPECT_EQ(rangesOf(with), rangesOf(framebufferRendererRanges(true)));
    EXPECT_EQ(without.gRtScene, 0u);
    EXPECT_EQ(with.gRtScene, 25u);
    EXPECT_EQ(without.byteAddressBuffers[0], 25u);
    EXPECT_EQ(with.byteAddressBuffers[0], 26u);
    EXPECT_EQ(without.gShadingPosition + 1, with.gShadingPosition);
    EXPECT_EQ(without.gTexture67, 65u);
    EXPECT_EQ(with.gTexture67, 66u);
    EXPECT_EQ(without.gLinearWrapWrapSampler, 6u);
    EXPECT_EQ(without.gNearestClampClampSampler, 23u);
    EXPECT_EQ(without.RtParams, 24u);
}

// Range indices 6 to 14 are bindings 7 to 15, the library's linear samplers. Indices 15 to 23 are
// bindings 16 to 24, its nearest ones. Each run starts with wrapWrap and ends with clampClamp.
TEST_F(DescriptorSetsTest, FramebufferRendererSamplersAreTheLibrarysFirstNineOfEachSet) {
    const FramebufferRendererDescriptorSet set(library.get(), false);
    const auto samplerAt = [&](std::uint32_t rangeIndex) {
        return set.descriptorSetDesc.descriptorRanges[rangeIndex].immutableSampler[0];
    };
    EXPECT_EQ(samplerAt(6), library->linearSamplers.wrapWrap.get());
    EXPECT_EQ(samplerAt(9), library->linearSamplers.mirrorWrap.get());
    EXPECT_EQ(samplerAt(14), library->linearSamplers.clampClamp.get());
    EXPECT_EQ(samplerAt(15), library->nearestSamplers.wrapWrap.get());
    EXPECT_EQ(samplerAt(17), library->nearestSamplers.wrapClamp.get());
    EXPECT_EQ(samplerAt(23), library->nearestSamplers.clampClamp.get());
}

// Compose's binding-0 sampler and PostProcess's range 4 are the same linear clampClamp object, and
// Bicubic's range 2 is the nearest one. VideoInterface keeps whichever sampler it is given, so
// nearest and linear border samplers give different entries.
TEST_F(DescriptorSetsTest, ImmutableSamplersComeFromTheLibrary) {
    const ComposeDescriptorSet compose(library.get());
    const PostProcessDescriptorSet post(library.get());
    const auto* composeSampler = compose.descriptorSetDesc.descriptorRanges[compose.gSampler].immutableSampler[0];
    EXPECT_EQ(composeSampler, post.descriptorSetDesc.descriptorRanges[4].immutableSampler[0]);
    EXPECT_EQ(composeSampler, library->linearSamplers.clampClamp.get());
    const BicubicScalingDescriptorSet bicubic(library.get());
    EXPECT_EQ(bicubic.descriptorSetDesc.descriptorRanges[2].immutableSampler[0], library->nearestSamplers.clampClamp.get());
    const VideoInterfaceDescriptorSet nearest(library->nearestSamplers.borderBorder.get());
    const VideoInterfaceDescriptorSet linear(library->linearSamplers.borderBorder.get());
    EXPECT_NE(nearest.descriptorSetDesc.descriptorRanges[1].immutableSampler[0],
              linear.descriptorSetDesc.descriptorRanges[1].immutableSampler[0]);
}

// Without a device the template still declares 8192 textures as a boundless last range. Its actual
// size, the constructor argument, is 0 there, and gTextures and gTMEMPool both index range 0. A
// real set of 64 is built only when the device reports descriptor indexing.
TEST_F(DescriptorSetsTest, BindlessTexturesDeclareABoundlessRangeOf8192) {
    const BindlessTexturesDescriptorSet empty(0);
    ASSERT_EQ(empty.descriptorSetDesc.descriptorRangesCount, 1u);
    const auto& range = empty.descriptorSetDesc.descriptorRanges[0];
    EXPECT_EQ(range.type, Kind::TEXTURE);
    EXPECT_EQ(range.count, 8192u);
    EXPECT_EQ(range.binding, 0u);
    EXPECT_TRUE(empty.descriptorSetDesc.lastRangeIsBoundless);
    EXPECT_EQ(empty.descriptorSetDesc.boundlessRangeSize, 0u);
    EXPECT_EQ(empty.gTextures, 0u);
    EXPECT_EQ(empty.gTMEMPool, 0u);
    if (device->getCapabilities().descriptorIndexing) {
        const BindlessTexturesDescriptorSet real(64, device.get());
        EXPECT_EQ(real.descriptorSetDesc.boundlessRangeSize, 64u);
        EXPECT_NE(real.descriptorSet, nullptr);
    }
}

// With descriptor indexing both texture sets are single boundless ranges of 8192. Without it, set
// 0 has 16 ranges, with index 8 a sampler lacking an immutable sampler, and set 1 has one
// byte-address buffer. This matches the TextureSamplers and TextureData rows in shape.
TEST(TextureDescriptorSets, DependOnDescriptorIndexing) {
    tessel::RenderDeviceCapabilities capabilities;
    capabilities.descriptorIndexing = true;
    PipelineLayoutBuilder bindless;
    bindless.begin();
    bindless.addTextureDescriptorSets(capabilities);
    bindless.end();
    ASSERT_EQ(bindless.pipelineLayoutDesc.descriptorSetDescsCount, 2u);
    for (std::uint32_t set = 0; set < 2; ++set) {
        const auto& desc = bindless.pipelineLayoutDesc.descriptorSetDescs[set];
        EXPECT_TRUE(desc.lastRangeIsBoundless);
        ASSERT_EQ(desc.descriptorRangesCount, 1u);
        EXPECT_EQ(desc.descriptorRanges[0].count, 8192u);
    }

    capabilities.descriptorIndexing = false;
    PipelineLayoutBuilder bound;
    bound.begin();
    bound.addTextureDescriptorSets(capabilities);
    bound.end();
    ASSERT_EQ(bound.pipelineLayoutDesc.descriptorSetDescsCount, 2u);
    const auto* descs = bound.pipelineLayoutDesc.descriptorSetDescs;
    EXPECT_EQ(descs[0].descriptorRangesCount, 16u);
    EXPECT_EQ(descs[0].descriptorRanges[8].type, Kind::SAMPLER);
    EXPECT_EQ(descs[0].descriptorRanges[8].immutableSampler, nullptr);
    ASSERT_EQ(descs[1].descriptorRangesCount, 1u);
    EXPECT_EQ(descs[1].descriptorRanges[0].type, Kind::BYTE_ADDRESS_BUFFER);
}

}  // namespace
}  // namespace Lumora
