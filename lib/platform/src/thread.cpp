#include "platform/thread.hpp"

#include <pthread.h>

namespace platform {

namespace {
thread_local std::string full_thread_name;
}

std::string host_thread_name(std::string_view name) {
    std::size_t length = name.size() < host_thread_name_limit ? name.size() : host_thread_name_limit;
    if (length < name.size()) {
        // Step back over continuation bytes so the cut falls on a character boundary.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    }
    return std::string(name.substr(0, length));
}

void set_current_thread_name(std::string_view name) {
    full_thread_name = std::string(name);
    pthread_setname_np(pthread_self(), host_thread_name(name).c_str());
}

std::string current_thread_name() {
    return full_thread_name;
}

}  // namespace platform
