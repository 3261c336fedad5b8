/*
 * Byte and word access to the debug host's bus words over the device registers: each word access
 * waits for the PI, a byte access reads or rewrites its whole aligned big-endian word, and
 * poll_word rereads a word with delays until a predicate accepts it.
 */
#include "debug_bus.hpp"

#include "../oslib/device_registers.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::picmd {

namespace {

// Big-endian lanes: byte 0 of a word sits at shift 24, byte 3 at shift 0.
unsigned lane_shift(std::uint32_t addr) { return 8 * (3 - (addr & 3)); }

std::uint32_t with_lane(std::uint32_t word, std::uint32_t addr, std::uint8_t value) {
    const unsigned shift = lane_shift(addr);
    return (word & ~(0xFFu << shift)) | (std::uint32_t{value} << shift);
}

}  // namespace

std::uint32_t bus_read_word(std::uint8_t* rdram, std::uint32_t addr) {
    devices::wait_for_pi(rdram);
    return devices::read_register(rdram, addr);
}

void bus_write_word(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value) {
    devices::wait_for_pi(rdram);
    devices::write_register(rdram, addr, value);
}

std::uint8_t bus_read_byte(std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::uint8_t>(bus_read_word(rdram, addr & ~3u) >> lane_shift(addr));
}

void bus_write_byte(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value) {
    // Rereading the word keeps the other three bytes, at the cost of two PI waits.
    bus_write_word(rdram, addr & ~3u, with_lane(bus_read_word(rdram, addr & ~3u), addr, value));
}

void store_byte_rmw(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value) {
    vexo::store_u32(rdram, addr & ~3u, with_lane(vexo::load_u32(rdram, addr & ~3u), addr, value));
}

bool poll_word(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t addr, std::uint32_t delay,
               const std::function<bool(std::uint32_t)>& done) {
    for (;;) {
        // The word is tried before the host check, so an accepted value returns true even without
        // a host.
        if (done(bus_read_word(rdram, addr))) return true;
        if (!bus_host_present()) return false;
        abi::call(rdram, ctx, picmd_delay, {delay});
    }
}

bool bus_host_present() { return devices::host_bus() != nullptr; }

}  // namespace game::picmd
