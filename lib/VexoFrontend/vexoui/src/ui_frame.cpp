/*
 * Drives the UI once per renderer frame. on_renderer_frame takes the UI mutex and calls
 * run_ui_frame, which drains SDL events through a Router. The Router turns keys, mouse, controller
 * buttons and the left stick into input for the main engine context and records which kinds of
 * input the frame saw. After the events, key repeat, the switch between mouse mode and navigation
 * mode, and refocusing are settled, and each shown context processes its updates.
 * update_and_draw_shown_contexts then sizes the main context and updates and renders every shown
 * document while OpenedForFrame holds its context open. State touched only by the present thread
 * lives in frame_state, while the mouse mode is also published through an atomic so other threads
 * can read it without the lock.
 */
#include "vexoui/ui_frame.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include <SDL.h>

#include "core/ui_documents.hpp"
#include "ui_mutex.hpp"
#include "vexo/lifecycle.hpp"
#include "vexoinput/controller_identity.hpp"
#include "vexoinput/controllers.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/game_inputs.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/assign_players_modal.hpp"
#include "vexoui/base_style_sheet.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/document.hpp"
#include "vexoui/element.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/debug_overlay.hpp"
#include "vexoui/engine/document_renderer.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/event.hpp"
#include "vexoui/engine/sdl_input.hpp"
#include "vexoui/engine/system_interface.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/menu_actions.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/sdl_events.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_state.hpp"

namespace vexoui {

namespace {

// Key repeat, in 100-nanosecond ticks.
constexpr std::int64_t repeat_delay = 5'000'000;
// At 10,000,000 ticks per second, the first repeat comes 0.5 s after the press and later repeats
// every 50 ms.
constexpr std::int64_t repeat_period = 500'000;
// The left stick: a push past this presses a direction, a return under the other releases it.
constexpr float stick_press = 0.5f;
// Between 0.15 and 0.5 nothing changes, so a stick hovering near one threshold does not press and
// release over and over.
constexpr float stick_release = 0.15f;
// Normalises the raw axis value. For example, 20000 / 32768 ≈ 0.61 presses a direction, and 3000 /
// 32768 ≈ 0.09 releases it.
constexpr float stick_range = 32768.0f;
// A mouse move this far from the last position returns to mouse mode after keyboard use.
constexpr double mouse_mode_distance = 100.0;
// The binding scan's user events: the left stick's X or Y axis is bound and held.
constexpr std::int32_t stick_x_bound = 0;
// These codes are also used as indexes into stick_held, the same slots on_axis uses for SDL's left
// X axis (0) and left Y axis (1).
constexpr std::int32_t stick_y_bound = 1;

// Converts the system clock's time since the epoch into 100-nanosecond ticks, truncating any finer
// part.
std::int64_t system_ticks() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(since_epoch)
        .count();
}

// Held as an atomic function pointer so set_ui_clock can swap it while now_ticks is reading it;
// now_ticks calls whichever clock is current.
std::atomic<UiClock> ui_clock{&system_ticks};
std::int64_t now_ticks() { return ui_clock.load()(); }

// Starts as mouse mode so that the cursor shows until the UI first decides.
std::atomic<bool> published_mouse_mode{true};

// Touched by the present thread only.
struct FrameState {
    // The keycode being repeated; 0 means no key is repeating.
    int repeating_keycode = 0;
    // Absolute tick time of the next repeat, read against now_ticks.
    std::int64_t next_repeat = 0;
    // Stays false until the first SDL_SetHint call, so the first check always writes the hint.
    bool background_hint_set = false;
    bool background_hint = false;
    // The last size passed to set_dimensions; the initial 0 forces the first draw to set it.
    int drawn_width = 0;
    int drawn_height = 0;
    // 0 means there was no previous update, so the first frame's elapsed time is 0.
    double last_update_time = 0.0;
};
FrameState frame_state;

// The settings modal's context, whose shown state stops it from being reopened, and the callback
// that opens it.
struct ConfigModal {
    ContextId context;
    std::function<void()> open;
};
// A function-local static, built on first use.
ConfigModal& config_modal() {
    static ConfigModal modal;
    return modal;
}

// Collected over one frame's events. The seen flags tell which device gave input last, and the two
// requests drive update_navigation_mode.
struct FrameFlags {
    bool keyboard_seen = false;
    bool controller_seen = false;
    bool mouse_seen = false;
    bool mouse_request = false;
    bool navigation_request = false;
};

// The shown stack runs bottom to top, so walking it in reverse finds the topmost capturing context
// first; returns a none ContextId when no context captures the mouse.
ContextId topmost_context_capturing_mouse() {
    const std::vector<ContextId> shown = shown_context_stack();
    for (auto entry = shown.rbegin(); entry != shown.rend(); ++entry) {
        if (entry->captures_mouse()) return *entry;
    }
    return {};
}

// The shown context whose document the event reaches: the one holding the focus for keys and
// text, the one under the pointer for the mouse, else the topmost.
ContextId receiving_context(engine::Context& main, const SDL_Event& event) {
    // An empty stack gives a none ContextId, which OpenedForFrame leaves unopened. Mouse events
    // look up no document, so they fall through to the topmost context, as does focus held in a
    // document with no shown owner.
    const std::vector<ContextId> shown = shown_context_stack();
    if (shown.empty()) return {};
    const engine::Document* document = nullptr;
    switch (event.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            break;
        default:
                if (main.focus_element() != nullptr) document = main.focus_element()->owner_document();
            break;
    }
    if (document != nullptr) {
        const ContextId owner = get_context_of_document(document);
        if (!owner.is_none() && is_context_shown(owner)) return owner;
    }
    return shown.back();
}

// Holds one context open for the present thread, unless it already was.
class OpenedForFrame {
public:
    // open_unless_open reports whether this call opened the context; only then is it closed again.
    explicit OpenedForFrame(ContextId context) : context_(context) {
        if (!context_.is_none()) opened_ = context_.open_unless_open();
    }
    // Because only what was opened here is closed, a context the thread already held stays open
    // after the frame.
    ~OpenedForFrame() {
        if (opened_) context_.close();
    }
    OpenedForFrame(const OpenedForFrame&) = delete;
    OpenedForFrame& operator=(const OpenedForFrame&) = delete;

private:
    ContextId context_;
    bool opened_ = false;
};

// Lives for one run_ui_frame call. It routes each event into the main engine context, gated by the
// current capture state, and accumulates FrameFlags for the end of the frame.
class Router {
public:
    Router(UiState& state, engine::Context& main, bool raw_capture) : state_(state), main_(main), raw_(raw_capture) {}

