#pragma once
// The calling thread's open context, for the operations that act on it.

#include "context_data.hpp"
#include "vexoui/context_errors.hpp"

namespace vexoui {

// Null when the thread has no context open.
ContextData* opened_context_data();
void set_opened_context(ContextData* data, ContextId id);

// The open context's record when it is this context: error none_open when the thread has no
// context open, error different when it has another one open.
ContextData& open_context_checked(ContextId context, ContextError none_open, ContextError different);

// The record of a context, under the registry lock; null when the id does not resolve.
ContextData* find_context(ContextId context);

void forget_loose_element(ContextId context, const Element& element);

}  // namespace vexoui
