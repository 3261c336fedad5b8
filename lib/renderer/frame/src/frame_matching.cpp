/*
 * Pairs each workload of the current game frame with the workload at the same position in the
 * previous frame, matches their world transforms by matrix group ID, and matches projection groups
 * by camera distance. Interpolation data goes into per-slot WorkloadMatch records.
 * GameFrame::match drives the work: it resets the records, merges the two ID-ordered maps, and
 * passes each group type to GameFrameMatcher. It then uploads the velocity arrays of every
 * workload whose flags were raised. Thread-local scratch keeps score lists, used flags and the
 * upload list between calls.
 */
#include "lumora/frame/frame_matching.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "lumora/buffer_uploader.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/frame/transform_matching.hpp"

namespace Lumora {
namespace {

// Replaces any score that is not finite, so such pairs sort after every finite one.
constexpr float largestScore = std::numeric_limits<float>::max();

// One candidate pairing of a current and a previous projection group, identified by their
// positions in the group lists, with the summed camera distance.
struct ScoredGroupPair {
    std::uint32_t current = 0;
    std::uint32_t previous = 0;
    float score = 0.0f;
};

// Scratch of the matching, kept per thread so that a steady game allocates nothing per frame.
struct MatchingScratch {
    VelocityUploadMap velocityUploads;
    std::vector<BufferUpload> uploads;
    std::vector<ScoredGroupPair> scoredGroups;
    std::vector<bool> currentGroupsUsed;
    std::vector<bool> previousGroupsUsed;
};

MatchingScratch& matchingScratch() {
    // There is one instance per thread, so matchers on different threads never share these
    // vectors, and calls on one thread reuse the same capacity.
    thread_local MatchingScratch instance;
    return instance;
}

// The view and projection matrices of the group's first projection, or false when its
// transform index lies outside the workload's arrays.
bool groupCamera(WorkloadQueue& queue, const ProjectionGroup& group, const Matrix4*& view,
                 const Matrix4*& projection) {
    if (group.empty()) return false;
    const ProjectionReference& first = group.front();
    const Workload& workload = queue.workload(first.workload);
    const std::uint32_t index = workload.framebufferPairs[first.pair].projections[first.projection].transformIndex;
    const DrawData& data = workload.drawData;
    if (index >= data.viewTransforms.size() || index >= data.projTransforms.size()) return false;
    view = &data.viewTransforms[index];
    projection = &data.projTransforms[index];
    return true;
}

bool matrixFinite(const Matrix4& m) {
    for (const auto& row : m) {
        for (const float value : row) {
            if (!std::isfinite(value)) return false;
        }
    }
    return true;
}

BufferUpload velocityUpload(const std::vector<float>& floats, BufferPair& destination) {
    BufferUpload upload;
    // The upload always covers the whole array from element 0, one 32-bit float per element,
    // rather than an incremental range.
    upload.data = floats.data();
    upload.begin = 0;
    upload.end = floats.size();
    upload.stride = sizeof(float);
    upload.bufferFlags = tessel::RenderBufferFlag::FORMATTED;
    upload.formats = {tessel::RenderFormat::R32_FLOAT};
    upload.pair = &destination;
    return upload;
}

}  // namespace

namespace FrameInterpolation {

// Sorts with a least-significant-byte radix sort that alternates between pairs and scratch, then
// drops duplicates. A byte position that is zero in every value is skipped, because a stable pass
// over it would not reorder anything: for 0x0102 and 0x0001 the OR is 0x0103, so only shifts 0 and
// 8 run.
void sortPairs(std::vector<std::uint64_t>& pairs, std::vector<std::uint64_t>& scratch) {
    std::uint64_t used = 0;
    for (const std::uint64_t value : pairs) used |= value;
    scratch.resize(pairs.size());
    std::vector<std::uint64_t>* from = &pairs;
    std::vector<std::uint64_t>* to = &scratch;
    for (std::uint32_t shift = 0; shift < 64; shift += 8) {
        if (((used >> shift) & 0xFF) == 0) continue;
        std::array<std::size_t, 256> offsets{};
        for (const std::uint64_t value : *from) ++offsets[(value >> shift) & 0xFF];
        std::size_t sum = 0;
        for (std::size_t& offset : offsets) {
            const std::size_t count = offset;
            offset = sum;
            sum += count;
        }
        for (const std::uint64_t value : *from) (*to)[offsets[(value >> shift) & 0xFF]++] = value;
        std::swap(from, to);
    }
    // After an odd number of passes the sorted data sits in scratch, so the two vectors are
    // swapped to bring it back into pairs.
    if (from != &pairs) pairs.swap(scratch);
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

void buildTransformIdMap(Workload& workload) {
    workload.transformIdMap.clear();
    workload.zeroIdTransforms.clear();
    const DrawData& data = workload.drawData;
    const auto count = static_cast<std::uint32_t>(data.worldTransforms.size());
    // Transforms with no group or with the automatic ID are left out. The never ID collects into
    // zeroIdTransforms, and other IDs are entered only for the group member whose order is 0.
    for (std::uint32_t i = 0; i < count; ++i) {
        const MatrixGroup* group = worldMatrixGroup(data, i);
        if (group == nullptr || group->id == MatrixGroupIds::automatic) continue;
        if (group->id == MatrixGroupIds::never) {
            workload.zeroIdTransforms.push_back(i);
        } else if (group->order == 0) {
            workload.transformIdMap.emplace(group->id, i);
        }
    }
}

bool groupMatricesFinite(WorkloadQueue& queue, const ProjectionGroup& group) {
    const Matrix4* view = nullptr;
    const Matrix4* projection = nullptr;
    return groupCamera(queue, group, view, projection) && matrixFinite(*view) && matrixFinite(*projection);
}

}  // namespace FrameInterpolation

// True when any workload of this frame has its free camera enabled; false for a frame with no
// workloads.
bool GameFrame::usesFreeCamera(WorkloadQueue& queue) const {
    return std::any_of(workloadIndices.begin(), workloadIndices.end(),
                       [&](std::uint32_t slot) { return queue.workload(slot).freeCamera.enabled != 0; });
}

void GameFrame::match(RenderWorker* worker, WorkloadQueue& queue, const GameFrame& previous,
                      BufferUploader& uploader, bool& velocitiesUploaded, bool& tilesMoved, bool& lookAtsMoved) {
    // Outputs start false and are raised only by the work below; velocitiesUploaded stays false
    // when no workload needed a velocity upload.
    velocitiesUploaded = false;
    tilesMoved = false;
    lookAtsMoved = false;
    valid = 1;
    // A frame that was never built has no records yet.
    if (workloadMatches.size() != workloadSlots) workloadMatches.assign(workloadSlots, WorkloadMatch{});
    MatchingScratch& s = matchingScratch();
    s.velocityUploads.clear();

    // Workloads are paired by position, so the extra workloads in the longer frame get no match;
    // slot indices wrap modulo workloadSlots.
    const std::size_t pairs = std::min(workloadIndices.size(), previous.workloadIndices.size());
    for (std::size_t k = 0; k < pairs; ++k) {
        const std::uint32_t c = workloadIndices[k] % workloadSlots;
        const std::uint32_t q = previous.workloadIndices[k] % workloadSlots;
        Workload& current = queue.workload(c);
        const Workload& prior = queue.workload(q);
        const DrawData& data = current.drawData;
        const DrawData& priorData = prior.drawData;

        WorkloadMatch& m = workloadMatches[c];
        m.previousWorkload = q;
        m.valid = 1;
        // Interpolation arrays are sized to the current workload and used flags to the prior one,
        // all reset, so nothing from an earlier match of this slot survives.
        m.viewInterpolations.assign(data.viewProjTransforms.size(), TransformInterpolation{});
        m.worldInterpolations.assign(data.worldTransforms.size(), TransformInterpolation{});
        m.tileInterpolations.assign(data.rdpTiles.size(), TileInterpolation{});
        m.lookAtInterpolations.assign(data.rspLookAtVector.size(), LookAtInterpolation{});
        m.previousWorldUsed.assign(priorData.worldTransforms.size(), false);
        m.previousTilesUsed.assign(priorData.rdpTiles.size(), false);
        m.previousLookAtsUsed.assign(priorData.rspLookAtVector.size(), false);

        FrameInterpolation::buildTransformIdMap(current);
        // The prior frame's record for that workload is passed on only when both the frame and the
        // record are valid; otherwise matchTransform receives null.
        const WorkloadMatch* previousMatch =
            previous.valid != 0 && q < previous.workloadMatches.size() && previous.workloadMatches[q].valid != 0
                ? &previous.workloadMatches[q]
                : nullptr;

        // Both maps are ordered by ID: walk them together and pair equal IDs.
        VelocityFlags flags;
        auto a = current.transformIdMap.begin();
        auto b = prior.transformIdMap.begin();
        while (a != current.transformIdMap.end() && b != prior.transformIdMap.end()) {
            if (a->first < b->first) {
                ++a;
            } else if (b->first < a->first) {
                ++b;
            } else {
                // IDs present in both frames are matched only when both transform indices lie
                // inside the arrays sized above.
                if (a->second < m.worldInterpolations.size() && b->second < m.previousWorldUsed.size()) {
                    FrameInterpolation::matchTransform(current, prior, m, previousMatch, a->second, b->second, flags);
                }
                ++a;
                ++b;
            }
        }
        if (flags.vertex || flags.texcoord) s.velocityUploads.add(c, flags);
        // Transforms under the never ID are reset to the default interpolation after the ID walk,
        // whatever matchTransform wrote for them.
        for (const std::uint32_t index : current.zeroIdTransforms) m.worldInterpolations[index] = TransformInterpolation{};
    }

    GameFrameMatcher matcher{queue, *this, previous, s.velocityUploads, tilesMoved, lookAtsMoved};
    matcher.matchProjectionGroups(groupsType1, previous.groupsType1);
    matcher.matchProjectionGroups(groupsType2, previous.groupsType2);

    if (s.velocityUploads.empty()) return;
    s.uploads.clear();
    // Uploads are queued in slot order, vertex before texcoord within a slot, and submitted
    // together in one call.
    for (std::uint32_t slot = 0; slot < VelocityUploadMap::slotCount; ++slot) {
        if (!s.velocityUploads.contains(slot)) continue;
        const VelocityFlags& flags = s.velocityUploads.flags(slot);
        Workload& workload = queue.workload(slot);
        if (flags.vertex) {
            s.uploads.push_back(velocityUpload(workload.drawData.velFloats,
                                               workload.drawBuffers.destinations[DrawBuffers::SrcVel]));
        }
        if (flags.texcoord) {
            s.uploads.push_back(velocityUpload(workload.drawData.tcVelFloats,
                                               workload.drawBuffers.destinations[DrawBuffers::SrcTcVel]));
        }
    }
    uploader.submit(worker, s.uploads);
    velocitiesUploaded = true;
}

void GameFrameMatcher::matchProjectionGroups(const std::vector<ProjectionGroup>& current,
                                             const std::vector<ProjectionGroup>& previous) {
    MatchingScratch& s = matchingScratch();
    s.scoredGroups.clear();
    // Every current group that has a camera is scored against every previous group that has one,
    // so the list holds up to current times previous entries.
    for (std::uint32_t i = 0; i < current.size(); ++i) {
        const Matrix4* view = nullptr;
        const Matrix4* projection = nullptr;
        if (!groupCamera(queue, current[i], view, projection)) continue;
        for (std::uint32_t j = 0; j < previous.size(); ++j) {
            const Matrix4* priorView = nullptr;
            const Matrix4* priorProjection = nullptr;
            if (!groupCamera(queue, previous[j], priorView, priorProjection)) continue;
            const float score =
                Math::matrixDistance(*view, *priorView) + Math::matrixDistance(*projection, *priorProjection);
            s.scoredGroups.push_back({i, j, score});
        }
    }
    s.currentGroupsUsed.assign(current.size(), false);
    s.previousGroupsUsed.assign(previous.size(), false);

    // A camera that is not finite only continues one that is not finite either.
    std::erase_if(s.scoredGroups, [&](const ScoredGroupPair& entry) {
        return FrameInterpolation::groupMatricesFinite(queue, current[entry.current]) !=
               FrameInterpolation::groupMatricesFinite(queue, previous[entry.previous]);
    });
    for (ScoredGroupPair& entry : s.scoredGroups) {
        // Raising non-finite scores to the largest float keeps the sort's ordering well defined
        // and places such pairs last.
        if (!std::isfinite(entry.score)) entry.score = largestScore;
    }
    // Stable sorting keeps ties in the order built above, so the lower current index, then the
    // lower previous index, wins a tie.
    std::stable_sort(s.scoredGroups.begin(), s.scoredGroups.end(),
                     [](const ScoredGroupPair& a, const ScoredGroupPair& b) { return a.score < b.score; });

    // Greedy pairing from the lowest score, with each group used at most once. With scores A-X 5,
    // A-Y 1, B-X 2 and B-Y 3, A pairs with Y, then B pairs with X, and the remaining entries are
    // skipped.
    for (const ScoredGroupPair& entry : s.scoredGroups) {
        if (s.currentGroupsUsed[entry.current] || s.previousGroupsUsed[entry.previous]) continue;
        currentFrame.matchGroupContents(queue, previousFrame, current[entry.current], previous[entry.previous],
                                        velocityUploads, tilesMoved, lookAtsMoved);
        s.currentGroupsUsed[entry.current] = true;
        s.previousGroupsUsed[entry.previous] = true;
    }
}

}  // namespace Lumora
