#pragma once
// The hand-over of SDL events from the main thread, which pumps them, to the UI's frame,
// and the mouse mode that any thread may ask about.

typedef union SDL_Event SDL_Event;

namespace vexoui {

// Any thread; lock-free.
void post_sdl_event(const SDL_Event& event);
// The UI's frame: the oldest queued event, false when none is left.
bool take_sdl_event(SDL_Event& event);

// True while the mouse drives the UI; true until the UI first decides otherwise.
bool is_mouse_mode_active();
// Switches the UI to mouse mode, as a mouse click would.
void enter_mouse_mode();

}  // namespace vexoui
