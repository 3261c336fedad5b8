#pragma once
// Running another program: an argument list handed to the program as it is, never to a
// shell, so no argument can change what is run.

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct SubprocessResult {
    bool started = false;    // false when the program could not be run
    int exit_status = -1;    // the status it exited with; -1 when it was ended by a signal
    bool stopped = false;    // it was ended because the caller asked (see run_subprocess)
    std::string output;      // everything it wrote to its standard output
};

// Runs arguments[0] (searched in PATH when it has no slash) with the whole list as its
// argv, standard input from /dev/null, standard error shared with ours, and waits for it.
// The program never outlives this process: it is killed when the calling thread ends
// (so call this from a thread that waits for it, as this function does).
//
// While it runs, `stop_requested` (when given) is asked about every 50 ms; once it answers
// true the program gets SIGTERM, and SIGKILL a second later if it is still there.
SubprocessResult run_subprocess(const std::vector<std::string>& arguments,
                                const std::function<bool()>& stop_requested = {});

}  // namespace platform
