// Draws, dispatches, clears, copies and resolves on lavapipe, read back into buffers.

#include <gtest/gtest.h>

#include <volk.h>

#include <utility>

#include "test_shaders.hpp"
#include "vulkan_device.hpp"
#include "vulkan_draw_fixture.hpp"
#include "vulkan_query_pool.hpp"

namespace tessel::test_support {
namespace {

// Rgba holds one R8G8B8A8 pixel as four bytes, the form readPixels returns.
constexpr Rgba red{255, 0, 0, 255};
constexpr Rgba green{0, 255, 0, 255};
constexpr Rgba blue{0, 0, 255, 255};
constexpr Rgba black{0, 0, 0, 255};

// Passes the named SPIR-V word array with its size in bytes.
#define SHADER(words, entry) shader(shaders::words, sizeof(shaders::words), entry)

// Adds pipeline builders and draw helpers on top of DrawTest. pipeline and layout are fixture
// members that each test sets, and run takes a lambda that records the commands.
class DrawLavapipeTest : public DrawTest {
public:
    // The cases share one device: creating it under the validation layer costs more than most
    // of their draws.
    static void SetUpTestSuite() { shareDeviceInSuite(); }
    static void TearDownTestSuite() { releaseSharedDevice(); }

protected:
    // A pipeline that fills the whole target with the colour pushed to the pixel stage.
    void makeFullScreenPipeline() {
        // 16 bytes of push constants: the four floats of the colour drawFullScreen pushes.
        const RenderPushConstantRange range{0, 0, 0, 16, RenderShaderStageFlag::PIXEL};
        RenderPipelineLayoutDesc layoutDesc;
        layoutDesc.pushConstantRanges = &range;
        layoutDesc.pushConstantRangesCount = 1;
        makePipeline(layoutDesc, SHADER(fullscreenTriangleVert, "main"), SHADER(pushColorFrag, "main"));
    }

    // A pipeline that draws position (slot 0) and colour (slot 1) vertices.
    void makeVertexColorPipeline(std::uint32_t sampleCount = 1) {
        // sampleCount must match the target drawn into, as in the four-sample resolve test.
        makePipeline({}, SHADER(vertexColorVert, "main"), SHADER(vertexColorFrag, "main"), sampleCount,
                     &vertexColorInput);
    }

    // Binds the vertex-colour pipeline and vertex buffers of `vertexCount` vertices.
    void bindVertices(RenderCommandList& commands, const RenderFramebuffer& framebuffer, RenderBuffer& positions,
                      RenderBuffer& colors, std::uint32_t vertexCount) {
        commands.setFramebuffer(&framebuffer);
        commands.setPipeline(pipeline.get());
        commands.setGraphicsPipelineLayout(layout.get());
        // View sizes follow the slot strides: 8 bytes of two floats per position and 16 bytes of
        // four floats per colour, so 5 vertices give 40 and 80 bytes.
        const RenderVertexBufferView views[] = {{{&positions, 0}, 8 * vertexCount}, {{&colors, 0}, 16 * vertexCount}};
        commands.setVertexBuffers(0, views, 2, vertexSlots);
        setWholeTarget(commands, framebuffer);
    }

    void setWholeTarget(RenderCommandList& commands, const RenderFramebuffer& framebuffer) {
        const RenderViewport viewport{
            0, 0, static_cast<float>(framebuffer.getWidth()), static_cast<float>(framebuffer.getHeight()), 0, 1};
        commands.setViewports(&viewport, 1);
        const RenderRect scissor{0, 0, static_cast<std::int32_t>(framebuffer.getWidth()),
                                 static_cast<std::int32_t>(framebuffer.getHeight())};
        commands.setScissors(&scissor, 1);
    }

    // Repeats one colour per vertex as four floats, each byte scaled to 0..1, so 255 becomes 1.0.
    std::unique_ptr<RenderBuffer> colorsOf(std::size_t vertexCount, const Rgba& color) {
        std::vector<float> colors;
        for (std::size_t i = 0; i < vertexCount; ++i) {
            for (std::uint8_t channel : color) colors.push_back(channel / 255.0f);
        }
        return uploadBuffer(colors, RenderBufferFlag::VERTEX);
    }

