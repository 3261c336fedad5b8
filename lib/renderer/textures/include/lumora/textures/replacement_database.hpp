#pragma once
// A texture pack's replacement database ("lumora.json"): which image of the pack stands for
// which game texture, how it is loaded and shifted, and the pack-wide defaults and wildcard
// filters that decide entries left on Auto. Resolution binds the entries to files of a pack.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Lumora {

class FileSystem;

enum class ReplacementAutoPath : std::uint32_t { Lumora = 0, Rice = 1 };
enum class ReplacementOperation : std::uint32_t { Preload = 0, Stream = 1, Stall = 2, Auto = 3 };
enum class ReplacementShift : std::uint32_t { None = 0, Half = 1, Auto = 2 };

struct ReplacementConfiguration {
    ReplacementAutoPath autoPath = ReplacementAutoPath::Lumora;
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
    ReplacementShift defaultShift = ReplacementShift::Half;
    std::uint32_t configurationVersion = 3;
    std::uint32_t hashVersion = 5;
};

struct ReplacementHashes {
    std::string lumora;
    std::string rice;
};

struct ReplacementTexture {
    std::string path;
    ReplacementHashes hashes;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
};

struct ReplacementOperationFilter {
    std::string wildcard;
    ReplacementOperation operation = ReplacementOperation::Stream;
};

struct ReplacementShiftFilter {
    std::string wildcard;
    ReplacementShift shift = ReplacementShift::Half;
};

struct ReplacementResolvedPath {
    std::uint32_t directoryIndex = 0;
    std::uint64_t hash = 0;
    std::string relativePath;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementOperation originalOperation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
    ReplacementShift originalShift = ReplacementShift::Auto;
};

using ReplacementResolvedMap = std::unordered_map<std::uint64_t, ReplacementResolvedPath>;

struct ReplacementDatabase {
    ReplacementConfiguration configuration;
    std::vector<ReplacementTexture> textures;
    std::vector<ReplacementOperationFilter> operationFilters;
    std::vector<ReplacementShiftFilter> shiftFilters;
    std::vector<std::string> extraFiles;
    std::unordered_map<std::uint64_t, std::uint32_t> hashIndex;

    // Adds the entry, or replaces the entry indexed under the same hash; returns its index.
    std::uint32_t addReplacement(const ReplacementTexture& texture);
    // A copy of the entry indexed under the hash; a new record (empty hashes) when none is.
    ReplacementTexture getReplacement(std::uint64_t hash) const;
    void rebuildHashIndex();

    static std::uint64_t stringToHash(const std::string& text);
    static std::string hashToString(std::uint64_t hash);

    // '*' stands for any run of bytes, '?' for one byte; everything else matches itself.
    static bool matchWildcard(const std::string& pattern, const std::string& text);
    ReplacementOperation resolveOperation(const std::string& relativePath, ReplacementOperation operation) const;
    ReplacementShift resolveShift(const std::string& relativePath, ReplacementShift shift) const;
    void resolveOperations(ReplacementResolvedMap& resolved) const;
    void resolveShifts(ReplacementResolvedMap& resolved) const;
    static std::string removeKnownExtension(const std::string& path);
    // Binds every entry to a file of the pack. With `ddsOnly`, an entry found only as ".png"
    // is not stored; `missingHashes` receives the hash of each entry whose path names no file;
    // `preloadPaths` receives the path of each stored file that resolves to Preload.
    void resolvePaths(FileSystem& fileSystem, std::uint32_t directoryIndex, ReplacementResolvedMap& resolved,
                      bool ddsOnly, std::vector<std::uint64_t>* missingHashes,
                      std::unordered_set<std::string>* preloadPaths) const;
};

// Reading throws nlohmann::json's exceptions for values of the wrong JSON type.
// The path with every backslash turned into a forward slash, as the database stores paths.
std::string forwardSlashes(std::string text);

void to_json(nlohmann::json& json, ReplacementAutoPath value);
void from_json(const nlohmann::json& json, ReplacementAutoPath& value);
void to_json(nlohmann::json& json, ReplacementOperation value);
void from_json(const nlohmann::json& json, ReplacementOperation& value);
void to_json(nlohmann::json& json, ReplacementShift value);
void from_json(const nlohmann::json& json, ReplacementShift& value);
void to_json(nlohmann::json& json, const ReplacementConfiguration& value);
void from_json(const nlohmann::json& json, ReplacementConfiguration& value);
void to_json(nlohmann::json& json, const ReplacementHashes& value);
void from_json(const nlohmann::json& json, ReplacementHashes& value);
void to_json(nlohmann::json& json, const ReplacementTexture& value);
void from_json(const nlohmann::json& json, ReplacementTexture& value);
void to_json(nlohmann::json& json, const ReplacementOperationFilter& value);
void from_json(const nlohmann::json& json, ReplacementOperationFilter& value);
void to_json(nlohmann::json& json, const ReplacementShiftFilter& value);
void from_json(const nlohmann::json& json, ReplacementShiftFilter& value);
void to_json(nlohmann::json& json, const ReplacementDatabase& value);
void from_json(const nlohmann::json& json, ReplacementDatabase& value);

}  // namespace Lumora
