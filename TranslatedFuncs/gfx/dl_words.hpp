#pragma once
// Display-list command words the drawing code writes, and appending them at the frame's
// list pointer.

#include <cstdint>

#include "../core/display_list_writer.hpp"

namespace game::gbi {

using dl::append;

inline constexpr std::uint8_t op_vtx = 0x01;
inline constexpr std::uint8_t op_modify_vtx = 0x02;
inline constexpr std::uint8_t op_tri1 = 0x05;
inline constexpr std::uint8_t op_tri2 = 0x06;
inline constexpr std::uint8_t op_dl = 0xDE;
inline constexpr std::uint8_t op_end_dl = 0xDF;

inline constexpr std::uint8_t opcode(std::uint32_t w0) { return static_cast<std::uint8_t>(w0 >> 24); }

inline constexpr std::uint32_t texture_off = 0xD7000000;
inline constexpr std::uint32_t texture_on_tile0 = 0xD7000002;
inline constexpr std::uint32_t geometry_keep_all = 0xD9FFFFFF;
inline constexpr std::uint32_t mtx_load_modelview = 0xDA380003;
inline constexpr std::uint32_t moveword_segment1 = 0xDB060004;
inline constexpr std::uint32_t moveword_segment2 = 0xDB060008;
inline constexpr std::uint32_t call_dl = 0xDE000000;
inline constexpr std::uint32_t end_dl = 0xDF000000;
inline constexpr std::uint32_t set_rendermode = 0xE200001C;  // G_SETOTHERMODE_L, shift 3, 29 bits
inline constexpr std::uint32_t set_tlut_mode = 0xE3001001;   // G_SETOTHERMODE_H, texture look-up table
inline constexpr std::uint32_t rdp_load_sync = 0xE6000000;
inline constexpr std::uint32_t rdp_pipe_sync = 0xE7000000;
inline constexpr std::uint32_t rdp_tile_sync = 0xE8000000;
inline constexpr std::uint32_t set_tile_size = 0xF2000000;
inline constexpr std::uint32_t load_block = 0xF3000000;
inline constexpr std::uint32_t load_tlut = 0xF0000000;
inline constexpr std::uint32_t set_prim_color = 0xFA000000;
inline constexpr std::uint32_t set_env_color = 0xFB000000;
inline constexpr std::uint32_t modify_vtx_colour = 0x02140000;

// Three vertex slots in the layout of G_TRI1's w0 and of each half of G_TRI2.
inline constexpr std::uint32_t triangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2) {
    return i0 << 17 | i1 << 9 | i2 << 1;
}

// G_VTX of n vertices into the slots from v0.
inline constexpr std::uint32_t vtx(std::uint32_t n, std::uint32_t v0) {
    return 0x01000000u | n << 12 | (v0 + n) << 1;
}

inline constexpr std::uint32_t vtx_count(std::uint32_t w0) { return (w0 & 0x000FF000) >> 12; }

// Loads a 16 x 16 image of 8-bit intensity into tile 0 (through load tile 7), clamped in
// s and t.
inline void append_intensity_16x16_load(std::uint8_t* rdram, std::uint32_t image) {
    append(rdram, 0xFD900000, image);
    append(rdram, 0xF5900000, 0x07080200);
    append(rdram, rdp_load_sync, 0);
    append(rdram, load_block, 0x0707F400);
    append(rdram, rdp_pipe_sync, 0);
    append(rdram, 0xF5880400, 0x00080200);
    append(rdram, set_tile_size, 0x0003C03C);
}

}  // namespace game::gbi
