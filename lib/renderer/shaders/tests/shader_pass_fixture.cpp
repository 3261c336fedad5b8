/*
 * Gives each case of the suite a shader library and a set of texture, buffer and pass helpers on a
 * shared lavapipe device. The suite hooks share the device and keep one library between cases.
 * SetUp takes that library, or builds one with the common and four-sample multisampling shaders
 * when none is held. TearDown gives the library back only if it is still the one SetUp handed out.
 * The helpers create resources through `device`, fill them with `upload`, and record layout moves,
 * dispatches and full-screen draws inside `run`.
 */
#include "shader_pass_fixture.hpp"

#include <memory>
#include <utility>

#include "lumora/frame/render_target.hpp"

namespace Lumora::Testing {

using namespace tessel;

namespace {

// The suite's library while no case holds it.
std::unique_ptr<ShaderLibrary>& suiteLibrary() {
    // A function-local static, so the library outlives single cases; it stays empty until the
    // first TearDown hands one back.
    static std::unique_ptr<ShaderLibrary> library;
    return library;
}

}  // namespace

void ShaderPassTest::SetUpTestSuite() { shareDeviceInSuite(); }

void ShaderPassTest::TearDownTestSuite() {
    // The held library is destroyed before the shared device is released, so it goes while the
    // device it was built on still exists.
    suiteLibrary().reset();
    releaseSharedDevice();
}

void ShaderPassTest::SetUp() {
    DrawTest::SetUp();
    // After a fatal failure in the base SetUp the device may be unusable, so `library` is left
    // null and nothing is built.
    if (HasFatalFailure()) return;
    if (suiteLibrary() != nullptr) {
        // Moving leaves the suite's slot null, so exactly one case owns the shared library at a
        // time.
        library = std::move(suiteLibrary());
    } else {
        library = std::make_unique<ShaderLibrary>(0, false);
        library->setupCommonShaders(renderInterface.get(), device.get());
        RenderMultisampling multisampling;
        multisampling.sampleCount = 4;
        library->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling);
    }
    // Remembered so TearDown can tell the library SetUp gave from one the case made or swapped in.
    sharedLibraryGiven_ = library.get();
}

void ShaderPassTest::TearDown() {
    // If the case reset or replaced `library`, the pointers differ and the slot stays null, so the
    // next case builds a fresh library.
    if (library != nullptr && library.get() == sharedLibraryGiven_) suiteLibrary() = std::move(library);
    // A no-op after the hand-back; otherwise it destroys the case's own library before the base
    // TearDown runs.
    library.reset();
    DrawTest::TearDown();
}

std::unique_ptr<RenderTexture> ShaderPassTest::texture2D(std::uint32_t width, std::uint32_t height,
                                                         RenderFormat format, RenderTextureFlags flags,
                                                         std::uint32_t sampleCount) {
    return device->createTexture(tessel::test_support::textureDescOf(width, height, format, flags, 1, sampleCount));
}

std::unique_ptr<RenderTexture> ShaderPassTest::rgbaInput(std::uint32_t width, std::uint32_t height,
                                                         const std::vector<tessel::test_support::Rgba>& pixels) {
    auto texture = texture2D(width, height, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE);
    // Four bytes per pixel, channels in the order Rgba indexes them; a 2 × 2 input gives 16 bytes.
    // `pixels` is expected to hold width × height entries.
    std::vector<std::uint8_t> bytes(pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        for (int channel = 0; channel < 4; ++channel) bytes[i * 4 + channel] = pixels[i][channel];
    }
    upload(*texture, bytes, width, height, width);
    run([&](RenderCommandList& commands) {
        // Moved to SHADER_READ at the graphics stage so pixel shaders can sample it, unlike
        // `filledTexture`, which waits at the compute stage.
        moveTo(commands, *texture, RenderTextureLayout::SHADER_READ, RenderBarrierStage::GRAPHICS);
    });
    return texture;
}

std::unique_ptr<RenderTexture> ShaderPassTest::tmemImage(const std::array<std::uint8_t, 4096>& bytes) {
    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_1D;
    // One 4096-texel row of single-byte unsigned texels, one per TMEM byte.
    desc.width = 4096;
    desc.height = 1;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = RenderFormat::R8_UINT;
    auto texture = device->createTexture(desc);
    upload(*texture, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 4096, 1, 4096);
    return texture;
}

