// The replacement database: its JSON form, key by key with the defaults of each, and the hash
// index over its entries.
#include "lumora/textures/replacement_database.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Lumora {

using nlohmann::json;

namespace {

// A name's index in its table is the enum value it stands for, so reordering a table changes what
// files mean: "stall" is operation 2.
constexpr std::array<std::string_view, 2> autoPathNames{"lumora", "rice"};
constexpr std::array<std::string_view, 4> operationNames{"preload", "stream", "stall", "auto"};
constexpr std::array<std::string_view, 3> shiftNames{"none", "half", "auto"};

// The row whose name the value is; the first row for any other value, a non-string included.
template <typename Enum, std::size_t count>
Enum enumFromJson(const json& value, const std::array<std::string_view, count>& names) {
    // Matching is exact and case-sensitive: "Stream" falls through to row 0, "preload".
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        for (std::size_t i = 0; i < count; ++i) {
            if (text == names[i]) return static_cast<Enum>(i);
        }
    }
    return static_cast<Enum>(0);
}

template <typename Enum, std::size_t count>
std::string_view enumName(Enum value, const std::array<std::string_view, count>& names) {
    const auto index = static_cast<std::uint32_t>(value);
    // An out-of-range enum value is written as the first row's name.
    return index < count ? names[index] : names[0];
}

void requireDatabaseObject(const json& value) {
    if (!value.is_object()) {
        throw json::type_error::create(302, std::string("type must be object, but is ") + value.type_name(), &value);
    }
}

// A number or boolean as u32: fractions are truncated, and values beyond 64-bit integers
// (or not numbers at all) give 0, so no conversion is undefined.
std::uint32_t versionNumber(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned()) return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<std::uint32_t>(value.get<std::int64_t>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Written as a negated < so that NaN also gives 0; 3.9 gives 3, and -1 gives 0xFFFFFFFF.
        if (!(std::fabs(number) < 9.0e18)) return 0;
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(number));
    }
    // Strings, arrays, objects and null throw rather than giving 0.
    throw json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), &value);
}

// The member's value when the object has it.
const json* databaseMember(const json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

template <typename T>
void readMember(const json& object, const char* key, T& value) {
    // An absent key leaves value as it was, so each reader sets its defaults before calling this;
    // get_to dispatches to the from_json overloads in this file.
    if (const json* found = databaseMember(object, key)) found->get_to(value);
}

}  // namespace

std::string forwardSlashes(std::string text) {
    for (char& c : text) {
        // "textures\\a.png" becomes "textures/a.png".
        if (c == '\\') c = '/';
    }
    return text;
}

void to_json(json& value, ReplacementAutoPath autoPath) { value = enumName(autoPath, autoPathNames); }
void from_json(const json& value, ReplacementAutoPath& autoPath) {
    autoPath = enumFromJson<ReplacementAutoPath>(value, autoPathNames);
}
void to_json(json& value, ReplacementOperation operation) { value = enumName(operation, operationNames); }
void from_json(const json& value, ReplacementOperation& operation) {
    operation = enumFromJson<ReplacementOperation>(value, operationNames);
}
void to_json(json& value, ReplacementShift shift) { value = enumName(shift, shiftNames); }
void from_json(const json& value, ReplacementShift& shift) { shift = enumFromJson<ReplacementShift>(value, shiftNames); }

void to_json(json& value, const ReplacementConfiguration& configuration) {
    // configurationVersion is always written as 3, whatever the field holds.
    value = json{{"autoPath", configuration.autoPath},
                 {"configurationVersion", 3},
                 {"defaultOperation", configuration.defaultOperation},
                 {"defaultShift", configuration.defaultShift},
                 {"hashVersion", configuration.hashVersion}};
}

void from_json(const json& value, ReplacementConfiguration& configuration) {
    requireDatabaseObject(value);
    const json* version = databaseMember(value, "configurationVersion");
    // A file without a version is treated as version 1.
    configuration.configurationVersion = version != nullptr ? versionNumber(*version) : 1;
    configuration.autoPath = ReplacementAutoPath::Lumora;
    readMember(value, "autoPath", configuration.autoPath);
    configuration.defaultOperation = ReplacementOperation::Stream;
    readMember(value, "defaultOperation", configuration.defaultOperation);
    // Files before version 3 had no half-texel shift.
    configuration.defaultShift = configuration.configurationVersion >= 3 ? ReplacementShift::Half : ReplacementShift::None;
    readMember(value, "defaultShift", configuration.defaultShift);
    const json* hashVersion = databaseMember(value, "hashVersion");
    configuration.hashVersion = hashVersion != nullptr ? versionNumber(*hashVersion) : 1;
}

void to_json(json& value, const ReplacementHashes& hashes) {
    value = json{{"lumora", hashes.lumora}, {"rice", hashes.rice}};
}

