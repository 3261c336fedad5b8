#pragma once
// The UI's start and its work on every presented frame. The renderer context runs both
// on the thread that presents frames.

namespace vexoui {

// Builds the UI's fixed contexts (the launcher); once.
void setup_ui();

// One frame: takes the SDL events the input handed over, shows the launcher while nothing
// is shown and no game has started, then runs the launcher's frame callback while it is shown.
void run_ui_frame();

}  // namespace vexoui
