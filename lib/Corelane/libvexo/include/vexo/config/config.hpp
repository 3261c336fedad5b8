#pragma once
// A configuration: one named set of typed options with current values, optional pending
// values that wait for apply or discard, change callbacks, rules that disable or hide
// options, presentation state for the settings screens, and its JSON file.
//
// A Config has no lock of its own; its users serialise access.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "vexo/config/option.hpp"
#include "vexo/config/schema.hpp"
#include "vexo/config/value.hpp"

namespace vexo::config {

enum class OptionChangeContext : std::uint32_t {
    Load = 0,     // read from the file
    Pending = 1,  // a pending value changed or was reverted
    Applied = 2,  // a current value changed
};

// What a settings screen must refresh for an option.
enum class OptionUpdateKind : std::uint32_t {
    Disabled = 0,
    Hidden = 1,
    Note = 2,
    EnumValues = 3,
    ValueChanged = 4,
    Description = 5,
};

struct OptionUpdate {
    std::size_t index;
    std::vector<OptionUpdateKind> kinds;  // in the order queued, repeats kept
};

using ChangeCallback = std::function<void(const Value& new_value, const Value& old_value, OptionChangeContext)>;
using JsonReader = std::function<Value(const nlohmann::json& member)>;
using JsonWriter = std::function<nlohmann::json(const Value& value)>;
// May modify the document; false refuses it.
using JsonValidator = std::function<bool(nlohmann::json& document)>;

struct Config {
    std::string name;
    std::string id;
    bool requires_apply = false;
    std::set<std::size_t> changed_options;
    bool loaded = false;
    bool is_mod_config = false;
    std::string file_name;  // id + ".json"
    std::string mod_version;
    Schema schema;
    std::unordered_map<std::string, Value> values;
    std::unordered_map<std::string, Value> pending_values;  // only with requires_apply
    std::unordered_map<std::size_t, ChangeCallback> change_callbacks;
    std::function<void()> on_load_callback;
    std::function<void()> on_save_callback;  // after every save attempt
    std::vector<OptionUpdate> queued_updates;
    std::set<std::size_t> disabled_options;
    std::set<std::size_t> hidden_options;  // hidden now by a rule
    std::unordered_map<std::size_t, std::string> option_notes;
    std::unordered_map<std::size_t, std::set<std::uint32_t>> hidden_enum_values;
    std::unordered_map<std::string, JsonReader> json_readers;
    std::unordered_map<std::string, JsonWriter> json_writers;

    Config(std::string name, std::string id, bool requires_apply);
    // "Mod Config", without apply, with an empty id.
    static Config make_mod_config();

    void set_id(const std::string& new_id);
    void set_mod_version(const std::string& text);
    Schema& get_schema() { return schema; }
    const Schema& get_schema() const { return schema; }

    // Options.
    void add_option(Option option);
    void add_enum_option(const std::string& id, const std::string& name, const std::string& description,
                         std::vector<EnumValue> enum_values, std::uint32_t default_value, bool hidden);
    void add_number_option(const std::string& id, const std::string& name, const std::string& description,
                           double min, double max, double step, std::int32_t precision, bool percent,
                           double default_value, bool hidden);
    // 0 to 100 in steps of 1, shown as a percentage.
    void add_percent_option(const std::string& id, const std::string& name, const std::string& description,
                            double default_value, bool hidden);
    void add_bool_option(const std::string& id, const std::string& name, const std::string& description,
                         bool default_value, bool hidden);
    // Throw std::out_of_range for an index past the end or an unknown id.
    const Option& get_option_by_index(std::size_t index) const;
    const Option& get_option_by_id(const std::string& id) const;
    bool has_option(const std::string& id) const;
    // None for an unknown id.
    Value get_default_value(const std::string& id) const;

    // Values; an id without an entry reads its default.
    Value get_option_value(const std::string& id) const;
    Value get_pending_value(const std::string& id) const;
    void set_option_value(const std::string& id, const Value& value);
    void apply_option(const std::string& id);
    // Commits every pending value and saves; the save's result.
    bool apply_changes();
    void discard_changes();
    bool has_pending_changes() const { return !changed_options.empty(); }
    void add_option_change_callback(const std::string& id, ChangeCallback callback);

    // Presentation.
    bool is_option_disabled(std::size_t index) const;
    void set_option_disabled(const std::string& id, bool disabled);
    bool is_option_hidden(std::size_t index) const;
    void set_option_note(const std::string& id, const std::string& text);
    std::string get_option_note(std::size_t index) const;
    void set_option_description(const std::string& id, const std::string& text);
    void set_enum_value_hidden(const std::string& id, std::uint32_t value, bool hidden);
    bool is_enum_value_hidden(std::size_t index, std::uint32_t value) const;
    void add_disabled_dependency(const std::string& id, const std::string& source_id, std::vector<Value> values);
    void add_hidden_dependency(const std::string& id, const std::string& source_id, std::vector<Value> values);
    void set_option_json_reader(const std::string& id, JsonReader reader);
    void set_option_json_writer(const std::string& id, JsonWriter writer);

    // The file: data folder / file_name, or data folder / "mod_config" / file_name for a
    // mod's configuration; empty when the id is not a safe file name.
    std::filesystem::path file_path() const;
    nlohmann::json to_json() const;
    // True when the file was replaced; on_save_callback runs in every case.
    bool save(const nlohmann::json& document);
    // Reads the file, or its ".bak" when the file is unreadable; with neither, keeps the
    // defaults (and writes them for a general configuration). False only when the
    // validator refused the document, which then changes nothing.
    bool load(const JsonValidator& validator = {});

private:
    std::optional<std::size_t> find_index(const std::string& id) const;
    void commit_option(std::size_t index);
    void notify(std::size_t index, const Value& new_value, const Value& old_value, OptionChangeContext context);
    void update_changed_state(std::size_t index);
    void queue_update(std::size_t index, OptionUpdateKind kind);
    void reevaluate_rules(std::size_t source);
    void reevaluate_all_rules();
    Value value_from_json(const Option& option, const nlohmann::json& member) const;
    // Readable: a JSON object, and for a mod's configuration one whose "storage" member is
    // an object; anything else falls back to the ".bak" file.
    bool is_readable(const nlohmann::json& document) const;
    void read_document(const nlohmann::json& document);
};

}  // namespace vexo::config