    // Strides of 8 and 16 bytes match the R32G32 and R32G32B32A32 float elements below.
    static constexpr RenderInputSlot vertexSlots[] = {{0, 8, RenderInputSlotClassification::PER_VERTEX_DATA},
                                                      {1, 16, RenderInputSlotClassification::PER_VERTEX_DATA}};
    static constexpr RenderInputElement vertexElements[] = {{"POSITION", 0, 0, RenderFormat::R32G32_FLOAT, 0, 0},
                                                            {"COLOR", 0, 1, RenderFormat::R32G32B32A32_FLOAT, 1, 0}};
    static constexpr VertexInput vertexColorInput{vertexSlots, 2, vertexElements, 2};

    // No vertex buffer is bound and three vertices are drawn, so the positions come from the
    // vertex shader. The scissor reaches far past the target on every side, and the 1280x720 test
    // expects it to end up clamped to the target.
    void drawFullScreen(RenderCommandList& commands, const RenderFramebuffer& framebuffer, const float color[4]) {
        commands.setFramebuffer(&framebuffer);
        commands.setPipeline(pipeline.get());
        commands.setGraphicsPipelineLayout(layout.get());
        commands.setGraphicsPushConstants(0, color);
        const RenderViewport viewport{
            0, 0, static_cast<float>(framebuffer.getWidth()), static_cast<float>(framebuffer.getHeight()), 0, 1};
        commands.setViewports(&viewport, 1);
        const RenderRect scissor{-10, -10, 5000, 5000};
        commands.setScissors(&scissor, 1);
        commands.drawInstanced(3, 1, 0, 0);
    }

    // A single-mip RGBA8 render target; passing 4 makes a multisampled one.
    std::unique_ptr<RenderTexture> renderTarget(std::uint32_t width, std::uint32_t height,
                                                std::uint32_t sampleCount = 1) {
        return device->createTexture(textureDescOf(width, height, RenderFormat::R8G8B8A8_UNORM,
                                                   RenderTextureFlag::RENDER_TARGET, 1, sampleCount));
    }
};

// All 1280 x 720 = 921600 pixels must be green, so any pixel the clamped scissor left out would
// show.
TEST_F(DrawLavapipeTest, FullScreenTriangleWithAClampedScissorFillsA1280x720Target) {
    makeFullScreenPipeline();
    auto target = renderTarget(1280, 720);
    auto framebuffer = framebufferOf(*target);
    const float color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    run([&](RenderCommandList& commands) {
        moveTo(commands, *target, RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
        drawFullScreen(commands, *framebuffer, color);
    });
    const std::vector<Rgba> pixels = readPixels(*target);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), green), 1280 * 720);
}

// A vertex output that no pixel stage reads is a performance warning, not an error: the
// log keeps it apart and prints it, and the test still passes.
TEST_F(DrawLavapipeTest, UnreadVertexOutputIsLoggedAsAWarning) {
    const RenderPushConstantRange range{0, 0, 0, 16, RenderShaderStageFlag::PIXEL};
    RenderPipelineLayoutDesc layoutDesc;
    layoutDesc.pushConstantRanges = &range;
    layoutDesc.pushConstantRangesCount = 1;
    ::testing::internal::CaptureStderr();
    // The vertex stage writes a colour that pushColorFrag never reads; stderr is captured during
    // creation to check the printed warning.
    makePipeline(layoutDesc, SHADER(vertexColorVert, "main"), SHADER(pushColorFrag, "main"), 1, &vertexColorInput);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(pipeline, nullptr);
    const std::vector<std::string> warnings = validation.warnings();
    ASSERT_EQ(warnings.size(), 1u) << printed;
    EXPECT_NE(warnings[0].find("not consumed"), std::string::npos) << warnings[0];
    EXPECT_NE(printed.find("Validation warning: " + warnings[0]), std::string::npos) << printed;
    EXPECT_TRUE(validation.errors().empty());
}

