// The texture cache's replacement side: loading texture packs in order, unloading them, and
// editing the database of a pack loaded as a single folder.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "lumora/app/thread.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/textures/file_system_directory.hpp"
#include "lumora/textures/file_system_zip.hpp"
#include "lumora/textures/low_mip_cache.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "lumora/textures/tmem_hash.hpp"

namespace Lumora {

namespace {

// Name of the database file at the root of a pack; saving also writes the same name with ".new"
// and ".old" appended beside it.
constexpr char databaseFileName[] = "lumora.json";

// Opens one pack source, or says why it cannot be opened. Any status error counts as a
// missing path: a pack under a folder the user cannot read is refused, not fatal.
std::unique_ptr<FileSystem> openPackSource(const ReplacementDirectory& directory) {
    std::error_code error;
    // The error_code overload records a failure instead of throwing, so an unreadable path falls
    // through to the checks below.
    const std::filesystem::file_status status = std::filesystem::status(directory.dirOrZipPath, error);
    // A regular file is opened as a zip archive, with zipBasePath passed along; a folder goes the
    // other way.
    if (!error && std::filesystem::is_regular_file(status)) {
        std::unique_ptr<FileSystem> zip = FileSystemZip::create(directory.dirOrZipPath, directory.zipBasePath);
        // The null result is returned as is, and the caller then refuses the whole list of packs.
        if (zip == nullptr) std::fprintf(stderr, "Failed to load file system as a pack for replacements.\n");
        return zip;
    }
    // A missing path, a status error, and anything that is neither a file nor a folder all end
    // here.
    if (error || !std::filesystem::is_directory(status)) {
        std::fprintf(stderr, "Failed to identify what type of filesystem the path is.\n");
        return nullptr;
    }
    // The path is queried a second time; a failure or a negative answer from this query also
    // refuses the folder.
    if (!std::filesystem::is_directory(directory.dirOrZipPath, error)) {
        std::fprintf(stderr, "Failed to load file system as a directory for replacements.\n");
        return nullptr;
    }
    return std::make_unique<FileSystemDirectory>(directory.dirOrZipPath);
}

// The whole file, or empty when it is missing or cannot be read.
std::vector<std::uint8_t> readPackFile(FileSystem& fileSystem, const std::string& path) {
    // A size of zero is handled like a missing file, so an empty file also yields an empty vector.
    const std::uint64_t size = fileSystem.getSize(path);
    std::vector<std::uint8_t> bytes;
    if (size == 0) return bytes;
    bytes.resize(size);
    // A failed load clears the buffer, so callers get either all of the file's bytes or none of
    // them.
    if (!fileSystem.load(path, bytes.data(), size)) bytes.clear();
    return bytes;
}

}  // namespace

// Passed as a one-element list, so a single folder loaded this way gets an editable database.
bool TextureCache::loadReplacementDirectory(const ReplacementDirectory& directory) {
    return loadReplacementDirectories({directory});
}

bool TextureCache::loadReplacementDirectories(const std::vector<ReplacementDirectory>& directories) {
    // clearReplacementDirectories locks this same mutex again on this thread before the map lock
    // is taken below.
    const std::lock_guard processing(uploadProcessingMutex);
    // Every previous pack is unloaded first, so a failure later in this method leaves no pack file
    // system loaded.
    clearReplacementDirectories();
    const std::lock_guard mapLock(textureMapMutex);
    ReplacementMap& packs = textureMap.replacementMap;
    // Stored before any source is opened; saveReplacementDatabase later writes into the front
    // entry's path.
    packs.replacementDirectories = directories;
    // A folder without a usable database is edited from the defaults, never from the database
    // of the folder loaded before it.
    packs.replacementDatabase = ReplacementDatabase{};

    // Sources are opened in list order, and an index into this vector is the pack index used by
    // stream requests and resolved records.
    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    for (const ReplacementDirectory& directory : directories) {
        std::unique_ptr<FileSystem> fileSystem = openPackSource(directory);
        // A single source that cannot be opened rejects the whole list, and the method returns
        // false.
        if (fileSystem == nullptr) {
            packs.databaseEditable = false;
            return false;
        }
        if (dynamic_cast<FileSystemDirectory*>(fileSystem.get()) != nullptr) {
            // A plain folder is editable only when it is the sole entry in the list.
            packs.databaseEditable = directories.size() == 1;
        }
        fileSystems.push_back(std::move(fileSystem));
    }
    const std::size_t packCount = fileSystems.size();
    // Each of these per-pack vectors has packCount entries and is indexed by pack.
    std::vector<ReplacementResolvedMap> resolvedPathMaps(packCount);
    std::vector<std::uint32_t> packHashVersions(packCount, 0);
    std::vector<std::unordered_set<std::string>> preloadPaths(packCount);
    // A std::set keeps each version once, in ascending order; packs at versions 5, 3 and 5 give
    // {3, 5}.
    std::set<std::uint32_t> usedHashVersions;

    // The last pack first: where two packs offer the same low-mip texture, the later one's is
    // kept.
    std::vector<std::unique_ptr<tessel::RenderBuffer>> lowMipUploadBuffers;
    // Running byte total of all low-mip textures; it is added to the pinned and total counts only
    // after the upload has finished.
    std::uint64_t lowMipBytes = 0;
    // One command list records the low-mip uploads of every pack and is submitted once, after the
    // loop.
    replacementCommandList->begin();
    // Counts down from packCount − 1 to 0. The test decrements after comparing, so with packCount
    // 3 it visits 2, 1 and 0 and stops without unsigned wraparound.
    for (std::size_t pack = packCount; pack-- > 0;) {
        FileSystem& fileSystem = *fileSystems[pack];
        // Without a readable database, the pack keeps an empty resolved map and a hash version of
        // 0.
        const std::vector<std::uint8_t> databaseBytes = readPackFile(fileSystem, databaseFileName);
        if (!databaseBytes.empty()) {
            try {
                const nlohmann::json json =
                    nlohmann::json::parse(databaseBytes.begin(), databaseBytes.end(), nullptr, true, false);
                ReplacementDatabase database;
                from_json(json, database);
                // A database written with a hash version newer than this build supports is skipped
                // entirely, although the pack still loads its low-mip cache.
                if (database.configuration.hashVersion <= currentTMEMHashVersion) {
                    // Fills this pack's hash-to-path map and collects the files the database marks
                    // for preloading.
                    database.resolvePaths(fileSystem, static_cast<std::uint32_t>(pack), resolvedPathMaps[pack], false,
                                          nullptr, &preloadPaths[pack]);
                    packHashVersions[pack] = database.configuration.hashVersion;
                    usedHashVersions.insert(database.configuration.hashVersion);
                    // Only an editable single folder replaces the default database set above; for
                    // any other list, the defaults stay in place.
                    if (packs.databaseEditable) packs.replacementDatabase = std::move(database);
                }
            } catch (const std::exception& error) {
                // A parse or conversion error is only logged, and the pack stays loaded without
                // database entries.
                std::fprintf(stderr, "JSON parsing error: %s\n", error.what());
            }
        }
        const std::vector<std::uint8_t> lowMipBytesOfPack = readPackFile(fileSystem, lowMipCacheFileName);
        if (!lowMipBytesOfPack.empty()) {
            // Each pack gets its own upload buffer, which must stay alive until the copy below has
            // completed.
            lowMipUploadBuffers.emplace_back();
            // All packs add to the same lowMipTextures and lowMipBytes; because packs are
            // processed from last to first, a later pack's texture wins.
            if (!loadLowMipCache(copyWorker->device, replacementCommandList.get(), lowMipBytesOfPack.data(),
                                 lowMipBytesOfPack.size(), lowMipUploadBuffers.back(), packs.lowMipTextures,
                                 lowMipBytes)) {
                std::fprintf(stderr, "Failed to load low mip cache.\n");
            }
        }
    }
    replacementCommandList->end();
    // The recorded list is submitted and waited on only when some low-mip texture was loaded.
    if (!packs.lowMipTextures.empty()) {
        tessel::RenderCommandList* lists[] = {replacementCommandList.get()};
        copyWorker->commandQueue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, replacementFence.get());
        copyWorker->commandQueue->waitForCommandFence(replacementFence.get());
        packs.pinnedBytes += lowMipBytes;
        packs.totalBytes += lowMipBytes;
    }
    packs.usedHashVersions.assign(usedHashVersions.begin(), usedHashVersions.end());
    // Released only after the fence wait, because the copies read from these buffers.
    lowMipUploadBuffers.clear();
    packs.fileSystems = std::move(fileSystems);
    packs.resolvedPathMaps = std::move(resolvedPathMaps);
    packs.packHashVersions = std::move(packHashVersions);
    packs.preloadPaths = std::move(preloadPaths);
    // One empty path map per pack.
    packs.packPathMaps.assign(packCount, {});

