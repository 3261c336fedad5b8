/*
 * Hands out context ids from a counter and tracks which contexts are shown, in the order they were
 * shown, in shown_stack. Every public function takes ui_mutex, so the counter and the stack change
 * only under it.
 */
#include "vexoui/contexts.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "ui_mutex.hpp"

namespace vexoui {

namespace {

ContextId next_context = 0;
std::vector<ContextId> shown_stack;

bool shown(ContextId context) {
    return std::find(shown_stack.begin(), shown_stack.end(), context) != shown_stack.end();
}

}  // namespace

ContextId create_context() {
    std::lock_guard lock(ui_mutex());
    return next_context++;
}

void show_context(ContextId context) {
    std::lock_guard lock(ui_mutex());
    // Showing a context twice throws instead of adding a duplicate entry.
    if (shown(context)) throw std::runtime_error("Attemped to show the same context twice");
    shown_stack.push_back(context);
}

void hide_context(ContextId context) {
    std::lock_guard lock(ui_mutex());
    if (!shown(context)) throw std::runtime_error("Attemped to hide a context that isn't shown");
    // Removes the context wherever it sits in the stack, not only at the top.
    shown_stack.erase(std::find(shown_stack.begin(), shown_stack.end(), context));
}

bool is_context_shown(ContextId context) {
    std::lock_guard lock(ui_mutex());
    return shown(context);
}

bool any_context_shown() {
    std::lock_guard lock(ui_mutex());
    return !shown_stack.empty();
}

// Clears every entry without the checks that hide_context makes.
void hide_all_contexts() {
    std::lock_guard lock(ui_mutex());
    shown_stack.clear();
}

}  // namespace vexoui
