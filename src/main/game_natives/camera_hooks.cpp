/*
 * Stores three atomic function pointers for camera tracking, point widening and projection
 * widening. Each run function loads its pointer once and calls it only when it is non-null.
 */
#include "camera_hooks.hpp"

#include <atomic>

namespace varkon {

namespace {

// Installed on the game-start thread, read on game threads.
std::atomic<CameraMatrixHook> track_camera_hook{nullptr};
std::atomic<PointStretchHook> stretch_points_hook{nullptr};
std::atomic<MatrixStretchHook> stretch_projection_hook{nullptr};

}  // namespace

// The tracking and point hooks are replaced together; the projection hook has its own setter.
void set_camera_hooks(CameraMatrixHook track_camera, PointStretchHook stretch_points) {
    track_camera_hook.store(track_camera);
    stretch_points_hook.store(stretch_points);
}

// A single load per call means the pointer that was checked is the one that is called.
void run_track_camera_hook(std::uint8_t* rdram, std::uint32_t matrix) {
    if (const CameraMatrixHook hook = track_camera_hook.load(); hook != nullptr) hook(rdram, matrix);
}

void run_stretch_points_hook(std::uint8_t* rdram, std::uint32_t points, std::uint32_t count) {
    if (const PointStretchHook hook = stretch_points_hook.load(); hook != nullptr) hook(rdram, points, count);
}

void set_projection_stretch_hook(MatrixStretchHook stretch_projection) {
    stretch_projection_hook.store(stretch_projection);
}

void run_stretch_projection_hook(std::uint8_t* rdram, std::uint32_t matrix) {
    if (const MatrixStretchHook hook = stretch_projection_hook.load(); hook != nullptr) hook(rdram, matrix);
}

}  // namespace varkon
