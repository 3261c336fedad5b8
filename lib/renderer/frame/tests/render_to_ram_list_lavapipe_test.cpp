// The whole road from a display list to RDRAM pixels with "Render to RAM" on lavapipe: an
// F3DEX2 list fills a 320 × 240 16-bit image, draws a z-buffered shaded triangle and a
// textured rectangle and ends with a full sync; the State renders the pair itself and writes
// its colour and depth images into RDRAM, which are compared with a CPU reference of the same
// list.

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "state_gpu_fixture.hpp"
#include "framebuffer_pixels.hpp"
#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/user_configuration.hpp"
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
namespace f3dex2 = testkit::f3dex2;
namespace rdp = testkit::rdp;

constexpr std::uint32_t listWidth = 320;
constexpr std::uint32_t listHeight = 240;
constexpr std::uint32_t listSegment = 0x100000;
constexpr std::uint32_t listColorImage = 0x200000;
constexpr std::uint32_t listDepthImage = 0x280000;
constexpr std::uint32_t listStart = 0x10000;
constexpr std::uint32_t listTexture = listSegment + 0x400;
constexpr char listMicrocode[] = "F3DEX2.fifo 2.08";
constexpr std::uint32_t listMicrocodeText = 0x8000;
constexpr std::uint32_t listMicrocodeData = 0x9000;
constexpr std::uint32_t listMicrocodeBytes = 0x100;

// Both combiner cycles alike: colour (a - b) × c + d, alpha likewise.
testkit::DisplayListCommand bothCycles(const std::uint32_t (&s)[8]) {
    const std::uint32_t high = s[0] << 20 | s[2] << 15 | s[4] << 12 | s[6] << 9 | s[0] << 5 | s[2];
    const std::uint32_t low =
        s[1] << 28 | s[1] << 24 | s[4] << 21 | s[6] << 18 | s[3] << 15 | s[5] << 12 | s[7] << 9 | s[3] << 6 | s[5] << 3 | s[7];
    return rdp::set_combine(high, low);
}
// Colour d = shade (4) or texel 0 (1); a, b, c zero; alpha d one (6).
constexpr std::uint32_t shadeOnly[] = {15, 15, 31, 4, 7, 7, 7, 6};
constexpr std::uint32_t texelOnly[] = {15, 15, 31, 1, 7, 7, 7, 6};

struct CornerVertex {
    float x, y;
    std::array<float, 3> colour;
    std::int16_t z;  // model depth: the projection divides it by 32 like x and y
};

// The console's depth word of the far plane, 1.0.
constexpr std::uint16_t farDepth = 0xFFFC;
// The viewport's depth scale and translation, 511 in units of 1/1024 of the depth range.
constexpr std::int16_t viewportDepth = 511;

// Screen depth of a vertex: the projected depth in [-1, 1] spread by the viewport.
float screenDepth(const CornerVertex& v) {
    return static_cast<float>(v.z) / 32.0f * (viewportDepth / 1024.0f) + viewportDepth / 1024.0f;
}

