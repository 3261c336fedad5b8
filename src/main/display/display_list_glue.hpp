#pragma once
// Injections into the game's frame display list: a header the renderer reads for camera
// cuts, HUD regions drawn with the renderer's widened scissor, and, in widescreen, the
// removal of the thin edge bars and the widening of the full-screen scissor.

#include <cstdint>

namespace varkon {

// The game variable holding the display-list write position, and the microcode whose
// opcodes the injected commands use (F3DEX2, else F3DEX).
void select_dl_opcodes(std::uint32_t pointer_address, bool f3dex2);

// Frame start: notes where the frame's list begins and, with the refresh-rate option on,
// reserves three no-op commands for the header.
void varkon_dl_reserve_header(std::uint8_t* rdram);
// Once per camera matrix (game address of a 4x4 float matrix): notes camera cuts and, in
// widescreen, narrows the matrix's first column.
void varkon_dl_track_camera(std::uint8_t* rdram, std::uint32_t matrix);
// After the frame's drawing: writes the header of a camera cut and, in widescreen,
// patches the frame's list.
void varkon_dl_frame_end(std::uint8_t* rdram);
// HUD drawing: opens a region drawn with the renderer's widest scissor.
void varkon_dl_patch_scissors(std::uint8_t* rdram);
// HUD drawing: closes the region varkon_dl_patch_scissors opened.
void varkon_dl_write_header(std::uint8_t* rdram);

}  // namespace varkon
