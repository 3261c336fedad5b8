// The first large-record handlers of group H: the mode value, the screen marker, the re-typing
// from the record's 28-byte record, list checks, the view block, the switch into state 3 when
// the record moves, the move and air steps and the small stops, halts and resets. The large
// record's state table names most of them; they get a0 = the large record and a1 = a second
// record (the large record itself as an object when its state machine calls them).

#include <cstdint>

#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

// Reserves sixteen no-op instructions at the entry of each marked function so that entry can be
// patched at run time; here it marks the empty stubs and the one-line handlers.
#define PADDED __attribute__((patchable_function_entry(16)))

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t mode_word = game_state::state_mode;
// In this mode a record whose selection byte is set is re-typed as record28 id 18 instead of by
// its own char_type.
constexpr std::uint32_t mode_selection = 5;
constexpr std::uint32_t round_word = 0x80124EE8;
// A nonzero byte here makes bigrec_list_pause_check return before its reset check.
constexpr std::uint32_t paused_byte = match_rec::at(match_rec::flag_2f);
constexpr std::uint32_t marker_2d_mode = 0x801659B8;
constexpr std::uint32_t screen_width = 0x801149E0;
constexpr std::uint32_t screen_height = 0x801149E4;
// Compared against air_scale_limit in bigrec_air_step: the world velocity is rebuilt only while
// this value is below the limit.
constexpr std::uint32_t air_scale = 0x80124EC4;  // f32
constexpr std::uint32_t flags_126ec0 = 0x80126EC0;
constexpr std::uint32_t flag_126ec0_bit = 0x100000;
// bigrec_set_current writes this word; the state handlers read the same address as cur_record for
// bigrec_continue_or_end_cur.
constexpr std::uint32_t current_large = 0x80171A40;

// Tuning constants (cartridge data).
constexpr std::uint32_t marker_margin = 0x800FE200;        // f32
constexpr std::uint32_t view_block_b0 = 0x800FE204;        // f32
constexpr std::uint32_t view_block_90 = 0x800FE208;        // f32
constexpr std::uint32_t view_block_98 = 0x800FE20C;        // f32
constexpr std::uint32_t view_block_a0 = 0x800FE210;        // f32
// Both speeds must equal this value exactly, after widening to double, for
// bigrec_to_state3_when_moving to leave the state alone.
constexpr std::uint32_t rest_speed = 0x800FE218;           // f64
constexpr std::uint32_t air_rise = 0x800FE220;             // f32
constexpr std::uint32_t air_scale_limit = 0x800FE224;      // f32
constexpr std::uint32_t side_speed_negative = 0x800FE228;  // f32
constexpr std::uint32_t side_speed_positive = 0x800FE22C;  // f32
constexpr std::uint32_t side_rise = 0x800FE230;            // f32
constexpr std::uint32_t stop_speed_damping = 0x800FE238;   // f64
constexpr std::uint32_t stop_rise_damping = 0x800FE240;    // f64
constexpr std::uint32_t stop_rise_floor = 0x800FE248;      // f32
constexpr std::uint32_t speed_damping = 0x800FE250;        // f64
constexpr std::uint32_t halt_constant = 0x800FE258;        // f32

// The large-record state table: 24-byte entries, the enter hook at +0, flags +0xC, animation +0x10.
constexpr std::uint32_t state_table = 0x8010A65C;
constexpr std::uint32_t state_entry_size = 24;
constexpr std::uint32_t entry_enter_hook = 0x00;
constexpr std::uint32_t entry_flags = 0x0C;
constexpr std::uint32_t entry_anim = 0x10;
// The state entry for this state starts at state_table + 24 * 3 = state_table + 72.
constexpr std::uint32_t state_moving = 3;
// Cleared in the record's flags on every switch made by bigrec_to_state3_when_moving, before the
// enter hook runs.
constexpr std::uint32_t flag_wobble = object::flag_node_wobble;

// Passed as the third argument to player_read_mouse_look and player_walk_motion in
// bigrec_move_step.
constexpr std::uint32_t mouse_look_table = 0x8010A548;
constexpr std::uint32_t walk_table = 0x8010A50C;

