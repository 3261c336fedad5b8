// The RSP vertex passes on lavapipe against the CPU reference: transforms, frame blending,
// lighting, fog, texture-coordinate generation, screen-space modifications, smoothed
// normals and the vertex depth test.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "lumora/descriptor_sets.hpp"
#include "rsp_reference.hpp"
#include "shader_pass_fixture.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using Testing::Matrix;
using Testing::RspProcessed;
using Testing::RspState;
using Testing::RspVertex;
using Testing::Vec4;

// The shaders and the reference may round divisions, square roots and arc cosines apart.
testing::AssertionResult closeTo(const float* actual, const float* expected, int count, float tolerance = 2e-5f) {
    // The allowed error is relative for values above 1 in magnitude and absolute below that. With
    // the default tolerance, an expected 500 allows 0.01 and an expected 0.2 allows 2e-5. The
    // comparison is written as a negated `<=` so that a NaN in either array fails instead of
    // slipping through.
    for (int i = 0; i < count; ++i) {
        const float allowed = tolerance * std::max(1.0f, std::fabs(expected[i]));
        if (!(std::fabs(actual[i] - expected[i]) <= allowed)) {
            return testing::AssertionFailure() << "component " << i << ": " << actual[i] << " instead of " << expected[i];
        }
    }
    return testing::AssertionSuccess();
}

// Fills every entry from the seeded generator, so each test that takes matrices from a fixed seed
// sees the same values on each run.
Matrix randomMatrix(std::mt19937& random) {
    std::uniform_real_distribution<float> entry(-2.0f, 2.0f);
    Matrix m{};
    for (float& value : m) value = entry(random);
    return m;
}

// Sets only the first three scale and translate components; any further components keep the values
// RSPViewport gives them by default.
RSPViewport viewportOf(float sx, float sy, float sz, float tx, float ty, float tz) {
    RSPViewport viewport;
    viewport.scale[0] = sx;
    viewport.scale[1] = sy;
    viewport.scale[2] = sz;
    viewport.translate[0] = tx;
    viewport.translate[1] = ty;
    viewport.translate[2] = tz;
    return viewport;
}

// The three integer factors default to 0, which the ambient and direction-only lights in these
// tests rely on.
RSPLight lightOf(float x, float y, float z, float r, float g, float b, std::uint32_t kc = 0, std::uint32_t kl = 0,
                 std::uint32_t kq = 0) {
    RSPLight light;
    light.posDir[0] = x;
    light.posDir[1] = y;
    light.posDir[2] = z;
    light.col[0] = r;
    light.col[1] = g;
    light.col[2] = b;
    light.kc = kc;
    light.kl = kl;
    light.kq = kq;
    return light;
}

class RspPassesTest : public Testing::ShaderPassTest {
protected:
    // Calls `field` once per vertex so that it can append that vertex's components. The buffer is
    // therefore vertex-major with a fixed stride per attribute: three floats for positions, two
    // for texture coordinates, four for colours.
    template <typename T, typename Field>
    FormattedBuffer vertexElements(const std::vector<RspVertex>& vertices, RenderFormat format, Field field) {
        std::vector<T> elements;
        for (const RspVertex& vertex : vertices) field(vertex, elements);
        return formattedBuffer(elements, format);
    }
    template <typename T>
    std::unique_ptr<RenderBuffer> structured(const std::vector<T>& items) {
        return uploadBuffer(items, RenderBufferFlag::STORAGE);
    }
    template <typename T>
    void append(std::vector<T>& out, std::initializer_list<T> values) {
        out.insert(out.end(), values);
    }

