/*
 * Implements the RDP load-tile, load-block and TLUT loads as two passes over the same descriptor
 * arithmetic. When a load command arrives, the public entry points store the coordinates in the
 * tile descriptor, warn in developer mode about pixel-size mismatches, run the perform routine
 * with tracking on, and append a LoadOperation to the current workload. The tracking pass copies
 * no bytes. It works out the RDRAM byte range and the TMEM word range, and ends the framebuffer
 * pair if the load reads what the current pair has drawn. It then records which framebuffer
 * regions feed TMEM, queueing tile copies when GPU copying is enabled. replayLoad runs the same
 * routines with tracking off to copy RDRAM bytes into tmem, while computeLoadTileRegion and
 * hashTextureRegion reuse the span arithmetic to probe a region without loading it.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include <xxhash.h>

#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/rdp.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora {
namespace {

constexpr std::uint32_t tileCopyLimit = 512;  // TMEM words a region record covers at most

bool isRGBA32(const TileDescriptor& tile) { return tile.fmt == 0 && tile.siz == 3; }

// siz 0..3 mean 4, 8, 16 and 32 bits per texel, so width << siz >> 1 gives half a byte, one, two
// or four bytes per texel. Only the low two bits of siz are used. Example: width 320 at siz 2
// gives 1280 >> 1 = 640 bytes.
std::uint64_t rowBytes(const TextureImage& image) { return (std::uint64_t{image.width} << (image.siz & 3)) >> 1; }

// The first RDRAM byte a load reads: texel (s, t) of the image, whole texels.
std::uint64_t loadStart(const TextureImage& image, std::uint32_t s, std::uint32_t t) {
    return image.address + ((std::uint64_t{s} << (image.siz & 3)) >> 1) + rowBytes(image) * t;
}

// The region of a load tile in whole texels; empty (and nothing loaded) when either span is
// negative.
struct LoadSpan {
    std::uint32_t s0, t0;
    std::uint32_t words;  // 64-bit words of one row
    std::uint32_t rows;
};

std::optional<LoadSpan> tileSpan(const TileDescriptor& tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                                 std::uint16_t lrt) {
    if (uls > lrs || ult > lrt) return std::nullopt;
    const std::uint32_t s0 = uls >> 2;
    const std::uint32_t t0 = ult >> 2;
    // Coordinates are 10.2 fixed point, so >> 2 drops the fraction. The row length in 64-bit words
    // divides the texel span by 16, 8, 4 or 2 texels per word for siz 0, 1, 2 and 3 or higher.
    // Example: uls 0 and lrs 124 (texel 31) at siz 2 give (31 >> 2) + 1 = 8 words, or 32 texels.
    return LoadSpan{s0, t0, (((lrs >> 2) - s0) >> (4 - std::min<std::uint32_t>(tile.siz, 3))) + 1, (lrt >> 2) - t0 + 1};
}

// Writes one source word's eight bytes at TMEM byte a, the odd-row swap x applied.
void writeWord(std::array<std::uint8_t, RDP::tmemBytes>& tmem, const std::uint8_t (&b)[8], std::uint32_t a, std::uint32_t x,
               bool rgba32) {
    // 32-bit RGBA texels are split across the two TMEM halves. Bytes 0, 1, 4 and 5 go to the low 2
    // KB, and bytes 2, 3, 6 and 7 go to the same offset in the high 2 KB, so each source word
    // takes four bytes per half. x (0 or 4) is XORed into every byte address, and addresses wrap
    // within 2 KB here or within 4 KB for other formats.
    if (rgba32) {
        const std::uint8_t low[4] = {b[0], b[1], b[4], b[5]};
        const std::uint8_t high[4] = {b[2], b[3], b[6], b[7]};
        for (std::uint32_t k = 0; k < 4; ++k) {
            tmem[((a + k) ^ x) & 0x7FF] = low[k];
            tmem[(((a + k) ^ x) & 0x7FF) | 0x800] = high[k];
        }
    } else {
        for (std::uint32_t k = 0; k < 8; ++k) tmem[((a + k) ^ x) & 0xFFF] = b[k];
    }
}

// Rows that a later row of the same load overwrites completely are not copied.
struct RowSkip {
    std::uint32_t skip = 0;
    std::uint32_t rows = 0;
};

RowSkip skipOverwrittenRows(std::uint32_t stride, std::uint32_t half, std::uint64_t rowLength, std::uint32_t rows) {
    // Skipping applies only when row addresses repeat every fit rows. Either the rows abut exactly
    // (rowLength == stride), or they are shorter than the stride and the stride divides the TMEM
    // half. A zero stride copies every row.
    if (stride == 0 || !(rowLength == stride || (rowLength < stride && half % stride == 0))) return {0, rows};
    // fit is the number of rows that cover the half once, rounded up; when there are more rows,
    // only the last fit rows are copied. Example: stride 512 in the 4 KB half gives fit 8, so 20
    // rows skip 12 and copy 8.
    const std::uint32_t fit = (stride + half - 1) / stride;
    if (fit >= rows) return {0, rows};
    return {rows - fit, fit};
}

}  // namespace

// A missing configuration counts as disabled, here and in tileCopiesEnabled.
bool RDP::developerMode() const {
    const UserConfiguration* config = state.ext().userConfig;
    return config != nullptr && config->developerMode;
}

bool RDP::tileCopiesEnabled() const {
    const EmulatorConfiguration* config = state.ext().emulatorConfig;
    return config != nullptr && config->copyWithGPU;
}

void RDP::addLoadMessage(const char* format, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    Workload& workload = state.currentWorkload();
    // The index is the current count of load operations. Because the callers here log before
    // recordLoad appends, this is the index the load being checked will get. The format receives
    // the index first, then a, b and c. Text past 255 characters is cut off.
    const auto index = static_cast<std::uint32_t>(workload.drawData.loadOperations.size());
    char text[256];
    std::snprintf(text, sizeof(text), format, index, a, b, c);
    workload.addMessage(WorkloadMessage::Load, text, index);
}

void RDP::recordLoad(std::uint32_t kind, std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                     std::uint16_t lrt) {
    LoadOperation operation;
    operation.kind = kind;
    // The descriptor and the texture image are stored as they are now, so replayLoad can repeat
    // the load after later commands change them. Callers pass the tile already masked to 0..7.
    operation.tile = tiles[tile];
    operation.image = textureImage;
    operation.tileIndex = tile;
    operation.uls = uls;
    operation.ult = ult;
    operation.lrs = lrs;
    operation.lrt = lrt;
    state.currentWorkload().drawData.loadOperations.push_back(operation);
    markChanged(DrawAttribute::Texture);
}

TileDescriptor& RDP::storeLoadSize(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                                    std::uint16_t lrt) {
    // The tile index is masked to 0..7. The coordinates are stored even when the caller then
    // rejects the load as empty.
    TileDescriptor& t = tiles[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    return t;
}

void RDP::checkPixelSize(const char* command, std::uint8_t tile) {
    const std::uint8_t siz = tiles[tile & 7].siz;
    if (!developerMode() || siz == textureImage.siz) return;
    const std::string format = std::string("Load Operation #%u: RDP::") + command +
                               " called with texture image siz %u and tile descriptor #%u with siz %u. Pixel size "
                               "mismatch might not work correctly.";
    addLoadMessage(format.c_str(), textureImage.siz, tile & 7, siz);
}

void RDP::loadTile(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt) {
    const TileDescriptor& t = storeLoadSize(tile, uls, ult, lrs, lrt);
    // A bottom above the top loads no rows, like a right edge left of the left one.
    if (uls > lrs || ult > lrt) return;
    checkPixelSize("loadTile", tile);
    performLoadTile(t, textureImage, true);
    // Empty loads return before this point, so they leave no LoadOperation, though their
    // coordinates were still written to the descriptor.
    recordLoad(LoadOperation::Tile, tile & 7, uls, ult, lrs, lrt);
}

void RDP::loadBlock(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t dxt) {
    const TileDescriptor& t = storeLoadSize(tile, uls, ult, lrs, dxt);
    // Block loads are rejected when uls exceeds lrs or lrs is 2048 or more. The descriptor's lrt
    // slot now holds dxt, which performLoadBlock reads back.
    if (uls > lrs || lrs >= 2048) return;
    checkPixelSize("loadBlock", tile);
    performLoadBlock(t, textureImage, true);
    recordLoad(LoadOperation::Block, tile & 7, uls, ult, lrs, dxt);
}

void RDP::loadTLUT(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt) {
    const TileDescriptor& t = storeLoadSize(tile, uls, ult, lrs, lrt);
    // No extent check happens here: performLoadTLUT returns early on a negative extent, and the
    // operation is recorded either way.
    if (developerMode()) {
        if (textureImage.siz != 2) {
            addLoadMessage("Load Operation #%u: RDP::loadTLUT called with incorrect texture image siz %u. Loading TLUTs "
                           "that don't use 16-bit formats might not work correctly.",
                           textureImage.siz);
        }
        if (t.siz != 0) {
            addLoadMessage("Load Operation #%u: RDP::loadTLUT called with incorrect tile descriptor #%u with siz %u. "
                           "Loading TLUTs that don't use 4-bit formats as their tile size might not work correctly.",
                           tile & 7, t.siz);
        }
    }
    performLoadTLUT(t, textureImage, true);
    recordLoad(LoadOperation::TLUT, tile & 7, uls, ult, lrs, lrt);
}

void RDP::performLoadTile(const TileDescriptor& t, const TextureImage& image, bool tracking) {
    const std::optional<LoadSpan> span = tileSpan(t, t.uls, t.ult, t.lrs, t.lrt);
    if (!span) return;
    const bool rgba32 = isRGBA32(t);
    const std::uint64_t start = loadStart(image, span->s0, span->t0);
    const std::uint64_t imageRow = rowBytes(image);
    if (tracking) {
        // end is one past the last byte read: full image rows up to the last row, plus the last
        // row's words.
        const std::uint64_t end = start + imageRow * (span->rows - 1) + std::uint64_t{span->words} * 8;
        checkFramebufferOverlap(start, end);
        // mask is the TMEM word mask of one half: 256 words (2 KB) for 32-bit RGBA and 512
        // otherwise. size counts TMEM words: the stride times the rows before the last, plus the
        // last row's bytes (four per source word for RGBA32, eight otherwise), divided by 8.
        const std::uint32_t mask = rgba32 ? 255 : 511;
        const auto size = static_cast<std::uint32_t>(
            (std::uint64_t{t.line} * 8 * (span->rows - 1) + (std::uint64_t{span->words} << (rgba32 ? 2 : 3))) >> 3);
        state.framebufferManager.eraseTMEMRange(t.tmem, size, mask);
        trackFramebufferLoad(t.tmem, size, mask, start, end, static_cast<std::uint32_t>(t.line) << (4 + (rgba32 ? 1 : 0) - std::min<std::uint32_t>(t.siz, 4)),
                             span->rows, rgba32, true);
        return;
    }
    const std::uint32_t stride = t.line * 8u;
    const std::uint32_t half = rgba32 ? 2048 : 4096;
    const std::uint32_t wordBytes = rgba32 ? 4 : 8;
    const RowSkip rows = skipOverwrittenRows(stride, half, std::uint64_t{span->words} * wordBytes, span->rows);
    // Copying starts after the skipped rows. x starts at 4 when an odd number of rows was skipped,
    // so the odd-row swap matches what a full copy would produce.
    std::uint32_t dst = t.tmem * 8u + rows.skip * stride;
    std::uint64_t rowSource = start + imageRow * rows.skip;
    std::uint32_t x = (rows.skip * 4) & 4;
    const RDRAMView& rdram = state.rdram();
    const std::uint32_t byteMask = rgba32 ? 0x7FF : 0xFFF;
    for (std::uint32_t row = 0; row < rows.rows; ++row) {
        // Each row begins at its 8-byte-aligned address inside the half, and the words of a row
        // wrap around that half.
        const std::uint32_t first = dst & (rgba32 ? 0x7F8 : 0xFF8);
        std::uint32_t a = first;
        std::uint64_t src = rowSource;
        for (std::uint32_t w = 0; w < span->words; ++w, src += 8) {
            std::uint8_t b[8];
            // Source bytes past the 32-bit address space read as zero.
            for (std::uint32_t k = 0; k < 8; ++k) b[k] = src + k <= 0xFFFFFFFFu ? rdram.readU8(static_cast<std::uint32_t>(src + k)) : 0;
            writeWord(tmem, b, a, x, rgba32);
            a = (a + wordBytes) & byteMask;
        }
        // The next row starts stride bytes after this row's aligned start, not after its last
        // word.
        dst = (first + stride) & byteMask;
        rowSource += imageRow;
        x ^= 4;
    }
}

void RDP::performLoadBlock(const TileDescriptor& t, const TextureImage& image, bool tracking) {
    if (t.uls > t.lrs) return;
    const bool rgba32 = isRGBA32(t);
    const std::uint64_t start = loadStart(image, t.uls, t.ult);
    // Here uls and lrs are already texel indices rather than 10.2 coordinates; the divisor per siz
    // is the same as in tileSpan. Example: uls 0 and lrs 2047 at siz 2 give 512 words.
    const std::uint32_t words = ((t.lrs - t.uls) >> (4 - std::min<std::uint32_t>(t.siz, 3))) + 1;
    if (tracking) {
        const std::uint64_t end = start + std::uint64_t{words} * 8;
        checkFramebufferOverlap(start, end);
        const std::uint32_t mask = rgba32 ? 255 : 511;
        // A block is one run, so size is words / 2 for 32-bit RGBA and words otherwise, and no row
        // texels or rows are passed.
        const std::uint32_t size = (words << (rgba32 ? 2 : 3)) >> 3;
        state.framebufferManager.eraseTMEMRange(t.tmem, size, mask);
        trackFramebufferLoad(t.tmem, size, mask, start, end, 0, 0, rgba32, true);
        return;
    }
    // dxt, stored in lrt, counts in units where 2048 is one row. Each word adds dxt to counter,
    // and each time counter reaches 2048 the destination skips line * 8 bytes and the odd-row swap
    // toggles. Example: dxt 512 moves to the next row after every fourth word; dxt 0 writes the
    // whole block as one row.
    const std::uint32_t dxt = t.lrt;
    const std::uint32_t wordBytes = rgba32 ? 4 : 8;
    const std::uint32_t byteMask = rgba32 ? 0x7FF : 0xFFF;
    std::uint32_t a = (t.tmem * 8u) & (rgba32 ? 0x7F8 : 0xFF8);
    std::uint32_t x = 0;
    std::uint32_t counter = 0;
    const RDRAMView& rdram = state.rdram();
    for (std::uint32_t w = 0; w < words; ++w) {
        const std::uint64_t src = start + std::uint64_t{w} * 8;
        std::uint8_t b[8];
        for (std::uint32_t k = 0; k < 8; ++k) b[k] = src + k <= 0xFFFFFFFFu ? rdram.readU8(static_cast<std::uint32_t>(src + k)) : 0;
        writeWord(tmem, b, a, x, rgba32);
        counter += dxt;
        while (counter >= 2048) {
            a += t.line * 8u;
            x ^= 4;
            counter -= 2048;
        }
        a = (a + wordBytes) & byteMask;
    }
}

void RDP::performLoadTLUT(const TileDescriptor& t, const TextureImage& image, bool tracking) {
    // Palettes of negative extent copy nothing.
    if (t.uls > t.lrs || t.ult > t.lrt) return;
    const bool rgba32 = isRGBA32(t);
    const std::uint32_t s0 = t.uls >> 2;
    const std::uint32_t t0 = t.ult >> 2;
    const std::uint64_t start = loadStart(image, s0, t0);
    const std::uint64_t imageRow = rowBytes(image);
    // count and rows are whole-texel extents taken from the 10.2 coordinates. Palette rows sit
    // line * 32 bytes apart in TMEM.
    const std::uint32_t count = (t.lrs >> 2) - s0 + 1;
    const std::uint32_t rows = (t.lrt >> 2) - t0 + 1;
    const std::uint32_t stride = t.line * 32u;
    const std::uint32_t entryBytes = rgba32 ? 4 : 8;
    if (tracking) {
        // Two bytes per entry from each row; one TMEM word per entry (half a word in each half
        // for 32-bit RGBA), rows `stride` bytes apart.
        const std::uint64_t end = start + imageRow * (rows - 1) + std::uint64_t{count} * 2;
        checkFramebufferOverlap(start, end);
        const std::uint32_t mask = rgba32 ? 255 : 511;
        const auto size = static_cast<std::uint32_t>(
            (std::uint64_t{stride} * (rows - 1) + std::uint64_t{count} * entryBytes + 7) >> 3);
        state.framebufferManager.eraseTMEMRange(t.tmem, size, mask);
        Framebuffer* f = state.framebufferManager.findMostRecentOverlapping(
            static_cast<std::uint32_t>(std::min<std::uint64_t>(start, 0xFFFFFFFFu)),
            static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFFFFu)));
        // Palette loads record only a plain TMEM region and never create a tile copy. The last
        // argument says whether the read range overlaps the framebuffer's full image.
        if (f != nullptr && tileCopiesEnabled()) {
            const std::uint64_t fbEnd = f->address + std::uint64_t{f->imageRowBytes(f->width)} * f->height;
            state.framebufferManager.recordTMEMRegion(f->address, t.tmem, std::min(size, tileCopyLimit), mask, rgba32,
                                                      start < fbEnd && f->address < end);
        }
        return;
    }
    const std::uint32_t half = rgba32 ? 2048 : 4096;
    const std::uint32_t byteMask = rgba32 ? 0x7FF : 0xFFF;
    const RowSkip skipped = skipOverwrittenRows(stride, half, std::uint64_t{count} * entryBytes, rows);
    std::uint32_t dst = t.tmem * 8u + skipped.skip * stride;
    std::uint64_t rowSource = start + imageRow * skipped.skip;
    std::uint32_t x = (skipped.skip * 4) & 4;
    const RDRAMView& rdram = state.rdram();
    for (std::uint32_t row = 0; row < skipped.rows; ++row) {
        const std::uint32_t first = dst & (rgba32 ? 0x7F8 : 0xFF8);
        std::uint32_t a = first;
        for (std::uint32_t e = 0; e < count; ++e) {
            const std::uint64_t src = rowSource + 2 * std::uint64_t{e};
            const std::uint8_t hi = src <= 0xFFFFFFFFu ? rdram.readU8(static_cast<std::uint32_t>(src)) : 0;
            const std::uint8_t lo = src + 1 <= 0xFFFFFFFFu ? rdram.readU8(static_cast<std::uint32_t>(src + 1)) : 0;
            // The two bytes at src and src + 1 are repeated four times, so each entry fills its
            // whole destination word.
            const std::uint8_t b[8] = {hi, lo, hi, lo, hi, lo, hi, lo};
            writeWord(tmem, b, a, x, rgba32);
            a = (a + entryBytes) & byteMask;
        }
        dst = (first + stride) & byteMask;
        rowSource += imageRow;
        x ^= 4;
    }
}

void RDP::replayLoad(const LoadOperation& operation) {
    // The recorded descriptor is written back into its slot first, so the tile state matches the
    // moment of the load.
    tiles[operation.tileIndex & 7] = operation.tile;
    switch (operation.kind) {
        case LoadOperation::Tile:
            performLoadTile(operation.tile, operation.image, false);
            break;
        case LoadOperation::Block:
            performLoadBlock(operation.tile, operation.image, false);
            break;
        case LoadOperation::TLUT:
            performLoadTLUT(operation.tile, operation.image, false);
            break;
        default:
            return;
    }
    // Only loads of a known kind enter loadHistory, keyed by their TMEM start word. A later load
    // at the same word replaces the earlier entry.
    loadHistory[operation.tile.tmem % tmemWords] = operation;
}

void RDP::checkFramebufferOverlap(std::uint64_t start, std::uint64_t end) {
    Workload& workload = state.currentWorkload();
    const FramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    if (pair.colorArea.isEmpty()) return;
    // Each drawn area becomes a byte range of its image: the rows from top to bottom times the row
    // size, counted from the image address. The load range [start, end) overlaps when the two
    // intersect.
    const auto overlapsRows = [&](std::uint32_t address, std::uint64_t row, const FixedRect& area) {
        const std::int64_t top = area.top(false);
        const std::int64_t bottom = area.bottom(true);
        const std::int64_t begin = std::int64_t{address} + static_cast<std::int64_t>(row) * top;
        const std::int64_t finish = begin + static_cast<std::int64_t>(row) * (bottom - top);
        return static_cast<std::int64_t>(end) > begin && static_cast<std::int64_t>(start) < finish;
    };
    // Color rows use the same width << siz >> 1 rule as texture rows. Depth rows take two bytes
    // per pixel at the color width.
    const std::uint64_t colorRow = (std::uint64_t{pair.colorWidth} << (pair.colorSiz & 3)) >> 1;
    if (overlapsRows(pair.colorAddress, colorRow, pair.colorArea)) {
        colorImageChanged = true;
    } else if (pair.depthWrite != 0 && !pair.depthArea.isEmpty() &&
               overlapsRows(pair.depthAddress, std::uint64_t{pair.colorWidth} * 2, pair.depthArea)) {
        depthImageChanged = true;
    } else {
        return;
    }
    // Color is checked first, so depth is only considered when the color image is not hit. The
    // pair ends with reason 1 when colorImageChanged is set, including by an earlier call, and
    // with reason 2 otherwise.
    state.flush();
    state.endFramebufferPair(2 - (colorImageChanged ? 1u : 0u));
}

void RDP::trackFramebufferLoad(std::uint32_t tmemWord, std::uint32_t size, std::uint32_t mask, std::uint64_t start,
                               std::uint64_t end, std::uint32_t rowTexels, std::uint32_t rows, bool rgba32,
                               bool createCopy) {
    // Nothing is tracked when the load starts above the 32-bit address space or copies are
    // disabled. An end beyond that space is clamped.
    if (start > 0xFFFFFFFFu || !tileCopiesEnabled()) return;
    const auto start32 = static_cast<std::uint32_t>(start);
    const auto end32 = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFFFFu));
    FramebufferManager& manager = state.framebufferManager;
    Framebuffer* f = manager.findMostRecentOverlapping(start32, end32);
    if (f == nullptr) return;
    std::optional<TileCopyKey> key;
    // Without createCopy, or when computeTileRegion finds no region, only a plain TMEM region is
    // recorded. In both branches the region is capped at tileCopyLimit words.
    if (createCopy) key = manager.computeTileRegion(*f, start32, end32, rowTexels, rows);
    const std::uint64_t fbEnd = f->address + std::uint64_t{f->imageRowBytes(f->width)} * f->height;
    const bool within = start < fbEnd && f->address < end;
    const std::uint32_t words = std::min(size, tileCopyLimit);
    if (!key) {
        manager.recordTMEMRegion(f->address, tmemWord, words, mask, rgba32, within);
        return;
    }
    manager.recordTMEMRegion(f->address, tmemWord, words, mask, rgba32, within, &tileCopyRecords);
    Framebuffer::TileCopyIds& ids = f->tileCopyIds;
    // The framebuffer's id cache is reset whenever the manager's generation or the framebuffer's
    // lastOperationId moves on. Ids are therefore reused only within one generation and one
    // operation of that framebuffer.
    if (ids.generation != manager.generation() || ids.operationId != f->lastOperationId) {
        ids.ids.clear();
        ids.generation = manager.generation();
        ids.operationId = f->lastOperationId;
    }
    const std::uint64_t keyHash = key->hash();
    auto found = ids.ids.find(keyHash);
    // A key seen for the first time reserves a copy sized by the key's width and height and queues
    // a createTileCopy operation. A repeated key reuses its stored id.
    if (found == ids.ids.end()) {
        const std::uint64_t id = manager.reserveTileCopy(key->right - key->left, key->bottom - key->top);
        state.pendingOperations.push_back(FramebufferOperation::createTileCopy(id, *key));
        found = ids.ids.emplace(keyHash, id).first;
    }
    // Every region collected in tileCopyRecords is stamped with the key and the copy id.
    for (TMEMRegion* region : tileCopyRecords) {
        region->key = *key;
        region->tileCopyId = found->second;
    }
}

bool RDP::computeLoadTileRegion(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                                std::uint16_t lrt) {
    const TileDescriptor& t = tiles[tile & 7];
    const std::optional<LoadSpan> span = tileSpan(t, uls, ult, lrs, lrt);
    // Returns false when the span is empty or copies are off. Otherwise the framebuffer overlap
    // check runs, and may end the current pair, before a framebuffer is looked up.
    if (!span || !tileCopiesEnabled()) return false;
    const std::uint64_t start = loadStart(textureImage, span->s0, span->t0);
    const std::uint64_t end = start + rowBytes(textureImage) * (span->rows - 1) + std::uint64_t{span->words} * 8;
    checkFramebufferOverlap(start, end);
    if (start > 0xFFFFFFFFu) return false;
    const auto start32 = static_cast<std::uint32_t>(start);
    const auto end32 = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFFFFu));
    Framebuffer* f = state.framebufferManager.findMostRecentOverlapping(start32, end32);
    if (f == nullptr) return false;
    // Texels per row follow the performLoadTile rule: line << (u - siz), with u = 5 for 32-bit
    // RGBA and 4 otherwise.
    const std::uint32_t u = isRGBA32(t) ? 5 : 4;
    return state.framebufferManager
        .computeTileRegion(*f, start32, end32, static_cast<std::uint32_t>(t.line) << (u - std::min<std::uint32_t>(t.siz, u)),
                           span->rows)
        .has_value();
}

bool RDP::hashTextureRegion(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt,
                            std::uint8_t b1, std::uint8_t b2, std::uint16_t h1, std::uint16_t h2, std::uint64_t& digest) {
    const TileDescriptor& t = tiles[tile & 7];
    const std::optional<LoadSpan> span = tileSpan(t, uls, ult, lrs, lrt);
    if (!span) return false;
    const std::uint64_t start = loadStart(textureImage, span->s0, span->t0);
    // length covers the image rows up to the last plus the last row's words, the same range a
    // tracked load reads.
    const std::uint64_t length = rowBytes(textureImage) * (span->rows - 1) + std::uint64_t{span->words} * 8;
    // The region is read through RDRAM's bounds, a block at a time: bytes outside count as zero.
    XXH3_state_t* hashState = XXH3_createState();
    XXH3_64bits_reset(hashState);
    std::uint8_t block[4096];
    for (std::uint64_t done = 0; done < length;) {
        const std::uint64_t n = std::min<std::uint64_t>(sizeof(block), length - done);
        const std::uint64_t at = start + done;
        if (at <= 0xFFFFFFFFu) {
            state.rdram().copyStoredBytes(static_cast<std::uint32_t>(at), block, n);
        } else {
            std::fill_n(block, n, 0);
        }
        XXH3_64bits_update(hashState, block, n);
        done += n;
    }
    // These six bytes, with h1 and h2 low byte first, make the digest depend on the parameters as
    // well as on the image bytes.
    const std::uint8_t tail[6] = {b1, b2, static_cast<std::uint8_t>(h1 & 0xFF), static_cast<std::uint8_t>(h1 >> 8),
                                  static_cast<std::uint8_t>(h2 & 0xFF), static_cast<std::uint8_t>(h2 >> 8)};
    XXH3_64bits_update(hashState, tail, sizeof(tail));
    digest = XXH3_64bits_digest(hashState);
    XXH3_freeState(hashState);
    const TextureCache* cache = state.ext().textureCache;
    // digest is written whenever the span is non-empty. The result is true only when a texture
    // cache exists and holds a replacement for that digest.
    return cache != nullptr && cache->hasReplacement(digest);
}

}  // namespace Lumora