constexpr std::int32_t marker_image = 508;
constexpr std::uint32_t record28_selected = 18;
// Kind passed with the first two lookups; the last fallback replaces it with the all-ones
// wildcard.
constexpr std::uint32_t kind_large = 11;
constexpr std::uint32_t entry_byte_12 = 0x12;
constexpr std::uint32_t entry_byte_14 = 0x14;
constexpr std::uint32_t entry_key_value = 0x10;
// Three consecutive words are copied into bigrec::type_copy when an entry is found.
constexpr std::uint32_t entry_copy = 0x100;  // f32 x3
// Offset within the sub-record the object's type_record points to; bigrec_air_step scales it by
// air_rise to set the vertical velocity.
constexpr std::uint32_t sub_rise = 0x24;     // f32 of the object's sub-record
constexpr std::uint32_t sound_slot_air = 14;
constexpr std::uint32_t sound_slot_stop = 5;
constexpr std::int32_t stop_sound = 14982;

// View record fields read by the marker.
constexpr std::uint32_t view_w = 0x29C, view_h = 0x2A0, view_x0 = 0x2A4, view_y0 = 0x2A8;

// Every mode test in this file reads this word through here; bigrec_mode_value and bigrec_air_step
// treat 0 as a case of its own.
std::uint32_t mode(const std::uint8_t* rdram) { return load_u32(rdram, mode_word); }

// Zeroes the three f32 velocity components of the object record; the large record itself is
// untouched.
void clear_velocity(std::uint8_t* rdram, std::uint32_t object_record) {
    for (std::uint32_t i = 0; i < 3; ++i) store_f32(rdram, object_record + object::velocity + 4 * i, 0.0f);
}

// A float scaled by a double and narrowed again.
void damp(std::uint8_t* rdram, std::uint32_t at, double factor) {
    store_f32(rdram, at, static_cast<float>(static_cast<double>(load_f32(rdram, at)) * factor));
}

// Looks up an entry in world::record's table by kind and key value; the fallback chain below
// treats a 0 result as no match.
std::uint32_t find_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id, std::uint32_t value) {
    return abi::call(rdram, ctx, scene_find_entry7c, {world::record, id, value});
}

// Keeps the low 16 bits and sign-extends them to a full word, e.g. 40000 becomes -25536, passed as
// 0xFFFF9C40.
std::uint32_t bits_s16(std::int32_t value) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(value)));
}

}  // namespace

// Sets the record's lives from the mode: 1 when the mode is 0 or 3, the round count plus one in
// mode 6, and -1 in any other mode.
GAME_FUNCTION(bigrec_mode_value) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t m = mode(rdram);
    std::int32_t value = 1;
    if (m != 0) {
        if (m == 3)
            value = 1;
        else if (m == 6)
            value = vexo::load_s32(rdram, round_word) + 1;
        else
            value = -1;
    }
    // Only 16 bits are stored, so -1 lands as 0xFFFF; with round word 2 in mode 6 the stored value
    // is 3.
    vexo::store_u16(rdram, large + bigrec::lives, static_cast<std::uint16_t>(value));
    // Cleared on every call, whichever mode is active.
    store_u32(rdram, large + bigrec::word_13a8, 0);
}

// Draws image 508 just past the view's lower-right corner, scaled by the view's size against the
// screen's.
GAME_FUNCTION(bigrec_draw_marker) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    abi::call(rdram, ctx, gfx2d_begin, {vexo::load_u8(rdram, marker_2d_mode)});
    const float w = load_f32(rdram, view + view_w);
    const float h = load_f32(rdram, view + view_h);
    // For a view 160 wide on a 320-wide screen sx is 0.5, so the margin k is halved along x, as it
    // is along y with sy.
    const float sx = w / static_cast<float>(vexo::load_s32(rdram, screen_width));
    const float sy = h / static_cast<float>(vexo::load_s32(rdram, screen_height));
    const float k = load_f32(rdram, marker_margin);
    // The corner is x0 + w; with x0 = 0, w = 160, k = 10 and sx = 0.5 the marker sits at x = 165.
    const float x = load_f32(rdram, view + view_x0) + w + k * sx;
    const float y = load_f32(rdram, view + view_y0) + h + k * sy;
    // The frame comes from the float marker_frame truncated to an integer, the position goes as
    // sign-extended 16-bit words and the scales as raw float bits.
    abi::call(
        rdram, ctx, gfx2d_draw_image_id,
        {static_cast<std::uint32_t>(marker_image),
         static_cast<std::uint32_t>(abi::truncate_to_s32(load_f32(rdram, large + bigrec::marker_frame))),
         bits_s16(abi::truncate_to_s32(x)), bits_s16(abi::truncate_to_s32(y)), math::bits(sx), math::bits(sy), 1});
}