    // Uploads one typed buffer per vertex attribute and per index field, plus one storage buffer
    // per state record list. It then binds them all to a fresh RSPProcessDescriptorSet, runs
    // rspProcess once and reads the three outputs back into one RspProcessed per slot.
    std::vector<RspProcessed> process(const RspState& state, const std::vector<RspVertex>& vertices,
                                      const RSPProcessCB& cb) {
        using V = const RspVertex&;
        const auto positions = vertexElements<float>(vertices, RenderFormat::R32_FLOAT, [&](V v, auto& out) {
            append(out, {v.position[0], v.position[1], v.position[2]});
        });
        const auto velocities = vertexElements<float>(vertices, RenderFormat::R32_FLOAT, [&](V v, auto& out) {
            append(out, {v.velocity[0], v.velocity[1], v.velocity[2]});
        });
        const auto texCoords = vertexElements<float>(vertices, RenderFormat::R32_FLOAT, [&](V v, auto& out) {
            append(out, {v.texCoord[0], v.texCoord[1]});
        });
        const auto texCoordVelocities = vertexElements<float>(vertices, RenderFormat::R32_FLOAT, [&](V v, auto& out) {
            append(out, {v.texCoordVelocity[0], v.texCoordVelocity[1]});
        });
        const auto colours = vertexElements<std::uint32_t>(vertices, RenderFormat::R32_UINT, [&](V v, auto& out) {
            append(out, {v.colour[0], v.colour[1], v.colour[2], v.colour[3]});
        });
        // Each normal is padded with a zero fourth component, so every vertex takes four R32_SINT
        // elements, as colours do.
        const auto normals = vertexElements<std::int32_t>(vertices, RenderFormat::R32_SINT, [&](V v, auto& out) {
            append(out, {v.normal[0], v.normal[1], v.normal[2], 0});
        });
        // Takes a pointer to one of RspVertex's uint32 members, so each index field becomes its
        // own one-element-per-vertex R32_UINT buffer.
        const auto index = [&](std::uint32_t RspVertex::*member) {
            return vertexElements<std::uint32_t>(vertices, RenderFormat::R32_UINT,
                                                 [&](V v, auto& out) { out.push_back(v.*member); });
        };
        const auto viewProjIndices = index(&RspVertex::viewProjIndex);
        const auto worldIndices = index(&RspVertex::worldIndex);
        const auto fogIndices = index(&RspVertex::fogIndex);
        const auto lightIndices = index(&RspVertex::lightStart);
        const auto lightCounts = index(&RspVertex::lightCount);
        const auto lookAtIndices = index(&RspVertex::lookAtIndex);
        // Empty record lists still need a buffer to bind.
        const auto orOne = [](auto items) {
            if (items.empty()) items.resize(1);
            return items;
        };
        const auto viewports = structured(orOne(state.viewports));
        const auto fogs = structured(orOne(state.fogs));
        const auto lights = structured(orOne(state.lights));
        const auto lookAts = structured(orOne(state.lookAts));
        const auto viewProj = structured(orOne(state.viewProjTransforms));
        const auto world = structured(orOne(state.worldTransforms));
        // The outputs must reach the last written slot, vertexStart + vertexCount. Slots below
        // vertexStart stay allocated but unwritten, which is why they are prefilled with -7 as a
        // sentinel that tests can detect.
        const std::size_t count = cb.vertexStart + cb.vertexCount;
        const auto dstPos = structured(std::vector<Vec4>(count, Vec4{-7, -7, -7, -7}));
        const auto dstTc = structured(std::vector<Testing::Vec2>(count, Testing::Vec2{-7, -7}));
        const auto dstCol = structured(std::vector<Vec4>(count, Vec4{-7, -7, -7, -7}));

        RSPProcessDescriptorSet set(device.get());
        RenderDescriptorSet& s = *set.descriptorSet;
        const auto bindFormatted = [&](std::uint32_t descriptor, const FormattedBuffer& buffer) {
            s.setBuffer(descriptor, buffer.buffer.get(), 0, nullptr, buffer.view.get());
        };
        bindFormatted(set.srcPos, positions);
        bindFormatted(set.srcVel, velocities);
        bindFormatted(set.srcTc, texCoords);
        bindFormatted(set.srcTcVel, texCoordVelocities);
        bindFormatted(set.srcCol, colours);
        bindFormatted(set.srcNorm, normals);
        bindFormatted(set.srcViewProjIndices, viewProjIndices);
        bindFormatted(set.srcWorldIndices, worldIndices);
        bindFormatted(set.srcFogIndices, fogIndices);
        bindFormatted(set.srcLightIndices, lightIndices);
        bindFormatted(set.srcLightCounts, lightCounts);
        bindFormatted(set.srcLookAtIndices, lookAtIndices);
        s.setBuffer(set.rspViewportVector, viewports.get());
        s.setBuffer(set.rspFogVector, fogs.get());
        s.setBuffer(set.rspLightVector, lights.get());
        s.setBuffer(set.rspLookAtVector, lookAts.get());
        s.setBuffer(set.viewProjTransforms, viewProj.get());
        s.setBuffer(set.worldTransforms, world.get());
        s.setBuffer(set.dstPos, dstPos.get());
        s.setBuffer(set.dstTc, dstTc.get());
        s.setBuffer(set.dstCol, dstCol.get());
        // Rounds the vertex count up to whole groups of 64: 140 vertices give 3 groups, and 1
        // vertex gives 1 group.
        dispatch(library->rspProcess, {set.descriptorSet.get()}, &cb, (cb.vertexCount + 63) / 64);

        const auto positionsOut = readBuffer<Vec4>(*dstPos, count);
        const auto texCoordsOut = readBuffer<Testing::Vec2>(*dstTc, count);
        const auto coloursOut = readBuffer<Vec4>(*dstCol, count);
        std::vector<RspProcessed> out(count);
        for (std::size_t v = 0; v < count; ++v) out[v] = {positionsOut[v], texCoordsOut[v], coloursOut[v]};
        return out;
    }

