// Texture dumps for pack authors. The RDRAM ranges come from recorded loads, which display
// lists decide: they are computed in 64 bits and only the part inside RDRAM is read.

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "lumora/interpreter/state.hpp"
#include "lumora/textures/texture_manager.hpp"

namespace Lumora {

namespace {

nlohmann::json tileJson(const TileDescriptor& tile) {
    nlohmann::json json;
    json["fmt"] = tile.fmt;
    json["siz"] = tile.siz;
    json["line"] = tile.line;
    json["tmem"] = tile.tmem;
    json["palette"] = tile.palette;
    json["cms"] = tile.cms;
    json["cmt"] = tile.cmt;
    json["masks"] = tile.masks;
    json["maskt"] = tile.maskt;
    json["shifts"] = tile.shifts;
    json["shiftt"] = tile.shiftt;
    json["uls"] = tile.uls;
    json["ult"] = tile.ult;
    json["lrs"] = tile.lrs;
    json["lrt"] = tile.lrt;
    return json;
}

const char* loadTypeName(std::uint32_t kind) {
    switch (kind) {
        case LoadOperation::Block: return "Block";
        case LoadOperation::TLUT: return "TLUT";
        default: return "Tile";
    }
}

nlohmann::json loadJson(const LoadOperation& operation) {
    nlohmann::json json;
    json["tile"] = tileJson(operation.tile);
    json["type"] = loadTypeName(operation.kind);
    nlohmann::json texture;
    texture["address"] = operation.image.address;
    texture["fmt"] = operation.image.fmt;
    texture["siz"] = operation.image.siz;
    texture["width"] = operation.image.width;
    json["texture"] = std::move(texture);
    return json;
}

// Pretty-printed with four spaces, keys in ascending order, one line end after the object.
void writeJson(const std::filesystem::path& path, const nlohmann::json& json) {
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file.is_open()) return;
    file << json.dump(4) << '\n';
}

void writeBytes(const std::filesystem::path& path, const std::uint8_t* bytes, std::uint64_t size) {
    std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file.is_open()) return;
    file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// The part of [start, start + size) inside RDRAM, as RDRAM stores it; a range that starts
// outside RDRAM writes no file.
void writeRDRAM(const std::filesystem::path& path, const State& state, std::uint64_t start, std::uint64_t size) {
    const RDRAMView& rdram = state.rdram();
    const std::uint64_t inside = rdram.insideLength(start, size);
    if (inside == 0) return;
    writeBytes(path, rdram.base() + start, inside);
}

// RDRAM bytes per row of a load's texture image.
std::uint64_t imageRowBytes(const TextureImage& image) {
    return (std::uint64_t{image.width} << image.siz) >> 1;
}

// Where the load's first texel lies in RDRAM, before its first row is added.
std::uint64_t imageFirst(const LoadOperation& operation) {
    return std::uint64_t{operation.image.address} +
           (((std::uint64_t{operation.tile.uls} >> 2) << operation.image.siz) >> 1);
}

// The difference of two tile coordinates as the load commands form it: 32-bit, so that a
// lower-right corner before the upper-left one gives a very large count.
std::uint64_t span32(std::uint32_t high, std::uint32_t low) { return static_cast<std::uint32_t>(high - low); }

}  // namespace

void TextureManager::dumpTexture(std::uint64_t hash, const State& state, const TileDescriptor& tile,
                                 std::uint16_t width, std::uint16_t height, std::uint32_t tlut) {
    if (!dumpedHashSet.insert(hash).second) return;

    char baseName[32];
    std::snprintf(baseName, sizeof(baseName), "%016" PRIx64 ".v%u", hash, dumpVersion);
    const std::filesystem::path& folder = state.textureDumpFolder;
    const auto path = [&](const char* suffix) { return folder / (std::string(baseName) + suffix); };

    writeBytes(path(".tmem"), state.rdp.tmem.data(), tmemSize);

    // The load that filled the tile.
    const LoadOperation& operation = state.rdp.loadHistory[tile.tmem % state.rdp.loadHistory.size()];
    std::uint64_t rowBytes = imageRowBytes(operation.image);
    const std::uint64_t first = imageFirst(operation);
    std::uint64_t start = 0;
    std::uint64_t loadBytes = 0;
    switch (operation.kind) {
        case LoadOperation::Tile:
            start = first + rowBytes * (operation.tile.ult >> 2);
            loadBytes = rowBytes * (span32(operation.tile.lrt >> 2, operation.tile.ult >> 2) + 1);
            break;
        case LoadOperation::Block:
            start = first + rowBytes * operation.tile.ult;
            loadBytes = (span32(operation.tile.lrs, operation.tile.uls) >> ((4 - operation.tile.siz) & 31)) * 8 + 8;
            rowBytes = std::max<std::uint64_t>(rowBytes, std::uint64_t{tile.line} * 8);
            break;
        default:
            start = operation.image.address;
            loadBytes = 0;
            break;
    }
    const std::uint64_t sampledRowBytes = (std::uint64_t{width} << tile.siz) >> 1;
    const std::uint64_t n = std::max(loadBytes, std::uint64_t{height} * std::max(rowBytes, sampledRowBytes));
    if (n != 0) {
        writeRDRAM(path(".rice.rdram"), state, start, n);
        writeJson(path(".rice.json"), loadJson(operation));
    }

    if (tlut != 0) {
        const std::size_t paletteWord = tile.siz == 0 ? 256 + 16 * (tile.palette & 0xF) : 256;
        const LoadOperation& palette = state.rdp.loadHistory[paletteWord];
        const std::uint64_t paletteRowBytes = imageRowBytes(palette.image);
        const std::uint64_t paletteBytes = paletteRowBytes * span32(palette.tile.lrt >> 2, palette.tile.ult >> 2) +
                                           span32(palette.tile.lrs >> 2, palette.tile.uls >> 2) * 8 + 8;
        const std::uint64_t paletteStart = imageFirst(palette) + paletteRowBytes * (palette.tile.ult >> 2);
        if (paletteBytes != 0) writeRDRAM(path(".rice.palette.rdram"), state, paletteStart, paletteBytes);
        writeJson(path(".rice.palette.json"), loadJson(palette));
    }

    nlohmann::json tileFile;
    tileFile["tile"] = tileJson(tile);
    tileFile["width"] = width;
    tileFile["height"] = height;
    tileFile["tlut"] = tlut == 0x8000 ? "RGBA16" : tlut == 0xC000 ? "IA16" : "None";
    writeJson(path(".tile.json"), tileFile);
}

}  // namespace Lumora
