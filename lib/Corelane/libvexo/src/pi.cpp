/*
 * Carries out PI DMA transfers at once. A read from the cartridge bus copies ROM into RDRAM. An
 * address in the save-memory window goes to the save module, but only while the save kind allows
 * SRAM. Lower addresses are warned about and ignored. A completed transfer queues a PI message on
 * the caller's queue.
 */
#include "vexo/pi.hpp"

#include <cstdio>
#include <stdexcept>

#include "ostrel/errors.hpp"
#include "ostrel/messages.hpp"
#include "vexo/rom.hpp"
#include "vexo/save.hpp"

namespace vexo {

namespace {

constexpr const char* pi_source_file = "lib/Corelane/libvexo/src/pi";

// Returns only when SRAM is allowed; otherwise the given number is passed to fatal_exit and the
// process ends.
void require_sram_access(int line) {
    if (save_kind_allows_sram()) return;
    ostrel::show_error("Attempted to use SRAM saving with other save type");
    ostrel::fatal_exit(pi_source_file, line, "do_dma", 1);
}

}  // namespace

void do_dma(std::uint8_t* rdram, std::uint32_t queue, std::int64_t rdram_address, std::uint32_t physical_address,
            std::uint32_t size, std::uint32_t direction) {
    // Direction 0 reads into RDRAM, and any other value writes from it.
    if (direction == 0) {
        if (physical_address >= cartridge_bus_base) {
            copy_rom_to_rdram(rdram, rdram_address, physical_address, size);
        } else if (physical_address < pi_save_memory_base) {
            std::fprintf(stderr, "[WARN] PI DMA read from unknown region, phys address 0x%08X\n", physical_address);
            // Returns before the message is queued, so the caller's queue gets nothing for an
            // unknown region.
            return;
        } else {
            require_sram_access(284);
            // The save offset is the distance past pi_save_memory_base.
            save::read_save_data(rdram, rdram_address, physical_address - pi_save_memory_base, size);
        }
    } else {
        if (physical_address >= cartridge_bus_base) {
            throw std::runtime_error("ROM DMA write unimplemented");
        } else if (physical_address < pi_save_memory_base) {
            std::fprintf(stderr, "[WARN] PI DMA write to unknown region, phys address 0x%08X\n", physical_address);
            return;
        } else {
            require_sram_access(301);
            save::write_save_data(rdram, rdram_address, physical_address - pi_save_memory_base, size);
        }
    }
    // Reached only after a ROM read or a save access, so each successful transfer signals the
    // queue once.
    ostrel::enqueue_external_message(queue, 0, false, ostrel::MessageSource::PI);
}

}  // namespace vexo
