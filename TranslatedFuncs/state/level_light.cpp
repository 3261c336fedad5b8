// Passes the scene set-up runs over a loaded level: the level's light into the shared light
// record, objects bound to their nearest path node, the special object that clears a match
// flag, and the release of a level's blocks and lists before it is replaced.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../scene/camera_environment_records.hpp"
#include "../scene/scene_setup_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "match_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_u32;
namespace w = scene_setup_words;
namespace lr = camera_environment::lights;

// The level's environment record (the data of sub-level entry 0).
namespace env {
inline constexpr std::uint32_t light_colour = 0x0A;    // u8 x3
inline constexpr std::uint32_t ambient_colour = 0x0D;  // u8 x3
inline constexpr std::uint32_t flags = 0x10;           // u8
inline constexpr std::uint32_t direction = 0x11;       // s8 x3
inline constexpr std::uint8_t flag_published = 0x04;
}  // namespace env

// World words of this file's passes.
constexpr std::uint32_t light_direction = 0x1CC74;  // s16 x3
constexpr std::uint32_t node_system = w::entry9_data;
constexpr std::uint32_t level_list = w::entry9_nodes;

constexpr std::uint32_t published_flag = 0x80103A40;    // u32
constexpr std::uint32_t direction_length = 0x800FAC8C;  // f32

// Mode masks (game data): mode 0 picks by the menu choice, the others by the mode.
constexpr std::uint32_t menu_masks = 0x800FAC90;
constexpr std::uint32_t mode_masks = 0x800FACA0;  // from mode 1

constexpr std::int32_t kind_node_bound = 3;
constexpr std::uint16_t guide_object_id = 0x64E;
constexpr std::int32_t guide_mode = 5;
constexpr std::uint32_t special_entry_kind = 8;
constexpr std::uint16_t special_type_value = 0x83B;

// Always released, in this order; then the optional ones when set.
constexpr std::uint32_t level_handles[] = {w::entry12_handle,   w::directory_handle,  w::geometry_handle,
                                           w::cell_grid_handle, w::entry5_handle,     w::header_handle,
                                           w::objects_handle,   w::entry7_handle,     w::paths_handle,
                                           w::entry6_handle,    w::matrix_pool_handle};
constexpr std::uint32_t optional_handles[] = {w::entry9_handle, w::entry10_handle, w::entry11_handle};

constexpr std::uint32_t stop_all_flags = 0x1000;

std::uint32_t mode_mask(const std::uint8_t* rdram) {
    const auto mode = vexo::load_s32(rdram, game_state::state_mode);
    if (mode == 0) return load_u32(rdram, menu_masks + 4 * load_u32(rdram, game_state::state_menu_choice));
    return load_u32(rdram, mode_masks + 4 * static_cast<std::uint32_t>(mode - 1));
}

// Calls `each`(object, type record) for every object of the array enabled in this mode,
// until it answers false.
template <typename Each>
void each_enabled_object(std::uint8_t* rdram, std::uint32_t world, Each each) {
    const std::uint32_t mask = mode_mask(rdram);
    const std::uint32_t objects = load_u32(rdram, world + w::object_array);
    const auto count = vexo::load_s32(rdram, world + w::object_count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t obj = objects + object::size * static_cast<std::uint32_t>(i);
        const std::uint32_t type = load_u32(rdram, obj + object::type_record);
        // An object whose type id names no table entry has no type record to read.
        if (type == 0 || (load_u32(rdram, type + type_record::flags) & mask) == 0) continue;
        if (!each(obj, type)) return;
    }
}

void copy_colour(std::uint8_t* rdram, std::uint32_t to, std::uint32_t copy, std::uint32_t from) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint8_t c = vexo::load_u8(rdram, from + i);
        vexo::store_u8(rdram, to + i, c);
        vexo::store_u8(rdram, copy + i, c);
    }
}

}  // namespace

// a0 world record: the environment's colours and direction into the shared light record, and
// the direction scaled to the game data's length into the world (kept when it is zero).
GAME_FUNCTION(world_light_setup) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t e = load_u32(rdram, world + w::scene_header);
    copy_colour(rdram, lr::ambient, lr::ambient_copy, e + env::ambient_colour);
    copy_colour(rdram, lr::colour, lr::colour_copy, e + env::light_colour);
    float d[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        vexo::store_u8(rdram, lr::direction + i, vexo::load_u8(rdram, e + env::direction + i));
        d[i] = static_cast<float>(vexo::load_s8(rdram, e + env::direction + i));
    }
    const float len = math::call_sqrtf(rdram, ctx, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len == 0.0f) return;
    const float f = vexo::load_f32(rdram, direction_length) / len;
    for (std::uint32_t i = 0; i < 3; ++i) {
        vexo::store_u16(rdram, world + light_direction + 2 * i,
                        static_cast<std::uint16_t>(abi::truncate_to_s32(d[i] * f)));
    }
}

