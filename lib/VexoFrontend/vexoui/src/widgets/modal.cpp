// Plain and tabbed dialogs and their prompt bars.

#include "vexoui/widgets/modal.hpp"

#include <array>
#include <mutex>
#include <utility>

#include "theme_colors.hpp"
#include "vexoinput/game_inputs.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/document.hpp"
#include "vexoui/menu_actions.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/config_page.hpp"
#include "vexoui/widgets/containers.hpp"
#include "vexoui/widgets/tabs.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// The overlay takes pointer and focus events. The modal itself subscribes only to menu actions,
// though handle_event also acts on Update.
constexpr std::uint32_t kOverlayEvents = event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                                         event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Enable);
constexpr std::uint32_t kModalEvents = event_mask_bit(EventType::MenuAction);

constexpr float kOuterPadding = 64.0f;
constexpr float kBodyMaxWidth = 1920.0f;
constexpr float kPanelCornerRadius = 16.0f;
constexpr float kHeaderSidePadding = 8.0f;
constexpr float kPromptBarMaxWidth = 2048.0f;
constexpr float kPromptBarHeight = 64.0f;
constexpr float kPromptBarGap = 32.0f;
constexpr float kPromptGap = 4.0f;
constexpr int kPromptTypography = 5;
// Actions whose game input is this value get no prompt.
constexpr std::int32_t kNoGameInput = 24;

// The order the prompt bar shows the actions in, whatever order they were registered in.
constexpr std::array<MenuAction, 6> kPromptOrder = {MenuAction::Accept, MenuAction::Back,   MenuAction::Toggle,
                                                    MenuAction::TabLeft, MenuAction::TabRight, MenuAction::Apply};

// Function-local statics make the mutex and the query exist on first use. The mutex guards every
// read and write of the query.
std::mutex& prompt_query_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<bool()>& prompt_query() {
    static std::function<bool()> query;
    return query;
}

// The query is copied under the lock and called after releasing it, so a query that calls
// set_prompt_input_query cannot deadlock. With no query set, is_last_input_controller decides.
bool last_input_was_controller() {
    std::function<bool()> query;
    {
        std::lock_guard lock(prompt_query_mutex());
        query = prompt_query();
    }
    return query ? query() : is_last_input_controller();
}

// Absolute positioning with zero inset makes the element cover its parent exactly.
void fill_modal_parent(Element& element) {
    element.set_position(Position::Absolute);
    element.set_inset(0, Unit::Dp);
}

// The bindings a prompt shows: empty ones and the keys that only stand in for controller buttons
// are left out. A profile index that names no profile shows none.
std::vector<vexoinput::InputBinding> shown_prompt_bindings(std::int32_t profile, std::int32_t game_input) {
    std::vector<vexoinput::InputBinding> shown;
    // An out-of-range profile returns the empty vector, so the prompt for that action is skipped.
    if (profile < 0 || profile >= vexoinput::get_input_profile_count()) return shown;
    // Binding slots 0 and 1 are checked in order, so at most two glyphs appear per action.
    for (std::uint32_t index = 0; index < 2; ++index) {
        const vexoinput::InputBinding binding =
            vexoinput::get_input_binding(profile, static_cast<vexoinput::GameInput>(game_input), index);
        if (binding.input_type == vexoinput::InputType::None) continue;
        if (binding.input_type == vexoinput::InputType::Keyboard && is_hidden_prompt_key(binding.input_id)) continue;
        shown.push_back(binding);
    }
    return shown;
}

}  // namespace

// Replaces the query; passing an empty function returns to is_last_input_controller.
void set_prompt_input_query(std::function<bool()> query) {
    std::lock_guard lock(prompt_query_mutex());
    prompt_query() = std::move(query);
}

ModalOverlay::ModalOverlay(ResourceId resource_id, Element* parent)
    : Element(resource_id, parent, kOverlayEvents, "div", false) {
    set_display(Display::Block);
    fill_modal_parent(*this);
    set_background_color(kBGOverlay, kThemeAlpha);
}

ModalOverlay::~ModalOverlay() = default;