    FrameFlags flags;

    void route(const SDL_Event& event) {
        // Recomputed per event because handling one event can change which contexts capture input
        // or the mouse.
        capture_input_ = is_context_capturing_input();
        capture_mouse_ = is_context_capturing_mouse();
        // Checked before the raw-capture return, so releasing a controller button stops its repeat
        // even while raw input is being captured.
        if (event.type == SDL_CONTROLLERBUTTONUP) {
            const int key = key_of_button(event.cbutton.button);
            if (key != 0 && key == frame_state.repeating_keycode) frame_state.repeating_keycode = 0;
        }
        // In raw capture, events are neither passed to the UI nor counted in the flags;
        // run_ui_frame still checks them for the settings modal.
        if (raw_) return;
        // Each event reaches its document with that document's context open, so game threads
        // changing elements of the same context wait for it.
        OpenedForFrame opened(receiving_context(main_, event));
        switch (event.type) {
            case SDL_KEYDOWN:
                on_key_down(event);
                break;
            case SDL_MOUSEMOTION:
                on_mouse_motion(event);
                break;
            case SDL_MOUSEBUTTONDOWN:
                // A click counts as mouse input even when no context captures the mouse.
                flags.mouse_seen = flags.mouse_request = true;
                pass_if(capture_mouse_, event);
                break;
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEWHEEL:
                pass_if(capture_mouse_, event);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                on_button_down(event);
                break;
            case SDL_CONTROLLERAXISMOTION:
                on_axis(event);
                break;
            case SDL_USEREVENT:
                // Marks the axis as held so that on_axis does not press it again until the stick
                // drops under the release threshold.
                if (event.user.code == stick_x_bound || event.user.code == stick_y_bound) {
                    state_.stick_held[event.user.code] = true;
                }
                pass_if(capture_input_, event);
                break;
            default:
                pass_if(capture_input_, event);
                break;
        }
    }

