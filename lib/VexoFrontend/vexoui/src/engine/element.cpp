/*
 * Element is a tree node that owns its children. DOM children sit at the front of children_
 * (dom_children_ counts them) and other children follow. Each element holds attributes, classes,
 * local properties in a vector sorted by PropertyId, pseudo-class bits and event listeners. Any
 * change that can affect style calls mark_style_dirty. That flags the element, flags ancestors'
 * subtree flag up to the first one already flagged, and marks the document's layout dirty.
 * set_computed clears both of the element's flags once resolution is done.
 */
#include "vexoui/engine/element.hpp"

#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/markup.hpp"
#include "scrollbars.hpp"

namespace vexoui::engine {

Element::Element(std::string tag) : tag_(std::move(tag)) {}

Element::~Element() = default;

Document* Element::owner_document() const { return document_; }

// Counts ancestors, so a root has depth 0.
int Element::depth() const {
    int depth = 0;
    for (const Element* e = parent_; e; e = e->parent_) ++depth;
    return depth;
}

// A leaf has height 0 and each level above it adds 1.
int Element::subtree_height() const {
    int height = 0;
    for (const auto& child : children_) height = std::max(height, child->subtree_height() + 1);
    return height;
}

void Element::set_document_recursive(Document* document) {
    document_ = document;
    for (auto& child : children_) child->set_document_recursive(document);
}

Element* Element::append_child(std::unique_ptr<Element> child, bool dom) {
    // A null child is refused, and so is one that would exceed the depth limit. At depth 3 with a
    // child subtree of height 2, the deepest node would be at 3 + 1 + 2 = 6.
    if (!child || depth() + 1 + child->subtree_height() > kMaxTreeDepth) return nullptr;
    Element* raw = child.get();
    raw->parent_ = this;
    raw->dom_ = dom;
    if (dom) {
        // A DOM child goes at the end of the DOM range, ahead of all non-DOM children.
        children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(dom_children_++), std::move(child));
    } else {
        children_.push_back(std::move(child));
    }
    // The document pointer is set on the whole subtree being attached.
    raw->set_document_recursive(document_);
    raw->mark_style_dirty();
    return raw;
}

std::unique_ptr<Element> Element::remove_child(Element* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() != child) continue;
        // Context pointers are dropped while the child is still linked to its parents, so
        // contains() can find them.
        if (document_) document_->context().forget_element(*child);
        auto owned = std::move(*it);
        children_.erase(it);
        // Keeps dom_children_ equal to the number of DOM children at the front.
        if (owned->dom_) --dom_children_;
        owned->parent_ = nullptr;
        // The detached subtree no longer belongs to any document.
        owned->set_document_recursive(nullptr);
        // The parent is marked dirty because its children changed.
        mark_style_dirty();
        return owned;
    }
    return nullptr;
}

Element* Element::find_child_by_tag(std::string_view tag) const {
    for (const auto& child : children_)
        if (child->tag_ == tag) return child.get();
    return nullptr;
}

// Searches depth-first in pre-order, starting with this element, and returns the first match.
Element* Element::find_by_id(std::string_view id) {
    if (id_ == id) return this;
    for (auto& child : children_)
        if (auto* found = child->find_by_id(id)) return found;
    return nullptr;
}

void Element::set_inner_rml(std::string_view markup) {
    while (dom_children_ > 0) remove_child(children_.front().get());
    parse_markup(markup, *this);
}

void Element::set_text(std::string text) {
    text_ = std::move(text);
    if (document_) document_->mark_layout_dirty();
}

void Element::set_attribute(std::string_view name, std::string_view value) {
    // When an input's type changes, the class for the old type is removed before the new one is
    // stored.
    if (name == "type" && tag_ == "input")
        if (auto previous = get_attribute("type")) std::erase(classes_, *previous);
    bool found = false;
    for (auto& [key, stored] : attributes_)
        if (key == name) stored = value, found = true;
    if (!found) attributes_.emplace_back(name, value);

    if (name == "id") {
        id_ = value;
    } else if (name == "class") {
        classes_.clear();
        // Setting "class" replaces all classes with the whitespace-separated list.
        for (auto part : split_whitespace(value)) classes_.emplace_back(part);
    } else if (name == "style") {
        apply_style_attribute(value);
    } else if (name == "type" && tag_ == "input") {
        // Inputs carry their type as a class too, so that sheets can write input.checkbox.
        if (!has_class(value)) classes_.emplace_back(value);
    } else if (name.size() > 2 && name.substr(0, 2) == "on" && document_) {
        document_->context().instance_event_attribute(*this, name.substr(2), value);
    }
    // Every attribute change marks the style dirty before the change hook runs.
    mark_style_dirty();
    on_attribute_change(name);
}

void Element::remove_attribute(std::string_view name) {
    std::erase_if(attributes_, [&](const auto& a) { return a.first == name; });
    // Removing "id" or "class" also clears the value derived from it.
    if (name == "id") id_.clear();
    if (name == "class") classes_.clear();
    mark_style_dirty();
}

std::optional<std::string> Element::get_attribute(std::string_view name) const {
    for (const auto& [key, value] : attributes_)
        if (key == name) return value;
    return std::nullopt;
}

bool Element::has_class(std::string_view name) const {
    return std::find(classes_.begin(), classes_.end(), name) != classes_.end();
}

