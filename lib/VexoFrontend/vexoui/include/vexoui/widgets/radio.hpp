#pragma once
// A horizontal group of labelled choices of which one is checked, the checked one underlined. The
// stored index may name no option (a value set from outside); then no option is checked.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "vexoui/widgets/containers.hpp"

namespace vexoui {

class RadioOption : public Element {
public:
    static constexpr std::uint32_t kPulsePeriodMs = 750;

    RadioOption(ResourceId resource_id, Element* parent, std::string_view text, std::uint32_t index);
    std::string_view get_type_name() const override { return "LabelRadioOption"; }
    void handle_event(const Event& event) override;

    void set_pressed_callback(std::function<void(std::uint32_t)> callback) { pressed_callback_ = std::move(callback); }
    void set_focus_callback(std::function<void(bool)> callback) { focus_callback_ = std::move(callback); }
    std::uint32_t index() const { return index_; }
    const Style& focus_style() const { return focus_style_; }

private:
    Style hover_style_;
    Style checked_style_;
    Style focus_style_;
    Style disabled_style_;
    std::function<void(std::uint32_t)> pressed_callback_;
    std::function<void(bool)> focus_callback_;
    std::uint32_t index_;
};

class Radio : public Container {
public:
    Radio(ResourceId resource_id, Element* parent);
    std::string_view get_type_name() const override { return "LabelRadio"; }

    // Applied to the group, then up and down to every option, right to the last, left to the first.
    void set_nav_auto(NavDirection direction) override;
    void set_nav_none(NavDirection direction) override;
    void set_nav(NavDirection direction, const Element& target) override;
    void set_nav_manual(NavDirection direction, std::string target) override;

    void handle_event(const Event& event) override;
    ElementValue get_input_value() const override;
    // A number that is no whole index in 0..2^32-1 (negative, too large, NaN) checks no option.
    void set_input_value(const ElementValue& value) override;

    void add_option(std::string_view text);
    // Checks the option without notifying.
    void set_index(std::uint32_t index);
    void add_index_handler(std::function<void(std::uint32_t)> handler);
    // Replaces any earlier focus handler.
    void add_focus_handler(std::function<void(bool)> handler);

    std::uint32_t index() const { return index_; }
    const std::vector<RadioOption*>& options() const { return options_; }

private:
    void select_index(std::uint32_t index, bool force, bool notify);
    template <typename Apply>
    void forward_nav(NavDirection direction, Apply apply);

    std::vector<RadioOption*> options_;
    std::uint32_t index_ = 0;
    std::vector<std::function<void(std::uint32_t)>> index_handlers_;
    std::function<void(bool)> focus_handler_;
};

}  // namespace vexoui
