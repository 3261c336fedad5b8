// Elements: construction, destruction and the framework's tree.

#include "vexoui/element.hpp"

#include <algorithm>

#include "core/open_context.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/element_factory.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

// Creates and owns a new engine element, then hands it to the parent's engine element when there
// is a parent. rml_element_ is set first because the display and box-sizing calls below, and the
// listener registration, write through that pointer.
Element::Element(ResourceId resource_id, Element* parent, std::uint32_t event_mask, std::string_view tag,
                 bool accepts_text)
    : Style(resource_id), accepts_text_(accepts_text) {
    get_current_context();
    owned_rml_element_ = engine::create_element(tag);
    rml_element_ = owned_rml_element_.get();
    // Without a parent the element keeps owning its engine element, and the unique_ptr frees it
    // when the element is destroyed.
    if (parent != nullptr) attach_under(*parent);
    set_display(Display::Block);
    set_property(engine::PropertyId::BoxSizing, engine::Property::make_keyword(engine::kw::BorderBox));
    register_event_listeners(event_mask);
}

// Wraps an engine element it does not own. It registers no listeners, and its destructor returns
// at once, so neither the engine element nor any listed children are destroyed through it.
Element::Element(ResourceId resource_id, engine::Element* wrapped)
    : Style(resource_id), rml_element_(wrapped), is_wrapper_(true) {}

// Framework children are destroyed through the current context first. The engine element is then
// freed by the owning member if it was never attached. Otherwise it is detached from its engine
// parent, or, when it is its own document's root, its document is closed through that document's
// context.
Element::~Element() {
    if (is_wrapper_) return;
    if (!children_.empty()) {
        const ContextId context = get_current_context();
        for (Element* child : children_) context.destroy_element(*child);
        children_.clear();
    }
    if (owned_rml_element_) return;
    if (engine::Element* rml_parent = rml_element_->parent()) {
        rml_parent->remove_child(rml_element_);
    } else if (rml_element_->owner_document() == rml_element_) {
        engine::Document* document = rml_element_->owner_document();
        document->context().close_document(document);
    }
}

// Ownership of the engine element passes to the parent's engine element, unless the tree would
// grow too deep; the element then stays unattached.
void Element::attach_under(Element& parent) {
    parent_ = &parent;
    engine::Element& rml_parent = *parent.rml_element_;
    // The element attaches only if the deepest node of its subtree stays under the limit. For
    // example, a parent at depth 10 and a subtree height of 3 gives 14, which must be below
    // kMaxTreeDepth.
    if (rml_parent.depth() + 1 + owned_rml_element_->subtree_height() < engine::kMaxTreeDepth)
        rml_element_ = rml_parent.append_child(std::move(owned_rml_element_));
    // A parent that accepts text never lists its children. They are then not destroyed, not
    // propagated to and not searched for navigation by that parent, although parent_ still points
    // to it.
    if (parent.accepts_text_) return;
    parent.children_.push_back(this);
    // The destructor of a wrapper parent returns before destroying its children, so the child is
    // registered with the context as a loose element instead.
    if (parent.is_wrapper_) get_current_context().add_loose_element(*this);
}

void Element::set_id(std::string id) {
    id_ = std::move(id);
    rml_element_->set_id(id_);
}

void Element::set_parent(Element& new_parent) {
    // Moving an element that has no parent does nothing.
    if (parent_ == nullptr) return;
    const ContextId context = get_current_context();
    // Matched by address: an entry whose element is gone is never read.
    auto& siblings = parent_->children_;
    const auto found = std::find(siblings.begin(), siblings.end(), this);
    if (found != siblings.end()) siblings.erase(found);
    forget_loose_element(context, *this);
    // Ownership is taken back from the old engine parent so that attach_under can append the
    // engine element again. An element left unattached by the depth limit still holds it in
    // owned_rml_element_.
    if (engine::Element* rml_parent = rml_element_->parent()) owned_rml_element_ = rml_parent->remove_child(rml_element_);
    attach_under(new_parent);
}

// Only the first listed child with that resource id is removed. With destroy false the child stays
// alive but drops out of this list, and its engine element is not touched. The result is false
// when no child matches.
bool Element::remove_child(ResourceId child, bool destroy) {
    const ContextId context = get_current_context();
    const auto found = std::find_if(children_.begin(), children_.end(),
                                    [&](const Element* element) { return element->resource_id() == child; });
    if (found == children_.end()) return false;
    Element* removed = *found;
    children_.erase(found);
    if (destroy) context.destroy_element(*removed);
    return true;
}

void Element::clear_children() {
    const ContextId context = get_current_context();
    for (Element* child : children_) context.destroy_element(*child);
    children_.clear();
}

}  // namespace vexoui
