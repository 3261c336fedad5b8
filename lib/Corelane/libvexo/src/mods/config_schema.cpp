/*
 * Turns a mod's JSON config schema into config options and their dependency rules.
 * parse_config_schema reads the options in two passes. The first pass validates each entry with an
 * OptionReader and adds it to the Config. The second records each option's disabled_from and
 * hidden_from rules, so a rule can name an option declared after it. Every failure returns a
 * ModOpenError and writes the offending key into error_param.
 */
#include "vexo/mods/config_schema.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexo/config/config.hpp"

namespace vexo::mods {

namespace {

using nlohmann::json;
using config::Option;
using config::OptionType;

// Maps the schema's "type" strings to option types; any other name, including a differently cased
// one, is rejected by parse_config_option.
const std::unordered_map<std::string, OptionType> option_types = {
    {"Enum", OptionType::Enum},
    {"Number", OptionType::Number},
    {"String", OptionType::String},
    {"Bool", OptionType::Bool},
};

// Reads the members of one option object; every failure names its key.
class OptionReader {
public:
    // Holds references only, so the option JSON and the error string must outlive the reader.
    OptionReader(const json& option, std::string& error_param) : option_(option), error_param_(error_param) {}

    // Unlike string(), a missing key is an error here; a present key of the wrong type still fails
    // as a type error.
    ModOpenError required_string(const char* key, std::string& out) {
        const auto member = option_.find(key);
        if (member == option_.end()) return fail(ModOpenError::ConfigSchemaFieldMissing, key);
        return string(key, out);
    }

    // Absent members leave `out` as it is.
    ModOpenError string(const char* key, std::string& out) {
        const auto member = option_.find(key);
        if (member == option_.end()) return ModOpenError::Good;
        if (!member->is_string()) return type_error(key);
        out = member->get<std::string>();
        return ModOpenError::Good;
    }

    // JSON integers and floats are both accepted, as is_number covers both.
    ModOpenError number(const char* key, double& out) {
        const auto member = option_.find(key);
        if (member == option_.end()) return ModOpenError::Good;
        if (!member->is_number()) return type_error(key);
        out = member->get<double>();
        return ModOpenError::Good;
    }

    ModOpenError boolean(const char* key, bool& out) {
        const auto member = option_.find(key);
        if (member == option_.end()) return ModOpenError::Good;
        if (!member->is_boolean()) return type_error(key);
        out = member->get<bool>();
        return ModOpenError::Good;
    }

    // A fraction is cut off toward zero; a number outside the 32-bit range is refused.
    ModOpenError int32(const char* key, std::int32_t& out) {
        // The value stays 0.0 and `out` is left untouched when the key is absent, since number()
        // returns Good without writing.
        double value = 0.0;
        if (const ModOpenError error = number(key, value); error != ModOpenError::Good) return error;
        const double whole = std::trunc(value);
        // For example, 2.9 becomes 2 and -2.9 becomes -2, while 3e9 is past the maximum and
        // reported as a type error on the key.
        if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max()) {
            return type_error(key);
        }
        out = static_cast<std::int32_t>(whole);
        return ModOpenError::Good;
    }

    // Each string becomes an enum value numbered by its position, so ["Low", "High"] yields values
    // 0 and 1, with the string used for both key and name.
    ModOpenError enum_data(config::EnumOptionData& data) {
        const auto strings = option_.find("options");
        if (strings != option_.end()) {
            if (!strings->is_array()) return type_error("options");
            std::unordered_set<std::string> folded_keys;
            folded_keys.reserve(strings->size());
            data.enum_values.reserve(strings->size());
            for (const json& element : *strings) {
                if (!element.is_string()) return type_error("options");
                const std::string& key = element.get_ref<const std::string&>();
                // Keys are compared after folding, so two strings that fold to the same key are
                // refused even if they differ as written.
                if (!folded_keys.insert(config::folded_enum_key(key)).second) {
                    return fail(ModOpenError::DuplicateEnumStrings, "options");
                }
                const auto value = static_cast<std::uint32_t>(data.enum_values.size());
                data.enum_values.push_back({value, key, key});
            }
        }
        std::optional<std::string> default_key;
        // With no "default" key the data's default is left as constructed; with no "options" array
        // the list is empty, so any given default fails the lookup.
        if (option_.contains("default")) {
            default_key.emplace();
            if (const ModOpenError error = string("default", *default_key); error != ModOpenError::Good) return error;
            const std::size_t position = config::find_enum_value(data.enum_values, *default_key);
            // find_enum_value reports a miss by returning the list's size.
            if (position == data.enum_values.size()) return fail(ModOpenError::ConfigSchemaDefaultInvalid, "default");
            data.default_value = data.enum_values[position].value;
        }
        return ModOpenError::Good;
    }

