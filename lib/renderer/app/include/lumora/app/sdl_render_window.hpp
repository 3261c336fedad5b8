#pragma once
// An SDL window as the swap chain sees it.

#include <SDL.h>

#include "tessel/render_window.hpp"

namespace Lumora {

class SdlRenderWindow final : public tessel::RenderWindow {
public:
    explicit SdlRenderWindow(SDL_Window* window) : window_(window) {}

    // The drawable size; 0 x 0 while the window is hidden or minimised.
    void getClientSize(std::uint32_t& width, std::uint32_t& height) const override;
    bool createVulkanSurface(VkInstance instance, VkSurfaceKHR& surface) const override;

private:
    SDL_Window* window_;
};

}  // namespace Lumora
