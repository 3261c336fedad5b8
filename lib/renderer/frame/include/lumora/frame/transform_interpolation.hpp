#pragma once
// What a matched world or view transform carries from one game frame to the next: which parts
// of its motion are interpolated, and the little history the automatic modes need (the last
// translation step and the decompositions of the last two matrices).

#include <array>
#include <cstdint>

#include "lumora/interpreter/decomposition.hpp"
#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora {

struct Workload;
struct WorkloadMatch;

struct TransformInterpolation {
    // The setting value of the automatic modes.
    static constexpr std::uint8_t automatic = 2;

    // Takes the history of the record of the transform this one was paired with; the pairing
    // itself (matchedIndex, matched) stays.
    void carryOver(const TransformInterpolation& previous);
    // Sets `position` from the setting; automatic (2) keeps it on unless the step looks like
    // a teleport next to the last one.
    void setPositionMode(const Matrix4& previous, const Matrix4& current, std::uint8_t setting);
    void setRotationModes(const Matrix4& previous, const Matrix4& current, std::uint8_t rotationSetting,
                          std::uint8_t scaleSetting, std::uint8_t skewSetting);
    void setPerspectiveMode(std::uint8_t setting);
    // Stores the decomposition of `current` (or an invalid one) as the current of the two.
    void pushDecomposition(const Matrix4& current, bool on);
    // The matrix at `weight` between `previous` (0) and `current` (1).
    Matrix4 interpolate(float weight, const Matrix4& previous, const Matrix4& current, bool angleCorrected) const;

    std::array<Math::Decomposition, 2> decompositions{};
    Vector4 positionDelta{};
    std::uint8_t currentDecomposition = 0;
    std::uint8_t position = 0;
    std::uint8_t rotation = 0;
    std::uint8_t scale = 0;
    std::uint8_t skew = 0;
    std::uint8_t perspective = 0;
    std::uint8_t decompose = 1;
    std::uint32_t matchedIndex = 0;
    std::uint8_t matched = 0;
};

// What matching a transform wrote into the workload's per-vertex velocity arrays.
struct VelocityFlags {
    bool vertex = false;    // vertex velocities were written
    bool texcoord = false;  // texture-coordinate velocities are to be uploaded
};

namespace FrameInterpolation {

// Pairs world transform `currentIndex` of `current` with `previousIndex` of `previous`: carries
// the previous record over when `previousMatch` is given, sets the record's modes from the
// transform's matrix group and writes the vertex velocities that group asks for. Flags are
// only ever set.
void matchTransform(Workload& current, const Workload& previous, WorkloadMatch& currentMatch,
                    const WorkloadMatch* previousMatch, std::uint32_t currentIndex, std::uint32_t previousIndex,
                    VelocityFlags& flags);

}  // namespace FrameInterpolation
}  // namespace Lumora
