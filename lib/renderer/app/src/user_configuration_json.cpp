/*
 * Reads and writes UserConfiguration as a JSON document whose "configuration" object holds one key
 * per field. Enumerations are stored as strings from per-type name tables, and numbers and
 * booleans as JSON values. Reading goes through KeyReader, which gives the default for a missing
 * key and throws an nlohmann type_error for a value of the wrong type. read() catches any JSON
 * exception, resets every field to its default and returns false. No range checks happen here.
 */
#include <cmath>
#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lumora/app/user_configuration.hpp"

namespace Lumora {
namespace {

using Json = nlohmann::json;
using Config = UserConfiguration;

// The strings of each enumeration, indexed by value.
constexpr std::string_view graphicsAPINames[] = {"D3D12", "Vulkan", "Metal", "Automatic"};
constexpr std::string_view resolutionNames[] = {"Original", "WindowIntegerScale", "Manual"};
constexpr std::string_view antialiasingNames[] = {"None", "MSAA2X", "MSAA4X", "MSAA8X"};
constexpr std::string_view filteringNames[] = {"Nearest", "Linear", "AntiAliasedPixelScaling"};
// Shared by aspectRatio and extAspectRatio.
constexpr std::string_view aspectRatioNames[] = {"Original", "Expand", "Manual"};
constexpr std::string_view upscale2DNames[] = {"Original", "ScaledOnly", "All"};
constexpr std::string_view refreshRateNames[] = {"Original", "Display", "Manual"};
constexpr std::string_view internalColorFormatNames[] = {"Standard", "High", "Automatic"};
constexpr std::string_view hardwareResolveNames[] = {"Disabled", "Enabled", "Automatic"};

// A value outside the table is written as the first name; for example, Antialiasing value 9 is
// written as "None".
template <typename Enum>
Json enumToJson(Enum value, std::span<const std::string_view> names) {
    const auto index = static_cast<std::int32_t>(value);
    const bool known = index >= 0 && static_cast<std::size_t>(index) < names.size();
    return std::string(names[known ? static_cast<std::size_t>(index) : 0]);
}

// A value equal to none of the names (any other string or type) gives the first value.
template <typename Enum>
Enum enumFromJson(const Json& value, std::span<const std::string_view> names) {
    // The comparison is exact and case-sensitive. "vulkan" matches nothing and gives value 0,
    // which is D3D12, not the field's default.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (value.is_string() && value.get_ref<const std::string&>() == names[i]) return static_cast<Enum>(i);
    }
    return static_cast<Enum>(0);
}

// A fraction is truncated toward zero; numbers beyond the 32-bit range saturate so that
// validate() can clamp them.
std::int32_t integerFromNumber(const Json& value) {
    double number;
    // Unsigned is tested first, so a value above the int64 range keeps its magnitude as a double
    // before it saturates.
    if (value.is_number_integer() && value.is_number_unsigned()) {
        number = static_cast<double>(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        number = static_cast<double>(value.get<std::int64_t>());
    } else {
        // For example, 2.9 gives 2, -2.9 gives -2, and 5e9 saturates to 2147483647 below.
        number = std::trunc(value.get<double>());
    }
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // The clamp is done in double before the cast, because converting an out-of-range double to an
    // integer is undefined.
    return static_cast<std::int32_t>(number < lowest ? lowest : (number > highest ? highest : number));
}

// Builds an nlohmann type_error, code 302, so that read() catches it like any parser error. The
// message names the offending key.
[[noreturn]] void throwTypeError(const char* key, const char* expected) {
    throw Json::type_error::create(302, std::string("type must be ") + expected + ", but is another type for \"" +
                                            key + "\"", nullptr);
}

// Fetchers for one key of "configuration": a missing key gives the fallback.
class KeyReader {
public:
    explicit KeyReader(const Json& object) : object_(object) {}

    template <typename Enum>
    Enum enumeration(const char* key, Enum fallback, std::span<const std::string_view> names) const {
        const Json* value = find(key);
        return value == nullptr ? fallback : enumFromJson<Enum>(*value, names);
    }
    // Numbers, and also true and false as 1 and 0.
    std::int32_t integerOrBool(const char* key, std::int32_t fallback) const {
        const Json* value = find(key);
        if (value == nullptr) return fallback;
        if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
        return integer(key, *value);
    }
    // Unlike integerOrBool, true and false here fail with a type error.
    std::int32_t integerOnly(const char* key, std::int32_t fallback) const {
        const Json* value = find(key);
        return value == nullptr ? fallback : integer(key, *value);
    }
    // Accepts integers as well as floating-point values.
    double number(const char* key, double fallback) const {
        const Json* value = find(key);
        if (value == nullptr) return fallback;
        if (!value->is_number()) throwTypeError(key, "number");
        return value->get<double>();
    }
    // Only JSON true or false is accepted; numbers such as 1 throw.
    bool boolean(const char* key, bool fallback) const {
        const Json* value = find(key);
        if (value == nullptr) return fallback;
        if (!value->is_boolean()) throwTypeError(key, "boolean");
        return value->get<bool>();
    }

private:
    const Json* find(const char* key) const {
        const auto found = object_.find(key);
        return found == object_.end() ? nullptr : &*found;
    }
    static std::int32_t integer(const char* key, const Json& value) {
        if (!value.is_number()) throwTypeError(key, "number");
        return integerFromNumber(value);
    }

    const Json& object_;
};

// Every field starts from a default-constructed configuration's value when its key is missing.
// Unknown keys are ignored, and the first value of the wrong type aborts the whole read.
Config configurationFromJson(const Json& object) {
    if (!object.is_object()) throwTypeError("configuration", "object");
    const Config defaults;
    const KeyReader keys(object);
    Config c;
    c.graphicsAPI = keys.enumeration("graphicsAPI", defaults.graphicsAPI, graphicsAPINames);
    c.resolution = keys.enumeration("resolution", defaults.resolution, resolutionNames);
    // displayBuffering accepts numbers only, while downsampleMultiplier and refreshRateTarget also
    // take booleans as 1 and 0.
    c.displayBuffering = keys.integerOnly("displayBuffering", defaults.displayBuffering);
    c.antialiasing = keys.enumeration("antialiasing", defaults.antialiasing, antialiasingNames);
    c.resolutionMultiplier = keys.number("resolutionMultiplier", defaults.resolutionMultiplier);
    c.downsampleMultiplier = keys.integerOrBool("downsampleMultiplier", defaults.downsampleMultiplier);
    c.filtering = keys.enumeration("filtering", defaults.filtering, filteringNames);
    c.aspectRatio = keys.enumeration("aspectRatio", defaults.aspectRatio, aspectRatioNames);
    c.aspectTarget = keys.number("aspectTarget", defaults.aspectTarget);
    c.extAspectRatio = keys.enumeration("extAspectRatio", defaults.extAspectRatio, aspectRatioNames);
    c.extAspectTarget = keys.number("extAspectTarget", defaults.extAspectTarget);
    c.upscale2D = keys.enumeration("upscale2D", defaults.upscale2D, upscale2DNames);
    c.threePointFiltering = keys.boolean("threePointFiltering", defaults.threePointFiltering);
    c.refreshRate = keys.enumeration("refreshRate", defaults.refreshRate, refreshRateNames);
    c.refreshRateTarget = keys.integerOrBool("refreshRateTarget", defaults.refreshRateTarget);
    c.internalColorFormat =
        keys.enumeration("internalColorFormat", defaults.internalColorFormat, internalColorFormatNames);
    c.hardwareResolve = keys.enumeration("hardwareResolve", defaults.hardwareResolve, hardwareResolveNames);
    c.idleWorkActive = keys.boolean("idleWorkActive", defaults.idleWorkActive);
    c.developerMode = keys.boolean("developerMode", defaults.developerMode);
    return c;
}

// Every field is written, so a later read finds all keys present.
Json configurationToJson(const Config& c) {
    Json object = Json::object();
    object["graphicsAPI"] = enumToJson(c.graphicsAPI, graphicsAPINames);
    object["resolution"] = enumToJson(c.resolution, resolutionNames);
    object["displayBuffering"] = c.displayBuffering;
    object["antialiasing"] = enumToJson(c.antialiasing, antialiasingNames);
    object["resolutionMultiplier"] = c.resolutionMultiplier;
    object["downsampleMultiplier"] = c.downsampleMultiplier;
    object["filtering"] = enumToJson(c.filtering, filteringNames);
    object["aspectRatio"] = enumToJson(c.aspectRatio, aspectRatioNames);
    object["aspectTarget"] = c.aspectTarget;
    object["extAspectRatio"] = enumToJson(c.extAspectRatio, aspectRatioNames);
    object["extAspectTarget"] = c.extAspectTarget;
    object["upscale2D"] = enumToJson(c.upscale2D, upscale2DNames);
    object["threePointFiltering"] = c.threePointFiltering;
    object["refreshRate"] = enumToJson(c.refreshRate, refreshRateNames);
    object["refreshRateTarget"] = c.refreshRateTarget;
    object["internalColorFormat"] = enumToJson(c.internalColorFormat, internalColorFormatNames);
    object["hardwareResolve"] = enumToJson(c.hardwareResolve, hardwareResolveNames);
    object["idleWorkActive"] = c.idleWorkActive;
    object["developerMode"] = c.developerMode;
    return object;
}

}  // namespace

// A document without a "configuration" key reads as all defaults and still succeeds. A parse or
// type error resets to defaults and returns false.
bool UserConfiguration::read(std::istream& stream) {
    try {
        Json document;
        // Non-strict: text after the first complete value is ignored.
        stream >> document;
        // A top-level value other than an object is reported through the same type-error path.
        if (!document.is_object()) throwTypeError("the document", "object");
        const auto found = document.find("configuration");
        *this = found == document.end() ? Config() : configurationFromJson(*found);
    } catch (const Json::exception& error) {
        std::fprintf(stderr, "JSON parsing error: %s\n", error.what());
        *this = Config();
        return false;
    }
    // A stream that sets badbit gives false even after a successful parse.
    return !stream.bad();
}

// Writes the document with four-space indentation and a trailing newline. Success is judged by
// badbit after the flush.
bool UserConfiguration::write(std::ostream& stream) const {
    Json document = Json::object();
    document["configuration"] = configurationToJson(*this);
    stream << document.dump(4) << '\n';
    stream.flush();
    return !stream.bad();
}

}  // namespace Lumora
