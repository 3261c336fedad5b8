#pragma once
// The numeric control: a value text and a bar with a handle. Dragging or pressing the bar, or the
// left and right keys, change a value rounded to a step.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vexoui/element.hpp"

namespace vexoui {

class Label;
class Clickable;

// How the value text reads: a decimal with the precision, a whole percentage, a whole number.
// Any other value reads like Integer.
enum class SliderType : std::uint32_t { Double = 0, Percent = 1, Integer = 2 };

// The value text of a slider type, at most 31 characters.
std::string format_slider_value(SliderType type, double value, std::int32_t precision);
// The value rounded to the nearest multiple of the step, halves away from zero; a step of 0, or a
// result that is not finite, leaves it as it is.
double round_to_step(double value, double step);

class Slider : public Element {
public:
    static constexpr std::uint32_t kPulsePeriodMs = 750;

    Slider(ResourceId resource_id, Element* parent, SliderType type);
    std::string_view get_type_name() const override { return "Slider"; }
    void handle_event(const Event& event) override;
    ElementValue get_input_value() const override;
    void set_input_value(const ElementValue& value) override;

    // These store the number only; the look follows at the next change of the value.
    void set_min_value(double minimum) { minimum_ = minimum; }
    void set_max_value(double maximum) { maximum_ = maximum; }
    void set_step_value(double step) { step_ = step; }
    void set_precision(std::int32_t precision) { precision_ = precision; }
    // Rounds and stores the value without notifying; the range is not enforced.
    void set_value(double value);
    void add_value_handler(std::function<void(double)> handler);
    // Replaces any earlier focus handler.
    void add_focus_handler(std::function<void(bool)> handler);

    SliderType type() const { return type_; }
    double value() const { return value_; }
    double min_value() const { return minimum_; }
    double max_value() const { return maximum_; }
    double step_value() const { return step_; }
    Label* value_text() const { return value_text_; }
    Clickable* bar_area() const { return bar_area_; }
    Clickable* bar() const { return bar_; }
    Clickable* handle() const { return handle_; }

private:
    // Rounds; when the value changes, stores it, moves the handle, rewrites the text, and notifies.
    void change_value(double value, bool notify);
    void place_handle();
    void update_value_text();
    void set_from_pointer(float x);

    SliderType type_;
    Label* value_text_ = nullptr;
    Clickable* bar_area_ = nullptr;
    Clickable* bar_ = nullptr;
    Clickable* handle_ = nullptr;
    double value_ = 50;
    double minimum_ = 0;
    double maximum_ = 100;
    double step_ = 0;
    std::int32_t precision_ = 0;
    std::vector<std::function<void(double)>> value_handlers_;
    std::function<void(bool)> focus_handler_;
};

}  // namespace vexoui
