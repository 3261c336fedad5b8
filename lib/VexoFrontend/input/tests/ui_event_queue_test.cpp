/*
 * Tests the UI's SDL event queue: posted events come back first in, first out, and a UI frame
 * takes whatever is left.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "vexoui/sdl_events.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/ui_state.hpp"

namespace {

SDL_Event user_event(Sint32 code) {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = code;
    return event;
}

TEST(UiEventQueue, EventsArriveInOrderAndTheFrameTakesThem) {
    // Each event carries its index as its code, so the order in which they are taken can be
    // checked.
    for (Sint32 code = 0; code < 2000; ++code) vexoui::post_sdl_event(user_event(code));
    SDL_Event event;
    ASSERT_TRUE(vexoui::take_sdl_event(event));
    EXPECT_EQ(event.user.code, 0);
    ASSERT_TRUE(vexoui::take_sdl_event(event));
    EXPECT_EQ(event.user.code, 1);
    vexoui::UiState state;
    vexoui::run_ui_frame(state);
    // The frame has taken the remaining 1998 events, so the queue is now empty.
    EXPECT_FALSE(vexoui::take_sdl_event(event));
}

// The cursor shows until the UI first decides otherwise.
TEST(UiEventQueue, MouseModeStartsOn) { EXPECT_TRUE(vexoui::is_mouse_mode_active()); }

}  // namespace
