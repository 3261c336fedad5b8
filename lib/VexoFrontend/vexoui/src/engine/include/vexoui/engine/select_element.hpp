#pragma once
// The "select" element: its option children open as a drop-down list (the selectbox) under the box;
// the selectvalue shows the chosen option's content and has :checked while the list is open. A click
// on the box opens the list; a click on an option or Return on the highlighted one chooses it and
// sends "change" with its value; Escape or a click outside closes the list.

#include <string>
#include <string_view>
#include <vector>

#include "vexoui/engine/element.hpp"

namespace vexoui::engine {

class SelectElement : public Element {
public:
    explicit SelectElement(std::string tag);

    Element& select_value() const { return *value_; }
    Element& select_box() const { return *box_; }
    std::vector<Element*> options() const;

    bool is_open() const { return open_; }
    void open();
    void close();

    std::string value() const { return get_attribute("value").value_or(""); }
    // Shows the option with this value as chosen, without a change event.
    void set_value(std::string_view value);
    // Chooses an option as the user does: its value, a change event, and the list closes.
    void choose(Element& option);

    int highlighted() const { return highlighted_; }
    // Drawing order of the parts: the shown value and the arrow, then the open list and its options.
    std::vector<Element*> paint_order() const;

private:
    void highlight(int index);
    bool handle_key(int key_identifier);

    Element* value_;
    Element* arrow_;
    Element* box_;
    bool open_ = false;
    int highlighted_ = -1;
    int outside_listener_ = 0;
};

}  // namespace vexoui::engine
