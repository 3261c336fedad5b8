#pragma once
// What the probe of the program built for the test kit's bootable image reports on stderr.

namespace boot_probe {

// Followed by the front end's running routine, as eight hexadecimal digits.
inline constexpr const char* routine_report = "boot probe: routine ";
// Followed by the game's mode (1 play, 2 the front end, 3 the change between two), in decimal.
inline constexpr const char* mode_report = "boot probe: mode ";
// Followed by where the first player's record stands, "x y z" in whole units.
inline constexpr const char* player_report = "boot probe: player at ";
// Followed by the routines of the front end's call list, each as " " and eight hexadecimal
// digits.
inline constexpr const char* call_list_report = "boot probe: call list";
// Followed by the framebuffer the video interface shows, then one of the two words below.
inline constexpr const char* framebuffer_report = "boot probe: video shows ";
inline constexpr const char* games_own = "(the game's)";
// Once in play, the display list of one finished frame, the lists it calls inlined (their
// call and end commands left out): " XXXXXXXX XXXXXXXX" per command.
inline constexpr const char* frame_list_report = "boot probe: frame list";
// Once a match is over, its ranking as the match record holds it: per ranked side, best
// first, " side,rank,score"; then " |" and per active contestant " number,side,score".
inline constexpr const char* ranking_report = "boot probe: ranking";
inline constexpr const char* not_the_games = "(not the game's)";

}  // namespace boot_probe