    RspProcessed processOne(const RspState& state, const RspVertex& vertex) {
        // A single vertex at slot 0 with both trailing floats of the constant block set to 1.
        return process(state, {vertex}, {0, 1, 1.0f, 1.0f})[0];
    }

    // Runs rspModify over `words` (two per modification) on `positions`.
    std::vector<Vec4> modify(const std::vector<Vec4>& positions, const std::vector<std::uint32_t>& words) {
        // Two words per modification are expected; an odd trailing word is dropped by the integer
        // division when the count is built.
        const auto modifications = formattedBuffer(words, RenderFormat::R32_UINT);
        const auto screen = structured(positions);
        RSPModifyDescriptorSet set(device.get());
        set.descriptorSet->setBuffer(set.srcModifyPos, modifications.buffer.get(), 0, nullptr,
                                     modifications.view.get());
        set.descriptorSet->setBuffer(set.screenPos, screen.get());
        const RSPModifyCB cb{static_cast<std::uint32_t>(words.size() / 2)};
        dispatch(library->rspModify, {set.descriptorSet.get()}, &cb, 1);
        // The screen buffer is modified in place, so reading it back with positions.size() entries
        // also shows the positions that were left untouched.
        return readBuffer<Vec4>(*screen, positions.size());
    }

    // Colours act only as keys that decide which faces are joined. `faces` holds three vertex
    // indices per triangle. The output is prefilled with -7 so that vertices outside the constant
    // block's range stay detectable, and a single group is dispatched.
    std::vector<Vec4> smoothNormals(const std::vector<Vec4>& positions, const std::vector<std::uint32_t>& colours,
                                    const std::vector<std::uint32_t>& faces, const RSPSmoothNormalCB& cb) {
        const auto worldPos = structured(positions);
        const auto colourKeys = structured(colours);
        const auto faceIndices = structured(faces);
        const auto normals = structured(std::vector<Vec4>(positions.size(), Vec4{-7, -7, -7, -7}));
        RSPSmoothNormalDescriptorSet set(device.get());
        set.descriptorSet->setBuffer(set.srcWorldPos, worldPos.get());
        set.descriptorSet->setBuffer(set.srcCol, colourKeys.get());
        set.descriptorSet->setBuffer(set.srcFaceIndices, faceIndices.get());
        set.descriptorSet->setBuffer(set.dstWorldNorm, normals.get());
        dispatch(library->rspSmoothNormal, {set.descriptorSet.get()}, &cb, 1);
        return readBuffer<Vec4>(*normals, positions.size());
    }

    // The face indices after testing vertex 0 at depth `z` against a background of depth
    // `background` with `samples` samples.
    std::vector<std::uint32_t> testDepth(float z, float background, std::uint32_t samples) {
        constexpr std::uint32_t size = 4;
        // Colour and depth targets share the sample count, because the framebuffer built from them
        // pairs them.
        auto depth = depthTarget(size, size, samples);
        auto colour = colourTarget(size, size, samples);
        auto framebuffer = framebufferOf(*colour, depth.get());
        // Clears the depth target to `background` as a render target in one submission. The second
        // submission moves it to SHADER_READ for the compute stage, and the depth test pass can
        // only sample it after that.
        run([&](RenderCommandList& commands) {
            toTargets(commands, *colour, depth.get());
            commands.setFramebuffer(framebuffer.get());
            commands.clearDepth(true, false, background, 0);
        });
        run([&](RenderCommandList& commands) {
            moveTo(commands, *depth, RenderTextureLayout::SHADER_READ, RenderBarrierStage::COMPUTE);
        });
        // One screen position for vertex 0. The source indices 9 to 2 are distinct from the 0xEEEE
        // filler, so each output slot shows whether it was copied, collapsed or never written.
        const auto screen = structured(std::vector<Vec4>{{6.0f, 5.0f, z, 1.0f}});
        const auto source = structured(std::vector<std::uint32_t>{9, 8, 7, 6, 5, 4, 3, 2});
        const auto destination = structured(std::vector<std::uint32_t>(8, 0xEEEE));
        RSPVertexTestZDescriptorSet faces(device.get());
        faces.descriptorSet->setBuffer(faces.screenPos, screen.get());
        faces.descriptorSet->setBuffer(faces.srcFaceIndices, source.get());
        faces.descriptorSet->setBuffer(faces.dstFaceIndices, destination.get());
        FramebufferPairDescriptorSet pair(device.get());
        pair.descriptorSet->setTexture(pair.gBackgroundDepth, depth.get(), RenderTextureLayout::SHADER_READ);
        // The expected arrays in the test below show a range of three: source entries 2 to 4 (7,
        // 6, 5) land at destination entries 1 to 3. This matches the 2, 1 and 3 here.
        const RSPVertexTestZCB cb{{0.5f, 0.5f}, 0, 2, 1, 3};
        // Multisampled depth is read by its own pipeline, so each sample count in the test runs a
        // different shader.
        const PipelineRecord& record = samples > 1 ? library->rspVertexTestZMS : library->rspVertexTestZ;
        dispatch(record, {faces.descriptorSet.get(), pair.descriptorSet.get()}, &cb, 1);
        return readBuffer<std::uint32_t>(*destination, 8);
    }
};

