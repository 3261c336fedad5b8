#pragma once
// Running another program: an argument list handed to the program as it is, never to a
// shell, so no argument can change what is run.

#include <string>
#include <vector>

namespace platform {

struct SubprocessResult {
    bool started = false;    // false when the program could not be run
    int exit_status = -1;    // the status it exited with; -1 when it was ended by a signal
    std::string output;      // everything it wrote to its standard output
};

// Runs arguments[0] (searched in PATH when it has no slash) with the whole list as its
// argv, standard input from /dev/null, standard error shared with ours, and waits for it.
SubprocessResult run_subprocess(const std::vector<std::string>& arguments);

}  // namespace platform
