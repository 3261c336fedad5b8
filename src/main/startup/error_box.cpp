#include "error_box.hpp"

#include <cstdio>
#include <string>

#include "platform/subprocess.hpp"
#include "program_identity.hpp"
#include "vexo/lifecycle.hpp"
#include "vexoui/error_box.hpp"

namespace varkon {

void show_error_box(const char* message) {
    const std::string text = message != nullptr ? message : "";
    // The "--option=value" form, so that a message starting with '-' stays the message.
    const platform::SubprocessResult dialog = platform::run_subprocess(
        {"zenity", "--error", "--no-markup", std::string("--title=") + program_name, "--text=" + text},
        vexo::exit_requested);
    if (!dialog.started) {
        vexoui::show_error_box(text);
        return;
    }
    std::printf("[ERROR] %s\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace varkon
