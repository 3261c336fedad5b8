/*
 * Loads and saves input profiles as JSON. Reading tries the file first, then its backup. A
 * document with "version" supplies a profile list and links from controller GUIDs to profile keys.
 * Any other document supplies bindings for the single-player keyboard and controller profiles.
 * Saving always writes the versioned form to a temporary file, re-reads it with the same usability
 * check, and only then finalizes it over the real path.
 */
#include "vexoinput/profile_file.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "vexo/json_stream.hpp"
#include "vexo/safe_file.hpp"
#include "vexoinput/controller_identity.hpp"
#include "vexoinput/profiles.hpp"

namespace vexoinput {

namespace {

using nlohmann::json;

// Written on save. Reading checks only that "version" exists, never its value.
constexpr int file_version = 3;

bool parsed_and_usable(std::ifstream stream, json& document, const JsonCheck& usable) {
    json parsed = vexo::read_first_json_value(std::move(stream));
    // A discarded parse, or one the check rejects, leaves `document` untouched.
    if (parsed.is_discarded() || !usable(parsed)) return false;
    document = std::move(parsed);
    return true;
}

// Only a versioned file without a list of profiles is refused: loading it would leave the
// game without bindings.
bool is_usable_profile_file(const json& document) {
    // Non-objects and unversioned objects pass here; the unversioned reader later falls back to
    // defaults for what it cannot use.
    if (!document.is_object() || !document.contains("version")) return true;
    const auto profiles = document.find("profiles");
    return profiles != document.end() && profiles->is_array();
}

// A JSON number (a float truncated toward zero), or a boolean when `booleans` allows it,
// that fits in [low, high].
std::optional<std::int64_t> read_number(const json& value, bool booleans, std::int64_t low, std::int64_t high) {
    std::optional<std::int64_t> number;
    if (value.is_number_unsigned()) {
        const auto unsigned_value = value.get<std::uint64_t>();
        // Unsigned values above `high` are refused before the cast, so they cannot wrap to
        // negatives.
        if (unsigned_value <= static_cast<std::uint64_t>(high)) number = static_cast<std::int64_t>(unsigned_value);
    } else if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        // Truncation toward zero: 2.9 becomes 2 and -2.9 becomes -2. Floats outside the range give
        // nothing.
        const double truncated = std::trunc(value.get<double>());
        if (truncated >= static_cast<double>(low) && truncated <= static_cast<double>(high)) {
            number = static_cast<std::int64_t>(truncated);
        }
    } else if (booleans && value.is_boolean()) {
        number = value.get<bool>() ? 1 : 0;
    }
    // Catches signed integers and booleans outside the range.
    if (number && (*number < low || *number > high)) return std::nullopt;
    return number;
}

std::optional<InputBinding> read_binding(const json& element) {
    if (!element.is_object()) return std::nullopt;
    const auto type = element.find("input_type");
    const auto id = element.find("input_id");
    if (type == element.end() || id == element.end()) return std::nullopt;
    // The type must fit in uint32 and may not be a boolean. The id must fit in int32 and may be
    // true or false, read as 1 or 0.
    const auto type_number = read_number(*type, false, 0, std::numeric_limits<std::uint32_t>::max());
    const auto id_number = read_number(*id, true, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max());
    if (!type_number || !id_number) return std::nullopt;
    return InputBinding{static_cast<InputType>(static_cast<std::uint32_t>(*type_number)),
                        static_cast<std::int32_t>(*id_number)};
}

// The defaults' first two entries; a binding they do not give keeps its value.
void fill_partly_from_defaults(std::int32_t profile, DeviceKind kind, GameInput input) {
    const std::vector<InputBinding>& defaults = get_default_mapping(kind, input);
    // Only the first two bindings are set, matching the two slots per input that the file stores.
    for (std::uint32_t index = 0; index < 2 && index < defaults.size(); ++index) {
        set_input_binding(profile, input, index, defaults[index]);
    }
}

// A missing member gives an empty string. A member of the wrong type also sets `wrong_type`.
std::string string_member(const json& object, const char* name, bool& wrong_type) {
    const auto member = object.find(name);
    if (member == object.end()) return {};
    if (!member->is_string()) {
        wrong_type = true;
        return {};
    }
    return member->get<std::string>();
}

std::optional<DeviceKind> device_member(const json& object) {
    const auto member = object.find("device");
    if (member == object.end()) return std::nullopt;
    // Any present value other than the string "Keyboard" means Controller, so "keyboard" or 5 both
    // read as Controller.
    return member->is_string() && member->get<std::string>() == "Keyboard" ? DeviceKind::Keyboard
                                                                            : DeviceKind::Controller;
}

// Counts in `left_out` a profile the table has no room for.
void read_profile_element(const json& element, std::int32_t& left_out) {
    if (!element.is_object()) return;
    bool wrong_type = false;
    const std::string key = string_member(element, "key", wrong_type);
    const std::string name = string_member(element, "name", wrong_type);
    const std::optional<DeviceKind> device = device_member(element);
    bool custom = false;
    if (const auto member = element.find("custom"); member != element.end()) {
        if (member->is_boolean()) {
            custom = member->get<bool>();
        } else {
            wrong_type = true;
        }
    }
    // A profile is skipped if key or name is empty or mistyped, if the device is missing, or if
    // custom is not a boolean.
    if (wrong_type || key.empty() || name.empty() || !device) return;
    const std::int32_t profile = try_add_input_profile(key, name, *device, custom);
    if (profile == no_profile) {
        ++left_out;
        return;
    }
    // A profile without a "mappings" member is reset to its device's defaults.
    if (!read_profile_mappings(element, profile, *device, "mappings")) reset_profile_to_defaults(profile, *device);
}

std::optional<ControllerGuid> read_guid(const json& object) {
    if (!object.is_object()) return std::nullopt;
    const auto serial = object.find("serial");
    if (serial == object.end() || !serial->is_string()) return std::nullopt;
    ControllerGuid guid;
    guid.serial = serial->get<std::string>();
    // All four numbers are required and must fit in uint32; any failure drops the whole GUID.
    for (const auto& [name, field] : {std::pair{"vendor", &guid.vendor}, std::pair{"product", &guid.product},
                                      std::pair{"version", &guid.version}, std::pair{"crc16", &guid.crc16}}) {
        const auto member = object.find(name);
        if (member == object.end()) return std::nullopt;
        const auto number = read_number(*member, false, 0, std::numeric_limits<std::uint32_t>::max());
        if (!number) return std::nullopt;
        *field = static_cast<std::uint32_t>(*number);
    }
    // The hash is recomputed from the four numbers; the file never stores it.
    guid.hash = controller_guid_hash(guid.vendor, guid.product, guid.version, guid.crc16);
    return guid;
}

void read_controller_element(const json& element) {
    if (!element.is_object()) return;
    const auto guid_member = element.find("guid");
    const auto profile_member = element.find("profile");
    if (guid_member == element.end() || profile_member == element.end() || !profile_member->is_string()) return;
    const std::int32_t profile = find_input_profile(profile_member->get<std::string>());
    // A link whose profile key was not loaded is dropped.
    if (profile == no_profile) return;
    if (const std::optional<ControllerGuid> guid = read_guid(*guid_member)) set_controller_guid_profile(*guid, profile);
}

bool read_versioned(const json& document, const std::filesystem::path& path) {
    const auto profiles = document.find("profiles");
    if (profiles == document.end() || !profiles->is_array()) return false;
    std::int32_t left_out = 0;
    for (const json& element : *profiles) read_profile_element(element, left_out);
    if (left_out > 0) {
        std::fprintf(stderr, "[input] %s: %d profile(s) left out, as no more than %d input profiles are kept\n",
                     path.c_str(), left_out, max_input_profiles);
    }
    const auto controllers = document.find("controllers");
    // Profiles read above stay loaded even when the controller list is missing and false is
    // returned.
    if (controllers == document.end() || !controllers->is_array()) return false;
    for (const json& element : *controllers) read_controller_element(element);
    return true;
}

void read_unversioned(const json& document, std::int32_t profile, DeviceKind kind, const std::string& member) {
    if (!read_profile_mappings(document, profile, kind, member)) reset_profile_to_defaults(profile, kind);
}

json binding_json(InputBinding binding) {
    return {{"input_type", static_cast<std::uint32_t>(binding.input_type)}, {"input_id", binding.input_id}};
}

json profile_json(std::int32_t profile) {
    json mappings = json::object();
    // Two bindings are written for every game input, the same count the reader takes.
    for (std::size_t input = 0; input < game_input_count; ++input) {
        const auto game_input = static_cast<GameInput>(input);
        mappings[game_input_identifier(game_input)] = json::array(
            {binding_json(get_input_binding(profile, game_input, 0)), binding_json(get_input_binding(profile, game_input, 1))});
    }
    return {
        {"key", get_input_profile_key(profile)},
        {"name", get_input_profile_name(profile)},
        {"device", get_input_profile_kind(profile) == DeviceKind::Keyboard ? "Keyboard" : "Controller"},
        {"custom", is_input_profile_custom(profile)},
        {"mappings", std::move(mappings)},
    };
}

json controller_json(const ControllerProfileEntry& entry) {
    // The GUID is written without its hash, which read_guid rebuilds.
    const json guid = {{"serial", entry.guid.serial},   {"vendor", entry.guid.vendor}, {"product", entry.guid.product},
                       {"version", entry.guid.version}, {"crc16", entry.guid.crc16}};
    return {{"guid", guid}, {"profile", get_input_profile_key(entry.profile)}};
}

}  // namespace

