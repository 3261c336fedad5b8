#pragma once
// Word and byte access to the debug host's words on the cartridge bus, each word access
// after the PI has gone idle.

#include <cstdint>
#include <functional>

#include "vexo/mips_context.hpp"

namespace game::picmd {

std::uint32_t bus_read_word(std::uint8_t* rdram, std::uint32_t addr);
void bus_write_word(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value);
// The byte lane of the big-endian word that holds `addr`.
std::uint8_t bus_read_byte(std::uint8_t* rdram, std::uint32_t addr);
void bus_write_byte(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value);
// The same read-modify-write of a whole word in memory, without the PI wait.
void store_byte_rmw(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value);
// Reads the bus word until `done` accepts it, with picmd_delay (delay) between reads;
// false at once when no host is on the bus to change it.
bool poll_word(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t addr, std::uint32_t delay,
               const std::function<bool(std::uint32_t)>& done);
// True when a host is attached to the bus words; waits for one give up at once without.
bool bus_host_present();

}  // namespace game::picmd
