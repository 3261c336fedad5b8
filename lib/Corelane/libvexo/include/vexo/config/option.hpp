#pragma once
// Options of a configuration and their enum values.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vexo/config/value.hpp"

namespace vexo::config {

struct EnumValue {
    std::uint32_t value = 0;  // stored in the option's Value
    std::string key;          // written to and read from the configuration file
    std::string name;         // shown to the user
};

struct EnumOptionData {
    std::vector<EnumValue> enum_values;  // in display order
    std::uint32_t default_value = 0;
};

struct NumberOptionData {
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    std::int32_t precision = 0;  // digits after the point; 0 writes an integer
    bool percent = false;
    double default_value = 0.0;
};

struct StringOptionData {
    std::string default_value;
};

struct BoolOptionData {
    bool default_value = false;
};

struct Option {
    std::string id;  // unique in its configuration; also its key in the file
    std::string name;
    std::string description;
    bool hidden = false;  // never shown, whatever the rules say
    OptionType type = OptionType::Bool;
    // The alternative always matches `type`.
    std::variant<EnumOptionData, NumberOptionData, StringOptionData, BoolOptionData> data;

    // The default as a Value of the option's kind (none for a type outside 1-4).
    Value default_value() const;
};

// Position of the first entry whose key equals `key` with ASCII letters compared
// without case, or enum_values.size().
std::size_t find_enum_value(const std::vector<EnumValue>& enum_values, std::string_view key);
// The key as find_enum_value compares it: ASCII letters upper-cased, every other byte kept.
std::string folded_enum_key(std::string_view key);
// Position of the first entry with that value, or enum_values.size().
std::size_t find_enum_value_by_value(const std::vector<EnumValue>& enum_values, std::uint32_t value);
// True when the list is empty, or no entry has the key (as find_enum_value compares)
// and no entry has the value.
bool enum_value_is_unique(const std::vector<EnumValue>& enum_values, std::string_view key, std::uint32_t value);

}  // namespace vexo::config
