#pragma once
// Dotted version numbers of the program and of mods: major.minor.patch, each 0-65535,
// with an optional suffix that starts with '-' or '+'.

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

struct Version {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    std::string suffix;  // empty, or starting with '-' or '+'

    // Reads "major.minor.patch[suffix]". On failure returns false and leaves `out` as it was.
    static bool parse(std::string_view text, Version& out);

    // "major.minor.patch" in decimal, then the suffix as stored.
    std::string to_string() const;
};

}  // namespace vexo

namespace vexo {

// The program's own version, stored once at runtime start.
void set_project_version(const Version& version);
Version get_project_version();

}  // namespace vexo
