/*
 * Turns one raw RDP triangle command in RDRAM into a single three-vertex triangle for
 * state.rdp.drawRawTriangles. TriangleWords reads the command's 32-bit words and 16-bit halves in
 * place. rdpTriangle decodes the edge block into positions, then walks the optional shade, texture
 * and depth blocks in that fixed order. VertexOffsets evaluates each attribute's start value and
 * derivatives at the three vertices. The return value is the address after the consumed command,
 * or the same address when the command is not taken.
 */
#include <array>
#include <cmath>

#include "lumora/interpreter/display_list.hpp"
#include "lumora/interpreter/rdp_commands.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {

namespace {

// Eight words (four 8-byte units) of edge data come before the attribute blocks; a shade or
// texture block takes sixteen words.
constexpr std::uint32_t edgeWords = 8;
constexpr std::uint32_t attributeWords = 16;
// Tested in state.rdp.otherModeHigh to choose between perspective-divided and plain texture
// coordinates.
constexpr std::uint32_t perspectiveBit = 1u << 19;

// The words of one raw triangle, in their RDRAM order.
class TriangleWords {
public:
    TriangleWords(const State& state, std::uint32_t address) : state_(state), address_(address) {}

    std::uint32_t word(std::uint32_t index) const {
        // Words come two to a 64-bit command unit, so word 5 is w1 of the unit at address + 16.
        const CommandWords unit = readCommand(state_, address_ + 8 * (index / 2));
        return index % 2 == 0 ? unit.w0 : unit.w1;
    }
    std::int32_t signedWord(std::uint32_t index) const { return static_cast<std::int32_t>(word(index)); }
    // Half k (0 the high half of the first word) of the words from index on.
    std::uint32_t half(std::uint32_t index, std::uint32_t k) const {
        const std::uint32_t w = word(index + k / 2);
        return k % 2 == 0 ? w >> 16 : w & 0xFFFF;
    }
    // Channel k of an interleaved attribute block at `block`: value, x, edge and y derivatives
    // as reals with 16 fraction bits.
    struct Attribute {
        float value, dx, de;
    };
    // Channel k's integer half and fraction half are joined into one signed 16.16 value: value
    // from words 0 and 4, dx from 2 and 6, de from 8 and 12, each moved k/2 words on. An integer
    // of 0x0003 with a fraction of 0x8000 gives 3.5.
    Attribute attribute(std::uint32_t block, std::uint32_t k) const {
        const auto combine = [&](std::uint32_t integerWord, std::uint32_t fractionWord) {
            const auto raw = static_cast<std::int32_t>(half(block + integerWord, k) << 16 | half(block + fractionWord, k));
            return static_cast<float>(raw) / 65536.0f;
        };
        return {combine(0, 4), combine(2, 6), combine(8, 12)};
    }

private:
    const State& state_;
    std::uint32_t address_;
};

// Where the three vertices lie relative to the attribute origin.
struct VertexOffsets {
    std::array<float, 3> dy{};
    float dx2 = 0;

    // Vertices 0 and 1 lie on the H edge, so only the edge derivative moves them; vertex 2 also
    // steps dx2 across in x.
    std::array<float, 3> at(const TriangleWords::Attribute& a) const {
        return {a.value + dy[0] * a.de, a.value + dy[1] * a.de, a.value + dx2 * a.dx + dy[2] * a.de};
    }
};

}  // namespace

