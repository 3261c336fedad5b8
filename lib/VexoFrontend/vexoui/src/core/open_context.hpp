#pragma once
// The calling thread's open context, for the operations that act on it.

#include "context_data.hpp"
#include "vexoui/context_errors.hpp"

namespace vexoui {

namespace thread_state {
inline thread_local ContextId opened_context_id;
inline thread_local ContextData* opened_context = nullptr;
}  // namespace thread_state

// Null when the thread has no context open. Inline: every resource lookup starts here.
inline ContextData* opened_context_data() { return thread_state::opened_context; }
void set_opened_context(ContextData* data, ContextId id);

// The open context's record when it is this context: error none_open when the thread has no
// context open, error different when it has another one open.
ContextData& open_context_checked(ContextId context, ContextError none_open, ContextError different);

// Closes the thread's open context for a wait on another lock, or for work in other contexts, still
// as this thread's: teardown leaves it alone until resume_context opens it again. The context, or
// none when none was open.
ContextId pause_current_context();
void resume_context(ContextId paused);

// The record of a context, under the registry lock; null when the id does not resolve.
ContextData* find_context(ContextId context);

void forget_loose_element(ContextId context, const Element& element);

}  // namespace vexoui
