// The mods tab's page.

#include "vexoui/mod_menu.hpp"

#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <variant>

#include "../widgets/theme_colors.hpp"
#include "platform/subprocess.hpp"
#include "vexo/config/config.hpp"
#include "vexo/config/option.hpp"
#include "vexo/config/schema.hpp"
#include "vexo/config/value.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/mod_management.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/config/options_page.hpp"
#include "vexoui/dropped_files.hpp"
#include "vexoui/file_dialogs.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/overwrite_mods.hpp"
#include "vexoui/mod_entries.hpp"
#include "vexoui/renderer/texture_packs.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/ui_state.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/config_page.hpp"
#include "vexoui/widgets/containers.hpp"
#include "vexoui/widgets/icon_button.hpp"
#include "vexoui/widgets/mod_details_panel.hpp"
#include "vexoui/widgets/modal.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// Used both as the footer's padding and as the gap between its buttons.
constexpr float kFooterSpacing = 20.0f;
// Rounds the list column's bottom-left corner and both bottom corners of the footer, so the page's
// lower edge looks like one rounded shape.
constexpr float kCornerRadiusLarge = 16.0f;
// Alpha passed with kPrimaryL to colour the drop gap while an entry is dragged.
constexpr int kGapHighlightAlpha = 63;

// Written and cleared on the UI thread with the settings modal's context open; other threads
// read it only with that context open, so the page cannot be destroyed under them.
ModMenu* live_mod_menu = nullptr;
// Created by the first page that finds it null. The page destructor leaves it set, so later pages
// reuse the same dialog.
Modal* mod_configuration_modal = nullptr;
// A rescan asked for while no page existed (files installed with the settings closed); the next
// page takes it, or it would list the folder as it was before the install.
std::atomic<bool> pending_rescan{false};

// Guards folder_opener, because setting the program and opening the folder may happen on different
// threads.
std::mutex folder_opener_mutex;
std::string folder_opener = "xdg-open";

// Counts a mod as active when it is enabled directly or auto-enabled. Active mods show at full
// opacity and inactive ones at half.
bool mod_is_active(const std::string& mod_id) {
    return vexo::mods::is_mod_enabled(mod_id) || vexo::mods::is_mod_auto_enabled(mod_id);
}

// Runs the request on the live menu with the settings modal's context open, which the UI thread
// also holds while it builds or destroys the page: the menu cannot go away in between. The
// pointer is read only once the context is open.
template <typename Request>
void with_live_mod_menu(Request request) {
    if (!config::modal_initialized()) return;  // no settings yet, so no page either
    const ContextId modal_context = config::get_modal_context();
    // The context is closed again only if this call opened it, so a caller that already had it
    // open keeps it open.
    const bool opened = modal_context.open_unless_open();
    if (live_mod_menu != nullptr) request(*live_mod_menu);
    if (opened) modal_context.close();
}

}  // namespace

// With a live page, the request goes straight to it. With no page, only a reload is remembered in
// pending_rescan. A plain rebuild is dropped, because the next page's constructor builds its list
// fresh anyway.
void request_mod_list_rebuild(bool reload) {
    if (!config::modal_initialized()) return;
    const ContextId modal_context = config::get_modal_context();
    const bool opened = modal_context.open_unless_open();
    if (live_mod_menu != nullptr) {
        live_mod_menu->request_rebuild(reload);
    } else if (reload) {
        pending_rescan.store(true);
    }
    if (opened) modal_context.close();
}

void request_mod_menu_update() {
    with_live_mod_menu([](ModMenu& menu) { menu.queue_update(); });
}

// For example, mod id "abc" gives "?/mods/abc/thumb". The same string is the key for queued image
// bytes, for the details panel and for release_image.
std::string get_mod_thumbnail_source(const std::string& mod_id) { return "?/mods/" + mod_id + "/thumb"; }

// Reads the pointer without opening the settings modal's context, so a caller off the UI thread
// must hold that context itself, as with_live_mod_menu does.
ModMenu* current_mod_menu() { return live_mod_menu; }

