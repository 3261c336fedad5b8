#pragma once
// The button that shows one binding of one game input as glyphs of the "promptfont" face, a
// question mark for a binding without a picture ("UNKNOWN"), and a pulsing red dot while the
// page waits for the input that becomes the new binding. It knows nothing of devices: it shows
// the text it is given.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexoui/element.hpp"

namespace vexoui {

class Svg;

class BindingButton : public Element {
public:
    BindingButton(ResourceId resource_id, Element* parent, std::string_view text);
    ~BindingButton() override;
    std::string_view get_type_name() const override { return "BindingButton"; }
    void handle_event(const Event& event) override;

    void set_binding(std::string_view text);
    void set_recording(bool recording);
    void add_press_handler(std::function<void()> handler) { press_handlers_.push_back(std::move(handler)); }

    bool recording() const { return recording_; }
    const std::string& binding_text() const { return binding_text_; }
    Element* glyph_label() const { return glyph_label_; }
    Svg* question_icon() const { return question_icon_; }
    Element* recording_overlay() const { return recording_overlay_; }
    Element* recording_dot() const { return recording_dot_; }
    const Style& focus_style() const { return focus_style_; }

private:
    bool recording_ = false;
    std::string binding_text_;
    Element* glyph_label_ = nullptr;
    Svg* question_icon_ = nullptr;
    Element* recording_overlay_ = nullptr;
    Element* recording_dot_ = nullptr;
    Element* recording_ring_holder_ = nullptr;
    Svg* recording_ring_ = nullptr;
    Style hover_style_;
    Style focus_style_;
    Style disabled_style_;
    std::vector<std::function<void()>> press_handlers_;
};

// The dot's scale at a time since start: 0.85 + 0.075 x sin(2 pi t / 1.5 s), in whole milliseconds.
float recording_dot_scale(std::uint64_t nanoseconds);
// The clock the recording dot reads (nanoseconds since start); an empty function restores the
// program's own.
void set_binding_button_clock(std::function<std::uint64_t()> clock);

}  // namespace vexoui
