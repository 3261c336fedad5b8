#pragma once
// Finds the render target of an RDRAM image by a small key, making it on first use, so that
// every part of the renderer reaches the same GPU image for the same image; and caches the
// framebuffers built from a (colour target, depth target) pair. Neither manager has a lock
// of its own.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "lumora/frame/render_target.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

struct RenderTargetKey {
    RenderTargetKey() = default;
    RenderTargetKey(std::uint32_t address, std::uint32_t width, std::uint32_t siz, std::uint32_t kind)
        : address(address), width(width), siz(siz), kind(kind) {}
    bool isEmpty() const { return kind == 0 || width == 0; }
    // XXH3-64 (seed 0) of the 16 bytes, fields in order, little-endian.
    std::uint64_t digest() const;

    std::uint32_t address = 0;
    std::uint32_t width = 0;
    std::uint32_t siz = 0;  // the RDP pixel-size code
    std::uint32_t kind = 0;  // 1 colour, 2 depth
};

class RenderTargetManager {
public:
    RenderTargetManager() = default;
    RenderTargetManager(const RenderTargetManager&) = delete;
    RenderTargetManager& operator=(const RenderTargetManager&) = delete;

    // Settings of the targets made from now on.
    void setMultisampling(const tessel::RenderMultisampling& multisampling) { multisampling_ = multisampling; }
    const tessel::RenderMultisampling& multisampling() const { return multisampling_; }
    void setUsesHDR(bool usesHDR) { usesHDR_ = usesHDR; }
    bool usesHDR() const { return usesHDR_; }

    // The key's target, never null: made (empty) on first use. Unless `ignoreOverrides` is
    // set, an override of the key is returned instead.
    RenderTarget* get(const RenderTargetKey& key, bool ignoreOverrides = false);
    // Until removed, `get` without `ignoreOverrides` returns `target` (not owned) for the key.
    void setOverride(const RenderTargetKey& key, RenderTarget* target);
    void removeOverride(const RenderTargetKey& key);
    // Deletes every owned target; overrides stay.
    void destroyAll() { targets_.clear(); }

private:
    std::unordered_map<std::uint64_t, std::unique_ptr<RenderTarget>> targets_;
    std::unordered_map<std::uint64_t, RenderTarget*> overrides_;
    tessel::RenderMultisampling multisampling_;
    bool usesHDR_ = false;
};

// The key of a framebuffer over two targets: each target's key (zero without it) and the
// output index (0, or the interpolation-target slot + 1 for a frame's output target).
struct RenderFramebufferKey {
    RenderTargetKey colorKey;
    RenderTargetKey depthKey;
    std::uint32_t outputIndex = 0;
    // XXH3-64 (seed 0) of the 36 bytes.
    std::uint64_t digest() const;
};

struct RenderFramebuffer {
    RenderFramebufferKey key;
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;
    std::unique_ptr<tessel::RenderFramebuffer> framebuffer;
    // The same attachments with the depth attachment read-only; only with a depth target.
    std::unique_ptr<tessel::RenderFramebuffer> readOnlyDepthFramebuffer;
    std::uint64_t colorRevision = 0;
    std::uint64_t depthRevision = 0;
};

class RenderFramebufferManager {
public:
    explicit RenderFramebufferManager(tessel::RenderDevice* device) : device_(device) {}

    // The framebuffer of the key, built from the targets on first use. An existing entry is
    // returned as built: drop entries whose targets were recreated or destroyed.
    RenderFramebuffer& get(const RenderFramebufferKey& key, RenderTarget* colorTarget, RenderTarget* depthTarget);
    // Erases every entry that draws into `target`.
    void destroyAllWithRenderTarget(const RenderTarget* target);
    void reset() { framebuffers_.clear(); }
    std::size_t size() const { return framebuffers_.size(); }

private:
    tessel::RenderDevice* device_;
    std::unordered_map<std::uint64_t, RenderFramebuffer> framebuffers_;
};

}  // namespace Lumora
