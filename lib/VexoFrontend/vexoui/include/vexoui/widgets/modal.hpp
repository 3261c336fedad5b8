#pragma once
// Dialogs that fill a UI context of their own: a dimmed layer, a centred panel with a header bar
// and a content area, and a bar along the bottom edge that shows the keys or buttons of the
// dialog's menu actions. The tabbed form holds a tab strip in its header and builds one page per
// tab, asking the tab it leaves whether it may go.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexoui/element.hpp"
#include "vexoui/event.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

class ConfigHeaderFooter;
class Document;
class TabSet;

// Stored by the dialogs; nothing reads it.
enum class ModalType : std::uint32_t { Default = 0 };

enum class TabCloseContext : std::uint32_t { SwitchingTab = 0, ClosingModal = 1 };

struct TabContext {
    virtual ~TabContext() = default;

    std::string label;
    std::string id;
    std::function<void(ContextId, Element*)> create_contents;
    std::function<bool(TabCloseContext)> can_close;
    std::function<void(TabCloseContext)> on_close;
};

class ModalOverlay : public Element {
public:
    ModalOverlay(ResourceId resource_id, Element* parent);
    ~ModalOverlay() override;
    std::string_view get_type_name() const override { return "ModalOverlay"; }
    // Swallows what reaches the layer so nothing below the dialog reacts.
    void handle_event(const Event&) override {}
};

class Modal : public Element {
public:
    static constexpr std::int32_t kNoPromptDevice = 2;
    struct MenuActionEntry {
        std::function<void()> callback;
        std::string label;
    };

    // Built inside the open context, which must be `context`.
    Modal(ResourceId resource_id, Document* parent, ContextId context, ModalType type);
    ~Modal() override;
    std::string_view get_type_name() const override { return "Modal"; }
    void handle_event(const Event& event) override;

    // A dialog in a new context of its own, which owns it.
    static Modal* create_modal(ModalType type);

    virtual void open();
    // False when the dialog refuses to close.
    virtual bool close();

    void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }
    // Inserts or replaces the action's callback and label, then rebuilds the prompt bar.
    void set_menu_action(MenuAction action, std::function<void()> callback, std::string label);
    void update_button_prompts();

    bool is_open() const { return is_open_; }
    ModalType modal_type() const { return modal_type_; }
    // The device kind the prompts were built for: 0 controller, 1 keyboard, 2 none.
    std::int32_t prompt_device() const { return prompt_device_; }
    std::int32_t prompt_profile() const { return prompt_profile_; }
    const std::unordered_map<MenuAction, MenuActionEntry>& menu_actions() const { return menu_actions_; }

    Element* body = nullptr;
    ConfigHeaderFooter* header = nullptr;
    ModalOverlay* overlay = nullptr;
    Element* content = nullptr;
    Element* button_prompts = nullptr;
    ContextId context;

private:
    struct PromptSource {
        std::int32_t device;
        std::int32_t profile;
    };
    static PromptSource current_prompt_source();
    static void build_modal_element(Modal& modal);

    bool is_open_ = false;
    ModalType modal_type_;
    std::function<void()> close_handler_;
    std::unordered_map<MenuAction, MenuActionEntry> menu_actions_;
    std::int32_t prompt_device_ = kNoPromptDevice;
    std::int32_t prompt_profile_ = -1;
};

class TabbedModal : public Modal {
public:
    TabbedModal(ResourceId resource_id, Document* parent, ContextId context, ModalType type);
    ~TabbedModal() override;
    std::string_view get_type_name() const override { return "TabbedModal"; }
    void handle_event(const Event& event) override;

    static TabbedModal* create_modal(ModalType type);

    void open() override;
    bool close() override;

    void add_tab(std::string label, std::string id, std::function<void(ContextId, Element*)> create_contents,
                 std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close);
    void set_selected_tab(int index);
    void set_selected_tab(const std::string& id);
    void set_tab_enabled(const std::string& id, bool enabled);

    const std::vector<TabContext>& tabs() const { return tabs_; }
    TabSet* tab_set() const { return tab_set_; }
    int rendered_tab() const { return rendered_tab_; }
    int current_tab() const { return current_tab_; }

protected:
    void initialize_tab(TabContext& tab);

private:
    void on_tab_selected(int index);
    void step_tab(int step);
    bool is_valid_tab(int index) const { return index >= 0 && index < static_cast<int>(tabs_.size()); }
    int find_tab(const std::string& id) const;

    std::vector<TabContext> tabs_;
    TabSet* tab_set_ = nullptr;
    int rendered_tab_ = -1;
    int current_tab_ = -1;
};

// Whether the last navigation came from a controller, which picks the prompt bar's profile in
// single-player mode; an empty function restores the UI frame's own answer.
void set_prompt_input_query(std::function<bool()> query);

}  // namespace vexoui
