/*
 * Decodes RDP command words from a display list and passes the decoded fields to the matching
 * State::rdp method; setupRDP installs these decoders in a GBI handler table. Each decoder reads
 * its command with readCommand at the walk address and uses field to cut bit ranges out of the two
 * words. The texture rectangle decoders also consume the words that follow. setupRDP places the
 * handlers from opcode 0x24 upward, offset by 0xC0 when gbiNumbering is set. fullSync can stop the
 * walk by setting the address to endOfWalk.
 */
#include "lumora/interpreter/rdp_commands.hpp"

#include "lumora/interpreter/display_list.hpp"
#include "lumora/interpreter/extended_commands.hpp"
#include "lumora/interpreter/gbi_manager.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {

namespace {

// Extracts bits high..low inclusive, so high must not be below low. Example: field(0x12345678, 23,
// 12) is 0x345. For the full range 31..0, 2u << 31 wraps to 0, so the mask becomes all ones.
constexpr std::uint32_t field(std::uint32_t word, std::uint32_t high, std::uint32_t low) {
    return (word >> low) & ((2u << (high - low)) - 1);
}

// The four fields shared by the load and tile-size commands: tile, uls, ult, lrs, lrt.
struct TileFields {
    std::uint8_t tile;
    std::uint16_t uls, ult, lrs, lrt;
};

// Upper-left s and t come from w0 and lower-right s and t from w1, 12 bits each. The tile index is
// w1 bits 26..24.
TileFields tileFields(const CommandWords& c) {
    return {static_cast<std::uint8_t>(field(c.w1, 26, 24)), static_cast<std::uint16_t>(field(c.w0, 23, 12)),
            static_cast<std::uint16_t>(field(c.w0, 11, 0)), static_cast<std::uint16_t>(field(c.w1, 23, 12)),
            static_cast<std::uint16_t>(field(c.w1, 11, 0))};
}

struct ImageFields {
    std::uint8_t fmt, siz;
    std::uint16_t width;
    std::uint32_t address;
};

// The 12-bit width field holds the width minus one, so 0 gives 1 and 0xFFF gives 4096. The whole
// of w1 is the image address.
ImageFields imageFields(const CommandWords& c) {
    return {static_cast<std::uint8_t>(field(c.w0, 23, 21)), static_cast<std::uint8_t>(field(c.w0, 20, 19)),
            static_cast<std::uint16_t>(field(c.w0, 11, 0) + 1), c.w1};
}

template <bool flip, bool gbiNumbering>
void texRect(State& state, std::uint32_t& address) {
    const CommandWords c = readCommand(state, address);
    std::uint32_t s, t, dsdx, dtdy;
    // With GBI numbering the coordinates arrive in the w1 of each of the next two commands, and
    // nextCommand moves address past both. Otherwise they fill both words of the single following
    // command, which is read through the copy unit, so address stays where readCommand left it.
    if constexpr (gbiNumbering) {
        const std::uint32_t first = nextCommand(state, address).w1;
        const std::uint32_t second = nextCommand(state, address).w1;
        s = first >> 16, t = first & 0xFFFF, dsdx = second >> 16, dtdy = second & 0xFFFF;
    } else {
        std::uint32_t unit = address;
        const CommandWords next = nextCommand(state, unit);
        s = next.w0 >> 16, t = next.w0 & 0xFFFF, dsdx = next.w1 >> 16, dtdy = next.w1 & 0xFFFF;
    }
    // The upper-left corner comes from w1 and the lower-right from w0. s, t, dsdx and dtdy are
    // reinterpreted as signed 16-bit halves.
    state.rdp.texRect(static_cast<std::int32_t>(field(c.w1, 23, 12)), static_cast<std::int32_t>(field(c.w1, 11, 0)),
                      static_cast<std::int32_t>(field(c.w0, 23, 12)), static_cast<std::int32_t>(field(c.w0, 11, 0)),
                      static_cast<std::uint8_t>(field(c.w1, 26, 24)), static_cast<std::int16_t>(s),
                      static_cast<std::int16_t>(t), static_cast<std::int16_t>(dsdx), static_cast<std::int16_t>(dtdy), flip);
}

void setKeyGB(State& state, std::uint32_t& address) {
    const CommandWords c = readCommand(state, address);
    state.rdp.setKeyGB(field(c.w1, 31, 24), field(c.w1, 23, 16), field(c.w0, 23, 12), field(c.w1, 15, 8),
                       field(c.w1, 7, 0));
}

void setKeyR(State& state, std::uint32_t& address) {
    const CommandWords c = readCommand(state, address);
    state.rdp.setKeyR(field(c.w1, 15, 8), field(c.w1, 7, 0), field(c.w1, 27, 16));
}

void setConvert(State& state, std::uint32_t& address) {
    const CommandWords c = readCommand(state, address);
    const auto k = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
    // The third coefficient straddles the two words: its high four bits are w0 bits 3..0 and its
    // low five bits are w1 bits 31..27. That gives nine bits, like the other five.
    state.rdp.setConvert({k(field(c.w0, 21, 13)), k(field(c.w0, 12, 4)), k(field(c.w0, 3, 0) << 5 | field(c.w1, 31, 27)),
                          k(field(c.w1, 26, 18)), k(field(c.w1, 17, 9)), k(field(c.w1, 8, 0))});
}

void setScissor(State& state, std::uint32_t& address) {
    const CommandWords c = readCommand(state, address);
    // The mode is w1 bits 25..24. The first corner comes from w0 and the second from w1, 12 bits
    // per coordinate.
    state.rdp.setScissor(static_cast<std::uint8_t>(field(c.w1, 25, 24)), static_cast<std::int32_t>(field(c.w0, 23, 12)),
                         static_cast<std::int32_t>(field(c.w0, 11, 0)), static_cast<std::int32_t>(field(c.w1, 23, 12)),
                         static_cast<std::int32_t>(field(c.w1, 11, 0)));
}

void setPrimDepth(State& state, std::uint32_t& address) {
    const std::uint32_t w1 = readCommand(state, address).w1;
    // The high half of w1 is the first argument and its low half is the second.
    state.rdp.setPrimDepth(static_cast<std::uint16_t>(w1 >> 16), static_cast<std::uint16_t>(w1));
}

void setOtherMode(State& state, std::uint32_t& address) {
    const CommandWords c = readCommand(state, address);
    // Only the low 24 bits of w0 are passed, so the opcode byte is dropped. w1 is passed whole.
    state.rdp.setOtherMode(field(c.w0, 23, 0), c.w1);
}

// One decoder is shared by the four load and tile-size operations. For loadBlock, the value in the
// lrt position carries dxt.
template <void (RDP::*operation)(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t)>
void tileCommand(State& state, std::uint32_t& address) {
    const TileFields f = tileFields(readCommand(state, address));
    (state.rdp.*operation)(f.tile, f.uls, f.ult, f.lrs, f.lrt);
}

void setTile(State& state, std::uint32_t& address) {
    const CommandWords c = readCommand(state, address);
    const auto u8 = [](std::uint32_t v) { return static_cast<std::uint8_t>(v); };
    state.rdp.setTile(u8(field(c.w1, 26, 24)), u8(field(c.w0, 23, 21)), u8(field(c.w0, 20, 19)),
                      static_cast<std::uint16_t>(field(c.w0, 17, 9)), static_cast<std::uint16_t>(field(c.w0, 8, 0)),
                      u8(field(c.w1, 23, 20)), u8(field(c.w1, 19, 18)), u8(field(c.w1, 9, 8)), u8(field(c.w1, 17, 14)),
                      u8(field(c.w1, 7, 4)), u8(field(c.w1, 13, 10)), u8(field(c.w1, 3, 0)));
}

void fillRect(State& state, std::uint32_t& address) {
    const CommandWords c = readCommand(state, address);
    state.rdp.fillRect(static_cast<std::int32_t>(field(c.w1, 23, 12)), static_cast<std::int32_t>(field(c.w1, 11, 0)),
                       static_cast<std::int32_t>(field(c.w0, 23, 12)), static_cast<std::int32_t>(field(c.w0, 11, 0)));
}

// Used for commands whose only operand is the whole of w1.
template <void (RDP::*operation)(std::uint32_t)>
void wordCommand(State& state, std::uint32_t& address) {
    (state.rdp.*operation)(readCommand(state, address).w1);
}

void setPrimColor(State& state, std::uint32_t& address) {
    const CommandWords c = readCommand(state, address);
    state.rdp.setPrimColor(static_cast<std::uint8_t>(field(c.w0, 7, 0)), static_cast<std::uint8_t>(field(c.w0, 12, 8)), c.w1);
}

void setCombine(State& state, std::uint32_t& address) {
    const CommandWords c = readCommand(state, address);
    // Packs w1 into the high 32 bits and w0, opcode byte included, into the low 32 bits.
    state.rdp.setCombine(std::uint64_t{c.w1} << 32 | c.w0);
}

template <void (RDP::*operation)(std::uint8_t, std::uint8_t, std::uint16_t, std::uint32_t)>
void imageCommand(State& state, std::uint32_t& address) {
    const ImageFields f = imageFields(readCommand(state, address));
    (state.rdp.*operation)(f.fmt, f.siz, f.width, f.address);
}

void rawTriangle(State& state, std::uint32_t& address) {
    constexpr std::uint32_t availableUnits = 256;
    // The walk address is replaced by whatever rdpTriangle returns, so it decides how far the
    // triangle data reaches. 256 is passed as the available units.
    address = GBIHandlers::rdpTriangle(state, address, availableUnits);
}

// Installed for opcodes that are accepted and otherwise ignored.
void nothing(State&, std::uint32_t&) {}

}  // namespace

