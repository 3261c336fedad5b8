// The view set: the embedded view, up to four player views from one heap block handed out
// through a free list, the 64-byte message nodes and the eight shake sources; the reset of
// one view record and the per-view layer pools.

#include <cstdint>

#include "../scene/camera_hud_records.hpp"
#include "../scene/camera_records.hpp"
#include "../scene/camera_set_records.hpp"
#include "../scene/layer_records.hpp"
#include "../scene/shake_set_records.hpp"
#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace cs = camera_set;
namespace cam = camera;
namespace sh = camera::shake;

using abi::call;

// Nodes are linked through their first two words; the tests walk the word at node offset 4 as the
// next link.
constexpr std::uint32_t link_first = 0;  // list link offsets of views, nodes and sources
constexpr std::uint32_t link_second = 4;
// Passed as the second argument of every mem_alloc_block call; the tests expect 35.
constexpr std::uint32_t block_kind = 35;
// The two tags go to mem_alloc_block as its third argument: one for the view block, one for the
// message-node block.
constexpr std::uint32_t view_tag = 0x800FB5AC;
constexpr std::uint32_t message_tag = 0x800FB5B4;

// Cartridge floats.
constexpr std::uint32_t unit_value = 0x800FB324;  // C1
constexpr std::uint32_t far_value = 0x800FB328;   // C2
constexpr std::uint32_t fov_value = 0x800FB32C;   // C3
constexpr std::uint32_t shake_radius_value = 0x800FB5C4;

// Used for both fog_near and fog_near_start, so a reset view starts with the two equal.
constexpr std::uint32_t fog_near_start_value = 995;
constexpr std::uint16_t recovery_start = 50;
constexpr std::uint16_t viewport_depth = 0x3FF;
// The same three-channel layout appears in each shake source and in each view record.
constexpr std::uint32_t shake_channels = 3;

// Makes `list` an empty list header whose nodes link through offsets 0 and 4.
void empty_list(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list) {
    call(rdram, ctx, list_init, {list, link_first, link_second});
}

void store_zero_floats(std::uint8_t* rdram, std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) vexo::store_f32(rdram, first + 4 * i, 0.0f);
}

// The viewport as the view starts with it: scale and translation both twice the screen
// width, the full depth range.
void store_viewport(std::uint8_t* rdram, std::uint32_t viewport, std::uint32_t width) {
    // For a 320-wide screen, scale and translation are both 640.
    const auto twice = static_cast<std::uint16_t>(2 * width);
    const std::uint16_t halves[] = {twice, twice, viewport_depth, 0, twice, twice, 0, 0};
    for (std::uint32_t i = 0; i < 8; ++i) vexo::store_u16(rdram, viewport + 2 * i, halves[i]);
}

// An 84-byte shake source at rest: no position, the default radius, three silent channels.
void reset_shake_source(std::uint8_t* rdram, std::uint32_t source) {
    store_zero_floats(rdram, source + sh::source_position, 3);
    // The radius is read from its constant word on every reset.
    vexo::store_f32(rdram, source + sh::source_radius, vexo::load_f32(rdram, shake_radius_value));
    for (std::uint32_t c = 0; c < shake_channels; ++c)
        store_zero_floats(rdram, source + sh::source_channels + sh::channel_size * c + sh::channel_target, 4);
}

// Allocates a cleared heap block of `bytes`; the set cannot work without it.
std::uint32_t allocate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t set, std::uint32_t handle_field,
                       std::uint32_t bytes, std::uint32_t tag, const char* what, std::uint32_t count) {
    // A zero handle stops the program through heap_exhausted, so the lines after it run only with
    // a block. The block's first word holds the data address. The handle and data are stored at
    // handle_field and handle_field + 4; the count at + 8 is up to the caller. The data is cleared
    // before it is used.
    const std::uint32_t handle = call(rdram, ctx, mem_alloc_block, {bytes, block_kind, tag});
    if (handle == 0) heap_exhausted("viewset_init", what, count, "records", bytes);
    const std::uint32_t data = vexo::load_u32(rdram, handle);
    vexo::store_u32(rdram, set + handle_field, handle);
    vexo::store_u32(rdram, set + handle_field + 4, data);
    call(rdram, ctx, memset, {data, 0, bytes});
    return data;
}