    bool preloading = false;
    {
        const std::lock_guard lock(streamQueueMutex);
        for (std::size_t pack = 0; pack < packCount; ++pack) {
            for (const std::string& path : packs.preloadPaths[pack]) {
                // The final true marks the request as a preload.
                streamQueue.push_back(StreamRequest{static_cast<std::uint32_t>(pack), path, true});
                preloading = true;
            }
        }
    }
    if (preloading) {
        // Wakes the stream workers, which wait on this condition for requests.
        streamQueueChanged.notify_all();
        // A worker takes its request and counts itself active in one step, so an empty queue
        // with no active worker means every Preload file has been read.
        for (;;) {
            {
                const std::lock_guard lock(streamQueueMutex);
                // Polls while still holding the processing and map locks, so the load does not
                // return until every preload request has been read.
                if (streamQueue.empty() && streamThreadsActive < 1) break;
            }
            Thread::sleep(1);
        }
    }
    // Clears the pending list, then matches every cached texture against the new packs.
    recheckReplacements(true, 0);
    return true;
}

void TextureCache::clearReplacementDirectories() {
    const std::lock_guard processing(uploadProcessingMutex);
    // Drops queued requests and waits until no worker is active, so no worker is reading a file
    // system cleared below.
    waitForStreamIdle(true);
    {
        const std::lock_guard lock(streamStatsMutex);
        // Resets the stream load statistics for the packs that are being unloaded.
        streamLoadTimeTotal = 0;
        streamLoadCount = 0;
    }
    {
        // Neither a finished file nor a queued record of the packs going away may reach a batch.
        const std::lock_guard lock(uploadQueueMutex);
        streamResults.clear();
        pendingReplacements.clear();
    }
    const std::lock_guard mapLock(textureMapMutex);
    ReplacementMap& packs = textureMap.replacementMap;
    packs.preloadPaths.clear();
    packs.packPathMaps.clear();
    // Slots without a replacement are skipped. Each slot that has one loses the pointer and both
    // bits, and gets a new version number so that users of the slot see the change.
    for (std::uint32_t slot = 0; slot < textureMap.slotCount(); ++slot) {
        if (textureMap.replacements[slot] == nullptr) continue;
        textureMap.replacements[slot] = nullptr;
        // Word slot / 32, bit slot % 32; for example, slot 37 clears bit 5 of word 1.
        textureMap.replacementShiftHalf[slot / 32] &= ~(1u << (slot % 32));
        textureMap.replacementReferenced[slot / 32] &= ~(1u << (slot % 32));
        textureMap.versions[slot] += 1;
    }
    // One generation bump covers all the slots changed above.
    textureMap.generation += 1;
    // Textures released here go to evictedTextures, which are freed below or held while the map is
    // locked.
    packs.clear(textureMap.evictedTextures);
    packs.resolvedPathMaps.clear();
    packs.packHashVersions.clear();
    // No stream worker is reading, and none is asked for a file while the processing lock is held.
    packs.fileSystems.clear();
    // Evicted textures are freed right away only when lockCounter is zero; otherwise they stay in
    // evictedTextures.
    if (lockCounter == 0) textureMap.releaseEvicted();
}

