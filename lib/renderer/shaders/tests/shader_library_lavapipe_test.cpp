// The shader library on lavapipe: every pipeline and layout after set-up, their push-constant
// ranges and set counts, the multisampled variants across sample-count changes, and the
// targets of high-precision colour.

#include "lumora/shader_library.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "lumora/descriptor_sets.hpp"
#include "lumora/embedded_shaders.hpp"
#include "shader_pass_fixture.hpp"
#include "vulkan_pipeline.hpp"
#include "vulkan_pipeline_layout.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// Tells which set-up step builds a record. COMMON comes from setupCommonShaders and MULTISAMPLING
// from setupMultisamplingShaders at any sample count. MULTISAMPLED_INPUT comes from
// setupMultisamplingShaders only at counts that have multisampled modules, which 1 does not.
enum class MadeBy { COMMON, MULTISAMPLING, MULTISAMPLED_INPUT };

// One row of the expectation table. record is a pointer to member, so the same row reads that
// record from whichever ShaderLibrary a test made.
struct Expected {
    const char* name;
    PipelineRecord ShaderLibrary::*record;
    MadeBy madeBy;
    // Bytes of the single push-constant range, or 0 when the layout must have none.
    std::uint32_t pushConstantSize;
    RenderShaderStageFlags stage;
    // Number of descriptor set layouts the pipeline layout must hold.
    std::size_t setCount;
};

// Short forms for the table; stage also chooses between the compute and the fragment flag when a
// range is checked.
constexpr RenderShaderStageFlags CS = RenderShaderStageFlag::COMPUTE;
constexpr RenderShaderStageFlags PS = RenderShaderStageFlag::PIXEL;
constexpr MadeBy COMMON = MadeBy::COMMON, MULTI = MadeBy::MULTISAMPLING, MS_INPUT = MadeBy::MULTISAMPLED_INPUT;

// Every record of the library with its push-constant block size and descriptor sets.
const Expected everyRecord[] = {
    {"bicubicScaling", &ShaderLibrary::bicubicScaling, COMMON, 16, CS, 1},
    {"boxFilter", &ShaderLibrary::boxFilter, COMMON, 24, CS, 1},
    {"compose", &ShaderLibrary::compose, COMMON, 0, PS, 1},
    {"visualization", &ShaderLibrary::visualization, MULTI, 0, PS, 4},
    {"fbChangesClearCount", &ShaderLibrary::fbChangesClearCount, COMMON, 0, CS, 1},
    {"fbChangesDrawColor", &ShaderLibrary::fbChangesDrawColor, MULTI, 8, PS, 1},
    {"fbChangesDrawDepth", &ShaderLibrary::fbChangesDrawDepth, MULTI, 8, PS, 1},
    {"fbChangesCompare", &ShaderLibrary::fbChangesCompare, COMMON, 36, CS, 2},
    {"fbChangesNew", &ShaderLibrary::fbChangesNew, COMMON, 36, CS, 2},
    {"fbReinterpret", &ShaderLibrary::fbReinterpret, COMMON, 52, CS, 1},
    {"fbReadColor", &ShaderLibrary::fbReadColor, COMMON, 36, CS, 2},
    {"fbReadDepth", &ShaderLibrary::fbReadDepth, COMMON, 36, CS, 2},
    {"fbReadDepthMS", &ShaderLibrary::fbReadDepthMS, COMMON, 36, CS, 2},
    {"textureProcess", &ShaderLibrary::textureProcess, COMMON, 16, CS, 1},
    {"histogramAverage", &ShaderLibrary::histogramAverage, COMMON, 20, CS, 1},
    {"histogramClear", &ShaderLibrary::histogramClear, COMMON, 0, CS, 1},
    {"histogramSet", &ShaderLibrary::histogramSet, COMMON, 4, CS, 1},
    {"idle", &ShaderLibrary::idle, COMMON, 0, CS, 0},
    {"luminanceHistogram", &ShaderLibrary::luminanceHistogram, COMMON, 16, CS, 1},
    {"postProcess", &ShaderLibrary::postProcess, MULTI, 0, PS, 1},
    {"rspModify", &ShaderLibrary::rspModify, COMMON, 4, CS, 1},
    {"rspProcess", &ShaderLibrary::rspProcess, COMMON, 16, CS, 1},
    {"rspSmoothNormal", &ShaderLibrary::rspSmoothNormal, COMMON, 8, CS, 1},
    {"rspVertexTestZ", &ShaderLibrary::rspVertexTestZ, MULTI, 24, CS, 2},
    {"rspVertexTestZMS", &ShaderLibrary::rspVertexTestZMS, MULTI, 24, CS, 2},
    {"rspWorld", &ShaderLibrary::rspWorld, COMMON, 16, CS, 1},
    {"copyColorToDepth", &ShaderLibrary::copyColorToDepth, MULTI, 4, PS, 1},
    {"copyDepthToColor", &ShaderLibrary::copyDepthToColor, MULTI, 4, PS, 1},
    {"copyColorToDepthMS", &ShaderLibrary::copyColorToDepthMS, MS_INPUT, 4, PS, 1},
    {"copyDepthToColorMS", &ShaderLibrary::copyDepthToColorMS, MS_INPUT, 4, PS, 1},
    {"textureDecode", &ShaderLibrary::textureDecode, COMMON, 32, CS, 1},
    {"textureCopy", &ShaderLibrary::textureCopy, COMMON, 16, PS, 1},
    {"msaaResolve", &ShaderLibrary::msaaResolve, MS_INPUT, 16, PS, 1},
    {"videoInterfaceLinear", &ShaderLibrary::videoInterfaceLinear, COMMON, 20, PS, 1},
    {"videoInterfaceNearest", &ShaderLibrary::videoInterfaceNearest, COMMON, 20, PS, 1},
    {"videoInterfacePixelScaling", &ShaderLibrary::videoInterfacePixelScaling, COMMON, 20, PS, 1},
};

