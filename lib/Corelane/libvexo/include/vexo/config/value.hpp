#pragma once
// The value of one configuration option.

#include <cstdint>
#include <string>
#include <variant>

namespace vexo::config {

enum class OptionType : std::uint32_t { Enum = 1, Number = 2, String = 3, Bool = 4 };

// The kinds a Value holds, numbered as its alternatives.
enum class ValueTag : std::uint32_t { None = 0, U32 = 1, Double = 2, String = 3, Bool = 4 };

struct Value {
    // u32 for Enum options, double for Number, string for String, bool for Bool.
    std::variant<std::monostate, std::uint32_t, double, std::string, bool> data;

    Value() = default;
    Value(std::uint32_t value) : data(value) {}
    Value(double value) : data(value) {}
    Value(std::string value) : data(std::move(value)) {}
    Value(const char* value) : data(std::string(value)) {}
    Value(bool value) : data(value) {}

    ValueTag tag() const { return static_cast<ValueTag>(data.index()); }
    bool is_none() const { return data.index() == 0; }

    // The payload when the value holds that kind, else null.
    const std::uint32_t* if_u32() const { return std::get_if<std::uint32_t>(&data); }
    const double* if_double() const { return std::get_if<double>(&data); }
    const std::string* if_string() const { return std::get_if<std::string>(&data); }
    const bool* if_bool() const { return std::get_if<bool>(&data); }

    // Equal kinds and equal payloads; doubles compare numerically (0.0 equals -0.0, a NaN
    // equals nothing).
    friend bool operator==(const Value& a, const Value& b) = default;
};

// Truncation toward zero to a signed 32-bit number; a NaN or a value outside the range
// gives INT32_MIN. Used where a Number option is read as an integer.
std::int32_t truncate_to_int32(double value);

}  // namespace vexo::config