std::unique_ptr<RenderTexture> ShaderPassTest::filledTexture(std::uint32_t width, std::uint32_t height,
                                                             RenderFormat format, RenderTextureFlags flags,
                                                             const void* bytes, std::size_t size,
                                                             RenderTextureLayout layout) {
    auto texture = texture2D(width, height, format, flags);
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    // `size` bytes are copied as given; the caller's texel type and `format` must agree on width ×
    // height texels.
    upload(*texture, std::vector<std::uint8_t>(first, first + size), width, height, width);
    // `layout` is GENERAL for storage textures and SHADER_READ for sampled ones, as the header's
    // templates pass it.
    run([&](RenderCommandList& commands) { moveTo(commands, *texture, layout, RenderBarrierStage::COMPUTE); });
    return texture;
}

void ShaderPassTest::makeVisibleToHost(RenderBuffer& buffer) {
    run([&](RenderCommandList& commands) {
        // A read barrier on the buffer after compute work, which `readBuffer` records before it
        // maps the buffer.
        const RenderBufferBarrier hostRead{&buffer, RenderBufferAccess::READ};
        commands.barriers(RenderBarrierStage::COMPUTE, &hostRead, 1, nullptr, 0);
    });
}

void ShaderPassTest::dispatch(const PipelineRecord& record, std::initializer_list<RenderDescriptorSet*> sets,
                              const void* constants, std::uint32_t groupsX, std::uint32_t groupsY) {
    run([&](RenderCommandList& commands) {
        commands.setPipeline(record.pipeline.get());
        commands.setComputePipelineLayout(record.pipelineLayout.get());
        std::uint32_t index = 0;
        // Sets are bound in list order from index 0: for {a, b}, a goes to set 0 and b to set 1.
        for (RenderDescriptorSet* set : sets) commands.setComputeDescriptorSet(set, index++);
        // Constants are pushed from offset 0; passing nullptr records no push.
        if (constants != nullptr) commands.setComputePushConstants(0, constants);
        // The grid is always one group deep.
        commands.dispatch(groupsX, groupsY, 1);
    });
}

void ShaderPassTest::drawFullScreen(RenderCommandList& commands, const RenderFramebuffer& framebuffer,
                                    const PipelineRecord& record, RenderDescriptorSet* set, const void* constants) {
    // The framebuffer and pipeline state come before the viewport and scissor, and all of it
    // before the draw.
    commands.setFramebuffer(&framebuffer);
    commands.setPipeline(record.pipeline.get());
    commands.setGraphicsPipelineLayout(record.pipelineLayout.get());
    commands.setGraphicsDescriptorSet(set, 0);
    if (constants != nullptr) commands.setGraphicsPushConstants(0, constants);
    coverFramebuffer(commands, framebuffer);
    // Three vertices in one instance, with no vertex buffer bound here.
    commands.drawInstanced(3, 1, 0, 0);
}

std::unique_ptr<RenderTexture> ShaderPassTest::colourTarget(std::uint32_t width, std::uint32_t height,
                                                            std::uint32_t sampleCount) {
    return texture2D(width, height, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET, sampleCount);
}

std::unique_ptr<RenderTexture> ShaderPassTest::depthTarget(std::uint32_t width, std::uint32_t height,
                                                           std::uint32_t sampleCount) {
    return texture2D(width, height, RenderTarget::depthBufferFormat(), RenderTextureFlag::DEPTH_TARGET, sampleCount);
}

std::unique_ptr<RenderFramebuffer> ShaderPassTest::framebufferOf(RenderTexture& colour, RenderTexture* depth) {
    // The desc points into this local array, which lives only for the createFramebuffer call
    // below.
    RenderTexture* colours[] = {&colour};
    RenderFramebufferDesc desc;
    desc.colorAttachments = colours;
    desc.colorAttachmentsCount = 1;
    desc.depthAttachment = depth;
    return device->createFramebuffer(desc);
}

void ShaderPassTest::toTargets(RenderCommandList& commands, RenderTexture& colour, RenderTexture* depth) {
    moveTo(commands, colour, RenderTextureLayout::COLOR_WRITE, RenderBarrierStage::GRAPHICS);
    // A null `depth` moves only the colour target, matching a framebuffer made without depth.
    if (depth != nullptr) moveTo(commands, *depth, RenderTextureLayout::DEPTH_WRITE, RenderBarrierStage::GRAPHICS);
}

void ShaderPassTest::coverFramebuffer(RenderCommandList& commands, const RenderFramebuffer& framebuffer) {
    const auto width = framebuffer.getWidth();
    const auto height = framebuffer.getHeight();
    // Depth range 0 to 1 over the whole framebuffer.
    const RenderViewport viewport{0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
    commands.setViewports(&viewport, 1);
    // The scissor takes signed sizes, so the unsigned width and height are cast.
    const RenderRect scissor{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    commands.setScissors(&scissor, 1);
}

}  // namespace Lumora::Testing
