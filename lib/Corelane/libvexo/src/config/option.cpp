/*
 * Works out an option's default value and looks up enum entries by key or by number. Keys compare
 * case-insensitively in ASCII only. Each lookup returns the list size when nothing matches, and
 * callers test for that.
 */
#include "vexo/config/option.hpp"

namespace vexo::config {

namespace {

// Only a-z are folded, so bytes outside ASCII letters compare exactly.
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// "Auto" and "AUTO" match, while "Auto" and "Autos" fail the length check.
bool keys_match(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    }
    return true;
}

struct DefaultOf {
    Value operator()(const EnumOptionData& data) const { return Value(data.default_value); }
    Value operator()(const NumberOptionData& data) const { return Value(data.default_value); }
    Value operator()(const StringOptionData& data) const { return Value(data.default_value); }
    Value operator()(const BoolOptionData& data) const { return Value(data.default_value); }
};

}  // namespace

// Only the listed types visit the data variant. Any other type value gives an empty Value.
Value Option::default_value() const {
    switch (type) {
        case OptionType::Enum:
        case OptionType::Number:
        case OptionType::String:
        case OptionType::Bool:
            return std::visit(DefaultOf{}, data);
    }
    return Value();
}

// The first match wins, so when two keys differ only by case, the earlier one is found.
std::size_t find_enum_value(const std::vector<EnumValue>& enum_values, std::string_view key) {
    for (std::size_t i = 0; i < enum_values.size(); ++i) {
        if (keys_match(enum_values[i].key, key)) return i;
    }
    return enum_values.size();
}

std::string folded_enum_key(std::string_view key) {
    std::string folded(key);
    for (char& c : folded) c = ascii_upper(c);
    return folded;
}

std::size_t find_enum_value_by_value(const std::vector<EnumValue>& enum_values, std::uint32_t value) {
    for (std::size_t i = 0; i < enum_values.size(); ++i) {
        if (enum_values[i].value == value) return i;
    }
    return enum_values.size();
}

// A new entry is unique only if both its key (ignoring case) and its number are unused.
bool enum_value_is_unique(const std::vector<EnumValue>& enum_values, std::string_view key, std::uint32_t value) {
    return find_enum_value(enum_values, key) == enum_values.size() &&
           find_enum_value_by_value(enum_values, value) == enum_values.size();
}

}  // namespace vexo::config
