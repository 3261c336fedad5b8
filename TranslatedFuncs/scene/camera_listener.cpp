// Distances from the camera set's cameras to a point: the camera that hears a sound there
// and the mean distance of the active cameras.

#include <bit>
#include <cstdint>

#include "../core/list_records.hpp"
#include "../support/abi.hpp"
#include "camera_set_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace cs = camera_set;

constexpr float farthest_point = 20000.0f;
constexpr std::uint32_t listener_search_limit = 0x800FB818;  // f32, a squared distance

float squared_eye_distance(const std::uint8_t* rdram, std::uint32_t camera, std::uint32_t point) {
    float sum = 0.0f;
    for (std::uint32_t k = 0; k < 3; ++k) {
        const float d = vexo::load_f32(rdram, camera + cs::camera::eye + 4 * k) - vexo::load_f32(rdram, point + 4 * k);
        sum = sum + d * d;
    }
    return sum;
}

std::uint32_t first_active(const std::uint8_t* rdram, std::uint32_t set) {
    return vexo::load_u32(rdram, set + cs::active_cameras + intrusive_list::head);
}

std::uint32_t next_camera(const std::uint8_t* rdram, std::uint32_t camera) {
    return vexo::load_u32(rdram, camera + cs::camera::next);
}

}  // namespace

// a0 camera set, a1 point (f32 x 3, shortened in place to 20000 at most): v0 the active
// camera nearest to it inside the search limit, else the main camera.
GAME_FUNCTION(view_nearest_to_point) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    abi::call(rdram, ctx, math_vec_op_a, {point, std::bit_cast<std::uint32_t>(farthest_point)});
    std::uint32_t nearest = 0;
    if (vexo::load_u32(rdram, set + cs::listener_is_main) == 0) {
        float best = vexo::load_f32(rdram, listener_search_limit);
        for (std::uint32_t camera = first_active(rdram, set); camera != 0; camera = next_camera(rdram, camera)) {
            const float d = squared_eye_distance(rdram, camera, point);
            if (d < best) {
                best = d;
                nearest = camera;
            }
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(nearest != 0 ? nearest : set + cs::main_camera));
}

// a0 camera set, a1 point: f0 the mean distance of the active cameras' eyes to it, 0.0
// without active cameras.
GAME_FUNCTION(view_mean_distance) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    const std::uint32_t count = vexo::load_u32(rdram, set + cs::active_cameras + intrusive_list::count);
    float mean = 0.0f;
    if (count != 0) {
        float sum = 0.0f;
        for (std::uint32_t camera = first_active(rdram, set); camera != 0; camera = next_camera(rdram, camera)) {
            vexo::set_fpr_f32(ctx, 12, squared_eye_distance(rdram, camera, point));
            abi::call(rdram, ctx, sqrtf, {});
            sum = sum + vexo::fpr_f32(ctx, 0);
        }
        mean = sum / static_cast<float>(count);
    }
    vexo::set_fpr_f32(ctx, 0, mean);
}

}  // namespace game
