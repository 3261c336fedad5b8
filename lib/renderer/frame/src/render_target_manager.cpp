/*
 * Caches render targets and framebuffers under 64-bit XXH3 digests of their keys.
 * RenderTargetManager creates a target the first time a key is requested and allows an override
 * map to redirect a key to another target. RenderFramebufferManager builds a framebuffer, plus a
 * read-only-depth variant when there is a depth target, the first time a key is seen.
 * destroyAllWithRenderTarget drops every cached framebuffer that points at a given target. Keys
 * are written as fixed little-endian words before hashing, so digests do not depend on struct
 * padding or host byte order.
 */
#include "lumora/frame/render_target_manager.hpp"

#include <xxhash.h>

#include <cstring>
#include <iterator>

namespace Lumora {

using namespace tessel;

namespace {

// Little-endian bytes of the key's fields, in order.
std::uint8_t* putWord(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) *out++ = static_cast<std::uint8_t>(value >> (8 * i));
    return out;
}

std::uint8_t* putKey(std::uint8_t* out, const RenderTargetKey& key) {
    out = putWord(out, key.address);
    out = putWord(out, key.width);
    out = putWord(out, key.siz);
    return putWord(out, key.kind);
}

}  // namespace

std::uint64_t RenderTargetKey::digest() const {
    // The key is written as four 32-bit words, which is 16 bytes.
    std::uint8_t bytes[16];
    putKey(bytes, *this);
    return XXH3_64bits(bytes, sizeof(bytes));
}

std::uint64_t RenderFramebufferKey::digest() const {
    // The buffer holds two 16-byte keys followed by the 4-byte outputIndex.
    std::uint8_t bytes[36];
    putWord(putKey(putKey(bytes, colorKey), depthKey), outputIndex);
    return XXH3_64bits(bytes, sizeof(bytes));
}

RenderTarget* RenderTargetManager::get(const RenderTargetKey& key, bool ignoreOverrides) {
    const std::uint64_t digest = key.digest();
    if (!ignoreOverrides) {
        const auto found = overrides_.find(digest);
        // An override is returned without creating a target for the key; ignoreOverrides reaches
        // the key's own target instead.
        if (found != overrides_.end()) return found->second;
    }
    std::unique_ptr<RenderTarget>& target = targets_[digest];
    // A new target takes the manager's multisampling and HDR settings as they stand at its
    // creation.
    if (target == nullptr) target = std::make_unique<RenderTarget>(key.address, key.kind, multisampling_, usesHDR_);
    return target.get();
}

void RenderTargetManager::setOverride(const RenderTargetKey& key, RenderTarget* target) {
    overrides_[key.digest()] = target;
}

void RenderTargetManager::removeOverride(const RenderTargetKey& key) { overrides_.erase(key.digest()); }

RenderFramebuffer& RenderFramebufferManager::get(const RenderFramebufferKey& key, RenderTarget* colorTarget,
                                                 RenderTarget* depthTarget) {
    RenderFramebuffer& entry = framebuffers_[key.digest()];
    // A built entry is returned unchanged, even if different targets are passed in. An entry built
    // with both targets null stays empty and is rebuilt on every call.
    if (entry.colorTarget != nullptr || entry.depthTarget != nullptr) return entry;

    entry.key = key;
    entry.colorTarget = colorTarget;
    entry.depthTarget = depthTarget;
    entry.colorRevision = colorTarget != nullptr ? colorTarget->textureRevision : 0;
    entry.depthRevision = depthTarget != nullptr ? depthTarget->textureRevision : 0;
    RenderTexture* colors[] = {colorTarget != nullptr ? colorTarget->texture.get() : nullptr};
    RenderFramebufferDesc desc;
    desc.colorAttachments = colorTarget != nullptr ? colors : nullptr;
    desc.colorAttachmentsCount = colorTarget != nullptr ? 1 : 0;
    desc.depthAttachment = depthTarget != nullptr ? depthTarget->texture.get() : nullptr;
    entry.framebuffer = device_->createFramebuffer(desc);
    if (depthTarget != nullptr) {
        desc.depthAttachmentReadOnly = true;
        // The second framebuffer reuses the same description with the depth attachment marked
        // read-only.
        entry.readOnlyDepthFramebuffer = device_->createFramebuffer(desc);
    }
    return entry;
}

void RenderFramebufferManager::destroyAllWithRenderTarget(const RenderTarget* target) {
    // Cached framebuffers refer to targets by pointer, so matching entries are erased by comparing
    // addresses.
    std::erase_if(framebuffers_, [target](const auto& item) {
        return item.second.colorTarget == target || item.second.depthTarget == target;
    });
}

}  // namespace Lumora
