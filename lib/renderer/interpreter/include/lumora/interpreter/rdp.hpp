#pragma once
// The emulated RDP's registers as display lists and raw RDP lists set them: texture image,
// tile descriptors, colour and depth images, other modes, combiner, colour registers with
// their value stacks, scissor, convert and key, and the alignment settings of the extended
// commands. Every change a draw call depends on raises its draw attribute in the State.

#include <array>
#include <cstdint>
#include <limits>
#include <vector>


#include "lumora/interpreter/draw_call.hpp"
#include "lumora/interpreter/fixed_rect.hpp"

namespace Lumora {

class State;
struct TMEMRegion;

// Moves rectangle or scissor edges towards the sides of a wider screen. An origin of 0 to
// 0x7FF moves x by (colour image width × origin) >> 8 in 10.2 units; 0x800 or more is none.
struct RectAlign {
    static constexpr std::uint16_t noOrigin = 0x800;

    std::uint16_t leftOrigin = noOrigin;
    std::uint16_t rightOrigin = noOrigin;
    std::int32_t ulxOffset = 0;
    std::int32_t ulyOffset = 0;
    std::int32_t lrxOffset = 0;
    std::int32_t lryOffset = 0;
    std::int32_t minX = std::numeric_limits<std::int32_t>::min();
    std::int32_t minY = std::numeric_limits<std::int32_t>::min();
    std::int32_t maxX = std::numeric_limits<std::int32_t>::max();
    std::int32_t maxY = std::numeric_limits<std::int32_t>::max();

    bool operator==(const RectAlign&) const = default;
};

struct ColorImage {
    std::uint32_t address = 0;
    std::uint8_t fmt = 0;
    std::uint8_t siz = 0;
    std::uint16_t width = 0;
};

using Color = std::array<float, 4>;

// A register with its value stack: the current value is entry depth - 1. Pushes beyond 16
// entries and pops below one are ignored.
template <typename T>
struct RegisterStack {
    static constexpr std::int32_t capacity = 16;

    std::array<T, capacity> entries{};
    std::int32_t depth = 1;

    T& current() { return entries[static_cast<std::size_t>(depth - 1)]; }
    const T& current() const { return entries[static_cast<std::size_t>(depth - 1)]; }
    void push() {
        if (depth >= capacity) return;
        entries[static_cast<std::size_t>(depth)] = current();
        ++depth;
    }
    // True when a level was dropped.
    bool pop() {
        if (depth <= 1) return false;
        --depth;
        return true;
    }
};

struct PrimEntry {
    Color color{};
    std::array<float, 4> lod{};  // fraction, minimum level
};

// A raw RDP command cut by the end of its list: the bytes held so far and those still due.
struct PartialRawCommand {
    static constexpr std::size_t capacity = 176;  // the longest command, 22 words

    std::int32_t heldBytes = 0;
    std::int32_t missingBytes = 0;
    std::array<std::uint8_t, capacity> bytes{};
};

struct ScissorEntry {
    FixedRect rect;
    std::uint8_t mode = 0;
    std::uint16_t leftOrigin = RectAlign::noOrigin;
    std::uint16_t rightOrigin = RectAlign::noOrigin;
};

class RDP {
public:
    static constexpr std::size_t tmemBytes = 4096;
    static constexpr std::size_t tmemWords = tmemBytes / 8;

    explicit RDP(State& state);

    // The length in 64-bit words of a raw command; the command byte's two high bits do not
    // count.
    std::uint8_t commandLength(std::uint8_t command) const { return cmdLengths[command & 0x3F]; }

    // The registers of a new run; ends with resetExtended.
    void reset();
    // The extended settings, which last until the next full sync.
    void resetExtended();
    // Binds the raw-list command set.
    void setGBI() { gbiBound = true; }

