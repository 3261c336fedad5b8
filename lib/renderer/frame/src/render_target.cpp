#include "lumora/frame/render_target.hpp"

#include <algorithm>
#include <atomic>

#include "lumora/frame/texture_pool.hpp"
#include "lumora/render_worker.hpp"

namespace Lumora {

using namespace tessel;

namespace {

std::atomic<RenderFormat> chosenDepthFormat{RenderFormat::D32_FLOAT};

}  // namespace

RenderFormat RenderTarget::colorBufferFormat(std::uint8_t usesHDR) {
    return usesHDR != 0 ? RenderFormat::R16G16B16A16_UNORM : RenderFormat::R8G8B8A8_UNORM;
}

RenderFormat RenderTarget::depthBufferFormat() { return chosenDepthFormat.load(std::memory_order_relaxed); }

void RenderTarget::setDepthBufferFormat(RenderFormat format) {
    chosenDepthFormat.store(format, std::memory_order_relaxed);
}

void RenderTarget::resize(RenderWorker*, std::uint32_t newWidth, std::uint32_t newHeight) {
    if (texture != nullptr && newWidth <= width && newHeight <= height) return;
    width = std::max(width, newWidth);
    height = std::max(height, newHeight);
    framebuffer_.reset();
    texture = device_->createTexture(texture2DDesc(width, height, format_, RenderTextureFlag::RENDER_TARGET));
    RenderTexture* colors[] = {texture.get()};
    RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = colors;
    framebufferDesc.colorAttachmentsCount = 1;
    framebuffer_ = device_->createFramebuffer(framebufferDesc);
}

void RenderTarget::clearColorTarget(RenderWorker* worker) {
    RenderCommandList& list = *worker->commandList;
    const RenderTextureBarrier toColorWrite{texture.get(), RenderTextureLayout::COLOR_WRITE};
    list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toColorWrite, 1);
    list.setFramebuffer(framebuffer_.get());
    list.clearColor(0, {0.0f, 0.0f, 0.0f, 0.0f});
}

void RenderTarget::copyFromRAM(RenderWorker* worker, RenderTexture* source, std::uint32_t copyWidth,
                               std::uint32_t copyHeight) {
    RenderCommandList& list = *worker->commandList;
    const RenderTextureBarrier layouts[] = {{source, RenderTextureLayout::COPY_SOURCE},
                                            {texture.get(), RenderTextureLayout::COPY_DEST}};
    list.barriers(RenderBarrierStage::COPY, nullptr, 0, layouts, 2);
    const RenderBox box{0, 0, 0, std::min(copyWidth, width), std::min(copyHeight, height), 1};
    list.copyTextureRegion(RenderTextureCopyLocation::ofSubresource(texture.get()),
                           RenderTextureCopyLocation::ofSubresource(source), 0, 0, 0, &box);
}

RenderTarget* RenderTargetManager::get(const RenderTargetKey& key, bool create) {
    const auto found = targets_.find(key);
    if (found != targets_.end()) return found->second.get();
    if (!create) return nullptr;
    auto target = std::make_unique<RenderTarget>(device_, RenderTarget::colorBufferFormat(usesHDR_));
    return targets_.emplace(key, std::move(target)).first->second.get();
}

}  // namespace Lumora
