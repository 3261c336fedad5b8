// The end of an effect element's life (by its kind id) and the follow-up effect it starts.

#include "../behaviour/fx_element_records.hpp"
#include "../behaviour/fx_system_records.hpp"
#include "../math/game_math.hpp"
#include "../player/computer_player_record.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_records.hpp"
#include "type_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_u32;
using vexo::store_u32;
namespace fx = effect::element;
namespace entry = effect::entry;

// Handles an effect element's end of life and the follow-up effects it starts. fx_element_finish
// dispatches on the element's effect id (pull, blast or mark). It may then move the owner's large
// record to state 2 at its nearest navigation node, runs fx_helper_a, and asks to stop the
// element's sounds. fx_blast_clear, called from the blast case, flashes the holder's view, plays
// the blast sound and walks the world's active list, removing qualifying actors.
// fx_spawn_from_element builds a follow-up effect from the element's direction, orientation and
// position.
constexpr std::uint32_t kind_pull = 90;
constexpr std::uint32_t kind_blast = 1224;
constexpr std::uint32_t kind_mark = 60;
constexpr std::uint32_t mark_sound = 3906;
constexpr std::uint32_t blast_sound = 4358;
constexpr std::uint8_t owner_state_type = 8;
constexpr std::uint32_t owner_state = 2;
constexpr std::uint32_t player_flags = 0x300000;
constexpr std::uint32_t nav_graph = 0x8015ABD0;
constexpr std::uint32_t no_sound = 0xFFFF;
constexpr std::uint32_t sound_a = 0xF6;
constexpr std::uint32_t sound_b = 0xFA;

// The blast: the colour effect, and the objects it removes.
constexpr std::uint32_t flash_red = 200, flash_green = 128, flash_blue = 0, flash_alpha = 255, flash_time = 5;
constexpr std::uint32_t remains_type = 999;
constexpr std::uint32_t remains_param = 2223;
constexpr std::uint32_t removed_link_event = 1;
constexpr std::uint32_t removed_trigger = 4;
constexpr std::int8_t survivor_kind = 15;
constexpr std::uint32_t survivor_entry = 0x4B;
constexpr std::uint32_t type_kind_actor = 1;
constexpr std::uint32_t blast_removable = 0x100;  // object flags

constexpr std::uint32_t fixed_direction = 0x801270C8;
constexpr std::uint32_t matrix_word = 0x80126FE0;
constexpr std::uint32_t matrix_word_value = 0x80126FF0;
constexpr std::uint32_t matrix_bytes = 64;

// The element's position words are passed to the sound request as raw float bits.
void play_blast_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    const std::uint32_t at = element + fx::position;
    call(rdram, ctx, snd_req_server_a,
         {blast_sound, load_u32(rdram, at), load_u32(rdram, at + 4), load_u32(rdram, at + 8), 0, 0xFFFFFFFFu});
}

// True when any of the three response bytes equals 8 and the owner is a nonzero actor record with
// either of the 0x300000 flag bits set.
bool owner_takes_state(const std::uint8_t* rdram, std::uint32_t element, std::uint32_t owner) {
    bool typed = false;
    for (std::uint32_t i = 0; i < 3; ++i) typed |= vexo::load_u8(rdram, element + fx::responses + i) == owner_state_type;
    return typed && owner != 0 && vexo::load_u8(rdram, owner + object::record_class) == object::class_actor &&
           (load_u32(rdram, owner + object::flags) & player_flags) != 0;
}

// The checks run in order: actor class, a type record of kind 1, and the 0x100 flag.
// obj_class_test is called only when all three pass, and it must return 0.
bool removed_by_blast(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    if (vexo::load_u8(rdram, obj + object::record_class) != object::class_actor) return false;
    if (load_u32(rdram, load_u32(rdram, obj + object::type_record) + type_record::kind) != type_kind_actor) return false;
    if ((load_u32(rdram, obj + object::flags) & blast_removable) == 0) return false;
    return call(rdram, ctx, obj_class_test, {obj}) == 0;
}

