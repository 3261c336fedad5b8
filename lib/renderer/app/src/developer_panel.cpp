#include "lumora/app/developer_panel.hpp"

#include <string>

#include <imgui.h>
#include <imgui_impl_sdl.h>

#include "imgui_renderer.hpp"
#include "lumora/app/debug_draw.hpp"
#include "lumora/app/user_configuration.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {
namespace {

// The layout file's path as ImGui reads it: ImGui keeps only the pointer, so the text lives
// for the whole process.
std::string layoutPath;

// ImGui without a platform back end still asks for a frame time.
constexpr float defaultFrameTime = 1.0f / 60.0f;

bool isKeyEvent(Uint32 type) { return type == SDL_KEYDOWN || type == SDL_KEYUP; }

bool isMouseEvent(Uint32 type) {
    return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP ||
           type == SDL_MOUSEWHEEL;
}

}  // namespace

Inspector::Inspector(tessel::RenderDevice* device, tessel::RenderSwapChain* swapChain, std::uint32_t graphicsAPI,
                     SDL_Window* window)
    : window_(window) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGui::StyleColorsDark();
    ImGuiIO& io = ImGui::GetIO();
    if (window_ != nullptr) {
        // The variant with no graphics-API-specific set-up: our own renderer draws.
        ImGui_ImplSDL2_InitForSDLRenderer(window_);
    } else {
        io.DisplaySize = swapChain != nullptr ? ImVec2(static_cast<float>(swapChain->getWidth()),
                                                       static_cast<float>(swapChain->getHeight()))
                                              : ImVec2(0.0f, 0.0f);
        io.DeltaTime = defaultFrameTime;
    }
    const bool vulkan = graphicsAPI == static_cast<std::uint32_t>(UserConfiguration::GraphicsAPI::Vulkan);
    if (vulkan && device != nullptr && swapChain != nullptr) {
        renderer_ = std::make_unique<InspectorRenderer>(device, device->getCapabilities().swapChainFormat);
    } else {
        // Frames are still built without a graphics back end; ImGui needs its atlas for that.
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
}

Inspector::~Inspector() {
    ImGui::SetCurrentContext(context_);
    renderer_.reset();
    if (window_ != nullptr) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
}

void Inspector::newFrame() {
    mutex_.lock();
    ImGui::SetCurrentContext(context_);
    if (window_ != nullptr) ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    currentDebugDrawContext->beginFrame();
}

void Inspector::endFrame() {
    ImGui::Render();
    currentDebugDrawContext->endFrame();
    mutex_.unlock();
}

void Inspector::draw(tessel::RenderCommandList* commandList) {
    std::lock_guard lock(mutex_);
    ImGui::SetCurrentContext(context_);
    const ImDrawData* drawData = ImGui::GetDrawData();
    if (drawData == nullptr || renderer_ == nullptr || commandList == nullptr) return;
    renderer_->render(*drawData, *commandList);
}

bool Inspector::sdlEventFilter(SDL_Event* event) {
    if (window_ == nullptr) return false;
    ImGui::SetCurrentContext(context_);
    const bool processed = ImGui_ImplSDL2_ProcessEvent(event);
    const ImGuiIO& io = ImGui::GetIO();
    if (isKeyEvent(event->type)) return processed && io.WantCaptureKeyboard;
    // The SDL back end reads the pointer's position and held buttons when a frame starts, so
    // it takes motion and releases from there: they count as processed for the flag.
    if (isMouseEvent(event->type)) return io.WantCaptureMouse;
    return false;
}

void Inspector::setIniFilename(const std::filesystem::path& path) {
    iniFilename_ = path;
    const std::u8string text = path.u8string();
    layoutPath.assign(text.begin(), text.end());
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().IniFilename = layoutPath.empty() ? nullptr : layoutPath.c_str();
}

}  // namespace Lumora
