// Rectangles of framebuffers that texture loads read, and the tile copies that hold them.

#include <algorithm>
#include <bit>

#include "lumora/frame/framebuffer_manager.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

std::optional<TileCopyKey> FramebufferManager::computeTileRegion(const Framebuffer& f, std::uint32_t start,
                                                                 std::uint32_t end, std::uint32_t rowTexels,
                                                                 std::uint32_t rows) const {
    const std::uint64_t rowBytes = f.imageRowBytes(f.width);
    if (rowBytes == 0) return std::nullopt;
    // A range starting above the framebuffer moves down by whole rows.
    std::uint64_t a = start;
    if (a < f.address) a += (f.address - a + rowBytes - 1) / rowBytes * rowBytes;
    if (a >= f.addressEnd || end <= a) return std::nullopt;
    const std::uint64_t offset = a - f.address;
    const std::uint64_t coveredRows = (std::min<std::uint64_t>(end, f.addressEnd) - f.address + rowBytes - 1) / rowBytes;

    const std::uint32_t siz = f.siz & 3;
    const std::uint32_t bytesPerPixel = std::max(1u, (1u << siz) >> 1);
    if (offset % bytesPerPixel != 0) return std::nullopt;
    const unsigned pixelShift = std::countr_zero(bytesPerPixel);
    const std::uint32_t pixelScale = siz == 0 ? 2 : 1;  // two pixels a byte

    const std::uint64_t row = offset / rowBytes;
    const std::uint64_t byte = offset % rowBytes;
    const std::uint64_t left = (byte >> pixelShift) * pixelScale;
    const std::uint64_t top = row;
    std::uint64_t right = rowTexels != 0
                              ? left + rowTexels
                              : (((rowBytes - byte) >> pixelShift) + (byte >> pixelShift)) * pixelScale;
    std::uint64_t bottom;
    if (rows != 0) {
        bottom = top + rows;
    } else {
        const std::uint64_t n = end - a < rowBytes ? 1 : (end - a) / rowBytes;
        bottom = top + n;
        if (byte != 0 && n > 1) return std::nullopt;
    }
    right = std::min<std::uint64_t>(right, f.width);
    bottom = std::min({bottom, std::uint64_t{f.height}, coveredRows});
    if (bottom <= top || right <= left) return std::nullopt;

    TileCopyKey key;
    key.address = f.address;
    key.siz = f.siz;
    key.fmt = f.lastWriterKind;
    key.left = static_cast<std::uint32_t>(left);
    key.top = static_cast<std::uint32_t>(top);
    key.right = static_cast<std::uint32_t>(right);
    key.bottom = static_cast<std::uint32_t>(bottom);
    key.rowWidth = rowTexels != 0 ? rowTexels : key.right - key.left;
    key.ditherPattern = f.dominantDitherPattern();
    return key;
}

bool FramebufferManager::isNamedByRegion(std::uint64_t tileCopyId) const {
    return std::any_of(tmemRegions_.begin(), tmemRegions_.end(),
                       [tileCopyId](const TMEMRegion& region) { return region.tileCopyId == tileCopyId; });
}

std::uint64_t FramebufferManager::reserveTileCopy(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t allocWidth = (width + 31) & ~31u;
    const std::uint32_t allocHeight = (height + 31) & ~31u;
    for (auto& [id, copy] : tileCopies_) {
        if (copy.generation != generation_ && copy.allocWidth == allocWidth && copy.allocHeight == allocHeight &&
            !isNamedByRegion(id)) {
            copy.width = width;
            copy.height = height;
            copy.generation = generation_;
            return id;
        }
    }
    const std::uint64_t id = ++nextTileCopyId_;
    TileCopy& copy = tileCopies_[id];
    copy.id = id;
    copy.allocWidth = allocWidth;
    copy.allocHeight = allocHeight;
    copy.width = width;
    copy.height = height;
    copy.generation = generation_;
    return id;
}

void FramebufferManager::clearTileCopies() { tileCopies_.clear(); }

}  // namespace Lumora
