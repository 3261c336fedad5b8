/*
 * Parses a mod manifest from JSON bytes into a ModManifest, one field at a time in a fixed order,
 * and parses dependency strings of the form id or id:version. parse_manifest runs a list of steps,
 * each calling one ManifestReader method. The first step that does not return Good ends the parse,
 * and the reader has already stored the offending key or text in the caller's error_param. Fields
 * read by earlier steps stay written into the manifest.
 */
#include "vexo/mods/manifest.hpp"

#include <functional>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "vexo/mods/config_schema.hpp"

namespace vexo::mods {

namespace {

using nlohmann::json;

// One field read from the manifest object; each reader leaves the output alone when the
// key is absent and optional.
class ManifestReader {
public:
    // Holds references only, so the JSON root and the error string must outlive the reader.
    ManifestReader(const json& root, std::string& error_param) : root_(root), error_param_(error_param) {}

    ModOpenError string(const char* key, bool required, std::string& out) {
        const auto member = root_.find(key);
        // A missing required key reports the key as the error param. A missing optional key
        // returns Good and leaves out unchanged.
        if (member == root_.end()) return required ? fail(ModOpenError::ManifestFieldMissing, key) : ModOpenError::Good;
        if (!member->is_string()) return fail(ModOpenError::ManifestFieldTypeIncorrect, key);
        out = member->get<std::string>();
        return ModOpenError::Good;
    }

    // The whole array must hold strings; one non-string element, as in ["a", 1], fails the field.
    ModOpenError strings(const char* key, bool required, std::vector<std::string>& out) {
        const auto member = root_.find(key);
        if (member == root_.end()) return required ? fail(ModOpenError::ManifestFieldMissing, key) : ModOpenError::Good;
        if (!is_string_array(*member)) return fail(ModOpenError::ManifestFieldTypeIncorrect, key);
        out = member->get<std::vector<std::string>>();
        return ModOpenError::Good;
    }

    ModOpenError boolean(const char* key, bool& out) {
        const auto member = root_.find(key);
        if (member == root_.end()) return ModOpenError::Good;
        if (!member->is_boolean()) return fail(ModOpenError::ManifestFieldTypeIncorrect, key);
        out = member->get<bool>();
        return ModOpenError::Good;
    }

    // Versions are always required. A parse failure reports the text rather than the key, so "1.x"
    // becomes the param.
    ModOpenError version(const char* key, ModOpenError invalid, Version& out) {
        std::string text;
        if (const ModOpenError error = string(key, true, text); error != ModOpenError::Good) return error;
        if (!Version::parse(text, out)) return fail(invalid, text);
        return ModOpenError::Good;
    }

    // Regular and optional dependencies are appended to one vector. Because try_emplace does not
    // overwrite, dependencies_by_id keeps the index of the first entry for a repeated id.
    ModOpenError dependencies(const char* key, bool optional, ModManifest& manifest) {
        std::vector<std::string> texts;
        if (const ModOpenError error = strings(key, false, texts); error != ModOpenError::Good) return error;
        for (const std::string& text : texts) {
            Dependency dependency;
            if (!parse_dependency(text, dependency)) return fail(ModOpenError::DependencyStringInvalid, text);
            dependency.optional = optional;
            manifest.dependencies_by_id.try_emplace(dependency.mod_id, manifest.dependencies.size());
            manifest.dependencies.push_back(std::move(dependency));
        }
        return ModOpenError::Good;
    }

    ModOpenError native_libraries(std::vector<NativeLibraryManifest>& out) {
        constexpr const char* key = "native_libraries";
        const auto member = root_.find(key);
        if (member == root_.end()) return ModOpenError::Good;
        if (!member->is_object()) return fail(ModOpenError::ManifestFieldTypeIncorrect, key);
        // Each key of the object is a library name, and its value must be an array of export-name
        // strings.
        for (const auto& [name, exports] : member->items()) {
            if (!is_string_array(exports)) return fail(ModOpenError::ManifestFieldTypeIncorrect, key);
            out.push_back({name, exports.get<std::vector<std::string>>()});
        }
        return ModOpenError::Good;
    }