    ModOpenError number_data(config::NumberOptionData& data) {
        // The chain stops at the first failing key, so this order decides which key is reported
        // when several are wrong.
        ModOpenError error = number("min", data.min);
        if (error == ModOpenError::Good) error = number("max", data.max);
        if (error == ModOpenError::Good) error = number("step", data.step);
        if (error == ModOpenError::Good) error = int32("precision", data.precision);
        if (error == ModOpenError::Good) error = boolean("percent", data.percent);
        if (error == ModOpenError::Good) error = number("default", data.default_value);
        return error;
    }

    // Records the key for the caller and passes the error through, so callers can return it
    // directly.
    ModOpenError fail(ModOpenError error, const char* key) {
        error_param_ = key;
        return error;
    }

private:
    ModOpenError type_error(const char* key) { return fail(ModOpenError::ConfigSchemaFieldTypeIncorrect, key); }

    const json& option_;
    std::string& error_param_;
};

// The values of enum options by their folded keys, made once for each option that rules name
// as their source, so that a schema's rules cost what its strings and matches add up to.
class EnumValueIndex {
public:
    using ByKey = std::unordered_map<std::string, std::uint32_t>;

    // Built lazily on the first request for an option id and reused by every later rule naming
    // that source.
    const ByKey& of(const Option& source, const config::EnumOptionData& data) {
        const auto [entry, made] = by_option_.try_emplace(source.id);
        if (made) {
            entry->second.reserve(data.enum_values.size());
            // The first of equal keys wins, as find_enum_value finds it.
            for (const config::EnumValue& value : data.enum_values) {
                entry->second.try_emplace(config::folded_enum_key(value.key), value.value);
            }
        }
        return entry->second;
    }

private:
    std::unordered_map<std::string, ByKey> by_option_;
};

// The values of a rule's "matches" for its source option; empty when it yields none.
std::vector<config::Value> match_values(const Option& source, const json& matches, EnumValueIndex& enum_index) {
    std::vector<config::Value> values;
    // Only Bool and Enum sources can be matched. Any other type, or a wrong JSON shape, leaves the
    // list empty, and read_rule treats that as an invalid rule.
    if (source.type == OptionType::Bool) {
        if (matches.is_boolean()) values.emplace_back(matches.get<bool>());
    } else if (source.type == OptionType::Enum) {
        const auto* data = std::get_if<config::EnumOptionData>(&source.data);
        if (data == nullptr || !matches.is_array()) return values;
        for (const json& element : matches) {
            // Any non-string element empties the whole result, before the index is built.
            if (!element.is_string()) return {};
        }
        const EnumValueIndex::ByKey& by_key = enum_index.of(source, *data);
        values.reserve(matches.size());
        for (const json& element : matches) {
            const auto found = by_key.find(config::folded_enum_key(element.get_ref<const std::string&>()));
            // Matching stops at the first string with no known key, keeping only the values found
            // before it.
            if (found == by_key.end()) break;
            values.emplace_back(found->second);
        }
    }
    return values;
}

// False when the rule under `key` is present but not usable; a usable one is recorded.
bool read_rule(const json& option, const char* key, config::Config& config, const std::string& option_id,
               bool disables, EnumValueIndex& enum_index) {
    const auto rule = option.find(key);
    // A missing rule is not an error; only one that is present and malformed is.
    if (rule == option.end()) return true;
    if (!rule->is_object()) return false;
    const auto source_id = rule->find("id");
    const auto matches = rule->find("matches");
    // The rule must be an object with a string "id" and a "matches" member; "matches" is checked
    // for shape later, by match_values.
    if (source_id == rule->end() || !source_id->is_string() || matches == rule->end()) return false;
    const std::string& source = source_id->get_ref<const std::string&>();
    // The source must already be in the Config, which parse_config_schema ensures by adding every
    // option before reading any rule.
    if (!config.has_option(source)) return false;
    std::vector<config::Value> values = match_values(config.get_option_by_id(source), *matches, enum_index);
    if (values.empty()) return false;
    if (disables) {
        config.add_disabled_dependency(option_id, source, std::move(values));
    } else {
        config.add_hidden_dependency(option_id, source, std::move(values));
    }
    return true;
}

ModOpenError read_dependencies(const json& option, config::Config& config, EnumValueIndex& enum_index,
                               std::string& error_param) {
    // Uses at() and requires a string "id"; callers must have already checked this, as
    // parse_config_option does.
    const std::string& id = option.at("id").get_ref<const std::string&>();
    if (!read_rule(option, "disabled_from", config, id, true, enum_index)) {
        error_param = "disabled_from";
        return ModOpenError::DisableOptionDependencyInvalid;
    }
    if (!read_rule(option, "hidden_from", config, id, false, enum_index)) {
        error_param = "hidden_from";
        return ModOpenError::HiddenOptionDependencyInvalid;
    }
    return ModOpenError::Good;
}

}  // namespace