class RenderToRAMListTest : public Testing::StateGpuTest {
protected:
    void SetUp() override {
        FrameGpuTest::SetUp();
        if (HasFatalFailure()) return;
        emulatorConfig.renderToRAM = true;
        createStateServices();
        shaderCache->setupUber(device.get(), RenderShaderFormat::SPIRV, *library, {});
        interpreter = std::make_unique<Interpreter>(database());
        StateSetup setup =
            stateSetup(device.get(), queue, shaderCache.get(), emulatorConfig, enhancementConfig, userConfig);
        setup.interpreter = interpreter.get();
        state->setup(setup);
        interpreter->setup(state.get());
        interpreter->loadUCodeGBI(listMicrocodeText, listMicrocodeData, true);
    }
    void TearDown() override {
        // Everything holding GPU objects goes before the device.
        state.reset();
        interpreter.reset();
        for (std::uint32_t i = 0; i < WorkloadQueue::ringSize; ++i) {
            queue.workload(i).drawBuffers = {};
            queue.workload(i).texturePool = TexturePool();
        }
        releaseStateServices();
        shaderCache.reset();
        FrameGpuTest::TearDown();
    }
    GBIDatabase database() {
        GBIDatabase rows;
        std::uint8_t seed = 1;
        const auto row = [&](std::uint32_t address) {
            for (std::uint32_t i = 0; i < listMicrocodeBytes; ++i) {
                sandbox[address + i] = static_cast<std::uint8_t>(seed * 31 + i);
            }
            ++seed;
            return GBISegmentEntry{listMicrocodeBytes, XXH3_64bits(sandbox.data() + address, listMicrocodeBytes),
                                   {GBIDatabase::descriptor(listMicrocode)}};
        };
        rows.text.push_back(row(listMicrocodeText));
        rows.data.push_back(row(listMicrocodeData));
        return rows;
    }
    std::uint16_t pixel(std::uint32_t image, std::uint32_t x, std::uint32_t y) const {
        const std::uint32_t address = image + (y * listWidth + x) * 2;
        return static_cast<std::uint16_t>(sandbox[(address ^ 2) + 1] << 8 | sandbox[address ^ 2]);
    }
    std::uint16_t pixel(std::uint32_t x, std::uint32_t y) const { return pixel(listColorImage, x, y); }

    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(State::rdramSize, 0);
    std::uint32_t miIntr = 0;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    UserConfiguration userConfig;
    WorkloadQueue queue;
    std::unique_ptr<RasterShaderCache> shaderCache = std::make_unique<RasterShaderCache>(0, 8);
    std::unique_ptr<Interpreter> interpreter;
    std::unique_ptr<State> state = std::make_unique<State>(sandbox.data(), &miIntr, nullptr);
};

