/*
 * Checks that a name can be used as one path component without leaving its folder.
 */
#include "vexo/file_names.hpp"

namespace vexo {

namespace {

bool is_allowed_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

bool is_safe_file_component(std::string_view name) {
    // "." and ".." are rejected because they name the current and parent folders. For example,
    // "save_1.bin" passes, while "a/b" and "" fail.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (!is_allowed_character(c)) return false;
    }
    return true;
}

}  // namespace vexo