// Builds on ShaderPassTest, which supplies renderInterface, device, library, validation and the
// texture and draw helpers used below.
class ShaderLibraryTest : public Testing::ShaderPassTest {
protected:
    // The fixture's own library is replaced where a test needs another set-up.
    void SetUp() override {
        DrawTest::SetUp();
    }

    // Runs the multisampling set-up on the current library with only the sample count set. Every
    // test calls setupCommonShaders on that library first.
    void setupWith(std::uint32_t sampleCount) {
        RenderMultisampling multisampling;
        multisampling.sampleCount = sampleCount;
        library->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling);
    }

    // Checks that the record holds a native pipeline and the layout of the tables.
    static void expectMade(const ShaderLibrary& made, const Expected& e) {
        // The trace names the record, since all rows are checked in one loop.
        SCOPED_TRACE(e.name);
        const PipelineRecord& record = made.*e.record;
        // A failed ASSERT leaves only this helper, so the caller's loop goes on to the next
        // record.
        ASSERT_NE(record.pipeline, nullptr);
        ASSERT_NE(record.pipelineLayout, nullptr);
        // Besides the wrappers existing, the Vulkan pipeline inside must be a real handle.
        EXPECT_NE(static_cast<const VulkanPipeline&>(*record.pipeline).pipeline(), VK_NULL_HANDLE);
        const auto& layout = static_cast<const VulkanPipelineLayout&>(*record.pipelineLayout);
        EXPECT_EQ(layout.setLayouts().size(), e.setCount);
        // A size of 0 expects no push-constant range at all, and stage flags are then not checked.
        if (e.pushConstantSize == 0) {
            EXPECT_TRUE(layout.pushConstantRanges().empty());
            return;
        }
        // Otherwise the layout holds exactly one range at offset 0, visible to the compute stage
        // for CS rows and to the fragment stage for PS rows.
        ASSERT_EQ(layout.pushConstantRanges().size(), 1u);
        const VkPushConstantRange& range = layout.pushConstantRanges()[0];
        EXPECT_EQ(range.offset, 0u);
        EXPECT_EQ(range.size, e.pushConstantSize);
        EXPECT_EQ(range.stageFlags, e.stage == CS ? VkShaderStageFlags{VK_SHADER_STAGE_COMPUTE_BIT}
                                                  : VkShaderStageFlags{VK_SHADER_STAGE_FRAGMENT_BIT});
    }
};