bool TextureCache::addReplacement(std::uint64_t hash, const std::string& relativePath, ReplacementShift shift) {
    // Waits for workers to finish their current files without dropping queued requests.
    waitForStreamIdle(false);
    {
        std::unique_lock lock(uploadQueueMutex);
        // Blocks until the upload queue is drained before the pack lists change.
        uploadQueueFinished.wait(lock, [this] { return uploadQueue.empty(); });
    }
    // The upload thread reads the pack lists holding only the processing lock.
    const std::lock_guard processing(uploadProcessingMutex);
    const std::lock_guard mapLock(textureMapMutex);
    ReplacementMap& packs = textureMap.replacementMap;
    // Fails unless exactly one editable folder is loaded.
    if (!packs.databaseEditable || packs.fileSystems.empty()) return false;
    // Paths may come with backslashes as separators; here only the slash separates.
    const std::string path = forwardSlashes(relativePath);
    // Pack 0 is the only pack while the database is editable; a missing or empty file returns
    // false before any change is made.
    const std::vector<std::uint8_t> bytes = readPackFile(*packs.fileSystems[0], path);
    if (bytes.empty()) return false;

    // A texture already loaded from the same path is reused, and no new upload is recorded.
    Texture* reused = packs.findLoadedTexture(0, path);
    std::unique_ptr<Texture> texture;
    if (reused == nullptr) {
        std::unique_ptr<tessel::RenderBuffer> uploadBuffer;
        replacementCommandList->begin();
        // The file is decoded and its upload recorded into the replacement command list.
        texture = loadTextureFromBytes(copyWorker->device, replacementCommandList.get(), bytes.data(), bytes.size(),
                                       uploadBuffer);
        replacementCommandList->end();
        // A decode failure returns false before the database or the maps are touched.
        if (texture == nullptr) return false;
        tessel::RenderCommandList* lists[] = {replacementCommandList.get()};
        copyWorker->commandQueue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, replacementFence.get());
        copyWorker->commandQueue->waitForCommandFence(replacementFence.get());
    }

    ReplacementDatabase& database = packs.replacementDatabase;
    ReplacementTexture entry;
    // The database stores the path without its known extension, and the resolve calls below use
    // that stripped path.
    entry.path = ReplacementDatabase::removeKnownExtension(path);
    entry.hashes.lumora = ReplacementDatabase::hashToString(hash);
    entry.operation = ReplacementOperation::Auto;
    entry.shift = shift;
    database.addReplacement(entry);

    ReplacementResolvedPath record;
    record.directoryIndex = 0;
    record.hash = hash;
    record.relativePath = path;
    // Auto is resolved against the database's rules; the raw Auto and shift values are kept as the
    // originals.
    record.operation = database.resolveOperation(entry.path, entry.operation);
    record.originalOperation = ReplacementOperation::Auto;
    record.shift = database.resolveShift(entry.path, shift);
    record.originalShift = shift;
    // Overwrites any existing record for this hash in pack 0.
    packs.resolvedPathMaps[0][hash] = record;
    {
        const std::lock_guard lock(uploadQueueMutex);
        // A reused texture only needs its record applied. A new texture is handed over as a stream
        // result for pack 0, not marked as a preload, and gets a path map record.
        if (reused != nullptr) {
            pendingReplacements.push_back(record);
        } else {
            streamResults.push_back(StreamResult{std::move(texture), 0, path, false});
            packs.packPathMaps[0].emplace(path, record);
        }
    }
    uploadQueueChanged.notify_all();
    return true;
}

