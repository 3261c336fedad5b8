// The raster vertex and pixel functions of the ubershader on lavapipe, against the CPU
// reference of the test kit: each RDP state of the table is drawn as one rectangle over a
// small target cleared to black and then to white, which gives the colour, the
// second-source factor (through the pipeline's blending) and the depth of every pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "lumora/descriptor_sets.hpp"
#include "lumora/embedded_shaders.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/pipeline_layout_builder.hpp"
#include "lumora/raster_pipeline.hpp"
#include "lumora/raster_shader_uber.hpp"
#include "raster_function_cases.hpp"
#include "shader_pass_fixture.hpp"

namespace Lumora::Testing {
namespace {

using namespace tessel;
namespace ref = testkit::raster;

constexpr std::uint32_t W = rasterTargetWidth;
constexpr std::uint32_t H = rasterTargetHeight;
// The depth target is cleared to this value before each draw, so a discarded pixel reads it back
// in expectReference.
constexpr float clearedDepth = 0.125f;
// Compared against 16-bit UNORM texels, where one step is 1/65535, so this allows about 20 steps.
constexpr float tolerance = 3e-4f;

// Uploaded byte for byte as the frame constant buffer in draw; four 32-bit members, 16 bytes.
struct RasterFrameRecord {
    std::uint32_t frameCount, viewUbershaders;
    float ditherNoiseStrength;
    std::uint32_t pad;
};

// Uploaded as the framebuffer-pair constant buffer; the three pad floats bring it to eight floats,
// 32 bytes.
struct RasterFramebufferRecord {
    float resolution[2], resolutionScale[2];
    float horizontalMisalignment;
    float pad[3];
};

// Uploaded as the instance index storage buffer; draw always sets faceIndicesStart and
// rdpTileIndex to 0 and rdpTileCount to the draw's tile count.
struct RasterIndicesRecord {
    std::uint32_t instanceIndex, faceIndicesStart, rdpTileIndex, rdpTileCount, highlightColor;
};

using Texel16 = std::array<std::uint16_t, 4>;

const std::uint32_t maskedFillShaderWords[] = {
#include "masked_fill.frag.inc"
};

// Push constants of the masked fill shader: the colour and depth written, and the sample mask that
// picks which samples take them.
struct SampleFill {
    float colour[4];
    float depth;
    std::uint32_t sampleMask;
};
using Tmem = std::array<std::uint8_t, 4096>;

// One RDP state drawn as a rectangle over the target: the texture coordinate at pixel
// (x, y) is uvOrigin + (x + 0.5, y + 0.5) × uvStep, the depth is z everywhere.
struct RasterCase {
    std::string name;
    ref::Draw draw;
    // With the defaults, pixel x samples texel coordinate x + 0.5, one texel per pixel.
    std::array<float, 2> uvOrigin = {0.0f, 0.0f};
    std::array<float, 2> uvStep = {1.0f, 1.0f};
    float z = 0.5f;
    ref::Colour vertexColour = {0.5f, 0.75f, 1.0f, 0.8f};
    // The background depth of every pixel of a row (all rows alike); none reads 1.0.
    std::vector<float> backgroundRow;
};

// The tile textures as the GPU holds them and the texels the texture decode shader
// made of TMEM, for the reference.
class CaseTextures : public ref::TextureSource {
public:
    // Both textures report 16 >> level texels a side: 16 at level 0, 8 at level 1.
    std::array<std::int32_t, 2> size(std::uint32_t, std::uint32_t level) const override {
        const auto size = static_cast<std::int32_t>(rasterTextureSize >> level);
        return {size, size};
    }
    // Reads the CPU copy in images row by row, with a row width of 16 >> level. at throws
    // std::out_of_range for a texture index above 1 or a level the texture does not have.
    ref::Colour texel(std::uint32_t textureIndex, std::int32_t x, std::int32_t y, std::uint32_t level) const override {
        const auto& image = images.at(textureIndex).at(level);
        return colourOf(image.at(static_cast<std::size_t>(y) * (rasterTextureSize >> level) + x));
    }
    // The decoded image must have been stored by decodeForReference under the same key, or at
    // throws. Coordinates wrap modulo 16 in both directions.
    ref::Colour tmemTexel(std::uint32_t textureIndex, const ref::TmemTile& tile, std::uint32_t x,
                          std::uint32_t y) const override {
        const auto& image = decoded.at(keyOf(textureIndex, tile));
        return colourOf(image.at(static_cast<std::size_t>(y % rasterTextureSize) * rasterTextureSize + x % rasterTextureSize));
    }
    // Fails the test if the reference ever asks for hardware linear sampling, since the CPU side
    // has no linear sampler.
    ref::Colour linear(std::uint32_t, std::uint32_t, std::array<float, 2>, std::array<float, 2>,
                       std::array<float, 2>) const override {
        ADD_FAILURE() << "no case of the table samples with a hardware linear sampler";
        return {};
    }

    using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                           std::uint32_t>;
    // Every field that changes the decoded texels is part of the key, so two tiles that differ in
    // any of them get separate decoded images.
    static Key keyOf(std::uint32_t textureIndex, const ref::TmemTile& t) {
        return {textureIndex, t.fmt, t.siz, t.address, t.stride, t.tlut, t.palette};
    }
    // Maps 8-bit channels to [0, 1]; 255 gives 1.0.
    static ref::Colour colourOf(const tessel::test_support::Rgba& texel) {
        return {texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f};
    }

