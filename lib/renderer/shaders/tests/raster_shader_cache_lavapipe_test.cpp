// The raster shader cache on lavapipe: descriptions submitted once, built in the background
// into specialised pipelines, dropped and forgotten, and a description whose build fails
// left to the ubershader set while the next one still builds.

#include "lumora/raster_shader_cache.hpp"

#include <gtest/gtest.h>

#include "lumora/app/device_workarounds.hpp"
#include "lumora/shader_compiler.hpp"
#include "module_files.hpp"
#include "shader_pass_fixture.hpp"

namespace Lumora {
namespace {

using namespace tessel;

constexpr std::uint32_t noFlatColour = 1u << 3;

// Two RDP states: a shaded one-cycle draw with depth, and a textured two-cycle one.
constexpr ShaderDescription shadedState{0xFFFFFFFF, 0xFFFE793C, 0x00550038, 0, noFlatColour};
constexpr ShaderDescription texturedState{0x00121824, 0xFF33FFFF, 0x0C184240, 1u << 20, (1u << 17) | noFlatColour};
// Needs the pixel program with the flat colour (slot 8).
constexpr ShaderDescription flatState{0xFFFFFFFF, 0xFFFE793C, 0x00550038, 0, 0};

class RasterShaderCacheTest : public Testing::ShaderPassTest {
protected:
    std::unique_ptr<RasterShaderCache> makeCache(std::uint32_t threads) {
        auto cache = std::make_unique<RasterShaderCache>(threads, 1);
        cache->setupUber(device.get(), RenderShaderFormat::SPIRV, *library, RenderMultisampling{});
        cache->uber->waitForPipelineCreation();
        return cache;
    }
};

TEST_F(RasterShaderCacheTest, BuildsEachSubmittedDescriptionOnceUntilReset) {
    auto cache = makeCache(2);
    EXPECT_EQ(cache->getGPUShader(shadedState), nullptr);
    // Submitted twice before it is built (or while it is): built once. Whether the build has
    // finished by a lookup right after the submission depends on the threads' timing, so the
    // lookup waits for the queue.
    cache->submit(shadedState);
    cache->submit(shadedState);
    cache->waitUntilIdle();
    ASSERT_EQ(cache->shaderCount(), 1u);
    const std::shared_ptr<RasterShader> built = cache->getGPUShader(shadedState);
    ASSERT_NE(built, nullptr);
    ASSERT_NE(built->pipeline, nullptr);
    EXPECT_EQ(built->description.omL, shadedState.omL);

    // Submitted again after it was built: nothing is queued, the same shader stays.
    cache->submit(shadedState);
    cache->waitUntilIdle();
    EXPECT_EQ(cache->getGPUShader(shadedState), built);

    cache->resetQueue();
    EXPECT_EQ(cache->shaderCount(), 0u);
    EXPECT_EQ(cache->getGPUShader(shadedState), nullptr);
    cache->submit(shadedState);
    cache->waitUntilIdle();
    const std::shared_ptr<RasterShader> rebuilt = cache->getGPUShader(shadedState);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, built);
}

TEST_F(RasterShaderCacheTest, APendingDescriptionDroppedWithoutResetIsNeverBuilt) {
    auto cache = makeCache(1);
    cache->submit(texturedState);
    cache->submit(shadedState);
    // The one thread is still on the first description, if it took it at all.
    cache->destroyShaders();
    cache->submit(shadedState);
    cache->waitUntilIdle();
    EXPECT_EQ(cache->getGPUShader(shadedState), nullptr);
    EXPECT_LE(cache->shaderCount(), 1u);

    cache->resetQueue();
    cache->submit(shadedState);
    cache->waitUntilIdle();
    EXPECT_NE(cache->getGPUShader(shadedState), nullptr);
}

TEST(RasterShaderCache, DestroyShadersReturnsAtOnceWhenIdleAndThreadCountsFollowTheHardware) {
    for (const std::uint32_t hardwareThreads : {1u, 16u}) {
        const RendererThreadCounts counts = rendererThreadCounts(hardwareThreads);
        RasterShaderCache cache(counts.specialization, counts.ubershader);
        cache.destroyShaders();
        EXPECT_EQ(cache.shaderCount(), 0u);
        EXPECT_EQ(cache.specializationThreadCount(), hardwareThreads == 1 ? 1u : 8u);
        // Each ubershader set is asked for that many and starts at most eight.
        EXPECT_EQ(cache.ubershaderThreadCount(), hardwareThreads == 1 ? 1u : 14u);
    }
}

TEST_F(RasterShaderCacheTest, AFailedDescriptionStoresNothingAndTheNextStillBuilds) {
    auto cache = makeCache(1);
    // The flat-colour pixel program is replaced by one whose constant 0 takes two words.
    const std::vector<std::uint32_t> wide = Testing::loadModule("wide_state_constant");
    ASSERT_TRUE(cache->spirvPrograms[8].parse(wide.data(), wide.size() * 4));

    testing::internal::CaptureStderr();
    cache->submit(flatState);
    cache->submit(shadedState);
    cache->waitUntilIdle();
    const std::string messages = testing::internal::GetCapturedStderr();

    EXPECT_EQ(cache->getGPUShader(flatState), nullptr);
    EXPECT_NE(cache->getGPUShader(shadedState), nullptr);
    EXPECT_EQ(cache->shaderCount(), 1u);
    // Its draws keep the ubershader set.
    EXPECT_NE(cache->getUber()->getPipeline(true, true, false), nullptr);
    EXPECT_NE(messages.find("Value count for specialization constant 0"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Raster shader ccL 0xFFFFFFFF ccH 0xFFFE793C omL 0x00550038 omH 0x00000000 flags "
                            "0x00000000 not built"),
              std::string::npos)
        << messages;
    EXPECT_EQ(messages.find("flags 0x00000008 not built"), std::string::npos) << messages;
}

TEST_F(RasterShaderCacheTest, TheDxilPathCompilesItsEntryPointsAndReportsDxilUnavailable) {
    const ShaderCompiler compiler;
    const RasterPrograms programs;
    testing::internal::CaptureStderr();
    const RasterShader shader(device.get(), shadedState, nullptr, RenderShaderFormat::DXIL, RenderMultisampling{},
                              compiler, programs);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shader.pipeline, nullptr);
    EXPECT_NE(messages.find("DXIL shaders cannot be compiled on this platform"), std::string::npos) << messages;
    EXPECT_NE(messages.find("flags 0x00000008 not built: its entry points were not compiled"), std::string::npos)
        << messages;
}

}  // namespace
}  // namespace Lumora
