// The "Lumora Texture" thread: each pass takes everything queued as one batch, copies the TMEM
// bytes of its uploads in one copy submission, decodes them in one compute submission, turns
// replacement records into textures and commits the batch into the texture map.

#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include "lumora/app/thread.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/file_system.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "lumora/textures/tmem_hash.hpp"

namespace Lumora {
namespace {

// Every staging buffer gets this one fixed size because buffers are reused across batches by
// index. Upload i always copies through buffer i, whatever size that upload's TMEM bytes had.
constexpr std::uint64_t uploadBufferSize = tmemByteCount;
// This bounds the byVersion table in lookupReplacement. A version at or above it, whether from
// usedHashVersions or from packHashVersions, is skipped instead of indexing past the table.
constexpr std::uint32_t hashVersionCount = 6;

// Numbers of the debug names, shared by every cache.
std::atomic<std::uint32_t> tmemTextureCounter{0};
// Each counter goes up once per created texture and is never reset, so debug names stay distinct
// across every cache and every batch.
std::atomic<std::uint32_t> rgbaTextureCounter{0};

// A replacement waiting to be bound to a texture-map hash. It is only applied under
// textureMapMutex after the batch's GPU work has finished. shiftHalf is true when the record's
// shift is ReplacementShift::Half.
struct Assignment {
    std::uint64_t hash;
    Texture* texture;
    bool shiftHalf;
};

// Empty lists record nothing. Otherwise all texture barriers go in one call for the given stage,
// with no buffer barriers.
void recordBarriers(tessel::RenderCommandList& commands, tessel::RenderBarrierStages stage,
                    const std::vector<tessel::RenderTextureBarrier>& barriers) {
    if (barriers.empty()) return;
    commands.barriers(stage, nullptr, 0, barriers.data(), static_cast<std::uint32_t>(barriers.size()));
}

}  // namespace

// Per-pass scratch that runUploadThread keeps alive across passes, so clear() keeps the vectors'
// capacity. fileBytes is left out of clear() because turnIntoReplacement resizes it before each
// file load.
struct TextureCache::UploadBatch {
    std::vector<TextureUpload> uploads;
    std::vector<ReplacementResolvedPath> lookups;
    std::vector<StreamResult> results;
    std::vector<std::pair<std::uint64_t, std::unique_ptr<Texture>>> newTextures;
    std::vector<Assignment> assignments;
    std::vector<tessel::RenderTextureBarrier> copyBarriers;
    std::vector<tessel::RenderTextureBarrier> decodeBarriers;
    std::vector<tessel::RenderTextureBarrier> finalBarriers;
    std::vector<std::uint8_t> fileBytes;