// Re-types the large record from its record28 entry and resets its value and mp_health to the
// scaled maximum.
GAME_FUNCTION(bigrec_retype_by_record28) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t selection = load_u32(rdram, large + bigrec::sel);
    // The byte after the selection byte is cleared first, before the selection byte is read below.
    vexo::store_u8(rdram, selection + 1, 0);
    std::uint32_t id = vexo::load_u8(rdram, large + bigrec::char_type);
    // Mode 5 with a nonzero selection byte forces id 18; every other case uses char_type.
    if (mode(rdram) == mode_selection && vexo::load_u8(rdram, selection) != 0) id = record28_selected;
    const std::uint32_t record28 = abi::call(rdram, ctx, find_record28, {id});

    // The lookups narrow in order: kind 11 with record28's key, then kind 11 with any key, then
    // any kind with any key; each later one runs only when the previous one returned 0.
    std::uint32_t entry = find_entry(rdram, ctx, kind_large, load_u32(rdram, record28 + entry_key_value));
    if (entry == 0) entry = find_entry(rdram, ctx, kind_large, 0xFFFFFFFFu);
    if (entry == 0) entry = find_entry(rdram, ctx, 0xFFFFFFFFu, 0xFFFFFFFFu);

    // Only an empty table leaves no entry: the record then keeps its copies.
    store_u32(rdram, large + bigrec::type_rec, entry);
    // type_rec has already been written, so a failed lookup leaves it 0 while the type bytes and
    // the copies keep their old values.
    if (entry != 0) {
        vexo::store_u8(rdram, large + object::type_byte_12, vexo::load_u8(rdram, entry + entry_byte_12));
        vexo::store_u8(rdram, large + object::type_byte_14, vexo::load_u8(rdram, entry + entry_byte_14));
        for (std::uint32_t i = 0; i < 3; ++i)
            store_u32(rdram, large + bigrec::type_copy + 4 * i, load_u32(rdram, entry + entry_copy + 4 * i));
    }

    // Shifted left by 8, so a scaled value of 100 becomes 25600; the state handlers'
    // maximum_health computes the same figure.
    const std::uint32_t value = abi::call(rdram, ctx, obj_scaled_value, {large}) << 8;
    store_u32(rdram, large + bigrec::value, value);
    store_u32(rdram, large + bigrec::mp_health, value);
    // Set to 0xFF on every call, whether or not an entry was found.
    vexo::store_u8(rdram, large + object::type_byte_16, 0xFF);
}

// state_check_and_reset runs only after all four guards pass; rumble is turned off for the header
// only when it returns nonzero.
GAME_FUNCTION(bigrec_list_pause_check) {
    const std::uint32_t header = vexo::arg_u32(ctx, 0);
    if (abi::call(rdram, ctx, current_rec_field38, {}) != 0) return;
    if (abi::call(rdram, ctx, float_helper_1257, {}) != 0) return;
    // Mode 0 or a set paused byte ends the check here.
    if (mode(rdram) == 0 || vexo::load_u8(rdram, paused_byte) != 0) return;
    if (abi::call(rdram, ctx, state_check_and_reset, {}) != 0) abi::call(rdram, ctx, bigrec_list_rumble_off, {header});
}

