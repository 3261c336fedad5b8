#pragma once
// A stand-in for zenity in a folder of its own, to be put first in PATH: it writes its
// arguments, one a line, and then its pid to files beside itself, and waits as an open
// dialog does until it is ended.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/types.h>

namespace port_test {

inline std::filesystem::path write_dialog_stand_in(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const auto script = folder / "zenity";
    std::ofstream(script) << "#!/bin/sh\n"
                             "here=$(dirname \"$0\")\n"
                             "printf '%s\\n' \"$@\" > \"$here/arguments\"\n"
                             "echo $$ > \"$here/pid.part\" && mv \"$here/pid.part\" \"$here/pid\"\n"
                             "exec sleep 120\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return folder;
}

// The pid the stand-in wrote once it started; 0 when none came within five minutes (the program
// sets its renderer up on a CPU device first).
inline pid_t wait_for_dialog(const std::filesystem::path& folder) {
    for (int tries = 0; tries < 15000; ++tries) {
        pid_t pid = 0;
        if (std::ifstream(folder / "pid") >> pid) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// True when the process is gone or a zombie within 10 s.
inline bool process_ends(pid_t pid) {
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pid_field, name, state;
        if (!(stat >> pid_field >> name >> state) || state == "Z") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace port_test
