#pragma once
// The UI core lives inside the renderer: its init hook sets the engine up on the renderer's
// device and builds the fixed contexts, its frame hook draws over each presented frame, and its
// deinit hook takes everything down. The state they share exists from init to deinit.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vexoui/engine/event.hpp"
#include "vexoui/renderer/ui_render_interface.hpp"

namespace tessel {
class RenderCommandList;
class RenderDevice;
class RenderFramebuffer;
class RenderInterface;
}  // namespace tessel

namespace vexoui::engine {
class Context;
class DebugOverlay;
class Document;
class DocumentRenderer;
class FontEngine;
class SystemInterface;
}  // namespace vexoui::engine

namespace vexoui {

// 64-bit FNV-1a, the instancer's string hash.
struct Fnv1aHash {
    std::size_t operator()(std::string_view text) const;
};

// A listener made from an event attribute: the registered callback with the attribute's argument.
class UiEventListener {
public:
    using Callback = std::function<void(const std::string& argument, engine::Event& event)>;
    UiEventListener(Callback callback, std::string argument);
    void process_event(engine::Event& event) { callback_(argument_, event); }
    const std::string& argument() const { return argument_; }

private:
    Callback callback_;
    std::string argument_;
};

// Turns event attributes ("name" or "name:argument") into listeners of registered callbacks; one
// listener per distinct attribute value, shared by every element that carries it.
class UiEventListenerInstancer {
public:
    // The program registers none: its documents are built in code. Tests and later tools may.
    void register_callback(const std::string& name, UiEventListener::Callback callback);
    // Null when the name before the first ':' is not registered.
    UiEventListener* instance_event_listener(const std::string& value);
    std::size_t cached_listener_count() const { return cache_.size(); }

private:
    std::unordered_map<std::string, UiEventListener::Callback, Fnv1aHash> callbacks_;
    std::unordered_map<std::string, std::unique_ptr<UiEventListener>, Fnv1aHash> cache_;
};

struct UiState {
    UiState();
    ~UiState();

    // The shown contexts' stack is kept with the shown-context queries (shown_contexts.hpp).
    bool focus_changed = false;
    bool mode_known = false;
    bool mouse_mode = false;
    bool last_input_controller = false;
    bool stick_held[2] = {false, false};
    std::int32_t last_mouse_x = 0;
    std::int32_t last_mouse_y = 0;
    std::unique_ptr<engine::SystemInterface> system_interface;
    RmlRenderInterface_Lumora render_interface;
    // Draws the shown documents through the render interface; made with it.
    std::unique_ptr<engine::DocumentRenderer> document_renderer;
    // The "main" context, owned by the UI's documents.
    engine::Context* context = nullptr;
    // F8's layer of element boxes, hidden until toggled.
    std::unique_ptr<engine::DebugOverlay> debugger;
    UiEventListenerInstancer instancer;
};

// The live state; null before the init hook and after the deinit hook. Read under the UI mutex.
UiState* ui_state();

// The fonts every UI document is laid out and drawn with; the init hook loads the registered
// faces into them (load_registered_faces). A state drawing through another render interface
// than the renderer's, such as the CPU reference of the UI layer, draws with them too.
engine::FontEngine& ui_font_engine();

// Hands the three hooks below to the renderer; done before the renderer is set up.
void register_renderer_hooks();
// Throws std::runtime_error when no primary font is registered; no state is installed then.
void on_renderer_init(tessel::RenderInterface* render_interface, tessel::RenderDevice* device);
void on_renderer_frame(tessel::RenderCommandList* list, tessel::RenderFramebuffer* framebuffer);
void on_renderer_deinit();

// Images for the UI under a source name, from any thread; dropped while the UI is not running.
void queue_image_from_bytes(const std::string& source, const std::vector<std::uint8_t>& bytes);
void queue_image_from_rgba32(const std::string& source, const std::vector<std::uint8_t>& pixels, int width, int height);
// Any thread: the source's textures are released on the drawing thread before its next frame and
// destroyed once the frames that drew them have finished. True when the release was queued (the UI
// runs); a source without textures is then released as nothing.
bool release_image(const std::string& source);

}  // namespace vexoui
