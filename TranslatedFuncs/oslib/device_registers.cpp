#include "device_registers.hpp"

#include "ostrel/records/pi_handle.hpp"
#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"

namespace game::devices {

namespace {
bool backed(std::uint32_t addr) {
    return static_cast<std::uint64_t>(vexo::host_offset(addr)) + 4 <= vexo::rdram_committed_size;
}
}  // namespace

std::uint32_t read_register(const std::uint8_t* rdram, std::uint32_t addr) {
    return backed(addr) ? vexo::load_u32(rdram, addr) : 0;
}

void write_register(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value) {
    if (backed(addr)) vexo::store_u32(rdram, addr, value);
}

void wait_for_pi(const std::uint8_t* rdram) {
    while (read_register(rdram, pi_status) & (pi_status_dma_busy | pi_status_io_busy)) {
    }
}

void set_pi_timing(std::uint8_t* rdram, std::uint32_t handle) {
    namespace pi_handle = ostrel::os_pi_handle;
    const std::uint32_t offset = vexo::load_u8(rdram, handle + pi_handle::domain) == 0 ? 0 : pi_domain_stride;
    write_register(rdram, pi_domain1_latency + offset, vexo::load_u8(rdram, handle + pi_handle::latency));
    write_register(rdram, pi_domain1_pulse_width + offset, vexo::load_u8(rdram, handle + pi_handle::pulse));
    write_register(rdram, pi_domain1_page_size + offset, vexo::load_u8(rdram, handle + pi_handle::page_size));
    write_register(rdram, pi_domain1_release + offset, vexo::load_u8(rdram, handle + pi_handle::release));
}

}  // namespace game::devices
