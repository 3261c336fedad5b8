/*
 * Parses versions of the form "major.minor.patch" with an optional suffix starting with '-' or
 * '+', and formats them back. It also keeps one process-wide project version behind a mutex for
 * set_project_version and get_project_version.
 */
#include "vexo/version.hpp"

#include <cstddef>
#include <mutex>

namespace vexo {

namespace {

constexpr std::int32_t max_component = 65535;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the run of digits at the start of `text`: at least one, at most 65535 in value.
// Returns how many characters it read, 0 on failure.
std::size_t read_component(std::string_view text, std::int32_t& value) {
    std::size_t length = 0;
    std::int32_t result = 0;
    while (length < text.size() && is_digit(text[length])) {
        result = result * 10 + (text[length] - '0');
        // The check runs after each digit, so "70000" fails at its fifth digit. Leading zeros are
        // accepted: "007" reads as 7.
        if (result > max_component) return 0;
        ++length;
    }
    value = result;
    return length;
}

// A component that must fill the whole of `text`.
bool read_whole_component(std::string_view text, std::int32_t& value) {
    // "1a" fails because only one of its two characters is a digit.
    return !text.empty() && read_component(text, value) == text.size();
}

}  // namespace

bool Version::parse(std::string_view text, Version& out) {
    const std::size_t first_dot = text.find('.');
    if (first_dot == std::string_view::npos) return false;
    const std::size_t second_dot = text.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos || second_dot + 1 == text.size()) return false;

    std::int32_t major = 0, minor = 0, patch = 0;
    if (!read_whole_component(text.substr(0, first_dot), major)) return false;
    if (!read_whole_component(text.substr(first_dot + 1, second_dot - first_dot - 1), minor)) return false;

    const std::string_view rest = text.substr(second_dot + 1);
    const std::size_t patch_length = read_component(rest, patch);
    if (patch_length == 0) return false;
    const std::string_view suffix = rest.substr(patch_length);
    if (!suffix.empty() && suffix.front() != '-' && suffix.front() != '+') return false;

    out.major = major;
    out.minor = minor;
    out.patch = patch;
    out.suffix = std::string(suffix);
    return true;
}

std::string Version::to_string() const {
    // Leading zeros do not survive a round trip: "01.2.3" formats as "1.2.3".
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + suffix;
}

}  // namespace vexo

namespace vexo {

namespace {
std::mutex project_version_mutex;
// Holds a default Version until set_project_version runs, which start_runtime does first.
Version project_version;
}  // namespace

void set_project_version(const Version& version) {
    std::lock_guard lock(project_version_mutex);
    project_version = version;
}

Version get_project_version() {
    std::lock_guard lock(project_version_mutex);
    return project_version;
}

}  // namespace vexo
