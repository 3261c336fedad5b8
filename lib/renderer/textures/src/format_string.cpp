#include "lumora/textures/format_string.hpp"

#include <cstdarg>
#include <cstdio>

namespace Lumora {

std::string formatString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measured;
    va_copy(measured, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    std::string text;
    if (length > 0) {
        // The string keeps one more byte for the terminating NUL that vsnprintf writes.
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    }
    va_end(arguments);
    return text;
}

}  // namespace Lumora
