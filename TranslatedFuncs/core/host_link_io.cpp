/*
 * Reaches the link's registers only after the PI reports neither DMA nor I/O busy. update keeps
 * each written register's value in a mirror byte, so single bits change without reading the
 * register back. timed_wait polls a register and records failure in a time-out flag that flag_set
 * reads and clear_flag resets.
 */
#include "host_link_io.hpp"

#include "../oslib/device_registers.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "host_link_records.hpp"
#include "vexo/memory.hpp"

namespace game::link {

void wait_pi_idle(std::uint8_t* rdram, MipsContext* ctx) {
    constexpr std::uint32_t busy = devices::pi_status_dma_busy | devices::pi_status_io_busy;
    while ((abi::call(rdram, ctx, osPiGetStatus, {}) & busy) != 0) {
    }
}

std::uint8_t read_reg(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t reg) {
    wait_pi_idle(rdram, ctx);
    // The value sits in the register's low byte, one byte past its address.
    return devices::read_register_byte(rdram, reg + low_byte);
}

void write_reg(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t reg, std::uint32_t value) {
    wait_pi_idle(rdram, ctx);
    devices::write_register_halfword(rdram, reg, static_cast<std::uint16_t>(value & 0xFF));
}

void update(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t reg, std::uint32_t keep, std::uint32_t set) {
    const std::uint32_t mirror = mirror_of(reg);
    // keep clears the bits being replaced; set supplies their new values.
    const std::uint8_t value = static_cast<std::uint8_t>((vexo::load_u8(rdram, mirror) & keep) | set);
    vexo::store_u8(rdram, mirror, value);
    write_reg(rdram, ctx, reg, value);
}

bool timed_wait(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t reg, std::uint32_t mask,
                std::uint32_t expected, std::uint32_t inner_count) {
    const bool host_present = devices::host_link().host_present();
    std::uint32_t inner = inner_count;
    // outer comes from a shared count, so callers can lengthen or shorten every wait by storing it
    // first.
    std::int32_t outer = vexo::load_s32(rdram, timeout_count);
    for (;;) {
        if ((read_reg(rdram, ctx, reg) & mask) == expected) return true;
        if (!host_present) break;
        if (inner != 0) {
            --inner;
        } else {
            --outer;
            inner = inner_count;
        }
        // A miss costs inner_count+1 polls per unit of outer: inner_count 1 with outer 1 gives two
        // polls.
        if (outer <= 0) break;
    }
    // Sticky until clear_flag, so later sends and receives also report failure.
    vexo::store_u32(rdram, timed_out, 1);
    return false;
}

bool flag_set(const std::uint8_t* rdram) { return vexo::load_u32(rdram, timed_out) != 0; }

void clear_flag(std::uint8_t* rdram) { vexo::store_u32(rdram, timed_out, 0); }

}  // namespace game::link
