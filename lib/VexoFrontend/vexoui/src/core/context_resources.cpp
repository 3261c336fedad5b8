// The resources of the open context: reserving ids, storing, finding and destroying styles and elements.

#include <algorithm>
#include <string>

#include "open_context.hpp"
#include "vexoui/element.hpp"

namespace vexoui {

// Requires the given context to be the open one. No context open reports CurrentNoneOpen, and a
// different one reports Internal. Every entry equal to this element's address is erased.
void forget_loose_element(ContextId context, const Element& element) {
    std::vector<Element*>& loose = open_context_checked(context, ContextError::CurrentNoneOpen,
                                                         ContextError::Internal).loose_elements;
    std::erase(loose, &element);
}

ResourceId ContextId::create_resource_id(bool is_element) const {
    ContextData& data = open_context_checked(*this, ContextError::CreateResourceNoneOpen,
                                             ContextError::CreateResourceDifferent);
    // insert reserves an empty slot; kNone means no slot could be reserved.
    const std::uint32_t id = data.resources.insert();
    if (id == id_bits::kNone) context_error(ContextError::Internal);
    // Element ids carry kElementFlag on top of the slot id, so the id itself says whether it names
    // an element.
    return ResourceId{is_element ? id | id_bits::kElementFlag : id};
}

Style* ContextId::add_resource(ResourceId id, std::unique_ptr<Style> object) const {
    ContextData& data = open_context_checked(*this, ContextError::CreateResourceNoneOpen,
                                             ContextError::CreateResourceDifferent);
    // The slot is found by the index bits alone, so the flag in an element id does not change
    // which slot is used.
    std::unique_ptr<Style>* slot = data.resources.slot_at_index(id_bits::index_of(id.id));
    if (slot == nullptr) context_error(ContextError::Internal);
    // The previous occupant is held in previous and destroyed when the function returns, after the
    // new object is in place.
    std::unique_ptr<Style> previous = std::exchange(*slot, std::move(object));
    Style* stored = slot->get();
    if (stored->is_element()) {
        auto& element = static_cast<Element&>(*stored);
        // The element's id is its type name, a dash and the full numeric resource id, flag bits
        // included. It is then queued for a pending update.
        element.set_id(std::string(element.get_type_name()) + "-" + std::to_string(id.id));
        data.pending_updates.insert(id.id);
    }
    return stored;
}

Element* ContextId::create_element(Element* parent) const { return create_element<Element>(parent, 0u, "div", false); }

// Styles get ids without the element flag.
Style* ContextId::create_style() const {
    const ResourceId id = create_resource_id(false);
    return add_resource(id, std::make_unique<Style>(id));
}

void ContextId::add_loose_element(Element& element) const {
    open_context_checked(*this, ContextError::CreateResourceNoneOpen, ContextError::CreateResourceDifferent)
        .loose_elements.push_back(&element);
}

// Resolves against whichever context is open, not a particular one. No open context and unknown
// ids are both fatal.
Style* ResourceId::get() const {
    ContextData* data = opened_context_data();
    if (data == nullptr) context_error(ContextError::GetResourceNoneOpen);
    std::unique_ptr<Style>* stored = data->resources.get(id);
    if (stored == nullptr) context_error(ContextError::GetResourceFailed);
    return stored->get();
}

Element* ResourceId::get_element() const {
    Style* object = get();
    // Returns null for resources that are styles, not elements.
    return object != nullptr && object->is_element() ? static_cast<Element*>(object) : nullptr;
}

void ContextId::destroy_resource(ResourceId id) const {
    ContextData& data = open_context_checked(*this, ContextError::DestroyResourceNoneOpen,
                                             ContextError::DestroyResourceDifferent);
    // The object is taken out of the table first; a missing id is fatal.
    std::optional<std::unique_ptr<Style>> removed = data.resources.remove(id.id);
    if (!removed) context_error(ContextError::DestroyResourceMissing);
    // Elements also leave the loose list so nothing keeps a pointer to the destroyed element;
    // teardown relies on this to empty that list.
    if (*removed && (*removed)->is_element()) std::erase(data.loose_elements, removed->get());
    // Destroyed here, while the context is still open, so its destructor can reach the context.
    removed.reset();
}

void ContextId::destroy_element(Element& element) const {
    // The root drops its link to the element before the element is destroyed.
    get_root_element()->forget_child(&element);
    destroy_resource(element.resource_id());
}

}  // namespace vexoui
