// The assign-players modal and its context.

#include "vexoui/assign_players_modal.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "../widgets/theme_colors.hpp"
#include "ui_mutex.hpp"
#include "vexoinput/players.hpp"
#include "vexoui/document.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/containers.hpp"
#include "vexoui/widgets/player_card.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// The mask names only MenuAction. handle_event also handles Update events and calls queue_update
// at the end of each one.
constexpr std::uint32_t kAssignPlayersEvents = event_mask_bit(EventType::MenuAction);
constexpr float kAssignPanelGap = 20;
constexpr float kAssignPanelMaxWidth = 700;
constexpr float kAssignPanelRadius = 16;
constexpr float kAssignEdgePadding = 20;
constexpr float kAssignHeaderPaddingTop = 16;
constexpr int kAssignHeaderTypography = 2;
constexpr float kAssignFooterGap = 12;
// A new row starts at every index divisible by this, so card i sits in row i / 4.
constexpr std::uint64_t kAssignCardsPerRow = 4;
// From thirteen players on, the grid scrolls within three rows.
constexpr std::uint64_t kAssignScrollingCount = 13;
// Grid height cap once the player count reaches kAssignScrollingCount; below that,
// kAssignGridMaxHeight applies.
constexpr float kAssignScrollingMaxHeight = 528;
constexpr float kAssignGridMaxHeight = 1080;
constexpr float kAssignCardRowGap = 12;
constexpr float kAssignFillerWidth = 128;

// Written once by create_assign_players_context; the modal lives until the UI ends.
std::atomic<std::uint32_t> context_id{id_bits::kNone};
// Points at the most recently constructed modal. The destructor clears it only if it still points
// at that instance.
std::atomic<AssignPlayersModal*> live_modal{nullptr};

// Absolute position with zero inset makes the element cover its parent's box. The backdrop and the
// centring layer stack this way over the same area.
void fill_parent(Style& style) {
    style.set_position(Position::Absolute);
    style.set_inset(0, Unit::Dp);
}

// Buttons are created in the current context and start disabled. update_footer and the Update
// handler in handle_event enable them from the assignment state.
Button* footer_button(Element* group, const char* text, ButtonStyle style, const char* id) {
    Button* button = get_current_context().create_element<Button>(group, text, style);
    button->set_id(id);
    button->set_enabled(false);
    return button;
}

}  // namespace

