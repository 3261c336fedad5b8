/*
 * Builds the one tabbed settings modal from the registered tabs and lets any thread act on it.
 * init_modal must run once, after the configs are loaded. It adds each tab, selects the first one
 * and places Quit and Close buttons in the header, then publishes the modal pointer and registers
 * open_modal as the opener. Later actions go through with_modal_context, which runs them inside
 * the modal's context under the UI mutex. Every function except modal_initialized throws
 * runtime_error before init_modal.
 */
#include "vexoui/config/modal.hpp"

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "ui_mutex.hpp"
#include "vexo/lifecycle.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/widgets/config_page.hpp"
#include "vexoui/widgets/containers.hpp"
#include "vexoui/widgets/icon_button.hpp"
#include "vexoui/widgets/modal.hpp"

namespace vexoui::config {

namespace {

// The size given to both header icon buttons.
constexpr std::int32_t kHeaderButtonSize = 56;

// Read without the UI mutex by threads that may hold a context open.
std::atomic<TabbedModal*> modal{nullptr};

TabbedModal& require_modal() {
    TabbedModal* built = modal.load();
    if (built == nullptr) throw std::runtime_error("Config modal has not been initialized.");
    return *built;
}

// Before a game has started there is nothing to lose, so the program exits without a prompt.
void quit_pressed() {
    if (vexo::game_started()) {
        open_quit_game_prompt();
    } else {
        vexo::request_exit();
    }
}

}  // namespace

void init_modal() {
    if (!configs_loaded()) {
        throw std::runtime_error("Configurations have not been loaded. Call vexoui::config::finalize() first.");
    }
    std::lock_guard lock(ui_mutex());
    // Throwing here releases the lock through lock_guard, so a repeated call leaves the UI mutex
    // free.
    if (modal.load() != nullptr) throw std::runtime_error("Config modal has already been initialized.");
    TabbedModal* built = TabbedModal::create_modal(ModalType::Default);
    const ContextId context = built->context;
    // The elements below must be created while the modal's own context is open.
    context.open();
    for (const TabRecord& tab : get_tabs()) {
        built->add_tab(tab.label, tab.id, tab.create_contents, tab.can_close, tab.on_close);
    }
    built->set_selected_tab(0);
    Container* buttons = built->header->right;
    auto* quit = context.create_element<IconButton>(buttons, "icons/Quit.svg", ButtonStyle::Basic, kHeaderButtonSize);
    quit->add_press_handler(quit_pressed);
    auto* close = context.create_element<IconButton>(buttons, "icons/X.svg", ButtonStyle::Basic, kHeaderButtonSize);
    close->add_press_handler([built] { built->close(); });
    context.close();
    // Stored only after the context is closed, so other threads never see a half-built modal.
    modal.store(built);
    // Escape, or the controller's Toggle Menu button, opens it while a game runs.
    set_config_modal(context, open_modal);
}

bool modal_initialized() { return modal.load() != nullptr; }

ContextId get_modal_context() { return require_modal().context; }

TabbedModal* get_modal() { return &require_modal(); }

void with_modal_context(const std::function<void(TabbedModal&)>& action) {
    TabbedModal& built = require_modal();
    // The caller's context is closed before the lock is taken: a frame holding the UI lock may
    // be waiting to open it.
    const ContextId previous = close_current_context_if_open();
    {
        std::lock_guard lock(ui_mutex());
        built.context.open();
        action(built);
        built.context.close();
    }
    // Restores the caller's context afterwards; none is reopened if the caller had none open.
    if (!previous.is_none()) previous.open();
}

void open_modal() {
    with_modal_context([](TabbedModal& built) { built.open(); });
}

void set_modal_tab(const std::string& id) {
    // Checked before with_modal_context, so a call before initialization reports the requested tab
    // id.
    if (modal.load() == nullptr) {
        throw std::runtime_error("No tab with ID '" + id + "' has been added to the config modal.");
    }
    with_modal_context([&id](TabbedModal& built) { built.set_selected_tab(id); });
}

}  // namespace vexoui::config
