#pragma once
// Texture scrolling and lookAt changes between two game frames: the records that carry a
// tile's estimated scroll and a lookAt's change into the output frames drawn between them.

#include <cstdint>

namespace Lumora {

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

}  // namespace FrameInterpolation
}  // namespace Lumora
