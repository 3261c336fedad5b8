#pragma once
// Textures that display lists sample, kept on the GPU by hash while they are in use. New
// textures are queued with a copy of TMEM; the "Lumora Texture" thread uploads and decodes
// them in batches, finds their replacements in the loaded texture packs and commits them into
// the texture map; "Lumora Stream" threads read streamed pack files meanwhile. Evicted
// textures are released only when no workload holds the lock count.
//
// Lock order: uploadProcessingMutex, then textureMapMutex, then one of uploadQueueMutex,
// streamQueueMutex, uploadPoolMutex and streamStatsMutex (never two of these four at once).
// The upload thread reads the per-pack lists of the replacement map holding only
// uploadProcessingMutex, and the cache's other users holding textureMapMutex: every change of
// those lists from outside the upload thread holds both.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lumora/descriptor_sets.hpp"
#include "lumora/interpreter/draw_call.hpp"
#include "lumora/textures/replacement_database.hpp"
#include "lumora/textures/texture.hpp"
#include "lumora/textures/texture_map.hpp"

namespace Lumora {

class RenderWorker;
class ShaderLibrary;

inline constexpr std::int32_t tmemByteCount = 4096;

struct TextureUpload {
    std::uint64_t hash = 0;
    std::uint64_t creationFrame = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t tlut = 0;
    TileDescriptor loadTile{};
    std::vector<std::uint8_t> bytesTMEM;
    bool decodeTMEM = false;
};

class TextureCache {
public:
    struct StreamRequest {
        std::uint32_t directoryIndex = 0;
        std::string relativePath;
        bool preload = false;
    };

    struct StreamResult {
        std::unique_ptr<Texture> texture;  // in the copy-destination layout
        std::uint32_t directoryIndex = 0;
        std::string relativePath;
        bool preload = false;
    };

    // A stream worker: a thread with a copy queue of its own that reads requested pack files
    // and hands their textures to the upload thread.
    class StreamThread {
    public:
        explicit StreamThread(TextureCache* textureCache);
        ~StreamThread();
        StreamThread(const StreamThread&) = delete;
        StreamThread& operator=(const StreamThread&) = delete;

    private:
        void run(std::promise<void>* named);

        std::unique_ptr<RenderWorker> worker;
        TextureCache* textureCache;
        std::atomic<bool> running{true};
        std::unique_ptr<tessel::RenderBuffer> uploadBuffer;
        std::thread thread;
    };

    TextureCache(RenderWorker* directWorker, RenderWorker* copyWorker, std::uint32_t streamThreadCount,
                 ShaderLibrary* shaderLibrary);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Queues a texture the map does not hold; `bytes` is a copy of TMEM or null. Bytes past
    // TMEM's 4,096 are not kept.
    void queueGPUUploadTMEM(std::uint64_t hash, std::uint64_t creationFrame, const std::uint8_t* bytes,
                            std::int32_t byteCount, std::uint32_t width, std::uint32_t height, std::uint32_t tlut,
                            const TileDescriptor& tile, bool decodeTMEM);
    // Returns once every upload queued before the call is in the texture map.
    void waitForGPUUploads();
    bool useTexture(std::uint64_t hash, std::uint64_t submissionFrame, TextureMap::Use& use);
    bool useTextureIndex(std::uint64_t hash, std::uint64_t submissionFrame, std::uint32_t& slot);
    // The slot's texture; none for an evicted slot or one past the slot count.
    Texture* getTexture(std::uint32_t slot);
    bool evict(std::uint64_t currentFrame, std::vector<std::uint64_t>& evictedHashes);
    // Evicted textures are destroyed when the count returns to 0.
    void incrementLock();
    void decrementLock();
    // Microseconds per stream read, failed reads included; 0 before the first.
    std::uint64_t averageStreamLoadTime();
    void setReplacementPoolMaxSize(std::uint64_t bytes);
    void getReplacementStats(std::uint64_t& pinnedBytes, std::uint64_t& totalBytes, std::uint64_t& poolMaxBytes);
    // Whether a loaded pack resolves the hash, under any pack's version.
    bool hasReplacement(std::uint64_t hash) const;
    // Appends the record of the last pack that resolves the texture under its own hash version,
    // carrying `hash`; with a non-zero filterHash only a pack whose key equals it counts.
    // Callers hold uploadProcessingMutex or uploadQueueMutex.
    void lookupReplacement(std::uint64_t hash, std::uint32_t width, std::uint32_t height, std::uint32_t tlut,
                           const TileDescriptor& tile, const std::vector<std::uint8_t>& bytesTMEM, bool decodeTMEM,
                           std::vector<ReplacementResolvedPath>& out, std::uint64_t filterHash);
    // Texture packs (replacement side, texture_cache_replacements.cpp). A load clears, then
    // opens every source in order (a later pack overrides an earlier one); false, with no pack
    // loaded, when a source cannot be opened. A single folder may be edited and saved.
    bool loadReplacementDirectories(const std::vector<ReplacementDirectory>& directories);
    bool loadReplacementDirectory(const ReplacementDirectory& directory);
    void clearReplacementDirectories();
    bool addReplacement(std::uint64_t hash, const std::string& relativePath, ReplacementShift shift);
    void setReplacementShift(std::uint64_t hash, ReplacementShift shift);
    void setReplacementOperation(std::uint64_t hash, ReplacementOperation operation);
    void setReplacementDefaultShift(ReplacementShift shift);
    void setReplacementDefaultOperation(ReplacementOperation operation);
    bool saveReplacementDatabase();
    void removeUnusedEntriesFromDatabase();
    // Queues a new replacement lookup for every cached texture, or only for the key `hash`
    // when it is not 0. Callers hold uploadProcessingMutex and textureMapMutex.
    void recheckReplacements(bool clearPending, std::uint64_t hash);

