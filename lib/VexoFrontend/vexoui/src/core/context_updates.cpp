// The open context's queued work: element updates and text changes, delivered once per UI frame,
// and the search for the element that has keyboard focus.

#include "open_context.hpp"
#include "vexoui/element.hpp"
#include "vexoui/engine/context.hpp"

namespace vexoui {

namespace {

// Returns the open context's resource for this id only when the slot exists, holds an object and
// that object reports itself as an element. An unknown id, an empty slot or a style that is not an
// element all give null, so callers can dispatch or set text without further checks.
Element* stored_element(ContextData& data, std::uint32_t id) {
    std::unique_ptr<Style>* stored = data.resources.get(id);
    if (stored == nullptr || *stored == nullptr || !(*stored)->is_element()) return nullptr;
    return static_cast<Element*>(stored->get());
}

}  // namespace

void ContextId::queue_element_update(ResourceId id) const {
    ContextData& data = open_context_checked(*this, ContextError::UpdateNoneOpen, ContextError::UpdateDifferent);
    // An id passes when the resource table resolves it or when it is the root's id; any other id
    // raises UpdateDifferent. Pending updates form a set, so queuing one id twice before the next
    // process_updates dispatches once.
    if (!data.resources.resolves(id.id) && id != data.root.resource_id()) context_error(ContextError::UpdateDifferent);
    data.pending_updates.insert(id.id);
}

void ContextId::queue_set_text(const Element& element, std::string text) const {
    ContextData& data = open_context_checked(*this, ContextError::SetTextNoneOpen, ContextError::SetTextDifferent);
    // Text changes stay in call order, so two changes to one element in a frame both apply and the
    // later one wins.
    data.pending_texts.push_back({std::move(text), element.resource_id()});
}

void ContextId::process_updates() const {
    ContextData& data = open_context_checked(*this, ContextError::Internal, ContextError::Internal);
    // The set is moved out and cleared before any dispatch. Updates that handlers queue while
    // running then land in the fresh set and wait for the next call, instead of changing the set
    // being iterated.
    const std::unordered_set<std::uint32_t> updates = std::move(data.pending_updates);
    data.pending_updates.clear();
    const Event update = make_update_event();
    for (const std::uint32_t id : updates) {
        if (ResourceId{id} == data.root.resource_id()) {
            data.root.dispatch_event(update);
            continue;
        }
        // Ids whose top two bits are not 01 are skipped without a lookup.
        if ((id >> 30) != 1) continue;
        if (Element* element = stored_element(data, id)) element->dispatch_event(update);
    }
    // Texts are applied only after every queued update has been dispatched, with the same
    // move-then-clear swap.
    const std::vector<PendingText> texts = std::move(data.pending_texts);
    data.pending_texts.clear();
    for (const PendingText& text : texts)
        if (Element* element = stored_element(data, text.target.id)) element->rml_element()->set_inner_rml(text.text);
}

Element* ContextId::get_focused_element() const {
    ContextData& data = open_context_checked(*this, ContextError::CreateResourceNoneOpen,
                                             ContextError::CreateResourceDifferent);
    engine::Document* document = get_document();
    if (document == nullptr) return nullptr;
    const engine::Element* focused = document->context().focus_element();
    // Matching below is by id string, so a focused element without an id can never be found and
    // gives null.
    if (focused == nullptr || focused->id().empty()) return nullptr;
    Element* found = nullptr;
    // Linear scan over every resource; when several elements share the focused id, the first one
    // visited wins.
    data.resources.for_each([&](std::uint32_t, std::unique_ptr<Style>& object) {
        if (found == nullptr && object && object->is_element() &&
            static_cast<Element&>(*object).get_id() == focused->id())
            found = static_cast<Element*>(object.get());
    });
    return found;
}

}  // namespace vexoui