Modal::Modal(ResourceId resource_id, Document* parent, ContextId context, ModalType type)
    : Element(resource_id, parent, kModalEvents, "div", false), context(context), modal_type_(type) {
    // The modal starts hidden; open shows it.
    set_display(Display::None);
    fill_modal_parent(*this);

    overlay = context.create_element<ModalOverlay>(this);

    // The wrapper centres the body and keeps 64 dp clear on every side.
    Element* wrapper = context.create_element(overlay);
    wrapper->set_display(Display::Flex);
    fill_modal_parent(*wrapper);
    wrapper->set_padding(kOuterPadding, Unit::Dp);
    wrapper->set_align_items(AlignItems::Center);
    wrapper->set_justify_content(JustifyContent::Center);

    body = context.create_element(wrapper);
    body->set_display(Display::Flex);
    body->set_position(Position::Relative);
    body->set_flex(1, 1, 100, Unit::Percent);
    body->set_flex_direction(FlexDirection::Column);
    body->set_width(100, Unit::Percent);
    // The width is 100% up to 1920 dp, and the auto margins centre the body when it is capped.
    body->set_max_width(kBodyMaxWidth, Unit::Dp);
    body->set_height(100, Unit::Percent);
    body->set_margin_auto();
    body->set_border_width(kThemeBorderWidth, Unit::Dp);
    body->set_border_radius(kPanelCornerRadius, Unit::Dp);
    body->set_border_color(kBorder, kThemeAlpha);
    body->set_background_color(kModalOverlay, kThemeAlpha);
    // Vertical navigation inside the dialog, wrapping from one end to the other.
    body->make_nav_container(NavigationType::Vertical);
    body->set_nav_wrapping(true);

    // The header reuses the top settings bar with its vertical padding removed and its top corners
    // rounded to match the body.
    header = context.create_element<ConfigHeaderFooter>(body, true);
    header->set_padding_top(0, Unit::Dp);
    header->set_padding_bottom(0, Unit::Dp);
    header->set_padding_left(kHeaderSidePadding, Unit::Dp);
    header->set_padding_right(kHeaderSidePadding, Unit::Dp);
    header->set_border_top_left_radius(kPanelCornerRadius, Unit::Dp);
    header->set_border_top_right_radius(kPanelCornerRadius, Unit::Dp);

    // Content fills the height the header leaves. A TabbedModal rebuilds it whenever the tab
    // changes.
    content = context.create_element(body);
    content->set_display(Display::Flex);
    content->set_position(Position::Relative);
    content->set_flex_grow(1);
    content->set_flex_shrink(1);
    content->set_flex_basis_auto();
    content->set_flex_direction(FlexDirection::Row);
    content->set_width(100, Unit::Percent);

    // Through the virtual call, so a tabbed dialog asks its tab first.
    set_menu_action(MenuAction::Toggle, [this] { close(); }, "Close");
}

Modal::~Modal() = default;

// Each modal gets its own context, opened only while the modal is built. Constructors such as
// ConfigHeaderFooter create children through get_current_context.
Modal* Modal::create_modal(ModalType type) {
    const ContextId created = create_context();
    created.open();
    Modal* modal = created.create_element<Modal>(created.get_root_element(), created, type);
    created.close();
    return modal;
}

// is_open_ lets Update events refresh the prompt bar only while the dialog is open.
void Modal::open() {
    if (!is_context_shown(context)) show_context(context);
    is_open_ = true;
    set_display(Display::Block);
}

// Always returns true, and runs close_handler_ even if the context was already hidden.
bool Modal::close() {
    if (is_context_shown(context)) {
        set_display(Display::None);
        hide_context(context);
    }
    is_open_ = false;
    if (close_handler_) close_handler_();
    return true;
}

// A second registration for the same action replaces the first. Every change rebuilds the prompt
// bar at once.
void Modal::set_menu_action(MenuAction action, std::function<void()> callback, std::string label) {
    menu_actions_[action] = MenuActionEntry{std::move(callback), std::move(label)};
    update_button_prompts();
}

// In single-player mode, the last input picks the controller or keyboard profile. Otherwise player
// 0's device decides. Any device other than a controller or keyboard gives kNoPromptDevice with
// profile -1.
Modal::PromptSource Modal::current_prompt_source() {
    if (vexoinput::is_single_player_mode()) {
        if (last_input_was_controller())
            return {static_cast<std::int32_t>(vexoinput::DeviceKind::Controller), vexoinput::get_sp_controller_profile()};
        return {static_cast<std::int32_t>(vexoinput::DeviceKind::Keyboard), vexoinput::get_sp_keyboard_profile()};
    }
    const auto device = static_cast<std::int32_t>(vexoinput::get_player_input_device(0, false));
    if (device != static_cast<std::int32_t>(vexoinput::DeviceKind::Controller) &&
        device != static_cast<std::int32_t>(vexoinput::DeviceKind::Keyboard))
        return {kNoPromptDevice, -1};
    return {device, vexoinput::get_player_profile(0, static_cast<vexoinput::DeviceKind>(device))};
}

