#pragma once
// The cartridge save memory a game has, and what it allows.

#include <cstdint>

namespace vexo {

enum class SaveKind : std::uint32_t {
    none = 0,
    eeprom_512 = 1,   // 512-byte EEPROM
    eeprom_2k = 2,    // 2 KiB EEPROM
    sram = 3,
    flash = 4,
    allow_all = 5,    // any kind, SRAM access included
};

// Bytes of save buffer the kind needs; 0 for `none` and for values outside the list.
std::uint32_t save_buffer_size(SaveKind kind);

// The running game's kind: set at game start, read by the PI and the save files.
void set_save_kind(SaveKind kind);
SaveKind get_save_kind();

// True when the running game may move save memory by PI DMA (SRAM and any kind).
bool save_kind_allows_sram();

}  // namespace vexo