template <typename Edit>
void TextureCache::editReplacement(std::uint64_t hash, Edit edit) {
    const std::lock_guard processing(uploadProcessingMutex);
    const std::lock_guard mapLock(textureMapMutex);
    ReplacementMap& packs = textureMap.replacementMap;
    if (!packs.databaseEditable) return;
    // An entry with an empty lumora hash string means the hash has no entry, and nothing changes.
    ReplacementTexture entry = packs.replacementDatabase.getReplacement(hash);
    if (entry.hashes.lumora.empty()) return;
    edit(entry);
    packs.replacementDatabase.addReplacement(entry);
    // Only pack 0 is checked, since an editable database always comes from a single pack; a hash
    // without a record updates the database only.
    auto found = packs.resolvedPathMaps[0].find(hash);
    if (found == packs.resolvedPathMaps[0].end()) return;
    ReplacementResolvedPath& record = found->second;
    record.originalOperation = entry.operation;
    record.originalShift = entry.shift;
    record.operation = packs.replacementDatabase.resolveOperation(record.relativePath, entry.operation);
    record.shift = packs.replacementDatabase.resolveShift(record.relativePath, entry.shift);
    // Rechecks for this hash only, without clearing the pending list.
    recheckReplacements(false, hash);
}

void TextureCache::setReplacementShift(std::uint64_t hash, ReplacementShift shift) {
    editReplacement(hash, [shift](ReplacementTexture& entry) { entry.shift = shift; });
}

