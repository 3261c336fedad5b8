#pragma once
// The carried object of a large record (the object record at large record + 0x368): the
// fields of its actor's type area, the carry-type entry words it reads, and helpers shared by
// its handlers and state routines.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/play_modes.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::carry {

// Actor type area of the carried object.
inline constexpr std::uint32_t spin_angle = 0x160;  // f32, read by the joint callbacks
inline constexpr std::uint32_t spin_rate = 0x164;   // f32
inline constexpr std::uint32_t rest_value = 0x168;  // f32
inline constexpr std::uint32_t cooldown = 0x16C;    // f32
inline constexpr std::uint32_t word_174 = 0x174;
inline constexpr std::uint32_t alternate_shown = 0x17C;    // types 1 and 3
inline constexpr std::uint32_t copied_byte = 0x17F;        // u8, copied to object byte +0x001
inline constexpr std::uint32_t variant_alternate = 0x180;  // types 1 and 3
inline constexpr std::uint32_t timer = 0x184;              // f32
inline constexpr std::uint32_t variant_plain = 0x188;      // types 0 and 2
inline constexpr std::uint32_t timer_frame = 0x18C;        // s32, model variant of type 24
inline constexpr std::uint32_t lift_sound_played = 0x190;
inline constexpr std::uint32_t linked = 0x194;         // linked object, 0 none
inline constexpr std::uint32_t cleared_words = 0x174;  // nine words cleared by the set-up
inline constexpr std::uint32_t cleared_word_count = 9;
inline constexpr std::uint32_t repeat_timer = brain::word_64;  // f32

// Object words of the carried object.
inline constexpr std::uint32_t use_end_half = 0x11C;  // s16, -1 when a use ends in entry 2

// Words of a carry-type entry.
inline constexpr std::uint32_t entry_group_table = 0x08;
inline constexpr std::uint32_t entry_use_scale = 0x20;      // f32
inline constexpr std::uint32_t entry_offset_single = 0x30;  // f32 x3
inline constexpr std::uint32_t entry_offset_multi = 0x3C;   // f32 x3
inline constexpr std::uint32_t entry_state_table = 0x58;
inline constexpr std::uint32_t entry_joint_callback = 0x5C;
inline constexpr std::uint32_t entry_step_routine = 0x60;

// Entry ids of the carried object's state tables.
inline constexpr std::uint32_t entry_after_switch = 0;
inline constexpr std::uint32_t entry_switch = 1;
inline constexpr std::uint32_t entry_ready = 2;
inline constexpr std::uint32_t entry_use = 4;
inline constexpr std::uint32_t entry_used = 5;
inline constexpr std::uint32_t entry_used_last = 7;
inline constexpr std::uint32_t entry_idle_variant = 8;

inline constexpr std::uint32_t fx_system = 0x8013F838;
inline constexpr std::uint32_t frame_buffer_index = 0x80104E6C;
inline constexpr std::uint32_t timer_set_select = 0x801659C8;  // bit 0x4: second set of timer constants
inline constexpr std::uint32_t second_timer_set = 0x4;
inline constexpr std::uint32_t trigger_button = 0x2000;

// Large-record state table: 24 bytes per state.
inline constexpr std::uint32_t state_table = 0x8010A65C;
inline constexpr std::uint32_t state_entry_size = 24;
inline constexpr std::uint32_t state_idle_entry = 0x12;  // s16
inline constexpr std::uint32_t state_step_entry = 0x16;  // s16

inline std::uint32_t large_of(const std::uint8_t* rdram, std::uint32_t carried) {
    return vexo::load_u32(rdram, carried + object::linked_object);
}
inline std::uint32_t actor_of(std::uint32_t carried) { return carried + object::brain; }
inline std::int32_t current_type(const std::uint8_t* rdram, std::uint32_t large) {
    return vexo::load_s32(rdram, large + bigrec::cur_kind);
}
// The entry of a carry type; 0 for an id outside the table (-1: no type), which is never
// looked up.
inline std::uint32_t type_entry(const std::uint8_t* rdram, std::int32_t type) {
    if (type < 0 || type >= type_desc::type_ids) return 0;
    return vexo::load_u32(rdram, type_desc::descriptor_slot(static_cast<std::uint32_t>(type)));
}
inline std::int16_t state_half(const std::uint8_t* rdram, std::uint32_t large, std::uint32_t half) {
    return vexo::load_s16(rdram, state_table + state_entry_size * vexo::load_u32(rdram, large + bigrec::player_state) + half);
}
inline bool mode_zero(const std::uint8_t* rdram) { return play_mode::one_player(rdram); }
inline bool second_timer_constants(const std::uint8_t* rdram) {
    return (vexo::load_u32(rdram, timer_set_select) & second_timer_set) != 0;
}

inline void start_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t object, std::uint32_t id) {
    abi::call(rdram, ctx, obj_start_entry_by_id, {object, object + object::brain, id});
}

// The byte of the large record's selection record; 0 while no selection is made (or there is
// no selection record).
inline std::uint8_t selection_byte(const std::uint8_t* rdram, std::uint32_t large) {
    const std::uint32_t selection = vexo::load_u32(rdram, large + bigrec::sel);
    return selection != 0 ? vexo::load_u8(rdram, selection) : 0;
}
inline bool trigger_held(const std::uint8_t* rdram, std::uint32_t large) {
    return (vexo::load_u32(rdram, large + bigrec::buttons_held) & trigger_button) != 0;
}
inline std::uint32_t type_flags(const std::uint8_t* rdram, std::uint32_t large) {
    const std::uint32_t entry = type_entry(rdram, current_type(rdram, large));
    return entry != 0 ? vexo::load_u32(rdram, entry + type_desc::flags) : 0;
}
// The current type's use scale (type entry float +0x20); 0 for no type.
inline float use_scale(const std::uint8_t* rdram, std::uint32_t large) {
    const std::uint32_t entry = type_entry(rdram, current_type(rdram, large));
    return entry != 0 ? vexo::load_f32(rdram, entry + entry_use_scale) : 0.0f;
}

// Whether a use must end in entry 2 instead: a running sequence, or the large record's
// positive no-hit time.
bool use_blocked(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t large);
// Ends a use in entry 2, restarting it even when it is current.
void force_ready(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carried);
// Fires the current type with the effect id, or ends the use in entry 2 when it is blocked.
void use_or_stop(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carried, std::uint32_t id);

// The switch to the pending carry type shared by the switch routines; `rate` is the game
// address of the float both use rates take.
void switch_to_pending(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carried, std::uint32_t rate);

}  // namespace game::carry
