/*
 * Reads the aspect option from the renderer's graphics configuration and, when it selects
 * widescreen, scales floats in RDRAM. Projection matrices are scaled by how much the window
 * exceeds 16:9; HUD x coordinates are scaled by a fixed factor.
 */
#include "widescreen.hpp"

#include "ostrel/renderer/renderer.hpp"
#include "vexo/memory.hpp"
#include "vexoui/window.hpp"

namespace varkon {

namespace {

constexpr std::uint32_t widescreen_aspect_option = 1;
constexpr float widescreen_ratio = 1.7777778f;
constexpr float hud_stretch = 1.7499999f;
constexpr std::uint32_t hud_stride = 12;

void scale_f32(std::uint8_t* rdram, std::uint32_t address, float factor) {
    vexo::store_f32(rdram, address, vexo::load_f32(rdram, address) * factor);
}

}  // namespace

bool widescreen_enabled() { return ostrel::renderer::get_graphics_config().ar_option == widescreen_aspect_option; }

void varkon_stretch_projection(std::uint8_t* rdram, std::uint32_t matrix) {
    if (!widescreen_enabled() || matrix == 0) return;
    int width = 0;
    int height = 0;
    vexoui::get_window_size_in_pixels(&width, &height);
    if (width <= 0 || height <= 0) return;
    // A 2560×1080 window gives 2.370 / 1.778 ≈ 1.333. A 1920×1080 window gives 1.0, which returns
    // below, so windows at or under 16:9 are left alone.
    const float stretch = (static_cast<float>(width) / static_cast<float>(height)) / widescreen_ratio;
    if (stretch <= 1.0f) return;
    // The first two floats of each 16-byte row are scaled, which is the first two columns of the
    // 4x4 matrix.
    for (std::uint32_t r = 0; r < 4; ++r) {
        scale_f32(rdram, matrix + 16 * r, stretch);
        scale_f32(rdram, matrix + 16 * r + 4, stretch);
    }
}

void varkon_hud_stretch_x(std::uint8_t* rdram, std::uint32_t start, std::uint32_t count) {
    if (!widescreen_enabled() || count == 0 || start == 0) return;
    // The floats are hud_stride bytes apart, starting at `start`.
    for (std::uint32_t i = 0; i < count; ++i) scale_f32(rdram, start + hud_stride * i, hud_stretch);
}

}  // namespace varkon
