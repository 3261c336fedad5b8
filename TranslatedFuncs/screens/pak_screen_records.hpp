#pragma once
// The controller-pak screens' shared globals, the main screen's 40-byte state record and the
// copy of the current pak's directory: 16 entries of 60 bytes with each file's presence,
// ownership, name, extension, size and progress summary.

#include <cstdint>

namespace game::pakscreen {

// Globals (words in game data).
inline constexpr std::uint32_t saved_flag = 0x80102AC0;        // 1 after a successful save
inline constexpr std::uint32_t state_ptr = 0x80102AC4;         // the main screen's state; 0 none
inline constexpr std::uint32_t port = 0x80102AC8;              // port 0-3 shown; -1 none
inline constexpr std::uint32_t first_ready_port = 0x80102ACC;  // lowest ready port of a scan; -1 none
inline constexpr std::uint32_t dir_buffer = 0x80102AD0;        // the 972-byte directory block
inline constexpr std::uint32_t dir = 0x80102AD4;               // dir_buffer while it is valid, else 0
inline constexpr std::uint32_t entry_copy = 0x80102AD8;        // a 60-byte block
inline constexpr std::uint32_t selected_entry = 0x80102ADC;    // entry_copy while it holds the entry under the cursor
inline constexpr std::uint32_t pending_msg = 0x80102AE0;       // message for the main screen; 0 none
inline constexpr std::uint32_t pending_delay = 0x80102AE4;     // f32 time before it is sent
inline constexpr std::uint32_t port_absent = 0x80125F30;       // four words, 1 for a port without controller
inline constexpr std::uint32_t chooser_port = 0x80125F40;      // port handed to the loading routine
inline constexpr std::uint32_t screen_mode = 0x80125F44;       // copy of the state's mode

inline constexpr std::int32_t no_port = -1;

// The main screen's state (its local data).
namespace state {
inline constexpr std::uint32_t size = 40;
inline constexpr std::uint32_t scanning = 0x00;  // 1 scanning, 2 summary taken at start-up, 0 port chosen
inline constexpr std::uint32_t summary_taken = 0x04;
inline constexpr std::uint32_t mode = 0x08;  // operation 0-4
inline constexpr std::uint32_t start_mode = 0x0C;
inline constexpr std::uint32_t closing = 0x10;
inline constexpr std::uint32_t page_kind = 0x14;  // page_* below
inline constexpr std::uint32_t elapsed = 0x18;    // f32
inline constexpr std::uint32_t lock = 0x1C;
inline constexpr std::uint32_t poll_timer = 0x20;  // f32
inline constexpr std::uint32_t leave_after = 0x24;

inline constexpr std::int32_t page_panel = 0;
inline constexpr std::int32_t page_list = 1;
inline constexpr std::int32_t page_dialog = 2;
}  // namespace state

// The operations of the main screen.
namespace mode {
inline constexpr std::int32_t save = 0;
inline constexpr std::int32_t load = 1;
inline constexpr std::int32_t manage = 2;
inline constexpr std::int32_t startup_check = 3;
inline constexpr std::int32_t startup_manage = 4;
}  // namespace mode

// The directory block at dir_buffer.
namespace dirrec {
inline constexpr std::uint32_t size = 972;
inline constexpr std::uint32_t free_pages = 0x000;
inline constexpr std::uint32_t has_own = 0x004;
inline constexpr std::uint32_t entries = 0x008;
inline constexpr std::uint32_t selected_index = 0x3C8;  // -1 none
inline constexpr std::int32_t entry_count = 16;
}  // namespace dirrec

// One directory entry.
namespace entry {
inline constexpr std::uint32_t size = 60;
inline constexpr std::uint32_t file_no = 0x00;
inline constexpr std::uint32_t present = 0x04;
inline constexpr std::uint32_t own = 0x08;
inline constexpr std::uint32_t summary = 0x0C;  // 16 bytes; the first word is -1 until read
inline constexpr std::uint32_t summary_time = 0x10;
inline constexpr std::uint32_t summary_scene = 0x18;  // byte
inline constexpr std::uint32_t summary_place = 0x19;  // byte
inline constexpr std::uint32_t name = 0x1C;           // 16 characters and a NUL
inline constexpr std::uint32_t ext = 0x2D;            // 4 characters and a NUL
inline constexpr std::uint32_t pages = 0x34;
inline constexpr std::uint32_t label = 0x38;  // text address, 0 none
}  // namespace entry

// Address of entry `index` (0-15) of the directory block at `directory`.
constexpr std::uint32_t entry_at(std::uint32_t directory, std::int32_t index) {
    return directory + dirrec::entries + entry::size * static_cast<std::uint32_t>(index);
}

// Screen messages of the main screen's own.
namespace msg {
inline constexpr std::uint32_t close = 3;
inline constexpr std::uint32_t refresh_list = 26;
inline constexpr std::uint32_t back = 200;
inline constexpr std::uint32_t start_scan = 201;  // param: the mode
inline constexpr std::uint32_t manage = 202;
inline constexpr std::uint32_t slot_chosen = 203;
inline constexpr std::uint32_t load = 204;
inline constexpr std::uint32_t save = 205;
inline constexpr std::uint32_t save_notice = 206;
inline constexpr std::uint32_t load_ask = 207;
inline constexpr std::uint32_t save_into_slot = 208;
inline constexpr std::uint32_t save_replacing = 209;  // save, then delete the selected own file
inline constexpr std::uint32_t delete_file = 210;
inline constexpr std::uint32_t delete_then_save = 211;
inline constexpr std::uint32_t delete_ask = 212;
inline constexpr std::uint32_t overwrite_ask = 213;
inline constexpr std::uint32_t repair_ask = 214;
inline constexpr std::uint32_t repair = 215;
inline constexpr std::uint32_t damaged = 216;
inline constexpr std::uint32_t reread = 217;
inline constexpr std::uint32_t recheck = 218;
inline constexpr std::uint32_t check_port = 219;
inline constexpr std::uint32_t rescan = 220;
inline constexpr std::uint32_t next_port = 221;
}  // namespace msg

}  // namespace game::pakscreen
