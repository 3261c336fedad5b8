/*
 * Routes the game's device-register accesses by address. The link window goes to the installed
 * HostLinkDevice and the host bus range to the installed HostBusDevice, when one is set. Any other
 * address reaches RDRAM only if the whole word lies in committed memory; otherwise reads give 0
 * and writes are dropped. wait_for_pi and set_pi_timing are built on the word accessors, so they
 * follow the same routing.
 */
#include "device_registers.hpp"

#include <atomic>

#include "ostrel/records/pi_handle.hpp"
#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"

namespace game::devices {

namespace {

// The sum is taken in 64 bits so it cannot wrap, and all four bytes of the word must fit below the
// committed size.
bool backed(std::uint32_t addr) {
    return static_cast<std::uint64_t>(vexo::host_offset(addr)) + 4 <= vexo::rdram_committed_size;
}

bool in_link_window(std::uint32_t addr) { return addr >= link_window_start && addr < link_window_end; }

bool on_host_bus(std::uint32_t addr) { return addr >= host_bus_start && addr < host_bus_end; }

class NoHostLink final : public HostLinkDevice {
public:
    bool host_present() const override { return false; }
    std::uint8_t read(std::uint32_t) override { return 0; }
    void write(std::uint32_t, std::uint8_t) override {}
};

NoHostLink no_host_link;
// The link pointer is never null, because install_host_link maps nullptr back to no_host_link. The
// bus pointer may be null, and callers check it.
std::atomic<HostLinkDevice*> installed_link{&no_host_link};
std::atomic<HostBusDevice*> installed_bus{nullptr};

}  // namespace

HostLinkDevice& host_link() { return *installed_link.load(); }

void install_host_link(HostLinkDevice* device) { installed_link.store(device ? device : &no_host_link); }

HostBusDevice* host_bus() { return installed_bus.load(); }

void install_host_bus(HostBusDevice* device) { installed_bus.store(device); }

std::uint8_t read_register_byte(const std::uint8_t* rdram, std::uint32_t addr) {
    // Link registers are keyed by their word-aligned address. A byte load at the register + 1 and
    // a halfword store at the register therefore reach the same device register, and the write
    // passes on only the halfword's low byte.
    if (in_link_window(addr)) return host_link().read(addr & ~3u);
    return backed(addr) ? vexo::load_u8(rdram, addr) : 0;
}

void write_register_halfword(std::uint8_t* rdram, std::uint32_t addr, std::uint16_t value) {
    if (in_link_window(addr)) {
        host_link().write(addr & ~3u, static_cast<std::uint8_t>(value));
    } else if (backed(addr)) {
        vexo::store_u16(rdram, addr, value);
    }
}

std::uint32_t read_register(const std::uint8_t* rdram, std::uint32_t addr) {
    HostBusDevice* bus = host_bus();
    if (bus && on_host_bus(addr)) return bus->read_word(addr);
    return backed(addr) ? vexo::load_u32(rdram, addr) : 0;
}

void write_register(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value) {
    HostBusDevice* bus = host_bus();
    if (bus && on_host_bus(addr)) {
        bus->write_word(addr, value);
    } else if (backed(addr)) {
        vexo::store_u32(rdram, addr, value);
    }
}

// Spins until both the DMA-busy and IO-busy bits read clear.
void wait_for_pi(const std::uint8_t* rdram) {
    while (read_register(rdram, pi_status) & (pi_status_dma_busy | pi_status_io_busy)) {
    }
}

void set_pi_timing(std::uint8_t* rdram, std::uint32_t handle) {
    namespace pi_handle = ostrel::os_pi_handle;
    // A nonzero domain byte selects domain 2's registers, 0x10 past domain 1's. Each timing byte
    // is written zero-extended as a word.
    const std::uint32_t offset = vexo::load_u8(rdram, handle + pi_handle::domain) == 0 ? 0 : pi_domain_stride;
    write_register(rdram, pi_domain1_latency + offset, vexo::load_u8(rdram, handle + pi_handle::latency));
    write_register(rdram, pi_domain1_pulse_width + offset, vexo::load_u8(rdram, handle + pi_handle::pulse));
    write_register(rdram, pi_domain1_page_size + offset, vexo::load_u8(rdram, handle + pi_handle::page_size));
    write_register(rdram, pi_domain1_release + offset, vexo::load_u8(rdram, handle + pi_handle::release));
}

}  // namespace game::devices
