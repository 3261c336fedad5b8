/*
 * Matches the contents of a projection group in the current frame with a group from the previous
 * frame: view transforms, world transforms, texture tiles and lookAt vectors. matchGroupContents
 * keys each draw call by a hash of its state and world matrix groups. For every key present in
 * both frames it collects candidate transform ranges, tile runs and lookAt indices and turns them
 * into packed index pairs. World pairs are scored by movement and turning, sorted best first and
 * claimed greedily through matchTransform; tile and lookAt pairs go to matchTiles and
 * matchLookAts. Scratch buffers are per thread.
 */
#include "lumora/frame/transform_matching.hpp"

#include <xxhash.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "lumora/frame/frame_matching.hpp"
#include "lumora/frame/tile_matching.hpp"
#include "lumora/frame/workload_queue.hpp"

namespace Lumora {
namespace {

// A similarity part equal to this value is left out of the total score.
constexpr float similarityNotComputed = std::numeric_limits<float>::max();
// Draws that texture-generate from lookAt vectors have both of these geometry-mode bits.
constexpr std::uint32_t lookAtLightingBit = 0x00020000;
constexpr std::uint32_t lookAtTextureGenBit = 0x00040000;

// A candidate world-transform pair with its summed similarity; lower is better.
struct ScoredTransformPair {
    std::uint32_t current = 0;
    std::uint32_t previous = 0;
    float score = 0.0f;
};

// Scratch of the group matching, kept per thread so that a steady game allocates nothing per
// frame.
struct GroupScratch {
    std::vector<DrawKey> currentKeys;
    std::vector<DrawKey> previousKeys;
    MatchCandidates currentCandidates;
    MatchCandidates previousCandidates;
    std::vector<std::uint64_t> transformPairs;
    std::vector<std::uint64_t> tilePairs;
    std::vector<std::uint64_t> lookAtPairs;
    std::vector<std::uint64_t> sortScratch;
    std::vector<ScoredTransformPair> scored;
};

GroupScratch& groupScratch() {
    // thread_local gives each thread its own buffers, so matching on different threads shares none
    // of them.
    thread_local GroupScratch instance;
    return instance;
}

const Projection& groupProjection(WorkloadQueue& queue, const ProjectionReference& reference) {
    // Resolves a reference through its workload, framebuffer pair and projection index, none of
    // which is checked here.
    return queue.workload(reference.workload).framebufferPairs[reference.pair].projections[reference.projection];
}

std::uint32_t projectionDrawCount(const Projection& projection) {
    // drawCallCount, but never more than the number of stored calls.
    return std::min<std::uint32_t>(projection.drawCallCount, static_cast<std::uint32_t>(projection.drawCalls.size()));
}

bool withinOneWorkload(const ProjectionGroup& group) {
    // An empty group returns true without touching front().
    return std::all_of(group.begin(), group.end(),
                       [&](const ProjectionReference& r) { return r.workload == group.front().workload; });
}

Vector4 translationRow(const Matrix4& m) { return m[3]; }

float vectorLength3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

float upperDeterminant(const Matrix4& m) {
    // Determinant of the upper 3×3 block: row 0 dotted with the cross product of rows 1 and 2. A
    // negative value means the matrix mirrors.
    const float cross[3] = {m[1][1] * m[2][2] - m[1][2] * m[2][1], m[1][2] * m[2][0] - m[1][0] * m[2][2],
                            m[1][0] * m[2][1] - m[1][1] * m[2][0]};
    return m[0][0] * cross[0] + m[0][1] * cross[1] + m[0][2] * cross[2];
}

Vector4 screenPoint(const Vector4& point, const Matrix4& viewProjection) {
    Vector4 p = Math::transform(point, viewProjection);
    // The divide is skipped when w is near zero, leaving the point undivided.
    if (std::fabs(p[3]) >= 1e-6f) {
        for (int i = 0; i < 3; ++i) p[i] /= p[3];
    }
    return p;
}

// Matches the view transform of the group's references from the first one that has a partner
// at the same position in the previous group, and gives the others the same record.
void matchViews(WorkloadQueue& queue, const ProjectionGroup& current, const ProjectionGroup& previous,
                WorkloadMatch& currentMatch, const WorkloadMatch* previousMatch, std::vector<DrawKey>& keys) {
    // Every reference adds its draw keys. The first reference whose view can be matched fixes
    // matchedView, and it and every later reference with an in-range index get a copy of that
    // record.
    std::optional<std::uint32_t> matchedView;
    for (std::uint32_t k = 0; k < current.size(); ++k) {
        const Workload& workload = queue.workload(current[k].workload);
        const Projection& projection = groupProjection(queue, current[k]);
        FrameInterpolation::addGroupKeys(k, workload, projection, keys);
        const std::uint32_t index = projection.transformIndex;
        if (index >= currentMatch.viewInterpolations.size()) continue;
        if (!matchedView) {
            // Before a match exists, reference k is compared only with previous reference k.
            if (k >= previous.size()) continue;
            TransformInterpolation& record = currentMatch.viewInterpolations[index];
            // A record already marked matched is taken as it is.
            if (record.matched != 0) {
                matchedView = index;
            } else {
                const Workload& prior = queue.workload(previous[k].workload);
                const std::uint32_t priorIndex = groupProjection(queue, previous[k]).transformIndex;
                const MatrixGroup* group = viewProjMatrixGroup(workload.drawData, index);
                const MatrixGroup* priorGroup = viewProjMatrixGroup(prior.drawData, priorIndex);
                if (group == nullptr || priorGroup == nullptr || index >= workload.drawData.viewTransforms.size() ||
                    priorIndex >= prior.drawData.viewTransforms.size()) {
                    continue;
                }
                MatrixGroup switches = *group;
                bool matched = false;
                // An automatic group always matches and interpolates position, rotation, scale and
                // skew without decomposition. A never group does not match, and any other group
                // needs the same ID in both frames.
                if (group->id == MatrixGroupIds::automatic) {
                    matched = true;
                    switches.decompose = 0;
                    switches.position = switches.rotation = switches.scale = switches.skew = 1;
                } else if (group->id != MatrixGroupIds::never) {
                    matched = group->id == priorGroup->id;
                }
                if (matched) {
                    const Matrix4& view = workload.drawData.viewTransforms[index];
                    const Matrix4& priorView = prior.drawData.viewTransforms[priorIndex];
                    if (previousMatch != nullptr && priorIndex < previousMatch->viewInterpolations.size()) {
                        record.carryOver(previousMatch->viewInterpolations[priorIndex]);
                    }
                    record.setPositionMode(priorView, view, switches.position);
                    record.setRotationModes(priorView, view, switches.rotation, switches.scale, switches.skew);
                    record.pushDecomposition(view, switches.decompose == 1);
                    record.matchedIndex = priorIndex;
                    record.matched = 1;
                    matchedView = index;
                } else {
                    // An unmatched record is reset, and the next reference is tried.
                    record = TransformInterpolation{};
                }
            }
        }
        if (matchedView) currentMatch.viewInterpolations[index] = currentMatch.viewInterpolations[*matchedView];
    }
}

// Pairs the transforms of current and previous ranges of equal length, position by position,
// where both belong to one automatic group or to one ID matched by draw order.
void collectTransformPairs(WorkloadQueue& queue, const MatchCandidates& current, const MatchCandidates& previous,
                           std::vector<std::uint64_t>& pairs) {
    // A range with last before first is empty. Ranges pair only with ranges of equal span, and
    // transform i of one pairs with transform i of the other.
    for (const TransformRange& u : current.ranges) {
        if (u.last < u.first) continue;
        const DrawData& data = queue.workload(u.workload).drawData;
        for (const TransformRange& v : previous.ranges) {
            if (u.last - u.first != v.last - v.first) continue;
            const DrawData& priorData = queue.workload(v.workload).drawData;
            for (std::uint32_t i = 0; i <= u.last - u.first; ++i) {
                const MatrixGroup* group = worldMatrixGroup(data, u.first + i);
                const MatrixGroup* priorGroup = worldMatrixGroup(priorData, v.first + i);
                // The same test as the order bit in addGroupKeys, with the added need for equal
                // IDs on both sides.
                if (group == nullptr || priorGroup == nullptr || group->id != priorGroup->id) continue;
                if (group->id == MatrixGroupIds::automatic ||
                    (group->id != MatrixGroupIds::never && group->order == 1)) {
                    pairs.push_back(FrameInterpolation::packPair(u.first + i, v.first + i));
                }
            }
        }
    }
}

}  // namespace

const MatrixGroup* worldMatrixGroup(const DrawData& data, std::uint32_t transform) {
    // Null when the transform has no group index or that index is past the group list.
    if (transform >= data.worldGroupIndices.size()) return nullptr;
    const std::uint32_t group = data.worldGroupIndices[transform];
    return group < data.matrixGroups.size() ? &data.matrixGroups[group] : nullptr;
}

const MatrixGroup* viewProjMatrixGroup(const DrawData& data, std::uint32_t transform) {
    // Same lookup as worldMatrixGroup, through the view-projection group indices.
    if (transform >= data.viewProjGroupIndices.size()) return nullptr;
    const std::uint32_t group = data.viewProjGroupIndices[transform];
    return group < data.matrixGroups.size() ? &data.matrixGroups[group] : nullptr;
}

namespace FrameInterpolation {

// For each draw call, the group IDs of its world matrices from minWorldMatrix to maxWorldMatrix
// inclusive are folded in order as ID xor (hash × 33). The same groups in a different order
// therefore give a different key. That hash, ccL, ccH, omL, omH, the geometry mode and the
// triangle count are hashed into key. packed records the reference and the draw index, and flags
// matrices that allow ordered matching or tiles.
void addGroupKeys(std::uint32_t reference, const Workload& workload, const Projection& projection,
                  std::vector<DrawKey>& keys) {
    const DrawData& data = workload.drawData;
    const std::uint32_t count = projectionDrawCount(projection);
    for (std::uint32_t n = 0; n < count; ++n) {
        const DrawCall& call = projection.drawCalls[n];
        std::uint32_t hash = 0;
        bool order = false;
        bool tiles = false;
        bool sameTexture = false;
        for (std::uint32_t t = call.minWorldMatrix; t <= call.maxWorldMatrix; ++t) {
            const MatrixGroup* group = worldMatrixGroup(data, t);
            if (group == nullptr) continue;
            hash = group->id ^ (hash * 33u);
            order |= group->id == MatrixGroupIds::automatic ||
                     (group->id != MatrixGroupIds::never && group->order == 1);
            tiles |= group->tile != 0;
            sameTexture |= group->tile == 2;
        }
        const std::uint32_t words[7] = {call.ccL, call.ccH, call.omL, call.omH, call.geometryMode,
                                        static_cast<std::uint32_t>(call.triangleCount), hash};
        DrawKey key;
        key.key = XXH3_64bits(words, sizeof(words));
        // Reference and draw index are masked to their field widths before being packed.
        key.packed = (reference & DrawKey::referenceMask) | ((n & DrawKey::drawMask) << DrawKey::drawShift) |
                     (order ? DrawKey::orderBit : 0u) | (tiles ? DrawKey::tilesBit : 0u);
        // The same-texture bit goes into flags, separate from packed.
        key.flags = sameTexture ? DrawKey::sameTextureBit : 0u;
        keys.push_back(key);
    }
}

// Rebuilds the candidates from one run of equal keys and skips entries whose reference or draw
// index is out of range. Ranges and lookAt indices are sorted and deduplicated, while tile runs
// keep key order and may repeat.
void collectCandidates(WorkloadQueue& queue, const ProjectionGroup& group, const DrawKey* begin, const DrawKey* end,
                       MatchCandidates& candidates) {
    candidates.ranges.clear();
    candidates.tileRuns.clear();
    candidates.lookAts.clear();
    for (const DrawKey* entry = begin; entry != end; ++entry) {
        if (entry->reference() >= group.size()) continue;
        const ProjectionReference& reference = group[entry->reference()];
        const Projection& projection = groupProjection(queue, reference);
        if (entry->draw() >= projectionDrawCount(projection)) continue;
        const DrawCall& call = projection.drawCalls[entry->draw()];
        if ((entry->packed & DrawKey::orderBit) != 0) {
            candidates.ranges.push_back({reference.workload, call.minWorldMatrix, call.maxWorldMatrix});
        }
        if ((entry->packed & DrawKey::tilesBit) != 0 && call.tileCount != 0) {
            candidates.tileRuns.push_back({reference.workload, call.tileIndex, call.tileCount,
                                           static_cast<std::uint8_t>((entry->flags & DrawKey::sameTextureBit) != 0)});
        }
        // The lookAt index comes from the call's first face vertex, with the stored value's two
        // low bits dropped.
        if ((call.geometryMode & lookAtLightingBit) != 0 && (call.geometryMode & lookAtTextureGenBit) != 0) {
            const DrawData& data = queue.workload(reference.workload).drawData;
            if (call.faceIndicesStart < data.faceIndices.size()) {
                const std::uint32_t vertex = data.faceIndices[call.faceIndicesStart];
                if (vertex < data.lookAtIndices.size()) candidates.lookAts.push_back(data.lookAtIndices[vertex] >> 2);
            }
        }
    }
    std::sort(candidates.ranges.begin(), candidates.ranges.end());
    candidates.ranges.erase(std::unique(candidates.ranges.begin(), candidates.ranges.end()), candidates.ranges.end());
    std::sort(candidates.lookAts.begin(), candidates.lookAts.end());
    candidates.lookAts.erase(std::unique(candidates.lookAts.begin(), candidates.lookAts.end()), candidates.lookAts.end());
}

// Returns before valid is set to 1 when exactly one of the two matrices mirrors, so that pair is
// never scored.
TransformSimilarity scoreTransformPair(const Matrix4& world, const Matrix4& viewProjection,
                                       const Matrix4& previousWorld, const Matrix4& previousViewProjection,
                                       const TransformInterpolation* previousInterpolation) {
    TransformSimilarity s;
    if (upperDeterminant(world) * upperDeterminant(previousWorld) < 0.0f) return s;

    const Vector4 now = translationRow(world);
    const Vector4 before = translationRow(previousWorld);
    float step[3];
    // Distance is measured from the position predicted by last frame's step: a transform at x = 2
    // with a recorded step of 2 that is now at x = 4 scores 0.
    for (int i = 0; i < 3; ++i) {
        const float predicted = before[i] + (previousInterpolation != nullptr ? previousInterpolation->positionDelta[i] : 0.0f);
        step[i] = now[i] - predicted;
    }
    s.distance = vectorLength3(step);

    s.rotation = 0.0f;
    s.scale = 0.0f;
    // rotation sums 1 - cosine between matching basis rows, 0 when nothing turned and up to 2 per
    // reversed row. scale sums |log| of the row-length ratios, so doubling and halving both cost
    // ln 2 ≈ 0.69.
    for (int axis = 0; axis < 3; ++axis) {
        const float currentLength = vectorLength3(world[axis].data());
        const float previousLength = vectorLength3(previousWorld[axis].data());
        float dot = 0.0f;
        for (int i = 0; i < 3; ++i) dot += (world[axis][i] / currentLength) * (previousWorld[axis][i] / previousLength);
        s.rotation += 1.0f - dot;
        if (currentLength > 0.0f && previousLength > 0.0f) s.scale += std::fabs(std::log(currentLength / previousLength));
    }

    // Each point goes through its own frame's view-projection, so camera motion also adds to the
    // screen distance.
    const Vector4 screenNow = screenPoint(now, viewProjection);
    const Vector4 screenBefore = screenPoint(before, previousViewProjection);
    const float screenStep[3] = {screenNow[0] - screenBefore[0], screenNow[1] - screenBefore[1],
                                 screenNow[2] - screenBefore[2]};
    s.screenDistance = vectorLength3(screenStep);
    s.valid = 1;
    return s;
}

}  // namespace FrameInterpolation

void GameFrame::matchGroupContents(WorkloadQueue& queue, const GameFrame& previous, const ProjectionGroup& current,
                                   const ProjectionGroup& previousGroup, VelocityUploadMap& velocityUploads,
                                   bool& tilesMoved, bool& lookAtsMoved) {
    // Nothing is matched when either group is empty.
    if (current.empty() || previousGroup.empty()) return;
    // A game frame is drawn in one workload, so a group never spans workloads: the steps below
    // read every transform, tile and lookAt from the workloads of the groups' first references.
    assert(withinOneWorkload(current) && withinOneWorkload(previousGroup));
    if (!withinOneWorkload(current) || !withinOneWorkload(previousGroup)) return;

    // Workload indices are reduced modulo workloadSlots, and the same slot numbers index both the
    // match array and the queue.
    const std::uint32_t slot = current.front().workload % workloadSlots;
    const std::uint32_t priorSlot = previousGroup.front().workload % workloadSlots;
    WorkloadMatch& currentMatch = workloadMatches[slot];
    // Only the workload it was paired with holds the previous elements its records count.
    if (currentMatch.valid == 0 || currentMatch.previousWorkload != priorSlot) return;
    // Previous records are used only when the previous frame and its match for that slot are both
    // valid.
    const WorkloadMatch* previousMatch =
        previous.valid != 0 && previous.workloadMatches[priorSlot].valid != 0 ? &previous.workloadMatches[priorSlot]
                                                                              : nullptr;
    Workload& workload = queue.workload(slot);
    const Workload& prior = queue.workload(priorSlot);
    GroupScratch& s = groupScratch();

    s.currentKeys.clear();
    s.previousKeys.clear();
    // matchViews fills the current keys while matching views; the previous keys are built
    // separately.
    matchViews(queue, current, previousGroup, currentMatch, previousMatch, s.currentKeys);
    for (std::uint32_t k = 0; k < previousGroup.size(); ++k) {
        FrameInterpolation::addGroupKeys(k, prior, groupProjection(queue, previousGroup[k]), s.previousKeys);
    }
    const auto byKey = [](const DrawKey& a, const DrawKey& b) { return a.key < b.key; };
    // stable_sort keeps equal keys in reference and draw order, which is the order that tile runs
    // keep.
    std::stable_sort(s.currentKeys.begin(), s.currentKeys.end(), byKey);
    std::stable_sort(s.previousKeys.begin(), s.previousKeys.end(), byKey);

    s.transformPairs.clear();
    s.tilePairs.clear();
    s.lookAtPairs.clear();
    // Each run of equal current keys is looked up among the previous keys; a hash found in only
    // one frame gives no candidates.
    for (auto run = s.currentKeys.begin(); run != s.currentKeys.end();) {
        const auto runEnd = std::upper_bound(run, s.currentKeys.end(), *run, byKey);
        const auto [priorRun, priorRunEnd] = std::equal_range(s.previousKeys.begin(), s.previousKeys.end(), *run, byKey);
        if (priorRun != priorRunEnd) {
            // &*run turns the iterator into a pointer, so each run is passed as a pointer range.
            FrameInterpolation::collectCandidates(queue, current, &*run, &*run + (runEnd - run), s.currentCandidates);
            FrameInterpolation::collectCandidates(queue, previousGroup, &*priorRun, &*priorRun + (priorRunEnd - priorRun),
                                                  s.previousCandidates);
            collectTransformPairs(queue, s.currentCandidates, s.previousCandidates, s.transformPairs);
            FrameInterpolation::collectTilePairs(queue, s.currentCandidates, s.previousCandidates, s.tilePairs);
            FrameInterpolation::collectLookAtPairs(s.currentCandidates, s.previousCandidates, s.lookAtPairs);
        }
        run = runEnd;
    }
    // The three pair lists are sorted before use, and tile and lookAt pairs are claimed in that
    // order.
    FrameInterpolation::sortPairs(s.transformPairs, s.sortScratch);
    FrameInterpolation::sortPairs(s.tilePairs, s.sortScratch);
    FrameInterpolation::sortPairs(s.lookAtPairs, s.sortScratch);

    const DrawData& data = workload.drawData;
    const DrawData& priorData = prior.drawData;
    // Every world pair is scored against the view-projection of each group's first reference. If
    // either index is out of range, no world transform in the group is matched.
    const std::uint32_t viewProjection = groupProjection(queue, current.front()).transformIndex;
    const std::uint32_t priorViewProjection = groupProjection(queue, previousGroup.front()).transformIndex;
    s.scored.clear();
    if (viewProjection < data.viewProjTransforms.size() && priorViewProjection < priorData.viewProjTransforms.size()) {
        for (const std::uint64_t pair : s.transformPairs) {
            const std::uint32_t a = FrameInterpolation::pairCurrent(pair);
            const std::uint32_t b = FrameInterpolation::pairPrevious(pair);
            if (a >= data.worldTransforms.size() || b >= priorData.worldTransforms.size()) continue;
            const TransformInterpolation* previousRecord =
                previousMatch != nullptr && b < previousMatch->worldInterpolations.size()
                    ? &previousMatch->worldInterpolations[b]
                    : nullptr;
            const TransformSimilarity similarity = FrameInterpolation::scoreTransformPair(
                data.worldTransforms[a], data.viewProjTransforms[viewProjection], priorData.worldTransforms[b],
                priorData.viewProjTransforms[priorViewProjection], previousRecord);
            if (similarity.valid == 0) continue;
            float total = 0.0f;
            // For example, distance 1, rotation 0.1, screen distance 0.2 and scale 0 total 1.3.
            for (const float part : {similarity.distance, similarity.rotation, similarity.screenDistance, similarity.scale}) {
                if (part < similarityNotComputed) total += part;
            }
            s.scored.push_back({a, b, total});
        }
    }
    // Lowest score first, stable so that equal scores keep pair order. Each current and previous
    // transform is then claimed by its best remaining pair.
    std::stable_sort(s.scored.begin(), s.scored.end(),
                     [](const ScoredTransformPair& a, const ScoredTransformPair& b) { return a.score < b.score; });
    VelocityFlags flags;
    for (const ScoredTransformPair& entry : s.scored) {
        if (currentMatch.worldInterpolations[entry.current].matched != 0 ||
            currentMatch.previousWorldUsed[entry.previous]) {
            continue;
        }
        FrameInterpolation::matchTransform(workload, prior, currentMatch, previousMatch, entry.current, entry.previous,
                                           flags);
    }
    // Velocity uploads are queued once per group when any vertex or texcoord flag was set.
    if (flags.vertex || flags.texcoord) velocityUploads.add(slot, flags);

    // Tiles and lookAts are matched after the transforms, each from its own pair list.
    FrameInterpolation::matchTiles(data, priorData, currentMatch, previousMatch, s.tilePairs, tilesMoved);
    FrameInterpolation::matchLookAts(data, priorData, currentMatch, previousMatch, s.lookAtPairs, lookAtsMoved);
}

}  // namespace Lumora
