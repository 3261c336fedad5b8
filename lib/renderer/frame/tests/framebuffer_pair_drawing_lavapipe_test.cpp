// A display list walked by the interpreter, synced with a device, and its framebuffer pair
// prepared and drawn by the framebuffer renderer into render targets on lavapipe: the pixels
// read back match a CPU reference of the list's fill, shaded triangle and textured rectangle.

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "state_gpu_fixture.hpp"
#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/frame/framebuffer_renderer.hpp"
#include "lumora/frame/framebuffer_renderer_common_sets.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/gbi_manager.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "testkit/console_records.hpp"
#include "testkit/gbi_commands.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using tessel::test_support::Rgba;
namespace f3dex2 = testkit::f3dex2;
namespace rdp = testkit::rdp;

// Checks one display list from start to finish against a CPU reference. The test writes vertices,
// a viewport, matrices, an 8 × 8 texture and a display list into the sandbox RDRAM. The
// interpreter runs the list and fills the current workload with one framebuffer pair. `drawPair`
// then prepares that pair, uploads it and draws it with a `FramebufferRenderer` into fresh colour
// and depth targets. Each pixel read back is classed as texture rectangle, triangle edge, triangle
// interior or background and compared with a tolerance. The pair can only be drawn after
// `processDisplayLists`, and `TearDown` releases the renderer objects before the state services
// and the ubershader.
constexpr std::uint32_t imageWidth = 64;
constexpr std::uint32_t imageHeight = 48;
// The list's first command points segment 1 here, so a segmented address 0x01000000 + n reads
// segmentBase + n. That places the viewport at 0, the projection at 0x40, the modelview at 0x80,
// the vertices at 0x200 and the texture at 0x400.
constexpr std::uint32_t segmentBase = 0x100000;
// The colour and depth addresses appear both in the display list and in the framebuffer key of
// `drawPair`. They must match so that the interpreter's pair and the render framebuffer describe
// the same images.
constexpr std::uint32_t colorImage = 0x200000;
constexpr std::uint32_t depthImage = 0x280000;
constexpr std::uint32_t listAddress = 0x10000;
constexpr std::uint32_t textureAddress = segmentBase + 0x400;
constexpr char microcodeName[] = "F3DEX2.fifo 2.08";
// `database()` fills `microcodeBytes` bytes at each of these two addresses, and `SetUp` loads the
// microcode from the same two addresses.
constexpr std::uint32_t microcodeText = 0x8000;
constexpr std::uint32_t microcodeData = 0x9000;
constexpr std::uint32_t microcodeBytes = 0x100;

// The combiner's two cycles alike: colour (a - b) × c + d, alpha likewise.
testkit::DisplayListCommand combine(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                    std::uint32_t aa, std::uint32_t ab, std::uint32_t ac, std::uint32_t ad) {
    // Every input is packed twice, once in the first cycle's field and once in the second's.
    // Colour a sits at bits 20 and 5, and alpha a at bits 12 and 21 (low word). Both cycles
    // therefore compute the same expression.
    const std::uint32_t high = a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
    const std::uint32_t low =
        b << 28 | b << 24 | aa << 21 | ac << 18 | d << 15 | ab << 12 | ad << 9 | d << 6 | ab << 3 | ad;
    return rdp::set_combine(high, low);
}
// Colour inputs: 1 texel 0, 4 shade; 15 (a, b) and 31 (c) and 7 (d) zero. Alpha 6 is one.
constexpr std::uint32_t shadeColour[] = {15, 15, 31, 4, 7, 7, 7, 6};
// Read in the order a, b, c, d, then the alpha a, b, c, d. Colour is (0 − 0) × 0 + texel 0, so the
// sampled texel passes through unchanged, and alpha is one. The array above differs only in d,
// giving the shade colour instead.
constexpr std::uint32_t texelColour[] = {15, 15, 31, 1, 7, 7, 7, 6};

// 5-5-5-1 to 8 bits a channel, as the console's video output widens it.
Rgba widen16(std::uint16_t v) {
    // Red is bits 15–11, green 10–6, blue 5–1 and alpha bit 0. Each 5-bit channel repeats its top
    // bits in the low bits: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
    const auto channel = [](std::uint32_t c) { return static_cast<std::uint8_t>(c << 3 | c >> 2); };
    return {channel(v >> 11 & 31), channel(v >> 6 & 31), channel(v >> 1 & 31),
            static_cast<std::uint8_t>(v & 1 ? 255 : 0)};
}