TEST_F(ShaderLibraryTest, PushConstantBlocksHaveTheirDeclaredSizes) {
    // The C++ block sizes must equal the range sizes in the table. For instance, FbCommonCB's 36
    // bytes match fbChangesCompare, fbChangesNew, fbReadColor, fbReadDepth and fbReadDepthMS.
    EXPECT_EQ(sizeof(BicubicCB), 16u);
    EXPECT_EQ(sizeof(FbCommonCB), 36u);
    EXPECT_EQ(sizeof(FbReinterpretCB), 52u);
    EXPECT_EQ(sizeof(HistogramAverageCB), 20u);
    EXPECT_EQ(sizeof(RSPVertexTestZCB), 24u);
    EXPECT_EQ(sizeof(TextureCB), 16u);
    EXPECT_EQ(sizeof(LuminanceHistogramCB), 16u);
}

TEST_F(ShaderLibraryTest, SetupMakesEveryPipelineOfTheTablesForOneAndFourSamples) {
    // Each count starts from a fresh library, so the 4-sample pass sees nothing built by the
    // 1-sample pass.
    for (const std::uint32_t samples : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << samples << " samples");
        library = std::make_unique<ShaderLibrary>(0, false);
        library->setupCommonShaders(renderInterface.get(), device.get());
        // Before the multisampling set-up only COMMON rows are built; every other record still has
        // a null pipeline.
        for (const Expected& e : everyRecord) {
            const PipelineRecord& record = (*library).*e.record;
            if (e.madeBy == COMMON) {
                expectMade(*library, e);
            } else {
                EXPECT_EQ(record.pipeline, nullptr) << e.name << " waits for the multisampling";
            }
        }
        setupWith(samples);
        for (const Expected& e : everyRecord) {
            // After it, every row is built except MULTISAMPLED_INPUT rows at 1 sample, which stay
            // null.
            if (e.madeBy != MS_INPUT || samples != 1) {
                expectMade(*library, e);
                continue;
            }
            EXPECT_EQ(((*library).*e.record).pipeline, nullptr) << e.name << " has no 1-sample build";
        }
        // msaaResolve gets a layout only when it is built, so its layout is null exactly at 1
        // sample.
        EXPECT_EQ(library->msaaResolve.pipelineLayout == nullptr, samples == 1);
        // Both sampler sets are filled by the set-up; two of their entries are checked.
        for (const SamplerSet* samplers : {&library->linearSamplers, &library->nearestSamplers}) {
            EXPECT_NE(samplers->wrapWrap, nullptr);
            EXPECT_NE(samplers->borderBorder, nullptr);
        }
    }
    // Every pixel stage takes what its vertex stage writes: no output goes unread.
    EXPECT_EQ(validation.warnings(), std::vector<std::string>{});
}