    // F15 to F24 have no conversion, so they are offset from KI_F15; for example, SDLK_F17 becomes
    // KI_F15 + 2.
    void press_key(int sdl_keycode) {
        int key = engine::convert_sdl_key(sdl_keycode);
        if (key == engine::KI_UNKNOWN && sdl_keycode >= SDLK_F15 && sdl_keycode <= SDLK_F24) {
            key = engine::KI_F15 + (sdl_keycode - SDLK_F15);
        }
        main_.process_key_down(key, 0);
    }

private:
    void pass_if(bool condition, const SDL_Event& event) {
        if (condition) engine::process_sdl_event(main_, event);
    }

    void on_key_down(const SDL_Event& event) {
        const SDL_Scancode scancode = event.key.keysym.scancode;
        // Escape is passed on without setting any flags, so it never switches to navigation mode;
        // opens_config_modal handles it separately.
        if (scancode == SDL_SCANCODE_ESCAPE) {
            pass_if(capture_input_, event);
            return;
        }
        // F8 toggles the debugger only in debug mode and when a debugger exists, and it still
        // counts as keyboard input below.
        if (scancode == SDL_SCANCODE_F8 && config::get_debug_mode() && state_.debugger != nullptr) {
            state_.debugger->set_visible(!state_.debugger->visible());
        }
        flags.keyboard_seen = flags.navigation_request = true;
        pass_if(capture_input_, event);
    }

    void on_mouse_motion(const SDL_Event& event) {
        const double dx = event.motion.x - state_.last_mouse_x;
        const double dy = event.motion.y - state_.last_mouse_y;
        // Outside mouse mode, the anchor position is not updated for small moves, so drift adds
        // up. For example, moves of 60 px and then 50 px in one direction reach 110 px from the
        // anchor and switch modes.
        if (!state_.mouse_mode && std::sqrt(dx * dx + dy * dy) < mouse_mode_distance) {
            pass_if(capture_input_, event);
            return;
        }
        state_.last_mouse_x = event.motion.x;
        state_.last_mouse_y = event.motion.y;
        // After controller input, motion does not request mouse mode; a mouse click is needed to
        // set mouse_seen and clear last_input_controller.
        if (!state_.last_input_controller) {
            flags.mouse_seen = flags.mouse_request = true;
            pass_if(capture_mouse_, event);
        } else {
            pass_if(capture_input_, event);
        }
    }

    void start_repeat(int keycode) {
        // Replaces any key already repeating, so only the latest press repeats.
        frame_state.repeating_keycode = keycode;
        frame_state.next_repeat = now_ticks() + repeat_delay;
    }

    void on_button_down(const SDL_Event& event) {
        const int key = key_of_button(event.cbutton.button);
        // The key is pressed only while the UI captures input, but the button counts as controller
        // navigation either way.
        if (key != 0 && capture_input_) {
            press_key(key);
            start_repeat(key);
        }
        flags.controller_seen = flags.navigation_request = true;
        pass_if(capture_input_, event);
    }

    void on_axis(const SDL_Event& event) {
        const std::uint8_t axis = event.caxis.axis;
        if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) {
            pass_if(capture_input_, event);
            return;
        }
        const float t = static_cast<float>(event.caxis.value) / stick_range;
        // The sign of t picks the direction on the moved axis.
        const int key = axis == SDL_CONTROLLER_AXIS_LEFTX ? (t < 0 ? SDLK_LEFT : SDLK_RIGHT)
                                                          : (t < 0 ? SDLK_UP : SDLK_DOWN);
        bool& held = state_.stick_held[axis];
        // A key press happens only on the change from released to held; staying past the threshold
        // keeps setting the flags but does not press again.
        if (std::fabs(t) > stick_press) {
            flags.controller_seen = flags.navigation_request = true;
            if (!held) {
                held = true;
                if (capture_input_) {
                    press_key(key);
                    start_repeat(key);
                }
            }
            pass_if(capture_input_, event);
            return;
        }
        // Between the two thresholds the held state stays unchanged.
        if (std::fabs(t) < stick_release && held) {
            held = false;
            if (key == frame_state.repeating_keycode) frame_state.repeating_keycode = 0;
        }
        pass_if(capture_input_, event);
    }

