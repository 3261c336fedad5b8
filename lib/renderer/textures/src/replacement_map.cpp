/*
 * Owns the loaded replacement textures, keyed by a 64-bit hash of directory index plus relative
 * path, and keeps their byte counts. Evictable textures with no references sit in an LRU list
 * whose front is the most recently released. addReference takes a texture out of that list and
 * releaseReference puts it back, moving its bytes into and out of pinnedBytes. evictToLimit drops
 * textures from the back of the list until totalBytes fits poolMaxBytes. It and clear never
 * destroy textures in place: ownership goes to the caller's evicted list.
 */
#include "lumora/textures/replacement_map.hpp"

#include <cstdio>
#include <cstring>
#include <exception>

#include <nlohmann/json.hpp>
#include <xxhash.h>

namespace Lumora {

namespace {

// FNV-1a over the eight bytes of the value, least significant byte first; on a narrower size_t the
// result is truncated.
std::size_t fnv1a(std::uint64_t value) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (int i = 0; i < 8; ++i) {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= 0x100000001B3ull;
    }
    return static_cast<std::size_t>(hash);
}

}  // namespace

std::size_t FNV1aHash::operator()(std::uint64_t value) const { return fnv1a(value); }

// Hashes the pointer's address, so textureEntries is looked up by identity and not by texture
// contents.
std::size_t FNV1aHash::operator()(const Texture* texture) const {
    return fnv1a(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(texture)));
}