// A 4-sample set-up followed by a 1-sample one. The MULTISAMPLED_INPUT pipelines have no 1-sample
// modules, so the 4-sample ones remain, while their layouts and the MULTISAMPLING pipeline
// rspVertexTestZMS are made again.
TEST_F(ShaderLibraryTest, FourThenOneSampleKeepsTheFourSampleBuilds) {
    library = std::make_unique<ShaderLibrary>(0, false);
    library->setupCommonShaders(renderInterface.get(), device.get());
    setupWith(4);
    // Raw pointers are kept so each object's identity can be compared after the second set-up.
    const RenderPipeline* resolve = library->msaaResolve.pipeline.get();
    const RenderPipeline* colorToDepth = library->copyColorToDepthMS.pipeline.get();
    const RenderPipelineLayout* depthToColorLayout = library->copyDepthToColorMS.pipelineLayout.get();
    const RenderPipeline* depthTest = library->rspVertexTestZMS.pipeline.get();
    setupWith(1);
    EXPECT_EQ(library->msaaResolve.pipeline.get(), resolve) << "a count without builds keeps the earlier ones";
    EXPECT_EQ(library->copyColorToDepthMS.pipeline.get(), colorToDepth);
    EXPECT_NE(library->copyDepthToColorMS.pipelineLayout.get(), depthToColorLayout) << "the layouts are remade";
    // rspVertexTestZMS is rebuilt as a new, non-null object.
    EXPECT_NE(library->rspVertexTestZMS.pipeline.get(), depthTest);
    EXPECT_NE(library->rspVertexTestZMS.pipeline, nullptr);
}

TEST_F(ShaderLibraryTest, MultisampledInputBuildsFollowTheSampleCount) {
    // Checks that the modules chosen for a count are the embedded arrays themselves; comparing
    // data() pointers tests identity, not equal contents.
    const auto expectBuilds = [](std::uint32_t samples, std::span<const std::uint32_t> resolve,
                                 std::span<const std::uint32_t> colorToDepth,
                                 std::span<const std::uint32_t> depthToColor) {
        SCOPED_TRACE(testing::Message() << samples << " samples");
        const auto modules = multisampledModulesFor(samples);
        ASSERT_TRUE(modules.has_value());
        EXPECT_EQ(modules->msaaResolve.data(), resolve.data());
        EXPECT_EQ(modules->copyColorToDepth.data(), colorToDepth.data());
        EXPECT_EQ(modules->copyDepthToColor.data(), depthToColor.data());
    };
    expectBuilds(2, EmbeddedShaders::MsaaResolve2PS, EmbeddedShaders::CopyColorToDepthMS2PS,
                 EmbeddedShaders::CopyDepthToColorMS2PS);
    expectBuilds(4, EmbeddedShaders::MsaaResolve4PS, EmbeddedShaders::CopyColorToDepthMS4PS,
                 EmbeddedShaders::CopyDepthToColorMS4PS);
    expectBuilds(8, EmbeddedShaders::MsaaResolve8PS, EmbeddedShaders::CopyColorToDepthMS8PS,
                 EmbeddedShaders::CopyDepthToColorMS8PS);
    // Only 2, 4 and 8 have modules; 0, 1, 3 and 16 give an empty optional.
    for (const std::uint32_t samples : {0u, 1u, 3u, 16u}) EXPECT_FALSE(multisampledModulesFor(samples)) << samples;
}

// Pins the member order of ShaderLibrary: each MS copy record lies exactly two PipelineRecord
// sizes after its single-sample record, measured in bytes between the members' addresses.
TEST_F(ShaderLibraryTest, MultisampledCopiesSitTwoRecordsAfterTheirSingleSampleOnes) {
    const ShaderLibrary made(0, false);
    const auto* base = reinterpret_cast<const char*>(&made.copyColorToDepth);
    EXPECT_EQ(reinterpret_cast<const char*>(&made.copyColorToDepthMS) - base,
              static_cast<std::ptrdiff_t>(2 * sizeof(PipelineRecord)));
    EXPECT_EQ(reinterpret_cast<const char*>(&made.copyDepthToColorMS) - reinterpret_cast<const char*>(&made.copyDepthToColor),
              static_cast<std::ptrdiff_t>(2 * sizeof(PipelineRecord)));
}

// After only the common set-up, visualization, a MULTISAMPLING record, has no layout. reset then
// runs the destructor on a library whose multisampling records were never built.
TEST_F(ShaderLibraryTest, ALibraryWithoutMultisamplingSetupIsDestroyedCleanly) {
    library = std::make_unique<ShaderLibrary>(0, false);
    library->setupCommonShaders(renderInterface.get(), device.get());
    EXPECT_EQ(library->visualization.pipelineLayout, nullptr);
    library.reset();
}

