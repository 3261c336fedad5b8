/*
 * Stands in for the host behind the cartridge bus while an object lives: it installs itself in the
 * device layer on construction and removes itself on destruction. A read of a word first drains
 * the values scripted for that address, then falls back to the word map. A write updates the map,
 * appends to the log and calls the hook. The byte helpers view the map as big-endian words.
 */
#include "scripted_bus_host.hpp"

namespace core_test {

ScriptedBusHost::ScriptedBusHost() { game::devices::install_host_bus(this); }

ScriptedBusHost::~ScriptedBusHost() { game::devices::install_host_bus(nullptr); }

void ScriptedBusHost::script_reads(std::uint32_t addr, std::initializer_list<std::uint32_t> values) {
    scripted_[addr].insert(scripted_[addr].end(), values.begin(), values.end());
}

void ScriptedBusHost::put_bytes(std::uint32_t addr, const std::vector<std::uint8_t>& bytes) {
    for (std::uint32_t i = 0; i < bytes.size(); ++i) {
        // Bytes pack big-endian: the byte at 0x10 + 1 lands in word 0x10 at shift 16, and the
        // word's other bytes keep their values.
        const std::uint32_t at = (addr + i) & ~3u;
        const unsigned shift = 8 * (3 - ((addr + i) & 3));
        words[at] = (words[at] & ~(0xFFu << shift)) | (std::uint32_t{bytes[i]} << shift);
    }
}

std::vector<std::uint8_t> ScriptedBusHost::bytes(std::uint32_t addr, std::uint32_t n) const {
    std::vector<std::uint8_t> out;
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto found = words.find((addr + i) & ~3u);
        const std::uint32_t word = found == words.end() ? 0 : found->second;
        out.push_back(static_cast<std::uint8_t>(word >> (8 * (3 - ((addr + i) & 3)))));
    }
    return out;
}

std::uint32_t ScriptedBusHost::read_word(std::uint32_t addr) {
    // Scripted values never touch the word map, so once a queue is empty, reads return what words
    // holds, or 0 when the word is unset.
    if (auto found = scripted_.find(addr); found != scripted_.end() && !found->second.empty()) {
        const std::uint32_t value = found->second.front();
        found->second.pop_front();
        return value;
    }
    const auto found = words.find(addr);
    return found == words.end() ? 0 : found->second;
}

void ScriptedBusHost::write_word(std::uint32_t addr, std::uint32_t value) {
    words[addr] = value;
    writes.emplace_back(addr, value);
    if (on_write) on_write(addr, value);
}

}  // namespace core_test
