/*
 * Reads and writes the mod list JSON file: the user-enabled ids, the mod order and the latest game
 * mode. Reading falls back to a backup copy when the main file yields no JSON value. Writing goes
 * to a temporary file, which finalize_temp_file checks by parsing it back before it takes the real
 * file's place.
 */
#include "vexo/mods/mod_list_file.hpp"

#include <fstream>

#include <nlohmann/json.hpp>

#include "vexo/json_stream.hpp"
#include "vexo/safe_file.hpp"

namespace vexo::mods {

using nlohmann::json;

// All or nothing: any non-string element empties `out` and returns false.
bool get_json_string_array(const json& value, std::vector<std::string>& out) {
    out.clear();
    if (!value.is_array()) return false;
    for (const json& element : value) {
        if (!element.is_string()) {
            out.clear();
            return false;
        }
        out.push_back(element.get<std::string>());
    }
    return true;
}

bool read_mod_list_config(const std::filesystem::path& path, std::string& latest_game_mode,
                          std::unordered_set<std::string>& enabled, std::vector<std::string>& order) {
    json document = read_first_json_value(std::ifstream(path));
    if (document.is_discarded()) document = read_first_json_value(open_backup_for_reading(path));
    if (document.is_discarded()) return false;
    // A parsable document that is not an object counts as success with nothing read.
    if (!document.is_object()) return true;

    std::vector<std::string> strings;
    if (const auto member = document.find("enabled_mods"); member != document.end()) {
        // The ids are merged into the caller's set rather than replacing it. An invalid array
        // leaves the set as it was.
        if (get_json_string_array(*member, strings)) enabled.insert(strings.begin(), strings.end());
    }
    if (const auto member = document.find("mod_order"); member != document.end()) {
        // The helper empties `strings` on failure, so a malformed mod_order replaces `order` with
        // an empty list.
        get_json_string_array(*member, strings);
        order = strings;
    }
    if (const auto member = document.find("latest_game_mode"); member != document.end()) {
        // A non-string value clears the game mode to empty.
        latest_game_mode = member->is_string() ? member->get<std::string>() : std::string();
    }
    return true;
}

bool write_mod_list_config(const std::filesystem::path& path, const std::string& latest_game_mode,
                           const std::unordered_set<std::string>& enabled, const std::vector<std::string>& order) {
    const json document = {
        {"enabled_mods", enabled},
        {"mod_order", order},
        {"latest_game_mode", latest_game_mode},
    };
    std::ofstream stream = open_temp_for_writing(path);
    if (!stream.is_open()) return false;
    // Indents by 4 spaces. The replace handler substitutes invalid UTF-8 instead of throwing.
    stream << document.dump(4, ' ', false, json::error_handler_t::replace);
    // The temporary file is accepted only if it parses back as a JSON value.
    const FileCheck reads_as_good = [](const std::filesystem::path& file) {
        return !read_first_json_value(std::ifstream(file)).is_discarded();
    };
    return finalize_temp_file(path, stream, reads_as_good);
}

}  // namespace vexo::mods
