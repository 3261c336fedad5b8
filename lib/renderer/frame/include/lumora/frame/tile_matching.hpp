#pragma once
// Texture scrolling and lookAt changes between two game frames: the records that carry a
// tile's estimated scroll and a lookAt's change into the output frames drawn between them.

#include <cstdint>
#include <vector>

namespace Lumora {

class WorkloadQueue;
struct DrawData;
struct MatchCandidates;
struct RDPTile;
struct WorkloadMatch;

struct TileInterpolation {
    // Per coordinate, in the order uls, ult, lrs, lrt.
    float scroll[4] = {};       // added to the previous coordinates before they are compared
    float start[4] = {};        // the previous game frame as seen from the current one
    float end[4] = {};          // the current game frame
    float accumulated[4] = {};  // running sum of recent movements
    float maximum[4] = {};      // largest recent movement
    float residual[4] = {};     // movement not yet absorbed
    std::uint16_t samples[4] = {};
    // One bit per recent frame, newest in bit 0: that frame moved.
    std::uint16_t history[4] = {};
    std::uint8_t valid = 0;
};

struct LookAtInterpolation {
    // Current minus previous direction; the fourth component is 0.
    float xDelta[4] = {};
    float yDelta[4] = {};
    std::uint8_t valid = 0;
};

namespace FrameInterpolation {

// Whether the new and old scroll of an axis's two coordinates (a, b for one, c, d for the
// other) agree well enough to be trusted.
bool scrollsConsistent(float a, float b, float c, float d);

// Appends (current tile, previous tile) pairs of tile runs of equal length, position by
// position; runs that require the same texture keep only pairs of equal textures.
void collectTilePairs(WorkloadQueue& queue, const MatchCandidates& current, const MatchCandidates& previous,
                      std::vector<std::uint64_t>& pairs);
// Appends every (current lookAt, previous lookAt) combination.
void collectLookAtPairs(const MatchCandidates& current, const MatchCandidates& previous,
                        std::vector<std::uint64_t>& pairs);

// Whether two tiles sample alike: format, size, stride, wrap, shift and clamp agree.
bool tilesAgree(const RDPTile& current, const RDPTile& previous);
// Advances the record's scroll estimate by the step from `previous` to `current` and sets its
// start and end coordinates; true when the output frames see the tile move.
bool estimateTileScroll(TileInterpolation& record, const RDPTile& current, const RDPTile& previous);

// Matches the sorted tile pairs, then the sorted lookAt pairs, of the current workload's data
// against the previous one's, first free pair first.
void matchTiles(const DrawData& current, const DrawData& previous, WorkloadMatch& currentMatch,
                const WorkloadMatch* previousMatch, const std::vector<std::uint64_t>& pairs, bool& tilesMoved);
void matchLookAts(const DrawData& current, const DrawData& previous, WorkloadMatch& currentMatch,
                  const WorkloadMatch* previousMatch, const std::vector<std::uint64_t>& pairs, bool& lookAtsMoved);

}  // namespace FrameInterpolation
}  // namespace Lumora
