#pragma once
// Matching inside a pair of projection groups: the keys that find the same draw in both game
// frames, the transforms, tiles and lookAts those draws use, and how alike two transforms are.

#include <cstdint>
#include <vector>

#include "lumora/frame/game_frame.hpp"
#include "lumora/interpreter/matrix_group.hpp"
#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora {

struct DrawData;
struct Projection;
struct Workload;

namespace MatrixGroupIds {
// Transforms of this group are never interpolated.
constexpr std::uint32_t never = 0;
// Transforms of this group are matched by the draws that use them.
constexpr std::uint32_t automatic = 0xFFFFFFFF;
}  // namespace MatrixGroupIds

// The matrix group of a world or view-projection transform, or null when the transform or its
// group index lies outside the draw data.
const MatrixGroup* worldMatrixGroup(const DrawData& data, std::uint32_t transform);
const MatrixGroup* viewProjMatrixGroup(const DrawData& data, std::uint32_t transform);

// A draw of a projection group, found by a key over its render state and the matrix groups of
// its world transforms.
struct DrawKey {
    static constexpr std::uint32_t referenceMask = 0x3FF;
    static constexpr std::uint32_t drawShift = 10;
    static constexpr std::uint32_t drawMask = 0xFFFFF;
    static constexpr std::uint32_t orderBit = 1u << 30;  // its transforms are matched by draw order
    static constexpr std::uint32_t tilesBit = 1u << 31;  // its tiles may scroll
    static constexpr std::uint32_t sameTextureBit = 1u;  // of `flags`: tiles pair only on equal textures

    std::uint64_t key = 0;
    std::uint32_t packed = 0;
    std::uint32_t flags = 0;

    std::uint32_t reference() const { return packed & referenceMask; }
    std::uint32_t draw() const { return (packed >> drawShift) & drawMask; }
};

struct TransformRange {
    std::uint32_t workload = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    auto operator<=>(const TransformRange&) const = default;
};

struct TileRun {
    std::uint32_t workload = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint8_t sameTextureRequired = 0;
};

// What the draws of one run of equal keys offer for matching.
struct MatchCandidates {
    std::vector<TransformRange> ranges;
    std::vector<TileRun> tileRuns;
    std::vector<std::uint32_t> lookAts;
};

// How far a transform moved between two game frames; a value that was not computed is the
// largest float.
struct TransformSimilarity {
    float distance = 3.4028235e38f;
    float rotation = 3.4028235e38f;
    float screenDistance = 3.4028235e38f;
    float scale = 3.4028235e38f;
    std::uint8_t valid = 0;
};

namespace FrameInterpolation {

// Appends one key for every draw call of `projection`, the `reference`-th of its group.
void addGroupKeys(std::uint32_t reference, const Workload& workload, const Projection& projection,
                  std::vector<DrawKey>& keys);
// Gathers the transform ranges, tile runs and lookAt indices of the draws of a run of keys.
void collectCandidates(WorkloadQueue& queue, const ProjectionGroup& group, const DrawKey* begin, const DrawKey* end,
                       MatchCandidates& candidates);
// Compares current world matrix `world` under `viewProjection` with a previous one; nothing is
// computed when one of them is mirrored and the other not.
TransformSimilarity scoreTransformPair(const Matrix4& world, const Matrix4& viewProjection,
                                       const Matrix4& previousWorld, const Matrix4& previousViewProjection,
                                       const TransformInterpolation* previousInterpolation);

}  // namespace FrameInterpolation
}  // namespace Lumora