// Builds the tree modal → backdrop plus centring layer → panel → focus trap, header, card grid and
// footer (left and right button groups). Cards are built later by create_player_cards, on each
// open.
AssignPlayersModal::AssignPlayersModal(ResourceId resource_id, Document* parent)
    : Element(resource_id, parent, kAssignPlayersEvents, "div", false) {
    // Elements are created in whichever context is current, so the caller must have the modal's
    // context open, as create_assign_players_context does.
    const ContextId context = get_current_context();
    live_modal.store(this);

    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_background_color(kTransparent, kThemeAlpha);
    // This overrides the Flex set above, so the modal stays hidden until open_assign_players_modal
    // sets Display::Block.
    set_display(Display::None);
    make_nav_container(NavigationType::Spatial);

    Element* backdrop = context.create_element(this);
    backdrop->set_background_color(kBGOverlay, kThemeAlpha);
    fill_parent(*backdrop);

    Element* centring = context.create_element(this);
    centring->set_display(Display::Flex);
    fill_parent(*centring);
    centring->set_align_items(AlignItems::Center);
    centring->set_justify_content(JustifyContent::Center);

    Element* panel = context.create_element(centring);
    panel->set_display(Display::Flex);
    panel->set_position(Position::Relative);
    panel->set_flex(1, 1, 100, Unit::Percent);
    panel->set_flex_direction(FlexDirection::Column);
    panel->set_width(100, Unit::Percent);
    panel->set_gap(kAssignPanelGap, Unit::Dp);
    panel->set_max_width(kAssignPanelMaxWidth, Unit::Dp);
    panel->set_height_auto();
    panel->set_margin_auto();
    panel->set_border_width(kThemeBorderWidth, Unit::Dp);
    panel->set_border_radius(kAssignPanelRadius, Unit::Dp);
    panel->set_border_color(kBorder, kThemeAlpha);
    panel->set_background_color(kModalOverlay, kThemeAlpha);

    // The trap is a zero-size, fully transparent focusable button. It gives focus somewhere to sit
    // while the footer buttons are disabled during assignment.
    focus_trap_ = context.create_element<Element>(panel, 0u, "button", false);
    focus_trap_->set_position(Position::Absolute);
    focus_trap_->set_width(0, Unit::Dp);
    focus_trap_->set_height(0, Unit::Dp);
    focus_trap_->set_opacity(0);
    focus_trap_->enable_focus();

    Element* header = context.create_element(panel);
    header->set_display(Display::Block);
    header->set_width(100, Unit::Percent);
    header->set_height_auto();
    header->set_padding_top(kAssignHeaderPaddingTop, Unit::Dp);
    header->set_padding_left(kAssignEdgePadding, Unit::Dp);
    header->set_padding_right(kAssignEdgePadding, Unit::Dp);
    context.create_element<Label>(header, "Assign Players", kAssignHeaderTypography);

    card_grid_ = context.create_element(panel);
    card_grid_->set_width(100, Unit::Percent);
    card_grid_->set_padding_left(kAssignEdgePadding, Unit::Dp);
    card_grid_->set_padding_right(kAssignEdgePadding, Unit::Dp);
    card_grid_->set_padding_top(0, Unit::Dp);
    card_grid_->set_padding_bottom(0, Unit::Dp);

    Element* footer = context.create_element(panel);
    footer->set_display(Display::Flex);
    footer->set_position(Position::Relative);
    footer->set_flex_direction(FlexDirection::Row);
    footer->make_nav_container(NavigationType::Horizontal);
    footer->set_align_items(AlignItems::Center);
    footer->set_justify_content(JustifyContent::SpaceBetween);
    footer->set_width(100, Unit::Percent);
    footer->set_height_auto();
    footer->set_padding_top(0, Unit::Dp);
    footer->set_padding_bottom(kAssignEdgePadding, Unit::Dp);
    footer->set_padding_left(kAssignEdgePadding, Unit::Dp);
    footer->set_padding_right(kAssignEdgePadding, Unit::Dp);

    auto* left = context.create_element<Container>(footer, FlexDirection::Row, JustifyContent::FlexStart);
    left->set_align_items(AlignItems::Center);
    left->set_width_auto();
    left->set_height_auto();
    left->set_flex_basis_auto();
    left->set_gap(kAssignFooterGap, Unit::Dp);
    keep_players_button_ = footer_button(left, "Keep players", ButtonStyle::Tertiary, "KeepPlayersButton");
    keep_players_button_->add_press_handler(vexoinput::stop_player_assignment);

    auto* right = context.create_element<Container>(footer, FlexDirection::Row, JustifyContent::FlexEnd);
    retry_button_ = footer_button(right, "Retry", ButtonStyle::Warning, "RetryPlayerAssignmentButton");
    // The trap takes focus before assignment restarts, because Retry itself is disabled by the
    // update_footer call that follows.
    retry_button_->add_press_handler([this] {
        set_focus_trap(true);
        vexoinput::start_player_assignment();
        update_footer();
    });
    confirm_button_ = footer_button(right, "Confirm", ButtonStyle::Primary, "ConfirmPlayerAssignmentButton");
    confirm_button_->add_press_handler(vexoinput::stop_player_assignment_and_apply);
    right->set_align_items(AlignItems::Center);
    right->set_width_auto();
    right->set_height_auto();
    right->set_flex_basis_auto();
    right->set_gap(kAssignFooterGap, Unit::Dp);
}

// compare_exchange leaves live_modal untouched when a newer modal has already replaced this one.
AssignPlayersModal::~AssignPlayersModal() {
    AssignPlayersModal* self = this;
    live_modal.compare_exchange_strong(self, nullptr);
}