    void clear() {
        uploads.clear();
        lookups.clear();
        results.clear();
        newTextures.clear();
        assignments.clear();
        copyBarriers.clear();
        decodeBarriers.clear();
        finalBarriers.clear();
    }
};

// The thread name is set before named is fulfilled, so whoever waits on the promise sees the
// thread already named. uploadQueueFinished is notified only when a pass actually did work.
void TextureCache::runUploadThread(std::promise<void>* named) {
    Thread::setCurrentThreadName("Lumora Texture");
    named->set_value();
    UploadBatch batch;
    while (uploadThreadRunning) {
        batch.clear();
        {
            std::unique_lock lock(uploadQueueMutex);
            // The predicate also wakes on shutdown. After that wake, one more pass still runs
            // before the loop test ends the thread.
            uploadQueueChanged.wait(lock, [this] {
                return !uploadThreadRunning || !uploadQueue.empty() || !pendingReplacements.empty() ||
                       !streamResults.empty();
            });
        }
        // uploadProcessingMutex is held for the whole pass, including the GPU wait. Any other
        // holder of it is therefore kept out of a batch in progress.
        const std::lock_guard processing(uploadProcessingMutex);
        if (processUploadBatch(batch)) uploadQueueFinished.notify_all();
    }
}

// Returns false, with nothing submitted, when the queues yielded no uploads, lookups or newly
// arrived textures. Otherwise it records one copy list and one compute list, waits for both,
// commits the results and returns true.
bool TextureCache::processUploadBatch(UploadBatch& batch) {
    ReplacementMap& replacementMap = textureMap.replacementMap;
    {
        const std::lock_guard lock(uploadQueueMutex);
        // The uploads are copied rather than taken. They stay in uploadQueue until the batch is
        // committed, and only then are the first uploadCount entries erased.
        batch.uploads = uploadQueue;
        batch.lookups.insert(batch.lookups.end(), pendingReplacements.begin(), pendingReplacements.end());
        pendingReplacements.clear();
        for (StreamResult& result : streamResults) batch.results.push_back(std::move(result));
        streamResults.clear();
    }

    if (!batch.results.empty()) {
        std::vector<Texture*> arrived;
        {
            const std::lock_guard lock(textureMapMutex);
            for (StreamResult& result : batch.results) {
                // A file that was loaded inside a batch while its stream request was out keeps
                // the texture slots already show; the newcomer is released like an evicted one.
                Texture* texture = result.texture.get();
                // addLoadedTexture returns the texture that now serves this path. Only when that
                // is the newcomer does it need a transition to shader-read; otherwise a texture
                // already in use is kept.
                if (replacementMap.addLoadedTexture(std::move(result.texture), result.directoryIndex,
                                                    result.relativePath, !result.preload,
                                                    textureMap.evictedTextures) == texture) {
                    arrived.push_back(texture);
                }
            }
        }
        for (Texture* texture : arrived) {
            batch.finalBarriers.push_back({texture->texture.get(), tessel::RenderTextureLayout::SHADER_READ});
        }
        // Records that were parked in packPathMaps by turnIntoReplacement while this file streamed
        // are turned back into lookups. This pass then finds the loaded texture for them and
        // assigns it.
        for (const StreamResult& result : batch.results) {
            // The index must fit packPathMaps before it is used, because a result can name a pack
            // the map no longer has.
            if (result.directoryIndex >= replacementMap.packPathMaps.size()) continue;
            auto& waiting = replacementMap.packPathMaps[result.directoryIndex];
            const auto range = waiting.equal_range(result.relativePath);
            for (auto record = range.first; record != range.second; ++record) batch.lookups.push_back(record->second);
            waiting.erase(range.first, range.second);
        }
    }

    // Arrived textures alone still make a pass worth running, since their barriers must be
    // recorded.
    if (batch.uploads.empty() && batch.lookups.empty() && batch.finalBarriers.empty()) return false;

    const std::size_t uploadCount = batch.uploads.size();
    {
        const std::lock_guard lock(uploadPoolMutex);
        // Both pools grow to the batch size and never shrink. Index i pairs upload i with staging
        // buffer i and descriptor set i.
        while (uploadBuffers.size() < uploadCount) {
            uploadBuffers.push_back(uploadPool->createBuffer(
                {uploadBufferSize, tessel::RenderHeapType::UPLOAD, tessel::RenderBufferFlag::NONE, false}));
        }
    }
    while (decodeDescriptorSets.size() < uploadCount) {
        decodeDescriptorSets.push_back(std::make_unique<TextureDecodeDescriptorSet>(directWorker->device));
    }

    tessel::RenderCommandList& copyList = *copyWorker->commandList;
    copyList.begin();
    for (std::size_t i = 0; i < uploadCount; ++i) {
        TextureUpload& upload = batch.uploads[i];
        auto texture = std::make_unique<Texture>();
        texture->creationFrame = upload.creationFrame;
        // Starts as the TMEM texture's format and becomes RGBA8 only if the upload is decoded.
        texture->format = static_cast<std::uint32_t>(tessel::RenderFormat::R8_UINT);
        texture->width = upload.width;
        texture->height = upload.height;
        // An empty TMEM image still gets a texture one byte wide; it is never copied into. For
        // example, 0 bytes gives width 1 and no copy, while 4096 bytes gives width 4096.
        const auto tmemWidth = static_cast<std::uint32_t>(upload.bytesTMEM.empty() ? 1 : upload.bytesTMEM.size());
        texture->tmem = copyWorker->device->createTexture(
            tessel::singleLevelTextureDesc(tessel::RenderTextureDimension::TEXTURE_1D, tmemWidth, 1,
                                           tessel::RenderFormat::R8_UINT, tessel::RenderTextureFlag::NONE));
        texture->tmem->setName("Texture Cache TMEM #" + std::to_string(tmemTextureCounter++));
        texture->bytesTMEM = upload.bytesTMEM;
        texture->tlut = upload.tlut;
        texture->loadTile = upload.loadTile;
        texture->decodeTMEM = upload.decodeTMEM;
        if (!upload.bytesTMEM.empty()) {
            void* mapped = uploadBuffers[i]->map();
            std::memcpy(mapped, upload.bytesTMEM.data(), upload.bytesTMEM.size());
            uploadBuffers[i]->unmap();
        }
        // Every TMEM texture moves to COPY_DEST, even one with no bytes, so the later SHADER_READ
        // barrier has a known source layout.
        batch.copyBarriers.push_back({texture->tmem.get(), tessel::RenderTextureLayout::COPY_DEST});
        batch.newTextures.emplace_back(upload.hash, std::move(texture));
    }
    // All transitions go in before any copy, so a single barrier call covers the batch.
    recordBarriers(copyList, tessel::RenderBarrierStage::COPY, batch.copyBarriers);
    for (std::size_t i = 0; i < uploadCount; ++i) {
        const TextureUpload& upload = batch.uploads[i];
        Texture& texture = *batch.newTextures[i].second;
        if (!upload.bytesTMEM.empty()) {
            const auto byteCount = static_cast<std::uint32_t>(upload.bytesTMEM.size());
            copyList.copyTextureRegion(
                tessel::RenderTextureCopyLocation::ofSubresource(texture.tmem.get(), 0),
                tessel::RenderTextureCopyLocation::ofPlacedFootprint(
                    uploadBuffers[i].get(), tessel::RenderFormat::R8_UINT, byteCount, 1, 1, byteCount));
        }
        batch.decodeBarriers.push_back({texture.tmem.get(), tessel::RenderTextureLayout::SHADER_READ});
        if (upload.decodeTMEM) {
            texture.format = static_cast<std::uint32_t>(tessel::RenderFormat::R8G8B8A8_UNORM);
            texture.texture = directWorker->device->createTexture(tessel::singleLevelTextureDesc(
                tessel::RenderTextureDimension::TEXTURE_2D, upload.width, upload.height,
                tessel::RenderFormat::R8G8B8A8_UNORM,
                tessel::RenderTextureFlag::STORAGE | tessel::RenderTextureFlag::UNORDERED_ACCESS));
            texture.texture->setName("Texture Cache RGBA32 #" + std::to_string(rgbaTextureCounter++));
            TextureDecodeDescriptorSet& set = *decodeDescriptorSets[i];
            set.descriptorSet->setTexture(set.TMEM, texture.tmem.get(), tessel::RenderTextureLayout::SHADER_READ);
            set.descriptorSet->setTexture(set.RGBA32, texture.texture.get(), tessel::RenderTextureLayout::GENERAL);
            batch.decodeBarriers.push_back({texture.texture.get(), tessel::RenderTextureLayout::GENERAL});
        }
        // filterHash 0 means no filter. At most one resolved record per upload is appended to
        // batch.lookups.
        lookupReplacement(upload.hash, upload.width, upload.height, upload.tlut, upload.loadTile, upload.bytesTMEM,
                          upload.decodeTMEM, batch.lookups, 0);
    }

    // This must come before copyList.end(). File-backed replacements record their own upload
    // commands into the same copy list through loadTextureFromBytes.
    for (const ReplacementResolvedPath& record : batch.lookups) turnIntoReplacement(record, batch);

    copyList.end();
    tessel::RenderCommandList* copyLists[] = {&copyList};
    tessel::RenderCommandSemaphore* copied[] = {uploadSemaphore.get()};
    copyWorker->commandQueue->executeCommandLists(copyLists, 1, nullptr, 0, copied, 1, nullptr);

    tessel::RenderCommandList& decodeList = *directWorker->commandList;
    decodeList.begin();
    recordBarriers(decodeList, tessel::RenderBarrierStage::COMPUTE, batch.decodeBarriers);
    const PipelineRecord& decode = shaderLibrary->textureDecode;
    for (std::size_t i = 0; i < uploadCount; ++i) {
        const TextureUpload& upload = batch.uploads[i];
        if (!upload.decodeTMEM) continue;
        // Tile addresses and line strides are stored in 8-byte words and passed to the shader in
        // bytes. For example, a tmem of 256 becomes byte 2048.
        const TextureDecodeCB constants{{upload.width, upload.height},
                                        upload.loadTile.fmt,
                                        upload.loadTile.siz,
                                        std::uint32_t{upload.loadTile.tmem} * 8,
                                        std::uint32_t{upload.loadTile.line} * 8,
                                        upload.tlut,
                                        upload.loadTile.palette};
        decodeList.setPipeline(decode.pipeline.get());
        decodeList.setComputePipelineLayout(decode.pipelineLayout.get());
        decodeList.setComputePushConstants(0, &constants);
        decodeList.setComputeDescriptorSet(decodeDescriptorSets[i]->descriptorSet.get(), 0);
        // Ceiling division by 8 on each axis, so partial tiles are covered. For example, a width
        // of 20 gives (20 + 7) / 8 = 3 groups.
        decodeList.dispatch((upload.width + 7) / 8, (upload.height + 7) / 8, 1);
        batch.finalBarriers.push_back(
            {batch.newTextures[i].second->texture.get(), tessel::RenderTextureLayout::SHADER_READ});
    }
    recordBarriers(decodeList, tessel::RenderBarrierStage::COMPUTE, batch.finalBarriers);
    decodeList.end();
    // The CPU blocks until the GPU is done. Only then can the replacement staging buffers be
    // released and the new textures be handed to the texture map.
    directWorker->execute(uploadSemaphore.get(), nullptr);
    directWorker->wait();
    replacementUploadBuffers.clear();

    {
        const std::lock_guard lock(textureMapMutex);
        // The batch's own textures are added first, then replacements are applied, then the
        // replacement map is trimmed. Textures evicted by the trim go to evictedTextures.
        for (auto& [hash, texture] : batch.newTextures) {
            const std::uint64_t creationFrame = texture->creationFrame;
            textureMap.add(hash, creationFrame, std::move(texture));
        }
        for (const Assignment& assignment : batch.assignments) {
            textureMap.applyReplacement(assignment.hash, assignment.texture, assignment.shiftHalf);
        }
        replacementMap.evictToLimit(textureMap.evictedTextures);
    }
    {
        const std::lock_guard lock(uploadQueueMutex);
        // Only the entries copied at the start are removed, so uploads queued during the pass wait
        // for the next one.
        uploadQueue.erase(uploadQueue.begin(), uploadQueue.begin() + static_cast<std::ptrdiff_t>(uploadCount));
    }
    return true;
}

// Resolves one record into an assignment in one of three ways. An already loaded texture is
// reused. A streamed path gets its low-mip texture as an interim and is requested from the stream
// thread. Any other record is read from its pack's file system and uploaded in this batch.
void TextureCache::turnIntoReplacement(const ReplacementResolvedPath& record, UploadBatch& batch) {
    ReplacementMap& replacementMap = textureMap.replacementMap;
    const bool shiftHalf = record.shift == ReplacementShift::Half;
    if (Texture* loaded = replacementMap.findLoadedTexture(record.directoryIndex, record.relativePath)) {
        batch.assignments.push_back({record.hash, loaded, shiftHalf});
        return;
    }
    // A record may outlive its pack: the index must hold in every list it is used on.
    const std::size_t pack = record.directoryIndex;
    if (pack >= replacementMap.fileSystems.size() || pack >= replacementMap.preloadPaths.size() ||
        pack >= replacementMap.packPathMaps.size()) {
        return;
    }

    if (record.operation == ReplacementOperation::Stream) {
        Texture* interim = nullptr;
        const auto lowMip = replacementMap.lowMipTextures.find(record.relativePath);
        if (lowMip != replacementMap.lowMipTextures.end()) {
            interim = lowMip->second.first.get();
            // The second field marks whether the low-mip texture was already moved to shader-read,
            // so its barrier is recorded only once.
            if (!lowMip->second.second) {
                batch.finalBarriers.push_back({interim->texture.get(), tessel::RenderTextureLayout::SHADER_READ});
                lowMip->second.second = true;
            }
        }
        // insert() reports true only the first time a path enters the set. Repeated records for
        // the same file therefore send a single stream request.
        if (replacementMap.preloadPaths[record.directoryIndex].insert(record.relativePath).second) {
            {
                const std::lock_guard lock(streamQueueMutex);
                streamQueue.push_back({record.directoryIndex, record.relativePath, false});
            }
            streamQueueChanged.notify_all();
        }
        // The record is parked under its path until the matching StreamResult arrives, when
        // processUploadBatch requeues it as a lookup.
        replacementMap.packPathMaps[record.directoryIndex].emplace(record.relativePath, record);
        // Without a low-mip texture nothing is assigned now; the hash keeps whatever it had until
        // the stream finishes.
        if (interim != nullptr) batch.assignments.push_back({record.hash, interim, shiftHalf});
        return;
    }

    FileSystem& fileSystem = *replacementMap.fileSystems[record.directoryIndex];
    const std::uint64_t size = fileSystem.getSize(record.relativePath);
    // An empty or unreadable file, or one that fails to decode, produces no assignment and is
    // silently dropped.
    if (size == 0) return;
    batch.fileBytes.resize(size);
    if (!fileSystem.load(record.relativePath, batch.fileBytes.data(), size)) return;
    // Each file gets its own staging buffer slot. The slot stays alive until the batch's GPU wait,
    // when replacementUploadBuffers is cleared.
    replacementUploadBuffers.emplace_back();
    std::unique_ptr<Texture> texture =
        loadTextureFromBytes(copyWorker->device, copyWorker->commandList.get(), batch.fileBytes.data(), size,
                             replacementUploadBuffers.back());
    if (texture == nullptr) return;
    Texture* loaded = texture.get();
    {
        const std::lock_guard lock(textureMapMutex);
        replacementMap.addLoadedTexture(std::move(texture), record.directoryIndex, record.relativePath, true,
                                        textureMap.evictedTextures);
    }
    batch.finalBarriers.push_back({loaded->texture.get(), tessel::RenderTextureLayout::SHADER_READ});
    batch.assignments.push_back({record.hash, loaded, shiftHalf});
}

// Hashes the image under every hash version in use, then searches the packs from last to first and
// stops at the first match, so later packs override earlier ones. The match is copied out with its
// hash set to the caller's hash, which is the key the texture map uses.
void TextureCache::lookupReplacement(std::uint64_t hash, std::uint32_t width, std::uint32_t height, std::uint32_t tlut,
                                     const TileDescriptor& tile, const std::vector<std::uint8_t>& bytesTMEM,
                                     bool decodeTMEM, std::vector<ReplacementResolvedPath>& out,
                                     std::uint64_t filterHash) {
    const ReplacementMap& replacementMap = textureMap.replacementMap;
    // Only a whole TMEM image can be hashed again under an older version.
    const bool rehash = decodeTMEM && bytesTMEM.size() == tmemByteCount;
    std::array<std::uint64_t, hashVersionCount> byVersion{};
    for (const std::uint32_t version : replacementMap.usedHashVersions) {
        if (version >= hashVersionCount) continue;
        byVersion[version] =
            (rehash && version < currentTMEMHashVersion)
                ? hashTMEM(std::span<const std::uint8_t, 4096>(bytesTMEM.data(), 4096), tile,
                           static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), tlut, version)
                : hash;
    }
    const auto& maps = replacementMap.resolvedPathMaps;
    // `pack-- > 0` visits the last index down to 0 and does nothing for an empty list, with no
    // unsigned underflow.
    for (std::size_t pack = maps.size(); pack-- > 0;) {
        const std::uint32_t version = replacementMap.packHashVersions[pack];
        if (version >= hashVersionCount) continue;
        const std::uint64_t packHash = byVersion[version];
        // A nonzero filterHash limits the match to packs whose version-specific hash equals it.
        if (filterHash != 0 && packHash != filterHash) continue;
        const auto found = maps[pack].find(packHash);
        if (found == maps[pack].end()) continue;
        out.push_back(found->second);
        out.back().hash = hash;
        return;
    }
}

}  // namespace Lumora