// One viewport of scale (160, 120, 1) and translation (160, 120, 0), identity transforms and one
// default look-at. Fogs and lights stay empty, so process binds a single default record for each.
RspState basicState() {
    RspState state;
    state.viewports = {viewportOf(160, 120, 1, 160, 120, 0)};
    state.viewProjTransforms = {Testing::identityMatrix()};
    state.worldTransforms = {Testing::identityMatrix()};
    state.lookAts.resize(1);
    return state;
}

// The fixed seed makes the 150 random vertices identical on every run, so a mismatch can be
// reproduced.
TEST_F(RspPassesTest, ProcessedVerticesMatchTheReference) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    RspState state;
    // Two viewports: the first flips y with a negative scale. Each vertex picks a viewport,
    // transform, fog and light range through its index fields.
    state.viewports = {viewportOf(160, -120, 511, 160, 120, 511), viewportOf(80, 60, 2, 40, 30, 1)};
    Matrix perspective = Testing::identityMatrix();
    perspective[11] = 1.0f;  // w = z
    perspective[15] = 0.0f;
    perspective[14] = -1.0f;
    state.viewProjTransforms = {perspective, randomMatrix(random)};
    state.worldTransforms = {Testing::identityMatrix(), randomMatrix(random)};
    state.fogs = {{1200.0f, -400.0f}, {-300.0f, 255.0f}};
    state.lights = {lightOf(0.3f, 0.8f, -0.5f, 0.6f, 0.2f, 0.1f),
                    lightOf(20.0f, -10.0f, 5.0f, 0.4f, 0.9f, 0.3f, 3, 200, 40),
                    lightOf(0.1f, 0.15f, 0.2f, 0.0f, 0.0f, 0.0f),
                    lightOf(0.0f, 0.0f, 0.0f, 0.7f, 0.7f, 0.7f)};
    RSPLookAt lookAt;
    lookAt.x[0] = 0.6f;
    lookAt.x[1] = 0.8f;
    lookAt.y[2] = 2.0f;
    state.lookAts = {lookAt, lookAt};

    std::vector<RspVertex> vertices(150);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        RspVertex& v = vertices[i];
        // Adding 60 keeps z between 10 and 110, so the perspective matrix above never produces a w
        // near zero for the first transform.
        v.position = {coordinate(random), coordinate(random), coordinate(random) + 60.0f};
        v.velocity = {coordinate(random) * 0.1f, coordinate(random) * 0.1f, coordinate(random) * 0.1f};
        v.texCoord = {coordinate(random) * 100.0f, coordinate(random) * 100.0f};
        v.texCoordVelocity = {coordinate(random), coordinate(random)};
        v.colour = {static_cast<std::uint32_t>(random() & 255), static_cast<std::uint32_t>(random() & 255),
                    static_cast<std::uint32_t>(random() & 255), static_cast<std::uint32_t>(random() & 255)};
        v.normal = {static_cast<std::int32_t>(random() % 255) - 127, static_cast<std::int32_t>(random() % 255) - 127,
                    static_cast<std::int32_t>(random() % 255) - 127};
        v.viewProjIndex = static_cast<std::uint32_t>(i % 2);
        v.worldIndex = static_cast<std::uint32_t>((i / 2) % 2);
        // Cycles 0, 1, 2: 0 takes no fog record, while 1 and 2 read the two records, as the fog
        // test below checks.
        v.fogIndex = static_cast<std::uint32_t>(i % 3);
        v.lightStart = static_cast<std::uint32_t>(i % 2);
        // Every fourth vertex has no lights. Otherwise even vertices use lights 0 to 3 and odd
        // vertices lights 1 to 3, so each range ends at the last record.
        v.lightCount = static_cast<std::uint32_t>(i % 4 == 0 ? 0 : 4 - v.lightStart);
        v.lookAtIndex = static_cast<std::uint32_t>(4 * (i % 2) + (i / 3) % 4);
    }
    // Processes vertices 5 to 144. Slots 0 to 4 must keep the sentinel, and vertices 145 to 149
    // get no output slot at all.
    const RSPProcessCB cb{5, 140, 0.25f, 0.75f};
    const auto out = process(state, vertices, cb);
    // Only positions are checked before vertexStart; texture coordinates and colours are compared
    // against the reference only for processed vertices.
    for (std::uint32_t v = 0; v < cb.vertexStart + cb.vertexCount; ++v) {
        SCOPED_TRACE(testing::Message() << "vertex " << v);
        if (v < cb.vertexStart) {
            EXPECT_EQ(out[v].position, (Vec4{-7, -7, -7, -7})) << "before vertexStart nothing is written";
            continue;
        }
        const RspProcessed expected = Testing::processReference(state, vertices[v], cb);
        EXPECT_TRUE(closeTo(out[v].position.data(), expected.position.data(), 4));
        EXPECT_TRUE(closeTo(out[v].texCoord.data(), expected.texCoord.data(), 2, 1e-3f));
        // Texture coordinates get a looser tolerance because they are scaled into the thousands,
        // and colours because lighting sums several rounded terms.
        EXPECT_TRUE(closeTo(out[v].colour.data(), expected.colour.data(), 4, 1e-4f));
    }
}

