#pragma once
// Applies a BPS patch to a cartridge image. The trailing checksums are not verified and the
// metadata is skipped; the declared target size bounds the output.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vexo::mods {

enum class BpsResult : std::uint32_t {
    Applied = 0,
    Malformed = 1,           // also a patch that does not fit the source
    SourceSizeMismatch = 2,  // the header names another source size than the image's
};

// `output` receives the patched image only when the result is Applied.
BpsResult apply_bps_patch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> patch,
                          std::vector<std::uint8_t>& output);

// The two copy actions: each reads its signed offset at `position`, moves the running offset by
// it and appends `length` bytes, never past `output_limit` bytes of output. False when the action
// does not fit.
bool bps_source_copy(std::span<const std::uint8_t> source, std::span<const std::uint8_t> patch, std::size_t& position,
                     std::vector<std::uint8_t>& output, std::uint64_t output_limit, std::uint64_t& source_offset,
                     std::uint64_t length);
bool bps_target_copy(std::span<const std::uint8_t> patch, std::size_t& position, std::vector<std::uint8_t>& output,
                     std::uint64_t output_limit, std::uint64_t& target_offset, std::uint64_t length);

}  // namespace vexo::mods
