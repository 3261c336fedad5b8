// The TMEM regions loaded from tracked framebuffers, and the loads they can serve.

#include <algorithm>

#include "lumora/frame/framebuffer_manager.hpp"

namespace Lumora {
namespace {

constexpr std::uint32_t upperHalf = 256;

bool overlaps(const TMEMRegion& region, std::uint64_t start, std::uint64_t end) {
    return region.start < end && start < region.end;
}

}  // namespace

void FramebufferManager::recordTMEMRegion(std::uint32_t fbAddress, std::uint32_t tmem, std::uint32_t size,
                                          std::uint32_t mask, bool rgba32, bool marked,
                                          std::vector<TMEMRegion*>* recorded) {
    if (recorded != nullptr) recorded->clear();
    if (size == 0) return;
    for (std::uint32_t half = 0; half < (rgba32 ? 2u : 1u); ++half) {
        const std::uint32_t start = upperHalf * half + (tmem & mask);
        TMEMRegion& region = tmemRegions_.emplace_back();
        region.start = start;
        region.end = start + size;
        region.key.address = fbAddress;
        region.marked = marked ? 1 : 0;
        if (recorded != nullptr) recorded->push_back(&region);
    }
}

void FramebufferManager::eraseTMEMRange(std::uint32_t tmem, std::uint32_t size, std::uint32_t mask) {
    const std::uint64_t wrap = std::uint64_t{mask} + 1;
    const std::uint64_t start = tmem & mask;
    const std::uint64_t end = start + size;
    if (end > wrap) {
        eraseRange(start, wrap);
        eraseRange(0, std::min(end - wrap, start));
    } else {
        eraseRange(start, end);
    }
}

void FramebufferManager::eraseRange(std::uint64_t start, std::uint64_t end) {
    for (auto region = tmemRegions_.begin(); region != tmemRegions_.end();) {
        if (!overlaps(*region, start, end)) {
            ++region;
            continue;
        }
        const bool startsInside = region->start >= start;
        const bool endsInside = region->end <= end;
        if (startsInside && endsInside) {
            region = tmemRegions_.erase(region);
            continue;
        }
        // A trimmed region no longer holds the rectangle its key names.
        region->key = TileCopyKey{};
        if (startsInside) {
            region->start = static_cast<std::uint32_t>(end);
        } else if (endsInside) {
            region->end = static_cast<std::uint32_t>(start);
        } else {
            TMEMRegion tail = *region;
            tail.start = static_cast<std::uint32_t>(end);
            tmemRegions_.push_back(tail);
            region->end = static_cast<std::uint32_t>(start);
        }
        region = region->start == region->end ? tmemRegions_.erase(region) : std::next(region);
    }
}

void FramebufferManager::clearMarks() {
    for (TMEMRegion& region : tmemRegions_) region.marked = 0;
}

FramebufferLoadResult FramebufferManager::findFramebufferForLoad(std::uint32_t first, std::uint32_t end,
                                                                 std::uint32_t rowTexels, std::uint8_t siz,
                                                                 std::uint8_t fmt, bool tlut,
                                                                 std::uint8_t palette) const {
    FramebufferLoadResult result;
    const bool rgba32 = siz == 3 && fmt == 0;
    const auto markedOverlap = [this](std::uint64_t start, std::uint64_t stop) {
        return std::any_of(tmemRegions_.begin(), tmemRegions_.end(),
                           [&](const TMEMRegion& r) { return r.marked != 0 && overlaps(r, start, stop); });
    };

    for (const TMEMRegion& region : tmemRegions_) {
        if (result.readsFramebuffer == 0 && region.marked != 0 && overlaps(region, first, end)) {
            result.readsFramebuffer = 1;
        }
        const TileCopyKey& key = region.key;
        const bool hasRectangle = key.right > key.left && key.bottom > key.top;
        if (!hasRectangle || first < region.start || end > region.end) continue;

        std::uint32_t texels = rowTexels;
        std::uint32_t width = key.right - key.left;
        const std::uint32_t keySiz = key.siz;
        bool reinterpret;
        if (siz == 2 && keySiz == 2) {
            // 16-bit RGBA and 16-bit intensity-alpha copies read each other as they are.
            const bool rgbaAndIA = (fmt == 5 && key.fmt == 0) || (fmt == 0 && key.fmt == 5);
            reinterpret = !rgbaAndIA && key.fmt != fmt;
        } else {
            reinterpret = keySiz == 1 || key.fmt != fmt;
        }
        if (key.rowWidth != texels || keySiz != siz) {
            if (key.rowWidth < texels && keySiz > siz) {
                const std::uint32_t shift = keySiz - siz;
                if (shift > 3 || (key.rowWidth << shift) != texels) return result;
                width <<= shift;
            } else if (key.rowWidth > texels && keySiz < siz) {
                const std::uint32_t shift = siz - keySiz;
                if (shift > 3 || (texels << shift) != key.rowWidth) return result;
                width >>= shift;
                texels = key.rowWidth >> shift;
            } else {
                return result;
            }
            reinterpret = true;
        }
        if (rgba32) {
            const bool upperFound = std::any_of(tmemRegions_.begin(), tmemRegions_.end(), [&](const TMEMRegion& r) {
                return r.tileCopyId == region.tileCopyId && r.start == region.start + upperHalf &&
                       r.end == region.end + upperHalf;
            });
            if (!upperFound) return result;
        }
        result.tileCopyId = region.tileCopyId;
        result.copyWidth = width;
        result.copyHeight = key.bottom - key.top;
        result.rowTexels = texels;
        result.copySiz = key.siz;
        result.copyFmt = key.fmt;
        result.reinterpret = reinterpret ? 1 : 0;
        return result;
    }

    if (tlut && result.readsFramebuffer == 0) {
        std::uint64_t start;
        std::uint64_t stop;
        if (rgba32) {
            start = std::uint64_t{first} + upperHalf;
            stop = std::uint64_t{end} + upperHalf;
        } else if (siz != 0) {
            start = upperHalf;
            stop = 2 * upperHalf;
        } else {
            start = upperHalf + 16u * palette;
            stop = upperHalf + 16 + 16u * palette;
        }
        if (markedOverlap(start, stop)) result.readsFramebuffer = 1;
    }
    return result;
}

}  // namespace Lumora