    // The SDL keycode a controller button presses in the UI: the first menu action whose input
    // player 1's controller profile binds to the button, else the D-pad's arrows; 0 for none.
    static int key_of_button(std::uint8_t button) {
        // Uses player index 0's controller profile; -1 means there is no profile, so only the
        // D-pad fallback applies.
        const std::int32_t profile = vexoinput::get_player_profile(0, vexoinput::DeviceKind::Controller);
        if (profile != -1) {
            for (const MenuActionRow& row : menu_action_table) {
                // Each game input has two binding slots. The first table row with a matching slot
                // wins, in table order.
                for (std::uint32_t slot = 0; slot < 2; ++slot) {
                    const vexoinput::InputBinding binding = vexoinput::get_input_binding(
                        profile, static_cast<vexoinput::GameInput>(row.game_input), slot);
                    if (binding.input_type != vexoinput::InputType::None && binding.input_id == button) {
                        return row.sdl_keycode;
                    }
                }
            }
        }
        // Reached only when no profile binding matches; other buttons give 0, which callers treat
        // as no key.
        switch (button) {
            case SDL_CONTROLLER_BUTTON_DPAD_UP:
                return SDLK_UP;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                return SDLK_DOWN;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                return SDLK_LEFT;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                return SDLK_RIGHT;
            default:
                return 0;
        }
    }

    UiState& state_;
    engine::Context& main_;
    bool raw_;
    bool capture_input_ = false;
    bool capture_mouse_ = false;
};

// The controller's profile: the single-player one in single-player mode, else the one stored
// for the controller's identity; -1 for none.
std::int32_t profile_of_controller(std::int32_t instance_id) {
    // In single-player mode one profile serves every controller, so the instance id is not looked
    // up.
    if (vexoinput::is_single_player_mode()) return vexoinput::get_sp_controller_profile();
    SDL_GameController* controller = vexoinput::get_controller_by_instance_id(instance_id);
    if (controller == nullptr) return -1;
    return vexoinput::find_controller_profile(controller);
}

bool opens_config_modal(const SDL_Event& event) {
    // Escape always counts, whatever the bindings are.
    if (event.type == SDL_KEYDOWN) return event.key.keysym.scancode == SDL_SCANCODE_ESCAPE;
    if (event.type != SDL_CONTROLLERBUTTONDOWN) return false;
    const std::int32_t profile = profile_of_controller(event.cbutton.which);
    if (profile == -1) return false;
    for (std::uint32_t slot = 0; slot < 2; ++slot) {
        const vexoinput::InputBinding binding =
            vexoinput::get_input_binding(profile, vexoinput::GameInput::TOGGLE_MENU, slot);
        // A match in either of TOGGLE_MENU's two slots opens the modal.
        if (binding.input_type != vexoinput::InputType::None && binding.input_id == event.cbutton.button) return true;
    }
    return false;
}

// Stores the atomic read by is_mouse_mode_active, then passes the mode on through
// set_ui_mouse_mode.
void publish_mouse_mode(const UiState& state) {
    published_mouse_mode.store(state.mouse_mode);
    set_ui_mouse_mode(state.mouse_mode);
}

// Calls SDL_SetHint only when the setting differs from the last value written, or when no value
// has been written yet.
void update_background_input_hint() {
    bool background = false;
    try {
        background = config::get_background_input_mode();
    } catch (const std::runtime_error&) {
        // The general settings are made before the renderer starts; a UI driven without them
        // (tools, tests) leaves SDL's hint as it is.
        return;
    }
    if (frame_state.background_hint_set && frame_state.background_hint == background) return;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, background ? "1" : "0");
    frame_state.background_hint_set = true;
    frame_state.background_hint = background;
}

}  // namespace

// Loads the base style sheet and then creates the launcher, prompt and assign-players contexts.
void setup_ui() {
    load_base_style_sheet(asset_path("vexo.rcss"));
    create_launcher();
    create_prompt_context();
    create_assign_players_context();
    // The settings need their configurations loaded; a UI driven without them (tools, tests of
    // other screens) has no settings modal, and a second set-up keeps the first one's.
    if (config::configs_loaded() && !config::modal_initialized()) config::init_modal();
}

