/*
 * Writes errors to stderr and also passes them to the show_message callback when the host gives
 * one; fatal_exit logs the call site and status, then ends the process through the platform.
 */
#include "ostrel/errors.hpp"

#include <cstdio>

#include "ostrel/callbacks.hpp"
#include "platform/process.hpp"

namespace ostrel {

void show_error(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (auto show = error_callbacks().show_message) show(text.c_str());
}

void fatal_exit(const char* file, int line, const char* function, int status) {
    std::fprintf(stderr, "Exiting with exit status '%i'. Function %s, at file %s:%i\n", status, function, file, line);
    platform::exit_now(status);
}

}  // namespace ostrel
