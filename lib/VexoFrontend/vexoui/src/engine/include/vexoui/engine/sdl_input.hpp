#pragma once
// SDL2 input for the engine: events turned into context input, the keycode conversion, and a system
// interface on SDL's clock, cursors and clipboard.

#include <map>
#include <string>

#include "vexoui/engine/system_interface.hpp"

union SDL_Event;
struct SDL_Cursor;

namespace vexoui::engine {

class Context;

// An SDL keycode as a key identifier; KI_UNKNOWN for keys the engine has no identifier for. F1 to F24
// all convert, so keys bound to F15 to F17 reach the UI as those keys.
int convert_sdl_key(int sdl_keycode);
// SDL modifier bits as KeyModifier bits.
int convert_sdl_modifiers(int sdl_modifiers);
// SDL's buttons 1 (left), 3 (right) and 2 (middle) as the engine's 0, 1 and 2; further ones follow on.
int convert_sdl_mouse_button(int sdl_button);

// Mouse motion, buttons and wheel, keys with modifiers, text input and the pointer leaving the window.
// Returns what the context answered (the UI is under the pointer or has the focus); false for events it
// does not take.
bool process_sdl_event(Context& context, const SDL_Event& event);

class SdlSystemInterface : public SystemInterface {
public:
    ~SdlSystemInterface() override;
    double elapsed_time() override;
    void set_mouse_cursor(const std::string& cursor) override;
    void set_clipboard_text(const std::string& text) override;
    std::string clipboard_text() override;

private:
    std::map<int, SDL_Cursor*> cursors_;
};

}  // namespace vexoui::engine
