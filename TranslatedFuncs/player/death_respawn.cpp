// A player character's death, the per-step decision of the down states, the placing at a
// spawn point on respawn, and the switch to and from the special character type.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_record_modes.hpp"
#include "../world/large_records.hpp"
#include "../world/player_slot_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u32;
using vexo::store_u8;

constexpr std::uint32_t game_mode = game_state::state_mode;
constexpr std::uint32_t effect_list = 0x8013F838;
constexpr std::uint32_t path_graph = 0x8015ABD0;
constexpr std::uint32_t current_area = 0x8015AAA8;
constexpr std::uint32_t spawn_mode_three = 0x8015AD20;
constexpr std::uint32_t end_screens_queued = match_rec::at(match_rec::flag_2f);  // u8
constexpr std::uint32_t front_end_choice = 0x80100400;
constexpr std::uint32_t front_end_word = 0x80114974;
constexpr std::uint32_t restart_routine = 0x0021EE44;

// Match settings.
constexpr std::uint32_t special_value_setting = 0x80124EA8;
constexpr std::uint32_t special_holder = match_rec::at(match_rec::word_40);  // player number, -1 none
constexpr std::uint32_t special_word = 0x80124EE4;

// Cartridge constants.
constexpr std::uint32_t tumble_height = 0x800FD938;        // f32
constexpr std::uint32_t tumble_angle_offset = 0x800FD93C;  // f32
constexpr std::uint32_t deep_lowering = 0x800FD940;        // f32
constexpr std::uint32_t falling_speed = 0x800FE034;        // f32
constexpr std::uint32_t respawn_time_long = 0x800FE038;    // f64
constexpr std::uint32_t respawn_time_short = 0x800FE040;   // f64
constexpr std::uint32_t restart_time = 0x800FE048;         // f64
constexpr std::uint32_t eye_height_factor = 0x800FE0C0;    // f32
constexpr std::uint32_t eye_height_fallback = 0x800FE0C4;  // f32
constexpr std::uint32_t spawn_near_limit = 0x800FD928;
constexpr std::uint32_t spawn_near_start = 0x800FD92C;
constexpr std::uint32_t spawn_far_limit = 0x800FD930;
constexpr std::uint32_t spawn_far_start = 0x800FD934;

constexpr float down_roll = 1.3089969f;  // 75 degrees
constexpr float down_roll_rate = 0.25f;

// Spawn point: the 20-byte world index entry.
constexpr std::uint32_t spawn_size = 20;
constexpr std::uint32_t spawn_heading = 0x0C;      // f32 after the position
constexpr std::uint32_t spawn_entry_id = 0x10;     // s16
constexpr std::uint32_t spawn_scene_entry = 0x12;  // s16
// The number of 20-byte entries the spawn search may fill.
constexpr std::uint32_t spawn_capacity = 32;

// Any one of these held button bits counts as asking to respawn.
constexpr std::uint32_t button_respawn = 0xE000;
constexpr std::uint32_t state_flag_keeps_roll = 0x8000;
constexpr std::uint32_t shake_flag = 0x00800000;
constexpr std::uint32_t flag_silent_death = 0x4000;
// Tested in this order after the state checks, so a higher hint wins when several bits are set.
constexpr std::uint32_t death_hint_28 = 0x1000, death_hint_24 = 0x800, death_hint_22 = 0x200;
constexpr std::int32_t state_falling = 29;
constexpr std::int32_t mode_item_return_a = 4, mode_item_return_b = 2, mode_special = 5;
constexpr std::uint32_t spawn_id_end = 8000;
constexpr std::uint32_t retype_sound = 15027;
constexpr std::uint32_t death_sound_slot = 4;
constexpr std::uint32_t special_type = 18;
constexpr std::uint32_t body_kind = 11;
// A wildcard for the scene and index lookups, and also the none value of special_holder.
constexpr std::uint32_t any = 0xFFFFFFFF;
constexpr std::uint32_t record28_body_id = 0x10;
constexpr std::uint32_t companion_state_block = bigrec::companion + bigrec::obj_state;

// Mode 0 takes the separate restart path in the down handler and in the state reset, and other
// modes take the match path.
std::uint32_t mode(const std::uint8_t* rdram) { return load_u32(rdram, game_mode); }

std::uint32_t selection(const std::uint8_t* rdram, std::uint32_t record) {
    return load_u32(rdram, record + bigrec::sel);
}

