/*
 * Decodes the extended command set. dispatch takes the low 24 bits of a command's first word as an
 * index into a table that fillTable fills. Each handler unpacks fields of w1, and of any following
 * command units, into calls on state.rsp, state.rdp or State itself. The magic-tagged no-op at the
 * end writes a marker, enables or disables the extended opcode, or calls or branches to a display
 * list. Until fillTable has run, every slot is empty and dispatch does nothing.
 */
#include "lumora/interpreter/extended_commands.hpp"

#include "lumora/interpreter/display_list.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {

namespace {

namespace Ext = ExtendedCommands;

// Value-initialized, so any slot fillTable does not assign stays null and dispatch skips it.
GBIExtended::Table extendedTable{};

// Extracts bits high..low inclusive; (2u << (high - low)) - 1 is a run of high - low + 1 ones, so
// bits(w, 8, 7) masks with 3.
constexpr std::uint32_t bits(std::uint32_t word, std::uint32_t high, std::uint32_t low) {
    return (word >> low) & ((2u << (high - low)) - 1);
}
// The signed forms sign-extend, so a half of 0xFFFF reads as -1 rather than 65535.
constexpr std::int32_t high16(std::uint32_t word) { return static_cast<std::int32_t>(word >> 16); }
constexpr std::int32_t low16(std::uint32_t word) { return static_cast<std::int32_t>(word & 0xFFFF); }
constexpr std::int32_t signedHigh16(std::uint32_t word) { return static_cast<std::int16_t>(word >> 16); }
constexpr std::int32_t signedLow16(std::uint32_t word) { return static_cast<std::int16_t>(word & 0xFFFF); }

// Origins arrive as 12-bit fields and are stored as 16-bit values; every other RectAlign field is
// left as RectAlign constructs it.
RectAlign origins(std::uint32_t left, std::uint32_t right) {
    RectAlign align;
    align.leftOrigin = static_cast<std::uint16_t>(left);
    align.rightOrigin = static_cast<std::uint16_t>(right);
    return align;
}

// Offsets of the next unit: upper-left x, y, lower-right x, y, each signed 16-bit.
void readOffsets(const CommandWords& next, RectAlign& align) {
    align.ulxOffset = signedHigh16(next.w0);
    align.ulyOffset = signedLow16(next.w0);
    align.lrxOffset = signedHigh16(next.w1);
    align.lryOffset = signedLow16(next.w1);
}

// Bits 0 and 1 are passed separately as flags. Bits 2 to 25 split into a 1-bit decompose field, a
// 1-bit editable field at bit 19 and two-bit fields for the rest; bits above 25 are ignored.
MatrixGroup groupSettings(std::uint32_t word) {
    MatrixGroup group;
    group.decompose = static_cast<std::uint8_t>(bits(word, 2, 2));
    group.position = static_cast<std::uint8_t>(bits(word, 4, 3));
    group.rotation = static_cast<std::uint8_t>(bits(word, 6, 5));
    group.scale = static_cast<std::uint8_t>(bits(word, 8, 7));
    group.skew = static_cast<std::uint8_t>(bits(word, 10, 9));
    group.perspective = static_cast<std::uint8_t>(bits(word, 12, 11));
    group.vertex = static_cast<std::uint8_t>(bits(word, 14, 13));
    group.tile = static_cast<std::uint8_t>(bits(word, 16, 15));
    group.order = static_cast<std::uint8_t>(bits(word, 18, 17));
    group.editable = static_cast<std::uint8_t>(bits(word, 19, 19));
    group.aspect = static_cast<std::uint8_t>(bits(word, 21, 20));
    group.texcoord = static_cast<std::uint8_t>(bits(word, 23, 22));
    group.lookAt = static_cast<std::uint8_t>(bits(word, 25, 24));
    return group;
}

// id is a group id or, with byAddress, a matrix address; the two low bits of components become the
// two boolean arguments.
void setMatrixGroup(State& state, std::uint32_t id, std::uint32_t components, bool byAddress) {
    state.rsp.setMatrixGroup(id, bits(components, 0, 0) != 0, bits(components, 1, 1) != 0, groupSettings(components),
                             byAddress);
}

// The flag has a bit of its own above the origins, so that no left origin flips the rectangle.
constexpr std::uint32_t texRectFlipBit = 27;

void texRectAligned(State& state, std::uint32_t& address) {
    const std::uint32_t w1 = readCommand(state, address).w1;
    const CommandWords corners = nextCommand(state, address);
    const CommandWords texture = nextCommand(state, address);
    state.rdp.texRectAligned(high16(corners.w0), low16(corners.w0), high16(corners.w1), low16(corners.w1),
                             static_cast<std::uint8_t>(bits(w1, 2, 0)), static_cast<std::int16_t>(high16(texture.w0)),
                             static_cast<std::int16_t>(low16(texture.w0)), static_cast<std::int16_t>(high16(texture.w1)),
                             static_cast<std::int16_t>(low16(texture.w1)), bits(w1, texRectFlipBit, texRectFlipBit) != 0,
                             origins(bits(w1, 14, 3), bits(w1, 26, 15)));
}

// Two units: this w1 holds 12-bit left and right origins in bits 11..0 and 23..12, and the next
// unit holds the corners.
void fillRectAligned(State& state, std::uint32_t& address) {
    const std::uint32_t w1 = readCommand(state, address).w1;
    const CommandWords corners = nextCommand(state, address);
    state.rdp.fillRectAligned(high16(corners.w0), low16(corners.w0), high16(corners.w1), low16(corners.w1),
                              origins(bits(w1, 11, 0), bits(w1, 23, 12)));
}

// Only the next unit's w1 and a 12-bit origin are used; the next unit's w0 is not read, and zeros
// fill the last two arguments.
void setViewportAligned(State& state, std::uint32_t& address) {
    const std::uint32_t w1 = readCommand(state, address).w1;
    const CommandWords next = nextCommand(state, address);
    state.rsp.setViewportWithOrigin(next.w1, static_cast<std::uint16_t>(bits(w1, 11, 0)), 0, 0);
}

// Bits 1..0 give the first argument, so the origins sit two bits higher than in fillRectAligned,
// at 13..2 and 25..14.
void setScissorAligned(State& state, std::uint32_t& address) {
    const std::uint32_t w1 = readCommand(state, address).w1;
    const CommandWords corners = nextCommand(state, address);
    state.rdp.setScissorAligned(static_cast<std::uint8_t>(bits(w1, 1, 0)), high16(corners.w0), low16(corners.w0),
                                high16(corners.w1), low16(corners.w1), origins(bits(w1, 13, 2), bits(w1, 25, 14)));
}

// The origins come from this command and the four signed offsets from the next unit.
void setRectAlign(State& state, std::uint32_t& address) {
    const std::uint32_t w1 = readCommand(state, address).w1;
    RectAlign align = origins(bits(w1, 11, 0), bits(w1, 23, 12));
    readOffsets(nextCommand(state, address), align);
    state.rdp.setRectAlign(align);
}

// Unlike setViewportAligned, this reads two signed 16-bit values from the next unit's w0 and no
// address.
void setViewportAlign(State& state, std::uint32_t& address) {
    const std::uint32_t w1 = readCommand(state, address).w1;
    const CommandWords next = nextCommand(state, address);
    state.rsp.setViewportOrigin(static_cast<std::uint16_t>(bits(w1, 11, 0)), static_cast<std::int16_t>(signedHigh16(next.w0)),
                                static_cast<std::int16_t>(signedLow16(next.w0)));
}

// Three units: the origins here, the signed offsets next, then the unsigned bounds for minX, minY,
// maxX and maxY.
void setScissorAlign(State& state, std::uint32_t& address) {
    const std::uint32_t w1 = readCommand(state, address).w1;
    RectAlign align = origins(bits(w1, 11, 0), bits(w1, 23, 12));
    readOffsets(nextCommand(state, address), align);
    const CommandWords bounds = nextCommand(state, address);
    align.minX = high16(bounds.w0);
    align.minY = low16(bounds.w0);
    align.maxX = high16(bounds.w1);
    align.maxY = low16(bounds.w1);
    state.rdp.setScissorAlign(align);
}

// The group id is this command's w1; the component bits come from the next unit's w0.
void matrixGroup(State& state, std::uint32_t& address) {
    const std::uint32_t id = readCommand(state, address).w1;
    setMatrixGroup(state, id, nextCommand(state, address).w0, false);
}

void matrixGroupByAddress(State& state, std::uint32_t& address) {
    const std::uint32_t matrixAddress = readCommand(state, address).w1;
    setMatrixGroup(state, matrixAddress, nextCommand(state, address).w0, true);
}

// The next unit's w1 goes first, followed by bits 15..8 and 7..0 of this w1.
void extendedVertex(State& state, std::uint32_t& address) {
    const std::uint32_t w1 = readCommand(state, address).w1;
    state.rsp.setVertexWithVelocity(nextCommand(state, address).w1, bits(w1, 15, 8), bits(w1, 7, 0));
}

void matrixFloat(State& state, std::uint32_t& address) {
    const std::uint32_t w1 = readCommand(state, address).w1;
    // The parameters keep the push bit's F3DEX2 sense in every command set.
    const auto parameters = static_cast<std::uint8_t>(bits(w1, 7, 0) ^ state.rsp.matrixPushBit);
    state.rsp.matrixFloat(nextCommand(state, address).w1, parameters);
}

// Bit 0 becomes a flag and bits 4..1 a 4-bit value; both words of the next unit pass through
// unchanged.
void vertexOverride(State& state, std::uint32_t& address) {
    const std::uint32_t w1 = readCommand(state, address).w1;
    const CommandWords next = nextCommand(state, address);
    state.rsp.setVertexOverride(bits(w1, 0, 0) != 0, bits(w1, 4, 1), next.w0, next.w1);
}

// Used by the single-unit handlers in fillTable, which read only the current command's w1 and
// never move address.
std::uint32_t word1(const State& state, std::uint32_t address) { return readCommand(state, address).w1; }

}  // namespace

