/*
 * Implements a drop-down select built from three parts: a shown value, an arrow and a list box,
 * which stays hidden with display none until opened. The options are the children tagged "option".
 * Clicking one, or pressing Return on the highlighted one, copies its content into the shown
 * value, stores its value attribute and dispatches a bubbling "change" event. While the list is
 * open, a document mousedown listener closes it on presses outside the select, and paint_order
 * draws the box and options. highlighted_ is an index into options() and is shown through the
 * hover pseudo-class.
 */
#include "vexoui/engine/select_element.hpp"

#include "vexoui/engine/document.hpp"
#include "vexoui/engine/style_sheet.hpp"

namespace vexoui::engine {

namespace {

// Returns true when element is ancestor itself or lies below it. A null element yields false.
bool contains(const Element& ancestor, const Element* element) {
    for (; element; element = element->parent())
        if (element == &ancestor) return true;
    return false;
}

// Deep-copies tags, text, locally set properties and the id and class attributes, so the shown
// value can be styled like the option. Other attributes are not copied. A child that append_child
// refuses is skipped together with its subtree.
void copy_content(const Element& from, Element& to) {
    for (std::size_t i = 0; i < from.child_count(); ++i) {
        const Element& child = *from.child(i);
        auto copy = std::make_unique<Element>(child.tag());
        if (child.is_text()) copy->set_text(child.text());
        Element* added = to.append_child(std::move(copy));
        if (!added) continue;
        for (const auto& [id, property] : child.local_properties()) added->set_property(id, property);
        for (const char* name : {"id", "class"})
            if (auto attribute = child.get_attribute(name)) added->set_attribute(name, *attribute);
        copy_content(child, *added);
    }
}

}  // namespace

SelectElement::SelectElement(std::string tag) : Element(std::move(tag)) {
    value_ = append_child(std::make_unique<Element>("selectvalue"), false);
    arrow_ = append_child(std::make_unique<Element>("selectarrow"), false);
    box_ = append_child(std::make_unique<Element>("selectbox"), false);
    // The list starts hidden. open removes this local display so the style sheets decide it, and
    // close sets it again.
    box_->set_property(PropertyId::Display, Property::make_keyword(kw::DisplayNone));

    add_event_listener("click", [this](Event& event) {
        // Walks up from the click target looking for an option that is a direct child of this
        // select. A click on a disabled option is swallowed without toggling the list. Any other
        // click, such as on the value or the arrow, toggles the list unless the select is
        // disabled.
        for (Element* e = event.target(); e && e != this; e = e->parent())
            if (e->tag() == "option" && e->parent() == this) {
                if (!e->has_attribute("disabled")) choose(*e);
                return;
            }
        if (has_attribute("disabled")) return;
        if (open_) close();
        else open();
    });
    add_event_listener("keydown", [this](Event& event) {
        // Only keys aimed at the select itself are handled, and propagation stops only when
        // handle_key used the key.
        if (event.target() == this && handle_key(event.get_int("key_identifier", KI_UNKNOWN))) event.stop_propagation();
    });
}

std::vector<Element*> SelectElement::options() const {
    std::vector<Element*> out;
    for (std::size_t i = 0; i < child_count(); ++i)
        if (child(i)->tag() == "option") out.push_back(child(i));
    return out;
}

void SelectElement::open() {
    if (open_) return;
    open_ = true;
    box_->remove_property(PropertyId::Display);
    value_->set_pseudo_class(kChecked, true);
    auto list = options();
    int chosen = -1;
    // Highlights the option whose value matches the current value. If several match, the last one
    // wins. If none match, the first option is highlighted, or nothing when there are no options.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->get_attribute("value").value_or("") == value()) chosen = static_cast<int>(i);
    highlight(chosen >= 0 ? chosen : (list.empty() ? -1 : 0));
    if (Document* document = owner_document()) {
        // A press anywhere outside the select closes the list.
        std::weak_ptr<const int> alive = life();
        outside_listener_ = document->add_event_listener(
            "mousedown",
            [this, alive](Event& event) {
                if (!alive.expired() && open_ && !contains(*this, event.target())) close();
            },
            true);
    }
    if (Document* document = owner_document()) document->mark_layout_dirty();
}

void SelectElement::close() {
    if (!open_) return;
    open_ = false;
    box_->set_property(PropertyId::Display, Property::make_keyword(kw::DisplayNone));
    value_->set_pseudo_class(kChecked, false);
    highlight(-1);
    if (Document* document = owner_document()) {
        // outside_listener_ holds the id from add_event_listener, with 0 meaning none. It is reset
        // even when there is no document.
        if (outside_listener_) document->remove_event_listener(outside_listener_);
        document->mark_layout_dirty();
    }
    outside_listener_ = 0;
}

void SelectElement::highlight(int index) {
    auto list = options();
    // The previous option is cleared only if its index is still in range, since options may have
    // been removed since. An out-of-range index such as -1 leaves nothing highlighted.
    if (highlighted_ >= 0 && highlighted_ < static_cast<int>(list.size()))
        list[static_cast<std::size_t>(highlighted_)]->set_pseudo_class(kHover, false);
    highlighted_ = index >= 0 && index < static_cast<int>(list.size()) ? index : -1;
    if (highlighted_ >= 0) list[static_cast<std::size_t>(highlighted_)]->set_pseudo_class(kHover, true);
}

void SelectElement::set_value(std::string_view value) {
    // The value attribute is set even when no option matches, and in that case the shown value
    // stays empty.
    set_attribute("value", value);
    while (value_->child_count() > 0) value_->remove_child(value_->child(0));
    for (Element* option : options())
        if (option->get_attribute("value").value_or("") == value) {
            copy_content(*option, *value_);
            break;
        }
}

void SelectElement::choose(Element& option) {
    // chosen is kept by value so it can be moved into the event later. close runs before dispatch,
    // so listeners see the list already closed.
    std::string chosen = option.get_attribute("value").value_or("");
    set_value(chosen);
    close();
    Event change("change", this, true);
    change.set_parameter("value", std::move(chosen));
    dispatch_event(change);
}

bool SelectElement::handle_key(int key) {
    if (!open_) {
        // While closed, only Return is used, to open the list. Other keys go unhandled and keep
        // propagating.
        if (key != KI_RETURN || has_attribute("disabled")) return false;
        open();
        return true;
    }
    auto list = options();
    switch (key) {
        case KI_UP:
            // Up and Down stop at the ends without wrapping. With nothing highlighted, Down moves
            // to index 0 and Up does nothing. Both count as handled even when the highlight does
            // not move.
            if (highlighted_ > 0) highlight(highlighted_ - 1);
            return true;
        case KI_DOWN:
            if (highlighted_ + 1 < static_cast<int>(list.size())) highlight(highlighted_ + 1);
            return true;
        case KI_RETURN:
            // Return with nothing highlighted just closes the list.
            if (highlighted_ >= 0) choose(*list[static_cast<std::size_t>(highlighted_)]);
            else close();
            return true;
        case KI_ESCAPE: close(); return true;
        default: return false;
    }
}

std::vector<Element*> SelectElement::paint_order() const {
    // The value and the arrow are always painted. The box, then the options in child order, are
    // added only while the list is open.
    std::vector<Element*> order{value_, arrow_};
    if (open_) {
        order.push_back(box_);
        for (Element* option : options()) order.push_back(option);
    }
    return order;
}

}  // namespace vexoui::engine