// Rectangles are left, top, right, bottom, and are clamped to the 16 x 8 target.
TEST_F(DrawLavapipeTest, ClearsCoverTheTargetOrTheirClampedRectangles) {
    auto target = renderTarget(16, 8);
    auto framebuffer = framebufferOf(*target);
    run([&](RenderCommandList& commands) {
        moveTo(commands, *target, RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
        commands.setFramebuffer(framebuffer.get());
        commands.clearColor(0, {0, 0, 1, 1});
        // Traced: {-5,-5,4,3} clamps to x 0..3, y 0..2, and {10,2,10,6} has zero width.
        // {12,6,40,40} clamps to x 12..15, y 6..7, and {20,0,30,8} starts past the right edge. So
        // only two corners turn red.
        const RenderRect rects[] = {{-5, -5, 4, 3}, {10, 2, 10, 6}, {12, 6, 40, 40}, {20, 0, 30, 8}};
        commands.clearColor(0, {1, 0, 0, 1}, rects, 4);
        // Both lie wholly outside, one left of x 0 and one below y 8, so green must appear
        // nowhere.
        const RenderRect outside[] = {{-8, 0, -1, 8}, {0, 9, 16, 12}};
        commands.clearColor(0, {0, 1, 0, 1}, outside, 2);
    });
    const std::vector<Rgba> pixels = readPixels(*target);
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            const bool cleared = (x < 4 && y < 3) || (x >= 12 && y >= 6);
            EXPECT_EQ(pixels[y * 16 + x], cleared ? red : blue) << x << ", " << y;
        }
    }
}

TEST_F(DrawLavapipeTest, IndexedDrawReadsItsVertexBuffers) {
    makeVertexColorPipeline();
    // A quad over the left half of the target, after one unused leading vertex.
    const std::vector<float> positions = {9, 9, -1, -1, 0, -1, 0, 1, -1, 1};
    // Two triangles over quad corners 0..3, which the base vertex of 1 below shifts to vertices
    // 1..4, skipping the unused (9, 9).
    const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3};
    auto positionBuffer = uploadBuffer(positions, RenderBufferFlag::VERTEX);
    auto colorBuffer = colorsOf(5, red);
    auto indexBuffer = uploadBuffer(indices, RenderBufferFlag::INDEX);
    auto target = renderTarget(8, 8);
    auto framebuffer = framebufferOf(*target);
    run([&](RenderCommandList& commands) {
        moveTo(commands, *target, RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
        commands.setFramebuffer(framebuffer.get());
        commands.clearColor(0, {0, 0, 1, 1});
        bindVertices(commands, *framebuffer, *positionBuffer, *colorBuffer, 5);
        // 12 bytes is six 16-bit indices.
        const RenderIndexBufferView indexView{{indexBuffer.get(), 0}, 12, RenderFormat::R16_UINT};
        commands.setIndexBuffer(&indexView);
        commands.drawIndexedInstanced(6, 1, 0, 1, 0);
    });
    const std::vector<Rgba> pixels = readPixels(*target);
    for (std::uint32_t y = 0; y < 8; ++y) {
        // x from -1 to 0 in clip space covers columns 0..3 of the 8.
        for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(pixels[y * 8 + x], x < 4 ? red : blue) << x << ", " << y;
    }
}

