#pragma once
// The save layer's records: what each controller port holds, the controller-pak handles,
// the heap table that mirrors each pak's directory, and the identity strings and character
// table the game data image provides.

#include <cstdint>

namespace game::pak_save {

inline constexpr std::uint32_t ports = 4;

// Per port p.
inline constexpr std::uint32_t rumble_records = 0x80177250;  // + rumble_record_size * p
inline constexpr std::uint32_t rumble_record_size = 0x70;
inline constexpr std::uint32_t rumble_flag = 0x00;           // byte: 1 when a rumble pak answered
inline constexpr std::uint32_t rumble_pfs = 0x08;            // OSPfs handed to the motor set-up
inline constexpr std::uint32_t port_states = 0x80177410;     // s32 + 4p
inline constexpr std::uint32_t pak_statuses = 0x80177420;    // s32 + 4p
inline constexpr std::uint32_t pak_handles = 0x80177430;     // OSPfs + pak_handle_size * p
inline constexpr std::uint32_t pak_handle_size = 0x68;

// Port states.
inline constexpr std::int32_t state_unknown = 0;
inline constexpr std::int32_t state_nothing = 1;
inline constexpr std::int32_t state_rumble = 2;
inline constexpr std::int32_t state_pak = 3;

// Pak statuses (meaningful in state_pak); they are also the layer's results.
inline constexpr std::int32_t status_ready = 0;
inline constexpr std::int32_t failed = -1;
inline constexpr std::int32_t status_absent = -2;
inline constexpr std::int32_t status_failing = -3;
inline constexpr std::int32_t status_damaged = -4;
inline constexpr std::int32_t status_pending = -5;

// Layer globals.
inline constexpr std::uint32_t ready_word = 0x80114980;
inline constexpr std::uint32_t directory_table = 0x80114984;   // block address, 0 when absent
inline constexpr std::uint32_t directory_handle = 0x80114988;
inline constexpr std::uint32_t character_table = 0x8011498C;   // 66 bytes: text of each pak code
inline constexpr std::uint32_t character_codes = 66;
inline constexpr std::uint32_t table_owner = 0x801148B0;
inline constexpr std::uint32_t read_buffer_owner = 0x801148C0;
inline constexpr std::uint32_t verify_copy_owner = 0x801148D8;
inline constexpr std::uint32_t heap_kind = 0x23;

// The save screens' file identity (game data).
inline constexpr std::uint32_t company_text = 0x800F4318;  // 2 characters
inline constexpr std::uint32_t game_code_text = 0x800F431C;  // 4 characters
inline constexpr std::uint32_t file_name_text = 0x800F4324;  // at most 16 characters

// The directory table: one section per port.
inline constexpr std::uint32_t section_size = 516;
inline constexpr std::uint32_t table_size = section_size * ports;
inline constexpr std::uint32_t free_bytes = 0x000;           // s32
inline constexpr std::uint32_t entries = 0x004;              // file states from here
inline constexpr std::uint32_t entry_count = 16;
inline constexpr std::uint32_t entry_size = 32;

// One file state, as the console library fills it.
inline constexpr std::uint32_t file_size = 0x00;     // u32, 0 = entry free
inline constexpr std::uint32_t game_code = 0x04;     // u32, first character in the high byte
inline constexpr std::uint32_t company_code = 0x08;  // u16, first character in the high byte
inline constexpr std::uint32_t extension = 0x0A;     // 4 pak codes
inline constexpr std::uint32_t name = 0x0E;          // 16 pak codes
inline constexpr std::uint32_t extension_length = 4;
inline constexpr std::uint32_t name_length = 16;

inline constexpr std::uint32_t page_size = 256;

constexpr std::uint32_t port_state(std::uint32_t port) { return port_states + 4 * port; }
constexpr std::uint32_t pak_status(std::uint32_t port) { return pak_statuses + 4 * port; }
constexpr std::uint32_t pak_handle(std::uint32_t port) { return pak_handles + pak_handle_size * port; }
constexpr std::uint32_t rumble_record(std::uint32_t port) { return rumble_records + rumble_record_size * port; }
constexpr std::uint32_t entry_in(std::uint32_t table, std::uint32_t port, std::uint32_t i) {
    return table + section_size * port + entries + entry_size * i;
}

}  // namespace game::pak_save
