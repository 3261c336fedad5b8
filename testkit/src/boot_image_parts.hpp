#pragma once
// What the parts of the bootable image share: where a game address's bytes lie on the
// cartridge, and constants written at game addresses.

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "testkit/cartridge_writer.hpp"

namespace testkit::boot_parts {

// The game's first section: cartridge offset 0x1000 at 0x80000400 (code, then the
// initialised data); its second: cartridge offset 0x115760 at 0x00400000 (code and tables).
inline constexpr std::uint32_t data_rom_offset = 0x1000;
inline constexpr std::uint32_t data_vram = 0x80000400;
inline constexpr std::uint32_t section1_rom_offset = 0x115760;
inline constexpr std::uint32_t section1_vram = 0x00400000;

inline std::uint32_t at(std::uint32_t address) { return data_rom_offset + (address - data_vram); }
inline std::uint32_t at1(std::uint32_t address) { return section1_rom_offset + (address - section1_vram); }

struct FloatConstant {
    std::uint32_t address;
    float value;
};

struct DoubleConstant {
    std::uint32_t address;
    double value;
};

inline void put_constants(CartridgeWriter& out, std::span<const FloatConstant> constants) {
    for (const FloatConstant& c : constants) out.put_u32(at(c.address), std::bit_cast<std::uint32_t>(c.value));
}

inline void put_constants(CartridgeWriter& out, std::span<const DoubleConstant> constants) {
    for (const DoubleConstant& c : constants) {
        const auto bits = std::bit_cast<std::uint64_t>(c.value);
        out.put_u32(at(c.address), static_cast<std::uint32_t>(bits >> 32));
        out.put_u32(at(c.address) + 4, static_cast<std::uint32_t>(bits));
    }
}

// Records of the test kit's own in a part of the initialised data no routine of the game reads:
// the scene's name, the set-up menu's colour, the players' type descriptor and its info
// record, the sweep filters of the players' states and the item ring's table.
inline constexpr std::uint32_t kit_texts = 0x8010E000;
inline constexpr std::uint32_t kit_menu_colour = 0x8010E040;
inline constexpr std::uint32_t kit_type_descriptor = 0x8010E100;
inline constexpr std::uint32_t kit_type_info = 0x8010E180;
inline constexpr std::uint32_t kit_state_filters = 0x8010E200;  // 35 of 0x20 bytes
inline constexpr std::uint32_t kit_ring_table = 0x8010E700;     // 8 slots of 36 bytes

// An object definition of the front end: its place and size, style, id, handler and routine,
// and the box it draws (an alpha and the address of its colour; alpha 0 draws none).
struct Definition {
    std::uint32_t id = 0;
    std::uint32_t handler = 0;
    std::uint32_t style = 0;
    float x = 0.0f, y = 0.0f, w = 1.0f, h = 1.0f;
    std::uint32_t routine = 0;
    std::uint8_t box_alpha = 0;
    std::uint32_t box_colour = 0;
};
constexpr std::uint32_t definition_size = 0x54;
// Style bits: the object takes the focus; A runs its routine; A tells it of a change; up and
// down move the focus among its children.
constexpr std::uint32_t focusable = 0x1;
constexpr std::uint32_t routine_on_a = 0x40000000;
constexpr std::uint32_t changed_on_a = 0x2000000;
constexpr std::uint32_t items_one_above_another = 0x8000;

inline void write_definition(CartridgeWriter& out, std::uint32_t offset, const Definition& d) {
    out.clear(offset, definition_size);
    out.put_u32(offset + 0x00, std::bit_cast<std::uint32_t>(d.x));
    out.put_u32(offset + 0x04, std::bit_cast<std::uint32_t>(d.y));
    out.put_u32(offset + 0x08, std::bit_cast<std::uint32_t>(d.w));
    out.put_u32(offset + 0x0C, std::bit_cast<std::uint32_t>(d.h));
    out.put_u8(offset + 0x10, d.box_alpha);
    out.put_u32(offset + 0x14, d.box_colour);
    out.put_u32(offset + 0x38, d.style);
    out.put_u32(offset + 0x3C, d.id);
    out.put_u32(offset + 0x40, d.routine);
    out.put_u32(offset + 0x48, d.handler);
}

// A screen built from definitions in section 1: where they lie, how many, and the first ones
// (the screen with its handler, then children); the others are plain fillers.
struct ScreenDefinitions {
    std::uint32_t address;
    std::uint32_t count;
    std::vector<Definition> first;
};

inline void write_screen(CartridgeWriter& out, const ScreenDefinitions& screen) {
    for (std::uint32_t i = 0; i < screen.count; ++i) {
        const Definition d = i < screen.first.size() ? screen.first[i] : Definition{.id = 100 + i};
        write_definition(out, at1(screen.address + definition_size * i), d);
    }
}

// The front end's part: its constants, button table and the screens' definitions.
void write_front_end(CartridgeWriter& out);

// The screens of the set-up programme that leads from the title menu to a match, the records
// of the game modes they offer, the results after it and what its players read.
void write_match_set_up(CartridgeWriter& out);

}  // namespace testkit::boot_parts