// Frees the block whose handle, data and count words start at `handle_field`.
void release(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t set, std::uint32_t handle_field) {
    // The purge runs even when there is nothing to free.
    call(rdram, ctx, mem_purge_all, {});
    const std::uint32_t handle = vexo::load_u32(rdram, set + handle_field);
    // With a zero handle the three words are left untouched, count included.
    if (handle == 0) return;
    call(rdram, ctx, mem_free_block, {handle});
    // Zeroes the handle, data and count words together.
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u32(rdram, set + handle_field + 4 * i, 0);
}

}  // namespace

// a0 view record.
GAME_FUNCTION(view_init) {
    // Resets the record in a fixed order: the pose reset first, the fc reset once the fog and
    // far-distance fields are set, mode entry after the shake fields, and the subpool init last.
    const std::uint32_t v = vexo::arg_u32(ctx, 0);
    const float unit = vexo::load_f32(rdram, unit_value);
    call(rdram, ctx, view_pose_reset, {v + cam::pose_word});
    call(rdram, ctx, math_mtx_identity, {v + cam::camera_to_world});
    call(rdram, ctx, math_mtx_identity, {v + cam::view_projection});
    store_zero_floats(rdram, v + cam::full_orientation, 3);
    vexo::store_f32(rdram, v + cam::full_orientation + 12, unit);
    call(rdram, ctx, math_mtx_identity, {v + cam::world_to_camera});
    // The width is read once; it gives both the float viewport width and both stored viewports.
    const std::uint32_t width = vexo::load_u32(rdram, camera_hud::frame_width);
    vexo::store_f32(rdram, v + cam::viewport_width, static_cast<float>(static_cast<std::int32_t>(width)));
    vexo::store_f32(rdram, v + cam::viewport_height,
                    static_cast<float>(vexo::load_s32(rdram, camera_hud::frame_height)));

    // The environment surface is set to all ones.
    vexo::store_u32(rdram, v + cam::env_surface, 0xFFFFFFFF);
    vexo::store_f32(rdram, v + cam::viewport_left, 0.0f);
    vexo::store_f32(rdram, v + cam::viewport_top, 0.0f);
    // Clears eight bytes starting at fog_colour.
    for (std::uint32_t i = 0; i < 8; ++i) vexo::store_u8(rdram, v + cam::fog_colour + i, 0);
    vexo::store_f32(rdram, v + cam::env_blend, unit);
    vexo::store_u32(rdram, v + cam::fog_near, fog_near_start_value);
    vexo::store_u32(rdram, v + cam::fog_near_start, fog_near_start_value);
    vexo::store_u8(rdram, v + camera_hud::damage::alpha, 0);
    vexo::store_u32(rdram, v + cam::updated, 0);
    vexo::store_f32(rdram, v + cam::viewport_scale_used, unit);
    vexo::store_f32(rdram, v + cam::viewport_scale_used + 4, unit);
    const float far = vexo::load_f32(rdram, far_value);
    vexo::store_f32(rdram, v + cam::far_distance, far);
    vexo::store_f32(rdram, v + cam::far_distance_start, far);
    const float fov = vexo::load_f32(rdram, fov_value);
    vexo::store_f32(rdram, v + cam::surface_fov, fov);
    vexo::store_f32(rdram, v + cam::surface_fov_start, fov);
    call(rdram, ctx, view_block_fc_reset, {v});

    store_zero_floats(rdram, v + cam::jitter_amplitude, 2);
    store_zero_floats(rdram, v + cam::shake_position, 3);
    vexo::store_f32(rdram, v + cam::shake_radius, unit);
    for (std::uint32_t c = 0; c < shake_channels; ++c)
        store_zero_floats(rdram, v + cam::shake_channels + sh::channel_size * c + sh::channel_target, 4);
    // Mode 0 is passed explicitly, whatever the caller left in a1.
    call(rdram, ctx, view_mode_enter, {v, 0});

    store_viewport(rdram, v + cam::viewport, width);
    store_viewport(rdram, v + cam::viewport + cam::viewport_record_size, width);
    call(rdram, ctx, math_mtx_identity, {v + cam::orientation_matrix});
    call(rdram, ctx, math_mtx_identity, {v + cam::yaw_matrix});
    vexo::store_u32(rdram, v + cam::damage_flash, 0);
    vexo::store_u32(rdram, v + cam::static_effect, 0);
    vexo::store_u16(rdram, v + cam::recovery_counter, recovery_start);
    vexo::store_u16(rdram, v + cam::recovery_word, 0);
    // step_direction is a global word, not part of the record, so every view reset clears it.
    vexo::store_u32(rdram, camera_hud::step_direction, 0);
    empty_list(rdram, ctx, v + cam::messages);
    call(rdram, ctx, view_subpool_init_00293C90, {v});
}

