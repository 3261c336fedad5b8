#pragma once
// The developer inspector that F1 opens. Its windows come later: for now it keeps where
// its layout would be saved and what its game editor was last shown, draws nothing and takes
// no input.

#include <cstdint>
#include <filesystem>

#include <SDL.h>

namespace tessel {
class RenderCommandList;
class RenderDevice;
class RenderSwapChain;
}  // namespace tessel

namespace Lumora {

// What the game editor window shows of the workload a full sync is about to hand on.
struct GameEditorView {
    std::uint64_t frameNumber = 0;
    std::uint32_t framebufferPairCount = 0;
    std::uint32_t drawCallCount = 0;
    std::uint32_t messageCount = 0;
};

class Inspector {
public:
    Inspector(tessel::RenderDevice*, tessel::RenderSwapChain*, std::uint32_t /*graphicsAPI*/, SDL_Window*) {}

    void setIniFilename(const std::filesystem::path& path) { iniFilename_ = path; }
    const std::filesystem::path& iniFilename() const { return iniFilename_; }
    void draw(tessel::RenderCommandList*) {}
    // True when the inspector consumed the event.
    bool sdlEventFilter(SDL_Event*) { return false; }
    void showGameEditor(const GameEditorView& view) {
        gameEditor_ = view;
        ++gameEditorFrames_;
    }
    const GameEditorView& gameEditor() const { return gameEditor_; }
    // How many times the game editor was shown.
    std::uint64_t gameEditorFrames() const { return gameEditorFrames_; }

private:
    std::filesystem::path iniFilename_;
    GameEditorView gameEditor_;
    std::uint64_t gameEditorFrames_ = 0;
};

}  // namespace Lumora