    void setColorImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
    void setDepthImage(std::uint32_t address);
    void setTextureImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address);
    void setCombine(std::uint64_t combine);
    void pushCombine() { combineStack.push(); }
    void popCombine();
    void setTile(std::uint8_t tile, std::uint8_t fmt, std::uint8_t siz, std::uint16_t line, std::uint16_t tmem,
                 std::uint8_t palette, std::uint8_t cmt, std::uint8_t cms, std::uint8_t maskt, std::uint8_t masks,
                 std::uint8_t shiftt, std::uint8_t shifts);
    void setTileSize(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt);
    void setTileReplacementHash(std::uint8_t tile, std::uint64_t hash);
    void clearTileReplacementHash(std::uint8_t tile) { setTileReplacementHash(tile, 0); }
    void setEnvColor(std::uint32_t rgba);
    void setPrimColor(std::uint8_t lodFraction, std::uint8_t minLevel, std::uint32_t rgba);
    void setBlendColor(std::uint32_t rgba);
    void setFogColor(std::uint32_t rgba);
    void setFillColor(std::uint32_t value);
    void setPrimDepth(std::uint16_t z, std::uint16_t deltaZ);
    void setOtherMode(std::uint32_t high, std::uint32_t low);
    void setScissor(std::uint8_t mode, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry);
    void setScissorAligned(std::uint8_t mode, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                           const RectAlign& align);
    void pushScissor() { scissorStack.push(); }
    void popScissor();
    void setConvert(const std::array<std::int32_t, 6>& k);
    void setKeyR(std::uint32_t centerR, std::uint32_t scaleR, std::uint32_t widthR);
    void setKeyGB(std::uint32_t centerG, std::uint32_t scaleG, std::uint32_t widthG, std::uint32_t centerB,
                  std::uint32_t scaleB);
    void setRectAlign(const RectAlign& align) { rectAlign = align; }
    void setScissorAlign(const RectAlign& align) { scissorAlign = align; }
    void setAutoAlign(std::uint8_t value) { autoAlign = value; }
    void setRectMode(std::uint8_t value) { rectMode = value & 3; }
    void setExtendedFlag0(bool enabled);
    void setExtendedFlag1(std::uint32_t value);
    void setExtendedFlag3(bool enabled);
    void pushEnvColor() { envStack.push(); }
    void popEnvColor();
    void pushPrimColor() { primStack.push(); }
    void popPrimColor();
    void pushBlendColor() { blendStack.push(); }
    void popBlendColor();
    void pushFogColor() { fogStack.push(); }
    void popFogColor();
    void pushFillColor() { fillStack.push(); }
    void popFillColor();