void Element::set_class(std::string_view name, bool on) {
    if (has_class(name) == on) return;
    if (on) classes_.emplace_back(name);
    else classes_.erase(std::find(classes_.begin(), classes_.end(), name));
    mark_style_dirty();
}

void Element::apply_style_attribute(std::string_view text) {
    for (auto& [id, property] : parse_declaration_list(text)) set_property(id, std::move(property));
}

void Element::set_property(PropertyId id, Property value) {
    // Ids outside the valid range are ignored.
    if (id == PropertyId::Invalid || id >= PropertyId::Count) return;
    // local_ stays sorted by id because inserts go at the lower_bound position. Setting an equal
    // value changes nothing and marks nothing dirty.
    auto it = std::lower_bound(local_.begin(), local_.end(), id, [](const auto& p, PropertyId i) { return p.first < i; });
    if (it != local_.end() && it->first == id) {
        if (it->second.same_value(value)) return;
        it->second = std::move(value);
    } else {
        local_.emplace(it, id, std::move(value));
    }
    mark_style_dirty();
}

// Returns false when the declaration cannot be parsed. One declaration may set several properties.
bool Element::set_property(std::string_view name, std::string_view value) {
    auto declarations = parse_declaration(name, value);
    if (!declarations) return false;
    for (auto& [id, property] : *declarations) set_property(id, std::move(property));
    return true;
}

void Element::remove_property(PropertyId id) {
    auto before = local_.size();
    std::erase_if(local_, [&](const auto& p) { return p.first == id; });
    // The style is marked dirty only when something was actually removed.
    if (local_.size() != before) mark_style_dirty();
}

const Property* Element::get_local_property(PropertyId id) const {
    for (const auto& [key, value] : local_)
        if (key == id) return &value;
    return nullptr;
}

bool Element::is_visible() const { return computed_.display != kw::DisplayNone && computed_.visibility == kw::Visible; }

void Element::set_pseudo_class(std::uint32_t bit, bool on) {
    auto next = on ? (pseudo_ | bit) : (pseudo_ & ~bit);
    if (next == pseudo_) return;
    pseudo_ = next;
    mark_style_dirty();
}

// The checked and disabled bits come from attributes, not from pseudo_.
std::uint32_t Element::pseudo_classes() const {
    std::uint32_t bits = pseudo_;
    if (has_attribute("checked")) bits |= kChecked;
    if (has_attribute("disabled")) bits |= kDisabled;
    return bits;
}

// An unknown pseudo-class name is reported as not set.
bool Element::is_pseudo_class_set(std::string_view name) const {
    static const std::pair<std::string_view, std::uint32_t> names[] = {
        {"hover", kHover}, {"active", kActive}, {"focus", kFocus}, {"checked", kChecked}, {"disabled", kDisabled}};
    for (const auto& [n, bit] : names)
        if (n == name) return (pseudo_classes() & bit) != 0;
    return false;
}

int Element::add_event_listener(std::string type, EventListener listener, bool capture) {
    listeners_.push_back({next_listener_, std::move(type), std::move(listener), capture});
    // Handles only increase and are never reused within one element.
    return next_listener_++;
}

void Element::remove_event_listener(int handle) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.handle == handle; });
}

// With no capture_phase given, listeners of both phases run.
void Element::run_listeners(Event& event, std::optional<bool> capture_phase) {
    // A listener may add or remove listeners: run over a copy of the matching ones.
    std::vector<EventListener> matching;
    for (const auto& l : listeners_)
        if (l.type == event.type() && (!capture_phase || l.capture == *capture_phase)) matching.push_back(l.function);
    for (auto& function : matching) function(event);
}

// Adds offsets up the offset_parent chain. DOM children move with the parent's scroll and non-DOM
// children do not. With the parent at 100, x = 20 and a scroll of 30, the result is 90.
float Element::absolute_left() const {
    const Element* ref = box_.offset_parent;
    return ref ? ref->absolute_left() + box_.x - (dom_ ? ref->scroll_left() : 0.f) : box_.x;
}

float Element::absolute_top() const {
    const Element* ref = box_.offset_parent;
    return ref ? ref->absolute_top() + box_.y - (dom_ ? ref->scroll_top() : 0.f) : box_.y;
}

void Element::set_scroll_left(float value) {
    // Clamped to [0, scroll_width - client_width]: 500 and 200 allow 0 to 300. When content is
    // smaller than the client area, the only value is 0.
    scroll_[0] = std::clamp(value, 0.f, std::max(0.f, scroll_width() - client_width()));
    place_sliders(*this);
}

void Element::set_scroll_top(float value) {
    scroll_[1] = std::clamp(value, 0.f, std::max(0.f, scroll_height() - client_height()));
    place_sliders(*this);
}

void Element::mark_style_dirty() {
    style_dirty_ = true;
    subtree_style_dirty_ = true;
    // Stops at the first ancestor already flagged, because every ancestor above it is flagged too.
    for (Element* e = parent_; e && !e->subtree_style_dirty_; e = e->parent_) e->subtree_style_dirty_ = true;
    if (document_) document_->mark_layout_dirty();
}

void Element::set_computed(ComputedValues values) {
    computed_ = std::move(values);
    // Clears both flags, so the resolver should call this only after the subtree under this
    // element has been resolved as well.
    style_dirty_ = false;
    subtree_style_dirty_ = false;
}

}  // namespace vexoui::engine