TEST_F(RspPassesTest, AmbientOnlyLightingIsClampedToOne) {
    RspState state = basicState();
    // The only light of the range, with a zero position, carries red 1.5. The output red is
    // clamped to 1, while 0.25 and 1.0 pass through unchanged.
    state.lights = {lightOf(0, 0, 0, 1.5f, 0.25f, 1.0f)};
    RspVertex vertex;
    vertex.normal = {0, 0, 127};
    vertex.lightCount = 1;
    const RspProcessed out = processOne(state, vertex);
    const float expected[3] = {1.0f, 0.25f, 1.0f};
    EXPECT_TRUE(closeTo(out.colour.data(), expected, 3));
}

TEST_F(RspPassesTest, PointLightAttenuationWrapsAboveOneAndCountsDepthTwice) {
    struct Case {
        const char* name;
        float lightZ;
        std::uint32_t kc, kl;
        float attenuation;
    };
    // Each case lights a vertex at the origin, with its normal along +z, from a light at `lightZ`.
    // The expected channel is 0.5 times `attenuation`, computed here in the reference's terms.
    const Case cases[] = {
        {"kc 8 gives exactly 1, not 0", 10.0f, 8, 0, 1.0f},
        {"kc 16 gives 2/3", 10.0f, 16, 0, 2.0f / 3.0f},
        {"kc 1 wraps 1.7778 to 0.7778", 10.0f, 1, 0, 1.0f / 0.5625f - 1.0000009536743164f},
        {"a depth of 1 is a distance of the square root of 2", 1.0f, 8, 32768, 1.0f / (1.0f + std::sqrt(2.0f))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RspState state = basicState();
        // The second light has zero colour, so it completes a range of two without adding anything
        // to the result.
        state.lights = {lightOf(0, 0, c.lightZ, 0.5f, 0.5f, 0.5f, c.kc, c.kl), lightOf(0, 0, 0, 0, 0, 0)};
        RspVertex vertex;
        vertex.normal = {0, 0, 127};
        vertex.lightCount = 2;
        const RspProcessed out = processOne(state, vertex);
        const float expected[3] = {0.5f * c.attenuation, 0.5f * c.attenuation, 0.5f * c.attenuation};
        EXPECT_TRUE(closeTo(out.colour.data(), expected, 3));
    }
}

// The look-at x axis is +x and its y axis is +y. A normal along x therefore moves only the first
// generated coordinate, from 0 at -127, through 512 at 0, to 1024 at 127. The second coordinate
// stays at 512 because no normal here has a y component.
TEST_F(RspPassesTest, GeneratedCoordinatesSpanZeroTo1024InBothModes) {
    RspState state = basicState();
    RSPLookAt lookAt;
    lookAt.x[0] = 1.0f;
    lookAt.y[1] = 1.0f;
    state.lookAts = {lookAt};
    struct Case {
        std::int32_t normalX;
        float g;
    };
    const Case cases[] = {{127, 1024.0f}, {0, 512.0f}, {-127, 0.0f}};
    for (const std::uint32_t mode : {1u, 3u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", normal x " << c.normalX);
            RspVertex vertex;
            // The middle case points the normal along z, so the normal never has zero length.
            vertex.normal = {c.normalX, 0, c.normalX == 0 ? 127 : 0};
            vertex.texCoord = {65536.0f, 65536.0f};
            vertex.lookAtIndex = mode;
            const RspProcessed out = processOne(state, vertex);
            // The arc cosine is steep at -1 and 1: a normal of 127/127 rounds a little short.
            EXPECT_NEAR(out.texCoord[0], c.g, 0.25f);
            EXPECT_NEAR(out.texCoord[1], 512.0f, 0.25f);
        }
    }
}

