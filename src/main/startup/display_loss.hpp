#pragma once
// The end of the program when its X display goes away (the server ends or the connection
// breaks). Xlib's own reaction, exit(), would run the static destructors while the renderer,
// game and audio threads still use what they destroy; the program ends at once instead.

namespace varkon {

// The status the program ends with when its display is lost.
inline constexpr int display_lost_status = 1;

// When SDL's video runs on X11: a lost connection to the display prints "The connection to
// the display was lost." on stderr and ends the process at once with `display_lost_status`.
// Call after SDL's video has started.
void end_when_display_is_lost();

}  // namespace varkon
