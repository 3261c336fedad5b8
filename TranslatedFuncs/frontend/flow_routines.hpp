/*
 * Lists the game addresses of the front end's flows, screen openers, steps and action routines,
 * grouped by role, so that flow code can put them into routine lists and the function lookup can
 * turn each one back into its routine. The values are plain constants with no shared state. A
 * group's place in the header does not follow its place in memory: the steps and openers
 * interleave, and step_rumble_off lies among the flows.
 */
#pragma once
// Game addresses of the routines the front end's flows program: the routine lists hold
// addresses, and the function lookup turns each back into its routine.

#include <cstdint>

namespace game::ui_routine {

// Flows.
inline constexpr std::uint32_t flow_front_a = 0x004181B4;
inline constexpr std::uint32_t flow_front_b = 0x00418218;
inline constexpr std::uint32_t flow_intro = 0x0041828C;
inline constexpr std::uint32_t flow_game_menu = 0x004183B0;
inline constexpr std::uint32_t flow_menu = 0x00418868;
inline constexpr std::uint32_t flow_leave_game = 0x00418BF4;
inline constexpr std::uint32_t flow_match_start = 0x00418D44;
inline constexpr std::uint32_t flow_match_prepare = 0x00418EA4;
inline constexpr std::uint32_t flow_match_go = 0x00418FC4;
inline constexpr std::uint32_t flow_match_begin = 0x00419034;
inline constexpr std::uint32_t flow_stage_back = 0x004190EC;
inline constexpr std::uint32_t flow_demo_restore = 0x00419D68;
inline constexpr std::uint32_t flow_to_intro = 0x00419DD4;

// Screen openers.
inline constexpr std::uint32_t open_screen_43c748 = 0x004188EC;
inline constexpr std::uint32_t open_screen_pair_1 = 0x00418918;
inline constexpr std::uint32_t open_screen_pair_0 = 0x00418944;
inline constexpr std::uint32_t open_screen_eight = 0x00418970;
inline constexpr std::uint32_t open_screen_435fc8 = 0x004189C8;
inline constexpr std::uint32_t open_screen_110 = 0x004189F4;
inline constexpr std::uint32_t open_screen_214 = 0x00418A3C;
inline constexpr std::uint32_t open_template3_102 = 0x00418A68;
inline constexpr std::uint32_t open_screen_434fb0 = 0x00418CC0;
inline constexpr std::uint32_t open_screen_441050 = 0x00419120;
inline constexpr std::uint32_t open_screen_437018 = 0x00419178;
inline constexpr std::uint32_t open_screen_42bb60 = 0x004191D8;
inline constexpr std::uint32_t open_screen_437068 = 0x00419384;
inline constexpr std::uint32_t open_screen_438d3c = 0x00419808;
inline constexpr std::uint32_t open_screen_43bf2c = 0x00419834;
inline constexpr std::uint32_t open_screen_430c18 = 0x00419860;
inline constexpr std::uint32_t open_screen_443024 = 0x004198CC;
inline constexpr std::uint32_t open_fade_box_in = 0x00419990;
inline constexpr std::uint32_t open_fade_box_out = 0x00419A24;
// Showing the model view is listed with the openers, while hiding it is listed with the steps,
// because hiding only drops the screen by its tag and hands on to the next routine.
inline constexpr std::uint32_t show_model_view = 0x00419AC0;

// Steps.
inline constexpr std::uint32_t hide_model_view = 0x00419B2C;
inline constexpr std::uint32_t step_fade_preset = 0x004199F4;
inline constexpr std::uint32_t step_set_state_c4 = 0x00419B58;
inline constexpr std::uint32_t step_clear_state_c4 = 0x00419B80;
inline constexpr std::uint32_t step_pause_game = 0x00419BA4;
inline constexpr std::uint32_t step_resume_game = 0x00419BF0;
inline constexpr std::uint32_t step_stage_setup = 0x00419C3C;
// Save and restore share one saved word. Restore requests the saved music only when a different
// key is playing, so it needs an earlier save in the same flow.
inline constexpr std::uint32_t step_music_save = 0x00419C84;
inline constexpr std::uint32_t step_music_restore = 0x00419CB0;
inline constexpr std::uint32_t step_music_none = 0x00419CEC;
inline constexpr std::uint32_t step_music_1 = 0x00419D10;
inline constexpr std::uint32_t step_music_7 = 0x00419D3C;
inline constexpr std::uint32_t step_rumble_off = 0x00418E78;
// Unlike the other steps, it does not continue the chain itself. It opens the match's intro
// screen, and that screen continues the flow when it is done.
inline constexpr std::uint32_t step_rumble_off_timer = 0x00419008;
// Queues the resume and set_state_c4 steps behind its own rumble stop, so one entry here runs
// three steps in a row.
inline constexpr std::uint32_t step_after_mode3 = 0x004196DC;

// Action routines.
inline constexpr std::uint32_t open_screen_322 = 0x0021EBF4;
inline constexpr std::uint32_t open_screen_140 = 0x0021ECB0;
inline constexpr std::uint32_t store_5_and_continue = 0x0021EF68;
inline constexpr std::uint32_t stop_sounds_and_continue = 0x0021EF8C;

}  // namespace game::ui_routine
