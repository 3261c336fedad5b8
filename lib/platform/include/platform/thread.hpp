#pragma once
// Thread naming. The host shows at most 15 bytes of a thread's name; the full name is
// kept for our own use.

#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t host_thread_name_limit = 15;

// Names the calling thread: the host sees the name cut to its limit (on a character
// boundary for UTF-8), current_thread_name() returns it whole.
void set_current_thread_name(std::string_view name);
std::string current_thread_name();

// The part of `name` the host can show: at most host_thread_name_limit bytes, never
// ending inside a UTF-8 sequence.
std::string host_thread_name(std::string_view name);

}  // namespace platform