// The byte is sign-extended, so an index of -1 becomes 0xFFFFFFFF, equal to `any`.
std::uint32_t player_number(const std::uint8_t* rdram, std::uint32_t record) {
    return static_cast<std::uint32_t>(vexo::load_s8(rdram, selection(rdram, record) + player_slot::player_index));
}

// The raw bits of a stored float, passed as an argument without conversion.
std::uint32_t f32_bits(const std::uint8_t* rdram, std::uint32_t at) { return load_u32(rdram, at); }

// Copies whole words, so a byte count that is not a multiple of 4 rounds up to the next word.
void copy_words(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; i += 4) store_u32(rdram, to + i, load_u32(rdram, from + i));
}

void copy_spawn(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) { copy_words(rdram, to, from, spawn_size); }

// An explicit kind is returned unchanged. Otherwise the first match wins, in order: a view offset
// past deep_lowering, states 9–12, state 15, the hint flags, then the sub-mode ranges of state 3.
// For example, state 10 with the 24 hint bit still gives 28.
std::int32_t death_state(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t flags, std::int32_t kind) {
    if (kind != -1) return kind;
    const std::int32_t state = load_s32(rdram, record + bigrec::player_state);
    const std::int32_t sub_mode = load_s32(rdram, record + bigrec::sub_mode);
    if (load_f32(rdram, record + bigrec::view_offset) > load_f32(rdram, deep_lowering)) return 25;
    if (state >= 9 && state <= 12) return 28;
    if (state == 15) return 30;
    if ((flags & death_hint_28) != 0) return 28;
    if ((flags & death_hint_24) != 0) return 24;
    if ((flags & death_hint_22) != 0) return 22;
    if (state == 3 && sub_mode >= 2015 && sub_mode <= 2019) return 27;
    if (state == 3 && sub_mode >= 2010 && sub_mode <= 2014) return 26;
    return 19;
}

// A tumbling orientation for a death that went far below 0.
void tumble(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    // The frame holds the quaternion that obj_orient_quat writes at frame.at(0).
    abi::StackFrame frame(ctx, math::quat_bytes);
    const float offset = load_f32(rdram, tumble_angle_offset);
    float angles[3];
    for (float& angle : angles)
        angle = static_cast<float>(static_cast<std::int32_t>(abi::call(rdram, ctx, rand15_b, {}) % 1024)) - offset;
    const float y = load_f32(rdram, record + bigrec::pos + 4) + load_f32(rdram, tumble_height);
    abi::call(rdram, ctx, obj_orient_quat,
              {frame.at(0), record, 0, 0, f32_bits(rdram, record + bigrec::pos), math::bits(y),
               f32_bits(rdram, record + bigrec::pos + 8), 0, math::bits(angles[0]), math::bits(angles[1]),
               math::bits(angles[2])});
}

// The least squared distance from the point at `at` to another living player, starting at
// `start`.
float nearest_other_player(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t at, float start) {
    // The players' list is walked from list_head through next_player, skipping this record and
    // anyone whose value is 0 or less. With no one nearer, start is returned.
    float nearest = start;
    for (std::uint32_t other = load_u32(rdram, bigrec::list_head); other != 0;
         other = load_u32(rdram, other + bigrec::next_player)) {
        if (other == record || load_s32(rdram, other + bigrec::value) <= 0) continue;
        abi::call(rdram, ctx, math_vec3_dist_sq, {at, other + bigrec::pos});
        if (const float d = vexo::fpr_f32(ctx, 0); d < nearest) nearest = d;
    }
    return nearest;
}

// Removes the spawn points that lie within the limit of a living player; returns how many are
// left.
std::int32_t drop_crowded(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t array,
                          std::int32_t count, std::uint32_t limit_at, std::uint32_t start_at) {
    // The limit is compared with a squared distance. After a removal, i is not advanced, so the
    // entry moved down into slot i is examined next. With no living other players, every entry is
    // dropped exactly when start is at most limit.
    const float limit = load_f32(rdram, limit_at);
    const float start = load_f32(rdram, start_at);
    std::int32_t i = 0;
    while (i < count) {
        const std::uint32_t entry = array + spawn_size * static_cast<std::uint32_t>(i);
        if (nearest_other_player(rdram, ctx, record, entry, start) <= limit) {
            abi::call(rdram, ctx, memmove,
                      {entry, entry + spawn_size, spawn_size * static_cast<std::uint32_t>(count - i - 1)});
            --count;
        } else {
            ++i;
        }
    }
    return count;
}

