#pragma once
// Runs code that ends the process (traps, fatal exits) in a forked child and reports how
// it ended and what it wrote to each stream.

#include <functional>
#include <string>

namespace testkit {

struct ChildResult {
    bool exited = false;   // ended through exit (else killed by a signal)
    int exit_status = -1;  // valid when exited
    int signal = 0;        // valid when not exited
    std::string out;       // everything written to stdout
    std::string err;       // everything written to stderr
};

// A body that returns ends the child with status 0; one that throws ends it with SIGABRT. Test assertions inside the body are
// not seen by the parent: check the result instead.
ChildResult run_in_child(const std::function<void()>& body);

}  // namespace testkit
