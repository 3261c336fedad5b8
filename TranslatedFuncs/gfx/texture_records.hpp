#pragma once
// Texture files, the records that name and describe them, and the words of the texture
// loader and requests.

#include <cstdint>

#include "../world/world_records.hpp"

namespace game::texture {

// A texture file is a counted block of three entries.
inline constexpr std::uint32_t header_entry = 0;
inline constexpr std::uint32_t image_bank_entry = 1;    // counted block of images
inline constexpr std::uint32_t palette_bank_entry = 2;  // counted block of 16-bit palettes

namespace header {
inline constexpr std::uint32_t format = 0x00;        // u8, see Format
inline constexpr std::uint32_t rate_divisor = 0x01;  // u8
inline constexpr std::uint32_t log2_width = 0x02;    // u8
inline constexpr std::uint32_t log2_height = 0x03;   // u8
inline constexpr std::uint32_t min_level = 0x04;     // u8
inline constexpr std::uint32_t detail_kind = 0x05;   // u8, format 4
}  // namespace header

enum Format : std::uint8_t {
    ci8_rgba_palette = 0,
    ci4_rgba_palette = 1,
    rgba32 = 2,
    ci4_ia_palette = 3,
    rgba16_prepared = 4,
    intensity_prepared = 5,
};

// TexRef: where a texture file lies in the cartridge image.
namespace ref {
inline constexpr std::uint32_t size_of = 8;
inline constexpr std::uint32_t rom_address = 0x00;  // u32; bits 30-31 select the palette variant
inline constexpr std::uint32_t file_size = 0x04;    // u32
inline constexpr std::uint32_t variant_shift = 30;
}  // namespace ref

// TexInfo: counts and header of a loaded file.
namespace info {
inline constexpr std::uint32_t size_of = 12;
inline constexpr std::uint32_t images = 0x00;    // u32
inline constexpr std::uint32_t palettes = 0x04;  // u32
inline constexpr std::uint32_t header = 0x08;    // u32: address of the header
}  // namespace info

// Words of the texture loader's cache.
inline constexpr std::uint32_t last_handle = 0x80104F10;
inline constexpr std::uint32_t last_image = 0x801683B0;
inline constexpr std::uint32_t last_palette = 0x801683B4;
inline constexpr std::uint32_t last_cms = 0x801683B8;
inline constexpr std::uint32_t last_cmt = 0x801683BC;
inline constexpr std::uint32_t hook = 0x800FFDF0;  // u32: routine called before each load, or 0

// Prepared texture lists in the game's data.
inline constexpr std::uint32_t list_detail_mirror = 0x80103450;
inline constexpr std::uint32_t list_detail = 0x801033D0;
inline constexpr std::uint32_t list_detail_kind2 = 0x801034D0;
inline constexpr std::uint32_t list_detail_kind3 = 0x80103568;
inline constexpr std::uint32_t list_intensity = 0x80103600;

// Requests.
inline constexpr std::uint32_t palette_mode = 0x80104F14;        // u32: non-zero forces variant 4
inline constexpr std::uint32_t image_substitution = 0x80104EF0;  // u32: whole files are requested
inline constexpr std::uint32_t request_tag = 0x800FB210;         // tag string handed to the cache
inline constexpr std::uint32_t palette_mode_key_step = 128;

// The world record's level texture bank.
inline constexpr std::uint32_t world_record = ::game::world::record;
inline constexpr std::uint32_t world_bank_rom = 0x24;    // u32: ROM address of the bank
inline constexpr std::uint32_t world_bank_table = 0x54;  // u32: the bank's counted offset table

}  // namespace game::texture
