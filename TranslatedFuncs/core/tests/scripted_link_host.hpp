#pragma once
// A development host on the parallel link, driven by a script: it answers the game's
// handshakes register by register, hands out the bytes and blocks queued for the game
// and records what the game sent. Installed for its lifetime.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "../../oslib/device_registers.hpp"

namespace core_test {

class ScriptedLinkHost final : public game::devices::HostLinkDevice {
public:
    ScriptedLinkHost();
    ~ScriptedLinkHost() override;
    ScriptedLinkHost(const ScriptedLinkHost&) = delete;
    ScriptedLinkHost& operator=(const ScriptedLinkHost&) = delete;

    // Bytes for the game's single-byte receives, in order.
    void queue_bytes(std::initializer_list<std::uint8_t> bytes);
    // A word for the game's receives, most significant byte first.
    void queue_word(std::uint32_t word);
    // Bytes for the game's block receives through the FIFO.
    void queue_block(const std::vector<std::uint8_t>& bytes);

    // False: the host is absent (the device reads 0 and the waits give up at once).
    bool present = true;
    // Raises the block-ready bit for the game's block sends.
    bool takes_blocks = true;
    // Acknowledges the game's attention bit.
    bool sees_attention = true;

    std::vector<std::uint8_t> sent_bytes;               // the game's single-byte sends
    std::vector<std::vector<std::uint8_t>> sent_blocks;  // the game's block sends
    std::size_t register_reads = 0;
    std::size_t pending_bytes() const { return to_game_.size(); }
    // The value last written to a register (0 before any write).
    std::uint8_t written(std::uint32_t reg) const;

    bool host_present() const override { return present; }
    std::uint8_t read(std::uint32_t reg) override;
    void write(std::uint32_t reg, std::uint8_t value) override;

private:
    std::uint8_t mode() const;
    std::uint8_t status() const;

    std::deque<std::uint8_t> to_game_;
    std::deque<std::uint8_t> fifo_to_game_;
    std::uint8_t registers_[9] = {};
    std::uint8_t latched_ = 0;
    bool ack_ = false;
};

}  // namespace core_test