// A triangle corner in image pixels, with its RGB colour in 0–1. It is used both to build the
// console vertex and for the CPU reference.
struct ScreenVertex {
    float x, y;
    std::array<float, 3> colour;
};

class FramebufferPairDrawingTest : public Testing::StateGpuTest {
protected:
    void SetUp() override {
        FrameGpuTest::SetUp();
        // If the base fixture failed fatally, nothing here is built.
        if (HasFatalFailure()) return;
        // The full sync copies the draw data to the GPU itself; the State does not draw.
        emulatorConfig.renderToRAM = false;
        createStateServices();
        rasterShaderCache.setupUber(device.get(), RenderShaderFormat::SPIRV, *library, {});
        StateSetup setup =
            stateSetup(device.get(), queue, &rasterShaderCache, emulatorConfig, enhancementConfig, userConfig);
        // Order matters here. The state is set up knowing the interpreter, then the interpreter is
        // bound to the state. Only then is the microcode loaded from the addresses whose bytes
        // `database()` digested.
        setup.interpreter = interpreter.get();
        state.setup(setup);
        interpreter->setup(&state);
        interpreter->loadUCodeGBI(microcodeText, microcodeData, true);
    }
    void TearDown() override {
        // Releases the objects that hold GPU resources first: the test's renderer objects, then
        // the state's, then every ring slot's draw buffers, then the state services and the
        // ubershader. The base fixture's teardown comes last.
        framebuffers.reset();
        colourTarget.reset();
        depthTarget.reset();
        renderer.reset();
        commonSets.reset();
        state.framebufferRenderer.reset();
        state.commonSets.reset();
        state.renderFramebufferManager.reset();
        for (std::uint32_t i = 0; i < WorkloadQueue::ringSize; ++i) queue.workload(i).drawBuffers = {};
        releaseStateServices();
        rasterShaderCache.uber.reset();
        FrameGpuTest::TearDown();
    }
    // The database knows the synthetic microcode by the digests of its two segments.
    GBIDatabase database() {
        GBIDatabase rows;
        // The seed makes the two segments' bytes differ. Text byte i is 31 + i and data byte i is
        // 62 + i, both truncated to 8 bits, so the two digests differ too.
        std::uint8_t seed = 1;
        const auto row = [&](std::uint32_t address) {
            for (std::uint32_t i = 0; i < microcodeBytes; ++i)
                sandbox[address + i] = static_cast<std::uint8_t>(seed * 31 + i);
            ++seed;
            return GBISegmentEntry{microcodeBytes,
                                   XXH3_64bits(sandbox.data() + address, microcodeBytes),
                                   {GBIDatabase::descriptor(microcodeName)}};
        };
        rows.text.push_back(row(microcodeText));
        rows.data.push_back(row(microcodeData));
        return rows;
    }

    // Draws pair 0 of the workload into fresh targets the size of the image.
    void drawPair(Workload& workload) {
        // Every call builds new targets and a new renderer, so nothing from an earlier draw
        // carries over.
        colourTarget = std::make_unique<RenderTarget>(colorImage, RenderTarget::Color, RenderMultisampling{}, false);
        depthTarget = std::make_unique<RenderTarget>(depthImage, RenderTarget::Depth, RenderMultisampling{}, false);
        framebuffers = std::make_unique<RenderFramebufferManager>(device.get());
        renderer = std::make_unique<FramebufferRenderer>(worker.get(), library.get());
        commonSets = std::make_unique<FramebufferRendererCommonSets>(device.get());
        record([&](RenderWorker& w) {
            colourTarget->setupColor(&w, imageWidth, imageHeight);
            depthTarget->setupDepth(&w, imageWidth, imageHeight);
        });
        RenderFramebufferKey key;
        // Width `imageWidth` and pixel size 2 (16-bit) match `set_color_image(0, 2, imageWidth,
        // colorImage)` in the list.
        key.colorKey = {colorImage, imageWidth, 2, RenderTarget::Color};
        key.depthKey = {depthImage, imageWidth, 2, RenderTarget::Depth};
        RenderFramebuffer& target = framebuffers->get(key, colourTarget.get(), depthTarget.get());

        DrawData& data = workload.drawData;
        commonSets->bindWorkload(data, workload.drawBuffers, 0.0f, 1.0f);
        renderer->updateTextureCache(*textureCache);
        renderer->resetFramebuffers(worker.get(), false, 1.0f, {});
        FramebufferPairDrawInput input;
        input.worker = worker.get();
        input.renderFramebuffer = &target;
        input.workload = &workload;
        input.pairIndex = 0;
        input.imageWidth = imageWidth;
        input.imageHeight = imageHeight;
        input.scaledWidth = imageWidth;
        input.scaledHeight = imageHeight;
        input.rasterShaderCache = &rasterShaderCache;
        // Preparation builds the renderer's calls for pair 0. Texture uses are resolved after it
        // and before the uploads, because the recorded block submits the tiles that
        // `resolveTextureUses` fills.
        renderer->recordFramebufferPair(input);
        renderer->resolveTextureUses(data.callTiles, data.callTiles.size(), data.gpuTiles, state.framebufferManager,
                                     *textureCache, workload.frameNumber);
        // Uploads, GPU buffer updates, the draw and the wait for the uploaders are all recorded in
        // this one block, in the order the draw depends on.
        record([&](RenderWorker& w) {
            renderer->submitUploads(&w, workload.drawBuffers, data.gpuTiles, data.rdpTiles);
            renderer->updateGPUBuffers(&w, {}, commonSets.get(), workload.drawBuffers);
            renderer->drawFramebufferPair(&w, 0);
            renderer->waitForUploaders();
        });
    }

