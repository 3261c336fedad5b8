#pragma once
// The UI's work on every presented frame, before it draws: the SDL events the main thread
// handed over are routed into the shown contexts, controller buttons and the left stick become
// key presses, the mouse or navigation mode follows the last input, the configuration modal
// opens on request, the launcher runs while shown, and each shown context takes its queued
// updates. The present thread does all of it under the UI mutex, each context's tree touched
// only while that context is open.

#include <cstdint>
#include <functional>

#include "vexoui/ui_context.hpp"

namespace vexoui {

struct UiState;

// Builds the UI's fixed contexts (the launcher and the prompt); once.
void setup_ui();

// The clock of the key repeat, in 100-nanosecond ticks. Null restores the system clock.
using UiClock = std::int64_t (*)();
void set_ui_clock(UiClock clock);

// The configuration modal that Escape and the Toggle Menu input open while the game runs,
// registered by the screens that build it. Without one, the request opens nothing.
void set_config_modal(ContextId context, std::function<void()> open);

// The frame's work before drawing, under the UI mutex: shows the launcher while nothing is shown
// and no game has started, routes the queued input, runs the launcher while shown and lets the
// shown contexts take their updates. False when nothing is shown, so nothing is to be drawn.
bool run_ui_frame(UiState& state);
// Sizes the "main" context to the frame (its dp ratio height / 1080), then updates and draws
// each shown context through the state's document renderer, bottom first, each while it is open.
void update_and_draw_shown_contexts(UiState& state, int width, int height);

// After a frame's input: mouse mode follows a click or a large move, navigation mode a key,
// button or stick push (navigation wins); a flip marks the frame as focus-changed.
void update_navigation_mode(UiState& state, bool mouse_request, bool navigation_request);
// Gives the topmost mouse-capturing context a focus fit for the mode.
void refocus_top_context(UiState& state, bool navigation_request);

bool is_last_input_controller();

}  // namespace vexoui