namespace GBIHandlers {

std::uint32_t rdpTriangle(State& state, std::uint32_t address, std::uint32_t availableUnits) {
    const TriangleWords words(state, address);
    const std::uint32_t w0 = words.word(0);
    // An empty budget, or a command whose bits 27–29 are not 1, is left unconsumed by returning
    // the address unchanged.
    if (availableUnits == 0 || (w0 >> 27 & 7) != 1) return address;
    const bool shade = (w0 >> 26 & 1) != 0;
    const bool texture = (w0 >> 25 & 1) != 0;
    const bool depth = (w0 >> 24 & 1) != 0;
    // Sizes are in 8-byte units: 4 for edges, 8 for shade, 8 for texture and 2 for depth. Shade
    // plus depth needs 14 units, or 112 bytes, and a command longer than availableUnits is not
    // read further.
    const std::uint32_t units = 4 + (shade ? 8 : 0) + (texture ? 8 : 0) + (depth ? 2 : 0);
    if (units > availableUnits) return address;

    // Y values are signed with two fraction bits, so a raw 41 gives 10.25.
    const float yl = static_cast<float>(static_cast<std::int16_t>(w0 & 0xFFFF)) / 4.0f;
    const float ym = static_cast<float>(static_cast<std::int16_t>(words.word(1) >> 16)) / 4.0f;
    const float yh = static_cast<float>(static_cast<std::int16_t>(words.word(1) & 0xFFFF)) / 4.0f;
    const auto real = [&](std::uint32_t index) { return static_cast<float>(words.signedWord(index)) / 65536.0f; };
    const float xl = real(2);
    const float xh = real(4);
    const float dxhdy = real(5);
    const float y0 = std::floor(yh);
    // Gives x on the H edge at y, stepping dxhdy per line from xh at the whole line y0 =
    // floor(yh).
    const auto xOnH = [&](float y) { return xh - dxhdy * y0 + dxhdy * y; };

    // Each vertex is x, y, z, w, with z 0 and w 1 until the depth or perspective texture block
    // overwrites them. The third vertex is taken at (xl, ym).
    std::array<float, 12> positions = {xOnH(yh), yh, 0, 1, xOnH(yl), yl, 0, 1, xl, ym, 0, 1};
    std::array<float, 6> texcoords{};
    std::array<float, 12> colors{};
    // Attributes start on the H edge at y0, so each vertex is reached by its y distance from y0.
    // The third vertex also uses its x distance from the H edge at ym.
    const VertexOffsets offsets{{yh - y0, yl - y0, ym - y0}, xl - xOnH(ym)};

    // block moves past each block that is present, so the texture and depth words are found after
    // whichever blocks come before them.
    std::uint32_t block = edgeWords;
    if (shade) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::array<float, 3> c = offsets.at(words.attribute(block, k));
            // Color channels are scaled from 0–255, so a value of 127.5 becomes 0.5.
            for (std::uint32_t v = 0; v < 3; ++v) colors[v * 4 + k] = c[v] / 255.0f;
        }
        block += attributeWords;
    }
    if (texture) {
        const std::array<float, 3> s = offsets.at(words.attribute(block, 0));
        const std::array<float, 3> t = offsets.at(words.attribute(block, 1));
        const std::array<float, 3> w = offsets.at(words.attribute(block, 2));
        const bool perspective = (state.rdp.otherModeHigh & perspectiveBit) != 0;
        for (std::uint32_t v = 0; v < 3; ++v) {
            if (perspective) {
                // With perspective, the block's w is inverted into the position's w and divides s
                // and t. Without it, s and t are scaled by 1024/16384, so s = 512 gives 32.
                positions[v * 4 + 3] = 65536000.0f / w[v];
                texcoords[v * 2] = s[v] / w[v] * 1024.0f;
                texcoords[v * 2 + 1] = t[v] / w[v] * 1024.0f;
            } else {
                texcoords[v * 2] = s[v] * 1024.0f / 16384.0f;
                texcoords[v * 2 + 1] = t[v] * 1024.0f / 16384.0f;
            }
        }
        block += attributeWords;
    }
    if (depth) {
        // Z and its derivatives as 32-bit fixed point of the depth range.
        const auto fixed = [&](std::uint32_t index) { return static_cast<float>(words.signedWord(block + index)) / 2147483648.0f; };
        // Value, dx and de are words 0, 1 and 2 of the depth block, each scaled by 2^31, so
        // 0x40000000 gives 0.5.
        const TriangleWords::Attribute z{fixed(0), fixed(1), fixed(2)};
        const std::array<float, 3> zs = offsets.at(z);
        for (std::uint32_t v = 0; v < 3; ++v) positions[v * 4 + 2] = zs[v];
    }

    // Bits 16–18 and 19–21 of the first word go to the draw call as two small fields.
    state.rdp.drawRawTriangles(1, positions.data(), texcoords.data(), colors.data(),
                               static_cast<std::uint8_t>(w0 >> 16 & 7), static_cast<std::uint8_t>(w0 >> 19 & 7));
    // The next command starts right after all the consumed units.
    return address + 8 * units;
}

}  // namespace GBIHandlers

}  // namespace Lumora
