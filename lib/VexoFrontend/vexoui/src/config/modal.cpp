#include "vexoui/config/modal.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>

#include "ui_mutex.hpp"
#include "vexoui/shown_contexts.hpp"

namespace vexoui::config {

namespace {

// Read without the UI mutex by callers that may hold a context open.
std::atomic<std::uint32_t> modal_context_id{id_bits::kNone};

}  // namespace

void init_modal() {
    std::lock_guard lock(ui_mutex());
    if (modal_context_id.load() == id_bits::kNone) modal_context_id.store(create_context().id);
}

ContextId get_modal_context() {
    const ContextId context{modal_context_id.load()};
    if (context.is_none()) throw std::runtime_error("Config modal has not been initialized.");
    return context;
}

void open_modal() {
    const ContextId context = get_modal_context();
    if (!is_context_shown(context)) show_context(context);
}

}  // namespace vexoui::config