// Rebuilds the grid from scratch for the current maximum player count, and resets the cached card
// list so handle_event can compare its size with the count.
void AssignPlayersModal::create_player_cards() {
    const ContextId context = get_current_context();
    card_grid_->clear_children();
    player_cards_.clear();

    const std::uint64_t count = vexoinput::get_max_players();
    // For example, 12 players fit without scrolling, while 13 turn on the height cap, the top and
    // bottom padding and the border lines.
    const bool scrolling = count >= kAssignScrollingCount;
    card_grid_->set_overflow_y(Overflow::Auto);
    card_grid_->set_max_height(scrolling ? kAssignScrollingMaxHeight : kAssignGridMaxHeight, Unit::Dp);
    card_grid_->set_padding_top(scrolling ? kAssignEdgePadding : 0, Unit::Dp);
    card_grid_->set_padding_bottom(scrolling ? kAssignEdgePadding : 0, Unit::Dp);
    card_grid_->set_border_top_width(scrolling ? kThemeBorderWidth : 0, Unit::Dp);
    card_grid_->set_border_bottom_width(scrolling ? kThemeBorderWidth : 0, Unit::Dp);
    card_grid_->set_border_color(scrolling ? kBorder : kTransparent, kThemeAlpha);

    Element* row = nullptr;
    // i = 0 always starts a row, so row is non-null before the first card is added to it.
    for (std::uint64_t i = 0; i < count; ++i) {
        if (i % kAssignCardsPerRow == 0) {
            row = context.create_element(card_grid_);
            row->set_display(Display::Flex);
            row->set_flex_direction(FlexDirection::Row);
            row->set_justify_content(JustifyContent::SpaceBetween);
            row->set_align_items(AlignItems::Center);
            row->set_width(100, Unit::Percent);
            row->set_gap(kAssignCardRowGap, Unit::Dp);
            row->make_nav_container(NavigationType::Horizontal);
            row->set_id("PlayerCardRowWrapper" + std::to_string(i / kAssignCardsPerRow));
        }
        auto* card = context.create_element<PlayerCard>(row, static_cast<std::int32_t>(i), true);
        if (scrolling) {
            // The negative top margin cancels the added top padding, so each card's box grows
            // without shifting its content downward.
            card->set_margin_top(-kAssignEdgePadding, Unit::Dp);
            card->set_padding_top(kAssignEdgePadding, Unit::Dp);
            card->set_padding_bottom(kAssignEdgePadding, Unit::Dp);
        } else if (i + kAssignCardsPerRow < count) {
            card->set_padding_bottom(kAssignEdgePadding, Unit::Dp);
        }
        player_cards_.push_back(card);
    }
    // Fillers keep the last row's cards under the columns of the rows above.
    if (count > kAssignCardsPerRow && count % kAssignCardsPerRow != 0) {
        // For example, with 6 cards the last row holds cards 4 and 5, so i runs 2..3 and adds two
        // fillers. With 8 cards no filler is added, and 4 or fewer cards make a single row that
        // needs none.
        for (std::uint64_t i = count % kAssignCardsPerRow; i < kAssignCardsPerRow; ++i) {
            context.create_element(row)->set_width(kAssignFillerWidth, Unit::Dp);
        }
    }
}

// Two states. While assigning, Keep is hidden and Confirm is shown, with Retry disabled until the
// Update handler sees enough players. Otherwise Retry reads "Reassign", Confirm is hidden and
// focus moves to Keep or Retry.
void AssignPlayersModal::update_footer() {
    if (vexoinput::is_assigning_players()) {
        keep_players_button_->set_display(Display::None);
        keep_players_button_->set_enabled(false);
        retry_button_->set_enabled(false);
        retry_button_->set_text("Retry");
        confirm_button_->set_display(Display::Flex);
        return;
    }
    keep_players_button_->set_display(Display::Flex);
    retry_button_->set_enabled(true);
    retry_button_->set_text("Reassign");
    // Keep is enabled and focused only when the minimum number of players is met; otherwise Retry
    // takes the focus.
    const bool keep = vexoinput::has_min_players();
    keep_players_button_->set_enabled(keep);
    if (keep) {
        keep_players_button_->focus();
    } else {
        retry_button_->focus();
    }
    confirm_button_->set_display(Display::None);
}

// The trap holds the focus when it is the focus element of its own document's context. The result
// is false when the trap has no owner document.
bool AssignPlayersModal::trap_holds_focus() const {
    const engine::Document* document = focus_trap_->rml_element()->owner_document();
    return document != nullptr && document->context().focus_element() == focus_trap_->rml_element();
}

// Activating the trap always moves focus onto it; the enable and focusable switches are flipped
// only when the trap is still disabled.
void AssignPlayersModal::set_focus_trap(bool active) {
    if (active) {
        if (!focus_trap_->is_enabled()) {
            focus_trap_->set_enabled(true);
            focus_trap_->set_focusable(true);
        }
        focus_trap_->focus();
        return;
    }
    // A trap holding the focus stays until the focus has moved on.
    if (focus_trap_->is_enabled() && !trap_holds_focus()) {
        focus_trap_->set_enabled(false);
        focus_trap_->set_focusable(false);
    }
}

