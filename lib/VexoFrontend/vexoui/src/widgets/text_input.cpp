// Text and password fields.

#include "vexoui/widgets/text_input.hpp"

#include "theme_colors.hpp"
#include "vexoui/widgets/containers.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// The field reacts only to focus changes and text edits.
constexpr std::uint32_t kTextInputEvents = event_mask_bit(EventType::Focus) | event_mask_bit(EventType::Text);

}  // namespace

// Passing false for text_visible makes the field a password input. The padding is 8 dp minus the
// border width, so border plus padding totals 8 dp.
TextInput::TextInput(ResourceId resource_id, Element* parent, bool text_visible)
    : Element(resource_id, parent, kTextInputEvents, "input", false), focus_style_(ResourceId{}) {
    if (!text_visible) set_attribute("type", "password");
    set_min_width(60, Unit::Dp);
    set_border_color(kTextA50, kThemeAlpha);
    set_border_width(kThemeBorderWidth, Unit::Dp);
    set_padding(8 - kThemeBorderWidth, Unit::Dp);
    set_border_radius(kSmallCornerRadius, Unit::Dp);
    set_focusable(true);
    // Left and right stay with the caret.
    set_nav_auto(NavDirection::Up);
    set_nav_auto(NavDirection::Down);
    set_tab_index_auto();
    focus_style_.set_border_color(kPrimary, kThemeAlpha);
    add_style(focus_style_, "focus");
}

// The focus handler runs before the focus style changes. On a Text event the stored text is
// replaced, then every text handler gets it in the order the handlers were added.
void TextInput::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus: {
            const bool active = std::get<EventFocus>(event.payload).active;
            if (focus_handler_) focus_handler_(active);
            set_style_enabled("focus", active);
            break;
        }
        case EventType::Text:
            text_ = std::get<EventText>(event.payload).text;
            for (const auto& handler : text_handlers_) handler(text_);
            break;
        default: break;
    }
}

// Updates the stored text and the element's value attribute without calling any text handler.
void TextInput::set_text(std::string_view text) {
    text_ = text;
    set_attribute("value", text_);
}

void TextInput::add_text_handler(std::function<void(const std::string&)> handler) {
    text_handlers_.push_back(std::move(handler));
}

// Only one focus handler is kept; a later call replaces the earlier one.
void TextInput::add_focus_handler(std::function<void(bool)> handler) { focus_handler_ = std::move(handler); }

}  // namespace vexoui