// a0 world record: the light as above, and the environment's flag published for the drawing.
GAME_FUNCTION(world_light_refresh) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, world_light_setup, {world});
    const std::uint32_t e = load_u32(rdram, world + w::scene_header);
    vexo::store_u32(rdram, published_flag, (vexo::load_u8(rdram, e + env::flags) & env::flag_published) != 0 ? 1 : 0);
}

// a0 world record: every node-bound object (and the guide object of its mode) takes its
// nearest path node; a node keeps the last object bound to it.
GAME_FUNCTION(world_link_nodes) {
    namespace ng = nav_graph;
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t graph = world + node_system;
    for (std::uint32_t n = load_u32(rdram, graph + ng::entries); n != 0; n = load_u32(rdram, n + ng::entry::next)) {
        vexo::store_u32(rdram, n + ng::entry::item_binding, 0);
    }
    const bool guide_mode_on = vexo::load_s32(rdram, game_state::state_mode) == guide_mode;
    each_enabled_object(rdram, world, [&](std::uint32_t obj, std::uint32_t type) {
        const bool bound = vexo::load_s32(rdram, type + type_record::kind) == kind_node_bound;
        const bool guide = vexo::load_u16(rdram, obj + object::type_id) == guide_object_id && guide_mode_on;
        if (!bound && !guide) return true;
        const std::uint32_t k = call(rdram, ctx, path_nearest_node, {graph, obj + object::position});
        vexo::store_u32(rdram, obj + (bound ? object::kind3_node : object::kind3_code), k);
        if (static_cast<std::int32_t>(k) >= 0) {
            const std::uint32_t entry = call(rdram, ctx, objb_entry80_addr, {graph, k});
            vexo::store_u32(rdram, entry + ng::entry::item_binding, obj);
        }
        return true;
    });
}

// a0 world record: when the level holds its special object, the match flag it governs is off.
GAME_FUNCTION(world_mark_special) {
    namespace tb = type_record::binding;
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    bool found = false;
    each_enabled_object(rdram, world, [&](std::uint32_t, std::uint32_t type) {
        if (vexo::load_s32(rdram, type + type_record::kind) != kind_node_bound) return true;
        if (load_u32(rdram, type + tb::coding) != 0) return true;
        const auto entry_id =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, type + tb::entry_id)));
        const std::uint32_t entry = call(rdram, ctx, scene_helper_d, {world, entry_id});
        if (entry == 0 || load_u32(rdram, entry) != special_entry_kind) return true;
        const auto index =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, type + tb::type_index)));
        if ((call(rdram, ctx, scene_type_field, {world, index}) & 0xFFFF) != special_type_value) return true;
        found = true;
        return false;
    });
    if (found) vexo::store_u8(rdram, match_rec::at(match_rec::flag_82), 0);
}

// a0 world record: the level's sounds stopped and its blocks and lists released.
GAME_FUNCTION(world_release_level) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    if (const std::uint32_t first = load_u32(rdram, bigrec::holder + bigrec::holder_list_head); first != 0) {
        call(rdram, ctx, rec_release_snd_nodes, {first});
    }
    call(rdram, ctx, snd_list_stop_all, {call(rdram, ctx, snd_state_addr, {})});
    call(rdram, ctx, snd_req_detach_all, {});
    call(rdram, ctx, snd_req_stop_flags, {stop_all_flags});
    // A handle of 0 names no block: a level that never loaded an entry has nothing there
    // to free, and the heap would read a block header at address 0. A freed handle is
    // cleared, so that a second release frees nothing twice.
    const auto release = [&](std::uint32_t handle) {
        if (const std::uint32_t h = load_u32(rdram, world + handle); h != 0) {
            call(rdram, ctx, mem_free_block, {h});
            vexo::store_u32(rdram, world + handle, 0);
        }
    };
    for (std::uint32_t handle : level_handles) release(handle);
    for (std::uint32_t handle : optional_handles) release(handle);
    call(rdram, ctx, scene_extra_release, {world});
    if (const std::uint32_t first = load_u32(rdram, world + level_list); first != 0) {
        for (std::uint32_t node = first; node != 0;) {
            const std::uint32_t next = load_u32(rdram, node + w::entry9_node_next);
            call(rdram, ctx, list_remove, {world + level_list, node});
            node = next;
        }
        call(rdram, ctx, mem_free, {first});
    }
}

}  // namespace game
