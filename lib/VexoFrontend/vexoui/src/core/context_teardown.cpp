// Tearing down every context at UI shutdown.

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "open_context.hpp"
#include "vexoui/element.hpp"
#include "vexoui/shown_contexts.hpp"

namespace vexoui {

namespace {

// How long teardown waits for a thread that has a context open. A game thread that keeps one
// open past it (blocked, or never closing it) must not keep the program from quitting.
constexpr auto held_context_wait = std::chrono::seconds(1);
constexpr auto paused_context_poll = std::chrono::milliseconds(1);

// Takes the context's lock once no thread has it open, nor closed only while it waits for another
// lock (its thread opens it again afterwards and must find it whole); false when that does not
// happen within held_context_wait.
bool take_released(ContextData& data) {
    const auto deadline = std::chrono::steady_clock::now() + held_context_wait;
    while (data.lock.try_lock_until(deadline)) {
        if (data.pauses == 0) return true;
        data.lock.unlock();
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(paused_context_poll);
    }
    return false;
}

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
    std::vector<ContextId> live;
    {
        std::lock_guard lock(contexts.lock);
        contexts.contexts.for_each([&](std::uint32_t id, ContextData&) { live.push_back(ContextId{id}); });
    }
    // Each context's lock is taken before the registry's, as everywhere. A context still held
    // (or paused) by another thread after the wait is left whole, so that its thread keeps valid data.
    bool every_context_taken = true;
    for (const ContextId context : live) {
        ContextData* data = nullptr;
        {
            std::lock_guard lock(contexts.lock);
            data = contexts.contexts.get(context.id);
        }
        if (data == nullptr) continue;
        if (!take_released(*data)) {
            std::fprintf(stderr, "UI context %u is held by another thread; left in place at shutdown\n", context.id);
            every_context_taken = false;
            continue;
        }
        std::lock_guard lock(contexts.lock);
        set_opened_context(data, context);
        destroy_contents(context, *data);
        set_opened_context(nullptr, ContextId{});
        data->lock.unlock();
    }
    if (!every_context_taken) return;
    std::lock_guard lock(contexts.lock);
    contexts.contexts.clear();
    contexts.documents.clear();
}

}  // namespace vexoui
