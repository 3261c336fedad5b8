#pragma once
// The words the screen openers and flow steps keep or read, and the push flags they use.

#include <cstdint>

namespace game::opener {

// Flags of ui_push_screen: hide and block what lies below, only block its input, stay shown and
// served whatever covers it, or neither.
inline constexpr std::uint32_t push_covering = 12;
inline constexpr std::uint32_t push_blocking = 4;
inline constexpr std::uint32_t push_background = 3;
inline constexpr std::uint32_t push_beneath = 0;
inline constexpr std::uint32_t all_ports = 15;
inline constexpr std::uint32_t no_ports = 0;

inline constexpr std::uint32_t chosen_port = 0x801027B4;     // s32, -1 none
inline constexpr std::uint32_t limited_opens = 0x801027B8;   // how often the limited opener opened
inline constexpr std::uint32_t limited_max = 3;
inline constexpr std::uint32_t saved_music = 0x801027BC;     // music id kept by the music-save step

// The model view's screen is tagged with the game address of the opener that shows it.
inline constexpr std::uint32_t model_view_tag = 0x00419AC0;
// The intro flow, run instead of the eight-object screen after a save.
inline constexpr std::uint32_t flow_intro = 0x0041828C;
// Routines the step after mode 3 queues, by game address.
inline constexpr std::uint32_t step_resume_game = 0x00419BF0;
inline constexpr std::uint32_t step_set_state_c4 = 0x00419B58;

// The path screens' creation arguments.
inline constexpr std::uint32_t scene_path_110 = 110;
inline constexpr std::uint32_t loaded_path_214 = 214;
inline constexpr std::uint32_t template3_argument = 102;


inline constexpr std::int32_t pak_status_absent = -2;
inline constexpr std::uint32_t all_sounds = 0xFFFFFFFFu;
inline constexpr std::uint32_t no_music = 0xFFFFFFFFu;
inline constexpr std::uint32_t music_1 = 1;
inline constexpr std::uint32_t music_7 = 7;

}  // namespace game::opener