namespace GBIExtended {

// Indices at or past commandCount, and indices whose slot is empty, return without touching state
// or address.
void dispatch(State& state, std::uint32_t& address) {
    const std::uint32_t index = readCommand(state, address).w0 & 0xFFFFFF;
    if (index >= Ext::commandCount) return;
    if (const GBIHandler handler = extendedTable[index]) handler(state, address);
}

const Table& table() { return extendedTable; }

// Slot 1 shares the no-op handler. Each push/pop pair forwards to the matching stack on rsp or rdp
// and reads no operand.
void fillTable() {
    Table& t = extendedTable;
    t[Ext::NoOp] = [](State&, std::uint32_t&) {};
    t[1] = t[Ext::NoOp];
    t[Ext::TexRectAligned] = texRectAligned;
    t[Ext::FillRectAligned] = fillRectAligned;
    t[Ext::SetViewportAligned] = setViewportAligned;
    t[Ext::SetScissorAligned] = setScissorAligned;
    t[Ext::SetRectAlign] = setRectAlign;
    t[Ext::SetViewportAlign] = setViewportAlign;
    t[Ext::SetScissorAlign] = setScissorAlign;
    t[Ext::SetRefreshRate] = [](State& s, std::uint32_t& a) {
        // Only the low 16 bits of w1 reach the override.
        s.setFrameRateOverride(static_cast<std::uint16_t>(bits(word1(s, a), 15, 0)));
    };
    t[Ext::VertexRectBegin] = [](State& s, std::uint32_t& a) { s.rsp.vertexRectBegin(bits(word1(s, a), 7, 0)); };
    t[Ext::VertexRectEnd] = [](State& s, std::uint32_t&) { s.rsp.vertexRectEnd(); };
    t[Ext::SetMatrixGroup] = matrixGroup;
    t[Ext::PopMatrixGroups] = [](State& s, std::uint32_t& a) {
        const std::uint32_t w1 = word1(s, a);
        s.rsp.popMatrixGroup(bits(w1, 7, 0), bits(w1, 8, 8) != 0);
    };
    t[Ext::RDPFlag0] = [](State& s, std::uint32_t& a) { s.rdp.setExtendedFlag0(bits(word1(s, a), 0, 0) != 0); };
    t[Ext::RDPFlag1] = [](State& s, std::uint32_t& a) { s.rdp.setExtendedFlag1(bits(word1(s, a), 1, 0)); };
    t[Ext::RDPFlag3] = [](State& s, std::uint32_t& a) { s.rdp.setExtendedFlag3(bits(word1(s, a), 0, 0) != 0); };
    t[Ext::ForceBranch] = [](State& s, std::uint32_t& a) { s.rsp.setForceBranch(bits(word1(s, a), 0, 0) != 0); };
    t[Ext::RAMCopyOverride] = [](State& s, std::uint32_t& a) {
        s.setRAMCopyOverride(static_cast<std::uint8_t>(bits(word1(s, a), 0, 0)));
    };
    t[Ext::SetMatrixGroupByAddress] = matrixGroupByAddress;
    t[Ext::ExtendedVertex] = extendedVertex;
    t[Ext::PushViewport] = [](State& s, std::uint32_t&) { s.rsp.pushViewport(); };
    t[Ext::PopViewport] = [](State& s, std::uint32_t&) { s.rsp.popViewport(); };
    t[Ext::PushScissor] = [](State& s, std::uint32_t&) { s.rdp.pushScissor(); };
    t[Ext::PopScissor] = [](State& s, std::uint32_t&) { s.rdp.popScissor(); };
    t[Ext::PushOtherMode] = [](State& s, std::uint32_t&) { s.rsp.pushOtherMode(); };
    t[Ext::PopOtherMode] = [](State& s, std::uint32_t&) { s.rsp.popOtherMode(); };
    t[Ext::PushCombine] = [](State& s, std::uint32_t&) { s.rdp.pushCombine(); };
    t[Ext::PopCombine] = [](State& s, std::uint32_t&) { s.rdp.popCombine(); };
    t[Ext::PushProjection] = [](State& s, std::uint32_t&) { s.rsp.pushProjection(); };
    t[Ext::PopProjection] = [](State& s, std::uint32_t&) { s.rsp.popProjection(); };
    t[Ext::PushEnvColor] = [](State& s, std::uint32_t&) { s.rdp.pushEnvColor(); };
    t[Ext::PopEnvColor] = [](State& s, std::uint32_t&) { s.rdp.popEnvColor(); };
    t[Ext::PushBlendColor] = [](State& s, std::uint32_t&) { s.rdp.pushBlendColor(); };
    t[Ext::PopBlendColor] = [](State& s, std::uint32_t&) { s.rdp.popBlendColor(); };
    t[Ext::PushFogColor] = [](State& s, std::uint32_t&) { s.rdp.pushFogColor(); };
    t[Ext::PopFogColor] = [](State& s, std::uint32_t&) { s.rdp.popFogColor(); };
    t[Ext::PushFillColor] = [](State& s, std::uint32_t&) { s.rdp.pushFillColor(); };
    t[Ext::PopFillColor] = [](State& s, std::uint32_t&) { s.rdp.popFillColor(); };
    t[Ext::PushPrimColor] = [](State& s, std::uint32_t&) { s.rdp.pushPrimColor(); };
    t[Ext::PopPrimColor] = [](State& s, std::uint32_t&) { s.rdp.popPrimColor(); };
    t[Ext::PushGeometryMode] = [](State& s, std::uint32_t&) { s.rsp.pushGeometryMode(); };
    t[Ext::PopGeometryMode] = [](State& s, std::uint32_t&) { s.rsp.popGeometryMode(); };
    t[Ext::DitherNoiseStrength] = [](State& s, std::uint32_t& a) {
        // The 16-bit value is divided by 1024: 1024 gives 1.0, 512 gives 0.5, and 65535 gives
        // about 64.0.
        s.setExtendedScale(static_cast<float>(bits(word1(s, a), 15, 0)) / 1024.0f);
    };
    t[Ext::ExtendedAddressing] = [](State& s, std::uint32_t& a) { s.setExtendedAddressing(bits(word1(s, a), 0, 0) != 0); };
    t[Ext::ProjectionSplit] = [](State& s, std::uint32_t& a) { s.rsp.setProjectionSplit(word1(s, a)); };
    t[Ext::ViewSplit] = [](State& s, std::uint32_t& a) { s.rsp.setViewSplit(word1(s, a)); };
    // The bit is inverted: 1 keeps near clipping, and 0 turns on the no-near-clipping setting.
    t[Ext::NearClipping] = [](State& s, std::uint32_t& a) { s.rsp.setNoNearClipping(bits(word1(s, a), 0, 0) == 0); };
    t[Ext::MatrixFloat] = matrixFloat;
    t[Ext::SetVertexOverride] = vertexOverride;
    t[Ext::ExtendedOffset] = [](State& s, std::uint32_t& a) {
        const std::uint32_t w1 = word1(s, a);
        // The high and low halves of w1 are passed as two separate 16-bit values.
        s.setExtendedOffset(static_cast<std::uint16_t>(w1 >> 16), static_cast<std::uint16_t>(w1));
    };
    t[Ext::RectMode] = [](State& s, std::uint32_t& a) { s.rdp.setRectMode(static_cast<std::uint8_t>(bits(word1(s, a), 1, 0))); };
    t[Ext::RectAutoAlign] = [](State& s, std::uint32_t& a) {
        s.rdp.setAutoAlign(static_cast<std::uint8_t>(bits(word1(s, a), 7, 0)));
    };
}

}  // namespace GBIExtended

namespace GBIHandlers {

// Acts only when w0's low 24 bits equal magic; every other no-op is ignored. The bits of w1 above
// modeShift choose the action, and the bits within operandMask are its argument.
void noOp(State& state, std::uint32_t& address) {
    const CommandWords words = readCommand(state, address);
    using namespace ExtendedCommands;
    if ((words.w0 & 0xFFFFFF) != magic) return;
    const std::uint32_t operand = words.w1 & operandMask;
    switch (words.w1 >> modeShift) {
        case Marker:
            // Writes the 32-bit value 1 at the operand after it is translated from a segmented
            // address.
            state.rdram().writeU32(state.rsp.fromSegmented(operand), 1);
            break;
        case Enable:
            // Only the operand's low 8 bits become the opcode.
            state.setExtendedOpcode(static_cast<std::uint8_t>(operand & 0xFF));
            break;
        case Disable:
            state.disableExtendedOpcode();
            break;
        case Call:
            // Call and branch receive address by reference, so DisplayList can move the read
            // position.
            DisplayList::call(state, address, operand);
            break;
        case Branch:
            DisplayList::branch(state, address, operand);
            break;
        default:
            break;
    }
}

}  // namespace GBIHandlers

}  // namespace Lumora
