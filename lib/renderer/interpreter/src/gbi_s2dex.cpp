/*
 * Handler tables of the S2DEX and S2DEX2 2D microcodes, the object-texture loader behind their
 * load-object commands, and the reader for background records. loadObject copies the command's
 * record into the RSP's objectScratch, and s2dLoadObject then turns it into RDP texture-image,
 * tile and load calls. A load is skipped when its tag already matches. objectTags and
 * objectLoadMarker are RSP state that these loads share and that resetS2DEX2 restores. Texture
 * rectangles go to the RDP handler only when the expected half-word command follows them.
 */
#include "lumora/interpreter/gbi_s2dex.hpp"

#include <cstring>

#include "lumora/interpreter/extended_commands.hpp"
#include "lumora/interpreter/gbi_f3d.hpp"
#include "lumora/interpreter/gbi_f3dex2.hpp"
#include "lumora/interpreter/gbi_manager.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {
namespace GBIHandlers {
namespace {

// The top byte that the command after a texture rectangle must have, one value for each family.
constexpr std::uint8_t halfWord1S2DEX = 0xB4;
constexpr std::uint8_t halfWord1S2DEX2 = 0xE1;

ObjectTextureRecord scratchRecord(const RSP& rsp) {
    std::uint32_t words[6];
    // The first 24 bytes of the scratch buffer, copied out as six host-order words; memcpy avoids
    // relying on the buffer's alignment.
    std::memcpy(words, rsp.objectScratch.data(), sizeof(words));
    return {words[0], words[1], words[2], words[3], words[4], words[5]};
}

void loadObject(State& state, std::uint32_t& commandAddress) {
    const CommandWords c = readCommand(state, commandAddress);
    // The low byte of w0 plus one, cut to 8 bits. A byte of 0x17 copies 24 bytes, and 0xFF copies
    // none.
    const std::uint32_t length = (c.w0 + 1) & 0xFF;
    // The address is rounded down to 8 bytes and masked to 24 bits.
    const std::uint32_t address = state.rsp.fromSegmented(c.w1) & 0xFFFFF8;
    // The record must be in objectScratch before s2dLoadObject reads it.
    state.rdram().copyStoredBytes(address, state.rsp.objectScratch.data(), length);
    s2dLoadObject(state);
}

void backgroundCopy(State& state, std::uint32_t& commandAddress) { s2dBgCopy(state, readCommand(state, commandAddress).w1); }

void background1Cycle(State& state, std::uint32_t& commandAddress) {
    s2dBg1Cycle(state, readCommand(state, commandAddress).w1);
}

void objectRenderMode(State& state, std::uint32_t& commandAddress) {
    state.rsp.setObjRenderMode(readCommand(state, commandAddress).w1);
}

void moveWordS2DEX(State& state, std::uint32_t& commandAddress) {
    applyMoveWordF3D(state, readCommand(state, commandAddress), false);
}

void moveWordS2DEX2(State& state, std::uint32_t& commandAddress) {
    applyMoveWordF3DEX2(state, readCommand(state, commandAddress), false);
}

// A texture rectangle of the 2D microcodes carries its parameters in RDP half words: without
// the half word right after it, it is not a rectangle.
template <std::uint8_t halfWord1>
void textureRectangle(State& state, std::uint32_t& commandAddress) {
    // Peeks at the command 8 bytes ahead without moving commandAddress.
    const CommandWords next = readCommand(state, commandAddress + 8);
    if (commandBits(next.w0, 31, 24) != halfWord1) return;
    // Built once, on the first call, from a fresh RDP table.
    static const GBIHandler rdpTextureRectangle = [] {
        GBI rdpCommands;
        setupRDP(rdpCommands, true);
        return rdpCommands.handlers[0xE4];
    }();
    rdpTextureRectangle(state, commandAddress);
}

void resetS2DEX(State& state) { state.rsp.setObjRenderMode(0); }

void resetS2DEX2(State& state) {
    state.rsp.setObjRenderMode(0);
    state.rsp.objectScratch = {};
    state.rsp.objectTags = {};
    // s2dLoadObject sets this to 129 after every load it does not skip.
    state.rsp.objectLoadMarker = 128;
}

}  // namespace

void s2dLoadObject(State& state) {
    RSP& rsp = state.rsp;
    const ObjectTextureRecord r = scratchRecord(rsp);
    // Bits 7..2 give a slot from 0 to 63. A slot past objectTags.size() skips the tag test and
    // always loads.
    const std::uint32_t slot = (r.lineAndTag >> 2) & 0x3F;
    if (slot < rsp.objectTags.size()) {
        std::uint32_t& tag = rsp.objectTags[slot];
        // The load is skipped when the tag bits under the mask already equal flag.
        if (r.flag == (r.mask & tag)) return;
        // Only the masked bits change: with mask 0xF, flag 3 and tag 0x25, the tag becomes 0x23.
        tag = (r.flag & r.mask) | (tag & ~r.mask);
    }
    rsp.objectLoadMarker = 129;

    const std::uint32_t size = commandBits(r.tmemAndSize, 15, 0);
    RDP& rdp = state.rdp;
    // Format 0 and size 2, with width size + 1, at the segment-resolved image address.
    rdp.setTextureImage(0, 2, static_cast<std::uint16_t>(size + 1), rsp.fromSegmentedUnmasked(r.imageAddress));
    // f puts the width ANDed with bits 23..16 of kind above bit 7, and puts the high half of
    // tmemAndSize below it. e adds bits 15..8 of kind at bits 23..16.
    const std::uint32_t f = (((size + 1) & commandBits(r.kind, 23, 16)) << 7) | commandBits(r.tmemAndSize, 31, 16);
    const std::uint32_t e = ((r.kind << 8) & 0xFF0000) | f;
    rdp.setTile(7, static_cast<std::uint8_t>((e >> 21) & 7), static_cast<std::uint8_t>((e >> 19) & 3),
                static_cast<std::uint16_t>((e >> 9) & 0x1FF), static_cast<std::uint16_t>(f & 0x1FF), 0, 0, 0, 0, 0, 0, 0);
    // size × 4 fills the low 12 bits, and the top nibble of the high half of lineAndTag fills the
    // rest.
    const auto g = static_cast<std::uint16_t>(((size * 4) & 0xFFF) | (commandBits(r.lineAndTag, 31, 16) >> 12));
    const auto last = static_cast<std::uint16_t>(commandBits(r.lineAndTag, 27, 16));
    // The low 6 bits of kind choose the load. Any other value sets the image and tile but loads
    // nothing.
    switch (r.kind & 0x3F) {
        case ObjectTextureRecord::paletteLoad:
            rdp.loadTLUT(7, 0, 0, g, 0);
            return;
        case ObjectTextureRecord::blockLoad:
            rdp.loadBlock(7, 0, 0, g, last);
            return;
        case ObjectTextureRecord::tileLoad:
            rdp.loadTile(7, 0, 0, g, last);
            return;
        default:
            return;
    }
}

void setupS2DEX(GBI& gbi) {
    gbi.constants = gbiConstants(GBIFamily::S2DEX);
    auto& h = gbi.handlers;
    // The shared F3D opcodes go in first, and the S2DEX entries below override them.
    installSharedF3DCommands(gbi);
    h[0x01] = background1Cycle;
    h[0x02] = backgroundCopy;
    h[0xAF] = loadMicrocode;
    h[0xB1] = objectRenderMode;
    h[0xBC] = moveWordS2DEX;
    // All four opcodes load an object the same way.
    for (std::size_t command = 0xC1; command <= 0xC4; ++command) h[command] = loadObject;
    h[0xE4] = textureRectangle<halfWord1S2DEX>;
    gbi.resetFunction = resetS2DEX;
    gbi.loadFunction = nullptr;
}

void setupS2DEX2(GBI& gbi) {
    gbi.constants = gbiConstants(GBIFamily::S2DEX2);
    auto& h = gbi.handlers;
    // The S2DEX2 entries are set first. Only 0xE4 is set after the shared commands, which the
    // shared install leaves in place.
    for (std::size_t command = 0x05; command <= 0x08; ++command) h[command] = loadObject;
    h[0x09] = background1Cycle;
    h[0x0A] = backgroundCopy;
    h[0x0B] = objectRenderMode;
    // Move-word without the fog index.
    h[0xDB] = moveWordS2DEX2;
    installSharedF3DEX2Commands(gbi);
    h[0xE4] = textureRectangle<halfWord1S2DEX2>;
    gbi.resetFunction = resetS2DEX2;
    gbi.loadFunction = resetS2DEX2;
}

}  // namespace GBIHandlers

// Reads 36 bytes at a, one field at each fixed offset. frameX and frameY are signed, and the last
// word is reinterpreted as signed.
BackgroundRecord BackgroundRecord::read(const RDRAMView& rdram, std::uint32_t a) {
    BackgroundRecord b;
    b.imageX = rdram.readU16(a + 0);
    b.imageWidth = rdram.readU16(a + 2);
    b.frameX = rdram.readS16(a + 4);
    b.frameWidth = rdram.readU16(a + 6);
    b.imageY = rdram.readU16(a + 8);
    b.imageHeight = rdram.readU16(a + 10);
    b.frameY = rdram.readS16(a + 12);
    b.frameHeight = rdram.readU16(a + 14);
    b.imageAddress = rdram.readU32(a + 16);
    b.loadKind = rdram.readU16(a + 20);
    b.format = rdram.readU8(a + 22);
    b.pixelSize = rdram.readU8(a + 23);
    b.palette = rdram.readU16(a + 24);
    b.flip = rdram.readU16(a + 26);
    b.scaleX = rdram.readU16(a + 28);
    b.scaleY = rdram.readU16(a + 30);
    b.imageYOrigin = static_cast<std::int32_t>(rdram.readU32(a + 32));
    return b;
}

}  // namespace Lumora