TEST_F(ShaderLibraryTest, HighPrecisionColourTargetsAllButComposeAndVideoInterface) {
    // Made with 1 as the first argument, which the last check reads back as usesHDR.
    library = std::make_unique<ShaderLibrary>(1, false);
    library->setupCommonShaders(renderInterface.get(), device.get());
    setupWith(1);
    // A pipeline drawn into a target of another format fails validation; these draws are
    // checked by it.
    const std::vector<tessel::test_support::Rgba> pixels(4, {10, 20, 30, 255});
    // A 2x2 input of one 8-bit colour, (10, 20, 30, 255), feeds all three passes.
    auto input = rgbaInput(2, 2, pixels);
    RenderTargetCopyDescriptorSet copySet(device.get());
    copySet.descriptorSet->setTexture(copySet.gInput, input.get(), RenderTextureLayout::SHADER_READ);
    // textureCopy draws into a 16-bit unsigned-normalized target, the high-precision format.
    auto highPrecision = texture2D(2, 2, RenderFormat::R16G16B16A16_UNORM, RenderTextureFlag::RENDER_TARGET);
    auto copyTarget = framebufferOf(*highPrecision, nullptr);
    const TextureCopyCB copy{{0, 0}, {1, 1}};
    ComposeDescriptorSet composeSet(library.get(), device.get());
    // Every compose input slot is bound to the same 2x2 input.
    for (const std::uint32_t slot : {composeSet.texture1, composeSet.gDiffuse, composeSet.gDirectLight,
                                     composeSet.gIndirectLight, composeSet.gReflection, composeSet.gRefraction,
                                     composeSet.gTransparent}) {
        composeSet.descriptorSet->setTexture(slot, input.get(), RenderTextureLayout::SHADER_READ);
    }
    // compose draws into a 32-bit float target, not into the 16-bit one.
    auto fullFloat = texture2D(2, 2, RenderFormat::R32G32B32A32_FLOAT, RenderTextureFlag::RENDER_TARGET);
    auto composeTarget = framebufferOf(*fullFloat, nullptr);
    VideoInterfaceDescriptorSet viSet(library->linearSamplers.borderBorder.get(), device.get());
    viSet.descriptorSet->setTexture(viSet.gInput, input.get(), RenderTextureLayout::SHADER_READ);
    // The video-interface pass draws into a texture of the device's swap-chain format.
    auto swapChainImage =
        texture2D(2, 2, device->getCapabilities().swapChainFormat, RenderTextureFlag::RENDER_TARGET);
    auto viTarget = framebufferOf(*swapChainImage, nullptr);
    const VideoInterfaceCB vi{{2, 2}, {2, 2}, 1.0f};
    // toTargets is applied to all three textures before any draw. Each pass then draws full screen
    // into its own framebuffer, all within one run.
    run([&](RenderCommandList& commands) {
        toTargets(commands, *highPrecision, nullptr);
        toTargets(commands, *fullFloat, nullptr);
        toTargets(commands, *swapChainImage, nullptr);
        drawFullScreen(commands, *copyTarget, library->textureCopy, copySet.descriptorSet.get(), &copy);
        drawFullScreen(commands, *composeTarget, library->compose, composeSet.descriptorSet.get(), nullptr);
        drawFullScreen(commands, *viTarget, library->videoInterfaceLinear, viSet.descriptorSet.get(), &vi);
    });
    // Reads back the copy target as four 16-bit channels per texel.
    const auto copied = readTexels<std::array<std::uint16_t, 4>>(*highPrecision, 2, 2);
    // An 8-bit value v becomes v × 257 in 16-bit unorm, so 10 reads back as 2570 and 255 as 65535:
    // the copy kept the colour exactly.
    EXPECT_EQ(copied[0], (std::array<std::uint16_t, 4>{10 * 257, 20 * 257, 30 * 257, 65535}));
    EXPECT_EQ(library->usesHDR, 1u);
}

}  // namespace
}  // namespace Lumora