Modal* mod_config_modal() { return mod_configuration_modal; }

void set_folder_opener_program(const std::string& program) {
    std::lock_guard lock(folder_opener_mutex);
    // An empty program falls back to xdg-open instead of leaving nothing to run.
    folder_opener = program.empty() ? "xdg-open" : program;
}

void open_mods_folder() {
    std::string program;
    {
        std::lock_guard lock(folder_opener_mutex);
        // The name is copied under the lock and the process starts after the lock is released, so
        // a slow launch cannot block set_folder_opener_program.
        program = folder_opener;
    }
    // The folder is one argument of its own: no shell sees it.
    platform::run_subprocess({program, vexo::mods::get_mods_folder().string()});
}

ModMenu::ModMenu(ResourceId resource_id, Element* parent) : Element(resource_id, parent, 0, "div", false) {
    game_mod_id_ = get_game_mod_id();
    if (game_mod_id_.empty()) {
        // The check runs before live_mod_menu is set, so a failed construction leaves no global
        // pointer to a half-built page.
        throw std::runtime_error("ModMenu created before game mod ID was set. call update_game_mod_id() first.");
    }
    // This replaces any earlier page as the target of rebuild and update requests; the destructor
    // clears it only if it still points here.
    live_mod_menu = this;
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex(1, 1, 100, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::FlexStart);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);

    // Every child is created in the current context, so the settings modal's context must be open
    // while the page is built.
    const ContextId context = get_current_context();
    body_ = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart);
    body_->make_nav_container(NavigationType::Horizontal);
    body_->set_flex(1, 1, 100, Unit::Percent);
    body_->set_width(100, Unit::Percent);
    body_->set_height(100, Unit::Percent);

    list_column_ = context.create_element<Container>(body_, FlexDirection::Column, JustifyContent::Center);
    list_column_->make_nav_container(NavigationType::Vertical);
    list_column_->set_preferred_focus(true);
    list_column_->set_display(Display::Block);
    list_column_->set_flex_basis(100, Unit::Percent);
    list_column_->set_align_items(AlignItems::Center);
    list_column_->set_height(100, Unit::Percent);
    list_column_->set_background_color(kBGShadow, kThemeAlpha);
    list_column_->set_border_bottom_left_radius(kCornerRadiusLarge, Unit::Dp);
    // Holds the entries and their spacers; create_mod_list rebuilds its contents.
    list_ = context.create_element<ScrollContainer>(list_column_, ScrollDirection::Vertical);

    details_panel_ = context.create_element<ModDetailsPanel>(body_);
    details_panel_->set_toggle_handler([this](bool enabled) {
        // With no selection, for example an empty list, a toggle does nothing.
        if (selected_index_ < 0) return;
        vexo::mods::enable_mod(mods_[static_cast<std::size_t>(selected_index_)].mod_id, enabled);
        // Enabling one mod can enable the mods it requires.
        update_entry_opacities();
    });
    details_panel_->set_configure_handler([this] { mod_configure_requested(); });

    // The label sits between two empty divs in a space-between column, which centres it
    // vertically. It stays hidden until create_mod_list finds no mods.
    empty_state_ = context.create_element<Container>(this, FlexDirection::Column, JustifyContent::SpaceBetween);
    empty_state_->set_flex(1, 1, 100, Unit::Percent);
    empty_state_->set_display(Display::None);
    context.create_element<Element>(empty_state_, 0u, "div", false);
    context.create_element<Label>(empty_state_, "You have no mods. Go get some!", LabelStyle::Header);
    context.create_element<Element>(empty_state_, 0u, "div", false);

    footer_ = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart);
    footer_->make_nav_container(NavigationType::Horizontal);
    footer_->set_width(100, Unit::Percent);
    footer_->set_align_items(AlignItems::Center);
    footer_->set_background_color(kBGShadow, kThemeAlpha);
    footer_->set_border_top_width(kThemeBorderWidth, Unit::Dp);
    footer_->set_border_top_color(kBorderSoft, kThemeAlpha);
    footer_->set_padding(kFooterSpacing, Unit::Dp);
    footer_->set_gap(kFooterSpacing, Unit::Dp);
    footer_->set_border_bottom_left_radius(kCornerRadiusLarge, Unit::Dp);
    footer_->set_border_bottom_right_radius(kCornerRadiusLarge, Unit::Dp);
    install_button_ = context.create_element<Button>(footer_, "Install Mods", ButtonStyle::Primary);
    install_button_->add_press_handler([this] { open_install_dialog(); });
    // This spacer grows to fill the row, so Install stays on the left and the refresh and folder
    // buttons go to the right edge.
    Element* push_right = context.create_element<Element>(footer_, 0u, "div", false);
    push_right->set_flex_grow(1);
    push_right->set_flex_shrink(0);
    push_right->set_flex_basis_auto();
    refresh_button_ = context.create_element<IconButton>(footer_, "icons/Reset.svg", ButtonStyle::Secondary, 72);
    refresh_button_->add_press_handler([this] { refresh_mods(true); });
    open_folder_button_ = context.create_element<Button>(footer_, "Open Mods Folder", ButtonStyle::Tertiary);
    open_folder_button_->add_press_handler([] { open_mods_folder(); });

    // A floating copy of the dragged entry, positioned absolutely inside the relatively positioned
    // page and always drawn as checked.
    drag_view_ = context.create_element<ModEntryView>(this);
    drag_view_->set_display(Display::None);
    drag_view_->set_position(Position::Absolute);
    drag_view_->set_style_enabled("checked", true);

    // The configuration dialog lives in a context of its own, made with none open.
    if (mod_configuration_modal == nullptr) {
        // The modal has to be created with no context open on this thread, so the caller's context
        // is closed around the creation and then reopened.
        const ContextId previous = close_current_context_if_open();
        mod_configuration_modal = Modal::create_modal(ModalType::Default);
        if (!previous.is_none()) previous.open();
    }
    // exchange both reads and clears the pending flag, so only this page performs the postponed
    // rescan.
    refresh_mods(pending_rescan.exchange(false));
}