// Clears word_320, fires link event 1 and trigger 4 with the type's two trigger words, and
// releases the object. It then spawns the remains effect at the position still held in the
// object's record, with orientation words (0, sin 0, 0, cos 0), and plays the blast sound.
void remove_object(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint32_t obj) {
    const std::uint32_t type = load_u32(rdram, obj + object::type_record);
    store_u32(rdram, obj + object::word_320, 0);
    call(rdram, ctx, objlink_spawn, {obj, removed_link_event, obj});
    call(rdram, ctx, obj_flag_trigger,
         {obj, obj + object::brain, removed_trigger, load_u32(rdram, type + type_record::trigger_word_a),
          load_u32(rdram, type + type_record::trigger_word_b)});
    call(rdram, ctx, obj_release, {obj});
    const float sine = math::call_sinf(rdram, ctx, 0.0f);
    // The sine is also written to the shared half-angle sine word before the cosine call.
    vexo::store_f32(rdram, math::half_angle_sine, sine);
    const float cosine = math::call_cosf(rdram, ctx, 0.0f);
    const std::uint32_t at = obj + object::position;
    call(rdram, ctx, fx_spawn,
         {effect::system::address, remains_type, 0, 0, 0, 0, remains_param, 0, 0, 0, 0, math::bits(sine), 0, math::bits(cosine),
          load_u32(rdram, at), load_u32(rdram, at + 4), load_u32(rdram, at + 8), 0, 0xFFFFFFFFu, 1});
    play_blast_sound(rdram, ctx, element);
}

// The follow-up's start: the element's position, or that plus its offset turned about z
// and carried by the matrix of the object the element hangs on.
math::Vec3 follow_up_position(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint32_t descriptor) {
    const math::Vec3 base = math::load_vec3(rdram, element + fx::position);
    // A nonzero alt_scale word in the descriptor means no offset: the plain position is used.
    if (load_u32(rdram, descriptor + entry::alt_scale) != 0) return base;
    // The first two angles and the third are read here as a planar offset and its turn.
    const float x = vexo::load_f32(rdram, element + fx::angles);
    const float y = vexo::load_f32(rdram, element + fx::angles + 4);
    // A zero planar offset skips the matrix work.
    if (x == 0.0f && y == 0.0f) return base;

    abi::StackFrame frame(ctx, matrix_bytes + 16);
    const std::uint32_t matrix = frame.at(0);
    const std::uint32_t point = frame.at(matrix_bytes);
    // The offset is negated, then turned by a z rotation built from the third angle word, which is
    // passed as raw bits.
    math::store_vec3(rdram, point, {-x, -y, 0.0f});
    call(rdram, ctx, math_mtx_rot_z, {matrix, load_u32(rdram, element + fx::angles + 8)});
    call(rdram, ctx, math_mtx_xform_point, {matrix, point, point});
    const std::uint32_t attached = call(rdram, ctx, fx_facing_matrix, {element, 0});
    // When fx_facing_matrix gives a nonzero matrix, the turned offset is carried through it as
    // well.
    if (attached != 0) call(rdram, ctx, math_mtx_xform_point, {attached, point, point});
    store_u32(rdram, matrix_word, matrix_word_value);
    const math::Vec3 offset = math::load_vec3(rdram, point);
    return {base.x + offset.x, base.y + offset.y, base.z + offset.z};
}

}  // namespace

// a0 effect element: the end-of-life work of its kind, the owner's state and its sounds.
GAME_FUNCTION(fx_element_finish) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = load_u32(rdram, element + fx::owner);
    // Effect ids other than the three handled here skip straight to the owner and sound steps.
    switch (vexo::load_u16(rdram, element + fx::effect_id)) {
        case kind_pull:
            call(rdram, ctx, warp_pull_detach, {element, 1});
            break;
        case kind_blast:
            call(rdram, ctx, warp_pull_detach, {element, 0});
            call(rdram, ctx, fx_blast_clear, {element});
            break;
        case kind_mark: {
            // The flag is set only when the owner has a linked record. The mark sound plays either
            // way.
            const std::uint32_t large = owner != 0 ? load_u32(rdram, owner + object::linked_object) : 0;
            if (large != 0) store_u32(rdram, large + bigrec::effect_end_flag, 1);
            call(rdram, ctx, snd_req_server_a_ex, {mark_sound});
            break;
        }
        default:
            break;
    }
    if (owner_takes_state(rdram, element, owner)) {
        const std::uint32_t large = load_u32(rdram, owner + object::linked_object);
        // The nearest node is written to the large record's AI record before bigrec_set_state
        // switches the record to state 2.
        const std::uint32_t node = call(rdram, ctx, path_nearest_node, {nav_graph, large + object::position});
        store_u32(rdram, load_u32(rdram, large + bigrec::ai) + objb::cur_node, node);
        call(rdram, ctx, bigrec_set_state, {large, owner, owner_state});
    }
    call(rdram, ctx, fx_helper_a, {element});
    // The sound ids are read from the record named by the definition's reactions word. Each id
    // other than 0xFFFF leads to the same stop request for the element.
    const std::uint32_t sounds = load_u32(rdram, load_u32(rdram, element + fx::definition) + entry::reactions);
    if (vexo::load_u16(rdram, sounds + sound_a) != no_sound) call(rdram, ctx, snd_req_stop_owner, {element, 0xFFFFFFFFu});
    if (vexo::load_u16(rdram, sounds + sound_b) != no_sound) call(rdram, ctx, snd_req_stop_owner, {element, 0xFFFFFFFFu});
}

