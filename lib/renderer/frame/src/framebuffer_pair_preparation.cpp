// Preparing one framebuffer pair: every decision about a draw is taken here, so that drawing
// only issues what was prepared. A call is a draw with its pipeline, scissor and screen
// transform, a clear, or a vertex depth test; the calls of a pair form one run.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lumora/descriptor_sets.hpp"
#include "lumora/frame/framebuffer_renderer.hpp"
#include "lumora/frame/other_mode_fields.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/frame/workload.hpp"
#include "lumora/interpreter/texel.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {
namespace {

using namespace tessel;

using namespace OtherModeFields;

// Turns one framebuffer pair of a workload into renderer calls. recordFramebufferPair reserves a
// reusable pair through nextPair, uploads its parameters, fills its two descriptor sets and points
// the renderer's shared vertex and index views at the workload's buffers. It then converts each
// draw call of each projection, up to drawBudget, into a FramebufferRendererCall appended to
// calls, and records their indices as one run for FramebufferPairDrawing to replay. Horizontal
// edges are squeezed by an aspect factor around an anchor; absentOrigin marks an edge without an
// origin, and smaller values place the anchor at origin / 1024 of the width.
constexpr std::uint16_t absentOrigin = 2048;

// The anchor of an edge: its origin's position, or the image's centre without one.
float edgeAnchor(std::uint32_t W, std::uint16_t origin, float t) {
    // With W = 320 and no origin, the anchor is 160.0.
    return origin < absentOrigin ? originAnchor(W, origin, t) : static_cast<float>(W) * 0.5f;
}

// The rectangle spans the drawn area horizontally.
bool spansHorizontally(const FixedRect& rect, const FixedRect& drawn) {
    // Both rectangles use the same fixed-point units, so a rect equal to the drawn area counts as
    // spanning it.
    return rect.ulx <= drawn.ulx && rect.lrx >= drawn.lrx;
}

void storeColor(float out[4], const Texel::Float4& colour) { std::copy(colour.begin(), colour.end(), out); }

}  // namespace

// Blends the origin's position, W * origin / 1024 in integer division, with the integer centre W /
// 2 by t. With W = 320, origin 512 gives 160 for any t, and origin 0 with t = 0.5 gives 0 * 0.5 +
// 160 * 0.5 = 80.
float originAnchor(std::uint32_t W, std::uint16_t origin, float t) {
    const auto position = static_cast<std::int64_t>(W) * origin / 1024;
    return static_cast<float>(position) * t + static_cast<float>(W / 2) * (1.0f - t);
}

// Maps a fixed-point rectangle to output pixels: each horizontal edge is scaled by factor around
// its own anchor and then by scale[0], while vertical edges are only scaled by scale[1]. A null
// rectangle gives all zeros.
std::array<std::int32_t, 4> transformRectangle(const FixedRect& rect, const float scale[2], std::uint32_t W,
                                               float factor, float t, std::int32_t offset, std::uint16_t leftOrigin,
                                               std::uint16_t rightOrigin) {
    if (rect.isNull()) return {0, 0, 0, 0};
    const auto anchorOf = [&](std::uint16_t origin) {
        // Anchors are rounded to whole console pixels here, unlike in edgeAnchor.
        return origin < absentOrigin ? static_cast<float>(std::lroundf(originAnchor(W, origin, t)))
                                     : static_cast<float>(W / 2);
    };
    const float anchorL = anchorOf(leftOrigin);
    const float anchorR = anchorOf(rightOrigin);
    const float leftPixels = static_cast<float>(rect.left(false));
    const float rightPixels = static_cast<float>(rect.right(true));
    // The left edge is floored and the right edge ceiled so rounding never shrinks the result.
    // With W = 320, factor 0.75, anchor 160 and scale 2, a left edge at 0 becomes ((0 - 160) *
    // 0.75 + 160) * 2 = 80.
    auto left = static_cast<std::int32_t>(std::floor(((leftPixels - anchorL) * factor + anchorL) * scale[0]));
    auto right = static_cast<std::int32_t>(std::ceil(((rightPixels - anchorR) * factor + anchorR) * scale[0]));
    const auto top = static_cast<std::int32_t>(std::lroundf(static_cast<float>(rect.top(false)) * scale[1]));
    const auto bottom = static_cast<std::int32_t>(std::lroundf(static_cast<float>(rect.bottom(true)) * scale[1]));
    // Re-anchored edges land on the grid of whole console pixels.
    const auto grid = static_cast<std::int32_t>(std::lroundf(scale[1]));
    // For example, left 83 with grid 2 and offset 0 becomes 82. Because % truncates toward zero, a
    // negative edge such as -3 becomes -2.
    if (leftOrigin < absentOrigin) left = left - (grid != 0 ? left % grid : 0) - offset;
    if (rightOrigin < absentOrigin) right = right - (grid != 0 ? right % grid : 0) - offset;
    return {left, top, right, bottom};
}

