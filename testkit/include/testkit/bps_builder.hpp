#pragma once
// Builds BPS patches action by action, including malformed ones: the header numbers are
// whatever the test gives, and raw bytes can go anywhere.

#include <cstdint>
#include <span>
#include <vector>

namespace testkit {

class BpsBuilder {
public:
    BpsBuilder(std::uint64_t source_size, std::uint64_t target_size, std::span<const std::uint8_t> metadata = {});

    BpsBuilder& source_read(std::uint64_t length);
    BpsBuilder& target_read(std::span<const std::uint8_t> bytes);
    BpsBuilder& source_copy(std::int64_t distance, std::uint64_t length);
    BpsBuilder& target_copy(std::int64_t distance, std::uint64_t length);
    BpsBuilder& raw(std::span<const std::uint8_t> bytes);

    // The patch with its three checksum words (left zero: the reader does not check them).
    std::vector<std::uint8_t> finish() const;
    // The bytes so far, without the checksum words.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    void number(std::uint64_t value);
    void action(std::uint64_t kind, std::uint64_t length);

    std::vector<std::uint8_t> bytes_;
};

// The format's variable-length encoding of one number.
std::vector<std::uint8_t> bps_number(std::uint64_t value);

}  // namespace testkit
