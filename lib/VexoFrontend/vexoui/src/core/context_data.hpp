#pragma once
// The record of one UI context, stored in place in the registry, and the registry itself.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vexoui/document.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/slot_table.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

struct PendingText {
    std::string text;
    ResourceId target;
};

// Destroyed in reverse field order: the queues, the root (which closes the engine document), then
// whatever is left in resources.
struct ContextData {
    explicit ContextData(engine::Document* document) : document(document), root(ResourceId{0}, document) {}

    // Held by the thread that has the context open; timed, so teardown can give up on it.
    std::timed_mutex lock;
    // Waits for which the thread that has the context open has closed it, meaning to open it again
    // (pause_current_context): the context stays that thread's. Changed and read under `lock`.
    int pauses = 0;
    SlotTable<std::unique_ptr<Style>> resources;
    engine::Document* document;
    Document root;
    engine::Element* autofocus_element = nullptr;
    // Elements under a parent that never destroys its children; forgotten when destroyed or moved.
    std::vector<Element*> loose_elements;
    std::unordered_set<std::uint32_t> pending_updates;
    std::vector<PendingText> pending_texts;
    bool captures_input = true;
    bool captures_mouse = true;
};

struct Registry {
    std::recursive_mutex lock;
    SlotTable<ContextData> contexts;
    std::unordered_map<const engine::Document*, ContextId> documents;
};

// Made on first use and never destroyed, so contexts outlive every static that might still use them.
Registry& registry();

}  // namespace vexoui
