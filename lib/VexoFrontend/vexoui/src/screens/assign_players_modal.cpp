#include "vexoui/assign_players_modal.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "ui_mutex.hpp"
#include "vexoui/shown_contexts.hpp"

namespace vexoui {

namespace {

// Read without the UI mutex: the input side hides the modal from threads that may hold a context
// open, and the UI mutex comes before a context's lock.
std::atomic<std::uint32_t> context_id{id_bits::kNone};
// Whether the modal is waiting for players to join; nothing opens it until its screen exists.
std::atomic<bool> modal_open{false};

}  // namespace

void create_assign_players_context() {
    std::lock_guard lock(ui_mutex());
    if (context_id.load() == id_bits::kNone) context_id.store(create_context().id);
}

ContextId assign_players_context_id() { return ContextId{context_id.load()}; }

void hide_assign_players_modal() {
    const ContextId context = assign_players_context_id();
    if (context.is_none()) return;
    if (is_context_shown(context)) hide_context(context);
    modal_open.store(false);
}

}  // namespace vexoui