// The choice of one of `count` entries, copied to `to` so that later removals leave it.
void choose(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t array, std::int32_t count, std::uint32_t to) {
    // The drawn index is used directly, so count must be at least 1.
    const auto index = abi::call(rdram, ctx, rand_range, {0, static_cast<std::uint32_t>(count - 1)});
    copy_spawn(rdram, to, array + spawn_size * index);
}

// The type record of the player's character type (the special type while the selection
// record says so), with the type's bytes and floats copied into the record.
std::uint32_t retype_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    // The type is searched three times, each wider than the last: kind 11 with the body id, kind
    // 11 with any id, then any entry.
    const std::uint8_t id = bigrec_mode::record28_id(rdram, record);
    const std::uint32_t body_id = load_u32(rdram, abi::call(rdram, ctx, find_record28, {id}) + record28_body_id);
    std::uint32_t type = abi::call(rdram, ctx, scene_find_entry7c, {world::record, body_kind, body_id});
    if (type == 0) type = abi::call(rdram, ctx, scene_find_entry7c, {world::record, body_kind, any});
    if (type == 0) type = abi::call(rdram, ctx, scene_find_entry7c, {world::record, any, any});
    store_u32(rdram, record + bigrec::type_rec, type);
    store_u8(rdram, record + bigrec::model_variant, load_u8(rdram, type + type_record::model_near));
    store_u8(rdram, record + bigrec::type_byte_14, load_u8(rdram, type + type_record::byte_14));
    for (std::uint32_t i = 0; i < 12; i += 4)
        store_u32(rdram, record + bigrec::type_copy + i, load_u32(rdram, type + type_record::kind11_triple + i));
    return type;
}

}  // namespace

// a0 player record, a1 world object, a2 hit flags, a3 death kind (-1: chosen from the
// state and flags).
GAME_FUNCTION(bigrec_die) {
    // Rumble is stopped and the held object, links and sound nodes are released first. The death
    // sound plays unless the silent flag is set.
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t object = vexo::arg_u32(ctx, 1);
    const std::uint32_t flags = vexo::arg_u32(ctx, 2);
    const auto kind = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));

    abi::call(rdram, ctx, input_rumble_set, {load_u32(rdram, record + bigrec::pad), 0});
    abi::call(rdram, ctx, player_release_held_object, {record, object});
    abi::call(rdram, ctx, objlink_spawn, {object, 1, object});
    abi::call(rdram, ctx, rec_release_snd_nodes, {record});
    abi::call(rdram, ctx, rec_release_snd_1364, {record});
    if ((flags & flag_silent_death) == 0) abi::call(rdram, ctx, bigrec_play_sound, {record, death_sound_slot});

    const std::uint32_t m = mode(rdram);
    // Outside mode 0, carried items are dropped, and a pending retype drops the mode's token for
    // this player number. The shake flag is cleared.
    if (m != 0) {
        abi::call(rdram, ctx, state_drop_carried_items, {record, 0});
        if (load_u8(rdram, selection(rdram, record) + player_slot::pending_retype) != 0) {
            if (m == mode_item_return_a)
                abi::call(rdram, ctx, state_held_token_drop, {player_number(rdram, record)});
            else if (m == mode_item_return_b)
                abi::call(rdram, ctx, state_side_token_dropped, {player_number(rdram, record)});
        }
        store_u32(rdram, record + bigrec::word_139c, 0);
        store_u32(rdram, record + bigrec::obj_flags, load_u32(rdram, record + bigrec::obj_flags) & ~shake_flag);
    }

    // The effect kind depends on the mode. A found effect is retired, then detached.
    const std::uint32_t effect_kind = m != 0 ? 4019 : 46;
    if (const std::uint32_t effect =
            abi::call(rdram, ctx, fx_find_in_range, {effect_list, record, effect_kind, effect_kind});
        effect != 0) {
        abi::call(rdram, ctx, fx_element_retire, {effect});
        abi::call(rdram, ctx, fx_element_detach, {effect});
    }
    if (load_u32(rdram, record + bigrec::word_13a8) != 0) tumble(rdram, ctx, record);

    // The death state is set last, after all the cleanup above.
    abi::call(rdram, ctx, bigrec_set_state,
              {record, object, static_cast<std::uint32_t>(death_state(rdram, record, flags, kind))});
}

