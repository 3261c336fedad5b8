// Game-input rows, their scroll margins and section wrappers.

#include "vexoui/game_input_rows.hpp"

#include "../widgets/theme_colors.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/binding_button.hpp"
#include "vexoui/widgets/icon_button.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// The row itself reacts only to focus and hover. Presses are wired on its child buttons instead.
constexpr std::uint32_t kGameInputRowEvents = event_mask_bit(EventType::Focus) | event_mask_bit(EventType::Hover);
constexpr int kGameInputRowLabelTypography = 4;
constexpr int kGameInputSectionTypography = 5;
// The row is 64 dp tall, and its 4 dp top and bottom padding leaves exactly the 56 dp of the
// bindings box (64 - 4 - 4 = 56).
constexpr float kGameInputRowHeight = 64;
constexpr float kGameInputBindingsHeight = 56;
// Distance by which each row's scroll buffer reaches past the row on every side.
constexpr float kGameInputScrollMargin = 16;
constexpr std::int32_t kGameInputIconButtonSize = 56;

}  // namespace

// An invisible box set absolute and pushed margin_dp past its parent on all four sides. Scrolling
// it into view therefore shows the row plus that margin: with 16 dp around a 64 dp row, the target
// is 96 dp tall. Because it takes no pointer events, it does not block hover or clicks on the row.
ScrollBuffer::ScrollBuffer(ResourceId resource_id, Element* parent, float margin_dp)
    : Element(resource_id, parent, 0, "div", false) {
    set_position(Position::Absolute);
    set_top(-margin_dp, Unit::Dp);
    set_left(-margin_dp, Unit::Dp);
    set_right(-margin_dp, Unit::Dp);
    set_bottom(-margin_dp, Unit::Dp);
    set_pointer_events(PointerEvents::None);
}

ScrollBuffer::~ScrollBuffer() = default;

// Builds a label, a box with two binding buttons, a clear-or-reset icon button and a scroll
// buffer. Each handler captures a copy of the input, and of the slot where there is one, so the
// callbacks learn which input and slot were pressed.
GameInputRow::GameInputRow(ResourceId resource_id, Element* parent, const GameInputContext& context,
                           std::function<void()> on_active, BindingPressed on_binding_pressed,
                           ClearOrReset on_clear_or_reset)
    : Element(resource_id, parent, kGameInputRowEvents, "div", false),
      input_(context.input),
      active_style_(ResourceId{}),
      on_active_(std::move(on_active)) {
    // All children are created in the context that is current while the row is being constructed.
    const ContextId ui = get_current_context();

    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height(kGameInputRowHeight, Unit::Dp);
    set_padding_top(4, Unit::Dp);
    set_padding_right(16, Unit::Dp);
    set_padding_bottom(4, Unit::Dp);
    set_padding_left(20, Unit::Dp);
    set_border_radius(kSmallCornerRadius, Unit::Dp);
    set_background_color(kTransparent, kThemeAlpha);
    // This background applies only while "cont_opt_active" is enabled, and handle_event turns that
    // on and off on focus and hover.
    active_style_.set_background_color(kElevatedSoft, kThemeAlpha);
    add_style(active_style_, "cont_opt_active");

    Label* label = ui.create_element<Label>(this, context.name, kGameInputRowLabelTypography);
    // The label and the bindings box both use grow 2 and shrink 1, with bases of 300% and 400%, so
    // they split the row width in that ratio.
    label->set_flex(2, 1, 300, Unit::Percent);
    label->set_height_auto();

    Element* bindings_box = ui.create_element<Element>(this, 0u, "div", false);
    bindings_box->set_display(Display::Flex);
    bindings_box->set_position(Position::Relative);
    bindings_box->set_flex(2, 1, 400, Unit::Percent);
    bindings_box->set_flex_direction(FlexDirection::Row);
    bindings_box->set_align_items(AlignItems::Center);
    bindings_box->set_justify_content(JustifyContent::SpaceBetween);
    bindings_box->set_width(100, Unit::Percent);
    bindings_box->set_height(kGameInputBindingsHeight, Unit::Dp);
    bindings_box->set_padding_right(12, Unit::Dp);
    bindings_box->set_padding_left(4, Unit::Dp);
    bindings_box->set_gap(4, Unit::Dp);
    // There are exactly two slots, 0 and 1, to match the two-element array that set_bindings
    // takes.
    for (std::int32_t slot = 0; slot < 2; ++slot) {
        BindingButton* button = ui.create_element<BindingButton>(bindings_box, "");
        // The local copy lets the lambda capture the input by value without capturing this.
        const vexoinput::GameInput input = input_;
        button->add_press_handler([on_binding_pressed, input, slot] { on_binding_pressed(input, slot); });
        binding_buttons_[static_cast<std::size_t>(slot)] = button;
    }
    binding_buttons_[0]->set_preferred_focus(true);

    // An input that cannot be cleared gets a Reset icon in Warning style instead of a Trash icon
    // in Danger style. The handler passes that flag back, so the callback knows which action was
    // shown.
    const bool reset = !context.clearable;
    clear_or_reset_button_ =
        ui.create_element<IconButton>(this, reset ? "icons/Reset.svg" : "icons/Trash.svg",
                                      reset ? ButtonStyle::Warning : ButtonStyle::Danger, kGameInputIconButtonSize);
    const vexoinput::GameInput input = input_;
    clear_or_reset_button_->add_press_handler([on_clear_or_reset, input, reset] { on_clear_or_reset(input, reset); });

    scroll_buffer_ = ui.create_element<ScrollBuffer>(this, kGameInputScrollMargin);
}

