#pragma once
// The developer inspector that F1 opens (developer mode only): Dear ImGui windows drawn over
// the game in the renderer's own window, through the renderer's device and swap chain.
//
// Threads: the thread that runs the State builds one UI frame between newFrame and endFrame;
// the present thread records the last finished frame with draw; the thread that pumps SDL
// events hands them to sdlEventFilter. Each of these runs under the present queue's
// inspector mutex; newFrame..endFrame and draw also hold the inspector's own mutex, always
// taken second. Only one inspector exists at a time: it owns the process's current ImGui
// context while it lives.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include <SDL.h>

struct ImGuiContext;

namespace tessel {
class RenderCommandList;
class RenderDevice;
class RenderSwapChain;
}  // namespace tessel

namespace Lumora {

class InspectorRenderer;

class Inspector {
public:
    // graphicsAPI is the resolved UserConfiguration::GraphicsAPI value (1 Vulkan). Without an
    // SDL window no platform back end runs: the caller then feeds ImGui's IO itself. Without
    // a device and swap chain on Vulkan, frames are built but never drawn.
    Inspector(tessel::RenderDevice* device, tessel::RenderSwapChain* swapChain, std::uint32_t graphicsAPI,
              SDL_Window* window);
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // Locks the inspector and starts a UI frame (and a debug-draw frame); the caller then
    // builds windows with ImGui.
    void newFrame();
    // Renders the UI frame into draw data, ends the debug-draw frame and unlocks.
    void endFrame();
    // Records the last finished frame into the list, whose framebuffer (the swap chain's)
    // is set. Records nothing before the first endFrame.
    void draw(tessel::RenderCommandList* commandList);
    // Hands the event to ImGui's SDL2 back end. True (consumed) only for key events while
    // ImGui wants the keyboard and mouse events while it wants the mouse; never for others.
    bool sdlEventFilter(SDL_Event* event);
    // Where ImGui loads and saves its window layout; until it is called ImGui's default
    // file name applies, and an empty path keeps no layout file at all.
    void setIniFilename(const std::filesystem::path& path);
    const std::filesystem::path& iniFilename() const { return iniFilename_; }

    ImGuiContext* context() const { return context_; }
    // Whether draw has a graphics back end to record with.
    bool hasRenderer() const { return renderer_ != nullptr; }

private:
    std::mutex mutex_;
    ImGuiContext* context_ = nullptr;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<InspectorRenderer> renderer_;
    std::filesystem::path iniFilename_;
};

}  // namespace Lumora
