/*
 * Decides how each world or view transform is interpolated between two frames and writes
 * per-vertex velocities for matched world transforms. A TransformInterpolation record first takes
 * over its match's record from the previous frame. Its position, rotation, scale, skew and
 * perspective modes are then set from matrix-group settings, or from the motion itself for
 * automatic position. It keeps two decompositions in a two-slot ring, and interpolate() blends
 * either those or the raw matrices. matchTransform drives this for one pair and compares vertex
 * data by hash to decide which velocities to write.
 */
#include "lumora/frame/transform_interpolation.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <xxhash.h>

#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/workload.hpp"

namespace Lumora {
namespace {

// Lower bound put on lengths and cosines before setPositionMode divides by them, so a zero step
// never divides by zero.
constexpr float directionFloor = 1e-6f;
// A step this many times longer than the last one (after the angle correction) is a jump.
constexpr float jumpRatio = 5.0f;
// Second continuity test in setPositionMode: the ratio divided by the last step's length must stay
// below this value.
constexpr float jumpGrowth = 10.0f;
// Group ID that matchTransform compares against for the automatic-object velocity case.
constexpr std::uint32_t automaticId = 0xFFFFFFFF;

// Length of the xyz part only; the fourth component is ignored.
float length3(const Vector4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Translation is row 3 of our matrices, which is GLM's column 3.
Vector4 translationOf(const Matrix4& m) { return m[3]; }

// Our matrices and GLM's share one memory layout: GLM's column i is our row i.
Matrix4 fromGlm(const glm::mat4& m) {
    Matrix4 out;
    std::memcpy(out.data(), glm::value_ptr(m), sizeof(out));
    return out;
}

// GLM's quaternion constructor takes w first, while our vectors store x, y, z, w.
glm::quat toQuat(const Vector4& q) { return glm::quat(q[3], q[0], q[1], q[2]); }
Vector4 fromQuat(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }

float dot4(const Vector4& a, const Vector4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// The inverse of Math::decompose: perspective, translation, rotation, skew (x, y, z), scale.
Matrix4 compose(const Math::Decomposition& d) {
    // Perspective fills element 3 of each GLM column, the bottom row. Translation, rotation, the
    // three skews and scale are then multiplied in on the right, so scale acts on a point first.
    glm::mat4 m(1.0f);
    m[0][3] = d.perspective[0];
    m[1][3] = d.perspective[1];
    m[2][3] = d.perspective[2];
    m[3][3] = d.perspective[3];
    m = glm::translate(m, glm::vec3(d.translation[0], d.translation[1], d.translation[2]));
    m *= glm::mat4_cast(toQuat(d.rotation));
    // One skew matrix is reused: each element is set, multiplied in and cleared before the next,
    // applying skew[0], skew[1] and skew[2] in that order.
    glm::mat4 skew(1.0f);
    skew[2][1] = d.skew[0];
    m *= skew;
    skew[2][1] = 0.0f;
    skew[2][0] = d.skew[1];
    m *= skew;
    skew[2][0] = 0.0f;
    skew[1][0] = d.skew[2];
    m *= skew;
    return fromGlm(glm::scale(m, glm::vec3(d.scale[0], d.scale[1], d.scale[2])));
}

// A decomposition of a mirrored matrix folds the mirror into negative scales, which can put
// its rotation half a turn away from that of an unmirrored neighbour. The same matrix is also
// described by the rotation turned half a turn about one of its own axes with the other two
// scales negated; of these the one whose rotation is closest to `target` interpolates best.
Math::Decomposition closestAlternative(const Math::Decomposition& old, const Vector4& target) {
    // Quaternions in (w, x, y, z) order for half turns about x, y and z.
    static const glm::quat halfTurns[3] = {glm::quat(0.0f, 1.0f, 0.0f, 0.0f), glm::quat(0.0f, 0.0f, 1.0f, 0.0f),
                                           glm::quat(0.0f, 0.0f, 0.0f, 1.0f)};
    Math::Decomposition best = old;
    // Closeness is |dot| because q and -q describe the same rotation.
    float bestDot = std::fabs(dot4(old.rotation, target));
    for (int axis = 0; axis < 3; ++axis) {
        Math::Decomposition alternative = old;
        // A half turn about one axis reverses the other two axes, so the other two scales are
        // negated to describe the same matrix.
        alternative.rotation = fromQuat(toQuat(old.rotation) * halfTurns[axis]);
        for (int lane = 0; lane < 3; ++lane) {
            if (lane != axis) alternative.scale[lane] = -alternative.scale[lane];
        }
        const float d = std::fabs(dot4(alternative.rotation, target));
        if (d > bestDot) {
            best = alternative;
            bestDot = d;
        }
    }
    return best;
}

// The vertices of world transform `index`: from its first vertex to the next transform's, or
// to the workload's vertex count, kept inside the arrays that hold `floatsPerVertex` each.
struct VertexRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// Vertices are counted by worldIndices. A start at or past the end, or an end past the count,
// gives an empty range. With starts {0, 4, 10} and 12 vertices, index 1 gives first 4 and count 6,
// and index 2 gives first 10 and count 2.
VertexRange verticesOf(const DrawData& data, std::uint32_t index) {
    const auto& starts = data.worldVertexStarts;
    const std::size_t vertexCount = data.worldIndices.size();
    if (index >= starts.size()) return {};
    const std::size_t first = starts[index];
    const std::size_t end = index + 1 < starts.size() ? starts[index + 1] : vertexCount;
    if (first >= end || end > vertexCount) return {};
    return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end - first)};
}

// Whether `floats` holds `count` vertices of `width` floats from vertex `first`.
bool holds(const std::vector<float>& floats, std::uint32_t first, std::uint32_t count, std::uint32_t width) {
    // 64-bit arithmetic stops (first + count) × width from wrapping.
    return (std::uint64_t{first} + count) * width <= floats.size();
}

std::uint64_t digest(const std::vector<float>& floats, std::uint32_t first, std::uint32_t count, std::uint32_t width) {
    // Hashes raw bytes, so 0.0 and -0.0, or NaNs with different bits, count as different.
    return XXH3_64bits(floats.data() + std::size_t{first} * width, std::size_t{count} * width * sizeof(float));
}

// Writes current minus previous into out at the current vertex positions; the previous data may
// start at a different vertex. Bounds are checked by callers through holds().
void writeDifferences(std::vector<float>& out, const std::vector<float>& current, const std::vector<float>& previous,
                      std::uint32_t first, std::uint32_t previousFirst, std::uint32_t count, std::uint32_t width) {
    const std::size_t a = std::size_t{first} * width;
    const std::size_t b = std::size_t{previousFirst} * width;
    for (std::size_t i = 0; i < std::size_t{count} * width; ++i) out[a + i] = current[a + i] - previous[b + i];
}

}  // namespace

// Copies the whole previous record, with its decompositions, slot index and last position step,
// but keeps the match fields already set for this frame.
void TransformInterpolation::carryOver(const TransformInterpolation& previous) {
    const std::uint32_t keptIndex = matchedIndex;
    const std::uint8_t keptMatched = matched;
    *this = previous;
    matchedIndex = keptIndex;
    matched = keptMatched;
}

void TransformInterpolation::setPositionMode(const Matrix4& previous, const Matrix4& current, std::uint8_t setting) {
    // A fixed setting of 1 turns position on and any other fixed value turns it off; both clear
    // the remembered step.
    if (setting != automatic) {
        position = setting == 1 ? 1 : 0;
        positionDelta = {};
        return;
    }
    const Vector4 from = translationOf(previous);
    const Vector4 to = translationOf(current);
    const Vector4 delta{to[0] - from[0], to[1] - from[1], to[2] - from[2], to[3] - from[3]};
    const float length = length3(delta);
    const float oldLength = length3(positionDelta);
    const float scaleNew = 1.0f / std::max(length, directionFloor);
    const float scaleOld = 1.0f / std::max(oldLength, directionFloor);
    // cosine is the cosine of the angle between this step and the last; it is 0 when either step
    // is zero.
    float cosine = 0.0f;
    for (int i = 0; i < 3; ++i) cosine += delta[i] * scaleNew * positionDelta[i] * scaleOld;
    // A turned step costs more because length is divided by the cosine. For example, a step of 2
    // in the direction of a last step of 1 gives ratio 2, under 5, so position stays on. A step of
    // 50 at 60 degrees after a step of 1 gives ratio 100, and 100 / 1 is at least 10, so it is
    // off. A zero step gives ratio 0 and stays on.
    const float ratio = length / std::max(cosine, directionFloor);
    position = (ratio < jumpRatio || ratio / std::max(oldLength, directionFloor) < jumpGrowth) ? 1 : 0;
    // The step is kept for the next frame's test and for the predicted position in
    // scoreTransformPair.
    positionDelta = delta;
}

void TransformInterpolation::setRotationModes(const Matrix4&, const Matrix4&, std::uint8_t rotationSetting,
                                              std::uint8_t scaleSetting, std::uint8_t skewSetting) {
    // The matrices are not read. With an automatic rotation, rotation is on and automatic scale
    // and skew turn on too. Otherwise each part is on only when its setting equals 1.
    scale = scaleSetting == 1 ? 1 : 0;
    skew = skewSetting == 1 ? 1 : 0;
    if (rotationSetting == automatic) {
        rotation = 1;
        if (scaleSetting == automatic) scale = 1;
        if (skewSetting == automatic) skew = 1;
    } else {
        rotation = rotationSetting == 1 ? 1 : 0;
    }
}

void TransformInterpolation::setPerspectiveMode(std::uint8_t setting) { perspective = setting == 1 ? 1 : 0; }

// Writes the slot that is not current and then makes it current, so the ring holds this frame's
// and the previous push's decompositions. Off stores a default-constructed decomposition and
// clears decompose.
void TransformInterpolation::pushDecomposition(const Matrix4& current, bool on) {
    const std::uint8_t next = static_cast<std::uint8_t>(1 - currentDecomposition);
    decompositions[next] = on ? Math::Decomposition(current) : Math::Decomposition();
    currentDecomposition = next;
    decompose = on ? 1 : 0;
}

Matrix4 TransformInterpolation::interpolate(float weight, const Matrix4& previous, const Matrix4& current,
                                            bool angleCorrected) const {
    // The & 1 keeps both indices inside the two slots whatever value was carried over.
    const Math::Decomposition& newer = decompositions[currentDecomposition & 1];
    const Math::Decomposition& older = decompositions[(currentDecomposition & 1) ^ 1];
    // Decomposed blending needs decompose on and both slots valid.
    if (decompose == 1 && newer.valid != 0 && older.valid != 0) {
        // When exactly one of the two decompositions is flipped, the older one is replaced by its
        // equivalent form nearest the newer rotation, so the blend does not spin half a turn.
        const Math::Decomposition from = older.flipped != newer.flipped ? closestAlternative(older, newer.rotation) : older;
        Math::InterpolatedParts parts;
        parts.position = position != 0;
        parts.rotation = rotation != 0;
        parts.scale = scale != 0;
        parts.skew = skew != 0;
        parts.perspective = perspective != 0;
        parts.angleCorrected = angleCorrected;
        return compose(Math::interpolateDecompositions(from, newer, weight, parts));
    }
    // On the raw-matrix path only position, rotation and perspective are passed, so the scale and
    // skew modes have no effect here.
    return Math::lerpMatrixParts(previous, current, position != 0, rotation != 0, perspective != 0, weight);
}

namespace FrameInterpolation {

// Matches current world transform a with previous transform b, and does nothing when an index is
// out of range. The record first takes over b's record from last frame, then follows the matrix
// group of a, or default settings when a has no group.
void matchTransform(Workload& current, const Workload& previous, WorkloadMatch& currentMatch,
                    const WorkloadMatch* previousMatch, std::uint32_t a, std::uint32_t b, VelocityFlags& flags) {
    DrawData& c = current.drawData;
    const DrawData& p = previous.drawData;
    if (a >= currentMatch.worldInterpolations.size() || a >= c.worldTransforms.size() ||
        b >= p.worldTransforms.size()) {
        return;
    }
    TransformInterpolation& r = currentMatch.worldInterpolations[a];
    if (previousMatch != nullptr && b < previousMatch->worldInterpolations.size()) {
        r.carryOver(previousMatch->worldInterpolations[b]);
    }

    const std::uint32_t groupIndex = a < c.worldGroupIndices.size() ? c.worldGroupIndices[a] : 0;
    const MatrixGroup g = groupIndex < c.matrixGroups.size() ? c.matrixGroups[groupIndex] : MatrixGroup::defaults();
    const Matrix4& w = c.worldTransforms[a];
    const Matrix4& wPrevious = p.worldTransforms[b];
    r.setPositionMode(wPrevious, w, g.position);
    r.setRotationModes(wPrevious, w, g.rotation, g.scale, g.skew);
    r.setPerspectiveMode(g.perspective);
    r.pushDecomposition(w, g.decompose != 0);
    r.matchedIndex = b;
    r.matched = 1;
    // previousWorldUsed grows on demand to cover b.
    if (b >= currentMatch.previousWorldUsed.size()) currentMatch.previousWorldUsed.resize(b + 1);
    currentMatch.previousWorldUsed[b] = true;

    // Vertex data is compared only when both ranges have the same count; the previous range
    // supplies just its start.
    const VertexRange range = verticesOf(c, a);
    const VertexRange previousRange = verticesOf(p, b);
    const std::uint32_t v = range.first;
    const std::uint32_t vp = previousRange.first;
    const std::uint32_t n = range.count;
    const bool sameCount = n == previousRange.count;
    // Positions hold 3 floats per vertex and texcoords 2. Each block below runs only when every
    // array it reads and writes holds the range.
    const bool positionsHeld = holds(c.posFloats, v, n, 3) && holds(p.posFloats, vp, n, 3);
    const bool velocitiesHeld = positionsHeld && holds(c.velFloats, v, n, 3);

    bool same = true;
    // Positions are hashed when vertex velocities are wanted, or when texcoord setting 2 needs to
    // know whether positions changed. same stays true when they are not hashed.
    if (sameCount && positionsHeld && (g.vertex != 0 || g.texcoord == 2)) {
        same = digest(c.posFloats, v, n, 3) == digest(p.posFloats, vp, n, 3);
        // Changed positions under a vertex setting become per-vertex velocities. same is false
        // either way, so texcoord setting 2 then writes nothing.
        if (g.vertex != 0 && !same) {
            if (n > 0 && velocitiesHeld) {
                writeDifferences(c.velFloats, c.posFloats, p.posFloats, v, vp, n, 3);
                flags.vertex = true;
            }
            same = false;
        }
    }

    if (sameCount && g.texcoord != 0) {
        const bool texcoordsHeld =
            holds(c.tcFloats, v, n, 2) && holds(p.tcFloats, vp, n, 2) && holds(c.tcVelFloats, v, n, 2);
        // Texcoord velocities are written only when the texcoords' hash changed; under setting 2,
        // also only when positions did not change.
        if (!(g.texcoord == 2 && !same) && n > 0 && texcoordsHeld &&
            digest(c.tcFloats, v, n, 2) != digest(p.tcFloats, vp, n, 2)) {
            for (std::uint32_t i = 0; i < n; ++i) {
                for (std::uint32_t axis = 0; axis < 2; ++axis) {
                    const std::size_t at = (std::size_t{v} + i) * 2 + axis;
                    float d = c.tcFloats[at] - p.tcFloats[(std::size_t{vp} + i) * 2 + axis];
                    // The extended command that sets the period can set it to 0 or below: such
                    // a period wraps nothing, and dividing by it would make every velocity NaN.
                    const float period = current.extendedOffset[axis];
                    // A step over half the period is wrapped to its nearest equivalent: with
                    // period 1, a step of 0.9 becomes 0.9 - 1 = -0.1.
                    if (period > 0.0f && std::fabs(d) > 0.5f * period) d -= std::round(d / period) * period;
                    c.tcVelFloats[at] = d;
                }
            }
        }
        // The texcoord flag is set whenever texcoords are enabled and the counts agree, even if
        // nothing was written.
        flags.texcoord = true;
    }

    // An automatic object whose vertices moved less than its own size is animated, not
    // replaced: its vertices get velocities.
    if (g.id == automaticId && sameCount && n > 0 && g.vertex == 0 && velocitiesHeld) {
        // largestMove is the largest per-axis change of any vertex, and extent is the largest side
        // of the current bounding box. A 10-wide object whose vertices move at most 3 gets
        // velocities. One moving 12, or one not moving at all, does not.
        float largestMove = 0.0f;
        float low[3];
        float high[3];
        for (std::uint32_t axis = 0; axis < 3; ++axis) low[axis] = high[axis] = c.posFloats[std::size_t{v} * 3 + axis];
        for (std::uint32_t i = 0; i < n; ++i) {
            for (std::uint32_t axis = 0; axis < 3; ++axis) {
                const float x = c.posFloats[(std::size_t{v} + i) * 3 + axis];
                largestMove = std::max(largestMove, std::fabs(x - p.posFloats[(std::size_t{vp} + i) * 3 + axis]));
                low[axis] = std::min(low[axis], x);
                high[axis] = std::max(high[axis], x);
            }
        }
        const float extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
        if (largestMove > 0.0f && largestMove <= extent) {
            writeDifferences(c.velFloats, c.posFloats, p.posFloats, v, vp, n, 3);
            flags.vertex = true;
        }
    }
}

}  // namespace FrameInterpolation

}  // namespace Lumora
