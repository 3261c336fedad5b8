#pragma once
// The single-line text field, plain or password: remembers the last text it reported and tells its
// owner about every change of the text and of its focus.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vexoui/element.hpp"

namespace vexoui {

class TextInput : public Element {
public:
    // text_visible false makes a password field.
    TextInput(ResourceId resource_id, Element* parent, bool text_visible);
    std::string_view get_type_name() const override { return "TextInput"; }
    void handle_event(const Event& event) override;
    // Stores the text and sets the "value" attribute, unescaped; runs no handler.
    void set_text(std::string_view text) override;

    void add_text_handler(std::function<void(const std::string&)> handler);
    // Replaces any earlier focus handler.
    void add_focus_handler(std::function<void(bool)> handler);

    const std::string& text() const { return text_; }
    const Style& focus_style() const { return focus_style_; }

private:
    std::string text_;
    std::vector<std::function<void(const std::string&)>> text_handlers_;
    std::function<void(bool)> focus_handler_;
    Style focus_style_;
};

}  // namespace vexoui