    std::vector<float> readFloats(RenderBuffer& buffer, std::size_t count) {
        // Copies the first `count` floats of the GPU buffer into a readback buffer, with a barrier
        // for host reads. It then maps that buffer and copies the values out.
        auto readback = device->createBuffer({count * sizeof(float), RenderHeapType::READBACK});
        record([&](RenderWorker& w) {
            w.commandList->copyBufferRegion({readback.get(), 0}, {&buffer, 0}, count * sizeof(float));
            const RenderBufferBarrier hostRead{readback.get(), RenderBufferAccess::READ};
            w.commandList->barriers(RenderBarrierStage::COPY, &hostRead, 1, nullptr, 0);
        });
        const auto* mapped = static_cast<const float*>(readback->map());
        std::vector<float> values(mapped, mapped + count);
        readback->unmap();
        return values;
    }

    // Declared before `interpreter`, because the interpreter's initialiser calls `database()`,
    // which writes the microcode bytes into this vector.
    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(State::rdramSize, 0);
    std::uint32_t miIntr = 0;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    UserConfiguration userConfig;
    WorkloadQueue queue;
    RasterShaderCache rasterShaderCache{0, 8};
    std::unique_ptr<Interpreter> interpreter = std::make_unique<Interpreter>(database());
    State state{sandbox.data(), &miIntr, nullptr};
    std::unique_ptr<RenderTarget> colourTarget;
    std::unique_ptr<RenderTarget> depthTarget;
    std::unique_ptr<RenderFramebufferManager> framebuffers;
    std::unique_ptr<FramebufferRendererCommonSets> commonSets;
    std::unique_ptr<FramebufferRenderer> renderer;
};