ModMenu::~ModMenu() {
    // A newer page may already have replaced the pointer; it is cleared only if it still refers to
    // this page.
    if (live_mod_menu == this) live_mod_menu = nullptr;
}

// Only sets flags. The rebuild itself happens during the next Update event in handle_event, on the
// UI thread.
void ModMenu::request_rebuild(bool rescan) {
    rebuild_requested_ = true;
    rescan_requested_ = rescan;
    queue_update();
}

void ModMenu::handle_event(const Event& event) {
    if (event.type != EventType::Update) return;
    // The flags are cleared after refresh_mods, so a rebuild requested from inside the refresh is
    // dropped.
    if (rebuild_requested_) {
        refresh_mods(rescan_requested_);
        rebuild_requested_ = false;
        rescan_requested_ = false;
    }
    const bool started = vexo::game_started();
    // Install and refresh are disabled once the game has started; nothing here enables them again.
    if (started) {
        install_button_->set_enabled(false);
        refresh_button_->set_enabled(false);
    }
    if (selected_index_ < 0) return;
    const vexo::mods::ModDetails& mod = mods_[static_cast<std::size_t>(selected_index_)];
    // The toggle is checked again on every update because the game can start after the mod was
    // selected. This mirrors the toggle_enabled rule in mod_selected.
    if (vexo::mods::is_mod_auto_enabled(mod.mod_id) || vexo::mods::is_mod_incompatible(mod.mod_id, mod.version) ||
        (!mod.runtime_toggleable && started)) {
        details_panel_->disable_toggle();
    }
}

void ModMenu::refresh_mods(bool rescan) {
    // Thumbnails from the previous list are released before the new list queues its own.
    for (const std::string& source : thumbnail_sources_) release_image(source);
    // The folder is rescanned only before the game starts; after that, refresh only re-reads the
    // known mods.
    if (rescan && !vexo::game_started()) vexo::mods::scan_mods();
    mods_ = vexo::mods::get_mod_details(game_mod_id_);
    create_mod_list();
}