// a0 view set, a1 player count: 5 or more counts as 4, 0 leaves the set without player views.
GAME_FUNCTION(viewset_init) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    // Read as signed, so a negative count takes the n > 0 branch no more than zero does. Counts
    // above max_cameras are capped: 7 becomes 4.
    auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    if (n > static_cast<std::int32_t>(cs::max_cameras)) n = cs::max_cameras;

    // The three words are zeroed while the main view is reset; word_38 gets its built value only
    // afterwards.
    vexo::store_u32(rdram, set + cs::word_34, 0);
    vexo::store_u32(rdram, set + cs::word_38, 0);
    vexo::store_u32(rdram, set + cs::word_48, 0);
    call(rdram, ctx, view_init, {set + cs::main_camera});
    vexo::store_u32(rdram, set + cs::word_38, cs::built_word_38);

    empty_list(rdram, ctx, set + cs::shakes::free_list);
    empty_list(rdram, ctx, set + cs::shakes::active_list);
    // All eight shake sources are reset and queued on the free list in index order.
    for (std::uint32_t i = 0; i < cs::shakes::source_count; ++i) {
        const std::uint32_t source = set + cs::shakes::sources + sh::source_size * i;
        reset_shake_source(rdram, source);
        call(rdram, ctx, list_push_back, {set + cs::shakes::free_list, source});
    }

    // The view lists are emptied and the listener moved to the main view before the old blocks are
    // freed. A repeated init therefore frees the previous views and nodes before allocating again.
    empty_list(rdram, ctx, set + cs::free_cameras);
    empty_list(rdram, ctx, set + cs::active_cameras);
    empty_list(rdram, ctx, set + cs::free_messages);
    vexo::store_u32(rdram, set + cs::listener_is_main, 1);
    call(rdram, ctx, snd_req_set_listener, {set + cs::main_camera});
    release(rdram, ctx, set, cs::camera_pool_handle);
    release(rdram, ctx, set, cs::message_pool_handle);

    if (n > 0) {
        const auto count = static_cast<std::uint32_t>(n);
        // The count is written here because allocate fills only the handle and data words.
        vexo::store_u32(rdram, set + cs::camera_pool_count, count);
        const std::uint32_t first =
            allocate(rdram, ctx, set, cs::camera_pool_handle, count * cam::size, view_tag, "player views", count);
        // Each view gets its index and joins the free list in address order, so the first take
        // returns view 0.
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t view = first + cam::size * i;
            vexo::store_u32(rdram, view + cam::index, i);
            call(rdram, ctx, list_push_back, {set + cs::free_cameras, view});
        }
        // With player views present, the first one becomes the listener instead of the main view.
        call(rdram, ctx, snd_req_set_listener, {first});
        vexo::store_u32(rdram, set + cs::listener_is_main, 0);
    }

    // Message nodes are allocated on every call, even with zero players.
    vexo::store_u32(rdram, set + cs::message_pool_count, cs::message_count);
    const std::uint32_t nodes = allocate(rdram, ctx, set, cs::message_pool_handle, cs::message_count * cs::message_size,
                                         message_tag, "message nodes", cs::message_count);
    for (std::uint32_t i = 0; i < cs::message_count; ++i)
        call(rdram, ctx, list_push_back, {set + cs::free_messages, nodes + cs::message_size * i});
}