ModOpenError parse_config_option(const json& option, config::Config* config, std::string& error_param) {
    OptionReader read(option, error_param);
    // A non-object entry is reported as a missing "id", since no member can be read from it.
    if (!option.is_object()) return read.fail(ModOpenError::ConfigSchemaFieldMissing, "id");

    Option result;
    std::string type_name;
    ModOpenError error = read.required_string("id", result.id);
    if (error == ModOpenError::Good) error = read.required_string("name", result.name);
    if (error == ModOpenError::Good) error = read.string("description", result.description);
    if (error == ModOpenError::Good) error = read.required_string("type", type_name);
    // id, name, description and type are checked in that order, and the first failure ends
    // parsing.
    if (error != ModOpenError::Good) return error;
    const auto type = option_types.find(type_name);
    if (type == option_types.end()) return read.fail(ModOpenError::ConfigSchemaFieldTypeIncorrect, "type");
    result.type = type->second;

    switch (result.type) {
        case OptionType::Enum: {
            config::EnumOptionData data;
            error = read.enum_data(data);
            result.data = std::move(data);
            break;
        }
        case OptionType::Number: {
            config::NumberOptionData data;
            error = read.number_data(data);
            result.data = data;
            break;
        }
        case OptionType::String: {
            config::StringOptionData data;
            error = read.string("default", data.default_value);
            result.data = std::move(data);
            break;
        }
        case OptionType::Bool: {
            config::BoolOptionData data;
            error = read.boolean("default", data.default_value);
            result.data = data;
            break;
        }
    }
    if (error != ModOpenError::Good) return error;
    // A null config makes this a validation pass only; the option is checked but kept nowhere.
    if (config != nullptr) config->add_option(std::move(result));
    return ModOpenError::Good;
}

// Uses a fresh index, so enum lookups are built again for each call.
ModOpenError parse_option_dependencies(const json& option, config::Config& config, std::string& error_param) {
    EnumValueIndex enum_index;
    return read_dependencies(option, config, enum_index, error_param);
}

ModOpenError parse_config_schema(const json& schema, config::Config* config, std::string& error_param) {
    const auto options = schema.find("options");
    if (options == schema.end()) {
        error_param = "options";
        return ModOpenError::ConfigSchemaFieldMissing;
    }
    // A non-array "options" is reported with the manifest type error code, not the schema one.
    if (!options->is_array()) {
        error_param = "options";
        return ModOpenError::ManifestFieldTypeIncorrect;
    }
    // First pass: every option is checked and added before any dependency is read, so rules may
    // refer to later options.
    for (const json& option : *options) {
        if (const ModOpenError error = parse_config_option(option, config, error_param); error != ModOpenError::Good) {
            return error;
        }
    }
    // Without a Config there is nowhere to record dependencies, so rules are not checked at all.
    if (config == nullptr) return ModOpenError::Good;
    // One index is shared by all options, so each enum source's key map is built at most once per
    // schema.
    EnumValueIndex enum_index;
    for (const json& option : *options) {
        if (const ModOpenError error = read_dependencies(option, *config, enum_index, error_param);
            error != ModOpenError::Good) {
            return error;
        }
    }
    return ModOpenError::Good;
}

}  // namespace vexo::mods
