#pragma once
// The two error paths shared by the whole program.

#include <string>

namespace ostrel {

// Prints the text and a newline to stderr, then shows it through the error callback
// when one is registered.
void show_error(const std::string& text);

// Prints "Exiting with exit status '<status>'. Function <function>, at file <file>:<line>"
// to stderr and ends the process at once (output flushed, no destructors, no joins).
[[noreturn]] void fatal_exit(const char* file, int line, const char* function, int status);

}  // namespace ostrel