// Events are ignored while the modal is closed; set_open is toggled by open_assign_players_modal
// and hide_assign_players_modal.
void AssignPlayersModal::handle_event(const Event& event) {
    if (!open_) return;
    switch (event.type) {
        case EventType::Update: {
            const std::uint64_t count = vexoinput::get_max_players();
            // Cards are rebuilt when the device layer reports a different maximum player count
            // than the one the grid was built for.
            if (player_cards_.empty() || player_cards_.size() != count) create_player_cards();
            // The loop is bounded by both sizes, so a mismatch can never index past player_cards_.
            for (std::uint64_t i = 0; i < count && i < player_cards_.size(); ++i) player_cards_[i]->update_assignment();
            if (vexoinput::is_assigning_players()) {
                const bool enough = vexoinput::assignment_has_min_players();
                // While too few players are assigned, the trap keeps focus off the disabled
                // Confirm and Retry buttons. Both buttons are enabled together once the minimum is
                // met.
                if (!enough) set_focus_trap(true);
                confirm_button_->set_enabled(enough);
                retry_button_->set_enabled(enough);
            } else {
                set_focus_trap(false);
            }
            queue_update();
            break;
        }
        case EventType::MenuAction: {
            // Back does nothing while the assignment still needs players.
            if (vexoinput::assignment_needs_players()) return;
            if (std::get<EventMenuAction>(event.payload).action != MenuAction::Back) return;
            const engine::Document* document = rml_element()->owner_document();
            // The first Back moves focus to Keep; a second Back, with Keep focused, stops the
            // assignment without applying it.
            const bool keep_focused =
                document != nullptr && document->context().focus_element() == keep_players_button_->rml_element();
            if (keep_focused) {
                vexoinput::stop_player_assignment();
            } else {
                keep_players_button_->focus();
            }
            break;
        }
        default:
            break;
    }
}

// Builds the modal's context once. context_id is checked and written under the UI lock, so
// repeated calls return early.
void create_assign_players_context() {
    std::lock_guard lock(ui_mutex());
    if (context_id.load() != id_bits::kNone) return;
    const ContextId context = create_context();
    context.open();
    // The context names each element it stores; the modal's own name follows.
    context.create_element<AssignPlayersModal>(context.get_root_element())->set_id("AssignPlayersModal");
    context.close();
    context_id.store(context.id);
}

ContextId assign_players_context_id() { return ContextId{context_id.load()}; }

AssignPlayersModal* get_assign_players_modal() { return live_modal.load(); }

// Opening makes the context shown if needed, then rebuilds the cards and the footer. That way, a
// player count changed since the last open is picked up.
void open_assign_players_modal() {
    // The caller's context is closed before the lock: a frame holding the lock may be waiting to
    // open it.
    const ContextId caller = close_current_context_if_open();
    {
        std::lock_guard lock(ui_mutex());
        const ContextId context = assign_players_context_id();
        AssignPlayersModal* modal = get_assign_players_modal();
        if (!context.is_none() && modal != nullptr) {
            if (!is_context_shown(context)) show_context(context);
            context.open();
            modal->set_open(true);
            modal->set_display(Display::Block);
            modal->create_player_cards();
            modal->update_footer();
            modal->queue_update();
            context.close();
        }
    }
    if (!caller.is_none()) caller.open();
}

// Called from the thread that handles SDL events while the UI thread draws and updates the
// modal: the frame's lock order (the UI lock, then the context) keeps the two apart.
void hide_assign_players_modal() {
    // The modal's display and the context's visibility are changed only if the context is shown,
    // but set_open(false) is applied in either case so handle_event stops acting.
    const ContextId caller = close_current_context_if_open();
    {
        std::lock_guard lock(ui_mutex());
        const ContextId context = assign_players_context_id();
        AssignPlayersModal* modal = get_assign_players_modal();
        if (!context.is_none() && modal != nullptr) {
            context.open();
            if (is_context_shown(context)) {
                modal->set_display(Display::None);
                hide_context(context);
            }
            modal->set_open(false);
            context.close();
        }
    }
    // The caller's context, closed before taking the lock, is reopened so the caller continues as
    // it was.
    if (!caller.is_none()) caller.open();
}

}  // namespace vexoui
