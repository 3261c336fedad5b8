/*
 * Maps context error codes to messages and stops the program on a fatal context error. A code is
 * used directly as an index into kTexts, so the message order must match the ContextError values.
 * context_error shows the message in an error box, then calls ostrel::fatal_exit.
 */
#include "vexoui/context_errors.hpp"

#include <array>
#include <string>

#include "ostrel/errors.hpp"
#include "vexoui/error_box.hpp"

namespace vexoui {

namespace {

// Indexed by the ContextError value cast to int, so adding or reordering entries must follow the
// enum.
constexpr std::array<const char*, 21> kTexts = {
    "Attempted to open a UI context without closing another UI context",
    "Attempted to open an invalid UI context",
    "Attempted to close a UI context without one being open",
    "Attempted to close a different UI context than the one that's open",
    "Attempted to destroy an invalid UI element",
    "Attempted to get the current UI context with no UI context open",
    "Attempted to create a UI resource with no open UI context",
    "Attempted to create a UI resource in a different UI context than the one that's open",
    "Attempted to update a UI element with no open UI context",
    "Attempted to update a UI element in a different UI context than the one that's open",
    "Attempted to set the text of a UI element with no open UI context",
    "Attempted to set the text of a UI element in a different UI context than the one that's open",
    "Attempted to get a UI resource with no open UI context",
    "Failed to get a UI resource from the current open UI context",
    "Attempted to destroy a UI resource with no open UI context",
    "Attempted to destroy a UI resource in a different UI context than the one that's open",
    "Attempted to destroy a UI resource that doesn't exist in the current context",
    "Attempted to get the document of an invalid UI context",
    "Attempted to get the autofocus element of an invalid UI context",
    "Attempted to set the autofocus element of an invalid UI context",
    "Internal error in UI context",
};

}  // namespace

const char* context_error_text(int code) {
    // Negative codes and codes past the 21 entries get a generic message instead of reading out of
    // bounds.
    if (code < 0 || code >= static_cast<int>(kTexts.size())) return "Unknown UI context error";
    return kTexts[static_cast<std::size_t>(code)];
}

void context_error(int code) {
    // For example, code 1 shows "Fatal error in mod - Attempted to open an invalid UI context."
    show_error_box(std::string("Fatal error in mod - ") + context_error_text(code) + ".");
    ostrel::fatal_exit("vexoui/src/core/ui_context", 176, "context_error", 1);
}

void context_error(ContextError error) { context_error(static_cast<int>(error)); }

}  // namespace vexoui
