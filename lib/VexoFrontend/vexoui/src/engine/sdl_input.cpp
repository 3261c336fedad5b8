/*
 * Translates SDL input events into calls on the engine's Context, and provides an SDL-backed
 * system interface for time, cursors and the clipboard. process_sdl_event is the entry point. It
 * maps keys, buttons, modifiers and wheel steps through the convert_ helpers into the engine's
 * codes and returns whatever the matching Context handler returns. Events it does not forward
 * return false. SdlSystemInterface caches each system cursor it creates, keyed by SDL id, and
 * frees them all on destruction.
 */
#include "vexoui/engine/sdl_input.hpp"

#include <SDL.h>

#include "vexoui/engine/context.hpp"

namespace vexoui::engine {

int convert_sdl_key(int key) {
    // Letters, digits and function keys map by their offset from the first key of each run, so the
    // engine's codes must run in the same order. For example, SDLK_c gives KI_A + 2. F13 maps to
    // KI_F1 + 12, so F13 to F24 continue straight after F12. Keypad 1 to 9 start at KI_NUMPAD0 +
    // 1, and keypad 0 is handled in the switch below. Any key not listed returns KI_UNKNOWN.
    if (key >= SDLK_a && key <= SDLK_z) return KI_A + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return KI_0 + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return KI_F1 + (key - SDLK_F1);
    if (key >= SDLK_F13 && key <= SDLK_F24) return KI_F1 + 12 + (key - SDLK_F13);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return KI_NUMPAD0 + 1 + (key - SDLK_KP_1);
    switch (key) {
        case SDLK_SPACE: return KI_SPACE;
        case SDLK_RETURN: return KI_RETURN;
        case SDLK_ESCAPE: return KI_ESCAPE;
        case SDLK_BACKSPACE: return KI_BACK;
        case SDLK_TAB: return KI_TAB;
        case SDLK_DELETE: return KI_DELETE;
        case SDLK_INSERT: return KI_INSERT;
        case SDLK_HOME: return KI_HOME;
        case SDLK_END: return KI_END;
        case SDLK_PAGEUP: return KI_PRIOR;
        case SDLK_PAGEDOWN: return KI_NEXT;
        case SDLK_LEFT: return KI_LEFT;
        case SDLK_RIGHT: return KI_RIGHT;
        case SDLK_UP: return KI_UP;
        case SDLK_DOWN: return KI_DOWN;
        case SDLK_PAUSE: return KI_PAUSE;
        case SDLK_CAPSLOCK: return KI_CAPITAL;
        case SDLK_SEMICOLON: return KI_OEM_1;
        case SDLK_EQUALS: return KI_OEM_PLUS;
        case SDLK_COMMA: return KI_OEM_COMMA;
        case SDLK_MINUS: return KI_OEM_MINUS;
        case SDLK_PERIOD: return KI_OEM_PERIOD;
        case SDLK_SLASH: return KI_OEM_2;
        case SDLK_BACKQUOTE: return KI_OEM_3;
        case SDLK_LEFTBRACKET: return KI_OEM_4;
        case SDLK_BACKSLASH: return KI_OEM_5;
        case SDLK_RIGHTBRACKET: return KI_OEM_6;
        case SDLK_QUOTE: return KI_OEM_7;
        case SDLK_KP_0: return KI_NUMPAD0;
        case SDLK_KP_ENTER: return KI_NUMPADENTER;
        case SDLK_KP_MULTIPLY: return KI_MULTIPLY;
        case SDLK_KP_PLUS: return KI_ADD;
        case SDLK_KP_MINUS: return KI_SUBTRACT;
        case SDLK_KP_PERIOD: return KI_DECIMAL;
        case SDLK_KP_DIVIDE: return KI_DIVIDE;
        default: return KI_UNKNOWN;
    }
}

// Each SDL mask such as KMOD_CTRL covers both the left and right keys, so either side sets the
// same engine bit. Lock keys and other modifiers are dropped.
int convert_sdl_modifiers(int mod) {
    int out = 0;
    if (mod & KMOD_CTRL) out |= KM_CTRL;
    if (mod & KMOD_SHIFT) out |= KM_SHIFT;
    if (mod & KMOD_ALT) out |= KM_ALT;
    if (mod & KMOD_GUI) out |= KM_META;
    return out;
}

// Engine buttons count from zero with right as 1 and middle as 2, while SDL numbers left 1, middle
// 2 and right 3. Other buttons keep their SDL number minus one, so X1 (4) becomes 3.
int convert_sdl_mouse_button(int button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return button - 1;
    }
}

