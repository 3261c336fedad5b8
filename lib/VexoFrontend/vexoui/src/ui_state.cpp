#include "vexoui/ui_state.hpp"
#include "vexoui/widgets/color_element.hpp"

#include <mutex>
#include <stdexcept>

#include "core/ui_documents.hpp"
#include "lumora/app/render_hooks.hpp"
#include "ui_mutex.hpp"
#include "vexoui/engine/debug_overlay.hpp"
#include "vexoui/engine/document_renderer.hpp"
#include "vexoui/engine/sdl_input.hpp"
#include "vexoui/engine/system_interface.hpp"
#include "vexoui/fonts.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/window.hpp"

namespace vexoui {

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Destroyed at exit like a replaced state when the deinit hook never ran.
std::unique_ptr<UiState> live_state;

// The image hand-offs reach the live state under this lock alone, never the UI mutex: mods make
// textures from inside their open contexts, and the frame opens contexts while it holds the UI
// mutex. Nothing else is waited for while it is held; the live state changes under both.
std::mutex& image_handoff_mutex() {
    static std::mutex mutex;
    return mutex;
}

// The new state takes the place of the live one, which is returned.
std::unique_ptr<UiState> replace_live_state(std::unique_ptr<UiState> state) {
    std::lock_guard handoff(image_handoff_mutex());
    std::unique_ptr<UiState> previous = std::move(live_state);
    live_state = std::move(state);
    return previous;
}

// The render interface whose queues take images; null while the UI is not running.
RmlRenderInterface_Lumora_impl* image_target() {
    return live_state != nullptr ? live_state->render_interface.get() : nullptr;
}

// The engine's parts that point into a state, detached before the state goes.
void detach_from_engine(UiState& state) {
    if (&engine::system_interface() == state.system_interface.get()) engine::set_system_interface(nullptr);
    if (state.context != nullptr) state.context->set_event_listener_instancer({});
}

// The glyph atlas outlives the render interface that holds its pages' textures: they are given back
// before the interface goes, so that the next interface uploads the pages again.
void release_drawing(UiState& state) {
    state.document_renderer.reset();
    if (engine::RenderInterface* render = state.render_interface.get_render_interface()) {
        ui_font_engine().atlas().release(*render);
    }
    state.render_interface.reset();
}

}  // namespace

std::size_t Fnv1aHash::operator()(std::string_view text) const {
    std::uint64_t hash = kFnvOffset;
    for (const char c : text) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= kFnvPrime;
    }
    return static_cast<std::size_t>(hash);
}

UiEventListener::UiEventListener(Callback callback, std::string argument)
    : callback_(std::move(callback)), argument_(std::move(argument)) {}

void UiEventListenerInstancer::register_callback(const std::string& name, UiEventListener::Callback callback) {
    callbacks_[name] = std::move(callback);
}

UiEventListener* UiEventListenerInstancer::instance_event_listener(const std::string& value) {
    if (const auto cached = cache_.find(value); cached != cache_.end()) return cached->second.get();
    const std::size_t colon = value.find(':');
    const std::string name = value.substr(0, colon);
    const std::string argument = colon == std::string::npos ? std::string() : value.substr(colon);
    const auto callback = callbacks_.find(name);
    if (callback == callbacks_.end()) return nullptr;
    auto listener = std::make_unique<UiEventListener>(callback->second, argument);
    UiEventListener* made = listener.get();
    cache_.emplace(value, std::move(listener));
    return made;
}

UiState::UiState() = default;
UiState::~UiState() = default;

UiState* ui_state() { return live_state.get(); }

void register_renderer_hooks() {
    Lumora::registerRenderHooks(&on_renderer_init, &on_renderer_frame, &on_renderer_deinit);
}

void on_renderer_init(tessel::RenderInterface* render_interface, tessel::RenderDevice* device) {
    // Before any document is read: markup and sheets may already name theme colours.
    register_color_element();
    register_color_property_parser();
    auto state = std::make_unique<UiState>();
    state->system_interface = std::make_unique<engine::SdlSystemInterface>();
    state->render_interface.init(render_interface, device);
    engine::set_system_interface(state->system_interface.get());
    engine::FontEngine& fonts = ui_font_engine();
    state->document_renderer =
        std::make_unique<engine::DocumentRenderer>(*state->render_interface.get_render_interface(), fonts);

    int width = 0;
    int height = 0;
    get_window_size_in_pixels(&width, &height);
    state->context = &ui_engine_context();
    if (width > 0 && height > 0) state->context->set_dimensions(width, height);
    UiEventListenerInstancer* instancer = &state->instancer;
    state->context->set_event_listener_instancer(
        [instancer](engine::Element&, std::string_view code) -> engine::EventListener {
            UiEventListener* listener = instancer->instance_event_listener(std::string(code));
            if (listener == nullptr) return {};
            return [listener](engine::Event& event) { listener->process_event(event); };
        });
    state->debugger = std::make_unique<engine::DebugOverlay>();

    try {
        load_registered_faces(fonts);
    } catch (...) {
        // Nothing was drawn through the new interface: the atlas's pages belong to any live state.
        detach_from_engine(*state);
        state->document_renderer.reset();
        throw;
    }

    {
        std::lock_guard lock(ui_mutex());
        std::unique_ptr<UiState> previous = replace_live_state(std::move(state));
        // The engine already points at the new state's parts.
        if (previous) release_drawing(*previous);
    }
    setup_ui();
}

void on_renderer_deinit() {
    destroy_all_contexts();
    std::lock_guard lock(ui_mutex());
    if (!live_state) return;
    std::unique_ptr<UiState> state = replace_live_state(nullptr);
    detach_from_engine(*state);
    release_drawing(*state);
}

void queue_image_from_bytes(const std::string& source, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard handoff(image_handoff_mutex());
    if (RmlRenderInterface_Lumora_impl* render = image_target()) render->queue_image_from_bytes(source, bytes);
}

void queue_image_from_rgba32(const std::string& source, const std::vector<std::uint8_t>& pixels, int width,
                             int height) {
    std::lock_guard handoff(image_handoff_mutex());
    if (RmlRenderInterface_Lumora_impl* render = image_target()) {
        render->queue_image_from_rgba32(source, pixels, width, height);
    }
}

bool release_image(const std::string& source) {
    std::lock_guard handoff(image_handoff_mutex());
    RmlRenderInterface_Lumora_impl* render = image_target();
    if (render == nullptr) return false;
    render->queue_image_release(source);
    return true;
}

}  // namespace vexoui
