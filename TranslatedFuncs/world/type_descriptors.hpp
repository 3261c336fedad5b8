#pragma once
// The 27 type ids a large record may own: their descriptors and info records (cartridge
// data), the per-kind table of the 13 count kinds, and the 28-byte records whose masks
// enable types per player.

#include <cstdint>

namespace game::type_desc {

inline constexpr std::uint32_t table = 0x8010BAC8;  // 27 descriptor addresses
inline constexpr std::int32_t type_ids = 27;
inline constexpr std::int32_t no_type = -1;

// Descriptor fields.
inline constexpr std::uint32_t group = 0x00;         // s32
inline constexpr std::uint32_t next = 0x04;          // s32 next type id of the chain, -1 ends it
inline constexpr std::uint32_t model_single = 0x0C;  // u16
inline constexpr std::uint32_t model_multi = 0x0E;   // u16
inline constexpr std::uint32_t value_14 = 0x14;      // s16
inline constexpr std::uint32_t flags = 0x1C;
inline constexpr std::uint32_t info_single = 0x28;
inline constexpr std::uint32_t info_multi = 0x2C;  // 0: info_single is used
inline constexpr std::uint32_t flag_bit4 = 0x10;
inline constexpr std::uint32_t use_word_58 = 0x58;   // copied to the player record at the start kit
inline constexpr std::uint32_t use_word_5c = 0x5C;
inline constexpr std::uint32_t name_texts = 0x08;      // address of the name's list by text set
inline constexpr std::uint32_t flag_listed = 0x100;    // named among the linked types

// Info record fields.
inline constexpr std::uint32_t info_kind = 0x0;    // s8, -1 the type uses no count
inline constexpr std::uint32_t info_cap = 0x2;     // s16, cap of the kind in the one-player game
inline constexpr std::uint32_t info_amount = 0x7;  // u8, amount one use needs
inline constexpr std::uint32_t info_use_id = 0x4;  // u16, the use a paid use must match
inline constexpr std::uint32_t info_cost = 0x6;    // u8, what a paid use takes from the count

// Count kinds and their table (12-byte entries).
inline constexpr std::uint32_t kinds = 13;
inline constexpr std::int32_t no_kind = -1;
inline constexpr std::uint32_t kind_table = 0x800FE4D4;
inline constexpr std::uint32_t kind_entry_size = 12;
inline constexpr std::uint32_t kind_value = 0x0;      // s16
inline constexpr std::uint32_t kind_name = 0x4;       // s32, index into the 20-byte name table
inline constexpr std::uint32_t kind_multi_cap = 0x8;  // s32, before scaling

inline constexpr std::uint32_t descriptor_slot(std::uint32_t id) { return table + 4 * id; }

}  // namespace game::type_desc

namespace game::record28 {

inline constexpr std::uint32_t first = 0x800FF540;
inline constexpr std::uint32_t size = 28;
inline constexpr std::uint32_t count = 18;

inline constexpr std::uint32_t id = 0x00;  // s32, 1-based
// `find_record28` answers the address of +0x4: the masks follow from there.
inline constexpr std::uint32_t mask_single = 0x0;  // from the found address
inline constexpr std::uint32_t mask_multi = 0x4;

}  // namespace game::record28
