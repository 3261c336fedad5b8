#pragma once
// Message texts from a printf-style format, whole however long they are.

#include <string>

namespace Lumora {

// An empty string when the format produces nothing or cannot be formatted.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Lumora
