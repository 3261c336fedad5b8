/*
 * Pairs the texture tiles and lookAt vectors of a current workload with those of the previous one,
 * and estimates how each matched tile's coordinates scroll. collectTilePairs and
 * collectLookAtPairs turn match candidates into packed (current, previous) index pairs. matchTiles
 * and matchLookAts then walk the pairs in the given order and claim each current and previous
 * element at most once. Each claimed record is seeded with the previous frame's record and then
 * filled in. estimateTileScroll keeps a per-coordinate history of steps, so steady scrolling is
 * smoothed and jumps reset that history.
 */
#include "lumora/frame/tile_matching.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "lumora/frame/frame_matching.hpp"
#include "lumora/frame/transform_matching.hpp"
#include "lumora/frame/workload_queue.hpp"

namespace Lumora {
namespace {

// Movements of more than this many quarter texels are jumps, not scrolling.
constexpr float largestStep = 4.0f;
// The accumulated movement is halved when this many samples were taken.
constexpr std::uint16_t sampleLimit = 32;

// The tileCoordinates of a tile in the order uls, ult, lrs, lrt.
std::array<float, 4> tileCoordinates(const RDPTile& tile) { return {tile.uls, tile.ult, tile.lrs, tile.lrt}; }

// True when both values are non-zero, share a sign and lie within a factor of 2.5 of each other: 3
// and 2 give a ratio of 1.5 and pass, while 3 and 1 give 3 and fail.
bool nonZeroAlike(float a, float b) {
    // A value that is not a number is not zero: the ratio below then rejects it.
    if (a == 0.0f || b == 0.0f) return false;
    if ((a < 0.0f) != (b < 0.0f)) return false;
    const float ratio = a / b;
    return ratio >= 0.4f && ratio <= 2.5f;
}

// x modulo `period`, in [0, period).
double positiveRemainder(double x, double period) {
    // fmod keeps the sign of x, so a negative remainder is lifted by one period: x = -3 with
    // period 8 gives -3, then 5.
    const double r = std::fmod(x, period);
    return r < 0.0 ? r + period : r;
}

}  // namespace

namespace FrameInterpolation {

// a and b are one corner's new and old scroll, and c and d the other corner's. An axis is
// consistent when one pair is alike and the other is alike or zero in both frames. With a = b = 2
// and c = d = 0 it returns true. With c = 2 and d = 0, the second pair is neither alike nor all
// zero, so it returns false.
bool scrollsConsistent(float a, float b, float c, float d) {
    const bool first = nonZeroAlike(a, b);
    const bool second = nonZeroAlike(c, d);
    if (!first && !second) return false;
    return (second || (c == 0.0f && d == 0.0f)) && (first || (a == 0.0f && b == 0.0f));
}

void collectTilePairs(WorkloadQueue& queue, const MatchCandidates& current, const MatchCandidates& previous,
                      std::vector<std::uint64_t>& pairs) {
    // Every current run is tried against every previous run; only runs of equal non-zero length
    // pair up, element by element from their first tiles.
    for (const TileRun& u : current.tileRuns) {
        const std::vector<DrawTile>& currentTiles = queue.workload(u.workload).drawData.callTiles;
        for (const TileRun& v : previous.tileRuns) {
            if (u.count != v.count || u.count == 0) continue;
            const std::vector<DrawTile>& previousTiles = queue.workload(v.workload).drawData.callTiles;
            // Textures are compared only when both runs require the same texture. In that case an
            // index past either tile list ends the run, and a texture mismatch skips just that
            // position.
            const bool both = u.sameTextureRequired != 0 && v.sameTextureRequired != 0;
            for (std::uint32_t i = 0; i < u.count; ++i) {
                const std::uint64_t a = std::uint64_t{u.first} + i;
                const std::uint64_t b = std::uint64_t{v.first} + i;
                // Indices wider than 32 bits cannot be packed, and they only grow, so the rest of
                // the run is dropped.
                if (a > 0xFFFFFFFFu || b > 0xFFFFFFFFu) break;
                if (both) {
                    if (a >= currentTiles.size() || b >= previousTiles.size()) break;
                    if (currentTiles[a].texture != previousTiles[b].texture) continue;
                }
                pairs.push_back(packPair(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)));
            }
        }
    }
}

void collectLookAtPairs(const MatchCandidates& current, const MatchCandidates& previous,
                        std::vector<std::uint64_t>& pairs) {
    // Every current lookAt candidate is paired with every previous one; matchLookAts keeps, for
    // each element, the first pair that reaches it unclaimed.
    for (const std::uint32_t a : current.lookAts) {
        for (const std::uint32_t b : previous.lookAts) pairs.push_back(packPair(a, b));
    }
}

bool tilesAgree(const RDPTile& t, const RDPTile& p) {
    // Tiles match only when their format, size, stride, masks, shifts, cms and cmt all agree; the
    // coordinates are left to the scroll estimate.
    return t.fmt == p.fmt && t.siz == p.siz && t.stride == p.stride && t.masks == p.masks && t.maskt == p.maskt &&
           t.shifts == p.shifts && t.shiftt == p.shiftt && t.cms == p.cms && t.cmt == p.cmt;
}

// r is the record carried from the previous frame, or a fresh one. Coordinates run in uls, ult,
// lrs, lrt order, so even indices are S and odd indices T, and the wrap and clamp arrays repeat
// per axis.
bool estimateTileScroll(TileInterpolation& r, const RDPTile& current, const RDPTile& previous) {
    const std::array<float, 4> cur = tileCoordinates(current);
    const std::array<float, 4> prev = tileCoordinates(previous);
    const std::int32_t wrap[4] = {current.masks, current.maskt, current.masks, current.maskt};
    const std::int32_t clamp[4] = {current.cms, current.cmt, current.cms, current.cmt};

    float oldScroll[4];
    float delta[4];
    // oldScroll keeps last frame's scroll so that scrollsConsistent can compare the new scroll
    // with it.
    std::copy(std::begin(r.scroll), std::end(r.scroll), oldScroll);
    for (int k = 0; k < 4; ++k) {
        const float c = std::round(cur[k]);
        // The previous coordinate is first advanced by the last known scroll, so a tile that keeps
        // scrolling at the same rate counts as unchanged and keeps its scroll.
        const float p = std::round(prev[k] + r.scroll[k]);
        bool unchanged;
        // A clamped coordinate never counts as unchanged. A wrapped one is compared modulo four
        // times its mask value: with a mask of 8 the period is 32, so 3 and 35 are equal.
        if (clamp[k] != 0) {
            unchanged = false;
        } else if (wrap[k] != 0) {
            const double period = 4.0 * wrap[k];
            unchanged = positiveRemainder(c, period) == positiveRemainder(p, period);
        } else {
            unchanged = c == p;
        }
        delta[k] = cur[k] - prev[k];
        // The scroll is replaced only for a changed coordinate whose raw step is under twice its
        // mask value. With a mask of 0 no step passes, so an unwrapped coordinate keeps its old
        // scroll.
        if (!unchanged && std::fabs(delta[k]) < 2.0f * static_cast<float>(wrap[k])) r.scroll[k] = delta[k];
    }

    // start is moved back by the scroll only along an axis whose two corners scroll consistently;
    // otherwise the tile starts where it ends.
    const bool consistentS = scrollsConsistent(r.scroll[0], oldScroll[0], r.scroll[2], oldScroll[2]);
    const bool consistentT = scrollsConsistent(r.scroll[1], oldScroll[1], r.scroll[3], oldScroll[3]);
    for (int k = 0; k < 4; ++k) {
        const bool consistent = (k % 2 == 0) ? consistentS : consistentT;
        r.start[k] = consistent ? cur[k] - r.scroll[k] : cur[k];
        r.end[k] = cur[k];
    }

    bool moving[4];
    bool still[4];
    float altStart[4];
    float altEnd[4];
    for (int k = 0; k < 4; ++k) {
        // A wrapping coordinate moves by its shortest way round the period.
        const std::int64_t period = clamp[k] != 0 ? 0 : 4 * std::int64_t{wrap[k]};
        float d = delta[k];
        // A step of half a period or more is taken the short way round: with period 32, a step of
        // 30 has remainder 30, which is over 16, so it becomes -2.
        if (period > 0 && std::fabs(d) >= static_cast<float>(period / 2)) {
            double e = positiveRemainder(std::round(d), static_cast<double>(period));
            if (e > static_cast<double>(period / 2)) e -= static_cast<double>(period);
            d = static_cast<float>(e);
        }
        // A step longer than largestStep, or one against the accumulated direction, starts this
        // coordinate's history over.
        const bool flip = d != 0.0f && r.accumulated[k] != 0.0f && ((d < 0.0f) != (r.accumulated[k] < 0.0f));
        if (std::fabs(d) > largestStep || flip) {
            r.accumulated[k] = r.maximum[k] = r.residual[k] = 0.0f;
            r.samples[k] = r.history[k] = 0;
        }
        // Only steps up to largestStep enter the history. history shifts in a 1 for each non-zero
        // step and, being 16 bits, keeps only the last 16 steps. At sampleLimit the count and the
        // sum are halved together, which keeps the average while letting old samples fade.
        if (std::fabs(d) <= largestStep) {
            r.accumulated[k] += d;
            r.maximum[k] = std::max(r.maximum[k], std::fabs(d));
            r.history[k] = static_cast<std::uint16_t>(r.history[k] * 2 + (d != 0.0f ? 1 : 0));
            if (++r.samples[k] == sampleLimit) {
                r.samples[k] /= 2;
                r.accumulated[k] /= 2.0f;
            }
        }

        // Movement is trusted when at least two of the last min(samples, 16) steps were non-zero,
        // there are at least four samples, and the sum is non-zero; 5 samples give the mask
        // 0b11111.
        const std::uint16_t n = r.samples[k];
        const std::uint32_t window = std::min<std::uint32_t>(n, 16);
        const std::uint32_t mask = window >= 16 ? 0xFFFFu : (1u << window) - 1u;
        const int ones = std::popcount(static_cast<std::uint32_t>(r.history[k]) & mask);
        if (ones >= 2 && n >= 4 && r.accumulated[k] != 0.0f) {
            moving[k] = true;
            // The step plus last frame's residual is measured along the average direction and
            // clamped to [0, 2 × maximum + mean]. The drawn interval runs from end - step to end -
            // rest, and rest carries into the next frame. For example, d = 1, no residual, maximum
            // 1 and mean 1 give step 1 and lag (1 - 0.5) × 0.25 + 1 = 1.125. Then rest =
            // clamp(-0.125) = 0, so the whole step is drawn.
            const float average = r.accumulated[k] / static_cast<float>(n);
            const float sign = average < 0.0f ? -1.0f : 1.0f;
            const float mean = std::fabs(average);
            const float limit = 2.0f * r.maximum[k] + mean;
            const float step = std::clamp((d + r.residual[k]) * sign, 0.0f, limit);
            const float lag = std::max(0.0f, (step - 0.5f * r.maximum[k]) * 0.25f + mean);
            const float rest = std::clamp(step - lag, 0.0f, limit);
            r.residual[k] = rest * sign;
            altStart[k] = r.end[k] - step * sign;
            altEnd[k] = r.end[k] - rest * sign;
        } else {
            moving[k] = false;
            r.residual[k] = 0.0f;
            altStart[k] = altEnd[k] = r.end[k];
        }
        // still means there was no raw step this frame and no accumulated movement.
        still[k] = delta[k] == 0.0f && r.accumulated[k] == 0.0f;
    }

    // The smoothed interval replaces the plain one along an axis when one corner moves and the
    // other corner moves or is still.
    const bool useS = (moving[0] && (moving[2] || still[2])) || (moving[2] && still[0]);
    const bool useT = (moving[1] && (moving[3] || still[3])) || (moving[3] && still[1]);
    for (int k = 0; k < 4; ++k) {
        if ((k % 2 == 0) ? useS : useT) {
            r.start[k] = altStart[k];
            r.end[k] = altEnd[k];
        }
    }
    // The record is marked valid even when nothing moved. The result, which feeds tilesMoved, says
    // whether smoothing was used or any raw coordinate changed.
    r.valid = 1;
    return useS || useT || std::any_of(std::begin(delta), std::end(delta), [](float d) { return d != 0.0f; });
}

// Out-of-range indices are skipped. A current tile whose record is already valid, or a previous
// tile already used, is not paired again.
void matchTiles(const DrawData& current, const DrawData& previous, WorkloadMatch& currentMatch,
                const WorkloadMatch* previousMatch, const std::vector<std::uint64_t>& pairs, bool& tilesMoved) {
    for (const std::uint64_t pair : pairs) {
        const std::uint32_t a = pairCurrent(pair);
        const std::uint32_t b = pairPrevious(pair);
        if (a >= currentMatch.tileInterpolations.size() || a >= current.rdpTiles.size() ||
            b >= currentMatch.previousTilesUsed.size() || b >= previous.rdpTiles.size()) {
            continue;
        }
        TileInterpolation& record = currentMatch.tileInterpolations[a];
        if (record.valid != 0 || currentMatch.previousTilesUsed[b]) continue;
        const RDPTile& tile = current.rdpTiles[a];
        const RDPTile& previousTile = previous.rdpTiles[b];
        if (!tilesAgree(tile, previousTile)) continue;
        // The previous frame's record for tile b seeds the history, so the scroll estimate
        // continues across frames.
        if (previousMatch != nullptr && b < previousMatch->tileInterpolations.size()) {
            record = previousMatch->tileInterpolations[b];
        }
        if (estimateTileScroll(record, tile, previousTile)) tilesMoved = true;
        currentMatch.previousTilesUsed[b] = true;
    }
}

// Uses the same claiming rule as matchTiles, without any check of tile settings.
void matchLookAts(const DrawData& current, const DrawData& previous, WorkloadMatch& currentMatch,
                  const WorkloadMatch* previousMatch, const std::vector<std::uint64_t>& pairs, bool& lookAtsMoved) {
    for (const std::uint64_t pair : pairs) {
        const std::uint32_t a = pairCurrent(pair);
        const std::uint32_t b = pairPrevious(pair);
        if (a >= currentMatch.lookAtInterpolations.size() || a >= current.rspLookAtVector.size() ||
            b >= currentMatch.previousLookAtsUsed.size() || b >= previous.rspLookAtVector.size()) {
            continue;
        }
        LookAtInterpolation& record = currentMatch.lookAtInterpolations[a];
        if (record.valid != 0 || currentMatch.previousLookAtsUsed[b]) continue;
        if (previousMatch != nullptr && b < previousMatch->lookAtInterpolations.size()) {
            record = previousMatch->lookAtInterpolations[b];
        }
        const RSPLookAt& now = current.rspLookAtVector[a];
        const RSPLookAt& before = previous.rspLookAtVector[b];
        // The delta covers the first three components of the x and y vectors, and the fourth is
        // zeroed. Every accepted pair sets lookAtsMoved, even when its delta is zero.
        record.valid = 1;
        for (int i = 0; i < 3; ++i) {
            record.xDelta[i] = now.x[i] - before.x[i];
            record.yDelta[i] = now.y[i] - before.y[i];
        }
        record.xDelta[3] = record.yDelta[3] = 0.0f;
        currentMatch.previousLookAtsUsed[b] = true;
        lookAtsMoved = true;
    }
}

}  // namespace FrameInterpolation
}  // namespace Lumora