// Walks the list from the holder's head through next_player until a 0 link, counting records whose
// view_mode is nonzero; an empty list returns 0.
GAME_FUNCTION(bigrec_list_count_active) {
    std::int32_t count = 0;
    for (std::uint32_t large = load_u32(rdram, vexo::arg_u32(ctx, 0) + bigrec::holder_list_head); large != 0;
         large = load_u32(rdram, large + bigrec::next_player)) {
        if (load_u32(rdram, large + bigrec::view_mode) != 0) ++count;
    }
    vexo::return_s32(ctx, count);
}

// The two leading words become all ones and the listed words zero; words 0xC through 0x8C keep
// whatever they held.
GAME_FUNCTION(rec_view_block_init) {
    const std::uint32_t block = vexo::arg_u32(ctx, 0);
    store_u32(rdram, block + 0x0, 0xFFFFFFFFu);
    store_u32(rdram, block + 0x4, 0xFFFFFFFFu);
    for (const std::uint32_t at : {0x8u, 0x9Cu, 0xA4u, 0xA8u, 0xACu, 0xB4u, 0xB8u}) store_u32(rdram, block + at, 0);
    store_f32(rdram, block + 0x90, load_f32(rdram, view_block_90));
    // 0x94 gets the same constant as 0x90.
    store_f32(rdram, block + 0x94, load_f32(rdram, view_block_90));
    store_f32(rdram, block + 0x98, load_f32(rdram, view_block_98));
    store_f32(rdram, block + 0xA0, load_f32(rdram, view_block_a0));
    store_f32(rdram, block + 0xB0, load_f32(rdram, view_block_b0));
}

// A state handler that always returns 0.
PADDED GAME_FUNCTION(bigrec_handler_zero) { vexo::return_s32(ctx, 0); }

// Only a1 is used: the second record's velocity is zeroed.
PADDED GAME_FUNCTION(obj_clear_velocity_002D7EF4) { clear_velocity(rdram, vexo::arg_u32(ctx, 1)); }
PADDED GAME_FUNCTION(obj_clear_velocity_002D83EC) { clear_velocity(rdram, vexo::arg_u32(ctx, 1)); }

// When either speed differs from rest, saves the current state and its flags, enters state 3, and
// runs that state's enter hook with a0 and a1.
GAME_FUNCTION(bigrec_to_state3_when_moving) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t other = vexo::arg_u32(ctx, 1);
    const double rest = load_f64(rdram, rest_speed);
    if (static_cast<double>(load_f32(rdram, large + bigrec::forward_speed)) == rest &&
        static_cast<double>(load_f32(rdram, large + bigrec::side_speed)) == rest)
        return;
    store_u32(rdram, large + bigrec::prev_state, load_u32(rdram, large + bigrec::player_state));
    store_u32(rdram, large + bigrec::previous_state_word, load_u32(rdram, large + bigrec::state_flags));
    store_u32(rdram, large + bigrec::player_state, state_moving);
    store_u32(rdram, large + bigrec::obj_flags, load_u32(rdram, large + bigrec::obj_flags) & ~flag_wobble);
    // A zero hook is skipped; the hook may switch the record on to another state.
    const std::uint32_t hook = load_u32(rdram, state_table + state_entry_size * state_moving + entry_enter_hook);
    if (hook != 0) abi::call_at(rdram, ctx, hook, {large, other});
    // Re-read after the hook, so the flags and animation come from the state the record ended in,
    // which may not be 3.
    const std::uint32_t state = load_u32(rdram, large + bigrec::player_state);
    const std::uint32_t entry = state_table + state_entry_size * state;
    store_u32(rdram, large + bigrec::state_flags, load_u32(rdram, entry + entry_flags));
    const std::uint32_t anim = load_u32(rdram, entry + entry_anim);
    // An entry animation of 0 leaves sub_mode unchanged.
    if (anim != 0) store_u32(rdram, large + bigrec::sub_mode, anim);
    // The state timer restarts only when the record is still in state 3.
    if (load_u32(rdram, large + bigrec::player_state) == state_moving) store_f32(rdram, large + bigrec::state_time, 0.0f);
}

