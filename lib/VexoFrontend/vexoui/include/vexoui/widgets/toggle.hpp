#pragma once
// The on/off switch: a pill-shaped frame whose round knob slides to the right end when on. A
// click slides the knob at a fixed speed; changes made by code move it at once. The icon form
// shows an icon at each end, the chosen side at full opacity.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "vexoui/element.hpp"

namespace vexoui {

class FocusBorder;
class PseudoBorder;
class Svg;

class Toggle : public Element {
public:
    // Theme colour indices: border, highlight, knob, knob when disabled.
    using ColorSet = std::array<int, 4>;
    static constexpr float kKnobSpeed = 740.0f;  // dp per second

    Toggle(ResourceId resource_id, Element* parent, std::uint32_t large);
    ~Toggle() override;
    void handle_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Toggle"; }
    virtual ColorSet get_unchecked_colors() const;
    virtual ColorSet get_checked_colors() const;
    virtual void set_checked(bool checked, bool animate, bool force, bool notify);

    // Moves the knob at once and runs no handler.
    void set_checked(bool checked) { set_checked(checked, false, false, false); }
    void add_toggle_handler(std::function<void(bool)> handler) { toggle_handlers_.push_back(std::move(handler)); }
    void apply_state_colors(bool for_checked);

    bool checked() const { return checked_; }
    bool large() const { return large_ != 0; }
    float knob_position() const { return knob_position_; }
    Element* knob() const { return knob_; }
    PseudoBorder* inner_border() const { return inner_border_; }
    // The knob's left offset for a state.
    float knob_target(bool checked) const;

private:
    void set_state_on_parts(std::string_view state, bool enabled);
    void animate_knob();

    Element* knob_ = nullptr;
    PseudoBorder* inner_border_ = nullptr;
    FocusBorder* focus_ring_ = nullptr;
    float knob_position_ = 0;
    std::int64_t last_tick_ = 0;
    std::vector<std::function<void(bool)>> toggle_handlers_;
    // Per part (frame, inner border, knob): hover, focus, disabled, checked, checked+hover,
    // checked+focus, checked+disabled.
    std::array<std::unique_ptr<Style>, 21> styles_;
    Style& style(int part, int state) { return *styles_[part * 7 + state]; }
    bool checked_ = false;
    std::uint32_t large_;
};

class IconToggle : public Toggle {
public:
    IconToggle(ResourceId resource_id, Element* parent, std::string_view left_icon, std::string_view right_icon,
               std::uint32_t large);
    ~IconToggle() override;
    std::string_view get_type_name() const override { return "IconToggle"; }
    ColorSet get_unchecked_colors() const override;
    void set_checked(bool checked, bool animate, bool force, bool notify) override;
    using Toggle::set_checked;

    Svg* left_icon() const { return left_icon_; }
    Svg* right_icon() const { return right_icon_; }

private:
    Svg* left_icon_ = nullptr;
    Svg* right_icon_ = nullptr;
};

// The clock the knob animation reads (nanoseconds since start); an empty function restores the
// program's own.
void set_toggle_clock(std::function<std::uint64_t()> clock);

}  // namespace vexoui
