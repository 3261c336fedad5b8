#pragma once
// The words and records of the match's closing screens: the ready check's per-player words, the
// memory notice's shown flag, the winner line's phrase index, the turning-model widgets' local
// data and the words through which they tint the model, and the statistics widget's records.

#include <cstdint>

#include "../gfx/gfx_state_records.hpp"

namespace game::results_screen {

// s32 [4], player p at +4*(p-1): 1 once that player has pressed on the ready check.
inline constexpr std::uint32_t ready_flags = 0x80125EA0;
inline constexpr std::uint32_t ready_players = 4;
inline constexpr std::uint32_t ready_flag(std::uint32_t player) { return ready_flags + 4 * (player - 1); }

inline constexpr std::uint32_t memory_note_shown = 0x80102AB0;  // s32, 1 once shown; never cleared
inline constexpr std::uint32_t results_phrase = 0x80102AA0;     // s32, 0..6: the winner line's phrase

// The model tint the material routine reads: the widgets reuse the graphics state's words. The
// first is the scene's render flag, the second switches the environment-colour override on and
// the four floats (0..255) are that colour.
inline constexpr std::uint32_t scene_draw_flag = gfx_state::fog_switch;
inline constexpr std::uint32_t model_env_override = gfx_state::fog_mode;
inline constexpr std::uint32_t model_env_color = gfx_state::fog_colour;

inline constexpr std::uint32_t model_draw_params = 0x80103328;     // the model drawer's parameter record
inline constexpr std::uint32_t fixed_model_matrices = 0x80125EB0;  // two 64-byte fixed-point matrices
inline constexpr std::uint32_t fe_view_word_120 = 0x120;           // s32 of the front-end view record
inline constexpr std::uint32_t fe_view_value = 0x530;              // f32 of the front-end view record

// Local data of the turning-model widget.
namespace viewport {
inline constexpr std::uint32_t yaw = 0x00;       // f32
inline constexpr std::uint32_t pitch = 0x04;     // f32
inline constexpr std::uint32_t model_id = 0x08;  // s32
inline constexpr std::uint32_t speed = 0x0C;     // f32
inline constexpr std::uint32_t word_10 = 0x10;   // the third creation word, kept
inline constexpr std::uint32_t matrices = 0x18;  // two 64-byte fixed-point matrices
inline constexpr std::uint32_t matrix_size = 64;
inline constexpr std::uint32_t size = 152;
}  // namespace viewport

// One statistic of one contestant, as the scan fills it.
namespace stat_record {
inline constexpr std::uint32_t label = 0x00;
inline constexpr std::uint32_t value = 0x04;       // s32
inline constexpr std::uint32_t total = 0x08;       // s32, over the active contestants
inline constexpr std::uint32_t minimum = 0x0C;     // s32
inline constexpr std::uint32_t maximum = 0x10;     // s32
inline constexpr std::uint32_t order = 0x14;       // u8
inline constexpr std::uint32_t show_value = 0x15;  // u8
inline constexpr std::uint32_t percent = 0x16;     // u8
inline constexpr std::uint32_t show_share = 0x17;  // u8
inline constexpr std::uint32_t leads = 0x18;       // u8
inline constexpr std::uint32_t size = 28;
}  // namespace stat_record

// Local data of the statistics widget of a results row.
namespace stats_widget {
inline constexpr std::uint32_t contestant = 0x00;
inline constexpr std::uint32_t phase = 0x04;    // 0 waiting, 1 growing, 2 holding, 3 shrinking
inline constexpr std::uint32_t written = 0x08;  // 2 after a statistic was written
inline constexpr std::uint32_t showing = 0x0C;  // 1 the next cycle shows the title, 2 statistics
inline constexpr std::uint32_t next_stat = 0x10;
inline constexpr std::uint32_t record = 0x14;       // a statistic record
inline constexpr std::uint32_t label_scale = 0x30;  // f32
inline constexpr std::uint32_t value_scale = 0x34;  // f32
inline constexpr std::uint32_t title_id = 0x38;     // s32, 0 none
inline constexpr std::uint32_t size = 60;

inline constexpr std::uint32_t showing_title = 1;
inline constexpr std::uint32_t showing_stats = 2;
}  // namespace stats_widget

}  // namespace game::results_screen