void Modal::update_button_prompts() {
    // The first call builds the bar along the overlay's bottom edge; later calls only empty it
    // before refilling.
    if (button_prompts != nullptr) {
        button_prompts->clear_children();
    } else {
        button_prompts = context.create_element(overlay);
        button_prompts->set_position(Position::Absolute);
        button_prompts->set_bottom(0, Unit::Dp);
        button_prompts->set_margin_left_auto();
        button_prompts->set_margin_right_auto();
        button_prompts->set_padding_left(kOuterPadding, Unit::Dp);
        button_prompts->set_padding_right(kOuterPadding, Unit::Dp);
        button_prompts->set_width(100, Unit::Percent);
        button_prompts->set_max_width(kPromptBarMaxWidth, Unit::Dp);
        button_prompts->set_height(kPromptBarHeight, Unit::Dp);
        button_prompts->set_display(Display::Flex);
        button_prompts->set_justify_content(JustifyContent::FlexStart);
        button_prompts->set_align_items(AlignItems::Center);
        button_prompts->set_gap(kPromptBarGap, Unit::Dp);
    }

    const PromptSource source = current_prompt_source();
    // The source is remembered so Update can tell when the device or profile changes.
    prompt_device_ = source.device;
    prompt_profile_ = source.profile;
    // With no usable device the bar stays empty.
    if (source.device == kNoPromptDevice) return;

    // An action gets a prompt only if it is registered with a label, maps to a game input and has
    // at least one shown binding.
    for (const MenuAction action : kPromptOrder) {
        const auto found = menu_actions_.find(action);
        if (found == menu_actions_.end() || found->second.label.empty()) continue;
        const std::int32_t game_input = get_menu_action_game_input(action);
        if (game_input == kNoGameInput) continue;
        const std::vector<vexoinput::InputBinding> bindings = shown_prompt_bindings(source.profile, game_input);
        if (bindings.empty()) continue;

        Element* prompt = context.create_element<Element>(button_prompts, 0u, "span", false);
        prompt->set_display(Display::Flex);
        prompt->set_flex_direction(FlexDirection::Row);
        prompt->set_align_items(AlignItems::Center);
        prompt->set_gap(kPromptGap, Unit::Dp);
        prompt->set_color(kTextA80, kThemeAlpha);
        // For example, the Toggle entry labelled "Close" shows "Close:" followed by one glyph per
        // shown binding.
        context.create_element<Label>(prompt, found->second.label + ":", kPromptTypography);
        for (const vexoinput::InputBinding& binding : bindings) {
            Label* glyph = context.create_element<Label>(prompt, vexoinput::binding_to_text(binding), kPromptTypography);
            glyph->set_font_family("promptfont");
            glyph->set_font_style(FontStyle::Normal);
            glyph->set_font_weight(FontWeight::Normal);
        }
    }
}

void Modal::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::MenuAction: {
            // Menu actions with no registered entry are ignored.
            const auto found = menu_actions_.find(std::get<EventMenuAction>(event.payload).action);
            if (found != menu_actions_.end()) {
                // A copy: the callback may replace its own entry.
                const std::function<void()> callback = found->second.callback;
                callback();
            }
            break;
        }
        case EventType::Update:
            // While open, the bar is rebuilt only when the device or profile differs from the one
            // it was built for. The queued update keeps this check running.
            if (is_open_) {
                const PromptSource source = current_prompt_source();
                if (source.device != prompt_device_ || source.profile != prompt_profile_) update_button_prompts();
            }
            queue_update();
            break;
        default: break;
    }
}

// Back returns focus to the active tab, and TabLeft and TabRight step through the tabs. Each
// registration also rebuilds the prompts.
TabbedModal::TabbedModal(ResourceId resource_id, Document* parent, ContextId context, ModalType type)
    : Modal(resource_id, parent, context, type) {
    set_menu_action(
        MenuAction::Back,
        [this] {
            if (tab_set_ != nullptr) tab_set_->focus_active_tab();
        },
        "Back");
    set_menu_action(MenuAction::TabLeft, [this] { step_tab(-1); }, "Previous Tab");
    set_menu_action(MenuAction::TabRight, [this] { step_tab(1); }, "Next Tab");
}

TabbedModal::~TabbedModal() = default;

TabbedModal* TabbedModal::create_modal(ModalType type) {
    const ContextId created = create_context();
    created.open();
    TabbedModal* modal = created.create_element<TabbedModal>(created.get_root_element(), created, type);
    created.close();
    return modal;
}

