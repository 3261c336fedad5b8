/*
 * Watches each view matrix passed to varkon_dl_track_camera. The camera's position and direction
 * are recovered from the matrix and compared with the camera stored in the same slot. A move of
 * more than 160 units or a turn of more than 45 degrees sets camera_cut in the shared display-list
 * state. Slots are numbered by call order through camera_count. With widescreen on, the first
 * float of each matrix row is scaled in game memory after tracking has read it.
 */
#include <cmath>

#include "display_list_glue.hpp"
#include "display_list_state.hpp"
#include "vexo/memory.hpp"
#include "widescreen.hpp"

namespace varkon {

namespace {

constexpr std::uint32_t matrix_bytes = 64;
constexpr float cut_distance = 160.0f;
constexpr float cut_cosine = 0.70710677f;  // a turn of more than 45 degrees
constexpr float narrowing = 0.5714286f;

struct Matrix {
    float m[4][4];
};

Matrix read_matrix(const std::uint8_t* rdram, std::uint32_t address) {
    Matrix matrix;
    for (std::uint32_t r = 0; r < 4; ++r) {
        // Row r, column c is at byte 16r + 4c, so the floats are read row by row.
        for (std::uint32_t c = 0; c < 4; ++c) matrix.m[r][c] = vexo::load_f32(rdram, address + 16 * r + 4 * c);
    }
    return matrix;
}

// The camera's position and viewing direction recovered from its view matrix; false when
// the matrix gives none.
bool camera_of(const Matrix& matrix, dl::CameraSlot& camera) {
    const auto& M = matrix.m;
    // The fourth column, normalised below, is the viewing direction; a zero column yields no
    // camera.
    const float dx = M[0][3], dy = M[1][3], dz = M[2][3];
    const float n2 = dx * dx + dy * dy + dz * dz;
    if (n2 == 0.0f) return false;
    // v is the determinant of rows 0-2 taken at columns 0, 1 and 3; a zero value leaves the
    // position unsolvable.
    const float v = M[0][0] * (M[1][1] * M[2][3] - M[1][3] * M[2][1]) - M[0][1] * (M[1][0] * M[2][3] - M[1][3] * M[2][0]) +
                    M[0][3] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
    if (v == 0.0f) return false;

    const float k1 = M[0][1] * dy - M[1][1] * dx;
    const float k2 = M[1][1] * dz - M[2][1] * dy;
    const float k3 = M[0][1] * dz - M[2][1] * dx;
    const float k4 = M[3][1] * dx - M[0][1] * M[3][3];
    const float k5 = M[2][1] * M[3][3] - M[3][1] * dz;
    // Each coordinate is a cofactor expression over all four rows divided by v. A non-finite
    // result, such as one caused by overflow, yields no camera.
    const float x = ((M[1][1] * M[3][3] - dy * M[3][1]) * M[2][0] - M[3][0] * k2 - M[1][0] * k5) / v;
    const float y = (M[2][0] * k4 + k5 * M[0][0] + k3 * M[3][0]) / v;
    const float z = ((dy * M[3][1] - M[1][1] * M[3][3]) * M[0][0] - k4 * M[1][0] - k1 * M[3][0]) / v;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;

    const float n = std::sqrt(n2);
    camera.position[0] = x;
    camera.position[1] = y;
    camera.position[2] = z;
    camera.direction[0] = dx / n;
    camera.direction[1] = dy / n;
    camera.direction[2] = dz / n;
    camera.valid = true;
    return true;
}

bool is_cut(const dl::CameraSlot& before, const dl::CameraSlot& after) {
    float distance2 = 0.0f;
    float dot = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = after.position[i] - before.position[i];
        distance2 += d * d;
        dot += before.direction[i] * after.direction[i];
    }
    // dot is the cosine between two unit directions, so a value below cos 45 degrees means a
    // larger turn. A move of 200 units counts as a cut at any angle.
    return std::sqrt(distance2) > cut_distance || dot < cut_cosine;
}

}  // namespace

void varkon_dl_track_camera(std::uint8_t* rdram, std::uint32_t matrix) {
    // A null matrix, or one not wholly in RDRAM, is ignored and takes no slot.
    if (matrix == 0 || !dl::in_rdram(matrix, matrix_bytes)) return;
    dl::State& s = dl::state();
    // The count rises on every accepted call, including calls past camera_slot_count, which are
    // not tracked.
    const std::uint32_t slot = s.camera_count++;
    if (slot < dl::camera_slot_count) {
        dl::CameraSlot& previous = s.cameras[slot];
        dl::CameraSlot current;
        if (camera_of(read_matrix(rdram, matrix), current)) {
            // A cut needs a valid earlier camera in this slot; a first sighting only fills the
            // slot.
            if (previous.valid && is_cut(previous, current)) s.camera_cut = true;
            previous = current;
        } else {
            // An unreadable matrix clears the slot, so the next good one is not compared against
            // an older camera.
            previous.valid = false;
        }
    }
    if (widescreen_enabled()) {
        // This runs after tracking, so the camera is recovered from the unscaled matrix.
        for (std::uint32_t r = 0; r < 4; ++r) {
            const std::uint32_t element = matrix + 16 * r;
            vexo::store_f32(rdram, element, vexo::load_f32(rdram, element) * narrowing);
        }
    }
}

}  // namespace varkon
