/*
 * Tests the widescreen stretch of projection matrices and HUD x coordinates on GameTest's RDRAM
 * image, under SDL's dummy video driver with a real window whose size sets the aspect ratio. Each
 * test switches widescreen through the graphics config's ar_option, writes known floats into
 * RDRAM, calls a varkon stretch function and reads the words back.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "ostrel/renderer/renderer.hpp"
#include "testkit/game_test.hpp"
#include "vexoui/window.hpp"
#include "widescreen.hpp"

namespace {

constexpr std::uint32_t matrix = 0x80300000;
constexpr std::uint32_t hud = 0x80310000;

class Widescreen : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Set before SDL_Init so SDL picks the dummy driver and the tests need no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }

    void TearDown() override {
        // Clearing vexoui's window before destroying it leaves vexoui no pointer to a destroyed
        // window for the next test.
        vexoui::set_window(nullptr);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_Quit();
        GameTest::TearDown();
    }

    void open_window(int width, int height) {
        window = SDL_CreateWindow("test", 0, 0, width, height, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        vexoui::set_window(window);
    }

    static void set_widescreen(bool on) {
        ostrel::renderer::GraphicsConfig config;
        config.ar_option = on ? 1 : 0;
        ostrel::renderer::set_graphics_config(config);
    }

    void put_numbered_matrix() {
        // Element i holds i + 1, so the 4x4 row-major matrix holds 1 to 16 and every word can be
        // checked against its index.
        for (std::uint32_t i = 0; i < 16; ++i) put_f32(matrix + 4 * i, static_cast<float>(i + 1));
    }

    SDL_Window* window = nullptr;
};

TEST_F(Widescreen, TheProjectionIsStretchedBeyondSixteenByNine) {
    set_widescreen(true);
    open_window(2560, 1080);
    put_numbered_matrix();
    varkon::varkon_stretch_projection(rdram, matrix);
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c) {
            const float original = static_cast<float>(4 * r + c + 1);
            // A 2560x1080 window is 64:27, and 64/27 divided by 16/9 is 4/3, so the first two
            // columns are multiplied by 1.3333 and the last two stay unchanged.
            EXPECT_NEAR(f32_at(matrix + 16 * r + 4 * c), c < 2 ? original * 1.3333333f : original, 1e-4f) << r << c;
        }
    }
}

TEST_F(Widescreen, TheProjectionStaysAtSixteenByNineOrWithWidescreenOff) {
    set_widescreen(true);
    open_window(1920, 1080);
    put_numbered_matrix();
    varkon::varkon_stretch_projection(rdram, matrix);
    // With widescreen off, even a wider 64:27 window must leave the matrix as it was written.
    set_widescreen(false);
    SDL_SetWindowSize(window, 2560, 1080);
    varkon::varkon_stretch_projection(rdram, matrix);
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(f32_at(matrix + 4 * i), static_cast<float>(i + 1));
}

TEST_F(Widescreen, HudXCoordinatesAreStretchedTwelveBytesApart) {
    for (std::uint32_t i = 0; i < 6; ++i) put_f32(hud + 4 * i, 10.0f);
    // With a count of 2, only the words at hud and hud + 12 change, one x coordinate every 12
    // bytes.
    varkon::varkon_hud_stretch_x(rdram, hud, 2);
    EXPECT_EQ(f32_at(hud), 10.0f);  // widescreen off
    set_widescreen(true);
    varkon::varkon_hud_stretch_x(rdram, hud, 2);
    EXPECT_FLOAT_EQ(f32_at(hud), 17.499999f);
    EXPECT_FLOAT_EQ(f32_at(hud + 12), 17.499999f);
    for (std::uint32_t offset : {4u, 8u, 16u, 20u}) EXPECT_EQ(f32_at(hud + offset), 10.0f) << offset;
}

}  // namespace
