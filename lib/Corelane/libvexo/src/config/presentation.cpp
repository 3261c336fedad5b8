// What the settings screens show of a configuration: disabled and hidden options, notes,
// descriptions, offered enum values, and the notices that tell them what to redraw.

#include <utility>

#include "vexo/config/config.hpp"

namespace vexo::config {

// Keeps one entry per option and appends each kind in order, repeats included. For example, two
// Disabled changes before the screen reads the queue leave Disabled listed twice.
void Config::queue_update(std::size_t index, OptionUpdateKind kind) {
    for (OptionUpdate& update : queued_updates) {
        if (update.index == index) {
            update.kinds.push_back(kind);
            return;
        }
    }
    queued_updates.push_back(OptionUpdate{index, {kind}});
}

bool Config::is_option_disabled(std::size_t index) const { return disabled_options.contains(index); }

void Config::set_option_disabled(const std::string& option_id, bool disabled) {
    const auto index = find_index(option_id);
    // No notice is queued when the state already matches.
    if (!index || is_option_disabled(*index) == disabled) return;
    if (disabled) {
        disabled_options.insert(*index);
    } else {
        disabled_options.erase(*index);
    }
    queue_update(*index, OptionUpdateKind::Disabled);
}

bool Config::is_option_hidden(std::size_t index) const {
    // An option is hidden either by its schema flag or by a rule, and the two are tracked
    // separately.
    return (index < schema.options.size() && schema.options[index].hidden) || hidden_options.contains(index);
}

void Config::set_option_note(const std::string& option_id, const std::string& text) {
    const auto index = find_index(option_id);
    if (!index) return;
    // An empty note is stored like any other; the getter returns an empty string for both cases.
    option_notes[*index] = text;
    queue_update(*index, OptionUpdateKind::Note);
}

std::string Config::get_option_note(std::size_t index) const {
    const auto note = option_notes.find(index);
    return note != option_notes.end() ? note->second : std::string();
}

void Config::set_option_description(const std::string& option_id, const std::string& text) {
    const auto index = find_index(option_id);
    if (!index) return;
    // The edit goes to the schema itself, so it stays until it is set again.
    schema.options[*index].description = text;
    queue_update(*index, OptionUpdateKind::Description);
}

void Config::set_enum_value_hidden(const std::string& option_id, std::uint32_t value, bool hidden) {
    const auto index = find_index(option_id);
    if (!index) return;
    // `operator[]` creates an empty set on first use. A notice is queued even when the value was
    // already in the requested state.
    std::set<std::uint32_t>& hidden_values = hidden_enum_values[*index];
    if (hidden) {
        hidden_values.insert(value);
    } else {
        hidden_values.erase(value);
    }
    queue_update(*index, OptionUpdateKind::EnumValues);
}

bool Config::is_enum_value_hidden(std::size_t index, std::uint32_t value) const {
    const auto hidden_values = hidden_enum_values.find(index);
    return hidden_values != hidden_enum_values.end() && hidden_values->second.contains(value);
}

void Config::add_disabled_dependency(const std::string& option_id, const std::string& source_id,
                                     std::vector<Value> match_values) {
    const auto index = find_index(option_id);
    const auto source = find_index(source_id);
    // Rules are stored by position, so both options must already be added; otherwise the call does
    // nothing.
    if (index && source) schema.disabled_dependencies.add(*index, *source, std::move(match_values));
}

void Config::add_hidden_dependency(const std::string& option_id, const std::string& source_id,
                                   std::vector<Value> match_values) {
    const auto index = find_index(option_id);
    const auto source = find_index(source_id);
    if (index && source) schema.hidden_dependencies.add(*index, *source, std::move(match_values));
}

void Config::set_option_json_reader(const std::string& option_id, JsonReader reader) {
    json_readers[option_id] = std::move(reader);
}

void Config::set_option_json_writer(const std::string& option_id, JsonWriter writer) {
    json_writers[option_id] = std::move(writer);
}

void Config::reevaluate_rules(std::size_t source) {
    const std::string& source_id = schema.options[source].id;
    // Under apply, rules follow the pending value, so screens react to edits before they are
    // applied.
    const Value value = requires_apply ? get_pending_value(source_id) : get_option_value(source_id);

    for (const auto& [dependent, disabled] : schema.disabled_dependencies.evaluate(source, value)) {
        // Only real flips change the set and queue a notice.
        if (disabled == is_option_disabled(dependent)) continue;
        if (disabled) {
            disabled_options.insert(dependent);
        } else {
            disabled_options.erase(dependent);
        }
        queue_update(dependent, OptionUpdateKind::Disabled);
    }
    for (const auto& [dependent, hidden] : schema.hidden_dependencies.evaluate(source, value)) {
        // Options hidden by their schema flag are never shown or hidden by rules.
        if (dependent < schema.options.size() && schema.options[dependent].hidden) continue;
        if (hidden == is_option_hidden(dependent)) continue;
        if (hidden) {
            hidden_options.insert(dependent);
        } else {
            hidden_options.erase(dependent);
        }
        queue_update(dependent, OptionUpdateKind::Hidden);
    }
}

void Config::reevaluate_all_rules() {
    // Evaluates every option as a source, so each rule is checked against its source's present
    // value.
    for (std::size_t index = 0; index < schema.options.size(); ++index) reevaluate_rules(index);
}

}  // namespace vexo::config
