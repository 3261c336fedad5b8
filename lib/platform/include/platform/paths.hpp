#pragma once
// Well-known folders of the host.

#include <filesystem>

namespace platform {

// The user's folder for application data: $XDG_DATA_HOME when it is set to an absolute
// path, else $HOME/.local/share. Empty when neither can be found.
std::filesystem::path local_app_data_folder();

// The running executable's own path (empty when the host cannot tell).
std::filesystem::path executable_path();

}  // namespace platform
