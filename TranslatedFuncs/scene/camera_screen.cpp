// A camera's view of the screen: its fog colour as the overlay reads it, the screen position
// and visibility of a world point, and the load of its fixed projection.

#include <cstdint>

#include "../core/display_list_writer.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_hud_records.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 camera, a1..a3 byte addresses for red, green and blue, each at the display's 5 bits.
GAME_FUNCTION(view_colour_get) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    for (unsigned i = 0; i < 3; ++i) {
        vexo::store_u8(rdram, vexo::arg_u32(ctx, 1 + i), vexo::load_u8(rdram, cam + camera::fog_colour + i) & 0xF8);
    }
}

// a0 camera, a1 point (f32 x 3), a2 and a3 addresses of the f32 screen x and y.
GAME_FUNCTION(view_project_point) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    const std::uint32_t out_x = vexo::arg_u32(ctx, 2);
    const std::uint32_t out_y = vexo::arg_u32(ctx, 3);
    abi::StackFrame frame(ctx, math::vec3_bytes);
    const std::uint32_t projected = frame.at(0);
    abi::call(rdram, ctx, game::math_mtx_project_point, {cam + camera::view_projection, point, projected});
    const math::Vec3 t = math::load_vec3(rdram, projected);
    const float half_width = static_cast<float>(vexo::load_s32(rdram, camera_hud::frame_width) / 2);
    const float half_height = static_cast<float>(vexo::load_s32(rdram, camera_hud::frame_height) / 2);
    vexo::store_f32(rdram, out_x, t.x * half_width + half_width);
    vexo::store_f32(rdram, out_y, half_height - t.y * half_height);
}

// a0 camera, a1..a3 the point's f32 x, y, z: v0 1 when it lies inside the camera's frustum.
GAME_FUNCTION(view_point_visible) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    abi::StackFrame frame(ctx, math::vec3_bytes);
    const std::uint32_t point = frame.at(0);
    for (unsigned i = 0; i < 3; ++i) vexo::store_u32(rdram, point + 4 * i, vexo::arg_u32(ctx, 1 + i));
    const std::uint32_t inside = abi::call(rdram, ctx, game::view_point_in_frustum, {cam + camera::frustum_planes, point});
    vexo::return_s32(ctx, static_cast<std::int32_t>(inside));
}

// a0 camera: the 2D state is reset and this frame's copy of the fixed projection is loaded.
GAME_FUNCTION(view_load_projection) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, game::gfx2d_reset_state, {});
    const std::uint32_t half = vexo::load_u32(rdram, camera_hud::frame_buffer_index);
    dl::append(rdram, camera_hud::load_projection_command,
               cam + camera::fixed_projection + camera::fixed_matrix_size * half);
}

}  // namespace game
