// The shader library's pipelines across multisampling changes, on lavapipe.

#include "lumora/shader_library.hpp"

#include <gtest/gtest.h>

#include "lavapipe_fixture.hpp"

namespace Lumora {
namespace {

class ShaderLibraryTest : public tessel::test_support::LavapipeTest {
protected:
    void setupWith(std::uint32_t sampleCount) {
        tessel::RenderMultisampling multisampling;
        multisampling.sampleCount = sampleCount;
        library->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling);
    }
    void TearDown() override {
        library.reset();
        LavapipeTest::TearDown();
    }

    std::unique_ptr<ShaderLibrary> library = std::make_unique<ShaderLibrary>(0, false);
};

TEST_F(ShaderLibraryTest, MultisampledVariantsExistOnlyForTheirSampleCounts) {
    library->setupCommonShaders(renderInterface.get(), device.get());
    for (const PipelineRecord* record : {&library->boxFilter, &library->textureDecode, &library->textureCopy,
                                         &library->videoInterfaceLinear, &library->videoInterfaceNearest,
                                         &library->videoInterfacePixelScaling}) {
        EXPECT_NE(record->pipeline, nullptr);
        EXPECT_NE(record->pipelineLayout, nullptr);
    }
    setupWith(1);
    EXPECT_NE(library->copyColorToDepth.pipeline, nullptr);
    EXPECT_NE(library->copyDepthToColor.pipeline, nullptr);
    EXPECT_EQ(library->copyColorToDepthMS.pipeline, nullptr);
    EXPECT_EQ(library->copyDepthToColorMS.pipeline, nullptr);
    EXPECT_NE(library->copyColorToDepthMS.pipelineLayout, nullptr) << "the layouts are made for every count";
    EXPECT_EQ(library->msaaResolve.pipeline, nullptr);
    EXPECT_EQ(library->msaaResolve.pipelineLayout, nullptr);

    setupWith(4);
    const tessel::RenderPipeline* resolve = library->msaaResolve.pipeline.get();
    const tessel::RenderPipeline* colorToDepth = library->copyColorToDepthMS.pipeline.get();
    EXPECT_NE(resolve, nullptr);
    EXPECT_NE(colorToDepth, nullptr);
    EXPECT_NE(library->copyDepthToColorMS.pipeline, nullptr);

    setupWith(1);
    EXPECT_EQ(library->msaaResolve.pipeline.get(), resolve) << "a count without builds keeps the earlier ones";
    EXPECT_EQ(library->copyColorToDepthMS.pipeline.get(), colorToDepth);
}

TEST_F(ShaderLibraryTest, HighPrecisionColourBuildsItsPipelines) {
    library = std::make_unique<ShaderLibrary>(1, false);
    library->setupCommonShaders(renderInterface.get(), device.get());
    setupWith(4);
    EXPECT_NE(library->boxFilter.pipeline, nullptr);
    EXPECT_NE(library->msaaResolve.pipeline, nullptr);
}

}  // namespace
}  // namespace Lumora
