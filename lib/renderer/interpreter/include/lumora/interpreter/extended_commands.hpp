#pragma once
// The renderer's own display-list commands.
//
// They are off until a no-op command of the command set carries `magic` in the low 24 bits
// of w0 and the enable mode in w1[31:28] with the chosen command byte in w1[7:0]. From then
// on, until the disable mode or the next full sync, a command with that byte is extended
// command number w0[23:0]; numbers from `commandCount` on do nothing.

#include <array>
#include <cstdint>

#include "lumora/interpreter/gbi.hpp"

namespace Lumora {

namespace ExtendedCommands {

// "LMR" in ASCII: a value no no-op of the console's command sets carries by accident.
inline constexpr std::uint32_t magic = 0x4C4D52;
inline constexpr std::uint32_t modeShift = 28;
inline constexpr std::uint32_t operandMask = 0x0FFFFFFF;

// w1[31:28] of the no-op carrying the magic.
enum Mode : std::uint32_t { Marker = 0, Enable = 1, Disable = 2, Call = 3, Branch = 4 };

inline constexpr std::uint32_t commandCount = 53;

// The command numbers, w0[23:0] of an extended command.
enum Command : std::uint32_t {
    NoOp = 0,
    TexRectAligned = 2,
    FillRectAligned = 3,
    SetViewportAligned = 4,
    SetScissorAligned = 5,
    SetRectAlign = 6,
    SetViewportAlign = 7,
    SetScissorAlign = 8,
    SetRefreshRate = 9,
    VertexRectBegin = 10,
    VertexRectEnd = 11,
    SetMatrixGroup = 12,
    PopMatrixGroups = 13,
    RDPFlag0 = 14,
    RDPFlag1 = 15,
    RDPFlag3 = 16,
    ForceBranch = 17,
    RAMCopyOverride = 18,
    SetMatrixGroupByAddress = 19,
    ExtendedVertex = 20,
    PushViewport = 21,
    PopViewport = 22,
    PushScissor = 23,
    PopScissor = 24,
    PushOtherMode = 25,
    PopOtherMode = 26,
    PushCombine = 27,
    PopCombine = 28,
    PushProjection = 29,
    PopProjection = 30,
    PushEnvColor = 31,
    PopEnvColor = 32,
    PushBlendColor = 33,
    PopBlendColor = 34,
    PushFogColor = 35,
    PopFogColor = 36,
    PushFillColor = 37,
    PopFillColor = 38,
    PushPrimColor = 39,
    PopPrimColor = 40,
    PushGeometryMode = 41,
    PopGeometryMode = 42,
    DitherNoiseStrength = 43,
    ExtendedAddressing = 44,
    ProjectionSplit = 45,
    ViewSplit = 46,
    NearClipping = 47,
    MatrixFloat = 48,
    SetVertexOverride = 49,
    ExtendedOffset = 50,
    RectMode = 51,
    RectAutoAlign = 52,
};

// w1 of the no-op that turns the set on with this command byte.
constexpr std::uint32_t enableWord(std::uint8_t commandByte) { return Enable << modeShift | commandByte; }

}  // namespace ExtendedCommands

namespace GBIExtended {

using Table = std::array<GBIHandler, ExtendedCommands::commandCount>;

// The interpreter's handler for the extended command byte: runs entry w0[23:0].
void dispatch(State& state, std::uint32_t& address);
void fillTable();
const Table& table();

}  // namespace GBIExtended

namespace GBIHandlers {

// The no-op of every command set; with the magic it runs the extended set's mode.
void noOp(State& state, std::uint32_t& address);

}  // namespace GBIHandlers

}  // namespace Lumora
