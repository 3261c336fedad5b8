/*
 * Keeps the registry of UI contexts and each thread's single open context. Opening a context locks
 * that context's own mutex and records it in thread-local state; closing unlocks it and clears
 * that state, and other operations check it through open_context_checked. The registry lock guards
 * the context table, the document map and the per-context focus and capture fields. create_context
 * registers a new engine document together with a root element for it.
 */
#include "vexoui/ui_context.hpp"

#include <mutex>

#include "open_context.hpp"
#include "ui_documents.hpp"

namespace vexoui {

namespace {

using thread_state::opened_context;
using thread_state::opened_context_id;

ContextData* find(ContextId context) { return find_context(context); }

// Raises the given error when the id does not resolve.
ContextData& resolve(ContextId context, ContextError error) {
    ContextData* data = find(context);
    if (data == nullptr) context_error(error);
    return *data;
}

}  // namespace

Registry& registry() {
    // Allocated once and never deleted, so the registry stays valid even while other statics are
    // destroyed.
    static Registry* const instance = new Registry;
    return *instance;
}

ContextData* find_context(ContextId context) {
    std::lock_guard lock(registry().lock);
    return registry().contexts.get(context.id);
}

void set_opened_context(ContextData* data, ContextId id) {
    opened_context = data;
    opened_context_id = id;
}

// Checks are in order: no open context at all raises none_open before a mismatched id raises
// different.
ContextData& open_context_checked(ContextId context, ContextError none_open, ContextError different) {
    if (opened_context == nullptr) context_error(none_open);
    if (opened_context_id != context) context_error(different);
    return *opened_context;
}

// A thread may hold only one context open at a time. Locking the context's mutex makes this call
// wait while another thread has the same context open.
void ContextId::open() const {
    if (opened_context != nullptr) context_error(ContextError::OpenWhileOpen);
    ContextData& data = resolve(*this, ContextError::OpenInvalid);
    data.lock.lock();
    opened_context = &data;
    opened_context_id = *this;
}

void ContextId::close() const {
    if (opened_context == nullptr) context_error(ContextError::CloseNoneOpen);
    if (opened_context_id != *this) context_error(ContextError::CloseDifferent);
    // Unlocks the mutex that open locked; the thread-local id check above ties the unlock to the
    // thread that opened it.
    opened_context->lock.unlock();
    opened_context = nullptr;
    opened_context_id = ContextId{};
}

// Returns true only when this call opened the context, so the caller knows whether it must close
// it. If a different context is open, open raises OpenWhileOpen.
bool ContextId::open_unless_open() const {
    if (opened_context != nullptr && opened_context_id == *this) return false;
    open();
    return true;
}

engine::Document* ContextId::get_document() const { return resolve(*this, ContextError::DocumentOfInvalid).document; }

Document* ContextId::get_root_element() const { return &resolve(*this, ContextError::DocumentOfInvalid).root; }

engine::Element* ContextId::get_autofocus_element() const {
    std::lock_guard lock(registry().lock);
    return resolve(*this, ContextError::GetAutofocusOfInvalid).autofocus_element;
}

void ContextId::set_autofocus_element(engine::Element* element) const {
    std::lock_guard lock(registry().lock);
    resolve(*this, ContextError::SetAutofocusOfInvalid).autofocus_element = element;
}

bool ContextId::captures_input() const {
    std::lock_guard lock(registry().lock);
    const ContextData* data = find(*this);
    return data != nullptr && data->captures_input;
}

bool ContextId::captures_mouse() const {
    std::lock_guard lock(registry().lock);
    const ContextData* data = find(*this);
    return data != nullptr && data->captures_mouse;
}

void ContextId::set_captures_input(bool captures) const {
    std::lock_guard lock(registry().lock);
    if (ContextData* data = find(*this)) data->captures_input = captures;
}

void ContextId::set_captures_mouse(bool captures) const {
    std::lock_guard lock(registry().lock);
    if (ContextData* data = find(*this)) data->captures_mouse = captures;
}

// The document is made before the registry lock is taken, since create_document takes the UI
// mutex.
ContextId create_context() {
    engine::Document* document = create_document();
    ContextId context;
    {
        std::lock_guard lock(registry().lock);
        context.id = registry().contexts.insert(document);
        if (context.is_none()) context_error(ContextError::Internal);
        ContextData& data = *registry().contexts.get(context.id);
        const ResourceId root_id{data.resources.insert()};
        data.root.set_resource_id(root_id);
        // Resolving the root's id yields an element wrapping the same engine document.
        *data.resources.get(root_id.id) = std::make_unique<Element>(root_id, document);
        registry().documents[document] = context;
    }
    context.open();
    context.close();
    return context;
}

// Returns the context it closed, or none, so the caller can reopen it afterwards as the mod
// overwrite callback does.
ContextId close_current_context_if_open() {
    const ContextId open = opened_context_id;
    if (opened_context != nullptr) open.close();
    return open;
}

ContextId pause_current_context() {
    if (opened_context == nullptr) return {};
    const ContextId paused = opened_context_id;
    // The pause count rises before the close and falls only in resume_context, marking the context
    // as paused in between.
    ++opened_context->pauses;
    paused.close();
    return paused;
}

void resume_context(ContextId paused) {
    if (paused.is_none()) return;
    paused.open();
    // open has just set opened_context to the resumed context, so this decrement applies to it.
    --opened_context->pauses;
}

ContextId get_current_context() {
    // Tests the thread-local id rather than the pointer; both are set and cleared together.
    if (opened_context_id.is_none()) context_error(ContextError::CurrentNoneOpen);
    return opened_context_id;
}

ContextId get_context_of_document(const engine::Document* document) {
    std::lock_guard lock(registry().lock);
    const auto found = registry().documents.find(document);
    return found != registry().documents.end() ? found->second : ContextId{};
}

}  // namespace vexoui
