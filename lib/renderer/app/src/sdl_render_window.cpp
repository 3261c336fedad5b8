/*
 * Bridges an SDL window to Vulkan by reporting its drawable size in pixels and creating its Vulkan
 * surface. A failed surface creation prints SDL's error and returns false.
 */
#include "lumora/app/sdl_render_window.hpp"

#include <cstdio>

#include <SDL_vulkan.h>

namespace Lumora {

void SdlRenderWindow::getClientSize(std::uint32_t& width, std::uint32_t& height) const {
    width = 0;
    height = 0;
    // Zero width and height mean there is no usable drawable. They are returned while the window
    // is hidden or minimized, and also when SDL reports a non-positive size.
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return;
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_Vulkan_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
    if (drawableWidth <= 0 || drawableHeight <= 0) return;
    width = static_cast<std::uint32_t>(drawableWidth);
    height = static_cast<std::uint32_t>(drawableHeight);
}

bool SdlRenderWindow::createVulkanSurface(VkInstance instance, VkSurfaceKHR& surface) const {
    if (SDL_Vulkan_CreateSurface(window_, instance, &surface) != SDL_TRUE) {
        std::fprintf(stderr, "SDL_Vulkan_CreateSurface failed: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace Lumora