// a0 player record in a down state: decides when it comes back.
GAME_FUNCTION(bigrec_handler_common) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    // In the falling state, the vertical velocity is overwritten with falling_speed on every step.
    if (load_s32(rdram, record + bigrec::player_state) == state_falling)
        store_u32(rdram, record + bigrec::vel + 4, load_u32(rdram, falling_speed));
    // Widened to double for the f64 time constants.
    const auto time = static_cast<double>(load_f32(rdram, record + bigrec::state_time));
    const std::uint32_t roll = record + bigrec::settle_value;

    if (mode(rdram) != 0) {
        // Every step the roll approaches 75 degrees, even for a player out of the match.
        abi::call(rdram, ctx, math_approach_ptr, {roll, math::bits(down_roll), math::bits(down_roll_rate)});
        if (load_u8(rdram, selection(rdram, record) + player_slot::out_of_match) != 0) return;
        const bool asked = load_u32(rdram, record + bigrec::ai_driven) != 0 ||
                           (load_u32(rdram, record + bigrec::buttons_held) & button_respawn) != 0;
        // A respawn needs the long time, or the short time with an AI driver or a respawn button
        // held.
        if (!(time >= load_f64(rdram, respawn_time_long) || (time >= load_f64(rdram, respawn_time_short) && asked)))
            return;
        // In this path the state is initialised before the reset, which uses a random spawn at the
        // record's area code.
        abi::call(rdram, ctx, bigrec_state_init, {record});
        abi::call(rdram, ctx, bigrec_state_reset, {record, load_u32(rdram, record + bigrec::area_code), 0, 1, 1});
        if (mode(rdram) == mode_special && load_u8(rdram, selection(rdram, record) + player_slot::pending_retype) != 0)
            abi::call(rdram, ctx, bigrec_retype_full, {record});
        return;
    }

    // Mode 0 does nothing while no_respawn_handling is set or either helper returns nonzero.
    if (load_u32(rdram, record + bigrec::no_respawn_handling) != 0 ||
        abi::call(rdram, ctx, float_helper_1257, {}) != 0 || abi::call(rdram, ctx, current_rec_field38, {}) != 0)
        return;
    if ((load_u32(rdram, record + bigrec::state_flags) & state_flag_keeps_roll) == 0)
        abi::call(rdram, ctx, math_approach_ptr, {roll, math::bits(down_roll), math::bits(down_roll_rate)});
    // Only a time strictly past restart_time goes on.
    if (!(time > load_f64(rdram, restart_time))) return;
    // The reset's mode argument is 2 when more than one record is counted, otherwise 0.
    const std::uint32_t others = load_s32(rdram, bigrec::count) > 1 ? 2 : 0;
    if (static_cast<std::int32_t>(abi::call(rdram, ctx, progress_rec_get, {})) == -1) {
        // Here the reset runs before the init and uses the indexed spawn, not a random one.
        abi::call(rdram, ctx, bigrec_state_reset, {record, load_u32(rdram, record + bigrec::area_code), others, 1, 0});
        abi::call(rdram, ctx, bigrec_state_init, {record});
        return;
    }
    // Otherwise the game restarts through the front end: the choice word is 1 only when
    // respawn_byte is 0, and the restart routine is deferred and run.
    store_u32(rdram, front_end_choice, load_u8(rdram, record + bigrec::respawn_byte) == 0 ? 1 : 0);
    abi::call(rdram, ctx, match_set_flag_2d, {});
    abi::call(rdram, ctx, progress_store_counters, {});
    store_u32(rdram, front_end_word, 0);
    abi::call(rdram, ctx, ui_defer_call, {restart_routine});
    abi::call(rdram, ctx, ui_run_deferred, {});
}

