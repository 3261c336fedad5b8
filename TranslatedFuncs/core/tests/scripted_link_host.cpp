/*
 * Plays the host side of the parallel link while the object lives, installing itself in the device
 * layer and removing itself on destruction. The game's writes land in a small register file that
 * written() and mode() read back. Writes to the control register drive the byte handshakes: bytes
 * queued with queue_bytes or queue_word are handed out one per strobe, and bytes the game sends
 * are logged. Block traffic goes through the FIFO register in both directions, and status() builds
 * its bits from the acknowledge flag, the switches and the queues.
 */
#include "scripted_link_host.hpp"

#include "../host_link_records.hpp"

namespace core_test {

namespace link = game::link;

ScriptedLinkHost::ScriptedLinkHost() { game::devices::install_host_link(this); }

ScriptedLinkHost::~ScriptedLinkHost() { game::devices::install_host_link(nullptr); }

void ScriptedLinkHost::queue_bytes(std::initializer_list<std::uint8_t> bytes) {
    to_game_.insert(to_game_.end(), bytes.begin(), bytes.end());
}

void ScriptedLinkHost::queue_word(std::uint32_t word) {
    // Splits the word most significant byte first: 0x11223344 queues 0x11, 0x22, 0x33, 0x44.
    for (int shift = 24; shift >= 0; shift -= 8) to_game_.push_back(static_cast<std::uint8_t>(word >> shift));
}

void ScriptedLinkHost::queue_block(const std::vector<std::uint8_t>& bytes) {
    fifo_to_game_.insert(fifo_to_game_.end(), bytes.begin(), bytes.end());
}

std::uint8_t ScriptedLinkHost::written(std::uint32_t reg) const { return registers_[(reg - link::data) / 4]; }

std::uint8_t ScriptedLinkHost::mode() const { return written(link::ctrl) & link::ctrl_bits::mode_mask; }

std::uint8_t ScriptedLinkHost::status() const {
    std::uint8_t bits = ack_ ? link::status_bits::ack : 0;
    if (sees_attention && (written(link::aux) & link::aux_bits::attention)) bits |= link::status_bits::attention_seen;
    // The FIFO-ready bit depends on direction: with block_in set in aux it means queued block
    // bytes remain, otherwise it means the host takes a block send.
    const bool fifo_ready = (written(link::aux) & link::aux_bits::block_in)
                                ? !fifo_to_game_.empty()
                                : takes_blocks && mode() == link::ctrl_bits::block_send;
    if (fifo_ready) bits |= link::status_bits::fifo_ready;
    return bits;
}

std::uint8_t ScriptedLinkHost::read(std::uint32_t reg) {
    ++register_reads;
    if (!present) return 0;
    switch (reg) {
    case link::data: return latched_;
    case link::status: return status();
    case link::peer: return takes_blocks && mode() != link::ctrl_bits::block_send ? link::peer_ready : 0;
    case link::fifo: {
        if (fifo_to_game_.empty()) return 0;
        const std::uint8_t byte = fifo_to_game_.front();
        fifo_to_game_.pop_front();
        return byte;
    }
    default: return 0;
    }
}

// The handshakes are level-triggered: a strobe held in a receive or send mode is
// answered once, and its release drops the acknowledge.
void ScriptedLinkHost::write(std::uint32_t reg, std::uint8_t value) {
    // The register is stored before the presence check, so written() reflects the game's writes
    // even with the host absent.
    registers_[(reg - link::data) / 4] = value;
    if (!present) return;
    if (reg == link::ctrl) {
        if (!(value & link::ctrl_bits::strobe)) {
            ack_ = false;
        } else if (!ack_ && mode() == link::ctrl_bits::byte_receive && !to_game_.empty()) {
            latched_ = to_game_.front();
            to_game_.pop_front();
            ack_ = true;
        } else if (!ack_ && mode() == link::ctrl_bits::byte_send) {
            sent_bytes.push_back(written(link::data));
            ack_ = true;
        }
    } else if (reg == link::status && mode() == link::ctrl_bits::block_send) {
        // A status write in block-send mode opens a new block; later FIFO bytes go to the last
        // block, and FIFO bytes written before any block are dropped.
        sent_blocks.emplace_back();
    } else if (reg == link::fifo && !sent_blocks.empty()) {
        sent_blocks.back().push_back(value);
    }
}

}  // namespace core_test