void ModMenu::fill_view(ModEntryView& view, const vexo::mods::ModDetails& mod) const {
    view.name_label()->set_text(mod.display_name);
    view.description_label()->set_text(mod.short_description);
    view.thumbnail()->set_src(get_mod_thumbnail_source(mod.mod_id));
    view.set_opacity(mod_is_active(mod.mod_id) ? 1.0f : 0.5f);
}

// Each entry gets one spacer above it, and two spacers follow the last entry. For example, 3 mods
// give S0 E0 S1 E1 S2 E2 S3 S4. S3 is the gap after the last entry and S4 is extra room while
// dragging. The selection is reset to -1 first, so mod_selected does not touch buttons that have
// been destroyed.
void ModMenu::create_mod_list() {
    list_->clear_children();
    entry_buttons_.clear();
    entry_spacers_.clear();
    selected_index_ = -1;
    const ContextId context = get_current_context();
    for (std::uint32_t i = 0; i < mods_.size(); ++i) {
        const vexo::mods::ModDetails& mod = mods_[i];
        const std::string source = get_mod_thumbnail_source(mod.mod_id);
        const std::vector<std::uint8_t> bytes = vexo::mods::get_mod_thumbnail(mod.mod_id);
        // A thumbnail image is queued only when the mod has bytes for one; the entry still refers
        // to the source either way.
        if (!bytes.empty()) {
            queue_image_from_bytes(source, bytes);
            thumbnail_sources_.insert(source);
        }
        entry_spacers_.push_back(context.create_element<ModEntrySpacer>(list_));
        ModEntryButton* entry = context.create_element<ModEntryButton>(list_, i);
        entry->selected_callback = [this](std::uint32_t index) { mod_selected(index); };
        entry->drag_callback = [this](std::uint32_t index, const EventDrag& drag) { mod_dragged(index, drag); };
        fill_view(*entry->view(), mod);
        entry_buttons_.push_back(entry);
    }
    entry_spacers_.push_back(context.create_element<ModEntrySpacer>(list_));
    entry_spacers_.push_back(context.create_element<ModEntrySpacer>(list_));
    // One slot per entry; drag_started fills these with the entries' offsets when a drag begins.
    entry_offsets_.assign(mods_.size(), 0.0f);
    if (mods_.empty()) {
        body_->set_display(Display::None);
        empty_state_->set_display(Display::Flex);
    } else {
        body_->set_display(Display::Flex);
        empty_state_->set_display(Display::None);
        // A non-empty list always starts with its first mod selected, which fills the details
        // panel.
        mod_selected(0);
    }
}

void ModMenu::update_entry_opacities() {
    // The loop is bounded by both sizes, so a list and button set of different lengths cannot be
    // read past their ends.
    for (std::size_t i = 0; i < entry_buttons_.size() && i < mods_.size(); ++i) {
        entry_buttons_[i]->view()->set_opacity(mod_is_active(mods_[i].mod_id) ? 1.0f : 0.5f);
    }
}