GameInputRow::~GameInputRow() = default;

// Focus and hover both switch the highlight and call on_active_ when gained, but only focus
// scrolls the row's margin into view.
void GameInputRow::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus: {
            const bool active = std::get<EventFocus>(event.payload).active;
            set_style_enabled("cont_opt_active", active);
            if (active && on_active_) on_active_();
            // Gained or lost, the buffer keeps a margin of the list around the row in view.
            scroll_buffer_->scroll_into_view(false);
            break;
        }
        case EventType::Hover: {
            const bool active = std::get<EventHover>(event.payload).active;
            set_style_enabled("cont_opt_active", active);
            if (active && on_active_) on_active_();
            break;
        }
        default:
            break;
    }
}

// Every slot leaves recording mode on each call. A button's text is rebuilt only when the binding
// differs from the one cached in shown_bindings_, and that cache is then updated.
void GameInputRow::set_bindings(const std::array<vexoinput::InputBinding, 2>& bindings) {
    for (std::size_t slot = 0; slot < bindings.size(); ++slot) {
        binding_buttons_[slot]->set_recording(false);
        if (bindings[slot] == shown_bindings_[slot]) continue;
        binding_buttons_[slot]->set_binding(vexoinput::binding_to_text(bindings[slot]));
        shown_bindings_[slot] = bindings[slot];
    }
}

// With an empty section name the wrapper stays a plain block. Otherwise a heading label is created
// as its first child.
GameInputRowsWrapper::GameInputRowsWrapper(ResourceId resource_id, Element* parent, std::string_view section_name,
                                           bool menu_section)
    : Element(resource_id, parent, 0, "div", false), is_menu_section(menu_section) {
    set_display(Display::Block);
    if (section_name.empty()) return;
    Label* heading = get_current_context().create_element<Label>(this, section_name, kGameInputSectionTypography);
    heading->set_margin_top(24, Unit::Dp);
    heading->set_margin_left(20, Unit::Dp);
    heading->set_margin_bottom(8, Unit::Dp);
    heading->set_color(kPrimaryL, kThemeAlpha);
}

GameInputRowsWrapper::~GameInputRowsWrapper() = default;

}  // namespace vexoui