void TextureCache::setReplacementOperation(std::uint64_t hash, ReplacementOperation operation) {
    editReplacement(hash, [operation](ReplacementTexture& entry) { entry.operation = operation; });
}

void TextureCache::setReplacementDefaultShift(ReplacementShift shift) {
    const std::lock_guard processing(uploadProcessingMutex);
    const std::lock_guard mapLock(textureMapMutex);
    ReplacementMap& packs = textureMap.replacementMap;
    if (!packs.databaseEditable) return;
    packs.replacementDatabase.configuration.defaultShift = shift;
    // Re-resolves the shift of every pack 0 record against the new default.
    packs.replacementDatabase.resolveShifts(packs.resolvedPathMaps[0]);
    recheckReplacements(false, 0);
}

void TextureCache::setReplacementDefaultOperation(ReplacementOperation operation) {
    const std::lock_guard processing(uploadProcessingMutex);
    const std::lock_guard mapLock(textureMapMutex);
    ReplacementMap& packs = textureMap.replacementMap;
    if (!packs.databaseEditable) return;
    packs.replacementDatabase.configuration.defaultOperation = operation;
    // Re-resolves the operation of every pack 0 record against the new default.
    packs.replacementDatabase.resolveOperations(packs.resolvedPathMaps[0]);
    recheckReplacements(false, 0);
}

bool TextureCache::saveReplacementDatabase() {
    // Takes only the map lock, because the method reads the database and writes files.
    const std::lock_guard mapLock(textureMapMutex);
    const ReplacementMap& packs = textureMap.replacementMap;
    if (!packs.databaseEditable) return false;
    // While the database is editable, the front entry is the single loaded folder.
    const std::filesystem::path folder = packs.replacementDirectories.front().dirOrZipPath;
    const std::filesystem::path databasePath = folder / databaseFileName;
    const std::filesystem::path newPath = folder / (std::string(databaseFileName) + ".new");
    const std::filesystem::path oldPath = folder / (std::string(databaseFileName) + ".old");
    {
        // The database is written to ".new" first, so a write failure leaves the current file
        // untouched.
        std::ofstream stream(newPath, std::ios::binary | std::ios::trunc);
        // The stream is closed at the end of this block, before either rename.
        if (!stream || !packs.writeDatabaseJson(stream)) return false;
    }
    std::error_code error;
    // An existing database becomes ".old", replacing any earlier ".old"; a failed exists check
    // also sets the error and stops the save.
    if (std::filesystem::exists(databasePath, error)) {
        if (std::filesystem::exists(oldPath, error)) std::filesystem::remove(oldPath, error);
        if (!error) std::filesystem::rename(databasePath, oldPath, error);
    }
    // The new file takes the database name only if every previous step succeeded.
    if (!error) std::filesystem::rename(newPath, databasePath, error);
    if (error) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return false;
    }
    return true;
}

void TextureCache::removeUnusedEntriesFromDatabase() {
    const std::lock_guard mapLock(textureMapMutex);
    ReplacementMap& packs = textureMap.replacementMap;
    if (!packs.databaseEditable) return;
    // Runs under the map lock only when the database is editable.
    packs.removeUnusedEntries();
}

// Every shown caller holds textureMapMutex while calling this, and matches found here are appended
// to pendingReplacements for the upload thread.
void TextureCache::recheckReplacements(bool clearPending, std::uint64_t hash) {
    {
        const std::lock_guard lock(uploadQueueMutex);
        if (clearPending) pendingReplacements.clear();
        for (std::uint32_t slot = 0; slot < textureMap.slotCount(); ++slot) {
            const Texture* texture = textureMap.textures[slot].get();
            // Free slots hold null textures and are skipped.
            if (texture == nullptr) continue;
            lookupReplacement(textureMap.hashes[slot], texture->width, texture->height, texture->tlut,
                              texture->loadTile, texture->bytesTMEM, texture->decodeTMEM, pendingReplacements, hash);
        }
    }
    uploadQueueChanged.notify_all();
}

}  // namespace Lumora
