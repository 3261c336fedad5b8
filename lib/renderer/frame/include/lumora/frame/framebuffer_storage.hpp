#pragma once
// The RDRAM bytes of framebuffers as they were when a workload was handed over, so that the
// workload thread uploads what the game saw then rather than what RDRAM holds later.

#include <cstdint>
#include <vector>

namespace Lumora {

class RDRAMView;

struct StoredFramebuffer {
    std::uint32_t pairIndex = 0;
    std::uint32_t address = 0;  // RDRAM address of the first stored byte
    std::uint32_t offset = 0;   // into the storage's bytes
    std::uint32_t length = 0;
};

class FramebufferStorage {
public:
    // Appends a copy of RDRAM [address, address + length) as RDRAM stores it. Only the part
    // inside the view is kept: a framebuffer address from a display list cannot make the
    // storage allocate bytes that RDRAM does not have. The record's length says how many.
    void store(std::uint32_t pairIndex, std::uint32_t address, const RDRAMView& rdram, std::uint32_t length);
    // The latest record of the address saved by this pair or an earlier one; null when none.
    const StoredFramebuffer* find(std::uint32_t pairIndex, std::uint32_t address) const;
    const std::uint8_t* bytes(const StoredFramebuffer& record) const { return bytes_.data() + record.offset; }
    // Forgets every record; the byte buffer keeps its allocation.
    void reset();

    std::uint32_t size() const { return size_; }
    std::size_t capacity() const { return bytes_.size(); }
    const std::vector<StoredFramebuffer>& records() const { return records_; }

private:
    std::uint32_t size_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::vector<StoredFramebuffer> records_;
};

}  // namespace Lumora
