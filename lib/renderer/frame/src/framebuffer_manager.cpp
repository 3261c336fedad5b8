/*
 * Tracks the framebuffers seen so far in a map keyed by start address, with its own address hash.
 * It answers lookups by exact address, by address overlap, and for the video interface's scan-out
 * address. get refreshes an entry's width, siz and height on every use. The invalidate, discard
 * and reset methods act on every tracked framebuffer at once.
 */
#include "lumora/frame/framebuffer_manager.hpp"

#include <algorithm>

#include "lumora/descriptor_sets.hpp"
#include "lumora/interpreter/vi.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

TileCopy::TileCopy() = default;
TileCopy::~TileCopy() = default;
TileCopy::TileCopy(TileCopy&&) noexcept = default;
TileCopy& TileCopy::operator=(TileCopy&&) noexcept = default;

FramebufferManager::FramebufferManager() = default;
FramebufferManager::~FramebufferManager() = default;

// FNV-1a over the four bytes of the address, low byte first.
std::size_t FramebufferManager::AddressHash::operator()(std::uint32_t address) const {
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (int i = 0; i < 4; ++i) {
        hash ^= (address >> (8 * i)) & 0xFF;
        hash *= 0x100000001B3u;
    }
    return static_cast<std::size_t>(hash);
}

// Creates the entry on first use. A change of width or siz restarts height tracking and uploaded
// rows; otherwise the height only grows. Example: heights 240 then 200 at the same width keep 240.
// addressEnd spans that many rows.
Framebuffer& FramebufferManager::get(std::uint32_t address, std::uint8_t siz, std::uint32_t width,
                                     std::uint32_t height) {
    Framebuffer& f = framebuffers_[address];
    f.widthChanged = f.width != width ? 1 : 0;
    f.sizChanged = f.siz != siz ? 1 : 0;
    if (f.widthChanged != 0 || f.sizChanged != 0) {
        f.maxHeight = height;
        f.uploadedRows = 0;
    } else {
        f.maxHeight = std::max(f.maxHeight, height);
    }
    f.height = f.maxHeight;
    f.siz = siz;
    f.width = width;
    f.address = address;
    f.addressEnd = address + f.imageRowBytes(width) * f.height;
    return f;
}

Framebuffer* FramebufferManager::find(std::uint32_t address) {
    const auto found = framebuffers_.find(address);
    return found == framebuffers_.end() ? nullptr : &found->second;
}

// The VI's computed start wins when it equals the origin or is already tracked. Otherwise the
// origin is chosen only when a framebuffer there has the VI's view width and siz.
std::uint32_t FramebufferManager::findFramebufferAddressForVI(const VI& vi) const {
    const std::uint32_t start = vi.fbAddress();
    const std::uint32_t origin = vi.origin;
    if (start == origin || framebuffers_.contains(start)) return start;
    const auto atOrigin = framebuffers_.find(origin);
    if (atOrigin != framebuffers_.end() && atOrigin->second.width == vi.viewRectangle()[0] &&
        atOrigin->second.siz == vi.fbSiz()) {
        return origin;
    }
    return start;
}

Framebuffer* FramebufferManager::findMostRecentOverlapping(std::uint32_t start, std::uint32_t end) {
    Framebuffer* latest = nullptr;
    for (auto& [address, f] : framebuffers_) {
        if (f.overlaps(start, end) && (latest == nullptr || f.lastOperationId > latest->lastOperationId)) latest = &f;
    }
    return latest;
}

// Marks every framebuffer overlapping [start, end) except the one just drawn.
void FramebufferManager::invalidateOverlapping(const Framebuffer& drawn, std::uint32_t start, std::uint32_t end) {
    for (auto& [address, f] : framebuffers_) {
        if (&f != &drawn && f.overlaps(start, end)) f.invalidated = 1;
    }
}

void FramebufferManager::discardFramebuffers(const std::vector<std::uint32_t>& addresses) {
    for (const std::uint32_t address : addresses) framebuffers_.erase(address);
}

// With maxHeight 0, the next get sets the height to that call's height alone.
void FramebufferManager::resetTracking() {
    for (auto& [address, f] : framebuffers_) {
        f.maxHeight = 0;
        std::fill(std::begin(f.ditherTotals), std::end(f.ditherTotals), 0u);
    }
}

void FramebufferManager::resetForNextFlush() {
    reinterpretations_.clear();
    ++generation_;
}

}  // namespace Lumora