TEST_F(DrawLavapipeTest, DescriptorSetFlatIndicesReachTheShaderBindings) {
    // Flat set indices run across the ranges in order: textures at 0 and 1, the sampler at 2, the
    // constant buffer at 3. These match the setTexture, setSampler and setBuffer calls below.
    const RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::TEXTURE, 2, 0},
                                            {RenderDescriptorRangeType::SAMPLER, 1, 1},
                                            {RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 2}};
    RenderDescriptorSetDesc setDesc;
    setDesc.descriptorRanges = ranges;
    setDesc.descriptorRangesCount = 3;
    RenderPipelineLayoutDesc layoutDesc;
    layoutDesc.descriptorSetDescs = &setDesc;
    layoutDesc.descriptorSetDescsCount = 1;
    makePipeline(layoutDesc, SHADER(fullscreenTriangleVert, "main"), SHADER(sampledTextureFrag, "main"));

    auto redTexture = device->createTexture(textureDescOf(2, 2, RenderFormat::R8G8B8A8_UNORM, 0));
    auto whiteTexture = device->createTexture(textureDescOf(2, 2, RenderFormat::R8G8B8A8_UNORM, 0));
    std::vector<std::uint8_t> redTexels;
    for (int i = 0; i < 4; ++i) redTexels.insert(redTexels.end(), red.begin(), red.end());
    upload(*redTexture, redTexels, 2, 2, 2);
    // 16 bytes of 255 make four white texels; the argument after the height is the row length in
    // texels, as in the BC1 test.
    upload(*whiteTexture, std::vector<std::uint8_t>(16, 255), 2, 2, 2);
    RenderSamplerDesc samplerDesc;
    samplerDesc.minFilter = samplerDesc.magFilter = RenderFilter::NEAREST;
    auto sampler = device->createSampler(samplerDesc);
    const float tint[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    auto tintBuffer = uploadBuffer(tint, sizeof(tint), RenderBufferFlag::CONSTANT);
    auto set = device->createDescriptorSet(setDesc);
    set->setTexture(0, redTexture.get(), RenderTextureLayout::SHADER_READ);
    set->setTexture(1, whiteTexture.get(), RenderTextureLayout::SHADER_READ);
    set->setSampler(2, sampler.get());
    set->setBuffer(3, tintBuffer.get());
    set->setTexture(1, nullptr, RenderTextureLayout::SHADER_READ);

    auto target = renderTarget(4, 4);
    auto framebuffer = framebufferOf(*target);
    run([&](RenderCommandList& commands) {
        // Both sampled textures move to SHADER_READ, the layout the set was given, and the target
        // moves to COLOR_WRITE before the draw.
        moveTo(commands, *redTexture, RenderTextureLayout::SHADER_READ, RenderBarrierStage::GRAPHICS);
        moveTo(commands, *whiteTexture, RenderTextureLayout::SHADER_READ, RenderBarrierStage::GRAPHICS);
        moveTo(commands, *target, RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
        commands.setFramebuffer(framebuffer.get());
        commands.setPipeline(pipeline.get());
        commands.setGraphicsPipelineLayout(layout.get());
        commands.setGraphicsDescriptorSet(set.get(), 0);
        setWholeTarget(commands, *framebuffer);
        commands.drawInstanced(3, 1, 0, 0);
    });
    // White sampled from textures[1], tinted green by the constant buffer.
    const std::vector<Rgba> pixels = readPixels(*target);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), green), 16);
}

