#pragma once
// A development host behind the cartridge-bus words: words it holds, scripted values
// for successive reads of a word, and a hook that acts on the game's writes. Installed
// for its lifetime.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "../../oslib/device_registers.hpp"

namespace core_test {

class ScriptedBusHost final : public game::devices::HostBusDevice {
public:
    ScriptedBusHost();
    ~ScriptedBusHost() override;
    ScriptedBusHost(const ScriptedBusHost&) = delete;
    ScriptedBusHost& operator=(const ScriptedBusHost&) = delete;

    // Values the next reads of `addr` return, in order, before its held word again.
    void script_reads(std::uint32_t addr, std::initializer_list<std::uint32_t> values);
    void put_bytes(std::uint32_t addr, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> bytes(std::uint32_t addr, std::uint32_t n) const;

    std::map<std::uint32_t, std::uint32_t> words;
    std::function<void(std::uint32_t addr, std::uint32_t value)> on_write;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;

    std::uint32_t read_word(std::uint32_t addr) override;
    void write_word(std::uint32_t addr, std::uint32_t value) override;

private:
    std::map<std::uint32_t, std::deque<std::uint32_t>> scripted_;
};

}  // namespace core_test