    // Returns once every stream worker waits for a request; with clearQueue the queued
    // requests are dropped first.
    void waitForStreamIdle(bool clearQueue);
    std::uint32_t streamThreadCount() const { return static_cast<std::uint32_t>(streamThreads.size()); }
    // Adds one stream read, successful or not, to the statistics.
    void recordStreamLoad(std::uint64_t microseconds);

    // A texture from the bytes of a DDS or PNG file, its upload recorded on the command list
    // from the buffer put into the slot; none for other bytes and for images that cannot be
    // loaded. Touches no cache state.
    static std::unique_ptr<Texture> loadTextureFromBytes(tessel::RenderDevice* device,
                                                         tessel::RenderCommandList* commandList,
                                                         const std::uint8_t* bytes, std::uint64_t size,
                                                         std::unique_ptr<tessel::RenderBuffer>& uploadBuffer,
                                                         tessel::RenderPool* pool = nullptr,
                                                         std::mutex* poolMutex = nullptr);

    ShaderLibrary* const shaderLibrary;
    std::vector<TextureUpload> uploadQueue;
    std::vector<ReplacementResolvedPath> pendingReplacements;
    std::vector<StreamResult> streamResults;
    std::vector<std::unique_ptr<tessel::RenderBuffer>> uploadBuffers;
    std::vector<std::unique_ptr<tessel::RenderBuffer>> replacementUploadBuffers;
    std::vector<std::unique_ptr<TextureDecodeDescriptorSet>> decodeDescriptorSets;
    std::mutex uploadQueueMutex;
    std::condition_variable uploadQueueChanged;
    std::condition_variable uploadQueueFinished;
    std::recursive_mutex uploadProcessingMutex;
    std::atomic<bool> uploadThreadRunning{false};
    std::deque<StreamRequest> streamQueue;
    std::mutex streamQueueMutex;
    std::condition_variable streamQueueChanged;
    std::int32_t streamThreadsActive = 0;
    std::vector<std::unique_ptr<StreamThread>> streamThreads;
    std::mutex streamStatsMutex;
    std::uint64_t streamLoadTimeTotal = 0;
    std::uint64_t streamLoadCount = 0;
    TextureMap textureMap;
    mutable std::mutex textureMapMutex;
    RenderWorker* const directWorker;
    RenderWorker* const copyWorker;
    std::unique_ptr<tessel::RenderCommandList> replacementCommandList;
    std::unique_ptr<tessel::RenderCommandFence> replacementFence;
    std::unique_ptr<tessel::RenderCommandSemaphore> uploadSemaphore;
    std::unique_ptr<tessel::RenderPool> uploadPool;
    std::mutex uploadPoolMutex;
    std::int32_t lockCounter = 0;

private:
    struct UploadBatch;
    void runUploadThread(std::promise<void>* named);
    // One pass of the upload thread over everything queued; false when there was nothing.
    bool processUploadBatch(UploadBatch& batch);
    void turnIntoReplacement(const ReplacementResolvedPath& record, UploadBatch& batch);
    // Edits the database entry of `hash` in an editable pack, re-resolves its record and
    // rechecks the slots that show it.
    template <typename Edit>
    void editReplacement(std::uint64_t hash, Edit edit);

    std::thread uploadThread;
};

}  // namespace Lumora
