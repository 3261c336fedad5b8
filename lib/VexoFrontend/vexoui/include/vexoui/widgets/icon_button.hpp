#pragma once
// A round, focusable button showing one SVG icon; its press handlers run on every click while it
// is enabled.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "vexoui/element.hpp"
#include "vexoui/widgets/basic_elements.hpp"

namespace vexoui {

class IconButton : public Element {
public:
    static constexpr std::int32_t kDefaultSize = 56;

    IconButton(ResourceId resource_id, Element* parent, std::string_view svg_file,
               ButtonStyle style = ButtonStyle::Primary, std::int32_t size = kDefaultSize);
    ~IconButton() override;
    std::string_view get_type_name() const override { return "IconButton"; }
    void handle_event(const Event& event) override;

    // Recolours the base, hover and focus looks from the kind's colour family.
    void set_style(ButtonStyle style);
    void add_press_handler(std::function<void()> handler) { press_handlers_.push_back(std::move(handler)); }

    ButtonStyle style() const { return style_; }
    std::int32_t size() const { return size_; }
    Svg* icon() const { return icon_; }
    // The icon's width for a button size.
    static float icon_size_for(std::int32_t size);

private:
    ButtonStyle style_;
    std::int32_t size_;
    Style hover_style_;
    Style focus_style_;
    Style disabled_style_;
    Style hover_disabled_style_;
    std::vector<std::function<void()>> press_handlers_;
    Svg* icon_ = nullptr;
};

}  // namespace vexoui
