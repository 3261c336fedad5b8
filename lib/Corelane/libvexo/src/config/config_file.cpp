// A configuration's JSON file: its path, the document built from the options, and the
// load and save procedures on top of the safe-file functions.

#include <cstdint>
#include <fstream>

#include <nlohmann/json.hpp>

#include "vexo/config/config.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/file_names.hpp"
#include "vexo/safe_file.hpp"
#include "vexo/version.hpp"

namespace vexo::config {

namespace {

// The member written for a value, or null when nothing is written.
nlohmann::json member_for(const Option& option, const Value& value) {
    // Enums are written as their key, not their number. Whole-number options are written as
    // integers and others as doubles. A null result means the option is left out of the file.
    switch (option.type) {
        case OptionType::Enum: {
            const auto* data = std::get_if<EnumOptionData>(&option.data);
            const std::uint32_t* number = value.if_u32();
            if (data == nullptr || number == nullptr) return nullptr;
            const std::size_t position = find_enum_value_by_value(data->enum_values, *number);
            // A stored number with no matching enum entry writes nothing, so on load the option
            // falls back to its default.
            if (position == data->enum_values.size()) return nullptr;
            return data->enum_values[position].key;
        }
        case OptionType::Number: {
            const auto* data = std::get_if<NumberOptionData>(&option.data);
            const double* number = value.if_double();
            if (data == nullptr || number == nullptr) return nullptr;
            // With precision 0 the value is truncated: 2.7 is written as 2, and a value out of
            // int32 range is written as INT32_MIN.
            if (data->precision == 0) return truncate_to_int32(*number);
            return *number;
        }
        case OptionType::String:
            if (const std::string* text = value.if_string()) return *text;
            return nullptr;
        case OptionType::Bool:
            if (const bool* flag = value.if_bool()) return *flag;
            return nullptr;
    }
    return nullptr;
}

// Discarded when the file cannot be opened or is not JSON.
nlohmann::json parse_file(std::ifstream stream) {
    if (!stream.is_open() || !stream.good()) return nlohmann::json::value_t::discarded;
    // With exceptions off, bad JSON comes back as a discarded value rather than throwing, and
    // `is_readable` then rejects it.
    return nlohmann::json::parse(stream, nullptr, false);
}

// A null JSON value stands in for an absent member or an absent "storage" object, which makes
// `value_from_json` fall back to the default.
const nlohmann::json missing_member;

}  // namespace

std::filesystem::path Config::file_path() const {
    // An empty path means "no file". Both `save` and `load` skip the disk when they see it.
    if (!is_safe_file_component(file_name)) return {};
    const std::filesystem::path folder =
        is_mod_config ? get_data_folder() / "mod_config" : get_data_folder();
    return folder / file_name;
}

nlohmann::json Config::to_json() const {
    nlohmann::json options = nlohmann::json::object();
    for (const Option& option : schema.options) {
        const Value value = get_option_value(option.id);
        const auto writer = json_writers.find(option.id);
        if (writer != json_writers.end()) {
            // A custom writer replaces the built-in conversion, and its result is stored even when
            // it is null.
            options[option.id] = writer->second(value);
            continue;
        }
        nlohmann::json member = member_for(option, value);
        if (!member.is_null()) options[option.id] = std::move(member);
    }
    if (!is_mod_config) return options;
    // A mod config's options are nested under "storage", next to the mod id, the mod version and
    // the program version.
    return nlohmann::json{{"mod_id", id},
                          {"mod_version", mod_version},
                          {"vexo_version", get_project_version().to_string()},
                          {"storage", std::move(options)}};
}

bool Config::apply_changes() {
    if (requires_apply) {
        // Commits every option, so each changed one fires an Applied callback before the file is
        // written. Without apply the values are already current.
        for (std::size_t index = 0; index < schema.options.size(); ++index) commit_option(index);
        changed_options.clear();
    }
    return save(to_json());
}

// Writes through a temporary file that is re-read and checked before `finalize_temp_file` puts it
// in place. The save callback runs whether or not the write succeeded, including when there is no
// path.
bool Config::save(const nlohmann::json& document) {
    bool saved = false;
    const std::filesystem::path path = file_path();
    if (!path.empty()) {
        std::ofstream stream = open_temp_for_writing(path);
        if (stream.is_open() && stream.good()) {
            // The dump uses four-space indentation, and invalid UTF-8 is replaced rather than
            // throwing.
            stream << document.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
            // Captures `this` because readability depends on `is_mod_config`; a mod file must also
            // have an object "storage".
            const FileCheck reads_as_good = [this](const std::filesystem::path& file) {
                return is_readable(parse_file(std::ifstream(file)));
            };
            saved = finalize_temp_file(path, stream, reads_as_good);
        }
    }
    if (on_save_callback) on_save_callback();
    return saved;
}

Value Config::value_from_json(const Option& option, const nlohmann::json& member) const {
    const auto reader = json_readers.find(option.id);
    // A custom reader takes precedence over the built-in conversion.
    if (reader != json_readers.end()) return reader->second(member);

    switch (option.type) {
        case OptionType::Enum: {
            const auto* data = std::get_if<EnumOptionData>(&option.data);
            if (data == nullptr || !member.is_string()) break;
            // Enum keys match case-insensitively, so "HIGH" in the file selects the entry keyed
            // "high". An unknown key falls through to the default.
            const std::size_t position = find_enum_value(data->enum_values, member.get_ref<const std::string&>());
            if (position == data->enum_values.size()) break;
            return Value(data->enum_values[position].value);
        }
        case OptionType::Number:
            if (member.is_number()) return Value(member.get<double>());
            break;
        case OptionType::String:
            if (member.is_string()) return Value(member.get<std::string>());
            break;
        case OptionType::Bool:
            if (member.is_boolean()) return Value(member.get<bool>());
            break;
    }
    // A member that is missing or of the wrong type gives the option's default.
    return option.default_value();
}

void Config::read_document(const nlohmann::json& document) {
    const nlohmann::json* options = &document;
    if (is_mod_config) {
        const auto storage = document.find("storage");
        // A mod file without "storage" gives every option its default.
        options = storage != document.end() ? &*storage : &missing_member;
    }
    for (std::size_t index = 0; index < schema.options.size(); ++index) {
        const Option& option = schema.options[index];
        const auto member = options->find(option.id);
        const Value value = value_from_json(option, member != options->end() ? *member : missing_member);
        values[option.id] = value;
        // Current and pending values are set to the same thing, so a load leaves no pending
        // changes.
        if (requires_apply) pending_values[option.id] = value;
        notify(index, value, value, OptionChangeContext::Load);
    }
}

bool Config::is_readable(const nlohmann::json& document) const {
    if (!document.is_object()) return false;
    if (!is_mod_config) return true;
    const auto storage = document.find("storage");
    return storage != document.end() && storage->is_object();
}

// Tries the main file first and then its backup. If neither can be read, pending edits are
// discarded, and a non-mod config writes a fresh file from its current values. A validator that
// rejects the document returns false before any state changes, and `loaded` stays as it was.
bool Config::load(const JsonValidator& validator) {
    const std::filesystem::path path = file_path();
    nlohmann::json document;
    if (!path.empty()) {
        document = parse_file(std::ifstream(path));
        if (!is_readable(document)) document = parse_file(open_backup_for_reading(path));
    }

    const bool document_read = is_readable(document);
    if (document_read) {
        if (validator && !validator(document)) return false;
        read_document(document);
    } else {
        if (requires_apply) discard_changes();
        if (!is_mod_config) apply_changes();
    }

    reevaluate_all_rules();
    // Notices queued while loading are dropped, since the loaded state is the screens' starting
    // point rather than a change.
    queued_updates.clear();
    loaded = true;
    // The load callback runs only when a document was actually read, not when defaults were used.
    if (document_read && on_load_callback) on_load_callback();
    return true;
}

}  // namespace vexo::config
