// Passes over the player list that the scene and view code run once per frame: the
// per-frame clears, the collector lists, the companion object kept in step with its owner,
// and the data-driven routines of the players.

#include <cstdint>

#include "../scene/camera_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_record_modes.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "player_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t list_a_capacity = 512;
constexpr std::uint32_t list_b_capacity = 128;

// The companion's flag bits while its owner updates it, and the draw word it is given.
constexpr std::uint32_t updating_flag = 0x200;
constexpr std::uint32_t cleared_while_updating = 0x20000;
constexpr std::uint32_t companion_draw_word = 16;
constexpr std::uint32_t has_data_routine = 0x40000;
constexpr std::uint32_t mode_sound = 3650;

// The data-driven routine's resource: its kind and the name constant.
constexpr std::uint32_t routine_resource_kind = 4;
constexpr std::uint32_t routine_resource_name = 0x800FE0E4;

constexpr std::int32_t eye_view = 0;

std::uint32_t first_player(const std::uint8_t* rdram, std::uint32_t owner) {
    return load_u32(rdram, owner + bigrec::holder_list_head);
}

std::uint32_t next_player(const std::uint8_t* rdram, std::uint32_t p) {
    return load_u32(rdram, p + bigrec::next_player);
}

void append(std::uint8_t* rdram, std::uint32_t collector, std::uint32_t list, std::uint32_t count_at,
            std::uint32_t capacity, std::uint32_t p) {
    const std::uint32_t count = load_u32(rdram, collector + count_at);
    if (count == capacity) return;
    store_u32(rdram, collector + list + 4 * count, p);
    store_u32(rdram, collector + count_at, count + 1);
}

void release_sound_node(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at) {
    abi::call(rdram, ctx, snd_list_remove, {abi::call(rdram, ctx, snd_state_addr, {}), load_u32(rdram, at)});
    store_u32(rdram, at, 0);
}

// Runs the companion's update under its owner, with the frame time as it was before.
void update_companion(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner) {
    const std::uint32_t companion = owner + bigrec::companion;
    const std::uint32_t flags_at = companion + object::flags;
    store_u32(rdram, flags_at, load_u32(rdram, flags_at) | updating_flag);
    const std::uint32_t frame_time = load_u32(rdram, player::frame_time);
    const std::uint32_t sub_mode = load_u32(rdram, owner + bigrec::sub_mode);
    store_u32(rdram, companion + object::flags2, companion_draw_word);
    store_u32(rdram, flags_at, load_u32(rdram, flags_at) & ~cleared_while_updating);
    abi::call(rdram, ctx, obj_update_sub180, {companion});
    abi::call(rdram, ctx, obj_update_frame, {companion});
    store_u32(rdram, player::frame_time, frame_time);
    if (load_u32(rdram, owner + bigrec::sub_mode) != sub_mode) vexo::store_u8(rdram, owner + bigrec::byte_122, 0);
}

void follow_owner(std::uint8_t* rdram, std::uint32_t owner) {
    const std::uint32_t companion = owner + bigrec::companion;
    for (std::uint32_t i = 0; i < 3; ++i)
        store_u32(rdram, companion + object::position + 4 * i, load_u32(rdram, owner + bigrec::pos + 4 * i));
    store_u32(rdram, companion + object::heading, load_u32(rdram, owner + bigrec::heading));
    store_u32(rdram, companion + object::floor_ref, load_u32(rdram, owner + bigrec::floor_tri));
    for (std::uint32_t i = 0; i < 4; ++i)
        store_u32(rdram, companion + object::orientation + 4 * i, load_u32(rdram, owner + bigrec::orient + 4 * i));
    const std::uint32_t flags_at = companion + object::flags;
    store_u32(rdram, flags_at, load_u32(rdram, flags_at) & ~updating_flag);
}

}  // namespace

// a0 player list owner: the per-frame words of every player and its companion.
GAME_FUNCTION(players_frame_clear) {
    for (std::uint32_t p = first_player(rdram, vexo::arg_u32(ctx, 0)); p != 0; p = next_player(rdram, p)) {
        abi::call(rdram, ctx, obj_clear_b4, {p});
        abi::call(rdram, ctx, obj_clear_b4, {p + bigrec::companion});
        abi::call(rdram, ctx, obj_run_resource_routine, {p, 0});
        if (load_u32(rdram, player::mode_word) != 0) abi::call(rdram, ctx, obj_pose_load_run, {p, 1});
    }
}

// a0 player list owner, a1 collector record: every player of a collected kind goes into
// each of the collector's two lists that has room.
GAME_FUNCTION(players_collect) {
    const std::uint32_t collector = vexo::arg_u32(ctx, 1);
    for (std::uint32_t p = first_player(rdram, vexo::arg_u32(ctx, 0)); p != 0; p = next_player(rdram, p)) {
        store_u32(rdram, p + bigrec::height_offset, 0);
        store_u32(rdram, p + bigrec::companion_height_offset, 0);
        if (abi::call(rdram, ctx, obj_kind_predicate, {p}) == 0) continue;
        append(rdram, collector, world::list_a, world::list_a_count, list_a_capacity, p);
        append(rdram, collector, world::list_b, world::list_b_count, list_b_capacity, p);
    }
}

// a0 player list owner: a player whose companion is in use has it updated and placed on
// itself; any other player gives up its sound nodes.
GAME_FUNCTION(players_update_submodels) {
    for (std::uint32_t p = first_player(rdram, vexo::arg_u32(ctx, 0)); p != 0; p = next_player(rdram, p)) {
        if (abi::call(rdram, ctx, float_helper_1257, {}) == 0 && vexo::load_u16(rdram, p + bigrec::lives) != 0) {
            if (vexo::load_u8(rdram, bigrec_mode::sounds_blocked_byte) != 0) continue;
            update_companion(rdram, ctx, p);
            follow_owner(rdram, p);
            continue;
        }
        release_sound_node(rdram, ctx, p + bigrec::sound_nodes);
        release_sound_node(rdram, ctx, p + bigrec::sound_nodes + 4);
        if (load_u32(rdram, p + bigrec::sound_nodes + 8) != 0) abi::call(rdram, ctx, snd_req_stop_id, {mode_sound});
        release_sound_node(rdram, ctx, p + bigrec::sound_nodes + 8);
    }
}

// a0 player list owner, a1 view record being built: the data-driven routine of each
// player, or of its companion for the player whose eye view this is.
GAME_FUNCTION(players_run_view_routines) {
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    for (std::uint32_t p = first_player(rdram, vexo::arg_u32(ctx, 0)); p != 0; p = next_player(rdram, p)) {
        const bool own_eye_view =
            load_u32(rdram, p + bigrec::view) == view && vexo::load_s32(rdram, view + camera::pose_word) == eye_view;
        const std::uint32_t object = own_eye_view ? p + bigrec::companion : p;
        if ((load_u32(rdram, object + object::flags) & has_data_routine) == 0) continue;
        const std::uint32_t model = load_u32(rdram, object + object::model_item);
        const std::uint32_t item = abi::call(rdram, ctx, res_get,
                                             {model, model, load_u32(rdram, object + object::model_item_size),
                                              routine_resource_kind, 0, 0, routine_resource_name, 1});
        if (item == 0) continue;
        abi::call(rdram, ctx, obj_run_routine_2d4,
                  {object, abi::call(rdram, ctx, chunk_ptr, {load_u32(rdram, item), 0})});
    }
}

}  // namespace game
