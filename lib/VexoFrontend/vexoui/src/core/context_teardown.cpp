// Tearing down every context at UI shutdown.

#include "open_context.hpp"
#include "vexoui/element.hpp"
#include "vexoui/shown_contexts.hpp"

namespace vexoui {

namespace {

// Runs with the context open, so element destructors can reach it.
void destroy_contents(ContextId context, ContextData& data) {
    data.root.clear_children();
    while (!data.loose_elements.empty()) {
        Element* loose = data.loose_elements.front();
        context.destroy_element(*loose);
    }
    // What is left (elements with no parent, under a text-accepting parent, or under an element
    // that was itself left) goes now too, newest first so that children go before their parents.
    std::vector<ResourceId> left;
    const ResourceId root_id = data.root.resource_id();
    data.resources.for_each([&](std::uint32_t, std::unique_ptr<Style>& object) {
        if (object && object->is_element() && object->resource_id() != root_id) left.push_back(object->resource_id());
    });
    for (auto it = left.rbegin(); it != left.rend(); ++it) {
        const ResourceId id = *it;
        Element* element = data.resources.resolves(id.id) ? id.get_element() : nullptr;
        if (element == nullptr) continue;
        if (Element* parent = element->parent()) parent->remove_child(id, false);
        context.destroy_element(*element);
    }
}

}  // namespace

void destroy_all_contexts() {
    hide_all_contexts();
    Registry& contexts = registry();
    std::lock_guard lock(contexts.lock);
    std::vector<ContextId> live;
    contexts.contexts.for_each([&](std::uint32_t id, ContextData&) { live.push_back(ContextId{id}); });
    for (const ContextId context : live) {
        ContextData& data = *contexts.contexts.get(context.id);
        data.lock.lock();
        set_opened_context(&data, context);
        destroy_contents(context, data);
        set_opened_context(nullptr, ContextId{});
        data.lock.unlock();
    }
    contexts.contexts.clear();
    contexts.documents.clear();
}

}  // namespace vexoui
