#pragma once
// The globals of the sound, preset, item and timed screens and of the three-choice dialog, the
// tables their rows read. The settings records
// themselves (levels, mode, item and preset records, music selection) are the game-state
// block's (state/game_state_records.hpp).

#include <cstdint>

namespace game::settings_screen {

// The three-choice dialog the controller-pak screen asks through.
inline constexpr std::uint32_t choice_dialog = 0x80102AF0;  // the open dialog object, 0 none
inline constexpr std::uint32_t choice_answer = 0x80102AF4;  // s32: 0 none yet, else 1, 2 or 3

// The sound screen and its rows.
inline constexpr std::uint32_t sound_word_b00 = 0x80102B00;      // cleared when the screen opens
inline constexpr std::uint32_t preview_effect = 0x80102B04;      // low 16 bits: level row 6's sound id
inline constexpr std::uint32_t preview_stream = 0x80102B08;      // level row 7's stream key
inline constexpr std::uint32_t preview_music = 0x80102B0C;       // s32 music id of the preview
inline constexpr std::uint32_t screen_music = 0x80125FD0;        // s32 music id the screen keeps
inline constexpr std::uint32_t kept_music = 0x801027BC;          // s32 second music id, -1 none
inline constexpr std::uint32_t keep_music_flag = 0x80124ECF;     // u8: with a mode, keep both ids
inline constexpr std::uint32_t music_fader = 0x801660EC;         // f32 the sound server reads

// The count of times the timed screen's action opened it.
inline constexpr std::uint32_t timed_screen_count = 0x801027B8;  // s32

// Texts by id: 8-byte entries whose first word is the address of a list indexed by the text set.
inline constexpr std::uint32_t texts_by_id = 0x801023A8;
inline constexpr std::uint32_t text_entry_size = 8;

// Item screen tables: the type descriptor index of each item id (entries 1..9; the descriptors
// are world/type_descriptors.hpp's) and the preview model of each item (entry = item id - 1).
inline constexpr std::uint32_t item_record_index = 0x800F34A4;
inline constexpr std::uint32_t item_models = 0x800F8988;
inline constexpr std::int32_t first_item = 1;
inline constexpr std::int32_t last_item = 9;

// The model preview's local data (36 bytes).
namespace preview {
inline constexpr std::uint32_t size = 36;
inline constexpr std::uint32_t wanted_model = 0x00;  // s32, 0 none
inline constexpr std::uint32_t shown_model = 0x04;   // s32
inline constexpr std::uint32_t fade = 0x08;          // a one-value tween (16 bytes)
inline constexpr std::uint32_t fade_value = 0x0C;    // f32, its current value
inline constexpr std::uint32_t seen_state = 0x18;    // s32
inline constexpr std::uint32_t angle_a = 0x1C;       // f32
inline constexpr std::uint32_t angle_b = 0x20;       // f32
}  // namespace preview

}  // namespace game::settings_screen
