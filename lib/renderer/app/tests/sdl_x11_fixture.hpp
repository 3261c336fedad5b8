#pragma once
// SDL's x11 video driver on a private Xvfb server. Setting up fails the test (never skips
// it) when the server or SDL cannot start.

#include <gtest/gtest.h>

#include <memory>

#include <SDL.h>

#include "xvfb_display.hpp"

namespace lumora_testing {

class SdlX11Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The X11 window id of an SDL window.
    static unsigned long x11Window(SDL_Window* window);

    std::unique_ptr<XvfbDisplay> display;
};

}  // namespace lumora_testing
