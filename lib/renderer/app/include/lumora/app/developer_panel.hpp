#pragma once
// The developer inspector that F1 opens. Its windows come later: for now it keeps where
// its layout would be saved, draws nothing and takes no input.

#include <cstdint>
#include <filesystem>

#include <SDL.h>

namespace tessel {
class RenderCommandList;
class RenderDevice;
class RenderSwapChain;
}  // namespace tessel

namespace Lumora {

class Inspector {
public:
    Inspector(tessel::RenderDevice*, tessel::RenderSwapChain*, std::uint32_t /*graphicsAPI*/, SDL_Window*) {}

    void setIniFilename(const std::filesystem::path& path) { iniFilename_ = path; }
    const std::filesystem::path& iniFilename() const { return iniFilename_; }
    void draw(tessel::RenderCommandList*) {}
    // True when the inspector consumed the event.
    bool sdlEventFilter(SDL_Event*) { return false; }

private:
    std::filesystem::path iniFilename_;
};

}  // namespace Lumora
