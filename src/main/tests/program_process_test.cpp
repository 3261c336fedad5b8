// The waits on a program started as a user starts it (program_process.hpp) follow its
// progress, not the clock: a slow program that keeps writing is waited for past the stall
// period, a quiet one is given up on after it, one that writes on without what is awaited
// after the budget of lines, and one that ends at once; the failure message says which, and
// shows the program's last lines.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "program_process.hpp"
#include "temp_folder.hpp"

namespace {

struct WaitCase {
    const char* name;
    const char* script;  // for /bin/sh -c
    bool found;
    const char* message;  // in the failure message when not found
};

TEST(ProgramProcess, WaitsFollowTheProgramsProgressAndSayWhyTheyGaveUp) {
    const port_test::ProgressLimits limits{std::chrono::seconds(3), 200};
    const WaitCase cases[] = {
        {"writes slowly for longer than the stall period",
         "for i in $(seq 1 24); do echo step $i; sleep 0.25; done; "
         "echo ready; exec sleep 60",
         true, ""},
        {"goes quiet", "echo started; exec sleep 60", false, "made no progress for 3 s"},
        {"writes on without it", "while :; do echo frame; done", false, "lines without it"},
        {"ends", "echo bye", false, "the program ended"},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        port_test::TempFolder folder("program_process");
        port_test::Program program("/bin/sh", folder.path(), folder.path(), {"-c", c.script});
        program.limit_progress(limits);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(program.wait_for("ready\n"), c.found) << program.err();
        if (c.found) continue;
        const std::string message = program.missed("ready\n");
        EXPECT_NE(message.find("for \"ready\n\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // The program's last line closes the message.
        const std::string& err = program.err();
        const std::string last_line = err.substr(err.rfind('\n', err.size() - 2) + 1);
        EXPECT_TRUE(message.ends_with(last_line)) << message;
        if (std::string(c.message).starts_with("made no progress")) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, limits.stall);
        }
    }
}

}  // namespace