TEST_F(RenderToRAMListTest, AFillAZBufferedShadedTriangleAndATexturedRectangleReachRDRAM) {
    constexpr std::uint16_t fill = 0x18C7;
    // Screen corners chosen so that the model coordinates below are whole numbers: the
    // projection divides by 32 and the viewport spreads the unit square over the image.
    const CornerVertex corners[3] = {{20, 30, {1, 0, 0}, -16}, {140, 60, {0, 1, 0}, 0}, {60, 210, {0, 0, 1}, 16}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        testkit::ConsoleVertex v;
        v.x = static_cast<std::int16_t>(std::lround((corners[i].x - listWidth / 2.0f) * 32.0f / (listWidth / 2.0f)));
        v.y = static_cast<std::int16_t>(std::lround((listHeight / 2.0f - corners[i].y) * 32.0f / (listHeight / 2.0f)));
        for (int c = 0; c < 3; ++c) v.rgba[c] = static_cast<std::uint8_t>(corners[i].colour[c] * 255.0f);
        v.rgba[3] = 255;
        v.z = corners[i].z;
        testkit::write_vertex(sandbox.data(), listSegment + 0x200 + 16 * i, v);
    }
    testkit::ConsoleViewport viewport;
    viewport.scale[0] = viewport.translation[0] = listWidth * 2;
    viewport.scale[1] = viewport.translation[1] = listHeight * 2;
    viewport.scale[2] = viewport.translation[2] = viewportDepth;
    testkit::write_viewport(sandbox.data(), listSegment, viewport);
    testkit::write_fixed_matrix(sandbox.data(), listSegment + 0x40,
                                {1.0f / 32, 0, 0, 0, 0, 1.0f / 32, 0, 0, 0, 0, 1.0f / 32, 0, 0, 0, 0, 1});
    testkit::write_fixed_matrix(sandbox.data(), listSegment + 0x80, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    std::vector<std::uint16_t> texels(64);
    for (std::uint32_t i = 0; i < 64; ++i) texels[i] = static_cast<std::uint16_t>((i * 2654435761u >> 16) | 1);
    testkit::write_texels16(sandbox.data(), listTexture, texels);
    // The game cleared the depth image to the far plane: the triangle passes the depth test
    // everywhere and leaves its own depth.
    for (std::uint32_t i = 0; i < listWidth * listHeight; ++i) {
        const std::uint32_t address = listDepthImage + 2 * i;
        sandbox[address ^ 2] = farDepth & 0xFF;
        sandbox[(address ^ 2) + 1] = farDepth >> 8;
    }

    testkit::DisplayListWriter list(sandbox.data(), listStart);
    list.add({f3dex2::move_word(f3dex2::wordSegment, 1 * 4, listSegment),
              rdp::set_color_image(0, 2, listWidth, listColorImage),
              rdp::set_depth_image(listDepthImage),
              rdp::set_scissor(0, 0, listWidth * 4, listHeight * 4),
              f3dex2::set_other_modes(3 << 20, 0),
              rdp::set_fill_color(std::uint32_t{fill} << 16 | fill),
              rdp::fill_rectangle(0, 0, (listWidth - 1) * 4, (listHeight - 1) * 4),
              f3dex2::set_other_modes(0, 0x30),  // depth compare and update
              f3dex2::move_memory(f3dex2::memoryViewport, 0, 0x01000000),
              f3dex2::matrix(0x01000040, f3dex2::matrixProjection | f3dex2::matrixLoad | f3dex2::matrixPush),
              f3dex2::matrix(0x01000080, f3dex2::matrixLoad | f3dex2::matrixPush),
              f3dex2::geometry_mode(0, 0x00200005),  // z buffer, smooth shading
              bothCycles(shadeOnly),
              f3dex2::vertex(0x01000200, 3, 0),
              f3dex2::triangle(0, 1, 2),
              f3dex2::set_other_modes(0, 0),
              bothCycles(texelOnly),
              rdp::set_texture_image(0, 2, 1, listTexture),
              rdp::set_tile(7, 0, 2, 0, 0),
              rdp::load_block(7, 63, 0x400),
              rdp::set_tile(0, 0, 2, 2, 0),
              rdp::set_tile_size(0, 0, 0, 7 << 2, 7 << 2)});
    rdp::texture_rectangle(list, 160 * 4, 40 * 4, 168 * 4, 48 * 4, 0, 0, 0, 1 << 10, 1 << 10, 0xE1, 0xF1);
    list.add({rdp::full_sync(), f3dex2::end_display_list()});

    const std::vector<std::uint8_t> before = sandbox;
    interpreter->processDisplayLists(sandbox.data(), list.start());

    // The reference: 5-bit channels of what each pixel must hold. Shaded pixels are read back
    // with the dither of the framebuffer's pattern and the first copy's seed, 0.
    const Framebuffer* drawn = state->framebufferManager.find(listColorImage);
    ASSERT_NE(drawn, nullptr);
    const std::uint32_t pattern = drawn->dominantDitherPattern();
    const auto channels = [](std::uint16_t v) { return std::array<int, 3>{v >> 11 & 31, v >> 6 & 31, v >> 1 & 31}; };
    const auto within = [&](std::uint16_t got, const std::array<int, 3>& expected, int tolerance) {
        const auto c = channels(got);
        for (int k = 0; k < 3; ++k) {
            if (std::abs(c[k] - expected[k]) > tolerance) return false;
        }
        return true;
    };
    const auto twiceArea = [](const CornerVertex& a, const CornerVertex& b, float px, float py) {
        return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    };
    const float area = twiceArea(corners[0], corners[1], corners[2].x, corners[2].y);
    int shaded = 0, textured = 0, failures = 0;
    for (std::uint32_t y = 0; y < listHeight && failures < 8; ++y) {
        for (std::uint32_t x = 0; x < listWidth && failures < 8; ++x) {
            const std::uint16_t got = pixel(x, y);
            const auto px = static_cast<float>(x);
            const auto py = static_cast<float>(y);
            const float weights[3] = {twiceArea(corners[1], corners[2], px, py) / area,
                                      twiceArea(corners[2], corners[0], px, py) / area,
                                      twiceArea(corners[0], corners[1], px, py) / area};
            Testing::Colour colour{0.0f, 0.0f, 0.0f, 1.0f};
            for (int c = 0; c < 3; ++c) {
                float value = 0.0f;
                for (int k = 0; k < 3; ++k) value += weights[k] * corners[k].colour[c];
                colour[c] = std::round(std::clamp(value, 0.0f, 1.0f) * 255.0f) / 255.0f;
            }
            const auto shade = channels(static_cast<std::uint16_t>(
                Testing::readBackColour(colour, x, y, y * listWidth + x, 2, Testing::FmtRGBA, pattern, 0, false)));
            float nearest = 1e9f;
            for (int k = 0; k < 3; ++k) {
                const CornerVertex& a = corners[(k + 1) % 3];
                const CornerVertex& b = corners[(k + 2) % 3];
                nearest = std::min(nearest, weights[k] * std::fabs(area) / std::hypot(b.x - a.x, b.y - a.y));
            }
            bool ok;
            if (x >= 160 && x < 168 && y >= 40 && y < 48) {
                ++textured;
                ok = within(got, channels(texels[(y - 40) * 8 + (x - 160)]), 1);
            } else if (std::fabs(nearest) < 1.0f) {
                ok = got == fill || within(got, shade, 1);
            } else if (nearest > 0.0f) {
                ++shaded;
                ok = within(got, shade, 1);
            } else {
                ok = got == fill;
            }
            if (!ok) {
                ++failures;
                ADD_FAILURE() << "pixel " << x << "," << y << " holds " << std::hex << got;
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(shaded, 5000);
    EXPECT_EQ(textured, 64);

    // Depth: the triangle's screen depth interpolated at the pixel's screen point (x, y), where
    // the colour reference above samples the shading too. The target holds it
    // in 32-bit float, far finer than the console's word, whose 11-bit mantissa is cut, not
    // rounded, below the top exponent: a written word decodes to the reference within one
    // mantissa step at its exponent. Outside the triangle the far plane stays.
    const float depths[3] = {screenDepth(corners[0]), screenDepth(corners[1]), screenDepth(corners[2])};
    int depthWritten = 0;
    failures = 0;
    for (std::uint32_t y = 0; y < listHeight && failures < 8; ++y) {
        for (std::uint32_t x = 0; x < listWidth && failures < 8; ++x) {
            const std::uint16_t got = pixel(listDepthImage, x, y);
            const auto px = static_cast<float>(x);
            const auto py = static_cast<float>(y);
            const float weights[3] = {twiceArea(corners[1], corners[2], px, py) / area,
                                      twiceArea(corners[2], corners[0], px, py) / area,
                                      twiceArea(corners[0], corners[1], px, py) / area};
            float nearest = 1e9f;
            float expected = 0.0f;
            for (int k = 0; k < 3; ++k) {
                const CornerVertex& a = corners[(k + 1) % 3];
                const CornerVertex& b = corners[(k + 2) % 3];
                nearest = std::min(nearest, weights[k] * std::fabs(area) / std::hypot(b.x - a.x, b.y - a.y));
                expected += weights[k] * depths[k];
            }
            const std::uint32_t word = Testing::encodeDepth(expected);
            const float step = Testing::decodeDepth(word + 4) - Testing::decodeDepth(word);
            const bool depthMatches = std::fabs(Testing::decodeDepth(got) - expected) <= step + 1e-6f;
            bool ok;
            if (std::fabs(nearest) < 1.0f) {
                ok = got == farDepth || depthMatches;
            } else if (nearest > 0.0f) {
                ++depthWritten;
                ok = depthMatches;
            } else {
                ok = got == farDepth;
            }
            if (!ok) {
                ++failures;
                ADD_FAILURE() << "depth " << x << "," << y << " holds " << std::hex << got << std::dec << ", expected about "
                              << expected << " (" << std::hex << word << ")";
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(depthWritten, 5000);

    // Nothing but the two images changed in RDRAM.
    constexpr std::uint32_t imageBytes = listWidth * listHeight * 2;
    std::uint32_t outside = 0;
    for (std::uint32_t i = 0; i < State::rdramSize; ++i) {
        const bool inImage = (i >= listColorImage && i < listColorImage + imageBytes) ||
                             (i >= listDepthImage && i < listDepthImage + imageBytes);
        if (!inImage && sandbox[i] != before[i] && ++outside <= 4) ADD_FAILURE() << "byte 0x" << std::hex << i << " changed";
    }
    EXPECT_EQ(outside, 0u);
}

}  // namespace
}  // namespace Lumora