// Nothing happens before any tab exists. Focus moves to the active tab only when current_tab_
// equals the stepped-to index afterwards.
void TabbedModal::step_tab(int step) {
    if (tabs_.empty() || tab_set_ == nullptr) return;
    const int next = tab_set_->get_adjacent_tab(tab_set_->active_index(), step);
    tab_set_->set_active_tab(next, true);
    if (next == current_tab_) tab_set_->focus_active_tab();
}

// Tabs are appended both to tabs_ and to the tab set in the same order, so one index names the
// same tab in both.
void TabbedModal::add_tab(std::string label, std::string id, std::function<void(ContextId, Element*)> create_contents,
                          std::function<bool(TabCloseContext)> can_close,
                          std::function<void(TabCloseContext)> on_close) {
    TabContext tab;
    tab.label = std::move(label);
    tab.id = std::move(id);
    tab.create_contents = std::move(create_contents);
    tab.can_close = std::move(can_close);
    tab.on_close = std::move(on_close);
    tabs_.push_back(std::move(tab));
    initialize_tab(tabs_.back());
}

void TabbedModal::initialize_tab(TabContext& tab) {
    // The first tab creates the tab set in the header's left half and drops that side's padding.
    if (tab_set_ == nullptr) {
        header->set_padding_left(0, Unit::Dp);
        tab_set_ = context.create_element<TabSet>(header->left);
        tab_set_->set_select_handler([this](int index) { on_tab_selected(index); });
    }
    tab_set_->add_tab(tab.label);
}

// The current tab may refuse to be left. The tab set is then put back on it, with `false` passed
// to set_active_tab. Otherwise the tab's on_close runs and the new index becomes current; its
// contents are built on the next Update.
void TabbedModal::on_tab_selected(int index) {
    if (is_valid_tab(current_tab_)) {
        const TabContext& current = tabs_[current_tab_];
        if (current.can_close && !current.can_close(TabCloseContext::SwitchingTab)) {
            tab_set_->set_active_tab(current_tab_, false);
            return;
        }
        if (current.on_close) current.on_close(TabCloseContext::SwitchingTab);
    }
    current_tab_ = index;
}

// Linear search returning the first matching id, or -1. The callers below treat -1 as "no such
// tab" and do nothing.
int TabbedModal::find_tab(const std::string& id) const {
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].id == id) return static_cast<int>(i);
    return -1;
}

void TabbedModal::set_selected_tab(int index) {
    if (tab_set_ != nullptr) tab_set_->set_active_tab(index, true);
}

void TabbedModal::set_selected_tab(const std::string& id) {
    const int index = find_tab(id);
    if (index >= 0) set_selected_tab(index);
}

void TabbedModal::set_tab_enabled(const std::string& id, bool enabled) {
    const int index = find_tab(id);
    if (index >= 0 && tab_set_ != nullptr) tab_set_->set_tab_enabled(index, enabled);
}

// After showing the dialog, the tab set's active index is taken as the tab to show. The previous
// tab gets the same refuse-or-close check as a tab switch, and a refusal keeps it selected.
void TabbedModal::open() {
    Modal::open();
    if (tab_set_ == nullptr) return;
    tab_set_->focus_active_tab();
    const int remembered = tab_set_->active_index();
    if (is_valid_tab(current_tab_)) {
        const TabContext& current = tabs_[current_tab_];
        if (current.can_close && !current.can_close(TabCloseContext::SwitchingTab)) {
            tab_set_->set_active_tab(current_tab_, false);
            return;
        }
        if (current.on_close) current.on_close(TabCloseContext::SwitchingTab);
    }
    current_tab_ = remembered;
}

// The current tab can refuse, and close then returns false with the dialog still open. Otherwise
// its on_close runs before the base close.
bool TabbedModal::close() {
    if (is_valid_tab(current_tab_)) {
        const TabContext& current = tabs_[current_tab_];
        if (current.can_close && !current.can_close(TabCloseContext::ClosingModal)) return false;
        if (current.on_close) current.on_close(TabCloseContext::ClosingModal);
    }
    return Modal::close();
}

// Contents are rebuilt lazily on Update, only when the current tab differs from the one last
// rendered. An invalid current tab leaves the content empty. The base handler then still runs for
// every event.
void TabbedModal::handle_event(const Event& event) {
    if (event.type == EventType::Update && rendered_tab_ != current_tab_) {
        content->clear_children();
        if (is_valid_tab(current_tab_)) tabs_[current_tab_].create_contents(context, content);
        rendered_tab_ = current_tab_;
    }
    Modal::handle_event(event);
}

}  // namespace vexoui
