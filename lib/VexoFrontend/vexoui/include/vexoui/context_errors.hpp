#pragma once
// Misuse of UI contexts is never returned to the caller: it ends the program with a numbered error.

namespace vexoui {

enum class ContextError {
    OpenWhileOpen = 0,
    OpenInvalid = 1,
    CloseNoneOpen = 2,
    CloseDifferent = 3,
    DestroyInvalidElement = 4,
    CurrentNoneOpen = 5,
    CreateResourceNoneOpen = 6,
    CreateResourceDifferent = 7,
    UpdateNoneOpen = 8,
    UpdateDifferent = 9,
    SetTextNoneOpen = 10,
    SetTextDifferent = 11,
    GetResourceNoneOpen = 12,
    GetResourceFailed = 13,
    DestroyResourceNoneOpen = 14,
    DestroyResourceDifferent = 15,
    DestroyResourceMissing = 16,
    DocumentOfInvalid = 17,
    GetAutofocusOfInvalid = 18,
    SetAutofocusOfInvalid = 19,
    Internal = 20,
};

// The error's text, without the prefix and full stop.
const char* context_error_text(int code);

// Shows "Fatal error in mod - <text>." in the error box and on the console, then exits with status 1.
[[noreturn]] void context_error(ContextError error);
[[noreturn]] void context_error(int code);

}  // namespace vexoui