bool process_sdl_event(Context& context, const SDL_Event& event) {
    // Mouse and wheel events take the modifier state polled here. Key events use the modifiers
    // recorded in the key event instead.
    int modifiers = convert_sdl_modifiers(SDL_GetModState());
    switch (event.type) {
        case SDL_MOUSEMOTION:
            return context.process_mouse_move(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), modifiers);
        case SDL_MOUSEBUTTONDOWN:
            return context.process_mouse_button_down(convert_sdl_mouse_button(event.button.button), modifiers);
        case SDL_MOUSEBUTTONUP:
            return context.process_mouse_button_up(convert_sdl_mouse_button(event.button.button), modifiers);
        case SDL_MOUSEWHEEL: {
            // SDL counts away from the user as positive; the engine scrolls down for positive deltas.
            float delta = -static_cast<float>(event.wheel.y);
            // A flipped wheel reports y with its sign reversed, so it is turned back. For example,
            // y = 1 gives -1 normally but +1 when flipped.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
            return context.process_mouse_wheel(delta, modifiers);
        }
        case SDL_KEYDOWN:
            return context.process_key_down(convert_sdl_key(event.key.keysym.sym), convert_sdl_modifiers(event.key.keysym.mod));
        case SDL_KEYUP:
            return context.process_key_up(convert_sdl_key(event.key.keysym.sym), convert_sdl_modifiers(event.key.keysym.mod));
        case SDL_TEXTINPUT: {
            const char* text = event.text.text;
            // The SDL text field is a fixed array, so strnlen bounds the length by its size even
            // if no terminator falls inside it.
            return context.process_text_input(std::string_view(text, strnlen(text, sizeof event.text.text)));
        }
        case SDL_WINDOWEVENT:
            // Only the pointer leaving the window is forwarded, and this case returns false
            // whatever the context does.
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) context.process_mouse_leave();
            return false;
        default: return false;
    }
}

SdlSystemInterface::~SdlSystemInterface() {
    // Frees every cursor that set_mouse_cursor created; cursors_ owns them.
    for (auto& [id, cursor] : cursors_) SDL_FreeCursor(cursor);
}

// SDL's millisecond tick count, converted to seconds.
double SdlSystemInterface::elapsed_time() { return static_cast<double>(SDL_GetTicks64()) / 1000.0; }

void SdlSystemInterface::set_mouse_cursor(const std::string& name) {
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    // Any name not matched below falls back to the arrow cursor.
    if (name == "pointer" || name == "hand") id = SDL_SYSTEM_CURSOR_HAND;
    else if (name == "text") id = SDL_SYSTEM_CURSOR_IBEAM;
    else if (name == "move") id = SDL_SYSTEM_CURSOR_SIZEALL;
    else if (name == "wait") id = SDL_SYSTEM_CURSOR_WAIT;
    else if (name == "crosshair") id = SDL_SYSTEM_CURSOR_CROSSHAIR;
    else if (name == "not-allowed" || name == "unavailable") id = SDL_SYSTEM_CURSOR_NO;
    // operator[] adds a null entry on first use, so each system cursor is created once and then
    // reused. If creation fails, the current cursor stays and the next call tries again.
    auto& cursor = cursors_[id];
    if (!cursor) cursor = SDL_CreateSystemCursor(id);
    if (cursor) SDL_SetCursor(cursor);
}

void SdlSystemInterface::set_clipboard_text(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

std::string SdlSystemInterface::clipboard_text() {
    // The returned text is allocated by SDL, so it is copied and then released with SDL_free. A
    // null result yields an empty string.
    char* text = SDL_GetClipboardText();
    if (!text) return {};
    std::string out(text);
    SDL_free(text);
    return out;
}

}  // namespace vexoui::engine
