#pragma once
// The simplest elements every screen and every mod builds from: a text label, a pressable text
// button with colour kinds and sizes, an image and an SVG icon, and the pulsing highlight colour
// that focused elements share. Mods pass label and button kinds by number, so the numbering of
// LabelStyle and ButtonStyle is fixed.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "vexoui/element.hpp"
#include "vexoui/theme.hpp"

namespace vexoui {

// Label kinds: 0 to 3 pick typography presets 6, 7, 4 and 2; any other value sets no typography.
enum class LabelStyle : std::uint32_t { Small = 0, Normal = 1, Large = 2, Header = 3 };

// Button kinds, each colouring the button with one theme colour's RGB (Tertiary and Basic use
// Elevated; Basic is borderless). Other values are stored but change no colour.
enum class ButtonStyle : std::uint32_t { Primary = 0, Secondary = 1, Tertiary = 2, Success = 3, Warning = 4, Danger = 5, Basic = 6 };

// The typography preset of a label kind, or -1 when the kind sets none.
int label_style_preset(LabelStyle style);

class Label : public Element {
public:
    Label(ResourceId resource_id, Element* parent, LabelStyle style);
    Label(ResourceId resource_id, Element* parent, std::string_view text, LabelStyle style);
    // A theme typography preset (0 to 7) given directly, as screens choose them.
    Label(ResourceId resource_id, Element* parent, std::string_view text, int typography_preset);
    std::string_view get_type_name() const override { return "Label"; }
};

class Button : public Element {
public:
    static constexpr std::int32_t kDefaultSize = 72;

    Button(ResourceId resource_id, Element* parent, std::string_view text, ButtonStyle style,
           std::int32_t size = kDefaultSize);
    std::string_view get_type_name() const override { return "Button"; }
    void handle_event(const Event& event) override;
    // The inner label shows the text; the button itself holds none.
    void set_text(std::string_view text) override;

    void add_press_handler(std::function<void()> handler);
    // Stores the kind and recolours the base and the four state styles.
    void set_style(ButtonStyle style);

    ButtonStyle style() const { return style_; }
    std::int32_t size() const { return size_; }
    Label* label() const { return label_; }
    const Style& hover_style() const { return hover_style_; }
    const Style& focus_style() const { return focus_style_; }
    const Style& disabled_style() const { return disabled_style_; }
    const Style& hover_disabled_style() const { return hover_disabled_style_; }

private:
    ButtonStyle style_;
    std::int32_t size_;
    Style hover_style_;
    Style focus_style_;
    Style disabled_style_;
    Style hover_disabled_style_;
    std::vector<std::function<void()>> press_handlers_;
    Label* label_ = nullptr;
};

class Image : public Element {
public:
    // The source is an image name queued with the render interface, or a file path.
    Image(ResourceId resource_id, Element* parent, std::string_view source);
    std::string_view get_type_name() const override { return "ImageView"; }
};

class Svg : public Element {
public:
    Svg(ResourceId resource_id, Element* parent, std::string_view path);
    std::string_view get_type_name() const override { return "Svg"; }
};

// Each channel blended as from + t x (to - from), truncated toward zero and held to 0..255.
Color lerp_color(Color from, Color to, float t);
// The focus pulse: SecondaryL at the start and end of each period, Secondary at its middle.
Color get_pulse_color(std::uint32_t period_ms);
// The pulse colour at a given time since program start.
Color pulse_color_at(std::uint64_t nanoseconds, std::uint32_t period_ms);
// The clock the pulse reads (nanoseconds since start); an empty function restores the program's own.
void set_pulse_clock(std::function<std::uint64_t()> clock);

}  // namespace vexoui