FramebufferRendererPair::FramebufferRendererPair() = default;
FramebufferRendererPair::~FramebufferRendererPair() = default;

// A new pair, with a 256-byte upload constant buffer and both descriptor sets, is created only
// when every existing pair is taken; the returned pair is counted in preparedPairCount_.
FramebufferRendererPair& FramebufferRenderer::nextPair(RenderWorker* worker) {
    if (preparedPairCount_ == pairs_.size()) {
        auto pair = std::make_unique<FramebufferRendererPair>();
        pair->parameterBuffer = worker->device->createBuffer({256, RenderHeapType::UPLOAD, RenderBufferFlag::CONSTANT});
        pair->depthReadSet = std::make_unique<FramebufferPairDescriptorSet>(worker->device);
        pair->normalSet = std::make_unique<FramebufferPairDescriptorSet>(worker->device);
        pairs_.push_back(std::move(pair));
    }
    return *pairs_[preparedPairCount_++];
}

void FramebufferRenderer::recordFramebufferPair(const FramebufferPairDrawInput& input) {
    Workload& workload = *input.workload;
    // An out-of-range pair index returns before any pair is reserved.
    if (input.pairIndex >= workload.framebufferPairs.size()) return;
    const FramebufferPair& source = workload.framebufferPairs[input.pairIndex];
    const DrawData& data = workload.drawData;
    const DrawBuffers& buffers = workload.drawBuffers;
    RenderFramebuffer& target = *input.renderFramebuffer;
    const float sx = input.scale[0];
    const float sy = input.scale[1];
    const float scale[2] = {sx, sy};
    const std::uint32_t W = input.imageWidth;
    const float t = input.extendedAspectFraction;
    const float m = input.misalignment;

    FramebufferRendererPair& pair = nextPair(input.worker);
    FramebufferParams params;
    // Resolution is in console pixels: a scaled width of 1280 at sx = 4 gives 320.
    params.resolution[0] = static_cast<float>(input.scaledWidth) / sx;
    params.resolution[1] = static_cast<float>(input.scaledHeight) / sy;
    params.resolutionScale[0] = sx;
    params.resolutionScale[1] = sy;
    params.horizontalMisalignment = m;
    // The parameters are rewritten on each recording, so a reused pair reflects the current input.
    std::memcpy(pair.parameterBuffer->map(), &params, sizeof(params));
    pair.parameterBuffer->unmap();

    // Without a colour target the dummy colour texture is bound, so the background colour slot is
    // never empty.
    const RenderTexture* colourTexture = colorDummy_.get();
    const RenderTextureView* colourView = colorDummyView_.get();
    if (target.colorTarget != nullptr) {
        colourTexture = target.colorTarget->getResolvedTexture();
        colourView = target.colorTarget->getResolvedTextureView();
    }
    for (FramebufferPairDescriptorSet* set : {pair.depthReadSet.get(), pair.normalSet.get()}) {
        set->descriptorSet->setBuffer(set->FbParams, pair.parameterBuffer.get(), sizeof(FramebufferParams));
        set->descriptorSet->setTexture(set->backgroundColor, colourTexture, RenderTextureLayout::SHADER_READ,
                                       colourView);
    }
    // Only depthReadSet sees the real depth texture; normalSet always gets the dummy depth, so a
    // draw in writable mode never samples the depth attachment it writes.
    if (target.depthTarget != nullptr && target.depthTarget->texture != nullptr) {
        pair.depthReadSet->descriptorSet->setTexture(pair.depthReadSet->gBackgroundDepth,
                                                     target.depthTarget->texture.get(), RenderTextureLayout::DEPTH_READ,
                                                     target.depthTarget->textureView.get());
    }
    pair.normalSet->descriptorSet->setTexture(pair.normalSet->gBackgroundDepth, depthDummy_.get(),
                                              RenderTextureLayout::DEPTH_READ, depthDummyView_.get());

    const RasterShaderUber* uber = input.rasterShaderCache->getUber();
    uberLayout_ = uber->pipelineLayout.get();
    // The order add, subtract, subtract only is the order drawCall uses as noise[0], noise[1] and
    // noise[2].
    postBlendPipelines_ = {uber->postBlendDitherNoiseAdd.get(), uber->postBlendDitherNoiseSubtract.get(),
                           uber->postBlendDitherNoiseSubtractOnly.get()};

    // The workload's vertex streams.
    const auto n = static_cast<std::uint32_t>(data.worldIndices.size());
    // n counts processed vertices and r counts raw vertices, at four position floats each.
    const auto r = static_cast<std::uint32_t>(data.triPosFloats.size() / 4);
    const auto& outputs = buffers.outputs;
    // Both stream sets use 16, 8 and 16 bytes per vertex for position, texture coordinate and
    // colour.
    processedViews_ = {RenderVertexBufferView{{outputs[DrawBuffers::DstPos].buffer.get(), 0}, 16 * n},
                       RenderVertexBufferView{{outputs[DrawBuffers::DstTc].buffer.get(), 0}, 8 * n},
                       RenderVertexBufferView{{outputs[DrawBuffers::DstCol].buffer.get(), 0}, 16 * n}};
    const auto& destinations = buffers.destinations;
    rawViews_ = {RenderVertexBufferView{{destinations[DrawBuffers::TriPos].gpuBuffer.get(), 0}, 16 * r},
                 RenderVertexBufferView{{destinations[DrawBuffers::TriTc].gpuBuffer.get(), 0}, 8 * r},
                 RenderVertexBufferView{{destinations[DrawBuffers::TriColor].gpuBuffer.get(), 0}, 16 * r}};
    const OutputBuffer& generated = outputs[DrawBuffers::GeneratedIndices];
    // View 0 holds the face indices at 4 bytes each, and view 1 the indices generated by the
    // depth-test pass; setVertexStreams picks one by the call's test-z flag, and generatedIndices_
    // is kept for the compute barriers.
    indexViews_[0] = {{destinations[DrawBuffers::FaceIndices].gpuBuffer.get(), 0},
                      static_cast<std::uint32_t>(data.faceIndices.size() * 4),
                      RenderFormat::R32_UINT};
    indexViews_[1] = {{generated.buffer.get(), 0}, static_cast<std::uint32_t>(generated.size), RenderFormat::R32_UINT};
    generatedIndices_ = generated.buffer.get();

    // A reused pair drops its previous runs; the run vectors themselves are kept for reuse below.
    pair.runCount = 0;
    pair.runEntries.clear();
    pair.renderFramebuffer = &target;
    const float Vw = sx * static_cast<float>(W);
    const auto Vh = static_cast<float>(input.scaledHeight);
    pair.viewport = {0.0f, 0.0f, Vw, Vh, 0.0f, 1.0f};

    // d is the margin on each side when the image is drawn at the vertical scale, and squareScale
    // is the width ratio of that squared image. With W = 320, sx = 4 and sy = 3: Vw = 1280, d =
    // (1280 - 960) / 2 = 160 and squareScale = 0.75.
    const float d = (Vw - sy * static_cast<float>(W)) / 2.0f;
    const float squareScale = (sy * static_cast<float>(W)) / Vw;
    const FixedRect& drawn = source.drawnRect;
    float aspectFactor = 1.0f;
    const std::int32_t drawnWidth = drawn.width(false, true);
    const std::int32_t drawnHeight = drawn.height(false, true);
    // The aspect correction applies only when the drawn area's aspect is within 10% of viAspect;
    // e.g. a 320 by 240 area with viAspect 4/3 and targetAspect 16/9 gives 0.75. Empty areas or
    // zero aspects keep 1.
    if (drawnWidth > 0 && drawnHeight > 0 && input.targetAspect != 0.0f && input.viAspect != 0.0f) {
        const float drawnAspect = static_cast<float>(drawnWidth) / static_cast<float>(drawnHeight);
        if (std::fabs(drawnAspect / input.viAspect - 1.0f) < 0.1f) aspectFactor = input.viAspect / input.targetAspect;
    }
    const bool hasColour = target.colorTarget != nullptr;

    // activeTestZ is the calls index of the open vertex depth test, or -1 when none is open; g
    // counts the indices that test has generated, and is where the next covered draw starts
    // reading.
    std::int64_t activeTestZ = -1;
    std::uint32_t g = 0;
    std::uint32_t produced = 0;
    // This pair's calls are appended after the existing ones, starting at firstCall.
    const auto firstCall = static_cast<std::uint32_t>(calls.size());
    // Counts are clamped to the vector sizes, and both loops stop once drawBudget calls have been
    // produced.
    const std::uint32_t projectionCount = std::min<std::uint32_t>(source.projectionCount, source.projections.size());
    for (std::uint32_t p = 0; p < projectionCount && produced < input.drawBudget; ++p) {
        const Projection& projection = source.projections[p];
        // Projections with a null scissor add no calls.
        if (projection.scissorRect.isNull()) continue;
        float scaleX = 1.0f;
        // 1 / Vw is half a pixel in clip space, which spans 2 units over Vw pixels.
        float offsetX = 1.0f / Vw;
        float projectionFactor = aspectFactor;
        std::int32_t clip[4] = {0, 0, 0, 0};
        if (projection.is3D()) {
            const std::uint32_t v = projection.transformIndex;
            // Missing viewport data falls back to a default viewport, zero ratios and no origin.
            const RSPViewport viewport = v < data.rspViewportVector.size() ? data.rspViewportVector[v] : RSPViewport{};
            const std::array<std::int16_t, 4> q =
                v < data.viewportClipRatios.size() ? data.viewportClipRatios[v] : std::array<std::int16_t, 4>{};
            const std::uint16_t origin = v < data.viewportOrigins.size() ? data.viewportOrigins[v] : absentOrigin;
            // Each edge is translate - ratio * scale in pixels, stored times 4 in fixed point;
            // translate 160, scale 160 and ratio -1 give 320 * 4 = 1280.
            const auto edge = [](float c, std::int16_t ratio, float s) {
                return static_cast<std::int32_t>(std::lroundf((c - static_cast<float>(ratio) * s) * 4.0f));
            };
            const std::int32_t x0 = edge(viewport.translate[0], q[0], viewport.scale[0]);
            const std::int32_t y0 = edge(viewport.translate[1], q[1], viewport.scale[1]);
            const std::int32_t x1 = edge(viewport.translate[0], q[2], viewport.scale[0]);
            const std::int32_t y1 = edge(viewport.translate[1], q[3], viewport.scale[1]);
            // min and max put the edges in order, since a negative scale or ratio can swap them.
            const FixedRect viewportRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
            const FixedRect shown = viewportRect.intersection(projection.scissorRect);
            // A wide projection without an origin that covers the drawn width keeps its native
            // aspect and identity screen scale; any other projection is squared to the vertical
            // scale and, when it has an origin, shifted toward it.
            if (origin == absentOrigin && !shown.isEmpty() && spansHorizontally(shown, drawn) &&
                shown.width(true, true) > shown.height(true, true)) {
                projectionFactor = 1.0f;
            } else {
                scaleX = squareScale;
                if (origin < absentOrigin) {
                    // When t = 1 the shift runs from 0 at origin 0 to 2d at origin 1024, and when
                    // t = 0 it stays at d. With d = 160 and Vw = 1280, origin 0 gives offsetX =
                    // -0.25 + 1/1280 and origin 512 gives 1/1280.
                    const float shift = static_cast<float>(origin) * d * 0.001953125f * t + d * (1.0f - t);
                    offsetX = (shift - d) / (Vw / 2.0f) + 1.0f / Vw;
                }
            }
            // The clip rectangle applies the same squeeze to the viewport edges, so draws are
            // clipped to the transformed viewport.
            const float anchor = edgeAnchor(W, origin, t);
            float left =
                std::roundf(((static_cast<float>(viewportRect.ulx) / 4.0f - anchor) * projectionFactor + anchor) * sx);
            float right =
                std::roundf(((static_cast<float>(viewportRect.lrx) / 4.0f - anchor) * projectionFactor + anchor) * sx);
            if (origin < absentOrigin) {
                // With an origin, edges snap down to a multiple of sy, matching the scissor
                // snapping.
                left -= std::fmod(left, sy);
                right -= std::fmod(right, sy);
            }
            const float top = std::roundf(static_cast<float>(viewportRect.uly) / 4.0f * sy);
            const float bottom = std::roundf(static_cast<float>(viewportRect.lry) / 4.0f * sy);
            // Floor and ceil keep the clip from shrinking; it is intersected with each draw's
            // scissor below.
            clip[0] = static_cast<std::int32_t>(std::floor(left));
            clip[1] = static_cast<std::int32_t>(std::floor(top));
            clip[2] = static_cast<std::int32_t>(std::ceil(right));
            clip[3] = static_cast<std::int32_t>(std::ceil(bottom));
        }

        const std::uint32_t callCount = std::min<std::uint32_t>(projection.drawCallCount, projection.drawCalls.size());
        for (std::uint32_t c = 0; c < callCount && produced < input.drawBudget; ++c) {
            const DrawCall& drawCall = projection.drawCalls[c];
            const RenderParams& description = drawCall.renderParams;
            // One render index entry is added for each draw call, including clears and depth
            // tests, in step with calls.
            renderIndices.push_back({static_cast<std::uint32_t>(drawCall.callIndex), drawCall.faceIndicesStart,
                                     drawCall.tileIndex, drawCall.tileCount, drawCall.highlightColor});
            FramebufferRendererCall call;
            // Fill-cycle calls become clears. The value comes first from a nonzero highlight
            // colour; otherwise from the fill colour, read as depth without a colour target, as
            // 32-bit RGBA when colorSiz is 3, or as 16-bit RGBA in any other case.
            if (cycleType(drawCall.omH) == Fill) {
                call.kind = FramebufferRendererCall::Clear;
                if (drawCall.highlightColor != 0) {
                    storeColor(call.clearValue, Texel::rgba32ToFloat4(drawCall.highlightColor));
                } else if (!hasColour) {
                    call.clearValue[0] = Texel::depth16ToFloat(static_cast<std::uint16_t>(drawCall.fillColor));
                } else if (source.colorSiz == 3) {
                    storeColor(call.clearValue, Texel::rgba32ToFloat4(drawCall.fillColor));
                } else {
                    storeColor(call.clearValue, Texel::rgba16ToFloat4(static_cast<std::uint16_t>(drawCall.fillColor)));
                }
                // A clear across the whole drawn width is neither squeezed nor shifted; a narrower
                // one uses the aspect factor and the misalignment.
                const bool full = spansHorizontally(drawCall.rect, drawn);
                const auto rect = transformRectangle(drawCall.rect, scale, W, full ? 1.0f : aspectFactor, t,
                                                     full ? 0 : static_cast<std::int32_t>(m), drawCall.rectLeftOrigin,
                                                     drawCall.rectRightOrigin);
                std::copy(rect.begin(), rect.end(), call.scissor);
            } else if (drawCall.vertexRectMode == 1) {
                call.kind = FramebufferRendererCall::VertexTestZ;
                // Opens a depth-test group: the test gets faceIndicesStart + 3 and the current g,
                // with an index count of 0 that grows with each 3D draw that follows.
                call.testZ = {{sx, sy}, drawCall.extendedVertex, drawCall.faceIndicesStart + 3, g, 0};
                activeTestZ = static_cast<std::int64_t>(calls.size());
            } else if (drawCall.vertexRectMode == 2) {
                // Mode 2 closes the group, so later draws read their own face indices again.
                call.kind = FramebufferRendererCall::Nothing;
                activeTestZ = -1;
            } else {
                // A specialised shader from the cache is preferred unless only ubershaders are
                // allowed; without a ready pipeline, the uber pipeline is chosen by depth test,
                // depth write and coverage wrap.
                if (!input.ubershadersOnly) {
                    const ShaderDescription key{description.ccL, description.ccH, description.omL, description.omH,
                                                description.flags};
                    const std::shared_ptr<RasterShader> shader = input.rasterShaderCache->getGPUShader(key);
                    if (shader != nullptr && shader->pipeline != nullptr) call.pipeline = shader->pipeline.get();
                }
                if (call.pipeline == nullptr) {
                    const std::uint32_t omL = description.omL;
                    const bool copy = cycleType(description.omH) == Copy;
                    const bool write = !copy && depthUpdate(omL);
                    // Copy cycles neither test nor write depth; decal draws skip the fixed depth
                    // test because their depth compare happens in the shader.
                    const bool test = !copy && depthCompare(omL) && zMode(omL) != decalZMode;
                    call.pipeline = uber->getPipeline(test, write, coverageWrap(omL));
                }
                // The combine words and mode words travel with the call; drawCall reads wordB for
                // the z mode and depth update.
                call.wordA = std::uint64_t{description.ccL} | std::uint64_t{description.ccH} << 32;
                call.wordB = description.omL;
                call.wordC = description.omH;
                call.wordD = description.flags;
                // Negative triangle counts become 0.
                call.count = static_cast<std::uint32_t>(std::max(drawCall.triangleCount, 0));
                if (activeTestZ >= 0) call.flags |= FramebufferRendererCall::UsesTestZIndices;
                float factor = aspectFactor;
                float offset = 0.0f;
                if (projection.is3D()) {
                    call.kind = FramebufferRendererCall::IndexedTriangles;
                    // 3D draws inside a depth-test group index the generated buffer at g; all
                    // others index the face indices at their own start.
                    call.start = activeTestZ >= 0 ? g : drawCall.faceIndicesStart;
                    factor = projectionFactor;
                    call.screenScale[0] = scaleX;
                    call.screenScale[1] = 1.0f;
                    call.screenOffset[0] = offsetX;
                    call.screenOffset[1] = -1.0f / Vh;
                } else if (projection.type == Projection::Rectangle) {
                    call.kind = FramebufferRendererCall::Rectangle;
                    call.start = drawCall.rawIndexStart;
                    // A rectangle is re-anchored when its mode is 2, or when its mode is 0 or 3,
                    // it samples no tile through tile copy, and it is not a full-width rect
                    // without origins; mode 1 is never re-anchored. Only re-anchored rectangles
                    // use the aspect factor and the misalignment offset.
                    const std::uint32_t tileEnd = drawCall.tileIndex + drawCall.tileCount;
                    bool samplesCopy = false;
                    for (std::uint32_t i = drawCall.tileIndex; i < tileEnd && i < data.callTiles.size(); ++i) {
                        samplesCopy = samplesCopy || data.callTiles[i].usesTileCopy != 0;
                    }
                    const bool fullWidth = drawCall.rectLeftOrigin == absentOrigin &&
                                           drawCall.rectRightOrigin == absentOrigin &&
                                           spansHorizontally(drawCall.rect, drawn);
                    const std::uint32_t mode = drawCall.rectMode & 3;
                    const bool reanchor = mode == 2 || ((mode == 0 || mode == 3) && !samplesCopy && !fullWidth);
                    factor = reanchor ? aspectFactor : 1.0f;
                    offset = reanchor ? m : 0.0f;
                    const float anchorL = edgeAnchor(W, drawCall.rectLeftOrigin, t);
                    const float anchorR = edgeAnchor(W, drawCall.rectRightOrigin, t);
                    const FixedRect& rect = drawCall.rect;
                    float left = std::roundf(((static_cast<float>(rect.ulx) / 4.0f - anchorL) * factor + anchorL) * sx);
                    float right =
                        std::roundf(((static_cast<float>(rect.lrx) / 4.0f - anchorR) * factor + anchorR) * sx);
                    if (drawCall.rectLeftOrigin < absentOrigin) left = left - std::fmod(left, sy) - offset;
                    if (drawCall.rectRightOrigin < absentOrigin) right = right - std::fmod(right, sy) - offset;
                    const float top = std::roundf(static_cast<float>(rect.uly) / 4.0f * sy);
                    const float bottom = std::roundf(static_cast<float>(rect.lry) / 4.0f * sy);
                    // The screen transform scales and centres the rectangle in clip space: left 0
                    // and right 640 with Vw = 1280 give scale 0.5 and x offset (320 - 640) / 640 +
                    // 1/1280 = -0.5 + 1/1280; y is flipped.
                    call.screenScale[0] = (right - left) / Vw;
                    call.screenScale[1] = (bottom - top) / Vh;
                    call.screenOffset[0] = ((left + (right - left) / 2.0f) - Vw / 2.0f) / (Vw / 2.0f) + 1.0f / Vw;
                    call.screenOffset[1] = ((Vh / 2.0f) - (top + (bottom - top) / 2.0f)) / (Vh / 2.0f) - 1.0f / Vh;
                    if (input.postBlendNoise) {
                        // Noise is flagged only for noise dither without depth compare or update;
                        // the negative flag follows the input option and matters only when noise
                        // is set.
                        const bool noise = ditherMode(description.omH) == noiseDither &&
                                           !depthCompare(description.omL) && !depthUpdate(description.omL);
                        if (noise) call.flags |= FramebufferRendererCall::PostBlendNoise;
                        if (input.postBlendNoiseNegative) call.flags |= FramebufferRendererCall::PostBlendNoiseNegative;
                    }
                } else {
                    // Raw triangles keep the identity scale with the half-pixel shift.
                    call.kind = FramebufferRendererCall::RawTriangles;
                    call.start = drawCall.rawIndexStart;
                    call.screenScale[0] = 1.0f;
                    call.screenScale[1] = 1.0f;
                    call.screenOffset[0] = 1.0f / Vw;
                    call.screenOffset[1] = -1.0f / Vh;
                }
                // The draw's scissor uses the same factor and offset as its geometry; the offset
                // is truncated to whole pixels.
                const auto scissor =
                    transformRectangle(drawCall.scissor, scale, W, factor, t, static_cast<std::int32_t>(offset),
                                       drawCall.scissorLeftOrigin, drawCall.scissorRightOrigin);
                std::copy(scissor.begin(), scissor.end(), call.scissor);
                if (projection.is3D()) {
                    // 3D scissors are intersected with the projection's clip; this can leave them
                    // empty, and drawCall then skips the draw.
                    call.scissor[0] = std::max(call.scissor[0], clip[0]);
                    call.scissor[1] = std::max(call.scissor[1], clip[1]);
                    call.scissor[2] = std::min(call.scissor[2], clip[2]);
                    call.scissor[3] = std::min(call.scissor[3], clip[3]);
                    if (activeTestZ >= 0) {
                        // The open test's count and g grow by three indices per triangle, so the
                        // next covered draw starts after this one: from g = 0, draws of 4 and 2
                        // triangles start at 0 and 12, and the count ends at 18.
                        calls[static_cast<std::size_t>(activeTestZ)].testZ.indexCount += 3 * call.count;
                        g += 3 * call.count;
                    }
                }
            }
            calls.push_back(call);
            ++produced;
        }
    }
    // With no calls no run is added, though the pair stays reserved with zero runs.
    if (produced == 0) return;
    // Run vectors are reused; a new one is appended only when the pair has never held this many
    // runs.
    if (pair.runs.size() <= pair.runCount) pair.runs.emplace_back();
    std::vector<std::uint32_t>& run = pair.runs[pair.runCount];
    run.clear();
    // The run lists the appended calls in order; e.g. firstCall 40 with 3 produced calls gives 40,
    // 41, 42.
    for (std::uint32_t i = 0; i < produced; ++i) run.push_back(firstCall + i);
    pair.runEntries.push_back({pair.runCount, false});
    ++pair.runCount;
}

}  // namespace Lumora