// The pipeline takes its scale from specialization constant 0, set to 3, and its base from a
// 4-byte push constant. So entry i should read i * 3 + 100, for example 115 at i = 5.
TEST_F(DrawLavapipeTest, ComputeDispatchWritesAStorageBuffer) {
    const RenderDescriptorRange range{RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 0};
    RenderDescriptorSetDesc setDesc;
    setDesc.descriptorRanges = &range;
    setDesc.descriptorRangesCount = 1;
    const RenderPushConstantRange push{0, 0, 0, 4, RenderShaderStageFlag::COMPUTE};
    RenderPipelineLayoutDesc layoutDesc;
    layoutDesc.pushConstantRanges = &push;
    layoutDesc.pushConstantRangesCount = 1;
    layoutDesc.descriptorSetDescs = &setDesc;
    layoutDesc.descriptorSetDescsCount = 1;
    layout = device->createPipelineLayout(layoutDesc);
    auto computeShader = SHADER(fillBufferComp, "main");
    const RenderSpecConstant scale{0, 3};
    RenderComputePipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.computeShader = computeShader.get();
    desc.specConstants = &scale;
    desc.specConstantsCount = 1;
    pipeline = device->createComputePipeline(desc);

    constexpr std::uint32_t count = 128;
    auto values = device->createBuffer({count * 4, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE});
    auto readbackBuffer = device->createBuffer({count * 4, RenderHeapType::READBACK});
    auto set = device->createDescriptorSet(setDesc);
    set->setBuffer(0, values.get());
    const std::uint32_t base = 100;
    run([&](RenderCommandList& commands) {
        commands.setPipeline(pipeline.get());
        commands.setComputePipelineLayout(layout.get());
        commands.setComputeDescriptorSet(set.get(), 0);
        commands.setComputePushConstants(0, &base);
        // 128 / 64 = 2 groups; all 128 entries are checked, so each group writes 64 of them.
        commands.dispatch(count / 64, 1, 1);
        // The storage writes must be ordered before the copy reads them, or the readback could see
        // stale values; the second barrier follows the copy into the readback buffer before it is
        // mapped.
        const RenderBufferBarrier barrier{values.get(), RenderBufferAccess::READ};
        commands.barriers(RenderBarrierStage::COPY, &barrier, 1, nullptr, 0);
        commands.copyBuffer(readbackBuffer.get(), values.get());
        const RenderBufferBarrier hostRead{readbackBuffer.get(), RenderBufferAccess::READ};
        commands.barriers(RenderBarrierStage::COPY, &hostRead, 1, nullptr, 0);
    });
    const auto* results = static_cast<const std::uint32_t*>(readbackBuffer->map());
    for (std::uint32_t i = 0; i < count; ++i) EXPECT_EQ(results[i], i * 3 + 100) << i;
    readbackBuffer->unmap();
}

TEST_F(DrawLavapipeTest, BlockCompressedFootprintRoundsRowsToWholeBlocks) {
    // A 10 x 10 BC1 texture is 3 x 3 blocks of 8 bytes; the footprint's 10-texel rows are
    // read as rows of 12 texels, that is 3 blocks.
    auto texture = device->createTexture(textureDescOf(10, 10, RenderFormat::BC1_UNORM, 0));
    // Nine blocks of 8 bytes; the i * 7 + 1 pattern gives neighbouring bytes different values, so
    // a shifted or misplaced block changes the compared data.
    std::vector<std::uint8_t> blocks(9 * 8);
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<std::uint8_t>(i * 7 + 1);
    upload(*texture, blocks, 10, 10, 10);
    EXPECT_EQ(readback(*texture, 10, 10, 10, blocks.size()), blocks);
}

TEST_F(DrawLavapipeTest, CopyTextureCopiesEveryMipAtItsSize) {
    // Three mips of 8 x 4, 4 x 2 and 2 x 1, each filled with its own colour, so a level copied
    // into the wrong place would show.
    const RenderTextureDesc desc = textureDescOf(8, 4, RenderFormat::R8G8B8A8_UNORM, 0, 3);
    auto source = device->createTexture(desc);
    auto destination = device->createTexture(desc);
    const Rgba mipColors[] = {red, green, blue};
    for (std::uint32_t mip = 0; mip < 3; ++mip) {
        const std::uint32_t width = 8 >> mip;
        // The max keeps a height of at least 1; for these three mips 4 >> mip is 4, 2, 1 and never
        // reaches 0, nor does the width.
        const std::uint32_t height = std::max(4u >> mip, 1u);
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < width * height; ++i) {
            bytes.insert(bytes.end(), mipColors[mip].begin(), mipColors[mip].end());
        }
        upload(*source, bytes, width, height, width, mip);
    }
    run([&](RenderCommandList& commands) {
        moveTo(commands, *source, RenderTextureLayout::COPY_SOURCE);
        moveTo(commands, *destination, RenderTextureLayout::COPY_DEST);
        commands.copyTexture(destination.get(), source.get());
    });
    for (std::uint32_t mip = 0; mip < 3; ++mip) {
        const std::vector<Rgba> pixels = readPixels(*destination, mip);
        EXPECT_EQ(static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), mipColors[mip])), pixels.size())
            << "mip " << mip;
    }
}