bool read_json_file(const std::filesystem::path& path, json& document, const JsonCheck& usable) {
    // The backup is opened only when the main file is unreadable, unparsable or unusable.
    return parsed_and_usable(std::ifstream(path), document, usable) ||
           parsed_and_usable(vexo::open_backup_for_reading(path), document, usable);
}

bool write_json_file(const std::filesystem::path& path, const json& document, const JsonCheck& usable) {
    std::ofstream stream = vexo::open_temp_for_writing(path);
    if (!stream.is_open()) return false;
    // Indent of 4. Invalid UTF-8 in strings is replaced instead of throwing during the dump.
    stream << document.dump(4, ' ', false, json::error_handler_t::replace);
    // The written temporary file must parse and pass the same usability check before it is
    // finalized.
    const vexo::FileCheck reads_as_good = [&usable](const std::filesystem::path& file) {
        json ignored;
        return parsed_and_usable(std::ifstream(file), ignored, usable);
    };
    return vexo::finalize_temp_file(path, stream, reads_as_good);
}

bool read_profile_mappings(const json& parent, std::int32_t profile, DeviceKind kind, const std::string& member) {
    if (!parent.is_object()) return false;
    const auto mappings = parent.find(member);
    // Only a missing member returns false. A mappings value that is not an object still returns
    // true, with every input filled from defaults.
    if (mappings == parent.end()) return false;
    for (std::size_t input = 0; input < game_input_count; ++input) {
        const auto game_input = static_cast<GameInput>(input);
        const json* bindings = nullptr;
        if (mappings->is_object()) {
            const auto found = mappings->find(game_input_identifier(game_input));
            if (found != mappings->end() && found->is_array()) bindings = &*found;
        }
        // A missing or non-array entry takes the defaults' first two bindings for that input.
        if (bindings == nullptr) {
            fill_partly_from_defaults(profile, kind, game_input);
            continue;
        }
        // Entries past the second are ignored. An unreadable element leaves that binding as it
        // was.
        for (std::uint32_t index = 0; index < 2 && index < bindings->size(); ++index) {
            if (const std::optional<InputBinding> binding = read_binding((*bindings)[index])) {
                set_input_binding(profile, game_input, index, *binding);
            }
        }
    }
    return true;
}

