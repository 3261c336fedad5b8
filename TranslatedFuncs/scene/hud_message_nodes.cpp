// Message nodes moving between the camera set's free list and the cameras' message lists.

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
namespace msg = camera_set::message;

// Releases the camera's lines from the tail on.
void release_lines(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t set, std::uint32_t camera) {
    for (std::uint32_t n = vexo::load_u32(rdram, camera + cs::camera_messages + intrusive_list::tail); n != 0;) {
        const std::uint32_t prev = vexo::load_u32(rdram, n + msg::prev);
        abi::call(rdram, ctx, hud_msg_release_node, {set, camera, n});
        n = prev;
    }
}

}  // namespace

// a0 message node.
GAME_FUNCTION(hud_msg_reset) {
    const std::uint32_t node = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, node + msg::state, 0);
    vexo::store_u32(rdram, node + msg::key, 0);
}

// a0 camera set, a1 camera: v0 a free node, reset and appended to the camera's list, or 0.
GAME_FUNCTION(hud_msg_take_blank) {
    const std::uint32_t free_list = vexo::arg_u32(ctx, 0) + cs::free_messages;
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    const std::uint32_t node = vexo::load_u32(rdram, free_list + intrusive_list::head);
    if (node != 0) {
        abi::call(rdram, ctx, hud_msg_reset, {node});
        abi::call(rdram, ctx, list_remove, {free_list, node});
        abi::call(rdram, ctx, list_push_back, {camera + cs::camera_messages, node});
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(node));
}

// a0 camera set, a1 camera, a2 a node of the camera's list: back to the front of the free list.
GAME_FUNCTION(hud_msg_release_node) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    const std::uint32_t node = vexo::arg_u32(ctx, 2);
    abi::call(rdram, ctx, list_remove, {camera + cs::camera_messages, node});
    abi::call(rdram, ctx, list_push_front, {set + cs::free_messages, node});
}

// a0 camera set, a1 camera (nothing when 0).
GAME_FUNCTION(hud_msg_release_all) {
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    if (camera != 0) release_lines(rdram, ctx, vexo::arg_u32(ctx, 0), camera);
}

// a0 camera set: the lines of the main camera, then of every active camera of the game's
// camera set.
GAME_FUNCTION(hud_msg_release_every) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    release_lines(rdram, ctx, set, set + cs::main_camera);
    for (std::uint32_t camera = vexo::load_u32(rdram, cs::record + cs::active_cameras + intrusive_list::head);
         camera != 0; camera = vexo::load_u32(rdram, camera + cs::camera::next))
        release_lines(rdram, ctx, set, camera);
}

}  // namespace game