PADDED GAME_FUNCTION(func_002D7FF4) {}
PADDED GAME_FUNCTION(func_002D7FFC) {}

// Runs the sway, settle, mouse-look and walk updates in that order, then picks an animation from
// the speeds the walk step just wrote.
GAME_FUNCTION(bigrec_move_step) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t other = vexo::arg_u32(ctx, 1);
    abi::call(rdram, ctx, player_view_sway_walk, {large, other});
    // Moves settle_value toward 0.0 by steps of 0.25.
    abi::call(rdram, ctx, math_approach_ptr, {large + bigrec::settle_value, math::bits(0.0f), math::bits(0.25f)});
    abi::call(rdram, ctx, player_read_mouse_look, {large, other, mouse_look_table});
    abi::call(rdram, ctx, player_walk_motion, {large, other, walk_table});
    const float x = load_f32(rdram, large + bigrec::forward_speed);
    const float z = load_f32(rdram, large + bigrec::side_speed);
    std::int32_t anim;
    // Both speeds zero give 2660; otherwise the larger of the two decides, and a tie goes to
    // forward: x = -1, z = 0 gives 2662, x = 0, z = -1 gives 2664, and x = z = 0.5 gives 2661.
    if (x == 0.0f && z == 0.0f)
        anim = 2660;
    else if (z > x)
        anim = z > 0.0f ? 2663 : 2662;
    else
        anim = x > 0.0f ? 2661 : 2664;
    store_u32(rdram, large + bigrec::sub_mode, static_cast<std::uint32_t>(anim));
}

// Sets the object's rise, adds any platform motion, then either rebuilds the world velocity when
// the mode is nonzero or plays the air sound when it is 0.
GAME_FUNCTION(bigrec_air_step) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t object_record = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = load_u32(rdram, object_record + object::type_record);
    store_f32(rdram, object_record + object::velocity + 4, load_f32(rdram, air_rise) * load_f32(rdram, sub + sub_rise));

    // A nonzero link adds the platform's point delta, read back from the 12 reserved stack bytes
    // at offsets 0, 4 and 8, to all three velocity components.
    const std::uint32_t platform = abi::call(rdram, ctx, obj_kind1_link34, {object_record});
    if (platform != 0) {
        abi::StackFrame frame(ctx, math::vec3_bytes);
        abi::call(rdram, ctx, obj_point180_delta, {platform, frame.at(0)});
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t at = object_record + object::velocity + 4 * i;
            store_f32(rdram, at, load_f32(rdram, at) + load_f32(rdram, frame.at(4 * i)));
        }
    }

    if (mode(rdram) != 0) {
        // At or above the limit nothing is written, but the function still returns without the
        // sound.
        if (load_f32(rdram, air_scale_limit) > load_f32(rdram, air_scale)) {
            const float yaw = load_f32(rdram, large + object::heading);
            const float s = math::call_sinf(rdram, ctx, yaw);
            const float c = math::call_cosf(rdram, ctx, yaw);
            const float x = load_f32(rdram, large + bigrec::forward_speed);
            const float z = load_f32(rdram, large + bigrec::side_speed);
            // Rotates the speeds by the heading: at yaw 0 (s = 0, c = 1) the result is (-z, 0,
            // -x).
            store_f32(rdram, large + bigrec::world_velocity, -(s * x) - c * z);
            store_f32(rdram, large + bigrec::world_velocity + 4, 0.0f);
            store_f32(rdram, large + bigrec::world_velocity + 8, -(c * x) + s * z);
        }
        return;
    }
    // The sound is skipped only when both the flag call and link_saved_value are nonzero.
    if (abi::call(rdram, ctx, obj_flag_15ac, {large}) != 0 && load_u32(rdram, large + bigrec::link_saved_value) != 0)
        return;
    abi::call(rdram, ctx, bigrec_play_sound, {large, sound_slot_air});
}

