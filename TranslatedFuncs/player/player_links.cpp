// The link of a player record to another record, and the mode flag that the player
// switches with a flash and keeps a looping sound for while it is on.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../scene/camera_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_record_modes.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t mode_sound = 3650;  // loops while the mode is on
constexpr std::uint32_t mode_off_sound = 3652;
constexpr std::uint32_t flash_range = 0x800FE120;         // f32, range of the random flash strength
constexpr std::uint32_t unsigned_threshold = 0x800FE124;  // f32, 2^31
constexpr std::uint32_t sync_after_release = 2;
constexpr std::uint32_t sync_after_toggle = 4;

// The sound nodes of a player record: the one the looping sound replaces, and its own.
constexpr std::uint32_t replaced_sound_node = bigrec::sound_nodes + 4;
constexpr std::uint32_t mode_sound_node = bigrec::sound_nodes + 8;
// The linked record's second copy of its position.
constexpr std::uint32_t linked_position_copy = 0x1D4;
// Bits of a held record's flag word that tie it to its holder.
constexpr std::uint32_t held_bits = 0x60;
constexpr std::uint32_t linked_flag = 0x2;

void copy_vec3(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    math::store_vec3(rdram, to, math::load_vec3(rdram, from));
}

// Starts the looping sound of the mode at the eye (or at the player without a view),
// unless it runs already or a sequence, the world or the match holds sounds back.
void start_mode_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    if (load_u32(rdram, player + mode_sound_node) != 0) return;
    if (abi::call(rdram, ctx, float_helper_1257, {}) != 0 || abi::call(rdram, ctx, current_rec_field38, {}) != 0)
        return;
    if (load_u32(rdram, bigrec_mode::sounds_blocked_word) != 0 ||
        vexo::load_u8(rdram, bigrec_mode::sounds_blocked_byte) != 0)
        return;
    const std::uint32_t view = load_u32(rdram, player + bigrec::view);
    const std::uint32_t position = view != 0 ? view + camera::eye : player + bigrec::pos;
    const std::uint32_t nodes = abi::call(rdram, ctx, snd_state_addr, {});
    abi::call(rdram, ctx, snd_list_remove, {nodes, load_u32(rdram, player + replaced_sound_node)});
    store_u32(rdram, player + mode_sound_node,
              abi::call(rdram, ctx, snd_list_add, {nodes, mode_sound, position, position, player}));
}

}  // namespace

// a0 player record: ends the link. With a saved place the linked record takes the
// player's place and the player goes back to where the link began.
GAME_FUNCTION(player_release_link) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    if (load_s32(rdram, player + bigrec::link_saved_value) != 0) {
        // A link without its record still returns the player; only the record's own move is
        // left out.
        if (const std::uint32_t linked = load_u32(rdram, player + bigrec::link_saved_record); linked != 0) {
            copy_vec3(rdram, linked + object::position, player + bigrec::pos);
            copy_vec3(rdram, linked + linked_position_copy, player + bigrec::pos);
            store_u32(rdram, linked + object::heading, load_u32(rdram, player + bigrec::heading));
        }
        copy_vec3(rdram, player + bigrec::pos, player + bigrec::link_saved_position);
        copy_vec3(rdram, player + bigrec::pending_pos, player + bigrec::link_saved_position);
        store_u32(rdram, player + bigrec::heading, load_u32(rdram, player + bigrec::saved_heading));
        abi::call(rdram, ctx, bigrec_free_attached, {player});
        abi::call(rdram, ctx, hud_helper_a, {load_u32(rdram, player + bigrec::view), 235, 200, 200, 200, 0, 0, 3});
        if (load_s32(rdram, player + bigrec::link_flag_seen) != 0) {
            store_u32(rdram, player + bigrec::link_flag, 1);
            store_u32(rdram, player + bigrec::link_flag_seen, 0);
            start_mode_sound(rdram, ctx, player);
            abi::call(rdram, ctx, res_set_sync_frames, {sync_after_release});
        }
        if (const std::uint32_t held = load_u32(rdram, player + bigrec::held_record); held != 0) {
            store_u32(rdram, held + object::mode_bits, load_u32(rdram, held + object::mode_bits) & ~held_bits);
            store_u32(rdram, player + bigrec::held_record, 0);
        }
        store_u32(rdram, player + bigrec::move_flags, load_u32(rdram, player + bigrec::move_flags) & ~linked_flag);
    }
    store_u32(rdram, player + bigrec::link_saved_record, 0);
}

// a0 player record, a1 flash value (its low byte): flips the mode flag with a flash of
// random strength and starts or stops the mode's looping sound.
GAME_FUNCTION(player_toggle_mode) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t flash = vexo::arg_u32(ctx, 1) & 0xFF;
    if (abi::call(rdram, ctx, current_rec_field38, {}) != 0 || load_f32(rdram, player + bigrec::no_hit_time) > 0.0f)
        return;
    const bool on = load_s32(rdram, player + bigrec::link_flag) == 0;
    store_u32(rdram, player + bigrec::link_flag, on ? 1 : 0);
    // The flash needs the view; a player without one switches without it.
    const std::uint32_t view = load_u32(rdram, player + bigrec::view);
    if (view != 0) vexo::store_u16(rdram, view + camera::recovery_counter, 0);
    const float strength = math::call_f32(rdram, ctx, math_rand_b, load_f32(rdram, flash_range));
    const std::uint32_t k = math::truncate_unsigned(strength, load_f32(rdram, unsigned_threshold)) & 0xFF;
    abi::call(rdram, ctx, hud_helper_a, {view, 255, 255, flash, 255, k, 1, 0});
    if (on) {
        start_mode_sound(rdram, ctx, player);
    } else {
        const std::uint32_t node_at = player + mode_sound_node;
        if (load_u32(rdram, node_at) != 0) abi::call(rdram, ctx, snd_req_stop_id, {mode_sound});
        abi::call(rdram, ctx, snd_list_remove, {abi::call(rdram, ctx, snd_state_addr, {}), load_u32(rdram, node_at)});
        store_u32(rdram, node_at, 0);
        abi::call(rdram, ctx, snd_req_server_a_ex, {mode_off_sound});
    }
    abi::call(rdram, ctx, res_set_sync_frames, {sync_after_toggle});
}

}  // namespace game
