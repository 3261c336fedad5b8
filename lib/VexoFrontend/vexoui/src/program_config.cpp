/*
 * Holds the program's name and ID as process-wide strings and builds file locations from them. An
 * empty string means "not set", so each getter throws until its setter has been called with a
 * non-empty value. app_data_folder returns the working directory when a portable.txt file is
 * present there; otherwise it returns the platform's local app data folder joined with the program
 * ID.
 */
#include "vexoui/program_config.hpp"

#include <stdexcept>

#include "platform/paths.hpp"

namespace vexoui::programconfig {

namespace {

// Empty until set_program_name runs; the getter treats empty as unset.
std::string program_name;
std::string program_id;

}  // namespace

// Setting an empty name puts it back into the unset state, and the getter throws again.
void set_program_name(const std::string& name) { program_name = name; }
void set_program_id(const std::string& id) { program_id = id; }

const std::string& get_program_name() {
    if (program_name.empty()) {
        throw std::runtime_error("Program name has not been set. Run vexoui::programconfig::set_program_name(...) first.");
    }
    return program_name;
}

const std::string& get_program_id() {
    if (program_id.empty()) {
        throw std::runtime_error("Program ID has not been set. Run vexoui::programconfig::set_program_id(...) first.");
    }
    return program_id;
}

}  // namespace vexoui::programconfig

namespace vexoui {

// Without portable mode, this calls get_program_id, so it throws if the ID was never set.
std::filesystem::path app_data_folder() {
    // The throwing form: absence answers false, any other failure is an error.
    if (std::filesystem::exists("portable.txt")) return std::filesystem::current_path();
    const std::filesystem::path local = platform::local_app_data_folder();
    // An empty platform folder yields an empty path instead of a bare program ID, which would be
    // relative.
    if (local.empty()) return {};
    return local / programconfig::get_program_id();
}

// Relative to the working directory: asset_path("a.png") gives assets/a.png.
std::filesystem::path asset_path(const std::string& file_name) { return std::filesystem::path("assets") / file_name; }

}  // namespace vexoui
