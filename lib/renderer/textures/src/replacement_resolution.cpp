// Resolution of a pack's entries: each entry is bound to a file of the pack (by its path, or by
// its file name through the auto-path scheme) with its effective operation and shift.
#include <array>

#include "lumora/textures/file_system.hpp"
#include "lumora/textures/replacement_database.hpp"

namespace Lumora {

namespace {

// In order of preference.
constexpr std::array<const char*, 2> knownExtensions{".dds", ".png"};

// Only ASCII A to Z are folded; all other bytes, including UTF-8, pass through unchanged.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Splits on either kind of slash; a path without a separator is returned whole.
std::string lastComponent(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The key under which a file found by name is looked up; empty when the name gives none.
std::string autoPathKey(ReplacementAutoPath scheme, const std::string& fileName) {
    switch (scheme) {
    // Lumora scheme: the lowercased name up to the first dot, e.g. "ABC123.dds" gives "abc123".
    case ReplacementAutoPath::Lumora: return lowerAscii(fileName.substr(0, fileName.find('.')));
    case ReplacementAutoPath::Rice: {
        // Rice scheme: the lowercased text between the first '#' and the last '_', e.g.
        // "GAME#1A2B_all.png" gives "1a2b"; a missing '#' or '_', or a '_' before the '#', gives
        // an empty key.
        const std::size_t hash = fileName.find('#');
        const std::size_t underscore = fileName.rfind('_');
        if (hash == std::string::npos || underscore == std::string::npos || underscore <= hash) return {};
        return lowerAscii(fileName.substr(hash + 1, underscore - hash - 1));
    }
    }
    return {};
}

}  // namespace

// Glob match where '?' matches one character and '*' matches any run, including an empty one.
// After a mismatch past a star, that star absorbs one more text character and matching resumes
// just after it; only the latest star is retried. E.g. "a*c" on "abbc" retries twice before 'c'
// matches.
bool ReplacementDatabase::matchWildcard(const std::string& pattern, const std::string& text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starText = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

ReplacementOperation ReplacementDatabase::resolveOperation(const std::string& relativePath,
                                                           ReplacementOperation operation) const {
    // Explicit operations are kept; only Auto goes through the configured default and the filters.
    if (operation != ReplacementOperation::Auto) return operation;
    ReplacementOperation result = configuration.defaultOperation;
    // Every filter is tested and the last match wins, so later filters override earlier ones.
    for (const ReplacementOperationFilter& filter : operationFilters) {
        if (matchWildcard(filter.wildcard, relativePath)) result = filter.operation;
    }
    return result;
}

ReplacementShift ReplacementDatabase::resolveShift(const std::string& relativePath, ReplacementShift shift) const {
    if (shift != ReplacementShift::Auto) return shift;
    ReplacementShift result = configuration.defaultShift;
    for (const ReplacementShiftFilter& filter : shiftFilters) {
        if (matchWildcard(filter.wildcard, relativePath)) result = filter.shift;
    }
    return result;
}

void ReplacementDatabase::resolveOperations(ReplacementResolvedMap& resolved) const {
    for (auto& [hash, record] : resolved) record.operation = resolveOperation(record.relativePath, record.originalOperation);
}

void ReplacementDatabase::resolveShifts(ReplacementResolvedMap& resolved) const {
    for (auto& [hash, record] : resolved) record.shift = resolveShift(record.relativePath, record.originalShift);
}

// Compares in lowercase but cuts the original string; both known extensions are four characters
// long, which is why exactly 4 is removed.
std::string ReplacementDatabase::removeKnownExtension(const std::string& path) {
    const std::string lower = lowerAscii(path);
    for (const char* extension : knownExtensions) {
        if (endsWith(lower, extension)) return path.substr(0, path.size() - 4);
    }
    return path;
}

void ReplacementDatabase::resolvePaths(FileSystem& fileSystem, std::uint32_t directoryIndex,
                                       ReplacementResolvedMap& resolved, bool ddsOnly,
                                       std::vector<std::uint64_t>* missingHashes,
                                       std::unordered_set<std::string>* preloadPaths) const {
    // The image files of the pack by the key their names give.
    std::unordered_map<std::string, std::string> autoPaths;
    // Walks every file of the pack; names without a dot, or starting with one such as ".png", are
    // skipped.
    for (auto at = fileSystem.begin(), end = fileSystem.end(); !at->equals(*end); at->increment()) {
        const std::string& path = at->value();
        const std::string fileName = lastComponent(path);
        const std::size_t dot = fileName.rfind('.');
        if (dot == std::string::npos || dot == 0) continue;
        const std::string extension = lowerAscii(fileName.substr(dot));
        if (extension != ".dds" && extension != ".png") continue;
        const std::string key = autoPathKey(configuration.autoPath, fileName);
        if (key.empty()) continue;
        // A later file with the same key replaces the earlier one.
        autoPaths[key] = forwardSlashes(path);
    }

    const auto store = [&](std::uint64_t hash, const std::string& relativePath, const ReplacementTexture& texture) {
        // The first binding for a hash is kept, including any entry already in resolved before
        // this call.
        if (resolved.count(hash) != 0) return;
        ReplacementResolvedPath record;
        record.directoryIndex = directoryIndex;
        record.hash = hash;
        record.relativePath = relativePath;
        record.originalOperation = texture.operation;
        record.originalShift = texture.shift;
        record.operation = resolveOperation(relativePath, texture.operation);
        record.shift = resolveShift(relativePath, texture.shift);
        // Preload paths are only collected when the caller passes a set.
        if (record.operation == ReplacementOperation::Preload && preloadPaths != nullptr) preloadPaths->insert(relativePath);
        resolved.emplace(hash, std::move(record));
    };

    for (const ReplacementTexture& texture : textures) {
        const std::uint64_t hash = stringToHash(texture.hashes.lumora);
        if (!texture.path.empty()) {
            const std::string base = removeKnownExtension(forwardSlashes(texture.path));
            bool found = false;
            // ".dds" is tried before ".png" for the same base name, whichever extension the
            // database named.
            for (const char* extension : knownExtensions) {
                const std::string canonical = fileSystem.makeCanonical(base + extension);
                if (canonical.empty() || !fileSystem.exists(canonical)) continue;
                found = true;
                // With ddsOnly, a PNG still counts as found and is not reported missing, but it is
                // not stored.
                if (!(ddsOnly && std::string_view(extension) == ".png")) store(hash, forwardSlashes(canonical), texture);
                break;
            }
            // Only entries with an explicit path can be reported missing; entries matched by file
            // name never are.
            if (!found && missingHashes != nullptr) missingHashes->push_back(hash);
            continue;
        }
        // An entry without a path is looked up by the hash string of the active scheme; an empty
        // string gives no match.
        const std::string& key = configuration.autoPath == ReplacementAutoPath::Lumora ? texture.hashes.lumora
                                 : configuration.autoPath == ReplacementAutoPath::Rice ? texture.hashes.rice
                                                                                      : std::string();
        const auto found = autoPaths.find(key);
        if (!key.empty() && found != autoPaths.end()) store(hash, found->second, texture);
    }
}

}  // namespace Lumora