void from_json(const json& value, ReplacementHashes& hashes) {
    requireDatabaseObject(value);
    // Reset first so a key absent from this object does not keep a previous value.
    hashes = {};
    // "lumorav1" is an older name of the same hash; "lumora" wins when both are there.
    readMember(value, "lumorav1", hashes.lumora);
    readMember(value, "lumora", hashes.lumora);
    readMember(value, "rice", hashes.rice);
}

void to_json(json& value, const ReplacementTexture& texture) {
    value = json{{"path", texture.path}, {"hashes", texture.hashes}};
    // Auto is left out of the written entry.
    if (texture.operation != ReplacementOperation::Auto) value["operation"] = texture.operation;
    if (texture.shift != ReplacementShift::Auto) value["shift"] = texture.shift;
}

void from_json(const json& value, ReplacementTexture& texture) {
    requireDatabaseObject(value);
    // Reset first, so absent keys take the texture type's own default values.
    texture = {};
    readMember(value, "path", texture.path);
    readMember(value, "hashes", texture.hashes);
    readMember(value, "operation", texture.operation);
    readMember(value, "shift", texture.shift);
}

void to_json(json& value, const ReplacementOperationFilter& filter) {
    value = json{{"wildcard", filter.wildcard}, {"operation", filter.operation}};
}

void from_json(const json& value, ReplacementOperationFilter& filter) {
    requireDatabaseObject(value);
    filter = {};
    readMember(value, "wildcard", filter.wildcard);
    // Backslashes in wildcards are turned into forward slashes on read.
    filter.wildcard = forwardSlashes(std::move(filter.wildcard));
    readMember(value, "operation", filter.operation);
}

void to_json(json& value, const ReplacementShiftFilter& filter) {
    value = json{{"wildcard", filter.wildcard}, {"shift", filter.shift}};
}

void from_json(const json& value, ReplacementShiftFilter& filter) {
    requireDatabaseObject(value);
    filter = {};
    readMember(value, "wildcard", filter.wildcard);
    filter.wildcard = forwardSlashes(std::move(filter.wildcard));
    readMember(value, "shift", filter.shift);
}

void to_json(json& value, const ReplacementDatabase& database) {
    value = json{{"configuration", database.configuration},
                 {"textures", database.textures},
                 {"operationFilters", database.operationFilters},
                 {"shiftFilters", database.shiftFilters},
                 {"extraFiles", database.extraFiles}};
}

void from_json(const json& value, ReplacementDatabase& database) {
    requireDatabaseObject(value);
    // Each part is reset before reading, so an absent key leaves that part at its default or
    // empty.
    database.configuration = {};
    readMember(value, "configuration", database.configuration);
    database.textures.clear();
    readMember(value, "textures", database.textures);
    database.operationFilters.clear();
    readMember(value, "operationFilters", database.operationFilters);
    database.shiftFilters.clear();
    readMember(value, "shiftFilters", database.shiftFilters);
    database.extraFiles.clear();
    readMember(value, "extraFiles", database.extraFiles);
    // The index depends on textures, so it is rebuilt only after they are read.
    database.rebuildHashIndex();
    // Set after the configuration has been read, so the default shift already follows the file's
    // own version while the database now counts as version 3.
    database.configuration.configurationVersion = 3;
}

std::uint32_t ReplacementDatabase::addReplacement(const ReplacementTexture& texture) {
    // The key is the "lumora" hex string parsed to a number.
    const std::uint64_t hash = stringToHash(texture.hashes.lumora);
    const auto found = hashIndex.find(hash);
    if (found != hashIndex.end()) {
        // An existing hash is overwritten in place and keeps its index.
        textures[found->second] = texture;
        return found->second;
    }
    const auto index = static_cast<std::uint32_t>(textures.size());
    hashIndex[hash] = index;
    textures.push_back(texture);
    return index;
}

ReplacementTexture ReplacementDatabase::getReplacement(std::uint64_t hash) const {
    const auto found = hashIndex.find(hash);
    // An unknown hash gives a default-constructed texture.
    return found != hashIndex.end() ? textures[found->second] : ReplacementTexture{};
}

void ReplacementDatabase::rebuildHashIndex() {
    hashIndex.clear();
    for (std::uint32_t i = 0; i < textures.size(); ++i) {
        // Textures with an empty "lumora" hash are not indexed; with duplicate hashes the last
        // texture wins, so two entries at 0 and 4 with one hash index to 4.
        if (!textures[i].hashes.lumora.empty()) hashIndex[stringToHash(textures[i].hashes.lumora)] = i;
    }
}

std::uint64_t ReplacementDatabase::stringToHash(const std::string& text) {
    // Base 16, stopping at the first non-hex character: "1f" gives 31, text with no hex digits
    // gives 0, an optional "0x" prefix is accepted, and overflow gives ULLONG_MAX.
    return std::strtoull(text.c_str(), nullptr, 16);
}

std::string ReplacementDatabase::hashToString(std::uint64_t hash) {
    char text[17];
    // Sixteen lowercase zero-padded digits plus the terminator: 31 gives "000000000000001f", which
    // stringToHash parses back to 31.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace Lumora