    // Texture 0 has two levels, texture 1 one.
    std::array<std::array<std::vector<tessel::test_support::Rgba>, 2>, 2> images;
    std::map<Key, std::vector<tessel::test_support::Rgba>> decoded;
};

class RasterFunctionsTest : public ShaderPassTest {
protected:
    // Builds the layout with one push-constant range for both stages, then set 0, the texture
    // sets, and the framebuffer-pair set. draw binds sets 0 to 3 in this order, so the two must
    // stay in step.
    void SetUp() override {
        ShaderPassTest::SetUp();
        // A fatal failure in the base setup leaves no device to build on.
        if (HasFatalFailure()) return;
        PipelineLayoutBuilder builder;
        builder.begin(false, true);
        builder.addPushConstant(0, 0, 0, sizeof(RasterParams), RenderShaderStageFlag::VERTEX | RenderShaderStageFlag::PIXEL);
        builder.addDescriptorSet(FramebufferRendererDescriptorSet(library.get(), false).descriptorSetDesc);
        builder.addTextureDescriptorSets(device->getCapabilities());
        builder.addDescriptorSet(FramebufferPairDescriptorSet().descriptorSetDesc);
        builder.end();
        rasterLayout = builder.create(device.get());
        rasterVS = shader(EmbeddedShaders::RasterUberVS.data(), EmbeddedShaders::RasterUberVS.size_bytes(), "VSMain");
        rasterPS = shader(EmbeddedShaders::RasterUberPS.data(), EmbeddedShaders::RasterUberPS.size_bytes(), "PSMain");
        // The default pipeline draws single-sampled.
        rasterPipeline = pipelineOf(*rasterPS, 1);

        for (std::uint32_t k = 0; k < 2; ++k) {
            // Texture 0 gets a second mip level for the mip-level case; texture 1 has one.
            const std::uint32_t levels = k == 0 ? 2 : 1;
            tileTextures[k] = device->createTexture(tessel::test_support::textureDescOf(
                rasterTextureSize, rasterTextureSize, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE, levels));
            for (std::uint32_t level = 0; level < levels; ++level) {
                const std::uint32_t size = rasterTextureSize >> level;
                auto& image = textures.images[k][level];
                image.resize(size * size);
                std::vector<std::uint8_t> bytes;
                for (std::uint32_t y = 0; y < size; ++y) {
                    for (std::uint32_t x = 0; x < size; ++x) {
                        // Each texel encodes where it came from. Red is 16 x + 5 + 3 level, green
                        // is 16 y + 3, and blue is 40 + 100 level on texture 0 but 220 on texture
                        // 1, so blue tells texture and level apart. Alpha is 255 − 8 x − y. At x =
                        // 15, y = 15 on level 0, red is 245 and alpha is 120, all within a byte.
                        image[y * size + x] = {static_cast<std::uint8_t>(x * 16 + 5 + level * 3),
                                               static_cast<std::uint8_t>(y * 16 + 3),
                                               static_cast<std::uint8_t>(k == 0 ? 40 + level * 100 : 220),
                                               static_cast<std::uint8_t>(255 - x * 8 - y)};
                        bytes.insert(bytes.end(), image[y * size + x].begin(), image[y * size + x].end());
                    }
                }
                // The GPU gets the same bytes the reference reads from images.
                upload(*tileTextures[k], bytes, size, size, size, level);
            }
            // Moved to shader-read layout once all of its levels are uploaded.
            run([&](RenderCommandList& commands) {
                moveTo(commands, *tileTextures[k], RenderTextureLayout::SHADER_READ, RenderBarrierStage::GRAPHICS);
            });
        }
    }

    // A pipeline of the ubershader's vertex stage and `pixel` that writes depth without a
    // depth test into a 16-bit colour target of `samples` samples at the standard positions.
    std::unique_ptr<RenderPipeline> pipelineOf(const RenderShader& pixel, std::uint32_t samples) {
        PipelineCreation creation;
        creation.device = device.get();
        creation.pipelineLayout = rasterLayout.get();
        creation.vertexShader = rasterVS.get();
        creation.pixelShader = &pixel;
        // Blending is on because expectReference recovers each pixel's blend factor from the draws
        // over black and over white.
        creation.alphaBlend = true;
        creation.depthClipDisabled = true;
        creation.depthWrite = true;
        creation.usesHDR = true;
        creation.multisampling.sampleCount = samples;
        return RasterShader::createPipeline(creation);
    }

    // Releases the fixture's own GPU objects before the base TearDown runs.
    void TearDown() override {
        rasterPipeline.reset();
        rasterPS.reset();
        rasterVS.reset();
        rasterLayout.reset();
        for (auto& texture : tileTextures) texture.reset();
        ShaderPassTest::TearDown();
    }

    // Decodes `tile` of TMEM image `index` with the texture decode shader, for the reference.
    void decodeForReference(std::uint32_t index, const ref::TmemTile& tile) {
        // TMEM image index goes into a texture, and the decoder writes a 16 × 16 RGBA8 storage
        // texture.
        auto tmemTexture = tmemImage(tmem[index]);
        auto output = texture2D(rasterTextureSize, rasterTextureSize, RenderFormat::R8G8B8A8_UNORM,
                                RenderTextureFlag::STORAGE);
        TextureDecodeDescriptorSet set(device.get());
        set.descriptorSet->setTexture(set.TMEM, tmemTexture.get(), RenderTextureLayout::SHADER_READ);
        set.descriptorSet->setTexture(set.RGBA32, output.get(), RenderTextureLayout::GENERAL);
        // Carries the output size and every tile field the key holds.
        const TextureDecodeCB cb{{rasterTextureSize, rasterTextureSize}, tile.fmt,   tile.siz,   tile.address,
                                 tile.stride,                              tile.tlut, tile.palette};
        run([&](RenderCommandList& commands) {
            const RenderTextureBarrier barriers[] = {{tmemTexture.get(), RenderTextureLayout::SHADER_READ},
                                                     {output.get(), RenderTextureLayout::GENERAL}};
            commands.barriers(RenderBarrierStage::COMPUTE, nullptr, 0, barriers, 2);
        });
        // 16 / 8 = 2 groups in each direction.
        dispatch(library->textureDecode, {set.descriptorSet.get()}, &cb, rasterTextureSize / 8, rasterTextureSize / 8);
        // Stored under the key tmemTexel later looks up.
        textures.decoded[CaseTextures::keyOf(index, tile)] = readPixels(*output);
    }

    // Texels are row-major, W × H of them; depth stays empty when the targets are multisampled.
    struct Drawn {
        std::vector<Texel16> onBlack;
        std::vector<Texel16> onWhite;
        std::vector<float> depth;
    };