// a0 effect element: the player's flash, the blast sound, and the frame's removable actors
// removed (kind-15 survivors start an entry instead).
GAME_FUNCTION(fx_blast_clear) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    // The flash runs only when a holder record exists and its view word is nonzero.
    const std::uint32_t player = call(rdram, ctx, obj_get_34, {bigrec::holder});
    const std::uint32_t attached = player != 0 ? load_u32(rdram, player + bigrec::view) : 0;
    if (attached != 0)
        call(rdram, ctx, hud_helper_a,
             {attached, flash_red, flash_green, flash_blue, flash_alpha, 0, flash_time, flash_time});
    play_blast_sound(rdram, ctx, element);
    play_blast_sound(rdram, ctx, element);
    const std::uint32_t list = world::record + world::active_list;
    // The active count is reloaded on every pass, so any change the calls inside make to it is
    // seen.
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, world::record + world::active_count); ++i) {
        const std::uint32_t obj = load_u32(rdram, list + 4 * static_cast<std::uint32_t>(i));
        if (removed_by_blast(rdram, ctx, obj)) {
            remove_object(rdram, ctx, element, obj);
        } else if (static_cast<std::int8_t>(vexo::load_u8(rdram, obj + object::state_bytes)) == survivor_kind) {
            // XOR with one random bit picks entry 0x4B or 0x4A.
            const std::uint32_t entry = survivor_entry ^ (call(rdram, ctx, math_rand, {}) & 1);
            call(rdram, ctx, obj_start_entry_by_id, {obj, obj + object::brain, entry});
        }
    }
}

// a0 effect element, a1 effect parameter, a2 word, a3 flags: v0 the follow-up effect.
GAME_FUNCTION(fx_spawn_from_element) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const std::uint32_t param = vexo::arg_u32(ctx, 1);
    const std::uint32_t word = vexo::arg_u32(ctx, 2);
    const std::uint32_t flags = vexo::arg_u32(ctx, 3);
    const std::uint32_t descriptor = load_u32(rdram, element + fx::definition);
    // A descriptor with the fixed-direction flag uses the shared fixed vector; otherwise the
    // element's own velocity is the direction.
    const bool fixed = (load_u32(rdram, descriptor + entry::flags) & entry::flag_fixed_direction) != 0;
    const std::uint32_t direction = fixed ? fixed_direction : element + fx::velocity;

    abi::StackFrame frame(ctx, math::quat_bytes);
    const std::uint32_t orientation = frame.at(0);
    // The follow-up's orientation is a quaternion built from that direction in a stack buffer.
    call(rdram, ctx, math_quat_from_dir, {orientation, direction});
    const math::Vec3 at = follow_up_position(rdram, ctx, element, descriptor);
    // Only the element's flags_passed_on bits carry over, ORed with the flags from a3.
    const std::uint32_t passed = (load_u32(rdram, element + fx::flags) & fx::flags_passed_on) | flags;
    // The direction and orientation go as raw words and the position as float bits, with a2 passed
    // in the next-to-last slot.
    const std::uint32_t spawned = call(
        rdram, ctx, fx_spawn,
        {effect::system::address, load_u32(rdram, element + fx::caller_word), element, load_u32(rdram, element + fx::owner),
         load_u32(rdram, element + fx::shared_counter), load_u32(rdram, element + fx::target), param,
         load_u32(rdram, direction), load_u32(rdram, direction + 4), load_u32(rdram, direction + 8),
         load_u32(rdram, orientation), load_u32(rdram, orientation + 4), load_u32(rdram, orientation + 8),
         load_u32(rdram, orientation + 12), math::bits(at.x), math::bits(at.y), math::bits(at.z), 0, word, passed});
    vexo::return_s32(ctx, static_cast<std::int32_t>(spawned));
}

}  // namespace game