TEST_F(RspPassesTest, FogIndexZeroKeepsTheVertexAlphaAndIndexFReadsRecordFMinusOne) {
    RspState state = basicState();
    // Alpha 204 gives 204/255 = 0.8 when fog index 0 keeps the vertex alpha. Fog index 2 reads
    // record 1, whose 102 gives 102/255 = 0.4.
    state.fogs = {{0.0f, 51.0f}, {0.0f, 102.0f}};
    RspVertex vertex;
    vertex.position = {0, 0, 0.5f};
    vertex.colour = {0, 0, 0, 204};
    EXPECT_FLOAT_EQ(processOne(state, vertex).colour[3], 0.8f);
    vertex.fogIndex = 2;
    EXPECT_FLOAT_EQ(processOne(state, vertex).colour[3], 0.4f);
}

// With identity transforms, w is 1, and y 0.5 maps to 120 - 0.5 * 120 = 60 rather than 180.
// Setting entry 15 to zero makes w zero, and the output then holds exactly 1e-6 in place of it.
TEST_F(RspPassesTest, ZeroWIsStoredAsOneMillionthAndYIsDividedByMinusW) {
    RspState state = basicState();
    RspVertex vertex;
    vertex.position = {0.5f, 0.5f, 0.5f};
    const RspProcessed visible = processOne(state, vertex);
    EXPECT_LT(visible.position[1], 120.0f) << "a positive y with positive w and scale moves up";
    EXPECT_FLOAT_EQ(visible.position[1], 120.0f - 0.5f * 120.0f);

    Matrix flat = Testing::identityMatrix();
    flat[15] = 0.0f;  // w = 0
    state.viewProjTransforms = {flat};
    EXPECT_EQ(processOne(state, vertex).position[3], 1e-6f);
}

