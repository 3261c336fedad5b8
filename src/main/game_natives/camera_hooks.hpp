#pragma once
// The port's camera work that the game's camera update calls directly: tracking each
// camera's view-projection matrix (camera cuts, widescreen narrowing) and widening the
// frustum's corner points for wider screens. The port installs both when a game starts;
// until then the calls do nothing.

#include <cstdint>

namespace varkon {

using CameraMatrixHook = void (*)(std::uint8_t* rdram, std::uint32_t matrix);
using PointStretchHook = void (*)(std::uint8_t* rdram, std::uint32_t points, std::uint32_t count);

void set_camera_hooks(CameraMatrixHook track_camera, PointStretchHook stretch_points);

// `matrix`: game address of a 4x4 float matrix.
void run_track_camera_hook(std::uint8_t* rdram, std::uint32_t matrix);
// `points`: game address of `count` float 3-vectors, 12 bytes apart.
void run_stretch_points_hook(std::uint8_t* rdram, std::uint32_t points, std::uint32_t count);

// The widescreen widening of a model view's float matrix, installed beside the camera hooks.
using MatrixStretchHook = void (*)(std::uint8_t* rdram, std::uint32_t matrix);
void set_projection_stretch_hook(MatrixStretchHook stretch_projection);
// `matrix`: game address of a 4x4 float matrix, widened in place when the window asks for it.
void run_stretch_projection_hook(std::uint8_t* rdram, std::uint32_t matrix);

}  // namespace varkon