    // Draws with `pipeline` into targets of `samples` samples; a multisampled colour target is
    // resolved before it is read, and its depth is not read. `background` replaces the
    // background depth made from the case's row.
    Drawn draw(const RasterCase& c, const RenderPipeline& pipeline, std::uint32_t samples = 1,
               RenderTexture* background = nullptr) {
        const ref::Draw& d = c.draw;
        // Dither noise strength is zero for every case.
        const RasterFrameRecord frame{d.frameCount, d.viewUbershaders, 0.0f, 0};
        const RasterFramebufferRecord fb{{d.resolution[0], d.resolution[1]},
                                         {d.resolutionScale[0], d.resolutionScale[1]},
                                         d.horizontalMisalignment,
                                         {}};
        const RasterIndicesRecord indices{d.instanceIndex, 0, 0, static_cast<std::uint32_t>(d.rdpTiles.size()),
                                          d.highlightColor};
        auto frameBuffer = uploadBuffer(&frame, sizeof(frame), RenderBufferFlag::CONSTANT);
        auto fbBuffer = uploadBuffer(&fb, sizeof(fb), RenderBufferFlag::CONSTANT);
        auto indexBuffer = uploadBuffer(&indices, sizeof(indices), RenderBufferFlag::STORAGE);
        // The instance's records sit at its index, behind records of other instances.
        std::vector<Lumora::RenderParams> params(d.instanceIndex + 1, Lumora::RenderParams{});
        params.back() = d.params;
        // Like params, default records fill the slots of lower instance indices.
        std::vector<Lumora::RDPParams> rdp(d.instanceIndex + 1);
        rdp.back() = d.rdp;
        auto paramsBuffer = uploadBuffer(params, RenderBufferFlag::STORAGE);
        auto rdpBuffer = uploadBuffer(rdp, RenderBufferFlag::STORAGE);
        auto rdpTileBuffer = uploadBuffer(d.rdpTiles, RenderBufferFlag::STORAGE);
        auto gpuTileBuffer = uploadBuffer(d.gpuTiles, RenderBufferFlag::STORAGE);
        // Packs the two 4096-byte TMEM images into 2 × 1024 words, four bytes a word with the
        // lowest byte first. Byte i goes to word i / 4 at bit 8 (i % 4) and comes from image i /
        // 4096; byte 4097, tmem[1][1], lands in bits 8 to 15 of word 1024.
        std::vector<std::uint32_t> pool(2 * 1024);
        for (std::size_t i = 0; i < 2 * 4096; ++i) pool[i / 4] |= std::uint32_t{tmem[i / 4096][i % 4096]} << (8 * (i % 4));
        auto tmemPool = uploadBuffer(pool, RenderBufferFlag::STORAGE);
        std::vector<float> backgroundTexels(W * H);
        // An empty background row gives 1.0 at every pixel, as fragmentOf assumes.
        for (std::uint32_t i = 0; i < W * H; ++i) {
            backgroundTexels[i] = c.backgroundRow.empty() ? 1.0f : c.backgroundRow[i % W];
        }
        auto rowDepth = sampledTexture(W, H, RenderFormat::R32_FLOAT, backgroundTexels);
        RenderTexture* backgroundDepth = background != nullptr ? background : rowDepth.get();

        FramebufferRendererDescriptorSet set0(library.get(), false, device.get());
        set0.descriptorSet->setBuffer(set0.FrParams, frameBuffer.get());
        set0.descriptorSet->setBuffer(set0.instanceRDPParams, rdpBuffer.get());
        set0.descriptorSet->setBuffer(set0.RDPTiles, rdpTileBuffer.get());
        set0.descriptorSet->setBuffer(set0.GPUTiles, gpuTileBuffer.get());
        set0.descriptorSet->setBuffer(set0.instanceRenderIndices, indexBuffer.get());
        set0.descriptorSet->setBuffer(set0.DynamicRenderParams, paramsBuffer.get());
        TextureSamplersDescriptorSet set1(device.get());
        // All eight tile slots are filled; slots 2 to 7 reuse texture 0, and every slot uses the
        // clamp-clamp linear sampler.
        for (std::uint32_t k = 0; k < 8; ++k) {
            set1.descriptorSet->setTexture(set1.gTileTexture[k], tileTextures[k < 2 ? k : 0].get(),
                                           RenderTextureLayout::SHADER_READ);
            set1.descriptorSet->setSampler(set1.gTileSampler[k], library->linearSamplers.clampClamp.get());
        }
        TextureDataDescriptorSet set2(device.get());
        set2.descriptorSet->setBuffer(set2.gTMEM, tmemPool.get());
        FramebufferPairDescriptorSet set3(device.get());
        set3.descriptorSet->setBuffer(set3.FbParams, fbBuffer.get());
        set3.descriptorSet->setTexture(set3.backgroundColor, rowDepth.get(), RenderTextureLayout::SHADER_READ);
        set3.descriptorSet->setTexture(set3.gBackgroundDepth, backgroundDepth, RenderTextureLayout::SHADER_READ);

        std::vector<float> positions, uvs, colours;
        // Two triangles that cover the unit square, scaled to the W × H target.
        const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
        // In clip space the corners map to −1 to 1 with y flipped, so corner (0, 0) is (−1, 1).
        // Otherwise positions are in pixels, from 0 to W and 0 to H.
        const bool clip = (d.params.flags & DrawFlags::clipSpace) != 0;
        for (const auto& corner : corners) {
            const float x = corner[0] * W, y = corner[1] * H;
            if (clip) {
                positions.insert(positions.end(), {corner[0] * 2 - 1, 1 - corner[1] * 2, c.z, 1.0f});
            } else {
                positions.insert(positions.end(), {x, y, c.z, 1.0f});
            }
            // The vertex coordinate is uvOrigin + pixel × uvStep, so at a pixel centre it
            // interpolates to the (x + 0.5) form fragmentOf uses.
            uvs.insert(uvs.end(), {c.uvOrigin[0] + x * c.uvStep[0], c.uvOrigin[1] + y * c.uvStep[1]});
            colours.insert(colours.end(), c.vertexColour.begin(), c.vertexColour.end());
        }
        auto positionBuffer = uploadBuffer(positions, RenderBufferFlag::VERTEX);
        auto uvBuffer = uploadBuffer(uvs, RenderBufferFlag::VERTEX);
        auto colourBuffer = uploadBuffer(colours, RenderBufferFlag::VERTEX);
        const RenderVertexBufferView views[] = {
            {{positionBuffer.get(), 0}, std::uint32_t(positions.size() * sizeof(float))},
            {{uvBuffer.get(), 0}, std::uint32_t(uvs.size() * sizeof(float))},
            {{colourBuffer.get(), 0}, std::uint32_t(colours.size() * sizeof(float))},
        };
        const RasterParams push{0, {}, {1.0f, 1.0f}, {0.0f, 0.0f}};

        Drawn drawn;
        // The same draw runs twice, over colour cleared to 0 and then to 1, each time with depth
        // cleared to clearedDepth. Comparing the two results gives the blend factor.
        for (const float clear : {0.0f, 1.0f}) {
            auto colour = texture2D(W, H, RenderFormat::R16G16B16A16_UNORM, RenderTextureFlag::RENDER_TARGET, samples);
            auto depth = depthTarget(W, H, samples);
            auto target = framebufferOf(*colour, depth.get());
            run([&](RenderCommandList& commands) {
                toTargets(commands, *colour, depth.get());
                commands.setFramebuffer(target.get());
                commands.clearColor(0, {clear, clear, clear, clear});
                commands.clearDepth(true, false, clearedDepth, 0);
                commands.setPipeline(&pipeline);
                commands.setGraphicsPipelineLayout(rasterLayout.get());
                commands.setGraphicsDescriptorSet(set0.descriptorSet.get(), 0);
                commands.setGraphicsDescriptorSet(set1.descriptorSet.get(), 1);
                commands.setGraphicsDescriptorSet(set2.descriptorSet.get(), 2);
                commands.setGraphicsDescriptorSet(set3.descriptorSet.get(), 3);
                commands.setGraphicsPushConstants(0, &push);
                commands.setVertexBuffers(0, views, 3, RasterShader::inputSlots().data());
                coverFramebuffer(commands, *target);
                commands.drawInstanced(6, 1, 0, 0);
            });
            auto& texels = clear == 0.0f ? drawn.onBlack : drawn.onWhite;
            // Single-sampled, the depth is read after each pass; the second read replaces the
            // first, and both passes write the same depth.
            if (samples == 1) {
                texels = readTexels<Texel16>(*colour, W, H);
                drawn.depth = readTexels<float>(*depth, W, H);
                continue;
            }
            // A single-sample copy made by resolving, since only that one is read.
            auto resolved = texture2D(W, H, RenderFormat::R16G16B16A16_UNORM, RenderTextureFlag::RENDER_TARGET);
            run([&](RenderCommandList& commands) {
                moveTo(commands, *colour, RenderTextureLayout::RESOLVE_SOURCE);
                moveTo(commands, *resolved, RenderTextureLayout::RESOLVE_DEST);
                commands.resolveTexture(resolved.get(), colour.get());
            });
            texels = readTexels<Texel16>(*resolved, W, H);
        }
        return drawn;
    }