// Hashes four little-endian bytes of the directory index followed by the path bytes, so the same
// path in two directories gives two keys; e.g. index 1 and "a.dds" hash the nine bytes 01 00 00 00
// 'a' '.' 'd' 'd' 's'.
std::uint64_t ReplacementMap::loadedTextureKey(std::uint32_t directoryIndex, const std::string& relativePath) {
    std::string bytes(4 + relativePath.size(), '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((directoryIndex >> (8 * i)) & 0xFF);
    std::memcpy(bytes.data() + 4, relativePath.data(), relativePath.size());
    return XXH3_64bits(bytes.data(), bytes.size());
}

Texture* ReplacementMap::addLoadedTexture(std::unique_ptr<Texture> texture, std::uint32_t directoryIndex,
                                          const std::string& relativePath, bool evictable,
                                          EvictedTextureList& evicted) {
    // try_emplace default-constructs an entry only for a new key; otherwise position refers to the
    // entry already there.
    const auto [position, inserted] = loadedTextures.try_emplace(loadedTextureKey(directoryIndex, relativePath));
    LoadedReplacement& entry = position->second;
    if (!inserted) {
        // The file arrived twice (a stall load inside a batch while a stream request for the
        // same file was out). Slots may show and reference the first texture.
        evicted.push_back(std::move(texture));
        // The duplicate goes to evicted, so the caller decides when it is destroyed; no byte
        // counts change and the first texture is returned.
        return entry.texture.get();
    }
    entry.directoryIndex = directoryIndex;
    entry.relativePath = relativePath;
    entry.texture = std::move(texture);
    // end() stands for "not in the LRU list"; non-evictable textures keep it and get no
    // textureEntries record, so addReference and releaseReference ignore them.
    entry.lruPosition = unusedTextures.end();
    Texture* loaded = entry.texture.get();
    totalBytes += loaded->memorySize;
    // A new evictable texture starts unreferenced and becomes the most recently used.
    if (evictable) {
        unusedTextures.push_front(loaded);
        entry.lruPosition = unusedTextures.begin();
        textureEntries.emplace(loaded, &entry);
    } else {
        // Pinned textures count in both totals, so evictToLimit can never bring totalBytes below
        // pinnedBytes.
        pinnedBytes += loaded->memorySize;
    }
    return loaded;
}

Texture* ReplacementMap::findLoadedTexture(std::uint32_t directoryIndex, const std::string& relativePath) const {
    const auto found = loadedTextures.find(loadedTextureKey(directoryIndex, relativePath));
    return found == loadedTextures.end() ? nullptr : found->second.texture.get();
}

void ReplacementMap::addReference(const Texture* texture) {
    const auto found = textureEntries.find(texture);
    if (found == textureEntries.end()) return;
    LoadedReplacement& entry = *found->second;
    // On the first reference the texture leaves the LRU list, and its bytes count as pinned until
    // the last release.
    if (entry.references == 0) {
        unusedTextures.erase(entry.lruPosition);
        entry.lruPosition = unusedTextures.end();
        pinnedBytes += texture->memorySize;
    }
    entry.references += 1;
}

void ReplacementMap::releaseReference(const Texture* texture) {
    const auto found = textureEntries.find(texture);
    if (found == textureEntries.end()) return;
    LoadedReplacement& entry = *found->second;
    // Each call must follow a matching addReference; when the count reaches zero the texture goes
    // back to the front of the LRU list and stops counting as pinned.
    entry.references -= 1;
    if (entry.references == 0) {
        unusedTextures.push_front(entry.texture.get());
        entry.lruPosition = unusedTextures.begin();
        pinnedBytes -= texture->memorySize;
    }
}

void ReplacementMap::evictToLimit(EvictedTextureList& evicted) {
    // Stops early once only referenced or pinned textures remain, so totalBytes can stay above
    // poolMaxBytes.
    while (totalBytes > poolMaxBytes && !unusedTextures.empty()) {
        Texture* texture = unusedTextures.back();
        const auto found = textureEntries.find(texture);
        LoadedReplacement& entry = *found->second;
        // The path leaves its directory's preload set when the index is in range, so it is no
        // longer listed as preloaded.
        if (entry.directoryIndex < preloadPaths.size()) preloadPaths[entry.directoryIndex].erase(entry.relativePath);
        // The key is computed before the erasures below because it is read from the entry.
        const std::uint64_t key = loadedTextureKey(entry.directoryIndex, entry.relativePath);
        totalBytes -= texture->memorySize;
        evicted.push_back(std::move(entry.texture));
        textureEntries.erase(found);
        loadedTextures.erase(key);
        unusedTextures.pop_back();
    }
}

void ReplacementMap::clear(EvictedTextureList& evicted) {
    // Ownership of every loaded texture and of each low-mip texture (the pair's first member)
    // moves to evicted before the maps are cleared.
    for (auto& [key, entry] : loadedTextures) evicted.push_back(std::move(entry.texture));
    for (auto& [path, lowMip] : lowMipTextures) evicted.push_back(std::move(lowMip.first));
    loadedTextures.clear();
    textureEntries.clear();
    unusedTextures.clear();
    lowMipTextures.clear();
    replacementDirectories.clear();
    usedHashVersions.clear();
    packPathMaps.clear();
    databaseEditable = false;
    pinnedBytes = 0;
    totalBytes = 0;
}

// Returns false on a stream failure, or on any exception from converting or dumping, which is also
// printed to stderr; the output is indented by four spaces and ends with a newline.
bool ReplacementMap::writeDatabaseJson(std::ostream& stream) const {
    try {
        const nlohmann::json json = replacementDatabase;
        stream << json.dump(4) << '\n';
        stream.flush();
        return !stream.fail();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "JSON writing error: %s\n", error.what());
        return false;
    }
}

// Keeps an entry that names a path, or whose hash the first resolved pack binds to a non-empty
// relative path; the hash index is rebuilt to match the shortened list.
void ReplacementMap::removeUnusedEntries() {
    const ReplacementResolvedMap* firstPack = resolvedPathMaps.empty() ? nullptr : &resolvedPathMaps.front();
    std::vector<ReplacementTexture> kept;
    for (const ReplacementTexture& texture : replacementDatabase.textures) {
        bool used = !texture.path.empty();
        if (!used && firstPack != nullptr) {
            const auto found = firstPack->find(ReplacementDatabase::stringToHash(texture.hashes.lumora));
            used = found != firstPack->end() && !found->second.relativePath.empty();
        }
        if (used) kept.push_back(texture);
    }
    replacementDatabase.textures = std::move(kept);
    replacementDatabase.rebuildHashIndex();
}

}  // namespace Lumora