    // Rectangles in 10.2 units; each is a draw call of its own, two triangles of a unit quad.
    void fillRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry);
    void fillRectAligned(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry, const RectAlign& align);
    void texRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry, std::uint8_t tile, std::int16_t s,
                 std::int16_t t, std::int16_t dsdx, std::int16_t dtdy, bool flip);
    void texRectAligned(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry, std::uint8_t tile,
                        std::int16_t s, std::int16_t t, std::int16_t dsdx, std::int16_t dtdy, bool flip,
                        const RectAlign& align);
    void drawTexRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry, std::int16_t s,
                     std::int16_t t, std::int16_t dsdx, std::int16_t dtdy, bool flip, const RectAlign& align);
    // The record a rectangle uses: with automatic alignment, a rectangle without origins is
    // anchored by where it lies on the screen.
    RectAlign resolveRectAlign(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                               const RectAlign& align) const;
    // Triangles of a raw RDP list: four position floats, two texture-coordinate floats and four
    // colour floats per vertex, three vertices per triangle.
    void drawRawTriangles(std::uint32_t count, const float* positions, const float* texcoords, const float* colors,
                          std::uint8_t tile, std::uint8_t levels);
    // Opens a new framebuffer pair when the colour or depth image changed since the last draw.
    void checkFramebufferPair();
    // Widens the texel bounds of the draw's tiles by a texture coordinate in texels.
    void extendTileTexcoordBounds(float s, float t);

    // TMEM loads. The commands record the load for the replay at full sync and track loads
    // from framebuffers; the perform operations copy into TMEM when `tracking` is clear.
    void loadTile(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt);
    void loadBlock(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t dxt);
    void loadTLUT(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt);
    void performLoadTile(const TileDescriptor& tile, const TextureImage& image, bool tracking);
    void performLoadBlock(const TileDescriptor& tile, const TextureImage& image, bool tracking);
    void performLoadTLUT(const TileDescriptor& tile, const TextureImage& image, bool tracking);
    // Copies a recorded load into TMEM as it happened, restoring its tile and keeping it in
    // the load history.
    void replayLoad(const LoadOperation& operation);
    // Ends the current pair when [start, end) reads rows it drew.
    void checkFramebufferOverlap(std::uint64_t start, std::uint64_t end);
    void trackFramebufferLoad(std::uint32_t tmem, std::uint32_t size, std::uint32_t mask, std::uint64_t start,
                              std::uint64_t end, std::uint32_t rowTexels, std::uint32_t rows, bool rgba32, bool createCopy);
    // Whether a tracked framebuffer covers what a load tile of these values would read.
    bool computeLoadTileRegion(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt);
    // The digest of the RDRAM a load tile of these values would read and the four values;
    // false without a digest when the tile is empty.
    bool hashTextureRegion(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt,
                           std::uint8_t b1, std::uint8_t b2, std::uint16_t h1, std::uint16_t h2, std::uint64_t& digest);

    // x moved by the origin, or unchanged when the origin is none.
    std::int32_t applyOrigin(std::int32_t x, std::uint16_t origin) const;

    State& state;
    // Console byte order; written only when the recorded loads are replayed.
    std::array<std::uint8_t, tmemBytes> tmem{};
    TextureImage textureImage;
    std::array<TileDescriptor, 8> tiles{};
    std::array<std::uint64_t, 8> tileReplacementHashes{};
    ColorImage colorImage;
    bool colorImageChanged = false;
    std::uint32_t depthImageAddress = 0;
    bool depthImageChanged = false;
    RectAlign rectAlign;
    RectAlign scissorAlign;
    std::uint8_t rectMode = 0;
    std::uint32_t extendedFlags = 0;
    std::uint8_t autoAlign = 0;
    // Per 64-bit TMEM word, the last replayed load whose tile started there.
    std::array<LoadOperation, tmemWords> loadHistory{};
    bool gbiBound = false;
    std::array<std::uint8_t, 256> cmdLengths{};
    std::uint32_t otherModeLow = 0;
    std::uint32_t otherModeHigh = 0;
    RegisterStack<std::uint64_t> combineStack;
    RegisterStack<Color> envStack;
    RegisterStack<PrimEntry> primStack;
    RegisterStack<std::array<float, 4>> primDepthStack;  // z, delta z
    RegisterStack<Color> blendStack;
    RegisterStack<Color> fogStack;
    RegisterStack<std::uint32_t> fillStack;
    RegisterStack<ScissorEntry> scissorStack;
    std::array<std::int32_t, 6> convertK{};
    Color keyCenter{};
    Color keyScale{};
    PartialRawCommand partialCommand;
    // The TMEM regions the latest framebuffer load with a tile copy recorded.
    std::vector<TMEMRegion*> tileCopyRecords;

private:
    // Appends the load to the workload and raises the texture attribute.
    void recordLoad(std::uint32_t kind, std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                    std::uint16_t lrt);
    void addLoadMessage(const char* format, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);
    TileDescriptor& storeLoadSize(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs,
                                  std::uint16_t lrt);
    // In developer mode, notes a load whose tile and texture image differ in pixel size.
    void checkPixelSize(const char* command, std::uint8_t tile);
    bool developerMode() const;
    bool tileCopiesEnabled() const;
    // Image addresses keep 24 bits, or 31 with extended addressing when bit 31 is set.
    std::uint32_t maskImageAddress(std::uint32_t address) const;
    void markChanged(std::uint32_t attribute);
    // Selects the draw's RDP tiles, raising the texture attribute when that changes.
    void selectTiles(std::uint8_t tile, std::uint8_t count);
    // Grows the pair's scissor union and drawn areas by the part of `bound` inside the scissor.
    void extendDrawnAreas(const FixedRect& bound);
    void extendTexcoordBounds(float s0, float t0, float s1, float t1);
    template <typename T>
    void pop(RegisterStack<T>& stack, std::uint32_t attribute) {
        if (stack.pop()) markChanged(attribute);
    }
};

}  // namespace Lumora