    // Rebuilds the fragment the GPU shades at pixel (x, y). Depth is the same at every vertex, so
    // z comes from running any one vertex through the reference. The coordinate is taken at the
    // pixel centre, with derivatives of one uvStep per pixel.
    static ref::Fragment fragmentOf(const RasterCase& c, std::int32_t x, std::int32_t y) {
        ref::Fragment f;
        f.x = x;
        f.y = y;
        f.z = ref::rasterVertex(c.draw, {0.0f, 0.0f, c.z, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f})[2];
        f.uv = {c.uvOrigin[0] + (x + 0.5f) * c.uvStep[0], c.uvOrigin[1] + (y + 0.5f) * c.uvStep[1]};
        f.uvDx = {c.uvStep[0], 0.0f};
        f.uvDy = {0.0f, c.uvStep[1]};
        f.smoothColour = c.vertexColour;
        f.flatColour = c.vertexColour;
        f.backgroundDepth = c.backgroundRow.empty() ? 1.0f : c.backgroundRow[x];
        return f;
    }

    // Draws the case and compares every pixel with the reference; returns the reference's
    // outputs, row by row.
    std::vector<ref::PixelOutput> expectReference(const RasterCase& c) { return expectReference(c, draw(c, *rasterPipeline)); }

    // A discarded pixel must keep the clear: 0 over black, 1 over white, in every channel.
    // Otherwise the colour is clamped to [0, 1]. Alpha is expected as is on both targets, and each
    // colour channel as v k over black and v k + 1 − k over white, where k is the reference's
    // blendFactor[3]. With v = 0.6 and k = 0.3 that is 0.18 and 0.88. Depth is compared exactly.
    std::vector<ref::PixelOutput> expectReference(const RasterCase& c, const Drawn& drawn) {
        SCOPED_TRACE(c.name);
        std::vector<ref::PixelOutput> outputs;
        for (std::uint32_t y = 0; y < H; ++y) {
            for (std::uint32_t x = 0; x < W; ++x) {
                const ref::PixelOutput out = ref::rasterPixel(c.draw, fragmentOf(c, x, y), textures);
                outputs.push_back(out);
                const std::size_t i = y * W + x;
                const float k = out.blendFactor[3];
                for (int channel = 0; channel < 4; ++channel) {
                    const float black = drawn.onBlack[i][channel] / 65535.0f;
                    const float white = drawn.onWhite[i][channel] / 65535.0f;
                    float expectedBlack = 0.0f, expectedWhite = 1.0f;
                    if (!out.discarded) {
                        const float value = std::clamp(out.colour[channel], 0.0f, 1.0f);
                        expectedBlack = channel == 3 ? value : value * k;
                        expectedWhite = channel == 3 ? value : value * k + (1.0f - k);
                    }
                    EXPECT_NEAR(black, expectedBlack, tolerance) << "pixel " << x << ", " << y << " channel " << channel;
                    EXPECT_NEAR(white, expectedWhite, tolerance) << "pixel " << x << ", " << y << " channel " << channel;
                }
                // Multisampled draws read no depth, so only colour is checked.
                if (drawn.depth.empty()) continue;
                const float z = fragmentOf(c, x, y).z;
                EXPECT_EQ(drawn.depth[i], out.discarded ? clearedDepth : z) << "pixel " << x << ", " << y;
            }
        }
        return outputs;
    }

