// The option elements of a settings page. Building one never reports a change: the widgets
// are filled through setters that do not notify, and String and Bool fill theirs before
// their change handler is installed.

#include "vexoui/config/option_elements.hpp"

#include <variant>

#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/radio.hpp"
#include "vexoui/widgets/slider.hpp"
#include "vexoui/widgets/text_input.hpp"
#include "vexoui/widgets/toggle.hpp"
#include "widgets/theme_colors.hpp"

namespace vexoui {

namespace {

constexpr float kOptionPadding = 12.0f;
// The 8 dp gap under the name is kept only by number options; the enum, string and bool options
// reset it to kNameGap.
constexpr float kNameGapNumber = 8.0f;
constexpr float kNameGap = 4.0f;
constexpr float kEnumRowGap = 12.0f;
constexpr float kSliderMaxWidth = 512.0f;
constexpr int kNamePreset = 4;
constexpr int kNotePreset = 6;

// The container reacts only to focus and hover, which it reports as hover so the page can show the
// option's description.
constexpr std::uint32_t kOptionEvents = event_mask_bit(EventType::Focus) | event_mask_bit(EventType::Hover);

}  // namespace

ConfigOptionElement::ConfigOptionElement(ResourceId resource_id, Element* parent, std::string option_id,
                                         std::size_t option_index, const vexo::config::Config* config,
                                         OptionChangeCallback on_change, OptionHoverCallback on_hover)
    : Element(resource_id, parent, kOptionEvents, "div", false),
      config_(config),
      option_id_(std::move(option_id)),
      option_index_(option_index),
      on_change_(std::move(on_change)),
      on_hover_(std::move(on_hover)) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::FlexStart);
    set_justify_content(JustifyContent::FlexStart);
    set_padding(kOptionPadding, Unit::Dp);
    set_height_auto();
    set_width(100, Unit::Percent);
    make_nav_container(NavigationType::Spatial);

    const vexo::config::Option& option = config_->get_option_by_index(option_index_);
    const ContextId context = get_current_context();
    name_label_ = context.create_element<Label>(this, std::string_view(option.name), kNamePreset);
    // With an empty name there is neither top padding nor a gap under the label, so the option
    // sits tight against the one above.
    if (option.name.empty()) {
        set_padding_top(0, Unit::Dp);
    } else {
        name_label_->set_margin_bottom(kNameGapNumber, Unit::Dp);
    }
    update_hidden();
}

ConfigOptionElement::~ConfigOptionElement() = default;

// Hidden options are also disabled, not just removed from the layout.
void ConfigOptionElement::update_hidden() {
    const bool visible = !config_->is_option_hidden(option_index_);
    set_display(visible ? Display::Flex : Display::None);
    set_enabled(visible);
}

// Pages that need an explicit apply show the pending edit; other pages show the committed value.
vexo::config::Value ConfigOptionElement::shown_value() const {
    return config_->requires_apply ? config_->get_pending_value(option_id_) : config_->get_option_value(option_id_);
}

// Losing focus or leaving the hover area is ignored; gaining focus also scrolls the option into
// view.
void ConfigOptionElement::handle_event(const Event& event) {
    if (event.type == EventType::Focus) {
        if (!std::get<EventFocus>(event.payload).active) return;
        report_hover();
        scroll_into_view(false);
    } else if (event.type == EventType::Hover) {
        if (std::get<EventHover>(event.payload).active) report_hover();
    }
}

ConfigOptionEnum::ConfigOptionEnum(ResourceId resource_id, Element* parent, std::string option_id,
                                   std::size_t option_index, const vexo::config::Config* config,
                                   OptionChangeCallback on_change, OptionHoverCallback on_hover)
    : ConfigOptionElement(resource_id, parent, std::move(option_id), option_index, config, std::move(on_change),
                          std::move(on_hover)) {
    if (!config_->get_option_by_index(this->option_index()).name.empty()) {
        name_label()->set_margin_bottom(kNameGap, Unit::Dp);
    }
    const ContextId context = get_current_context();
    // A row holding the radio buttons and the note side by side.
    Element* row = context.create_element<Element>(this, 0u, "div", false);
    row->set_display(Display::Flex);
    row->set_flex_direction(FlexDirection::Row);
    row->set_align_items(AlignItems::Center);
    row->set_justify_content(JustifyContent::FlexStart);
    row->set_width(100, Unit::Percent);
    row->set_gap(kEnumRowGap, Unit::Dp);

    radio_ = context.create_element<Radio>(row);
    radio_->add_focus_handler([this](bool focused) {
        if (focused) report_hover();
    });
    // The radio index is turned into the enum's stored value: for ds_option, index 2 reports 4. An
    // index past the list is dropped.
    radio_->add_index_handler([this](std::uint32_t index) {
        const auto& values =
            std::get<vexo::config::EnumOptionData>(config_->get_option_by_index(this->option_index()).data).enum_values;
        if (index < values.size()) report_change(vexo::config::Value(values[index].value));
    });
    note_label_ = context.create_element<Label>(row, std::string_view(), kNotePreset);
    note_label_->set_color(theme_index::kPrimary, theme_index::kThemeAlpha);

    const auto& data = std::get<vexo::config::EnumOptionData>(config_->get_option_by_index(this->option_index()).data);
    // Radio choices are added in enum order, so radio index i always matches enum_values[i];
    // update_value and update_disabled rely on this.
    for (const auto& value : data.enum_values) radio_->add_option(value.name);
    // The note and per-choice enabled states are filled in once here and must be refreshed through
    // the update methods after any later change.
    update_value();
    update_note();
    update_disabled();
}