void ModMenu::mod_selected(std::uint32_t index) {
    // Out-of-range indices are ignored, which leaves the current selection as it was.
    if (index >= mods_.size() || index >= entry_buttons_.size()) return;
    if (selected_index_ >= 0 && static_cast<std::size_t>(selected_index_) < entry_buttons_.size()) {
        ModEntryButton* previous = entry_buttons_[static_cast<std::size_t>(selected_index_)];
        previous->view()->set_style_enabled("checked", false);
        previous->set_preferred_focus(false);
    }
    selected_index_ = static_cast<std::int32_t>(index);
    const vexo::mods::ModDetails& mod = mods_[index];
    // A mod counts as configurable only when its config schema has at least one option.
    const bool has_config = !vexo::mods::get_mod_config_schema(mod.mod_id).options.empty();
    const bool enabled = mod_is_active(mod.mod_id);
    const bool blocked =
        vexo::mods::is_mod_auto_enabled(mod.mod_id) || vexo::mods::is_mod_incompatible(mod.mod_id, mod.version);
    const auto reason = static_cast<std::int32_t>(vexo::mods::get_mod_incompatibility_reason(mod.mod_id));
    // A blocked mod can never be toggled. Other mods can be toggled at any time if they are
    // runtime-toggleable, and otherwise only before the game starts.
    const bool toggle_enabled = !blocked && (mod.runtime_toggleable || !vexo::game_started());
    details_panel_->set_mod_details(mod, get_mod_thumbnail_source(mod.mod_id), enabled, toggle_enabled, blocked,
                                    has_config, reason);
    entry_buttons_[index]->view()->set_style_enabled("checked", true);
    entry_buttons_[index]->set_preferred_focus(true);
}

// A position is the index the dragged entry will have after the move. At or above the dragged
// entry, spacer p sits over entry p. Below it, the gap must sit under entry p, which is spacer
// p+1. For example, with 4 mods and entry 1 dragged, positions 0, 1, 2 and 3 give spacers 0, 1, 3
// and 4.
ModEntrySpacer* ModMenu::spacer_of_position(std::uint32_t position, std::uint32_t dragged) const {
    return entry_spacers_[position > dragged ? position + 1 : position];
}

void ModMenu::mod_dragged(std::uint32_t index, const EventDrag& drag) {
    if (index >= entry_buttons_.size()) return;
    switch (drag.phase) {
        case DragPhase::Start: drag_started(index, drag); break;
        case DragPhase::Move: drag_moved(index, drag); break;
        case DragPhase::End: drag_ended(index); break;
    }
}

void ModMenu::drag_started(std::uint32_t index, const EventDrag& drag) {
    const float menu_top = get_absolute_top();
    // Offsets are taken before the entry is hidden, because hiding it would move every entry below
    // it up.
    for (std::size_t i = 0; i < entry_buttons_.size(); ++i) entry_offsets_[i] = entry_buttons_[i]->get_offset_top();
    ModEntryButton* entry = entry_buttons_[index];
    const float width = entry->get_client_width();
    const float height = entry->get_client_height();
    const float left = entry->get_absolute_left();
    const float top = entry->get_absolute_top();
    entry->set_display(Display::None);
    // The focus style is cleared so the hidden entry does not come back focused-looking when it is
    // shown again.
    entry->view()->set_style_enabled("focus", false);
    entry->view()->queue_update();

    drag_view_->set_display(Display::Flex);
    fill_view(*drag_view_, mods_[index]);
    drag_view_->set_left(0, Unit::Px);
    // The page is relatively positioned, so the absolute drag view's top is the entry's top
    // measured from the page's top.
    drag_view_->set_top(top - menu_top, Unit::Px);
    drag_view_->set_width(width, Unit::Px);
    drag_view_->set_height(height, Unit::Px);

    drag_start_x_ = drag.x;
    drag_start_y_ = drag.y;
    drag_entry_left_ = left;
    drag_entry_top_ = top;
    drop_index_ = index;

    // The gap takes the hidden entry's place, and the list keeps room at its end while dragging.
    entry_spacers_[index]->jump_to_height(kGapHeight);
    entry_spacers_[index]->set_highlighted(true, kPrimaryL, kGapHighlightAlpha);
    // The last spacer opens too, so there is room to drop below the final entry.
    entry_spacers_.back()->jump_to_height(kGapHeight);
}