    std::unique_ptr<RenderPipelineLayout> rasterLayout;
    std::unique_ptr<RenderShader> rasterVS;
    std::unique_ptr<RenderShader> rasterPS;
    std::unique_ptr<RenderPipeline> rasterPipeline;
    std::array<std::unique_ptr<RenderTexture>, 2> tileTextures;
    std::array<Tmem, 2> tmem{};
    CaseTextures textures;
};

RasterCase caseOf(std::string name, ref::Draw draw) {
    RasterCase c;
    c.name = std::move(name);
    c.draw = std::move(draw);
    return c;
}

// The texel column a texture-0 colour came from (red is 16 x + 5).
int texelColumn(const ref::PixelOutput& out) { return static_cast<int>(std::lround((out.colour[0] * 255.0f - 5.0f) / 16.0f)); }

ref::Draw textured(ref::Draw draw) {
    // Sets both texture flags so the pixel function samples the tiles.
    draw.params.flags |= DrawFlags::texture0 | DrawFlags::texture1;
    return draw;
}

TEST_F(RasterFunctionsTest, DepthLimitsPrimitiveDepthAndDecalTolerances) {
    std::vector<RasterCase> cases;
    RasterCase limit = caseOf("depth at 511/512", baseRasterDraw());
    // 511/512 exactly; the next case sits just above it and is expected to be discarded.
    limit.z = 0.998046875f;
    cases.push_back(limit);
    limit.name = "depth above 511/512";
    limit.z = 0.99806f;
    cases.push_back(limit);
    limit.name = "clip-space depth below 1.0";
    // In clip space, a depth of 0.999 is expected to be kept.
    limit.draw.params.flags |= DrawFlags::clipSpace;
    limit.z = 0.999f;
    cases.push_back(limit);
    RasterCase primitive = caseOf("primitive depth", baseRasterDraw());
    primitive.draw.params.omL |= Modes::primitiveDepth;
    // The primitive depth of 0.9985 lies above 511/512, yet this case is expected to be kept; its
    // z stays at the default 0.5.
    primitive.draw.rdp.primDepth[0] = 0.9985f;
    cases.push_back(primitive);
    for (const RasterCase& c : cases) expectReference(c);
    EXPECT_FALSE(expectReference(cases[0])[0].discarded);
    EXPECT_TRUE(expectReference(cases[1])[0].discarded);
    EXPECT_FALSE(expectReference(cases[2])[0].discarded);
    EXPECT_FALSE(expectReference(cases[3])[0].discarded);

    // Background depths at 0.8 and 1.2 times the tolerance either side of z, in the exponent
    // bands 0 to 4 of the console's depth format: the tolerance halves up to three leading ones.
    const float multiples[W] = {0.8f, -0.8f, 1.2f, -1.2f, 0.5f, -0.5f, 1.5f, -1.5f, 0.0f, 0.9f, -0.9f, 2.0f};
    const std::pair<float, float> bands[] = {
        {0.25f, 0.0005f}, {0.625f, 0.00025f}, {0.8125f, 0.000125f}, {0.90625f, 0.0000625f}, {0.96875f, 0.0000625f}};
    for (const auto& [z, tolerance] : bands) {
        RasterCase decal = caseOf("decal at " + std::to_string(z), baseRasterDraw());
        decal.draw.params.omL |= Modes::decal;
        decal.z = z;
        for (float multiple : multiples) decal.backgroundRow.push_back(z + multiple * tolerance);
        const auto outputs = expectReference(decal);
        for (std::uint32_t x = 0; x < W; ++x) EXPECT_EQ(outputs[x].discarded, std::abs(multiples[x]) > 1.0f) << z << " " << x;
    }
    // The validation layer must have logged nothing during the whole test.
    EXPECT_TRUE(validation.errors().empty());
}

TEST_F(RasterFunctionsTest, TextureSamplingTilesWrapsClampsFiltersAndTmem) {
    // Pixel x samples texel column x - 1: the columns -1 to 10.
    RasterCase mirror = caseOf("wrap 4 with mirror", withOneCycle(textured(baseRasterDraw()), Combiner::texel0));
    // Sets flags bit 9 and masks 4. Pixel 0 samples column −1, which the expected columns give as
    // 0.
    mirror.draw.params.flags |= 1u << 9;
    mirror.draw.rdpTiles[0].masks = 4;
    mirror.uvOrigin = {-1.0f, 0.0f};
    const int mirrored[] = {0, 0, 1, 2, 3, 3, 2, 1, 0, 0, 1};
    auto outputs = expectReference(mirror);
    for (int x = 0; x < 11; ++x) EXPECT_EQ(texelColumn(outputs[x]), mirrored[x]) << x;

    RasterCase wrap = mirror;
    wrap.name = "wrap 4";
    wrap.draw.params.flags &= ~(1u << 9);
    const int wrapped[] = {3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1};
    outputs = expectReference(wrap);
    for (int x = 0; x < 11; ++x) EXPECT_EQ(texelColumn(outputs[x]), wrapped[x]) << x;

    RasterCase clamp = mirror;
    clamp.name = "clamp of uls 0 to lrs 28";
    // Replaces the two bits at 9 with 2 and drops the mask, so columns stop at 7 on the right and
    // 0 on the left, as the expected columns show.
    clamp.draw.params.flags = (clamp.draw.params.flags & ~(3u << 9)) | (2u << 9);
    clamp.draw.rdpTiles[0].masks = 0;
    clamp.draw.rdpTiles[0].lrs = 28.0f;
    const int clamped[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7};
    outputs = expectReference(clamp);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(texelColumn(outputs[x]), clamped[x]) << x;

    // A native sampler choice (5, mirror in S and T) reads its texel at the centre with the
    // sampler's own mirroring over the whole texture.
    RasterCase native = caseOf("nearest mirror-mirror sampler", withOneCycle(textured(baseRasterDraw()), Combiner::texel0));
    native.draw.params.flags |= 5u << 19;
    // An origin of −4 makes pixels 0 to 3 sample columns −4 to −1, which the sampler mirrors to 3,
    // 2, 1, 0.
    native.uvOrigin = {-4.0f, 0.0f};
    const int nativeColumns[] = {3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7};
    outputs = expectReference(native);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(texelColumn(outputs[x]), nativeColumns[x]) << x;

    // Without LOD, texture 0 reads tile 0 and texture 1 tile 1 in two-cycle mode, tile 0 in
    // one-cycle mode; the tiles' textures differ in blue.
    ref::Draw twoCycles = textured(baseRasterDraw());
    // Replaces the cycle-type bits 20 and 21 with two-cycle mode.
    twoCycles.params.omH = (twoCycles.params.omH & ~(3u << 20)) | Modes::twoCycle;
    const std::pair<RasterCase, float> tiles[] = {
        {caseOf("two-cycle texture 0", withTwoCycles(twoCycles, Combiner::texel0, Combiner::combined)), 40.0f},
        {caseOf("two-cycle texture 1", withTwoCycles(twoCycles, Combiner::texel1, Combiner::combined)), 220.0f},
        {caseOf("one-cycle texture 1", withOneCycle(textured(baseRasterDraw()), Combiner::texel1)), 40.0f}};
    // Blue of pixel 0 is 40 for texture 0's level 0 and 220 for texture 1.
    for (const auto& [c, blue] : tiles) EXPECT_NEAR(expectReference(c)[0].colour[2] * 255.0f, blue, 0.01f) << c.name;

    RasterCase filter = caseOf("three-point filter at f = (0.5, 0.5)", withOneCycle(textured(baseRasterDraw()), Combiner::texel0));
    filter.draw.params.omH |= Modes::bilinearFilter;
    expectReference(filter);
    filter.name = "three-point filter at f = (0, 0)";
    // Shifting the origin by half a texel puts pixel x at coordinate x, so pixel 5 must give texel
    // (5, 0) exactly in red, green and blue.
    filter.uvOrigin = {-0.5f, -0.5f};
    outputs = expectReference(filter);
    const ref::Colour t0 = textures.texel(0, 5, 0, 0);
    ASSERT_FALSE(outputs[5].discarded);
    for (int channel = 0; channel < 3; ++channel) EXPECT_EQ(outputs[5].colour[channel], t0[channel]) << channel;
    RasterCase average = caseOf("average filter", withOneCycle(textured(baseRasterDraw()), Combiner::texel0));
    average.draw.params.omH |= Modes::averageFilter;
    expectReference(average);

    // At a resolution scale of 2 both pixels of a console column sample one coordinate.
    RasterCase scaled = caseOf("resolution scale 2", withOneCycle(textured(baseRasterDraw()), Combiner::texel0));
    scaled.draw.resolutionScale = {2.0f, 2.0f};
    scaled.uvStep = {0.5f, 0.5f};
    outputs = expectReference(scaled);
    // Pixels come in pairs with equal colour, while neighbouring pairs differ.
    for (std::uint32_t x = 0; x < W; x += 2) EXPECT_EQ(outputs[x].colour, outputs[x + 1].colour) << x;
    EXPECT_NE(outputs[0].colour, outputs[2].colour);

    // Two mip levels 0.335 apart: a footprint of 1.5 texels a pixel.
    RasterCase mipmapped = caseOf("two mip levels", withOneCycle(textured(baseRasterDraw()), Combiner::texel0));
    mipmapped.draw.gpuTiles[0].flags |= 16;
    mipmapped.draw.gpuTiles[0].textureDimensions[2] = 2.0f;
    mipmapped.uvStep = {1.5f, 1.5f};
    outputs = expectReference(mipmapped);
    // A footprint of 1.5 texels gives log2(1.5) ≈ 0.585; minus 0.25 leaves a fraction of 0.335
    // toward level 1. Blue 40 on level 0 and 140 on level 1 then mix to about 73.5.
    EXPECT_NEAR(outputs[0].colour[2] * 255.0f, 40.0f + 100.0f * (std::log2(1.5f) - 0.25f), 0.01f);

    // TMEM decoded in the pixel function equals the texture decode shader's texels.
    for (std::size_t i = 0; i < tmem[0].size(); ++i) tmem[0][i] = static_cast<std::uint8_t>(i * 37 + (i >> 7) * 11);
    struct TmemCase {
        const char* name;
        std::int32_t fmt, siz, stride, palette;
        std::uint32_t tlut;
    };
    const TmemCase tmemCases[] = {{"TMEM RGBA16", 0, 2, 32, 0, 0}, {"TMEM CI4 with an RGBA16 palette", 2, 0, 8, 3, Modes::tlutRgba16}};
    for (const TmemCase& t : tmemCases) {
        RasterCase decoded = caseOf(t.name, withOneCycle(textured(baseRasterDraw()), Combiner::texel0));
        decoded.draw.params.flags |= DrawFlags::tmemDecode;
        decoded.draw.params.omH |= t.tlut;
        auto& tile = decoded.draw.rdpTiles[0];
        tile.fmt = t.fmt;
        tile.siz = t.siz;
        tile.stride = t.stride;
        tile.palette = t.palette;
        decoded.draw.gpuTiles[0].flags |= 8;
        // The tile given here must produce the same key the reference later asks tmemTexel for,
        // with address 0, or the lookup throws.
        decodeForReference(0, {std::uint32_t(t.fmt), std::uint32_t(t.siz), 0, std::uint32_t(t.stride), t.tlut,
                               std::uint32_t(t.palette)});
        expectReference(decoded);
    }
    EXPECT_TRUE(validation.errors().empty());
}

ref::Draw withPrimitive(ref::Draw draw, ref::Colour colour) {
    // Replaces all four channels of the primitive colour.
    for (int i = 0; i < 4; ++i) draw.rdp.primColor[i] = colour[i];
    return draw;
}

TEST_F(RasterFunctionsTest, CombinerAlphaCompareCoverageAndBlender) {
    std::vector<RasterCase> cases;
    cases.push_back(caseOf("one-cycle texel 0 x shade", withOneCycle(textured(baseRasterDraw()), Combiner::texel0TimesShade)));
    ref::Draw twoCycles = textured(baseRasterDraw());
    twoCycles.params.omH = (twoCycles.params.omH & ~(3u << 20)) | Modes::twoCycle;
    cases.push_back(caseOf("two-cycle texel exchange", withTwoCycles(twoCycles, Combiner::texel0, Combiner::texel0)));

    // First cycle prim + prim; the second takes combined x prim alpha + env (W) or
    // 1 x combined + 1 (Wc).
    const CombinerCycle doubled{3, 8, 5, 3, 7, 7, 7, 3};
    const CombinerCycle scaledCombined{0, 8, 10, 5, 7, 7, 7, 0};
    const CombinerCycle combinedInC{6, 8, 0, 6, 7, 7, 7, 0};
    for (const auto& [name, first, second] : {std::tuple{"W of 1.6", 0.8f, scaledCombined},
                                             std::tuple{"W of 1.01", 0.505f, scaledCombined},
                                             std::tuple{"Wc of 1.01", 0.505f, combinedInC}}) {
        // The primitive's red, green and blue are `first` and its alpha is 0.25; the environment
        // colour is white.
        ref::Draw draw = withPrimitive(withTwoCycles(twoCycles, doubled, second), {first, first, first, 0.25f});
        for (int i = 0; i < 4; ++i) draw.rdp.envColor[i] = 1.0f;
        cases.push_back(caseOf(name, draw));
    }

    for (const float alpha : {0.49f, 0.5f}) {
        ref::Draw draw = withPrimitive(baseRasterDraw(), {0.3f, 0.6f, 0.9f, alpha});
        // Bit 0 of omL with a blend alpha of 0.5: 0.49 is expected to be discarded and 0.5 kept,
        // so equality passes.
        draw.params.omL |= 1;
        draw.rdp.blendColor[3] = 0.5f;
        cases.push_back(caseOf("alpha compare of " + std::to_string(alpha), draw));
    }
    for (const float alpha : {0.1f, 0.2f}) {
        ref::Draw draw = withPrimitive(baseRasterDraw(), {0.3f, 0.6f, 0.9f, alpha});
        draw.params.omL |= Modes::coverageTimesAlpha;
        // Without high precision, alpha 0.1 is expected to be discarded and 0.2 kept.
        draw.params.flags &= ~DrawFlags::highPrecision;
        cases.push_back(caseOf("coverage times alpha " + std::to_string(alpha), draw));
    }

    const ref::Draw translucent = withPrimitive(baseRasterDraw(), {0.2f, 0.6f, 0.9f, 0.3f});
    ref::Draw common = translucent;
    // Adds 0x500000 from blenderWord. The factor is expected to equal the primitive alpha of 0.3
    // while green stays 0.6.
    common.params.omL |= blenderWord(0, 0, 1, 0, 0, 0, 1, 0) | Modes::forceBlend;
    cases.push_back(caseOf("common forced blend", common));
    ref::Draw simple = translucent;
    // With every blender field zero, the factor is expected to be 1.0 and blue to stay 0.9.
    simple.params.omL |= Modes::forceBlend;
    cases.push_back(caseOf("forced blend with P = M", simple));
    ref::Draw deferred = translucent;
    deferred.params.omH = (deferred.params.omH & ~(3u << 20)) | Modes::twoCycle;
    deferred.params.omL |= blenderWord(2, 3, 1, 0, 0, 0, 2, 0) | Modes::forceBlend;
    deferred.rdp.blendColor[0] = 0.1f;
    deferred.rdp.blendColor[1] = 0.2f;
    deferred.rdp.blendColor[2] = 0.3f;
    cases.push_back(caseOf("two-cycle blend deferred to memory", withTwoCycles(deferred, Combiner::primitive, Combiner::combined)));
    ref::Draw fill = translucent;
    fill.params.omH = (fill.params.omH & ~(3u << 20)) | Modes::fill;
    cases.push_back(caseOf("fill mode", fill));
    ref::Draw copy = textured(translucent);
    copy.params.omH = (copy.params.omH & ~(3u << 20)) | Modes::copy;
    copy.params.omL |= blenderWord(0, 0, 1, 0, 0, 0, 1, 0) | Modes::forceBlend;
    cases.push_back(caseOf("copy mode", copy));

    for (const bool highPrecision : {true, false}) {
        ref::Draw full = translucent;
        full.params.omL |= 2u << 8;
        if (!highPrecision) full.params.flags &= ~DrawFlags::highPrecision;
        cases.push_back(caseOf(highPrecision ? "coverage full, high precision" : "coverage full", full));
    }
    ref::Draw save = translucent;
    save.params.omL |= 3u << 8;
    cases.push_back(caseOf("coverage save", save));
    ref::Draw highlight = translucent;
    // Instance 2 makes draw upload three params and rdp records, with this draw's in the last.
    highlight.highlightColor = 0x80FF4080;
    highlight.instanceIndex = 2;
    cases.push_back(caseOf("highlight colour of instance 2", highlight));
    ref::Draw tint = translucent;
    tint.viewUbershaders = 1;
    cases.push_back(caseOf("ubershader tint", tint));

    // Keeps pixel (0, 0) of each case. Names built with std::to_string carry six decimals, hence
    // keys such as "alpha compare of 0.490000".
    std::map<std::string, ref::PixelOutput> first;
    for (const RasterCase& c : cases) first[c.name] = expectReference(c)[0];

    // Doubling 0.8 gives 1.6; (1.6 − 512/255) × 0.25 + 1 ≈ 0.898.
    EXPECT_NEAR(first["W of 1.6"].colour[0], (0.8f * 2 - 512.0f / 255) * 0.25f + 1.0f, 1e-5f);
    EXPECT_NEAR(first["W of 1.01"].colour[0], 1.0f, 1e-5f);
    // 1.01 − 512/255 + 1 ≈ 0.00216.
    EXPECT_NEAR(first["Wc of 1.01"].colour[0], 1.01f - 512.0f / 255 + 1.0f, 1e-5f);
    EXPECT_TRUE(first["alpha compare of 0.490000"].discarded);
    EXPECT_FALSE(first["alpha compare of 0.500000"].discarded);
    EXPECT_TRUE(first["coverage times alpha 0.100000"].discarded);
    EXPECT_FALSE(first["coverage times alpha 0.200000"].discarded);
    EXPECT_FLOAT_EQ(first["common forced blend"].blendFactor[3], 0.3f);
    EXPECT_FLOAT_EQ(first["common forced blend"].colour[1], 0.6f);
    EXPECT_FLOAT_EQ(first["forced blend with P = M"].blendFactor[3], 1.0f);
    EXPECT_FLOAT_EQ(first["forced blend with P = M"].colour[2], 0.9f);
    // omL bits 8 and 9 set to 2 give an alpha of 7 steps: of 65535 with high precision, of 255
    // without.
    EXPECT_FLOAT_EQ(first["coverage full, high precision"].colour[3], 7.0f / 65535.0f);
    EXPECT_FLOAT_EQ(first["coverage full"].colour[3], 7.0f / 255.0f);
    EXPECT_EQ(first["coverage save"].colour[3], 0.0f);
    EXPECT_TRUE(validation.errors().empty());
}

TEST_F(RasterFunctionsTest, MultisampledDecalTestAveragesTheFirstSamplesOfTheBackgroundDepth) {
    constexpr std::uint32_t samples = 4;
    // Means: 0.5 over one sample, 0.5 over two, 0.5003 over four.
    const float sampleDepths[samples] = {0.5f, 0.5f, 0.5006f, 0.5006f};
    // A four-sample background depth that the fill below writes sample by sample.
    auto background = texture2D(W, H, RenderFormat::R32_FLOAT, RenderTextureFlag::RENDER_TARGET, samples);
    {
        const RenderPushConstantRange range{0, 0, 0, sizeof(SampleFill), RenderShaderStageFlag::PIXEL};
        RenderPipelineLayoutDesc layoutDesc;
        layoutDesc.pushConstantRanges = &range;
        layoutDesc.pushConstantRangesCount = 1;
        auto fillLayout = device->createPipelineLayout(layoutDesc);
        auto fullScreen = shader(EmbeddedShaders::FullScreenPositionVS.data(),
                                 EmbeddedShaders::FullScreenPositionVS.size_bytes(), "VSMain");
        auto fillShader = shader(maskedFillShaderWords, sizeof(maskedFillShaderWords), "main");
        RenderGraphicsPipelineDesc desc;
        desc.pipelineLayout = fillLayout.get();
        desc.vertexShader = fullScreen.get();
        desc.pixelShader = fillShader.get();
        desc.renderTargetCount = 1;
        desc.renderTargetFormat[0] = RenderFormat::R32_FLOAT;
        desc.multisampling.sampleCount = samples;
        auto fill = device->createGraphicsPipeline(desc);
        auto framebuffer = framebufferOf(*background, nullptr);
        run([&](RenderCommandList& commands) {
            toTargets(commands, *background, nullptr);
            commands.setFramebuffer(framebuffer.get());
            commands.setPipeline(fill.get());
            commands.setGraphicsPipelineLayout(fillLayout.get());
            coverFramebuffer(commands, *framebuffer);
            // One full-screen triangle per sample, each writing its own depth only through the
            // sample mask 1 << i.
            for (std::uint32_t i = 0; i < samples; ++i) {
                const SampleFill constants{{sampleDepths[i], 0.0f, 0.0f, 0.0f}, 0.0f, 1u << i};
                commands.setGraphicsPushConstants(0, &constants);
                commands.drawInstanced(3, 1, 0, 0);
            }
            // Moved to shader-read layout for the decal draw that samples it.
            moveTo(commands, *background, RenderTextureLayout::SHADER_READ, RenderBarrierStage::GRAPHICS);
        });
    }
    auto multisamplePS = shader(EmbeddedShaders::RasterUberMSPS.data(), EmbeddedShaders::RasterUberMSPS.size_bytes(), "PSMain");
    auto multisampled = pipelineOf(*multisamplePS, samples);

    // The decal tolerance around 0.5 is 0.00025: the mean of two samples passes, of four not.
    for (std::uint32_t log2Samples = 0; log2Samples <= 2; ++log2Samples) {
        RasterCase decal = caseOf("decal over " + std::to_string(1u << log2Samples) + " samples", baseRasterDraw());
        decal.draw.params.omL |= Modes::decal;
        // The log2 of the samples to average goes into flags bits 30 and 31.
        decal.draw.params.flags |= log2Samples << 30;
        float sum = 0.0f;
        for (std::uint32_t i = 0; i < (1u << log2Samples); ++i) sum += sampleDepths[i];
        // The reference sees only the mean, while the GPU reads the real four-sample texture
        // passed below as the background. Over four samples the mean is 0.0003 from z, beyond
        // 0.00025.
        decal.backgroundRow.assign(W, sum / static_cast<float>(1u << log2Samples));
        // Four-sample targets, so colour is resolved and depth is not compared.
        const auto outputs = expectReference(decal, draw(decal, *multisampled, samples, background.get()));
        EXPECT_EQ(outputs[0].discarded, log2Samples == 2);
    }
    EXPECT_TRUE(validation.errors().empty());
}

}  // namespace
}  // namespace Lumora::Testing

