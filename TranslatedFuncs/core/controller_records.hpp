#pragma once
// The controller records of the four ports and the combined fifth, and the globals of the
// controller read and the rumble beside them.

#include <cstdint>

#include "../state/match_records.hpp"

namespace game::controller {

inline constexpr std::uint32_t ports = 4;
inline constexpr std::uint32_t records = 0x80131ED0;   // port p at records + size * p
inline constexpr std::uint32_t combined = 0x80132760;  // directly after the four ports

// ControllerRecord.
inline constexpr std::uint32_t size = 548;
inline constexpr std::uint32_t connected = 0x000;         // s32
inline constexpr std::uint32_t port = 0x004;              // s8
inline constexpr std::uint32_t listen_position = 0x008;   // f32 x, y, z
inline constexpr std::uint32_t previous_buttons = 0x014;  // u32
inline constexpr std::uint32_t buttons = 0x018;           // u32: pad bits plus stick bits
inline constexpr std::uint32_t pressed = 0x01C;           // events since the last latch
inline constexpr std::uint32_t short_released = 0x020;
inline constexpr std::uint32_t double_pressed = 0x024;
inline constexpr std::uint32_t repeated = 0x028;          // pressed or auto-repeated
inline constexpr std::uint32_t counters = 0x02C;          // 4 bytes per bit, see below
inline constexpr std::uint32_t latched_previous = 0x0AC;
inline constexpr std::uint32_t latched_buttons = 0x0B0;
inline constexpr std::uint32_t latched_pressed = 0x0B4;
inline constexpr std::uint32_t latched_short_released = 0x0B8;
inline constexpr std::uint32_t latched_double_pressed = 0x0BC;
inline constexpr std::uint32_t latched_repeated = 0x0C0;
inline constexpr std::uint32_t stick_x = 0x0C4;  // s8, dead-zoned and clamped
inline constexpr std::uint32_t stick_y = 0x0C5;
inline constexpr std::uint32_t latched_stick_x = 0x0C6;
inline constexpr std::uint32_t latched_stick_y = 0x0C7;
inline constexpr std::uint32_t motor_ready = 0x0C8;        // s32
inline constexpr std::uint32_t rumble_request = 0x0CC;     // s32, 0 off
inline constexpr std::uint32_t rumble_strength = 0x0D0;    // f32
inline constexpr std::uint32_t rumble_accumulator = 0x0D4; // f32
inline constexpr std::uint32_t motor_pfs = 0x0D8;          // OSPfs
inline constexpr std::uint32_t effect_list = 0x140;        // effect list record
inline constexpr std::uint32_t effect_nodes = 0x16C;       // three 60-byte nodes
inline constexpr std::uint32_t effect_node_count = 3;
inline constexpr std::uint32_t detect_cleared = 0x220;     // u32

// The per-bit counters: four signed bytes for each of the bits 0..31.
namespace counter {
inline constexpr std::uint32_t size = 4;
inline constexpr std::uint32_t presses = 0;   // presses in the double-press window
inline constexpr std::uint32_t since = 1;     // reads since the last press, at most 30
inline constexpr std::uint32_t repeat = 2;    // repeat countdown
inline constexpr std::uint32_t hold = 3;      // +2 per held read
}  // namespace counter

// Stick direction bits added to the pad's 16 button bits.
inline constexpr std::uint32_t stick_y_low = 0x10000;
inline constexpr std::uint32_t stick_x_low = 0x20000;
inline constexpr std::uint32_t stick_x_high = 0x40000;
inline constexpr std::uint32_t stick_y_high = 0x80000;

// SI phases: what the operation started at the previous retrace was.
inline constexpr std::uint8_t phase_read = 0;
inline constexpr std::uint8_t phase_query = 1;
inline constexpr std::uint8_t phase_idle = 2;
inline constexpr std::uint8_t phase_presence = 3;

// Globals.
inline constexpr std::uint32_t pak_removed = 0x80131C50;   // + 4p
inline constexpr std::uint32_t si_phase = 0x80131C60;      // byte
inline constexpr std::uint32_t pak_event = 0x80131C70;     // + 4p
inline constexpr std::uint32_t lock_queue = 0x80131C90;    // OSMesgQueue, one slot
inline constexpr std::uint32_t world_effects = 0x80131CB0; // effect list record
inline constexpr std::uint32_t statuses = 0x80131EC0;      // OSContStatus[4]
inline constexpr std::uint32_t si_slot = 0x80132BC0;
inline constexpr std::uint32_t watched = 0x80132BD0;       // byte + p
inline constexpr std::uint32_t saved_requests = 0x80132BE0;// + 4p
inline constexpr std::uint32_t pak_present = 0x80132BF0;   // + 4p
inline constexpr std::uint32_t si_queue = 0x80132C00;      // OSMesgQueue, one slot
inline constexpr std::uint32_t pads = 0x80132C20;          // OSContPad[4]
inline constexpr std::uint32_t enabled = 0x80103280;       // byte
inline constexpr std::uint32_t rumble_paused = 0x80103288; // s32
inline constexpr std::uint32_t first_scan = 0x8010328C;    // s32
inline constexpr std::uint32_t lock_holder_priority = 0x80103290;  // s32, -1 when free
inline constexpr std::uint32_t lock_slot = 0x80131C40;     // the lock queue's one message
inline constexpr std::uint32_t request_nodes = 0x80131CE0; // the world effect list's 60-byte nodes
inline constexpr std::uint32_t request_node_count = 8;
inline constexpr std::uint32_t first_port = 0x80131C80;    // s16, lowest connected port, -1 none
inline constexpr std::uint32_t cont_pattern = 0x80103281;  // byte, written by osContInit
inline constexpr std::uint32_t connected_count = 0x80103282;  // byte
inline constexpr std::uint32_t computer_record = 0x80132990;  // what a computer player reads

// Cartridge data.
inline constexpr std::uint32_t combined_stick_scale = 0x800F9BF0;  // f64
inline constexpr std::uint32_t stick_special = 0x800F9BF8;         // f64
inline constexpr std::uint32_t stick_special_x = 0x800F9C00;       // f32
inline constexpr std::uint32_t stick_special_y = 0x800F9C04;       // f32
inline constexpr std::uint32_t stick_lower = 0x800F9C08;           // f64
inline constexpr std::uint32_t stick_lower_x = 0x800F9C10;         // f32
inline constexpr std::uint32_t stick_upper = 0x800F9C18;           // f64
inline constexpr std::uint32_t stick_upper_x = 0x800F9C20;         // f32
inline constexpr std::uint32_t stick_lower_y = 0x800F9C24;         // f32
inline constexpr std::uint32_t stick_upper_y = 0x800F9C28;         // f32
inline constexpr std::uint32_t duty_threshold = 0x800F9C2C;        // f32

// Rumble mute conditions kept by other parts of the game.
inline constexpr std::uint32_t mute_byte = match_rec::at(match_rec::match_flag_2d);
inline constexpr std::uint32_t mute_word = 0x8015AAB0;
inline constexpr std::uint32_t play_state_word = 0x801660E0;  // rumble only while it is 1

constexpr std::uint32_t record_of(std::uint32_t p) { return records + size * p; }

}  // namespace game::controller