    ModOpenError config_schema(config::Config* config) {
        constexpr const char* key = "config_schema";
        const auto member = root_.find(key);
        if (member == root_.end()) return ModOpenError::Good;
        if (!member->is_object()) return fail(ModOpenError::ManifestFieldTypeIncorrect, key);
        // parse_config_schema receives the same error_param reference, so schema errors set their
        // own param.
        return parse_config_schema(*member, config, error_param_);
    }

private:
    static bool is_string_array(const json& value) {
        if (!value.is_array()) return false;
        for (const json& element : value) {
            if (!element.is_string()) return false;
        }
        return true;
    }

    // Returns the error so callers can write return fail(...) in one step.
    ModOpenError fail(ModOpenError error, const std::string& param) {
        error_param_ = param;
        return error;
    }

    const json& root_;
    std::string& error_param_;
};

bool is_identifier_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_identifier_part(char c) { return is_identifier_start(c) || (c >= '0' && c <= '9'); }

bool is_dependency_id(std::string_view id) {
    // "*" and "." are accepted as special ids. Other ids must be identifiers: "_ab1" passes, "1ab"
    // fails.
    if (id == "*" || id == ".") return true;
    if (id.empty() || !is_identifier_start(id.front())) return false;
    for (char c : id.substr(1)) {
        if (!is_identifier_part(c)) return false;
    }
    return true;
}

}  // namespace

bool parse_dependency(std::string_view text, Dependency& dependency) {
    const std::size_t colon = text.find(':');
    // With no colon, substr(0, npos) takes the whole text as the id.
    const std::string_view id = text.substr(0, colon);
    if (!is_dependency_id(id)) return false;
    // Without a colon the version stays 0.0.0 with an empty suffix. With "foo:1.2.0", only "1.2.0"
    // is parsed as the version.
    Version version{0, 0, 0, ""};
    if (colon != std::string_view::npos && !Version::parse(text.substr(colon + 1), version)) return false;
    dependency.mod_id = std::string(id);
    dependency.version = version;
    return true;
}

ModOpenError parse_manifest(ModManifest& manifest, const std::vector<std::uint8_t>& bytes, std::string& error_param,
                            config::Config* config) {
    // With exceptions turned off, bad JSON yields a discarded value instead of throwing. The last
    // false means comments in the JSON are not ignored.
    const json root = json::parse(bytes.begin(), bytes.end(), nullptr, false, false);
    if (root.is_discarded()) return ModOpenError::ManifestParseFailed;
    if (!root.is_object()) return ModOpenError::ManifestSchemaInvalid;

    ManifestReader read(root, error_param);
    // Set before the steps run, because the boolean reader leaves its output untouched when the
    // key is absent; an absent enabled_by_default therefore stays true.
    manifest.enabled_by_default = true;
    const std::initializer_list<std::function<ModOpenError()>> steps = {
        [&] {
            std::string game_id;
            const ModOpenError result = read.string("game_id", true, game_id);
            // The game id is appended only on success, so a failed read adds nothing to
            // mod_game_ids.
            if (result == ModOpenError::Good) manifest.mod_game_ids.push_back(std::move(game_id));
            return result;
        },
        [&] { return read.string("id", true, manifest.mod_id); },
        [&] { return read.string("display_name", true, manifest.display_name); },
        [&] { return read.string("description", false, manifest.description); },
        [&] { return read.string("short_description", false, manifest.short_description); },
        [&] { return read.version("version", ModOpenError::VersionStringInvalid, manifest.version); },
        [&] { return read.strings("authors", true, manifest.authors); },
        [&] {
            return read.version("minimum_vexo_version", ModOpenError::MinimumVersionStringInvalid,
                                manifest.minimum_vexo_version);
        },
        [&] { return read.boolean("enabled_by_default", manifest.enabled_by_default); },
        [&] { return read.boolean("custom_gamemode", manifest.custom_gamemode); },
        [&] { return read.dependencies("dependencies", false, manifest); },
        [&] { return read.dependencies("optional_dependencies", true, manifest); },
        [&] { return read.native_libraries(manifest.native_libraries); },
        [&] { return read.config_schema(config); },
    };
    // Stops at the first failure, so the step order decides which error is reported when several
    // fields are bad.
    for (const auto& step : steps) {
        if (const ModOpenError result = step(); result != ModOpenError::Good) return result;
    }
    return ModOpenError::Good;
}

}  // namespace vexo::mods