// Every fifth vertex has a zero normal. The others get a z of 1, so their normals are never zero.
// The constant blocks cover a full range with weights 1 and 1, the range 3 to 62 with weights 0
// and 0, and a full range with mixed weights.
TEST_F(RspPassesTest, WorldPassMatchesTheReferenceWithZeroNormalsAndBothWeights) {
    std::mt19937 random(8);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    const std::vector<Matrix> world = {randomMatrix(random), randomMatrix(random)};
    const std::vector<Matrix> inverseTranspose = {randomMatrix(random), randomMatrix(random)};
    const std::vector<Matrix> previous = {randomMatrix(random), randomMatrix(random)};
    std::vector<RspVertex> vertices(70);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        RspVertex& v = vertices[i];
        v.position = {coordinate(random), coordinate(random), coordinate(random)};
        v.velocity = {coordinate(random), coordinate(random), coordinate(random)};
        v.normal = i % 5 == 0 ? std::array<std::int32_t, 3>{0, 0, 0}
                              : std::array<std::int32_t, 3>{static_cast<std::int32_t>(random() % 255) - 127,
                                                            static_cast<std::int32_t>(random() % 255) - 127, 1};
        v.worldIndex = static_cast<std::uint32_t>(i % 2);
    }
    // The `type` argument is never read; its type alone chooses the element type of the vector
    // handed to `field`.
    const auto elements = [&](auto field, RenderFormat format, auto type) {
        std::vector<decltype(type)> out;
        for (const RspVertex& v : vertices) field(v, out);
        return formattedBuffer(out, format);
    };
    const auto positions = elements([](const RspVertex& v, auto& o) { o.insert(o.end(), v.position.begin(), v.position.end()); },
                                    RenderFormat::R32_FLOAT, 0.0f);
    const auto velocities = elements([](const RspVertex& v, auto& o) { o.insert(o.end(), v.velocity.begin(), v.velocity.end()); },
                                     RenderFormat::R32_FLOAT, 0.0f);
    const auto normals = elements(
        [](const RspVertex& v, auto& o) { o.insert(o.end(), {v.normal[0], v.normal[1], v.normal[2], 0}); },
        RenderFormat::R32_SINT, std::int32_t{});
    const auto indices = elements([](const RspVertex& v, auto& o) { o.push_back(v.worldIndex); },
                                  RenderFormat::R32_UINT, std::uint32_t{});
    const auto worldMats = structured(world);
    const auto inverseMats = structured(inverseTranspose);
    const auto previousMats = structured(previous);
    for (const RSPWorldCB cb : {RSPWorldCB{0, 70, 1.0f, 1.0f}, RSPWorldCB{3, 60, 0.0f, 0.0f},
                                RSPWorldCB{0, 70, 0.3f, 0.6f}}) {
        SCOPED_TRACE(testing::Message() << "weights " << cb.prevFrameWeight << ", " << cb.curFrameWeight);
        const auto dstPos = structured(std::vector<Vec4>(70, Vec4{-7, -7, -7, -7}));
        const auto dstNorm = structured(std::vector<Vec4>(70, Vec4{-7, -7, -7, -7}));
        const auto dstVel = structured(std::vector<Vec4>(70, Vec4{-7, -7, -7, -7}));
        RSPWorldDescriptorSet set(device.get());
        RenderDescriptorSet& s = *set.descriptorSet;
        s.setBuffer(set.srcPos, positions.buffer.get(), 0, nullptr, positions.view.get());
        s.setBuffer(set.srcVel, velocities.buffer.get(), 0, nullptr, velocities.view.get());
        s.setBuffer(set.srcNorm, normals.buffer.get(), 0, nullptr, normals.view.get());
        s.setBuffer(set.srcIndices, indices.buffer.get(), 0, nullptr, indices.view.get());
        s.setBuffer(set.worldMats, worldMats.get());
        s.setBuffer(set.invTWorldMats, inverseMats.get());
        s.setBuffer(set.prevWorldMats, previousMats.get());
        s.setBuffer(set.dstPos, dstPos.get());
        s.setBuffer(set.dstNorm, dstNorm.get());
        s.setBuffer(set.dstVel, dstVel.get());
        // Two groups are dispatched for every range, including the one that starts at 3.
        dispatch(library->rspWorld, {set.descriptorSet.get()}, &cb, 2);
        const auto pos = readBuffer<Vec4>(*dstPos, 70);
        const auto norm = readBuffer<Vec4>(*dstNorm, 70);
        const auto vel = readBuffer<Vec4>(*dstVel, 70);
        for (std::uint32_t v = 0; v < 70; ++v) {
            SCOPED_TRACE(testing::Message() << "vertex " << v);
            // Outside the range only the position is checked against the sentinel; normals and
            // velocities there are not examined.
            if (v < cb.vertexStart || v >= cb.vertexStart + cb.vertexCount) {
                EXPECT_EQ(pos[v], (Vec4{-7, -7, -7, -7}));
                continue;
            }
            const auto& vertex = vertices[v];
            const auto expected = Testing::worldReference(vertex, world[vertex.worldIndex],
                                                          inverseTranspose[vertex.worldIndex],
                                                          previous[vertex.worldIndex], cb);
            EXPECT_TRUE(closeTo(pos[v].data(), expected.position.data(), 4));
            EXPECT_TRUE(closeTo(norm[v].data(), expected.normal.data(), 4));
            EXPECT_TRUE(closeTo(vel[v].data(), expected.velocity.data(), 4, 1e-4f));
            // Zero normals must come out exactly as (0, 0, 0, 1), not merely close to it.
            if (vertex.normal == std::array<std::int32_t, 3>{0, 0, 0}) EXPECT_EQ(norm[v], (Vec4{0, 0, 0, 1}));
        }
    }
}

TEST_F(RspPassesTest, ModificationsSetDepthWidenLinesAndPlacePositions) {
    const std::vector<Vec4> positions = {{0, 0, 0.25f, 1},  {10, 0, 0, 1},   {5, 5, 0.5f, 2}, {5, 5, 0, 1},
                                         {20, 20, 0, 1},     {20, 30, 0, 1},  {0, 0, 0, 1},    {40, 40, 3, 4},
                                         {9, 9, 9, 9}};
    // In the first word of each pair, the target vertex sits from bit 2 upward and the kind in the
    // low two bits. A line along x is widened in y, and a line along y in x. Vertices 1, 3 and 5
    // serve only as line ends and must keep their positions.
    const std::vector<std::uint32_t> words = {
        (0u << 2) | 2, (1u << 9) | 0x000,        // vertex 0 widened toward vertex 1: +y by 0.75
        (2u << 2) | 2, (3u << 9) | 0x000,        // vertex 2 coincides with vertex 3: along +y too
        (4u << 2) | 2, (5u << 9) | 0x100 | 4,    // vertex 4 toward vertex 5, bit 8 set: width 3.5, h -1.75
        (6u << 2) | 0, 0xFFFC0008,               // x = -4 / 4, y = 8 / 4
        (7u << 2) | 1, 32768,                    // z = 0.5
        (8u << 2) | 3, 0x00040000 | 0xFFF8,      // kind 3 places too: x = 1, y = -2
    };
    const auto out = modify(positions, words);
    EXPECT_EQ(out[0], (Vec4{0, 0.75f, 0.25f, 1}));
    EXPECT_EQ(out[2], (Vec4{5, 5.75f, 0.5f, 2}));
    EXPECT_EQ(out[4], (Vec4{21.75f, 20, 0, 1}));
    EXPECT_EQ(out[6], (Vec4{-1.0f, 2.0f, 0, 1}));
    // Kind 1 replaces z alone: 32768 gives 0.5, while x, y and w are kept.
    EXPECT_EQ(out[7], (Vec4{40, 40, 0.5f, 4}));
    EXPECT_EQ(out[8], (Vec4{1.0f, -2.0f, 9, 9}));
    EXPECT_EQ(out[1], positions[1]);
    EXPECT_EQ(out[3], positions[3]);
    EXPECT_EQ(out[5], positions[5]);
}