ConfigOptionEnum::~ConfigOptionEnum() = default;

void ConfigOptionEnum::update_value() {
    const std::uint32_t value = std::get<std::uint32_t>(shown_value().data);
    const auto& values =
        std::get<vexo::config::EnumOptionData>(config_->get_option_by_index(option_index()).data).enum_values;
    // Converts the stored value back to its position in the list to select the right radio button.
    radio_->set_index(static_cast<std::uint32_t>(vexo::config::find_enum_value_by_value(values, value)));
}

void ConfigOptionEnum::update_note() { note_label_->set_text(config_->get_option_note(option_index())); }

// A hidden enum value is disabled rather than removed, which keeps indexes aligned. For example,
// with a maximum MSAA level of 1, the 4X choice stays visible but cannot be chosen.
void ConfigOptionEnum::update_disabled() {
    const auto& values =
        std::get<vexo::config::EnumOptionData>(config_->get_option_by_index(option_index()).data).enum_values;
    const bool disabled = option_disabled();
    const auto& options = radio_->options();
    // Bounded by both lists, so a size mismatch never indexes past either one.
    for (std::size_t i = 0; i < options.size() && i < values.size(); ++i) {
        options[i]->set_enabled(!disabled && !config_->is_enum_value_hidden(option_index(), values[i].value));
    }
}

ConfigOptionNumber::ConfigOptionNumber(ResourceId resource_id, Element* parent, std::string option_id,
                                       std::size_t option_index, const vexo::config::Config* config,
                                       OptionChangeCallback on_change, OptionHoverCallback on_hover)
    : ConfigOptionElement(resource_id, parent, std::move(option_id), option_index, config, std::move(on_change),
                          std::move(on_hover)) {
    const auto& data = std::get<vexo::config::NumberOptionData>(config_->get_option_by_index(option_index).data);
    // Percent options get a percent slider; all others show plain numbers.
    slider_ = get_current_context().create_element<Slider>(this, data.percent ? SliderType::Percent
                                                                               : SliderType::Double);
    slider_->set_width(100, Unit::Percent);
    slider_->set_max_width(kSliderMaxWidth, Unit::Dp);
    slider_->set_min_value(data.min);
    slider_->set_max_value(data.max);
    slider_->set_step_value(data.step);
    slider_->set_precision(data.precision);
    // Every slider movement is reported as a double, the type the number options store.
    slider_->add_value_handler([this](double value) { report_change(vexo::config::Value(value)); });
    slider_->add_focus_handler([this](bool focused) {
        if (focused) report_hover();
    });
    update_value();
    update_disabled();
}

ConfigOptionNumber::~ConfigOptionNumber() = default;

void ConfigOptionNumber::update_value() { slider_->set_value(std::get<double>(shown_value().data)); }

void ConfigOptionNumber::update_disabled() { slider_->set_enabled(!option_disabled()); }

ConfigOptionString::ConfigOptionString(ResourceId resource_id, Element* parent, std::string option_id,
                                       std::size_t option_index, const vexo::config::Config* config,
                                       OptionChangeCallback on_change, OptionHoverCallback on_hover)
    : ConfigOptionElement(resource_id, parent, std::move(option_id), option_index, config, std::move(on_change),
                          std::move(on_hover)) {
    if (!config_->get_option_by_index(option_index).name.empty()) name_label()->set_margin_bottom(kNameGap, Unit::Dp);
    // true makes the text visible; false would make a password field.
    text_input_ = get_current_context().create_element<TextInput>(this, true);
    text_input_->set_width(100, Unit::Percent);
    text_input_->set_max_width(100, Unit::Percent);
    update_value();
    text_input_->add_text_handler([this](const std::string& text) { report_change(vexo::config::Value(text)); });
    text_input_->add_focus_handler([this](bool focused) {
        if (focused) report_hover();
    });
}

ConfigOptionString::~ConfigOptionString() = default;

void ConfigOptionString::update_value() { text_input_->set_text(std::get<std::string>(shown_value().data)); }

void ConfigOptionString::update_disabled() { text_input_->set_enabled(!option_disabled()); }

ConfigOptionBool::ConfigOptionBool(ResourceId resource_id, Element* parent, std::string option_id,
                                   std::size_t option_index, const vexo::config::Config* config,
                                   OptionChangeCallback on_change, OptionHoverCallback on_hover)
    : ConfigOptionElement(resource_id, parent, std::move(option_id), option_index, config, std::move(on_change),
                          std::move(on_hover)) {
    if (!config_->get_option_by_index(option_index).name.empty()) name_label()->set_margin_bottom(kNameGap, Unit::Dp);
    // 0 selects the normal, not large, switch.
    toggle_ = get_current_context().create_element<Toggle>(this, 0u);
    update_value();
    toggle_->add_toggle_handler([this](bool checked) { report_change(vexo::config::Value(checked)); });
}

ConfigOptionBool::~ConfigOptionBool() = default;

void ConfigOptionBool::update_value() { toggle_->set_checked(std::get<bool>(shown_value().data)); }

void ConfigOptionBool::update_disabled() { toggle_->set_enabled(!option_disabled()); }

}  // namespace vexoui
