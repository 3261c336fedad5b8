// Decodes one texel of an RDP tile from TMEM into RGBA bytes. The includer defines
// `uint tmemByte(uint index)`, reading byte `index` (0 to 4095) of the TMEM image.

const uint FMT_RGBA = 0u;
const uint FMT_CI = 2u;
const uint FMT_IA = 3u;
const uint FMT_I = 4u;
const uint TLUT_RGBA16 = 0x8000u;
const uint TLUT_IA16 = 0xC000u;

struct TmemTile {
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
};

// Odd rows are stored with the two 32-bit words of every 64-bit TMEM word swapped. A stride
// of 0 has no row boundaries, so such a texture's offsets all count from its first byte.
uint readTmemByte(TmemTile tile, uint offset, uint upperHalf, bool oddRow, uint mask) {
    uint a = tile.address + offset;
    if (oddRow) {
        const uint rowStart = tile.stride == 0u ? 0u : (offset / tile.stride) * tile.stride;
        const uint inRow = offset - rowStart;
        a = tile.address + rowStart + (((inRow / 4u) ^ 1u) * 4u) + (offset & 3u);
    }
    return tmemByte(((a & mask) | upperHalf) & 0xFFFu);
}

uint expand5(uint v) {
    return (v << 3) | (v >> 2);
}

uint expand4(uint v) {
    return (v << 4) | v;
}

uvec4 rgba5551(uint c) {
    return uvec4(expand5((c >> 11) & 31u), expand5((c >> 6) & 31u), expand5((c >> 1) & 31u), (c & 1u) * 255u);
}

uvec4 ia88(uint c) {
    const uint i = (c >> 8) & 0xFFu;
    return uvec4(i, i, i, c & 0xFFu);
}

const uvec4 OPAQUE_BLACK = uvec4(0u, 0u, 0u, 255u);

uvec4 decodeTmemTexel(TmemTile tile, uvec2 texel) {
    const uint fmt = tile.fmt;
    const uint siz = tile.siz;
    const bool rgba32 = fmt == FMT_RGBA && siz == 3u;
    const uint effectiveSiz = rgba32 ? 2u : siz;
    const uint mask = (rgba32 || tile.tlut != 0u) ? 0x7FFu : 0xFFFu;
    const bool oddRow = (texel.y & 1u) != 0u;
    const bool oddColumn = (texel.x & 1u) != 0u;
    const uint offset = texel.y * tile.stride + ((texel.x << effectiveSiz) >> 1);

    const uint b0 = readTmemByte(tile, offset, 0u, oddRow, mask);
    const uint b1 = readTmemByte(tile, offset + 1u, 0u, oddRow, mask);
    const uint n = oddColumn ? (b0 & 0xFu) : (b0 >> 4);

    if (tile.tlut != 0u) {
        const uint entry = siz == 0u ? 2048u + tile.palette * 128u + n * 8u : 2048u + b0 * 8u;
        const uint p = (tmemByte(entry & 0xFFFu) << 8) | tmemByte((entry + 1u) & 0xFFFu);
        if (tile.tlut == TLUT_RGBA16) return rgba5551(p);
        if (tile.tlut == TLUT_IA16) return ia88(p);
        return OPAQUE_BLACK;
    }

    const uint b2 = rgba32 ? readTmemByte(tile, offset, 0x800u, oddRow, mask)
                           : readTmemByte(tile, offset + 2u, 0u, oddRow, mask);
    const uint b3 = rgba32 ? readTmemByte(tile, offset + 1u, 0x800u, oddRow, mask)
                           : readTmemByte(tile, offset + 3u, 0u, oddRow, mask);
    const bool intensityLike = fmt == FMT_CI || fmt == FMT_I;
    switch (siz) {
    case 0u:
        if (fmt == FMT_RGBA || fmt == FMT_I) return uvec4(expand4(n));
        if (fmt == FMT_IA) {
            const uint bits = n & 14u;
            const uint i = (bits << 4) | (bits << 1) | (bits >> 2);
            return uvec4(i, i, i, (n & 1u) * 255u);
        }
        if (fmt == FMT_CI) return uvec4((tile.palette << 4) | n);
        break;
    case 1u:
        if (fmt == FMT_RGBA || intensityLike) return uvec4(b0);
        if (fmt == FMT_IA) {
            const uint i = expand4(b0 >> 4);
            return uvec4(i, i, i, expand4(b0 & 15u));
        }
        break;
    case 2u:
        if (fmt == FMT_RGBA) return rgba5551((b0 << 8) | b1);
        if (fmt == FMT_IA) return ia88((b0 << 8) | b1);
        if (intensityLike) return uvec4(b0, b1, b0, b1);
        break;
    case 3u:
        if (fmt == FMT_RGBA) return uvec4(b0, b1, b2, b3);
        if (fmt == FMT_IA || intensityLike) return oddColumn ? uvec4(b0, b1, b0, b1) : uvec4(b2, b3, b2, b3);
        break;
    }
    return OPAQUE_BLACK;
}
