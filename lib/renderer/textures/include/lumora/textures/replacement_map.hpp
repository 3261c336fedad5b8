#pragma once
// What texture packs bring into the texture cache: the loaded replacement textures with their
// pool, the packs' file systems and resolved entries, the low-mip textures and the database of
// an editable pack. Every loaded replacement counts in the pool's bytes; evictable ones that no
// cache slot references wait in least-recently-released order and the oldest are evicted when
// the total exceeds the limit. Preload results and low-mip textures are pinned.
// The owner serialises every call (the cache's texture-map mutex).

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lumora/textures/file_system.hpp"
#include "lumora/textures/low_mip_cache.hpp"
#include "lumora/textures/replacement_database.hpp"
#include "lumora/textures/texture.hpp"

namespace Lumora {

// One pack source: a folder or a zip archive, with the folder inside an archive that is the
// pack's root (empty for the archive's root).
struct ReplacementDirectory {
    std::filesystem::path dirOrZipPath;
    std::string zipBasePath;
};

// FNV-1a over the 8 bytes of a key or a texture's address.
struct FNV1aHash {
    std::size_t operator()(std::uint64_t value) const;
    std::size_t operator()(const Texture* texture) const;
};

struct LoadedReplacement {
    std::uint32_t directoryIndex = 0;
    std::string relativePath;
    std::unique_ptr<Texture> texture;
    std::int32_t references = 0;  // cache slots holding a reference
    std::list<Texture*>::iterator lruPosition;  // in unusedTextures; its end while referenced or pinned
};

using EvictedTextureList = std::vector<std::unique_ptr<Texture>>;

class ReplacementMap {
public:
    // Names a loaded file: XXH3-64 of the pack index (4 bytes, little-endian) and the path.
    static std::uint64_t loadedTextureKey(std::uint32_t directoryIndex, const std::string& relativePath);

    // Takes the texture loaded from the pack's file and counts its bytes: evictable ones in
    // the total and as the most recently released, others (Preload results) also as pinned.
    // When the file is already loaded, the first texture stays (slots may show and reference
    // it) and the newcomer goes to `evicted`. Returns the texture that now stands for the
    // file.
    Texture* addLoadedTexture(std::unique_ptr<Texture> texture, std::uint32_t directoryIndex,
                              const std::string& relativePath, bool evictable, EvictedTextureList& evicted);
    Texture* findLoadedTexture(std::uint32_t directoryIndex, const std::string& relativePath) const;

    // A slot takes or lets go of a reference; a referenced texture is pinned and never
    // evicted. Textures without an evictable entry are left alone.
    void addReference(const Texture* texture);
    void releaseReference(const Texture* texture);

    // Moves the unreferenced evictable textures released longest ago to `evicted` until the
    // total is within the limit; their files are requested again when next needed.
    void evictToLimit(EvictedTextureList& evicted);
    // Moves every loaded and low-mip texture to `evicted` and forgets the loaded packs' entries;
    // the file systems, resolved maps, hash versions, preload paths, database and the limit
    // stay for the next load to replace.
    void clear(EvictedTextureList& evicted);

    // The database as JSON (4-space indentation, one newline); false when the stream fails or
    // the database cannot be written as JSON.
    bool writeDatabaseJson(std::ostream& stream) const;
    // Keeps the database entries that name a file or whose hash the first pack resolves to a
    // file.
    void removeUnusedEntries();

    std::unordered_map<std::uint64_t, LoadedReplacement, FNV1aHash> loadedTextures;
    std::unordered_map<const Texture*, LoadedReplacement*, FNV1aHash> textureEntries;  // evictable ones
    std::list<Texture*> unusedTextures;  // front: most recently released
    std::vector<std::uint32_t> usedHashVersions;
    LowMipTextureMap lowMipTextures;
    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    std::vector<ReplacementResolvedMap> resolvedPathMaps;
    std::vector<std::uint32_t> packHashVersions;
    // Per pack, the files already requested (Preload files, then each streamed request).
    std::vector<std::unordered_set<std::string>> preloadPaths;
    // Per pack, the records waiting for a streamed file.
    std::vector<std::unordered_multimap<std::string, ReplacementResolvedPath>> packPathMaps;
    std::vector<ReplacementDirectory> replacementDirectories;
    std::uint64_t pinnedBytes = 0;
    std::uint64_t totalBytes = 0;
    std::uint64_t poolMaxBytes = 0;
    ReplacementDatabase replacementDatabase;
    bool databaseEditable = false;
};

}  // namespace Lumora
