#pragma once
// How a transform of the current game frame moves from the transform it was paired with in the
// previous one: which parts of the motion are interpolated, whether through a decomposition
// of the two matrices, and the short history the automatic modes need (the last translation
// step and the last two decompositions, used alternately).

#include <array>
#include <cstdint>

#include "lumora/interpreter/decomposition.hpp"
#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora {

struct Workload;
struct WorkloadMatch;

struct TransformInterpolation {
    // Setting values of a matrix group's position switch.
    static constexpr std::uint8_t automatic = 2;

    // Takes the history of the record of the transform this one was paired with; the pairing
    // itself (matchedIndex, matched) stays.
    void carryOver(const TransformInterpolation& previous);
    // Automatic mode interpolates unless the step looks like a teleport against the last one.
    void setPositionMode(const Matrix4& previous, const Matrix4& current, std::uint8_t setting);
    void setRotationModes(const Matrix4& previous, const Matrix4& current, std::uint8_t rotationSetting,
                          std::uint8_t scaleSetting, std::uint8_t skewSetting);
    void setPerspectiveMode(std::uint8_t setting);
    // Stores the decomposition of `current` in the slot that held the one before the last.
    void pushDecomposition(const Matrix4& current, bool on);
    // The matrix at `weight`: 0 gives `previous`, 1 gives `current` (up to rounding).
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

namespace FrameInterpolation {

// What matchTransform wrote into the current workload's velocity arrays.
struct VelocityFlags {
    bool vertex = false;
    bool texcoord = false;
};

// Pairs world transform `currentIndex` of `current` with `previousIndex` of `previous`: fills
// its record from the transforms' matrix group, carrying over `previousMatch`'s record when
// given, and writes per-vertex velocities into `current` where the group asks for them.
void matchTransform(Workload& current, const Workload& previous, WorkloadMatch& currentMatch,
                    const WorkloadMatch* previousMatch, std::uint32_t currentIndex, std::uint32_t previousIndex,
                    VelocityFlags& flags);

}  // namespace FrameInterpolation

}  // namespace Lumora