bool load_input_profiles(const std::filesystem::path& path) {
    // The single-player profiles exist and are given to player 0 before reading, so a failed read
    // still leaves player 0 with default bindings.
    create_sp_profiles();
    const std::int32_t keyboard = get_sp_keyboard_profile();
    const std::int32_t controller = get_sp_controller_profile();
    set_player_profile(0, keyboard, DeviceKind::Keyboard);
    set_player_profile(0, controller, DeviceKind::Controller);

    json document;
    if (!read_json_file(path, document, is_usable_profile_file)) {
        reset_profile_to_defaults(keyboard, DeviceKind::Keyboard);
        reset_profile_to_defaults(controller, DeviceKind::Controller);
        return false;
    }
    // A versioned file never reads the "keyboard" and "controller" members.
    if (document.is_object() && document.contains("version")) return read_versioned(document, path);
    read_unversioned(document, keyboard, DeviceKind::Keyboard, "keyboard");
    read_unversioned(document, controller, DeviceKind::Controller, "controller");
    return true;
}

bool save_input_profiles(const std::filesystem::path& path) {
    json profiles = json::array();
    for (std::int32_t profile = 0; profile < get_input_profile_count(); ++profile) profiles.push_back(profile_json(profile));
    json controllers = json::array();
    for (const ControllerProfileEntry& entry : get_controller_profile_entries()) {
        // Entries pointing outside the current profile range are not written.
        if (entry.profile >= 0 && entry.profile < get_input_profile_count()) controllers.push_back(controller_json(entry));
    }
    const json document = {{"version", file_version}, {"profiles", std::move(profiles)}, {"controllers", std::move(controllers)}};
    return write_json_file(path, document, is_usable_profile_file);
}

}  // namespace vexoinput