TEST_F(RspPassesTest, SmoothedNormalsJoinFacesOfOneColourOnly) {
    // Two triangles folded along the edge from (0, 0, 0) to (0, 10, 0).
    const std::vector<Vec4> positions = {{0, 0, 0, 1},  {0, 10, 0, 1}, {10, 0, 0, 1},
                                         {0, 0, 0, 1},  {0, 10, 0, 1}, {0, 0, 10, 1}};
    // The winding gives +z for triangle 0, 2, 1 and +x for triangle 3, 4, 5. With both joined, the
    // shared corners get (1, 0, 1) / √2, while the unshared vertices 2 and 5 keep their own face
    // normal.
    const std::vector<std::uint32_t> faces = {0, 2, 1, 3, 4, 5};
    const float first[3] = {0, 0, 1};
    const float second[3] = {1, 0, 0};
    const float s = 1.0f / std::sqrt(2.0f);
    const float shared[3] = {s, 0, s};

    const auto same = smoothNormals(positions, {5, 5, 5, 5, 5, 5}, faces, {0, 6});
    EXPECT_TRUE(closeTo(same[0].data(), shared, 3));
    EXPECT_TRUE(closeTo(same[1].data(), shared, 3));
    EXPECT_TRUE(closeTo(same[3].data(), shared, 3));
    EXPECT_TRUE(closeTo(same[4].data(), shared, 3));
    EXPECT_TRUE(closeTo(same[2].data(), first, 3));
    EXPECT_TRUE(closeTo(same[5].data(), second, 3));
    EXPECT_EQ(same[0][3], 1.0f);

    // Different colour keys on the two faces keep the coincident corners apart, so each one keeps
    // its own face normal.
    const auto apart = smoothNormals(positions, {5, 5, 5, 6, 6, 6}, faces, {0, 6});
    for (std::size_t v = 0; v < 3; ++v) EXPECT_TRUE(closeTo(apart[v].data(), first, 3)) << v;
    for (std::size_t v = 3; v < 6; ++v) EXPECT_TRUE(closeTo(apart[v].data(), second, 3)) << v;

    // Starting at 3 with 3 indices processes only the second triangle. Vertex 3 then sees no first
    // face to join with, and vertices 0 to 2 keep the sentinel.
    const auto secondOnly = smoothNormals(positions, {5, 5, 5, 5, 5, 5}, faces, {3, 3});
    EXPECT_EQ(secondOnly[0], (Vec4{-7, -7, -7, -7})) << "the range starts at indexStart";
    EXPECT_TRUE(closeTo(secondOnly[3].data(), second, 3));
}

TEST_F(RspPassesTest, VertexDepthTestCollapsesHiddenRangesAndCopiesVisibleOnes) {
    // Only destination entries 1 to 3 may change: collapsed ranges become zeros, and visible
    // ranges are copied from source entries 2 to 4.
    const std::vector<std::uint32_t> collapsed = {0xEEEE, 0, 0, 0, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
    const std::vector<std::uint32_t> copied = {0xEEEE, 7, 6, 5, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
    for (const std::uint32_t samples : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << samples << " samples");
        EXPECT_EQ(testDepth(0.5f, 0.5f, samples), collapsed) << "level with the background";
        // The background just above 0.5 makes a vertex at 0.5 strictly nearer, which is enough to
        // count as visible. A depth equal to the background counts as hidden.
        EXPECT_EQ(testDepth(0.5f, std::nextafter(0.5f, 1.0f), samples), copied) << "just in front";
        EXPECT_EQ(testDepth(0.75f, 0.5f, samples), collapsed) << "behind";
    }
}

}  // namespace
}  // namespace Lumora
