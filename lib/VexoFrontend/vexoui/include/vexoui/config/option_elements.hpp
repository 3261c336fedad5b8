#pragma once
// One element per option of a configuration on a settings page: the option's name and the
// widget of its type. The elements never write the configuration: every edit goes out
// through the change callback, and every refresh rereads the configuration.

#include <cstddef>
#include <functional>
#include <string>

#include "vexo/config/config.hpp"
#include "vexoui/element.hpp"

namespace vexoui {

class Label;
class Radio;
class Slider;
class TextInput;
class Toggle;

using OptionChangeCallback = std::function<void(const std::string& option_id, const vexo::config::Value& value)>;
using OptionHoverCallback = std::function<void(const std::string& option_id)>;

class ConfigOptionElement : public Element {
public:
    // Throws std::out_of_range for an index beyond the configuration's options.
    ConfigOptionElement(ResourceId resource_id, Element* parent, std::string option_id, std::size_t option_index,
                        const vexo::config::Config* config, OptionChangeCallback on_change,
                        OptionHoverCallback on_hover);
    ~ConfigOptionElement() override;
    void handle_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ConfigOptionElement"; }

    // Shows the value (pending while the configuration waits for apply) without notifying.
    virtual void update_value() = 0;
    // The widget follows the option's disabled state.
    virtual void update_disabled() = 0;
    // The element itself follows the option's hidden state: display none and disabled.
    void update_hidden();

    const std::string& option_id() const { return option_id_; }
    std::size_t option_index() const { return option_index_; }
    Label* name_label() const { return name_label_; }

protected:
    vexo::config::Value shown_value() const;
    bool option_disabled() const { return config_->is_option_disabled(option_index_); }
    void report_hover() const { on_hover_(option_id_); }
    void report_change(const vexo::config::Value& value) const { on_change_(option_id_, value); }

    const vexo::config::Config* config_;

private:
    std::string option_id_;
    std::size_t option_index_;
    OptionChangeCallback on_change_;
    OptionHoverCallback on_hover_;
    Label* name_label_ = nullptr;
};

class ConfigOptionEnum : public ConfigOptionElement {
public:
    ConfigOptionEnum(ResourceId resource_id, Element* parent, std::string option_id, std::size_t option_index,
                     const vexo::config::Config* config, OptionChangeCallback on_change, OptionHoverCallback on_hover);
    ~ConfigOptionEnum() override;
    std::string_view get_type_name() const override { return "ConfigOptionEnum"; }
    void update_value() override;
    // Every choice off while the option is disabled, else the hidden enum values off.
    void update_disabled() override;
    void update_note();

    Radio* radio() const { return radio_; }
    Label* note_label() const { return note_label_; }

private:
    Radio* radio_ = nullptr;
    Label* note_label_ = nullptr;
};

class ConfigOptionNumber : public ConfigOptionElement {
public:
    ConfigOptionNumber(ResourceId resource_id, Element* parent, std::string option_id, std::size_t option_index,
                       const vexo::config::Config* config, OptionChangeCallback on_change,
                       OptionHoverCallback on_hover);
    ~ConfigOptionNumber() override;
    std::string_view get_type_name() const override { return "ConfigOptionNumber"; }
    void update_value() override;
    void update_disabled() override;

    Slider* slider() const { return slider_; }

private:
    Slider* slider_ = nullptr;
};

class ConfigOptionString : public ConfigOptionElement {
public:
    ConfigOptionString(ResourceId resource_id, Element* parent, std::string option_id, std::size_t option_index,
                       const vexo::config::Config* config, OptionChangeCallback on_change,
                       OptionHoverCallback on_hover);
    ~ConfigOptionString() override;
    std::string_view get_type_name() const override { return "ConfigOptionString"; }
    void update_value() override;
    void update_disabled() override;

    TextInput* text_input() const { return text_input_; }

private:
    TextInput* text_input_ = nullptr;
};

class ConfigOptionBool : public ConfigOptionElement {
public:
    ConfigOptionBool(ResourceId resource_id, Element* parent, std::string option_id, std::size_t option_index,
                     const vexo::config::Config* config, OptionChangeCallback on_change, OptionHoverCallback on_hover);
    ~ConfigOptionBool() override;
    std::string_view get_type_name() const override { return "ConfigOptionBool"; }
    void update_value() override;
    void update_disabled() override;

    Toggle* toggle() const { return toggle_; }

private:
    Toggle* toggle_ = nullptr;
};

}  // namespace vexoui