namespace GBIHandlers {

void setupRDP(GBI& gbi, bool gbiNumbering) {
    // Example: with GBI numbering the full-sync handler lands at 0xC0 + 0x29 = 0xE9; without it,
    // at 0x29. Slot base + 0x31 is not assigned here.
    const std::uint32_t base = gbiNumbering ? 0xC0 : 0x00;
    GBI::Handlers& h = gbi.handlers;
    h[0x00] = noOp;
    if (!gbiNumbering) {
        // Raw triangle opcodes 0x08..0x0F are installed only without GBI numbering.
        for (std::uint32_t n = 0x08; n <= 0x0F; ++n) h[n] = rawTriangle;
    }
    h[base + 0x24] = gbiNumbering ? texRect<false, true> : texRect<false, false>;
    h[base + 0x25] = gbiNumbering ? texRect<true, true> : texRect<true, false>;
    h[base + 0x26] = nothing;
    h[base + 0x27] = nothing;
    h[base + 0x28] = nothing;
    h[base + 0x29] = fullSync;
    h[base + 0x2A] = setKeyGB;
    h[base + 0x2B] = setKeyR;
    h[base + 0x2C] = setConvert;
    h[base + 0x2D] = setScissor;
    h[base + 0x2E] = setPrimDepth;
    h[base + 0x2F] = setOtherMode;
    h[base + 0x30] = tileCommand<&RDP::loadTLUT>;
    h[base + 0x32] = tileCommand<&RDP::setTileSize>;
    h[base + 0x33] = tileCommand<&RDP::loadBlock>;
    h[base + 0x34] = tileCommand<&RDP::loadTile>;
    h[base + 0x35] = setTile;
    h[base + 0x36] = fillRect;
    h[base + 0x37] = wordCommand<&RDP::setFillColor>;
    h[base + 0x38] = wordCommand<&RDP::setFogColor>;
    h[base + 0x39] = wordCommand<&RDP::setBlendColor>;
    h[base + 0x3A] = setPrimColor;
    h[base + 0x3B] = wordCommand<&RDP::setEnvColor>;
    h[base + 0x3C] = setCombine;
    h[base + 0x3D] = imageCommand<&RDP::setTextureImage>;
    h[base + 0x3E] = wordCommand<&RDP::setDepthImage>;
    h[base + 0x3F] = imageCommand<&RDP::setColorImage>;
}

void fullSync(State& state, std::uint32_t& address) {
    const Interpreter* interpreter = state.ext().interpreter;
    bool endsList = false;
    // The end-of-list check runs only when a full-sync callback is set and the walk is at top
    // level (returnDepth 0). It peeks at the opcode byte of the command 8 bytes past address
    // without moving address.
    if (interpreter != nullptr && interpreter->fullSyncCallback != nullptr && state.returnDepth() == 0) {
        const auto next = static_cast<std::uint8_t>(readCommand(state, address + 8).w0 >> 24);
        const GBI* gbi = interpreter->currentGBI();
        // An opcode equal to a nonzero extendedOpcode never counts as ending the list, even if its
        // handler is endDisplayList.
        const bool extended = interpreter->extendedOpcode != 0 && interpreter->extendedOpcode == next;
        endsList = !extended && gbi != nullptr && gbi->handlers[next] == endDisplayList;
    }
    // The sync and the interrupt happen in every case; only afterwards does endOfWalk stop the
    // walk.
    state.fullSync();
    state.raiseDPInterrupt();
    if (endsList) address = endOfWalk;
}

}  // namespace GBIHandlers

}  // namespace Lumora