TEST_F(DrawLavapipeTest, FourSampleTargetResolvesToTheAverageOfItsSamples) {
    // A triangle below the diagonal: pixels on the diagonal are covered by some of their
    // samples only and resolve between black and white.
    constexpr std::uint32_t size = 8;
    makeVertexColorPipeline(4);
    // Corners (-1,-1), (1,1), (-1,1): with Vulkan's y axis pointing down, this is the lower-left
    // half, where the row index exceeds the column.
    auto positions = uploadBuffer(std::vector<float>{-1, -1, 1, 1, -1, 1}, RenderBufferFlag::VERTEX);
    auto colors = colorsOf(3, Rgba{255, 255, 255, 255});
    auto multisampled = renderTarget(size, size, 4);
    auto resolved = renderTarget(size, size);
    auto framebuffer = framebufferOf(*multisampled);
    run([&](RenderCommandList& commands) {
        moveTo(commands, *multisampled, RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
        commands.setFramebuffer(framebuffer.get());
        commands.clearColor(0, {0, 0, 0, 1});
        bindVertices(commands, *framebuffer, *positions, *colors, 3);
        commands.drawInstanced(3, 1, 0, 0);
        moveTo(commands, *multisampled, RenderTextureLayout::RESOLVE_SOURCE);
        moveTo(commands, *resolved, RenderTextureLayout::RESOLVE_DEST);
        commands.resolveTexture(resolved.get(), multisampled.get());
    });
    const std::vector<Rgba> pixels = readPixels(*resolved);
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            // Only the red channel is checked, since white and black differ in it.
            const std::uint8_t value = pixels[y * size + x][0];
            if (x == y) {
                EXPECT_GT(value, 0) << x;
                EXPECT_LT(value, 255) << x;
            } else {
                EXPECT_EQ(value, y > x ? 255 : 0) << x << ", " << y;
            }
        }
    }
}

TEST_F(DrawLavapipeTest, TimestampsAroundADrawComeBackInTicksWithPeriodOne) {
    // A timestamp period of 1 means one tick is one nanosecond.
    ASSERT_EQ(static_cast<VulkanDevice&>(*device).physicalDeviceProperties().limits.timestampPeriod, 1.0f);
    makeFullScreenPipeline();
    auto target = renderTarget(64, 64);
    auto framebuffer = framebufferOf(*target);
    auto pool = device->createQueryPool(2);
    const float color[4] = {1, 0, 0, 1};
    run([&](RenderCommandList& commands) {
        // Queries must be reset before they are written; both slots are reset in the same command
        // list as the writes.
        commands.resetQueryPool(pool.get(), 0, 2);
        moveTo(commands, *target, RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
        commands.writeTimestamp(pool.get(), 0);
        drawFullScreen(commands, *framebuffer, color);
        commands.writeTimestamp(pool.get(), 1);
    });
    // queryResults fills the pool's own result array, which is compared against a direct read with
    // 64-bit results and an 8-byte stride.
    pool->queryResults();
    std::uint64_t ticks[2] = {};
    ASSERT_EQ(vkGetQueryPoolResults(static_cast<VulkanDevice&>(*device).device(),
                                    static_cast<VulkanQueryPool&>(*pool).queryPool(), 0, 2, sizeof(ticks), ticks, 8,
                                    VK_QUERY_RESULT_64_BIT),
              VK_SUCCESS);
    ASSERT_EQ(pool->getCount(), 2u);
    EXPECT_EQ(pool->getResults()[0], ticks[0]);
    EXPECT_EQ(pool->getResults()[1], ticks[1]);
    EXPECT_GT(ticks[0], 0u);
    EXPECT_GE(ticks[1], ticks[0]);
}

}  // namespace
}  // namespace tessel::test_support