void ModMenu::drag_moved(std::uint32_t index, const EventDrag& drag) {
    // Only vertical movement counts: the drag view stays pinned to the left edge and the pointer's
    // x is ignored.
    const float dy = drag.y - drag_start_y_;
    const float menu_top = get_absolute_top();
    drag_view_->set_left(0, Unit::Px);
    drag_view_->set_top(drag_entry_top_ + dy - menu_top, Unit::Px);

    // The probe is where the dragged entry's top would be in list-content coordinates: the scroll
    // offset plus the entry's top relative to the page, matching the offsets recorded at drag
    // start.
    const float probe = list_->get_scroll_top() + (dy + drag_entry_top_) - menu_top;
    std::uint32_t target = 0;
    if (!entry_offsets_.empty()) {
        float distance = std::fabs(probe - entry_offsets_[0]);
        if (std::isfinite(distance)) {
            // Walks forward while the next offset is closer and stops at the first one that is
            // not. For example, with offsets 0, 80 and 160 and a probe of 100, the distances are
            // 100, then 20, then 60, so the target is 1. A probe that is not finite keeps the
            // target at 0.
            while (target + 1 < entry_offsets_.size()) {
                const float next = std::fabs(probe - entry_offsets_[target + 1]);
                if (!(next < distance)) break;
                distance = next;
                ++target;
            }
        }
    }
    // While the nearest position is unchanged, the gaps are left as they are.
    if (target == drop_index_) return;
    ModEntrySpacer* old_gap = spacer_of_position(drop_index_, index);
    old_gap->set_target_height(0);
    old_gap->set_highlighted(false, kTransparent, kThemeAlpha);
    drop_index_ = target;
    ModEntrySpacer* new_gap = spacer_of_position(drop_index_, index);
    new_gap->set_target_height(kGapHeight);
    // Scrolling the opening gap into view lets a drag near the list's edge scroll the list along
    // with it.
    new_gap->scroll_into_view(true);
    new_gap->set_highlighted(true, kPrimaryL, kGapHighlightAlpha);
}

void ModMenu::drag_ended(std::uint32_t index) {
    // Buttons are not rebuilt: each button keeps its slot and is refilled below with the mod now
    // at that index.
    ModEntryButton* entry = entry_buttons_[index];
    entry->set_display(Display::Block);
    // The dragged button may end up showing another mod; mod_selected below marks whichever button
    // holds the drop slot.
    entry->view()->set_style_enabled("checked", false);
    entry->set_preferred_focus(false);

    ModEntrySpacer* gap = spacer_of_position(drop_index_, index);
    gap->jump_to_height(0);
    gap->set_highlighted(false, kTransparent, kThemeAlpha);
    drag_view_->set_display(Display::None);

    // The new order is committed first and then read back, so the list shows the order the mod
    // manager actually stored.
    vexo::mods::set_mod_index(game_mod_id_, mods_[index].mod_id, drop_index_);
    mods_ = vexo::mods::get_mod_details(game_mod_id_);
    for (std::size_t i = 0; i < entry_buttons_.size() && i < mods_.size(); ++i) fill_view(*entry_buttons_[i]->view(), mods_[i]);
    mod_selected(drop_index_);
    // For the last slot the end spacer is scrolled into view instead, so the whole last entry
    // shows before that spacer collapses below.
    if (drop_index_ + 1 < entry_buttons_.size()) {
        entry_buttons_[drop_index_]->scroll_into_view(true);
    } else {
        entry_spacers_.back()->scroll_into_view(true);
    }
    entry_spacers_.back()->jump_to_height(0);
}