// a0 view set: emptied once at power-on, with only the embedded view set up.
GAME_FUNCTION(viewset_clear) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    // The clear does not free any earlier block; with the handles zeroed, a later viewset_init's
    // release finds nothing to free.
    call(rdram, ctx, memset, {set, 0, cs::size});
    empty_list(rdram, ctx, set + cs::free_cameras);
    empty_list(rdram, ctx, set + cs::active_cameras);
    empty_list(rdram, ctx, set + cs::free_messages);
    vexo::store_u32(rdram, set + cs::listener_is_main, 1);
    for (std::uint32_t field : {cs::camera_pool_handle, cs::message_pool_handle})
        for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u32(rdram, set + field + 4 * i, 0);
    // Unlike viewset_init, word_38 is set before the main view is reset here.
    vexo::store_u32(rdram, set + cs::word_38, cs::built_word_38);
    call(rdram, ctx, view_init, {set + cs::main_camera});
    // Only the power-on clear updates the main view's camera.
    call(rdram, ctx, view_camera_update, {set + cs::main_camera});
}

// a0 view set. v0 a freshly reset player view, 0 when all are in use.
GAME_FUNCTION(viewset_take_view) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    // Reading the header's first word gives the first free view, or 0 when none is left.
    const std::uint32_t view = vexo::load_u32(rdram, set + cs::free_cameras);  // the list's head
    if (view != 0) {
        // The view is reset before it moves from the free list to the active list, so every taken
        // view starts fresh. An empty list makes no calls and returns 0.
        call(rdram, ctx, view_init, {view});
        call(rdram, ctx, list_remove, {set + cs::free_cameras, view});
        call(rdram, ctx, list_push_back, {set + cs::active_cameras, view});
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(view));
}

// a0 view set, a1 view record: back to the front of the free list.
GAME_FUNCTION(viewset_return_view) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    call(rdram, ctx, list_remove, {set + cs::active_cameras, view});
    // Pushing to the front means the most recently returned view is the next one taken.
    call(rdram, ctx, list_push_front, {set + cs::free_cameras, view});
}

// a0 view set: the layer pools of every player view, then of the embedded view.
GAME_FUNCTION(viewset_init_subpools) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const std::uint32_t first = vexo::load_u32(rdram, set + cs::camera_pool);
    // Read as signed: with zero or a negative count, only the main view's pool is reset.
    const std::int32_t count = vexo::load_s32(rdram, set + cs::camera_pool_count);
    for (std::int32_t i = 0; i < count; ++i)
        call(rdram, ctx, view_subpool_init_0044C430,
             {first + cam::size * static_cast<std::uint32_t>(i) + cam::layer_set});
    call(rdram, ctx, view_subpool_init_0044C430, {set + cs::main_camera + cam::layer_set});
}

// a0 layer set (view record + 0x558): its four nodes on the free list, nothing active.
GAME_FUNCTION(view_subpool_init_0044C430) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    empty_list(rdram, ctx, pool + layer::set::active_list);
    empty_list(rdram, ctx, pool + layer::set::free_list);
    for (std::uint32_t i = 0; i < layer::set::node_count; ++i)
        call(rdram, ctx, list_push_back, {pool + layer::set::free_list, pool + layer::node::size * i});
    // Clearing the bits leaves no layer marked active.
    vexo::store_u16(rdram, pool + layer::set::active_bits, 0);
}

}  // namespace game
