#pragma once
// The one way the program shows an error to the user.

#include <string>

namespace vexoui {

// Shows an error message box titled with the program name (no parent window), then
// prints "[ERROR] <message>" and a line break to stdout. Usable from any thread.
void show_error_box(const std::string& message);
// The same for the runtime's error callback record.
void show_error_text(const char* message);

}  // namespace vexoui