// a0 player record, a1 spawn id, a2 mode argument, a3 clear flag; stack: random-spawn flag.
// A record for which no spawn point is found keeps its position.
GAME_FUNCTION(bigrec_state_reset) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t spawn_id = vexo::arg_u32(ctx, 1);
    const std::uint32_t mode_argument = vexo::arg_u32(ctx, 2);
    const std::uint32_t clear = vexo::arg_u32(ctx, 3);
    // The fifth argument comes from the caller's stack.
    const std::uint32_t random_spawn = vexo::stack_arg_u32(rdram, ctx, 0);

    abi::call(rdram, ctx, rec_release_snd_nodes, {record});
    abi::call(rdram, ctx, rec_release_snd_1364, {record});
    abi::call(rdram, ctx, input_rumble_set, {load_u32(rdram, record + bigrec::pad), 0});
    // Set on every reset, to 1 only for mode argument 3.
    store_u32(rdram, spawn_mode_three, mode_argument == 3 ? 1 : 0);
    if (clear != 0) {
        store_u32(rdram, record + bigrec::word_fc0, 0);
        store_u32(rdram, record + bigrec::word_fc4, 0);
    }

    // The 20-byte frame receives the spawn entry from either lookup.
    abi::StackFrame frame(ctx, spawn_size);
    const std::uint32_t spawn = frame.at(0);
    auto index_entry = [&] {
        return abi::call(rdram, ctx, world_index_entries, {world::record, any, spawn_id, spawn, 1}) != 0;
    };
    // The spawn position is copied to the companion, current and prior positions, and its heading
    // to both headings.
    auto place = [&] {
        for (const std::uint32_t at : {bigrec::companion_pos, bigrec::pos, bigrec::prior_pos})
            copy_words(rdram, record + at, spawn, math::vec3_bytes);
        const std::uint32_t heading = load_u32(rdram, spawn + spawn_heading);
        store_u32(rdram, record + bigrec::companion_heading, heading);
        store_u32(rdram, record + bigrec::heading, heading);
    };

    bool refresh = true;
    std::uint32_t floor = 0;
    if (mode(rdram) != 0) {
        // When no spawn point is found, the position is kept, but the floor is still looked up at
        // it.
        const bool found = random_spawn != 0 ? abi::call(rdram, ctx, bigrec_pick_spawn, {spawn, record, spawn_id}) != 0
                                             : index_entry();
        if (found) place();
        floor = abi::call(rdram, ctx, scene_helper_a, {world::record, record + bigrec::pos, 0, 0});
    } else if (spawn_id == spawn_id_end) {
        refresh = false;
        // The end-of-game flow is queued once, guarded by the flag.
        if (load_u8(rdram, end_screens_queued) == 0) {
            abi::call(rdram, ctx, ui_flow_after_game, {});
            store_u8(rdram, end_screens_queued, 1);
        }
    } else if (index_entry() && vexo::load_s16(rdram, spawn + spawn_entry_id) == load_s32(rdram, current_area)) {
        place();
        floor =
            abi::call(rdram, ctx, scene_rec32_get,
                      {world::record, static_cast<std::uint32_t>(vexo::load_s16(rdram, spawn + spawn_scene_entry))});
    } else {
        refresh = false;
        abi::call(rdram, ctx, world_set_state_1ce3c, {world::record, spawn_id, mode_argument});
    }

    // Both floor words get the same triangle, which is 0 when a lookup found none.
    if (refresh) {
        store_u32(rdram, record + bigrec::companion_floor_tri, floor);
        store_u32(rdram, record + bigrec::floor_tri, floor);
        abi::call(rdram, ctx, bigrec_level_refresh, {record});
    }
    // Every path, including the no-refresh ones, stores the nearest path node to the record's
    // position in its AI record.
    const std::uint32_t node = abi::call(rdram, ctx, path_nearest_node, {path_graph, record + bigrec::pos});
    store_u32(rdram, load_u32(rdram, record + bigrec::ai) + objb::cur_node, node);
}

// a0 address of a 20-byte spawn point, a1 player record, a2 spawn id: a random spawn point of
// the id, away from the other living players where one is. v0 = 1 when one was written, 0
// when the id has no spawn point (the result is left alone).
GAME_FUNCTION(bigrec_pick_spawn) {
    const std::uint32_t result = vexo::arg_u32(ctx, 0);
    const std::uint32_t record = vexo::arg_u32(ctx, 1);
    const std::uint32_t spawn_id = vexo::arg_u32(ctx, 2);

    // One frame holds 32 entries plus the separate choice slot after them.
    abi::StackFrame frame(ctx, spawn_size * (spawn_capacity + 1));
    const std::uint32_t array = frame.at(0);
    const std::uint32_t choice = frame.at(spawn_size * spawn_capacity);
    auto count = static_cast<std::int32_t>(abi::call(rdram, ctx, world_index_search_variants,
                                                     {world::record, any, record, spawn_id, array, 0, spawn_capacity}));
    if (count < 1) return vexo::return_s32(ctx, 0);

    // A choice is made from all entries first and redrawn after each filter that leaves entries.
    // The result comes from the most filtered non-empty set. For example, 5 found with 3 inside
    // the near limit redraws among 2. If both then fall inside the far limit, that draw stands.
    choose(rdram, ctx, array, count, choice);
    count = drop_crowded(rdram, ctx, record, array, count, spawn_near_limit, spawn_near_start);
    if (count >= 1) {
        choose(rdram, ctx, array, count, choice);
        count = drop_crowded(rdram, ctx, record, array, count, spawn_far_limit, spawn_far_start);
        if (count >= 1) choose(rdram, ctx, array, count, choice);
    }
    // The choice slot lies outside the array, so the entries moved by drop_crowded leave it
    // intact.
    copy_spawn(rdram, result, choice);
    vexo::return_s32(ctx, 1);
}