void ModMenu::mod_configure_requested() {
    // Does nothing with no selection, or when no page has created the dialog yet.
    if (selected_index_ < 0 || mod_configuration_modal == nullptr) return;
    const std::string mod_id = mods_[static_cast<std::size_t>(selected_index_)].mod_id;
    const std::string display_name = mods_[static_cast<std::size_t>(selected_index_)].display_name;
    vexo::config::Config* config = vexo::mods::get_mod_config(mod_id);
    // A mod with no config object opens no dialog.
    if (config == nullptr) return;

    Modal& modal = *mod_configuration_modal;
    // The modal's own context must be the only open one while its contents are built; the caller's
    // context is closed here and reopened after.
    const ContextId previous = close_current_context_if_open();
    modal.context.open();
    modal.set_close_handler([] {
        // The handler goes through live_mod_menu instead of capturing this, because the dialog
        // outlives any single page. If no page exists when it closes, nothing is applied.
        if (live_mod_menu != nullptr) live_mod_menu->configuration_closed();
    });

    Element& header = *modal.header->left;
    header.set_padding(16, Unit::Dp);
    header.set_padding_left(20, Unit::Dp);
    header.set_gap(24, Unit::Dp);
    header.set_flex_grow(1);
    header.set_flex_shrink(1);
    header.set_flex_basis(100, Unit::Percent);
    // The header and content are cleared on every open, so reopening for another mod does not
    // stack old widgets.
    header.clear_children();
    Button* back = modal.context.create_element<Button>(&header, "Back", ButtonStyle::Secondary, 48);
    back->add_press_handler([] { mod_configuration_modal->close(); });
    modal.set_menu_action(
        MenuAction::Back,
        [back] {
            // The first Back action moves focus to the Back button; a second one, while it has
            // focus, closes the dialog.
            if (mod_configuration_modal->context.get_focused_element() == back) {
                mod_configuration_modal->close();
            } else {
                back->focus();
            }
        },
        "");
    modal.context.create_element<Label>(&header, display_name, LabelStyle::Large);

    modal.content->clear_children();
    modal.context.create_element<ConfigPageOptionsMenu>(modal.content, *config, false);

    modal.context.close();
    if (!previous.is_none()) previous.open();
    // The modal is opened only after its context is closed and the caller's context is back, and
    // then focus goes to Back.
    modal.open();
    back->focus();
}

// Applies the edits of the selected mod's config and returns focus to the Configure button. Then
// only the first option recognised as a texture-pack option is synced to the renderer.
void ModMenu::configuration_closed() {
    if (selected_index_ < 0) return;
    vexo::config::Config* config = vexo::mods::get_mod_config(mods_[static_cast<std::size_t>(selected_index_)].mod_id);
    if (config == nullptr) return;
    config->apply_changes();
    details_panel_->configure_button()->focus();
    const std::vector<vexo::config::Option> options = config->get_schema().options;
    for (const vexo::config::Option& option : options) {
        if (update_texture_pack_option(option, config->get_option_value(option.id))) break;
    }
}

// Returns true for any option recognised as a texture-pack option, even when nothing is selected
// or the value has an unexpected type. This lets configuration_closed stop at the first such
// option. A Bool uses its value. For an Enum, any nonzero index counts as on, so index 2 enables
// the pack.
bool ModMenu::update_texture_pack_option(const vexo::config::Option& option, const vexo::config::Value& value) {
    if (!renderer::check_texture_pack_option(option, true)) return false;
    if (selected_index_ < 0) return true;
    const std::string& mod_id = mods_[static_cast<std::size_t>(selected_index_)].mod_id;
    std::optional<bool> on;
    if (option.type == vexo::config::OptionType::Bool && std::holds_alternative<bool>(value.data)) {
        on = std::get<bool>(value.data);
    } else if (option.type == vexo::config::OptionType::Enum && std::holds_alternative<std::uint32_t>(value.data)) {
        on = std::get<std::uint32_t>(value.data) != 0;
    }
    if (on.has_value()) {
        if (*on) {
            renderer::secondary_enable_texture_pack(mod_id);
        } else {
            renderer::secondary_disable_texture_pack(mod_id);
        }
    }
    return true;
}

void ModMenu::open_install_dialog() {
    pick_files([](bool ok, const std::vector<std::filesystem::path>& paths) {
        // A cancelled dialog installs nothing.
        if (!ok) return;
        std::vector<std::string> files;
        files.reserve(paths.size());
        for (const std::filesystem::path& path : paths) files.push_back(path.string());
        // drop_files runs with no context open on this thread, and whichever context was open
        // before is reopened afterwards.
        const ContextId previous = close_current_context_if_open();
        drop_files(files);
        if (!previous.is_none()) previous.open();
    });
}

}  // namespace vexoui