// A null clock restores the system clock.
void set_ui_clock(UiClock clock) { ui_clock.store(clock != nullptr ? clock : &system_ticks); }

void set_config_modal(ContextId context, std::function<void()> open) {
    // Replaces the context and the callback together under UiLock.
    UiLock lock;
    config_modal() = {context, std::move(open)};
}

// Reads the atomic without taking the UI lock; it stays true until a mode is first known.
bool is_mouse_mode_active() { return published_mouse_mode.load(); }

bool is_last_input_controller() {
    UiLock lock;
    const UiState* state = ui_state();
    return state != nullptr && state->last_input_controller;
}

// Acts like a frame with a mouse request and no navigation request; does nothing when there is no
// UI state.
void enter_mouse_mode() {
    UiLock lock;
    UiState* state = ui_state();
    if (state == nullptr) return;
    update_navigation_mode(*state, true, false);
    refocus_top_context(*state, false);
}

// A navigation request wins over a mouse request in the same frame. focus_changed is true only
// when the mode actually flips. Until either request arrives, mode_known stays false and nothing
// is published.
void update_navigation_mode(UiState& state, bool mouse_request, bool navigation_request) {
    state.focus_changed = false;
    if (navigation_request) {
        if (state.mouse_mode) {
            state.mouse_mode = false;
            state.focus_changed = true;
        }
        state.mode_known = true;
        publish_mouse_mode(state);
    } else if (mouse_request) {
        if (!state.mouse_mode) {
            state.mouse_mode = true;
            state.focus_changed = true;
        }
        state.mode_known = true;
        publish_mouse_mode(state);
    } else if (state.mode_known) {
        publish_mouse_mode(state);
    }

    // The "mouse-active" attribute on the topmost mouse-capturing context's "window" element
    // follows the mode; it is added or removed only when it differs.
    const ContextId top = topmost_context_capturing_mouse();
    if (top.is_none()) return;
    OpenedForFrame opened(top);
    engine::Element* window = top.get_document()->find_by_id("window");
    if (window == nullptr) return;
    const bool has = window->has_attribute("mouse-active");
    if (state.mouse_mode && !has) window->set_attribute("mouse-active", "");
    if (!state.mouse_mode && has) window->remove_attribute("mouse-active");
}

// In navigation, a focusable focused element is kept; otherwise the hovered focusable element gets
// focus, else the document's autofocus element. In mouse mode, focus is cleared only on the frame
// the mode flipped, and only if the focus lies in the top document.
void refocus_top_context(UiState& state, bool navigation_request) {
    const ContextId top = topmost_context_capturing_mouse();
    if (top.is_none()) return;
    OpenedForFrame opened(top);
    engine::Document* document = top.get_document();
    if (navigation_request) {
        Element* focused = top.get_focused_element();
        if (focused != nullptr && focused->get_nav_state() == NavState::Focusable) return;
        Element* hovered = top.get_root_element()->hover_candidate();
        if (hovered != nullptr && hovered->get_nav_state() == NavState::Focusable) {
            hovered->focus();
            return;
        }
        engine::Element* autofocus = find_autofocus_element(*document);
        if (autofocus != nullptr) document->context().focus(autofocus);
        return;
    }
    // Controller input as the last input keeps the current focus even in mouse mode.
    if (state.last_input_controller) return;
    if (state.mouse_mode && state.focus_changed) {
        engine::Context& context = document->context();
        engine::Element* focused = context.focus_element();
        if (focused != nullptr && focused->owner_document() == document) context.focus(nullptr);
    }
}