namespace Lumora::Testing {
namespace {

// The raster programs specialised for one RDP state, in a pipeline with the fixture's state.
struct SpecializedPipeline {
    // Owns the shaders next to their pipeline. Members are destroyed in reverse order, so the
    // pipeline goes before the shaders it was built from.
    std::unique_ptr<RenderShader> vertex;
    std::unique_ptr<RenderShader> pixel;
    std::unique_ptr<RenderPipeline> pipeline;
};

class SpecializedRasterTest : public RasterFunctionsTest {
protected:
    // Loads the SPIR-V programs, picks the vertex and pixel slots for this RDP state, and
    // specialises both with the five words. The pipeline is then built with the same state as
    // pipelineOf, at the default of one sample. A failed load or specialisation only adds an
    // EXPECT failure, and the caller asserts that the pipeline exists.
    SpecializedPipeline specializedPipelineOf(const Lumora::RenderParams& params) {
        RasterPrograms programs;
        EXPECT_TRUE(RasterShaderUber::loadSpirvLibrary(programs, device->getCapabilities()));
        const ShaderDescription d{params.ccL, params.ccH, params.omL, params.omH, params.flags};
        // Constant ids 0 to 4 take omL, omH, ccL, ccH and flags, an order unlike the description's
        // fields.
        const std::vector<SpecConstant> constants = {{0, {d.omL}}, {1, {d.omH}}, {2, {d.ccL}}, {3, {d.ccH}}, {4, {d.flags}}};
        std::vector<std::uint8_t> vertexWords, pixelWords;
        EXPECT_TRUE(programs[RasterShader::vertexProgramSlot(d)].specialize(constants.data(), 5, vertexWords, true));
        EXPECT_TRUE(programs[RasterShader::pixelProgramSlot(d, RenderMultisampling{})].specialize(constants.data(), 5,
                                                                                                 pixelWords, true));
        SpecializedPipeline result;
        result.vertex = device->createShader(vertexWords.data(), vertexWords.size(), "VSMain", RenderShaderFormat::SPIRV);
        result.pixel = device->createShader(pixelWords.data(), pixelWords.size(), "PSMain", RenderShaderFormat::SPIRV);
        PipelineCreation creation;
        creation.device = device.get();
        creation.pipelineLayout = rasterLayout.get();
        creation.vertexShader = result.vertex.get();
        creation.pixelShader = result.pixel.get();
        creation.alphaBlend = true;
        creation.depthClipDisabled = true;
        creation.depthWrite = true;
        creation.usesHDR = true;
        result.pipeline = RasterShader::createPipeline(creation);
        return result;
    }
};

TEST_F(SpecializedRasterTest, SpecializedPipelinesDrawExactlyTheUbershadersPixels) {
    std::vector<RasterCase> cases;
    cases.push_back(caseOf("one-cycle texel 0 x shade", withOneCycle(textured(baseRasterDraw()), Combiner::texel0TimesShade)));
    ref::Draw smooth = withOneCycle(textured(baseRasterDraw()), Combiner::texel0TimesShade);
    // Adds flags bit 3 to the case named for smooth shading.
    smooth.params.flags |= 1u << 3;
    cases.push_back(caseOf("one-cycle texel 0 x shade, smooth shading", smooth));
    ref::Draw twoCycles = textured(baseRasterDraw());
    // Two-cycle mode with the bilinear filter bits added.
    twoCycles.params.omH = (twoCycles.params.omH & ~(3u << 20)) | Modes::twoCycle | Modes::bilinearFilter;
    cases.push_back(caseOf("two-cycle filtered texel exchange", withTwoCycles(twoCycles, Combiner::texel1, Combiner::texel0)));
    ref::Draw compare = withPrimitive(baseRasterDraw(), {0.3f, 0.6f, 0.9f, 0.49f});
    compare.params.omL |= 1;
    compare.rdp.blendColor[3] = 0.5f;
    cases.push_back(caseOf("alpha compare", compare));
    ref::Draw blended = withPrimitive(baseRasterDraw(), {0.2f, 0.6f, 0.9f, 0.3f});
    blended.params.omL |= blenderWord(0, 0, 1, 0, 0, 0, 1, 0) | Modes::forceBlend | (3u << 8);
    cases.push_back(caseOf("common forced blend, coverage save", blended));
    ref::Draw copy = textured(baseRasterDraw());
    copy.params.omH = (copy.params.omH & ~(3u << 20)) | Modes::copy;
    cases.push_back(caseOf("copy mode", copy));

    for (const RasterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SpecializedPipeline specialized = specializedPipelineOf(c.draw.params);
        ASSERT_NE(specialized.pipeline, nullptr);
        const Drawn uber = draw(c, *rasterPipeline);
        const Drawn drawn = draw(c, *specialized.pipeline);
        // Texels and depth must match bit for bit, not within tolerance.
        EXPECT_EQ(drawn.onBlack, uber.onBlack);
        EXPECT_EQ(drawn.onWhite, uber.onWhite);
        EXPECT_EQ(drawn.depth, uber.depth);
        // Not a blank draw: the reference agrees with both.
        expectReference(c, drawn);
    }
}

}  // namespace
}  // namespace Lumora::Testing
