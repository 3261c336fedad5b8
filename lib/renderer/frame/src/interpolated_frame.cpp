#include "lumora/frame/interpolated_frame.hpp"

#include <cmath>

#include "lumora/frame/draw_buffers.hpp"
#include "lumora/frame/draw_data.hpp"
#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/render_worker.hpp"

namespace Lumora {
namespace {

using namespace tessel;

constexpr RenderBufferFlags storage = RenderBufferFlag::STORAGE;
constexpr std::uint32_t worldGroupSize = 64;
// A viewport origin of this value means the viewport has no horizontal origin of its own.
constexpr std::uint16_t noViewportOrigin = 2048;
constexpr std::uint8_t aspectAutomatic = 0;
constexpr std::uint8_t aspectAlways = 2;

template <typename T>
BufferUpload uploadOf(const std::vector<T>& source, std::size_t count, BufferPair& destination) {
    BufferUpload upload;
    upload.data = source.data();
    upload.begin = 0;
    upload.end = std::min(count, source.size());
    upload.stride = sizeof(T);
    upload.bufferFlags = storage;
    upload.pair = &destination;
    return upload;
}

Matrix4 transposed(const Matrix4& m) {
    Matrix4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out[r][c] = m[c][r];
    }
    return out;
}

Matrix4 inverseTranspose(const Matrix4& m) { return transposed(Math::inverse(m)); }

void scaleFirstColumn(Matrix4& m, float factor) {
    for (auto& row : m) row[0] *= factor;
}

const MatrixGroup& groupOf(const DrawData& data, const std::vector<std::uint32_t>& groupIndices, std::uint32_t index) {
    static const MatrixGroup defaults = MatrixGroup::defaults();
    if (index >= groupIndices.size() || groupIndices[index] >= data.matrixGroups.size()) return defaults;
    return data.matrixGroups[groupIndices[index]];
}

// The viewport of view-projection `v` in 10.2 fixed point, from its scale, translation and
// clip ratios.
FixedRect viewportRect(const DrawData& data, std::uint32_t v) {
    if (v >= data.rspViewportVector.size() || v >= data.viewportClipRatios.size()) return FixedRect();
    const RSPViewport& viewport = data.rspViewportVector[v];
    const auto& ratios = data.viewportClipRatios[v];
    auto edge = [](float translate, std::int16_t ratio, float scale) {
        return static_cast<std::int32_t>(std::lround(4.0f * (translate - static_cast<float>(ratio) * scale)));
    };
    const std::int32_t x0 = edge(viewport.translate[0], ratios[0], viewport.scale[0]);
    const std::int32_t y0 = edge(viewport.translate[1], ratios[1], viewport.scale[1]);
    const std::int32_t x1 = edge(viewport.translate[0], ratios[2], viewport.scale[0]);
    const std::int32_t y1 = edge(viewport.translate[1], ratios[3], viewport.scale[1]);
    return FixedRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

// A projection that spans the whole drawn width of its pair in a wide rectangle is the game's
// main view: the one a wider screen should show more of.
bool isWide(const DrawData& data, const Projection& projection, const FramebufferPair& pair, std::uint32_t v) {
    FixedRect rect = projection.scissorRect;
    if (projection.is3D()) rect = rect.intersection(viewportRect(data, v));
    if (rect.isEmpty()) return false;
    if (rect.ulx > pair.drawnRect.ulx || rect.lrx < pair.drawnRect.lrx) return false;
    if (rect.width(true, true) <= rect.height(true, true)) return false;
    return v < data.viewportOrigins.size() && data.viewportOrigins[v] == noViewportOrigin;
}

float aspectFactor(const DrawData& data, const Projection& projection, const FramebufferPair& pair, std::uint32_t v,
                   float aspectScale) {
    const std::uint8_t aspect = groupOf(data, data.viewProjGroupIndices, v).aspect;
    if (aspect == aspectAlways) return 1.0f / aspectScale;
    if (aspect == aspectAutomatic && isWide(data, projection, pair, v)) return 1.0f / aspectScale;
    return 1.0f;
}

void interpolateProjectionGroup(const InterpolationContext& context, const ProjectionGroup& group,
                                std::uint32_t groupIndex) {
    WorkloadQueue& queue = *context.queue;
    for (const ProjectionReference& reference : group) {
        Workload& workload = queue.workload(reference.workload);
        if (reference.pair >= workload.framebufferPairs.size()) continue;
        const FramebufferPair& pair = workload.framebufferPairs[reference.pair];
        if (reference.projection >= pair.projections.size()) continue;
        const Projection& projection = pair.projections[reference.projection];
        DrawData& data = workload.drawData;
        const std::uint32_t v = projection.transformIndex;
        if (v >= data.viewTransforms.size() || v >= data.projTransforms.size() ||
            v >= data.interpViewProjTransforms.size()) {
            continue;
        }
        if (projection.scissorRect.isNull()) continue;

        const bool freeCamera = workload.freeCamera.enabled != 0;
        const TransformInterpolation* r = nullptr;
        const Matrix4* previousView = nullptr;
        const Matrix4* previousProjection = nullptr;
        if (reference.workload < context.current->workloadMatches.size()) {
            const WorkloadMatch& match = context.current->workloadMatches[reference.workload];
            if (match.valid != 0 && !freeCamera && v < match.viewInterpolations.size() &&
                match.viewInterpolations[v].matched != 0) {
                r = &match.viewInterpolations[v];
                const DrawData& before = queue.workload(match.previousWorkload).drawData;
                if (r->matchedIndex < before.viewTransforms.size() && r->matchedIndex < before.projTransforms.size()) {
                    previousView = &before.viewTransforms[r->matchedIndex];
                    previousProjection = &before.projTransforms[r->matchedIndex];
                }
            }
        }

        const float f = aspectFactor(data, projection, pair, v, context.aspectScale);
        Matrix4 view = data.viewTransforms[v];
        Matrix4 proj = data.projTransforms[v];
        if (freeCamera && projection.type == Projection::Perspective && workload.freeCamera.groupIndex == groupIndex) {
            view = workload.freeCamera.view;
            proj = workload.freeCamera.projection;
        }
        scaleFirstColumn(proj, f);

        Matrix4 prevView = view;
        Matrix4 prevProj = proj;
        if (previousView != nullptr) {
            const Matrix4 currentView = view;
            view = r->interpolate(context.weight, *previousView, currentView, true);
            prevView = r->interpolate(context.previousWeight, *previousView, currentView, true);
            if (r->position != 0 || r->rotation != 0) {
                Matrix4 from = *previousProjection;
                scaleFirstColumn(from, f);
                const Matrix4 currentProj = proj;
                proj = Math::lerpMatrix(from, currentProj, context.weight);
                prevProj = Math::lerpMatrix(from, currentProj, context.previousWeight);
            }
        }
        data.interpViewTransforms[v] = view;
        data.interpProjTransforms[v] = proj;
        data.prevViewTransforms[v] = prevView;
        data.prevProjTransforms[v] = prevProj;
        data.interpViewProjTransforms[v] = Math::multiply(view, proj);
        data.prevViewProjTransforms[v] = Math::multiply(prevView, prevProj);
    }
}

// Runs `f` on the workload and match of every workload of the frame whose match is valid.
template <typename F>
void forMatchedWorkloads(const InterpolationContext& context, F&& f) {
    for (const std::uint32_t slot : context.current->workloadIndices) {
        if (slot >= context.current->workloadMatches.size()) continue;
        const WorkloadMatch& match = context.current->workloadMatches[slot];
        if (match.valid != 0) f(context.queue->workload(slot), match);
    }
}

void bindFormatted(RenderDescriptorSet& set, std::uint32_t descriptor, const BufferPair& pair, std::size_t view = 0) {
    const RenderBufferFormattedView* formatted = view < pair.formattedViews.size() ? pair.formattedViews[view].get() : nullptr;
    set.setBuffer(descriptor, pair.gpuBuffer.get(), 0, nullptr, formatted);
}

void bindStructured(RenderDescriptorSet& set, std::uint32_t descriptor, const RenderBuffer* buffer, std::uint32_t stride) {
    if (buffer == nullptr) return;
    const RenderBufferStructuredView view{stride, 0};
    set.setBuffer(descriptor, buffer, 0, &view);
}

}  // namespace

void UploadChannel::setup(RenderWorker* worker) {
    uploader.reset();
    uploader = std::make_unique<BufferUploader>(worker->device);
}

void UploadChannel::submit(RenderWorker* worker) { uploader->submit(worker, uploads); }

void UploadChannel::uploadTiles(const InterpolationContext& context) {
    uploads.clear();
    forMatchedWorkloads(context, [&](Workload& workload, const WorkloadMatch&) {
        DrawData& data = workload.drawData;
        uploads.push_back(uploadOf(data.interpRdpTiles, data.rdpTiles.size(),
                                   workload.drawBuffers.destinations[DrawBuffers::RDPTiles]));
    });
    if (!uploads.empty()) submit(context.worker);
}

void UploadChannel::uploadLookAts(const InterpolationContext& context) {
    uploads.clear();
    forMatchedWorkloads(context, [&](Workload& workload, const WorkloadMatch&) {
        DrawData& data = workload.drawData;
        uploads.push_back(uploadOf(data.interpLookAtVector, data.rspLookAtVector.size(),
                                   workload.drawBuffers.destinations[DrawBuffers::LookAtVector]));
    });
    if (!uploads.empty()) submit(context.worker);
}

void UploadChannel::uploadWorldTransforms(const InterpolationContext& context) {
    uploads.clear();
    for (const std::uint32_t slot : context.current->workloadIndices) {
        Workload& workload = context.queue->workload(slot);
        DrawData& data = workload.drawData;
        DrawBuffers& buffers = workload.drawBuffers;
        const std::size_t count = data.worldTransforms.size();
        uploads.push_back(uploadOf(data.interpWorldTransforms, count, buffers.worldTransforms));
        uploads.push_back(uploadOf(data.prevWorldTransforms, count, buffers.prevWorldTransforms));
        uploads.push_back(uploadOf(data.invTWorldTransforms, count, buffers.invTWorldTransforms));
    }
    submit(context.worker);
}

void UploadChannel::uploadViewProjections(const InterpolationContext& context) {
    uploads.clear();
    for (const std::uint32_t slot : context.current->workloadIndices) {
        Workload& workload = context.queue->workload(slot);
        DrawData& data = workload.drawData;
        uploads.push_back(uploadOf(data.interpViewProjTransforms, data.viewProjTransforms.size(),
                                   workload.drawBuffers.viewProjTransforms));
    }
    submit(context.worker);
}

void WorldPass::createDescriptorSet(RenderDevice* device) {
    descriptorSet.reset();
    descriptorSet = std::make_unique<RSPWorldDescriptorSet>(device);
}

namespace FrameInterpolation {

void interpolateViewProjections(const InterpolationContext& context) {
    for (const std::uint32_t slot : context.current->workloadIndices) {
        DrawData& data = context.queue->workload(slot).drawData;
        data.interpViewTransforms = data.viewTransforms;
        data.prevViewTransforms = data.viewTransforms;
        data.interpProjTransforms = data.projTransforms;
        data.prevProjTransforms = data.projTransforms;
        data.interpViewProjTransforms = data.viewProjTransforms;
        data.prevViewProjTransforms = data.viewProjTransforms;
    }
    const auto& type1 = context.current->groupsType1;
    for (std::uint32_t i = 0; i < type1.size(); ++i) interpolateProjectionGroup(context, type1[i], i);
    const auto& type2 = context.current->groupsType2;
    for (std::uint32_t i = 0; i < type2.size(); ++i) interpolateProjectionGroup(context, type2[i], i);
}

void interpolateWorldTransforms(const InterpolationContext& context) {
    for (const std::uint32_t slot : context.current->workloadIndices) {
        DrawData& data = context.queue->workload(slot).drawData;
        data.interpWorldTransforms.clear();
        data.invTWorldTransforms.clear();
        data.prevWorldTransforms.clear();
        const WorkloadMatch* match =
            slot < context.current->workloadMatches.size() ? &context.current->workloadMatches[slot] : nullptr;
        if (match == nullptr || match->valid == 0) {
            data.interpWorldTransforms = data.worldTransforms;
            data.prevWorldTransforms = data.worldTransforms;
            for (const Matrix4& m : data.worldTransforms) data.invTWorldTransforms.push_back(inverseTranspose(m));
            continue;
        }
        const DrawData& before = context.queue->workload(match->previousWorkload).drawData;
        for (std::uint32_t i = 0; i < data.worldTransforms.size(); ++i) {
            const Matrix4& c = data.worldTransforms[i];
            const TransformInterpolation* r =
                i < match->worldInterpolations.size() ? &match->worldInterpolations[i] : nullptr;
            if (r != nullptr && r->matched != 0 && r->matchedIndex < before.worldTransforms.size()) {
                const Matrix4& p = before.worldTransforms[r->matchedIndex];
                const Matrix4 now = r->interpolate(context.weight, p, c, true);
                data.interpWorldTransforms.push_back(now);
                data.invTWorldTransforms.push_back(inverseTranspose(now));
                data.prevWorldTransforms.push_back(r->interpolate(context.previousWeight, p, c, true));
            } else {
                data.interpWorldTransforms.push_back(c);
                data.invTWorldTransforms.push_back(inverseTranspose(c));
                data.prevWorldTransforms.push_back(c);
            }
        }
    }
}

void interpolateTiles(const InterpolationContext& context) {
    forMatchedWorkloads(context, [&](Workload& workload, const WorkloadMatch& match) {
        DrawData& data = workload.drawData;
        data.interpRdpTiles = data.rdpTiles;
        const std::size_t count = std::min(match.tileInterpolations.size(), data.interpRdpTiles.size());
        for (std::size_t i = 0; i < count; ++i) {
            const TileInterpolation& t = match.tileInterpolations[i];
            if (t.valid == 0) continue;
            float at[4];
            for (int k = 0; k < 4; ++k) at[k] = t.start[k] + (t.end[k] - t.start[k]) * context.weight;
            RDPTile& tile = data.interpRdpTiles[i];
            tile.uls = at[0];
            tile.ult = at[1];
            tile.lrs = at[2];
            tile.lrt = at[3];
        }
    });
}

void interpolateLookAts(const InterpolationContext& context) {
    forMatchedWorkloads(context, [&](Workload& workload, const WorkloadMatch& match) {
        DrawData& data = workload.drawData;
        data.interpLookAtVector = data.rspLookAtVector;
        const std::size_t count = std::min(match.lookAtInterpolations.size(), data.interpLookAtVector.size());
        const float remaining = 1.0f - context.weight;
        for (std::size_t i = 0; i < count; ++i) {
            const LookAtInterpolation& l = match.lookAtInterpolations[i];
            if (l.valid == 0) continue;
            RSPLookAt& lookAt = data.interpLookAtVector[i];
            for (int k = 0; k < 3; ++k) {
                lookAt.x[k] -= remaining * l.xDelta[k];
                lookAt.y[k] -= remaining * l.yDelta[k];
            }
        }
    });
}

void prepareWorldPass(WorldPass& pass, const WorldPassContext& context) {
    auto& outputs = context.buffers->outputs;
    const auto vertexStart = static_cast<std::uint32_t>(outputs[DrawBuffers::WorldPos].fillMark / 16);
    const auto vertices = static_cast<std::uint32_t>(context.data->worldIndices.size());
    const std::uint32_t vertexCount = vertices > vertexStart ? vertices - vertexStart : 0;
    pass.constants = {vertexStart, vertexCount, context.previousWeight, context.weight};
    for (const std::size_t output : {DrawBuffers::WorldPos, DrawBuffers::WorldNormal, DrawBuffers::WorldVelocity}) {
        outputs[output].fillMark += 16ull * vertexCount;
    }
    if (pass.descriptorSet == nullptr) return;

    const RSPWorldDescriptorSet& s = *pass.descriptorSet;
    RenderDescriptorSet& set = *s.descriptorSet;
    const auto& d = context.buffers->destinations;
    bindFormatted(set, s.srcPos, d[DrawBuffers::SrcPos]);
    bindFormatted(set, s.srcVel, d[DrawBuffers::SrcVel]);
    // The signed view of the normal-and-colour bytes holds the normals.
    if (d[DrawBuffers::SrcNormCol].formattedViews.size() > 1) bindFormatted(set, s.srcNorm, d[DrawBuffers::SrcNormCol], 1);
    bindFormatted(set, s.srcIndices, d[DrawBuffers::SrcWorldIndices]);
    bindStructured(set, s.worldMats, context.buffers->worldTransforms.gpuBuffer.get(), 64);
    bindStructured(set, s.invTWorldMats, context.buffers->invTWorldTransforms.gpuBuffer.get(), 64);
    bindStructured(set, s.prevWorldMats, context.buffers->prevWorldTransforms.gpuBuffer.get(), 64);
    bindStructured(set, s.dstPos, outputs[DrawBuffers::WorldPos].buffer.get(), 16);
    bindStructured(set, s.dstNorm, outputs[DrawBuffers::WorldNormal].buffer.get(), 16);
    bindStructured(set, s.dstVel, outputs[DrawBuffers::WorldVelocity].buffer.get(), 16);
}

void recordWorldPass(const WorldPass& pass, RenderWorker* worker, const ShaderLibrary& library,
                     const DrawBuffers& buffers) {
    if (pass.constants.vertexCount == 0 || pass.descriptorSet == nullptr) return;
    RenderBuffer* destinations[] = {buffers.outputs[DrawBuffers::WorldPos].buffer.get(),
                                    buffers.outputs[DrawBuffers::WorldNormal].buffer.get(),
                                    buffers.outputs[DrawBuffers::WorldVelocity].buffer.get()};
    // Without its outputs or matrices the pass has nowhere to write or nothing to read.
    for (RenderBuffer* buffer : destinations) {
        if (buffer == nullptr) return;
    }
    if (buffers.worldTransforms.gpuBuffer == nullptr || buffers.invTWorldTransforms.gpuBuffer == nullptr ||
        buffers.prevWorldTransforms.gpuBuffer == nullptr) {
        return;
    }
    RenderCommandList& list = *worker->commandList;
    auto barrier = [&](RenderBufferAccessBits access) {
        const RenderBufferBarrier barriers[] = {{destinations[0], access}, {destinations[1], access}, {destinations[2], access}};
        list.barriers(RenderBarrierStage::COMPUTE, barriers, 3, nullptr, 0);
    };
    barrier(RenderBufferAccess::WRITE);
    list.setPipeline(library.rspWorld.pipeline.get());
    list.setComputePipelineLayout(library.rspWorld.pipelineLayout.get());
    list.setComputePushConstants(0, &pass.constants);
    list.setComputeDescriptorSet(pass.descriptorSet->descriptorSet.get(), 0);
    list.dispatch((pass.constants.vertexCount + worldGroupSize - 1) / worldGroupSize, 1, 1);
    barrier(RenderBufferAccess::READ);
}

}  // namespace FrameInterpolation

}  // namespace Lumora
