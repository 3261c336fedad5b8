#pragma once
// A compact, fully rounded button showing an icon, a text or both in one of the button kinds.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vexoui/element.hpp"
#include "vexoui/widgets/basic_elements.hpp"

namespace vexoui {

class PillButton : public Element {
public:
    // An empty text or icon path leaves that part out.
    PillButton(ResourceId resource_id, Element* parent, const std::string& text, const std::string& icon_path,
               ButtonStyle style, std::int32_t size);
    ~PillButton() override;
    std::string_view get_type_name() const override { return "PillButton"; }
    void handle_event(const Event& event) override;

    void add_press_handler(std::function<void()> handler) { press_handlers_.push_back(std::move(handler)); }
    void set_style(ButtonStyle style);

    ButtonStyle style() const { return style_; }
    std::int32_t size() const { return size_; }
    Svg* icon() const { return icon_; }
    Label* label() const { return label_; }

private:
    void apply_style_colors();

    ButtonStyle style_;
    std::int32_t size_;
    Style hover_style_;
    Style focus_style_;
    Style disabled_style_;
    Style hover_disabled_style_;
    std::vector<std::function<void()>> press_handlers_;
    Svg* icon_ = nullptr;
    Label* label_ = nullptr;
    bool states_registered_ = false;
};

}  // namespace vexoui
