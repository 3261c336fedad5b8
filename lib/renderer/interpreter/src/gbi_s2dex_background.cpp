#include <algorithm>
#include <optional>

#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/interpreter/gbi_s2dex.hpp"
#include "lumora/interpreter/state.hpp"

// Backgrounds are drawn as strips of texture rectangles, each strip as many image rows as fit
// in TMEM. The record is outside input: sizes that come out empty draw nothing, and every loop
// ends after the screen rows the background covers.
namespace Lumora::GBIHandlers {
namespace {

constexpr std::uint8_t colorIndexed = 2;
constexpr std::uint8_t size32 = 3;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

auto u16(std::int64_t value) { return static_cast<std::uint16_t>(value); }
auto s16(std::int64_t value) { return static_cast<std::int16_t>(value); }
auto i32(std::int64_t value) { return static_cast<std::int32_t>(value); }
auto u32(std::int64_t value) { return static_cast<std::uint32_t>(value); }

// Where the strip loader reads the image: row address, rows left before the image bottom.
struct StripCursor {
    std::int64_t rowAddress = 0;
    std::int64_t rowsLeft = 0;
};

// The strip geometry of a scaled background.
struct StripLayout {
    std::uint32_t imageBase = 0;
    std::int64_t rowBytes = 0;
    std::int64_t sOffset = 0;
    std::int64_t imageRows = 0;
    std::int64_t wordsPerRow = 0;
    std::int64_t margin = 0;
    std::int64_t wrapX = 0;
    bool rgba32 = false;
};

std::uint32_t keepSegmentByte(std::int64_t address, std::uint32_t base) {
    return (u32(address) & 0xFFFFFF) | (base & 0xFF000000u);
}

// Loads `rows` image rows (plus the margin) into TMEM, taking the rows past the image bottom
// from its top and, when the background wraps horizontally, the columns past its right edge
// from its left.
void loadStrip(RDP& rdp, const StripLayout& s, StripCursor& cursor, std::int64_t rows) {
    const std::uint8_t z = s.rgba32 ? 3 : 2;
    const auto imageWidth = u16(s.rowBytes / 2);
    const auto lastRow = [&](std::int64_t value) { return u16(s.rgba32 ? 0 : value); };
    const auto q = u16(s.wordsPerRow);
    const std::int64_t L = cursor.rowsLeft;
    const std::int64_t e = L - s.wrapX;
    const std::int64_t g = rows + s.margin;
    const auto lrs = u16(s.wordsPerRow * 16 - 16);
    const auto setTile = [&](std::int64_t tmem) { rdp.setTile(7, 0, z, q, u16(tmem), 0, 0, 0, 0, 0, 0, 0); };

    if (e >= g) {
        rdp.setTextureImage(0, z, imageWidth, u32(cursor.rowAddress));
        rdp.loadTile(7, 0, 0, lrs, lastRow(g * 4 - 1));
        cursor.rowAddress += rows * s.rowBytes;
        cursor.rowsLeft -= rows;
        return;
    }
    const std::int64_t odd = L & 1;
    const std::int64_t w = std::int64_t{s.imageBase} + s.sOffset;
    const std::uint32_t wrapped = odd != 0 ? keepSegmentByte(w - s.rowBytes, s.imageBase) : u32(w);
    if (g > L) {
        setTile(s.wordsPerRow * (L - odd));
        rdp.setTextureImage(0, z, imageWidth, wrapped);
        rdp.loadTile(7, 0, 0, lrs, lastRow((g + odd - L) * 4 - 1));
    }
    if (s.wrapX != 0) {
        const std::int64_t cw = (s.rowBytes - s.sOffset) >> 3;
        const std::int64_t odd2 = odd ^ 1;
        const std::int64_t D = s.wordsPerRow * (e - odd2);
        const auto height = u16(odd2 != 0 ? 7 : 3);
        setTile(cw + D);
        rdp.setTextureImage(0, z, imageWidth,
                            odd2 != 0 ? keepSegmentByte(std::int64_t{s.imageBase} - s.rowBytes, s.imageBase) : s.imageBase);
        rdp.loadTile(7, 0, 0, u16((s.wordsPerRow - cw) * 16 - 16), lastRow(height));
        setTile(D);
        const std::int64_t r = cursor.rowAddress + s.rowBytes * e;
        rdp.setTextureImage(0, z, imageWidth, u32(odd2 != 0 ? r - s.rowBytes : r));
        rdp.loadTile(7, 0, 0, u16(cw * 16 - 16), lastRow(height));
    }
    setTile(0);
    if (e > 0) {
        rdp.setTextureImage(0, z, imageWidth, u32(cursor.rowAddress));
        rdp.loadTile(7, 0, 0, lrs, lastRow(e * 4 - 1));
    }
    cursor.rowsLeft -= rows;
    if (cursor.rowsLeft <= 0) {
        cursor.rowsLeft = s.imageRows + L - rows;
        cursor.rowAddress = w + s.rowBytes * (rows - L);
    } else {
        cursor.rowAddress += rows * s.rowBytes;
    }
}

// Skips `rows` image rows that no screen row shows.
void skipRows(const StripLayout& s, StripCursor& cursor, std::int64_t rows, std::int64_t first) {
    cursor.rowsLeft -= rows;
    if (cursor.rowsLeft < 1) {
        cursor.rowAddress = first - cursor.rowsLeft * s.rowBytes;
        cursor.rowsLeft += s.imageRows;
    } else {
        cursor.rowAddress += rows * s.rowBytes;
    }
}

const EnhancementConfiguration* enhancements(const State& state) { return state.ext().enhancementConfig; }

bool wholeBackgroundOn(const State& state) {
    const EnhancementConfiguration* config = enhancements(state);
    return config != nullptr && config->wholeBackground;
}

// With the whole-background switch, an image that has a replacement texture or lies in a
// framebuffer is drawn as one texture: opens its hash group and gives its digest.
std::optional<std::uint64_t> wholeImageHash(State& state, const BackgroundRecord& b, std::uint16_t uls, std::uint16_t ult,
                                            std::uint16_t lrs, std::uint16_t lrt) {
    if (!wholeBackgroundOn(state)) return std::nullopt;
    std::uint64_t hash = 0;
    const bool replaced = state.rdp.hashTextureRegion(7, uls, ult, lrs, lrt, b.pixelSize, b.format, b.loadKind, b.palette, hash);
    if (!replaced && !state.rdp.computeLoadTileRegion(7, uls, ult, lrs, lrt)) return std::nullopt;
    state.beginHashGroup(hash);
    return hash;
}

// The bilinear margin: a column and row more per strip under the object render mode's
// filter bit, unless the configuration keeps it for bilinear filtering alone.
std::int64_t bilinearMargin(const State& state) {
    if ((state.rsp.objRenderMode & 8) == 0) return 0;
    const EnhancementConfiguration* config = enhancements(state);
    const bool bilinear = (state.rdp.otherModeHigh & 0x3000) == 0x2000;
    return config != nullptr && config->backgroundMarginOnlyWhenBilinear && !bilinear ? 0 : 1;
}

}  // namespace

void s2dBgCopy(State& state, std::uint32_t recordAddress) {
    RSP& rsp = state.rsp;
    RDP& rdp = state.rdp;
    const BackgroundRecord b = BackgroundRecord::read(state.rdram(), rsp.fromSegmented(recordAddress));
    const std::uint8_t size = b.pixelSize & 3;
    const auto palette = static_cast<std::uint8_t>(b.palette & 0xFF);
    const std::int32_t stripHeight = b.scaleY >> (b.format == colorIndexed ? 1 : 0);
    // Less than a pixel wide or tall, or strips of less than a row: nothing to draw.
    if (b.imageWidth < 4 || b.imageHeight < 4 || stripHeight < 4) return;

    rsp.setTextureImage(b.format, size, static_cast<std::uint16_t>(b.imageWidth >> 2), b.imageAddress);
    const auto line = static_cast<std::uint16_t>(b.imageWidth >> (size + 2 - (size == size32 ? 1 : 0)));
    rdp.setTile(7, b.format, size, line, 0, palette, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, b.format, size, line, 0, palette, 0, 0, 0, 0, 0, 0);
    const std::int32_t w = b.imageWidth - 4;
    const std::int32_t h = b.imageHeight;
    if (const std::optional<std::uint64_t> hash = wholeImageHash(state, b, 0, 0, u16(w), u16(h - 4))) {
        rdp.setTileReplacementHash(0, *hash);
        rdp.setTileSize(0, 0, 0, u16(w), u16(h - 4));
        rdp.loadTile(7, 0, 0, u16(w), u16(h - 4));
        rdp.texRect(b.frameX, b.frameY, b.frameX + b.frameWidth - 4, b.frameY + b.frameHeight - 4, 0, 0, 0, 0x1000, 0x400,
                    false);
        rdp.clearTileReplacementHash(0);
        state.endHashGroup();
        return;
    }
    const std::int32_t strips = h / stripHeight;
    rdp.setTileSize(0, 0, 0, u16(w), u16(stripHeight - 4));
    // Image rows below the last whole strip are not drawn.
    for (std::int32_t i = 0; i < strips; ++i) {
        const std::int32_t y = stripHeight * i;
        rdp.loadTile(7, 0, u16(y), u16(w), u16(y + stripHeight - 4));
        rdp.texRect(b.frameX, b.frameY + y, b.frameX + b.frameWidth - 4, b.frameY + y + stripHeight - 4, 0, 0, 0, 0x1000,
                    0x400, false);
    }
    state.endHashGroup();
}

void s2dBg1Cycle(State& state, std::uint32_t recordAddress) {
    RSP& rsp = state.rsp;
    RDP& rdp = state.rdp;
    const BackgroundRecord b = BackgroundRecord::read(state.rdram(), rsp.fromSegmented(recordAddress));
    const std::int64_t sx = b.scaleX == 0 ? 1 : b.scaleX;
    const std::int64_t sy = b.scaleY == 0 ? 1 : b.scaleY;
    const std::int64_t W = b.imageWidth;
    const std::int64_t H = b.imageHeight;
    const std::int64_t R = H / 4;
    // An image without columns or rows has nothing to repeat.
    if (W == 0 || R == 0) return;

    const std::int64_t ex = std::max<std::int64_t>(0, b.frameWidth - (((W * 1024) / sx - 1) & ~std::int64_t{3}));
    const std::int64_t ey = std::max<std::int64_t>(0, b.frameHeight - (((H * 1024) / sy - 1) & ~std::int64_t{3}));
    const std::int64_t vw = b.frameWidth - ex;
    const std::int64_t vh = b.frameHeight - ey;
    const bool mirror = (b.flip & 1) != 0;
    const std::int64_t x0 = b.frameX + (mirror ? ex : 0);

    const FixedRect& scissor = rdp.scissorStack.current().rect;
    const std::int64_t cutL = std::max<std::int64_t>(0, std::int64_t{scissor.ulx} - x0);
    const std::int64_t cutR = std::max<std::int64_t>(0, vw + x0 - scissor.lrx);
    const std::int64_t cutT = std::max<std::int64_t>(0, std::int64_t{scissor.uly} - b.frameY);
    const std::int64_t cutB = std::max<std::int64_t>(0, b.frameY + vh - std::int64_t{scissor.lry});
    const std::int64_t dw = vw - cutL - cutR;
    const std::int64_t dh = s16(vh - cutT - cutB);
    if (dw < 1 || dh < 1) return;

    const std::int64_t m = bilinearMargin(state);
    // Texture start, wrapped into the image: each wrap in s moves one row down.
    std::int64_t s = b.imageX + (((mirror ? cutR : cutL) * sx) >> 7);
    std::int64_t t = b.imageY + ((cutT * sy) >> 7);
    std::int64_t yo = b.imageYOrigin;
    const std::int64_t sWraps = s / (8 * W);
    s -= sWraps * 8 * W;
    t += 32 * sWraps;
    yo += 32 * sWraps;
    if (t >= 8 * H) {
        const std::int64_t tWraps = t / (8 * H);
        t -= tWraps * 8 * H;
        yo -= tWraps * 8 * H;
    }

    const std::int64_t xs = x0 + cutL;
    const std::int64_t xe = xs + dw;
    const std::int64_t ys = b.frameY + cutT;
    const std::int64_t u = (u32(sx * dw) << 9) >> 16;
    const std::int64_t wrapX = s + u + 32 * m >= 8 * W ? 1 : 0;

    const std::uint8_t size = b.pixelSize & 3;
    const bool rgba32 = size == size32;
    const std::int64_t k = 512 >> size;
    const std::int64_t rowWidth = rgba32 ? 0x2800 : std::min<std::int64_t>(b.frameWidth * sx / 128 + 32 * m, 8 * W);
    const std::int64_t budget = rgba32 ? 0x1E0 : (b.format == colorIndexed ? 256 : 512);
    const std::int64_t q = (rowWidth + k - 1) / k + 1;
    const std::int64_t P = budget / q - m;
    // No image row fits a strip: the strips would never advance.
    if (P < 1) return;
    const std::int64_t U = (P << 20) / sy;

    const std::int64_t Q = floorDiv((t - yo) * 32, sy) << 10;
    const std::int64_t V = floorDiv(Q, U);
    const std::int64_t rem = Q - ((U * V) & ~std::int64_t{0x3FF});
    const std::int64_t toff = sy * (rem >> 10);
    const std::int64_t tf = (toff / 32) & 0x1F;
    std::int64_t r0 = s16(P * V + yo / 32 + (toff >> 10));
    if (r0 < 0) r0 += R;
    if (r0 >= R) r0 -= R;

    StripLayout layout;
    layout.rowBytes = ((8 * W) / k) * 8;
    layout.sOffset = (s / k) * 8;
    layout.imageBase = rsp.fromSegmentedUnmasked(b.imageAddress);
    layout.imageRows = R;
    layout.wordsPerRow = q;
    layout.margin = m;
    layout.wrapX = wrapX;
    layout.rgba32 = rgba32;
    const std::int64_t first = std::int64_t{layout.imageBase} + layout.sOffset;
    StripCursor cursor{r0 * layout.rowBytes + first, R - r0};

    rdp.setTile(7, 0, rgba32 ? 3 : 2, u16(q), 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, b.format, size, u16(q), 0, static_cast<std::uint8_t>(b.palette & 0xFF), 1, 1, 15, 15, 0, 0);
    const std::int64_t sf = mirror ? -(s & (k - 1)) - u : (s & (k - 1));

    const std::int64_t ysRow = ys & ~std::int64_t{3};
    if (wholeBackgroundOn(state)) {
        rdp.setTextureImage(0, rgba32 ? 3 : 2, u16(layout.rowBytes / 2), u32(cursor.rowAddress));
        rdp.setTileSize(0, u16(sf), u16(tf), u16(W + sf), u16(H + tf));
    }
    if (const std::optional<std::uint64_t> hash = wholeImageHash(state, b, u16(sf), u16(tf), u16(W + sf), u16(H + tf))) {
        rdp.setTileReplacementHash(0, *hash);
        rdp.loadTile(7, u16(sf), u16(tf), u16(W + sf), u16(H + tf));
        rdp.texRect(i32(xs), i32(ysRow), i32(xe), i32(ysRow + dh), 0, s16(sf), s16(tf), s16(sx), s16(sy), false);
        rdp.clearTileReplacementHash(0);
        state.endHashGroup();
        return;
    }

    rdp.setTileSize(0, 0, 0, 0, 0);
    if (dh > 3) {
        std::int64_t n = dh >> 2;
        std::int64_t y = ys >> 2;
        const std::int64_t d0 = P - (toff >> 10);
        const std::int64_t phase = (U * V) & 0x3FF;
        const auto draw = [&](std::int64_t rows, std::int64_t tStart) {
            rdp.texRect(i32(xs), i32(y << 2), i32(xe), i32((y + rows) << 2), 0, s16(sf), s16(tStart), s16(sx), s16(sy),
                        false);
            y += rows;
        };
        // The first strip starts inside a load of P rows: d0 rows are left of it.
        std::int64_t a = phase + U - rem;
        std::int64_t covered = a >> 10;
        bool done = false;
        if (covered > 0) {
            const std::int64_t left = n - covered;
            std::int64_t load = d0;
            if (left < 0) {
                load = std::min(P, d0 + left * sy / 1024 + 1);
                covered = n;
            }
            loadStrip(rdp, layout, cursor, load);
            draw(covered, tf);
            done = left < 1;
            n = left;
            a = (phase + U) & 0x3FF;
        } else {
            skipRows(layout, cursor, d0, first);
        }
        // Every pass adds U ≥ 16 to the accumulator, so at most 64 passes go by without a
        // strip, and each strip takes at least one of the n screen rows.
        while (!done) {
            a += U;
            covered = a >> 10;
            std::int64_t left = n;
            if (covered > 0) {
                left = n - covered;
                std::int64_t load = P;
                if (left < 0) {
                    load = std::min(P, left * sy / 1024 + P + 1);
                    covered = n;
                }
                loadStrip(rdp, layout, cursor, load);
                draw(covered, 0);
                a &= 0x3FF;
            } else {
                skipRows(layout, cursor, P, first);
            }
            done = left < 1;
            n = left;
        }
    }
    state.endHashGroup();
}

}  // namespace Lumora::GBIHandlers
