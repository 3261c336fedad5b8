/*
 * Tests the SDL glue. convert_sdl_key, convert_sdl_modifiers and convert_sdl_mouse_button map SDL
 * values to engine codes. process_sdl_event turns SDL events into engine events dispatched on a
 * Page. SdlSystemInterface keeps the clipboard and time under the dummy video driver.
 * DebugOverlay, toggled by F8, draws outlines onto a DrawnPage.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "drawn_page.hpp"
#include "fixed_measurer.hpp"
#include "vexoui/engine/debug_overlay.hpp"
#include "vexoui/engine/sdl_input.hpp"

namespace vexoui::engine {
namespace {

// Runs of letters, digits, function keys and keypad keys are checked at their ends with literal
// codes. Keys with no engine code, such as left Shift alone or Mute, must give KI_UNKNOWN.
TEST(SdlInput, KeycodeTable) {
    struct Case {
        int sdl, key;
    } cases[] = {
        {SDLK_a, KI_A}, {SDLK_z, 37}, {SDLK_0, KI_0}, {SDLK_9, 11}, {SDLK_SPACE, KI_SPACE}, {SDLK_f, KI_F},
        {SDLK_RETURN, KI_RETURN}, {SDLK_ESCAPE, KI_ESCAPE}, {SDLK_BACKSPACE, KI_BACK}, {SDLK_TAB, KI_TAB},
        {SDLK_LEFT, KI_LEFT}, {SDLK_UP, KI_UP}, {SDLK_RIGHT, KI_RIGHT}, {SDLK_DOWN, KI_DOWN},
        {SDLK_HOME, KI_HOME}, {SDLK_END, KI_END}, {SDLK_DELETE, KI_DELETE}, {SDLK_F1, KI_F1}, {SDLK_F8, KI_F8},
        {SDLK_F12, 118}, {SDLK_F13, 119}, {SDLK_F15, 121}, {SDLK_F16, 122}, {SDLK_F17, 123}, {SDLK_F24, 130},
        {SDLK_KP_0, KI_NUMPAD0}, {SDLK_KP_9, 60}, {SDLK_LSHIFT, KI_UNKNOWN}, {SDLK_MUTE, KI_UNKNOWN},
    };
    // The SDL key name goes into the failure message, so a failing row names its key.
    for (const auto& c : cases) EXPECT_EQ(convert_sdl_key(c.sdl), c.key) << SDL_GetKeyName(c.sdl);
    // Left and right variants of each modifier both map to the one engine flag.
    EXPECT_EQ(convert_sdl_modifiers(KMOD_LCTRL | KMOD_RSHIFT | KMOD_LALT | KMOD_RGUI), KM_CTRL | KM_SHIFT | KM_ALT | KM_META);
    // SDL numbers the middle button before the right; the engine puts right at 1 and middle at 2.
    EXPECT_EQ(convert_sdl_mouse_button(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(convert_sdl_mouse_button(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(convert_sdl_mouse_button(SDL_BUTTON_MIDDLE), 2);
}

TEST(SdlInput, EventsBecomeEngineEventsWithTheirParameters) {
    testing::Page page("#box { display: block; width: 100px; height: 100px; }", "<div id='box'/>");
    std::vector<std::string> log;
    Element& box = page.get("box");
    // One document listener per event type logs each event with whatever parameters it carries.
    // The log therefore records both which events fired and their data.
    for (const char* type : {"mousemove", "mousedown", "mouseup", "mousescroll", "keydown", "keyup", "textinput", "mouseout"})
        page.document->add_event_listener(type, [&log](Event& e) {
            std::string line = e.type();
            if (e.has_parameter("mouse_x")) line += " at " + std::to_string(e.get_int("mouse_x", -1)) + "," + std::to_string(e.get_int("mouse_y", -1));
            if (e.has_parameter("button")) line += " button " + std::to_string(e.get_int("button", -1));
            if (e.has_parameter("wheel_delta")) line += " delta " + std::to_string(static_cast<int>(e.get_float("wheel_delta", 0)));
            if (e.has_parameter("key_identifier")) line += " key " + std::to_string(e.get_int("key_identifier", -1)) + " mods " + std::to_string(e.get_int("modifiers", -1));
            if (e.has_parameter("text")) line += " text " + e.get_string("text");
            log.push_back(line);
        });
    // SDL_Event is a union. Resetting it to {} between kinds clears the previous member's fields;
    // where it is not reset, fields carry over, such as the right button into mouseup.
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 10, event.motion.y = 20;
    // process_sdl_event returns true for this move and false for the window-leave event below,
    // which still clears the hover.
    EXPECT_TRUE(process_sdl_event(page.context, event));
    EXPECT_EQ(page.context.hover_element(), &box);
    event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    // The zeroed event carries no position, yet the log shows 10,20: button events report the last
    // pointer position.
    event.button.button = SDL_BUTTON_RIGHT;
    process_sdl_event(page.context, event);
    event.type = SDL_MOUSEBUTTONUP;
    process_sdl_event(page.context, event);
    event = {};
    event.type = SDL_MOUSEWHEEL;
    // A positive SDL wheel y of 2 is logged as delta -2, so the sign is flipped.
    event.wheel.y = 2;
    process_sdl_event(page.context, event);
    event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_F15;
    event.key.keysym.mod = KMOD_LCTRL | KMOD_LSHIFT;
    process_sdl_event(page.context, event);
    // The keyup reuses the key event with sym and mod overwritten.
    event.type = SDL_KEYUP;
    event.key.keysym.sym = SDLK_a;
    event.key.keysym.mod = 0;
    process_sdl_event(page.context, event);
    event = {};
    event.type = SDL_TEXTINPUT;
    // The text bytes must arrive unchanged in the textinput event's text parameter.
    std::strcpy(event.text.text, "\xC3\xA9");
    process_sdl_event(page.context, event);
    event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_LEAVE;
    EXPECT_FALSE(process_sdl_event(page.context, event));
    EXPECT_EQ(page.context.hover_element(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "mousemove at 10,20",
                       "mousedown at 10,20 button 1",
                       "mouseup at 10,20 button 1",
                       "mousescroll delta -2",
                       "keydown key 121 mods 3",
                       "keyup key 12 mods 0",
                       "textinput text \xC3\xA9",
                       "mouseout at 10,20",  // the hovered element hears the pointer leave
                   }));
}

TEST(SdlInput, SystemInterfaceKeepsTheClipboardAndTime) {
    // The dummy driver lets the video subsystem start without a display. The inner scope destroys
    // the interface before the subsystem quits.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        SdlSystemInterface system;
        system.set_clipboard_text("copied \xC3\xA9");
        EXPECT_EQ(system.clipboard_text(), "copied \xC3\xA9");
        double start = system.elapsed_time();
        // Elapsed time must not go backwards between calls.
        EXPECT_GE(system.elapsed_time(), start);
        system.set_mouse_cursor("pointer");
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(DebugOverlay, F8TogglesOutlinesAndTheHoveredElementsBox) {
    testing::DrawnPage page(100, 60);
    page.load("#box { display: block; position: absolute; left: 20px; top: 30px; width: 40px; height: 20px; }",
              "<div id='box'/>");
    DebugOverlay overlay;
    // F7 is not taken and returns false; F8 returns true and turns the overlay on.
    EXPECT_FALSE(overlay.process_key_down(KI_F7));
    EXPECT_TRUE(overlay.process_key_down(KI_F8));
    EXPECT_TRUE(overlay.visible());
    // The page is drawn first, then the pointer moves inside the box's 20..60 by 30..50 area, so
    // the box becomes the hovered element.
    page.draw();
    page.context.process_mouse_move(30, 35, 0);
    EXPECT_EQ(DebugOverlay::describe(page.context.hover_element()), "div#box 20,30 40x20");
    EXPECT_EQ(DebugOverlay::describe(nullptr), "");
    // render draws over the page's pixels. The hovered box's top edge at y 30 gets an opaque
    // outline, its interior stays transparent, and a label appears near the top-left corner.
    overlay.render(page.context, page.renderer, page.fonts);
    EXPECT_EQ(page.pixel(40, 30), (std::array<int, 4>{255, 80, 0, 255}));  // the hovered box's outline
    EXPECT_EQ(page.pixel(40, 40)[3], 0);
    EXPECT_GT(page.pixel(2, 2)[3], 0);                                       // the label
    // A second F8 turns the overlay off, so after a fresh draw no outline remains.
    overlay.process_key_down(KI_F8);
    page.draw();
    overlay.render(page.context, page.renderer, page.fonts);
    EXPECT_EQ(page.pixel(40, 30)[3], 0);
}

}  // namespace
}  // namespace vexoui::engine
