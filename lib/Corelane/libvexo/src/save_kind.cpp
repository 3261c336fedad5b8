/*
 * Maps each save kind to the byte size of its save buffer, and holds the running game's kind in an
 * atomic so any thread can read it.
 */
#include "vexo/save_kind.hpp"

#include <atomic>

namespace vexo {

namespace {
std::atomic<SaveKind> running_kind{SaveKind::none};
}  // namespace

std::uint32_t save_buffer_size(SaveKind kind) {
    switch (kind) {
    case SaveKind::eeprom_512: return 512;
    case SaveKind::eeprom_2k: return 2048;
    case SaveKind::sram: return 32768;
    case SaveKind::flash:
    // Flash and allow_all both use 128 KiB, the largest size here.
    case SaveKind::allow_all: return 0x20000;
    // none falls through to a size of 0.
    case SaveKind::none: break;
    }
    return 0;
}

void set_save_kind(SaveKind kind) { running_kind.store(kind); }

SaveKind get_save_kind() { return running_kind.load(); }

bool save_kind_allows_sram() {
    const SaveKind kind = running_kind.load();
    return kind == SaveKind::sram || kind == SaveKind::allow_all;
}

}  // namespace vexo