// Returns false when no context is shown after events are handled; the caller then draws nothing.
bool run_ui_frame(UiState& state) {
    std::lock_guard lock(ui_mutex());
    const ContextId launcher = launcher_context_id();
    // The launcher is shown automatically only while nothing is shown and the game has not
    // started.
    if (!launcher.is_none() && !any_context_shown() && !vexo::game_started()) show_context(launcher);

    engine::Context& main = state.context != nullptr ? *state.context : ui_engine_context();
    const ContextId modal = config_modal().context;
    // Computed once before the event loop, so the modal's state as of the frame's start decides
    // whether it may open.
    const bool modal_shown = !modal.is_none() && is_context_shown(modal);
    Router router(state, main, vexoinput::is_capturing_raw_input());

    SDL_Event event;
    while (take_sdl_event(event)) {
        router.route(event);
        // Checked after routing, so the event has already reached the UI before the modal opens.
        if (!modal_shown && vexo::game_started() && opens_config_modal(event) && config_modal().open) {
            config_modal().open();
        }
    }

    // At most one repeat fires per frame. Adding the period keeps the schedule, so after a long
    // frame the overdue repeats come one per frame.
    if (frame_state.repeating_keycode != 0 && now_ticks() >= frame_state.next_repeat) {
        const std::vector<ContextId> shown = shown_context_stack();
        // The repeated key goes to the topmost shown context, held open for the press.
        OpenedForFrame opened(shown.empty() ? ContextId{} : shown.back());
        router.press_key(frame_state.repeating_keycode);
        frame_state.next_repeat += repeat_period;
    }

    const FrameFlags& flags = router.flags;
    // A frame with no input keeps the previous value; a frame with both controller and keyboard or
    // mouse input counts as controller.
    if (flags.keyboard_seen || flags.controller_seen || flags.mouse_seen) {
        state.last_input_controller = flags.controller_seen;
    }
    update_navigation_mode(state, flags.mouse_request, flags.navigation_request);
    refocus_top_context(state, flags.navigation_request);

    if (!any_context_shown()) return false;
    if (!launcher.is_none() && is_context_shown(launcher)) run_launcher_frame();
    // A copy: contexts may be shown or hidden while they take their updates.
    for (const ContextId context : shown_context_stack()) {
        OpenedForFrame opened(context);
        context.process_updates();
    }
    return true;
}

void update_and_draw_shown_contexts(UiState& state, int width, int height) {
    engine::Context& main = state.context != nullptr ? *state.context : ui_engine_context();
    // Scales from a 1080-pixel reference height: 2160 gives 2.0 and 720 gives about 0.67.
    main.set_dp_ratio(static_cast<float>(height) / 1080.0f);
    // Dimensions are pushed to the main context only when the framebuffer size changes.
    if (width != frame_state.drawn_width || height != frame_state.drawn_height) {
        main.set_dimensions(width, height);
        frame_state.drawn_width = width;
        frame_state.drawn_height = height;
    }
    // Without a system interface, now stays 0, so last_update_time stays 0 and every elapsed time
    // is 0.
    const double now = state.system_interface != nullptr ? state.system_interface->elapsed_time() : 0.0;
    // The first frame, with no previous time, gets an elapsed time of 0.
    const auto elapsed = static_cast<float>(frame_state.last_update_time > 0.0 ? now - frame_state.last_update_time : 0.0);
    frame_state.last_update_time = now;
    // Game threads change elements of their contexts directly: each tree is updated and drawn
    // with its context open.
    for (const ContextId context : shown_context_stack()) {
        OpenedForFrame opened(context);
        engine::Document* document = context.get_document();
        main.update_document(*document, elapsed);
        if (state.document_renderer != nullptr) state.document_renderer->render(*document);
    }
    engine::RenderInterface* render = state.render_interface.get_render_interface();
    // The debugger is drawn after every document, and only when both it and a render interface
    // exist.
    if (state.debugger != nullptr && render != nullptr) state.debugger->render(main, *render, ui_font_engine());
}

void on_renderer_frame(tessel::RenderCommandList* list, tessel::RenderFramebuffer* framebuffer) {
    // Runs before the UI mutex is taken; it touches only frame_state and SDL's hint.
    update_background_input_hint();
    std::lock_guard lock(ui_mutex());
    UiState* state = ui_state();
    // run_ui_frame is evaluated before the list and framebuffer checks, so events and updates are
    // processed even on frames that cannot be drawn.
    if (state == nullptr || !run_ui_frame(*state) || list == nullptr || framebuffer == nullptr) return;
    const int width = static_cast<int>(framebuffer->getWidth());
    const int height = static_cast<int>(framebuffer->getHeight());
    state->render_interface.start(list, width, height);
    update_and_draw_shown_contexts(*state, width, height);
    state->render_interface.end(list, framebuffer);
}

}  // namespace vexoui
