/*
 * Holds one configuration's options and their values. The schema keeps the options in the order
 * they were added, along with a map from id to that position, and every per-option set or callback
 * is keyed by the position. Current values sit in `values`. When `requires_apply` is set, edits go
 * to `pending_values` instead and stay there until they are applied or discarded, and
 * `changed_options` records which positions differ between the two maps. Each edit fires that
 * option's change callback and then re-runs the dependency rules, which queue redraw notices.
 */
#include "vexo/config/config.hpp"

#include <stdexcept>
#include <utility>

namespace vexo::config {

// Builds the file name from `this->id` because the `id` parameter has already been moved into the
// member. For example, id "graphics" gives "graphics.json".
Config::Config(std::string name, std::string id, bool requires_apply)
    : name(std::move(name)), id(std::move(id)), requires_apply(requires_apply), file_name(this->id + ".json") {}

// A mod config starts with an empty id and no apply step. `is_mod_config` sends its file to the
// "mod_config" subfolder and wraps its JSON in a "storage" object with mod identifiers.
Config Config::make_mod_config() {
    Config config("Mod Config", "", false);
    config.is_mod_config = true;
    return config;
}

// Keeps the file name in step with the id, so a later save or load uses the new name.
void Config::set_id(const std::string& new_id) {
    id = new_id;
    file_name = new_id + ".json";
}

void Config::set_mod_version(const std::string& text) { mod_version = text; }

std::optional<std::size_t> Config::find_index(const std::string& option_id) const {
    const auto entry = schema.option_index.find(option_id);
    if (entry == schema.option_index.end()) return std::nullopt;
    return entry->second;
}

// The index is the position the option is about to take. Seeding `values` (and `pending_values`
// under apply) with the default means reads return it before any load. If an id is added twice,
// the map points to the later entry while the earlier one stays in the vector.
void Config::add_option(Option option) {
    const std::size_t index = schema.options.size();
    const Value default_value = option.default_value();
    schema.option_index[option.id] = index;
    values[option.id] = default_value;
    if (requires_apply) pending_values[option.id] = default_value;
    schema.options.push_back(std::move(option));
}

void Config::add_enum_option(const std::string& option_id, const std::string& option_name,
                             const std::string& description, std::vector<EnumValue> enum_values,
                             std::uint32_t default_value, bool hidden) {
    add_option(Option{option_id, option_name, description, hidden, OptionType::Enum,
                      EnumOptionData{std::move(enum_values), default_value}});
}

void Config::add_number_option(const std::string& option_id, const std::string& option_name,
                               const std::string& description, double min, double max, double step,
                               std::int32_t precision, bool percent, double default_value, bool hidden) {
    add_option(Option{option_id, option_name, description, hidden, OptionType::Number,
                      NumberOptionData{min, max, step, precision, percent, default_value}});
}

// A percent option is a whole-number range from 0 to 100 in steps of 1, with the percent flag set.
void Config::add_percent_option(const std::string& option_id, const std::string& option_name,
                                const std::string& description, double default_value, bool hidden) {
    add_number_option(option_id, option_name, description, 0.0, 100.0, 1.0, 0, true, default_value, hidden);
}

void Config::add_bool_option(const std::string& option_id, const std::string& option_name,
                             const std::string& description, bool default_value, bool hidden) {
    add_option(Option{option_id, option_name, description, hidden, OptionType::Bool, BoolOptionData{default_value}});
}

// Throws for a position past the end; it never clamps.
const Option& Config::get_option_by_index(std::size_t index) const {
    if (index >= schema.options.size()) throw std::out_of_range("Option index out of range: " + std::to_string(index));
    return schema.options[index];
}

const Option& Config::get_option_by_id(const std::string& option_id) const {
    const auto index = find_index(option_id);
    if (!index) throw std::out_of_range("Option ID not found: " + option_id);
    return schema.options[*index];
}

bool Config::has_option(const std::string& option_id) const { return find_index(option_id).has_value(); }

// An unknown id gives a default-constructed Value.
Value Config::get_default_value(const std::string& option_id) const {
    const auto index = find_index(option_id);
    return index ? schema.options[*index].default_value() : Value();
}

// Falls back to the schema default when the map has no entry, for example after the option was
// removed from it.
Value Config::get_option_value(const std::string& option_id) const {
    const auto entry = values.find(option_id);
    return entry != values.end() ? entry->second : get_default_value(option_id);
}

Value Config::get_pending_value(const std::string& option_id) const {
    const auto entry = pending_values.find(option_id);
    return entry != pending_values.end() ? entry->second : get_default_value(option_id);
}

// Only ids already present in the target map are written, and `add_option` seeds every registered
// id. An unknown id is therefore ignored without any error.
void Config::set_option_value(const std::string& option_id, const Value& value) {
    auto& target = requires_apply ? pending_values : values;
    const auto entry = target.find(option_id);
    const auto index = find_index(option_id);
    if (entry == target.end() || !index) return;

    // Keeps the replaced value so the callback can get both old and new.
    const Value old_value = std::exchange(entry->second, value);
    if (requires_apply) {
        // Under apply, the changed set is recomputed against the committed value. For example, if
        // current is 3 and pending becomes 4, the option joins the set; setting it back to 3
        // removes it.
        update_changed_state(*index);
        notify(*index, value, old_value, OptionChangeContext::Pending);
    } else {
        notify(*index, value, old_value, OptionChangeContext::Applied);
    }
    // Rules run even when the value did not change, which is harmless because they only queue
    // notices on a real flip.
    reevaluate_rules(*index);
}

void Config::update_changed_state(std::size_t index) {
    const std::string& option_id = schema.options[index].id;
    if (get_pending_value(option_id) == get_option_value(option_id)) {
        changed_options.erase(index);
    } else {
        changed_options.insert(index);
    }
}

// An option has at most one callback. On Load it fires even when new equals old, because
// `read_document` passes the same value twice; in other contexts it fires only on a real change.
void Config::notify(std::size_t index, const Value& new_value, const Value& old_value, OptionChangeContext context) {
    const auto callback = change_callbacks.find(index);
    if (callback == change_callbacks.end()) return;
    if (context == OptionChangeContext::Load || !(new_value == old_value)) {
        callback->second(new_value, old_value, context);
    }
}

void Config::commit_option(std::size_t index) {
    const std::string& option_id = schema.options[index].id;
    const Value pending = get_pending_value(option_id);
    // `operator[]` creates the current-value entry if it is missing, so a commit always leaves one
    // behind.
    const Value previous = std::exchange(values[option_id], pending);
    notify(index, pending, previous, OptionChangeContext::Applied);
}

void Config::apply_option(const std::string& option_id) {
    // Without apply nothing is pending: committing would put the defaults back.
    const auto index = find_index(option_id);
    if (!requires_apply || !index) return;
    commit_option(*index);
    changed_options.erase(*index);
}

// Resets every pending value to its committed value and reports each option as a Pending change.
// It then queues a ValueChanged notice for every option and recomputes all rules from the restored
// pending values.
void Config::discard_changes() {
    if (!requires_apply) return;
    changed_options.clear();
    for (std::size_t index = 0; index < schema.options.size(); ++index) {
        const std::string& option_id = schema.options[index].id;
        const Value current = get_option_value(option_id);
        const Value discarded = std::exchange(pending_values[option_id], current);
        notify(index, current, discarded, OptionChangeContext::Pending);
    }
    for (std::size_t index = 0; index < schema.options.size(); ++index) {
        queue_update(index, OptionUpdateKind::ValueChanged);
    }
    reevaluate_all_rules();
}

// A second registration for the same option replaces the first. An unknown id is ignored.
void Config::add_option_change_callback(const std::string& option_id, ChangeCallback callback) {
    if (const auto index = find_index(option_id)) change_callbacks[*index] = std::move(callback);
}

}  // namespace vexo::config