// a0 player record: becomes the holder of the special type or the item; in mode 5 a living
// record turns into the special type.
GAME_FUNCTION(bigrec_retype_full) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t sel = selection(rdram, record);
    // The selection flags and holder are set in every mode, before the mode checks.
    store_u8(rdram, sel + player_slot::pending_retype, 1);
    store_u8(rdram, sel + player_slot::flag_b1, 1);
    store_u32(rdram, special_word, 0);
    store_u32(rdram, special_holder, player_number(rdram, record));

    const std::uint32_t m = mode(rdram);
    // Modes 4 and 5 reset the ring slot, unlock the look and restart the companion at entry 1.
    if (m == mode_item_return_a || m == mode_special) {
        abi::call(rdram, ctx, obj_reset_slot, {record + bigrec::ring});
        store_u32(rdram, record + bigrec::look_lock, 0);
        abi::call(rdram, ctx, obj_start_entry_by_id, {record + bigrec::companion, record + companion_state_block, 1});
    }
    if (m != mode_special || load_s32(rdram, record + bigrec::value) <= 0) return;

    retype_step(rdram, ctx, record);
    store_u8(rdram, record + bigrec::held_variant, 255);
    store_u32(rdram, sel + player_slot::retype_count, load_u32(rdram, sel + player_slot::retype_count) + 1);
    abi::call(rdram, ctx, snd_req_server_a_ex, {retype_sound});
    store_f32(rdram, record + bigrec::eye_offset, 0.0f);
    // The product wraps as unsigned and is then divided with truncation. For example, a setting of
    // 50 gives 128000 / 100 = 1280, a health of 5 after the shift right by 8.
    const auto product = static_cast<std::int32_t>(load_u32(rdram, special_value_setting) * 2560u);
    const std::int32_t value = abi::div_s32_unguarded(product, 100).quotient;
    store_u32(rdram, record + bigrec::value, static_cast<std::uint32_t>(value));
    store_u32(rdram, record + bigrec::mp_health, static_cast<std::uint32_t>(value));
    const std::uint32_t type = load_u32(rdram, record + bigrec::type_rec);
    // With a type, the eye height is its factor base scaled by eye_height_factor, otherwise the
    // fallback.
    store_f32(rdram, record + bigrec::eye_offset + 4,
              type != 0 ? load_f32(rdram, type + type_record::kind11_factor_base) * load_f32(rdram, eye_height_factor)
                        : load_f32(rdram, eye_height_fallback));
    store_f32(rdram, record + bigrec::eye_offset + 8, 0.0f);
}

// a0 player record: gives up the special type; in mode 5 it turns back into its own type with
// its full value, unless it is down.
GAME_FUNCTION(bigrec_retype) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    // Read before any change, so the result reflects the value at entry.
    const bool down = load_s32(rdram, record + bigrec::value) < 1;
    const std::uint32_t sel = selection(rdram, record);
    store_u8(rdram, sel + player_slot::pending_retype, 0);
    // The holder is cleared only when it is this player.
    if (load_u32(rdram, special_holder) == player_number(rdram, record)) store_u32(rdram, special_holder, any);
    if (mode(rdram) != mode_special) return;

    retype_step(rdram, ctx, record);
    // The full value is the scaled value shifted left by 8, matching the value >> 8 health used
    // elsewhere.
    const std::uint32_t full = abi::call(rdram, ctx, obj_scaled_value, {record}) << 8;
    store_u32(rdram, record + bigrec::value, down ? 0 : full);
    store_u32(rdram, record + bigrec::mp_health, down ? 0 : full);
    store_u8(rdram, record + bigrec::held_variant, 255);
}

}  // namespace game