GAME_FUNCTION(bigrec_side_speed_set) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    // A zero strafe input counts as positive.
    const bool negative = load_f32(rdram, large + bigrec::strafe_input) < 0.0f;
    store_f32(rdram, large + bigrec::side_speed, load_f32(rdram, negative ? side_speed_negative : side_speed_positive));
    // The vertical velocity of the second record is set to side_rise on every call, whichever side
    // was chosen.
    store_f32(rdram, vexo::arg_u32(ctx, 1) + object::velocity + 4, load_f32(rdram, side_rise));
}

// Clears only bit 0x100000 of the shared flag word and keeps the other bits.
PADDED GAME_FUNCTION(flag_126ec0_clear) {
    store_u32(rdram, flags_126ec0, load_u32(rdram, flags_126ec0) & ~flag_126ec0_bit);
}

GAME_FUNCTION(bigrec_stop_and_damp) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t object_record = vexo::arg_u32(ctx, 1);
    // The id for sound slot 5 comes from bigrec_sound_id and is passed straight on to the stop
    // request.
    abi::call(rdram, ctx, snd_req_stop_id, {abi::call(rdram, ctx, bigrec_sound_id, {large, sound_slot_stop})});

    const double speed_factor = load_f64(rdram, stop_speed_damping);
    damp(rdram, large + bigrec::forward_speed, speed_factor);
    damp(rdram, large + bigrec::side_speed, speed_factor);
    const std::uint32_t rise_at = object_record + object::velocity + 4;
    // After damping, the rise cannot go below the floor: with a floor of -5 and a factor of 0.5,
    // -12 becomes -6 and is then raised to -5, while -8 becomes -4 and stays.
    damp(rdram, rise_at, load_f64(rdram, stop_rise_damping));
    if (load_f32(rdram, stop_rise_floor) > load_f32(rdram, rise_at))
        store_f32(rdram, rise_at, load_f32(rdram, stop_rise_floor));

    store_u32(rdram, large + bigrec::word_fb0, 0);
    abi::call(rdram, ctx, view_bob_reset, {load_u32(rdram, large + bigrec::view)});
    abi::call(rdram, ctx, obj_reset_slot, {large + bigrec::ring});
    // Sound 14982 plays at the object's position; the three coordinates are passed as raw float
    // bits, followed by 0.0f and all ones.
    abi::call(rdram, ctx, snd_req_server_a,
              {static_cast<std::uint32_t>(stop_sound), load_u32(rdram, object_record + object::position),
               load_u32(rdram, object_record + object::position + 4),
               load_u32(rdram, object_record + object::position + 8), math::bits(0.0f), 0xFFFFFFFFu});
}

// Scales both speeds and the second record's vertical velocity by the same factor.
GAME_FUNCTION(bigrec_damp_speeds) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const double factor = load_f64(rdram, speed_damping);
    damp(rdram, large + bigrec::forward_speed, factor);
    damp(rdram, large + bigrec::side_speed, factor);
    damp(rdram, vexo::arg_u32(ctx, 1) + object::velocity + 4, factor);
}

// Zeroes both speeds and the second record's velocity, and loads halt_value from its constant.
GAME_FUNCTION(bigrec_halt) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    store_f32(rdram, large + bigrec::forward_speed, 0.0f);
    store_f32(rdram, large + bigrec::side_speed, 0.0f);
    store_f32(rdram, large + bigrec::halt_value, load_f32(rdram, halt_constant));
    clear_velocity(rdram, vexo::arg_u32(ctx, 1));
}

PADDED GAME_FUNCTION(func_002D83FC) {}
PADDED GAME_FUNCTION(func_002D8404) {}

// Zeroes the second record's velocity, then releases the large record's sound nodes and its 1364
// sound.
GAME_FUNCTION(bigrec_halt_release_sounds) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    clear_velocity(rdram, vexo::arg_u32(ctx, 1));
    abi::call(rdram, ctx, rec_release_snd_nodes, {large});
    abi::call(rdram, ctx, rec_release_snd_1364, {large});
}

PADDED GAME_FUNCTION(func_002D8444) {}

// Stores a0 in the shared word that bigrec_continue_or_end_cur reads.
PADDED GAME_FUNCTION(bigrec_set_current) { store_u32(rdram, current_large, vexo::arg_u32(ctx, 0)); }

}  // namespace game
