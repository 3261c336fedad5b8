/*
 * Flushes both the C++ and the C output streams, then ends the process at once without running
 * exit handlers.
 */
#include "platform/process.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace platform {

void exit_now(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace platform