TEST_F(FramebufferPairDrawingTest, AFillAShadedTriangleAndATexturedRectangleMatchTheReference) {
    // Packed twice into the fill word below, because that word covers two 16-bit pixels.
    constexpr std::uint16_t fill = 0x18C7;
    // Vertices in model units: the projection divides x and y by 32, the viewport maps the
    // unit square onto the whole image with y pointing down.
    const ScreenVertex corners[3] = {{4, 6, {1, 0, 0}}, {28, 12, {0, 1, 0}}, {12, 42, {0, 0, 1}}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        testkit::ConsoleVertex v;
        // Worked for corner (4, 6). x: 4 − 32 = −28, and the projection's 1/32 gives −0.875. The
        // viewport's half-width of 32 px and centre of 32 px map that to pixel 4. x needs no
        // rescale because `imageWidth` / 2 equals the divisor 32. y: (24 − 6) × 32 / 24 = 24,
        // which becomes 0.75, and 24 − 0.75 × 24 gives 6. All three corners come out as exact
        // integers.
        v.x = static_cast<std::int16_t>(corners[i].x - imageWidth / 2.0f);
        v.y = static_cast<std::int16_t>((imageHeight / 2.0f - corners[i].y) * 32.0f / (imageHeight / 2.0f));
        for (int c = 0; c < 3; ++c) v.rgba[c] = static_cast<std::uint8_t>(corners[i].colour[c] * 255.0f);
        v.rgba[3] = 255;
        // Vertices are 16 bytes apart from segment offset 0x200, matching `vertex(0x01000200, 3,
        // 0)` in the list.
        testkit::write_vertex(sandbox.data(), segmentBase + 0x200 + 16 * i, v);
    }
    testkit::ConsoleViewport viewport;
    // Viewport values are in quarter pixels: 128 and 96 are a half-size of 32 × 24 pixels, centred
    // at the same values.
    viewport.scale[0] = viewport.translation[0] = imageWidth * 2;
    viewport.scale[1] = viewport.translation[1] = imageHeight * 2;
    viewport.scale[2] = viewport.translation[2] = 511;
    testkit::write_viewport(sandbox.data(), segmentBase, viewport);
    testkit::write_fixed_matrix(sandbox.data(), segmentBase + 0x40,
                                {1.0f / 32, 0, 0, 0, 0, 1.0f / 32, 0, 0, 0, 0, 1.0f / 32, 0, 0, 0, 0, 1});
    testkit::write_fixed_matrix(sandbox.data(), segmentBase + 0x80, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // An 8 × 8 texture, every texel different.
    std::vector<std::uint16_t> texels(64);
    // Setting bit 0 makes every texel opaque, because `widen16` turns that bit into alpha 255.
    for (std::uint32_t i = 0; i < 64; ++i) texels[i] = static_cast<std::uint16_t>((i * 2654435761u >> 16) | 1);
    testkit::write_texels16(sandbox.data(), textureAddress, texels);

    testkit::DisplayListWriter list(sandbox.data(), listAddress);
    // In order, the list sets segment 1, the colour and depth images and a full-image scissor in
    // quarter pixels. It then clears the whole image in fill mode, with an inclusive lower-right
    // corner of (63, 47). Next it returns to mode 0 and loads the viewport and both matrices. It
    // draws the smooth-shaded triangle with the shade combiner. Last, it loads the 8 × 8 texture
    // into tile 0 with a size of 0–7 in 10.2 fixed point.
    list.add({f3dex2::move_word(f3dex2::wordSegment, 1 * 4, segmentBase),
              rdp::set_color_image(0, 2, imageWidth, colorImage),
              rdp::set_depth_image(depthImage),
              rdp::set_scissor(0, 0, imageWidth * 4, imageHeight * 4),
              f3dex2::set_other_modes(3 << 20, 0),
              rdp::set_fill_color(std::uint32_t{fill} << 16 | fill),
              rdp::fill_rectangle(0, 0, (imageWidth - 1) * 4, (imageHeight - 1) * 4),
              f3dex2::set_other_modes(0, 0),
              f3dex2::move_memory(f3dex2::memoryViewport, 0, 0x01000000),
              f3dex2::matrix(0x01000040, f3dex2::matrixProjection | f3dex2::matrixLoad | f3dex2::matrixPush),
              f3dex2::matrix(0x01000080, f3dex2::matrixLoad | f3dex2::matrixPush),
              f3dex2::geometry_mode(0, 0x00200004),  // smooth shading
              combine(shadeColour[0], shadeColour[1], shadeColour[2], shadeColour[3], shadeColour[4], shadeColour[5],
                      shadeColour[6], shadeColour[7]),
              f3dex2::vertex(0x01000200, 3, 0),
              f3dex2::triangle(0, 1, 2),
              combine(texelColour[0], texelColour[1], texelColour[2], texelColour[3], texelColour[4], texelColour[5],
                      texelColour[6], texelColour[7]),
              rdp::set_texture_image(0, 2, 1, textureAddress),
              rdp::set_tile(7, 0, 2, 0, 0),
              rdp::load_block(7, 63, 0x400),
              rdp::set_tile(0, 0, 2, 2, 0),
              rdp::set_tile_size(0, 0, 0, 7 << 2, 7 << 2)});
    // The rectangle runs from (32, 8) to (40, 16) in quarter pixels, starts at texel (0, 0) and
    // steps 1 << 10 per pixel. The check below expects pixel (x, y) to show texel (x − 32, y − 8).
    rdp::texture_rectangle(list, 32 * 4, 8 * 4, 40 * 4, 16 * 4, 0, 0, 0, 1 << 10, 1 << 10, 0xE1, 0xF1);
    list.add({rdp::full_sync(), f3dex2::end_display_list()});

    // Taken before the list runs, because the interpreter fills this workload. Only one pair is
    // expected, since the colour image never changes.
    Workload& frame = queue.currentWorkload();
    interpreter->processDisplayLists(sandbox.data(), list.start());
    ASSERT_EQ(frame.framebufferPairCount, 1u);
    drawPair(frame);
    const std::vector<Rgba> pixels = readPixels(*colourTarget->texture);
    // The vertex pass put every vertex where the RSP's own transform did.
    const std::vector<float> positions = readFloats(*frame.drawBuffers.outputs[DrawBuffers::DstPos].buffer, 12);
    ASSERT_EQ(frame.drawData.posScreen.size(), 3u);
    for (std::size_t v = 0; v < 3; ++v) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(positions[4 * v + axis], frame.drawData.posScreen[v][axis], 1e-4) << v << "," << axis;
        }
    }
    ASSERT_EQ(pixels.size(), std::size_t{imageWidth} * imageHeight);

    const Rgba background = widen16(fill);
    // Signed twice-areas: the barycentric weight of each corner at a point, the sign telling
    // the side of the opposite edge.
    const auto cross = [](const ScreenVertex& a, const ScreenVertex& b, float px, float py) {
        return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    };
    // For these corners, area = 24 × 36 − 6 × 8 = 816. At corner 0 itself, cross(c1, c2) is also
    // 816, so its weight is 1.
    const float area = cross(corners[0], corners[1], corners[2].x, corners[2].y);
    int shaded = 0;
    int textured = 0;
    for (std::uint32_t y = 0; y < imageHeight; ++y) {
        for (std::uint32_t x = 0; x < imageWidth; ++x) {
            const Rgba& got = pixels[y * imageWidth + x];
            // The console samples each pixel at its upper-left corner.
            const auto px = static_cast<float>(x);
            const auto py = static_cast<float>(y);
            const float weights[3] = {cross(corners[1], corners[2], px, py) / area,
                                      cross(corners[2], corners[0], px, py) / area,
                                      cross(corners[0], corners[1], px, py) / area};
            Rgba shade{0, 0, 0, 255};
            for (int c = 0; c < 3; ++c) {
                float value = 0.0f;
                for (int k = 0; k < 3; ++k) value += weights[k] * corners[k].colour[c];
                // Clamped because the weights fall outside 0–1 for pixels outside the triangle.
                shade[c] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
            }
            // Distance in pixels from the nearest edge, positive inside.
            float nearest = 1e9f;
            for (int k = 0; k < 3; ++k) {
                const ScreenVertex& a = corners[(k + 1) % 3];
                const ScreenVertex& b = corners[(k + 2) % 3];
                // Weight k × |area| is twice the area of the triangle the point forms with edge k.
                // Dividing by that edge's length leaves the point's distance from the edge. The
                // area is positive here, so the sign follows the weight.
                nearest = std::min(nearest, weights[k] * std::fabs(area) / std::hypot(b.x - a.x, b.y - a.y));
            }
            const auto near = [&](const Rgba& expected, int tolerance) {
                for (int c = 0; c < 3; ++c) {
                    if (std::abs(got[c] - expected[c]) > tolerance) return false;
                }
                return true;
            };
            // The triangle never reaches past x = 28, so the 8 × 8 rectangle lies wholly on
            // background. Its 64 pixels must match their texels within 1.
            if (x >= 32 && x < 40 && y >= 8 && y < 16) {
                ++textured;
                EXPECT_TRUE(near(widen16(texels[(y - 8) * 8 + (x - 32)]), 1)) << "texel at " << x << "," << y;
            } else if (std::fabs(nearest) < 1.0f) {
                EXPECT_TRUE(near(background, 0) || near(shade, 2)) << "edge pixel " << x << "," << y;
            } else if (nearest > 0.0f) {
                ++shaded;
                EXPECT_TRUE(near(shade, 1))
                    << "shaded pixel " << x << "," << y << ": " << int(got[0]) << " " << int(got[1]) << " "
                    << int(got[2]) << " for " << int(shade[0]) << " " << int(shade[1]) << " " << int(shade[2]);
            } else {
                // Outside both shapes the fill colour must be exact.
                EXPECT_TRUE(near(background, 0)) << "background at " << x << "," << y;
            }
        }
    }
    // The triangle covers about 408 pixels. More than 150 interior matches shows most of it was
    // drawn.
    EXPECT_GT(shaded, 150);
    EXPECT_EQ(textured, 64);
}

}  // namespace
}  // namespace Lumora
