/*
 * Applies a BPS1 patch to a source image. After the magic, three variable-length numbers give the
 * source size, the target size and the metadata length; actions then fill the target up to the 12
 * trailing checksum bytes. apply_bps_patch parses the header and loops run_action, which decodes
 * each action and either appends bytes from the source or the patch or calls one of the two copy
 * functions, each of which moves its own running offset by a signed relative number. Any failed
 * bounds check yields Malformed and leaves the caller's output untouched.
 */
#include "vexo/mods/bps_patch.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "vexo/rom.hpp"

namespace vexo::mods {

namespace {

constexpr std::array<std::uint8_t, 4> bps_magic{'B', 'P', 'S', '1'};
constexpr std::size_t checksums_size = 12;

enum ActionKind : std::uint64_t { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

// The format's variable-length number. A number that runs past the end of the patch or beyond
// 64 bits is malformed.
bool read_number(std::span<const std::uint8_t> patch, std::size_t& position, std::uint64_t& value) {
    value = 0;
    // Each byte adds its low seven bits times shift, and a byte without the end bit also adds
    // shift. This makes every encoding unique: bytes 0x00 0x80 give 0 + 128 + 0 = 128, one more
    // than the largest one-byte value, 127.
    std::uint64_t shift = 1;
    while (position < patch.size()) {
        const std::uint8_t byte = patch[position++];
        std::uint64_t part = 0;
        if (__builtin_mul_overflow(std::uint64_t{byte & 0x7Fu}, shift, &part)) return false;
        if (__builtin_add_overflow(value, part, &value)) return false;
        if (byte & 0x80) return true;
        if (__builtin_mul_overflow(shift, std::uint64_t{128}, &shift)) return false;
        if (__builtin_add_overflow(value, shift, &value)) return false;
    }
    return false;
}

// Moves `offset` by the signed number at `position`; false when it would leave 0 .. 2^64 - 1.
bool move_by_signed_number(std::span<const std::uint8_t> patch, std::size_t& position, std::uint64_t& offset) {
    std::uint64_t encoded = 0;
    if (!read_number(patch, position, encoded)) return false;
    // The low bit is the sign: encoded 5 moves back by 2, and encoded 4 moves forward by 2.
    const std::uint64_t distance = encoded >> 1;
    if (encoded & 1) {
        if (distance > offset) return false;
        offset -= distance;
        return true;
    }
    return !__builtin_add_overflow(offset, distance, &offset);
}

bool fits_output(const std::vector<std::uint8_t>& output, std::uint64_t output_limit, std::uint64_t length) {
    // Needs output.size() <= output_limit. That holds because every growth of the output is
    // checked here first, so the subtraction cannot wrap.
    return length <= output_limit - output.size();
}

bool append(std::vector<std::uint8_t>& output, std::span<const std::uint8_t> bytes, std::uint64_t offset,
            std::uint64_t length) {
    // Written as two comparisons so that offset + length is never computed before it is known to
    // fit.
    if (offset > bytes.size() || length > bytes.size() - offset) return false;
    output.insert(output.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                  bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
    return true;
}

bool run_action(std::span<const std::uint8_t> source, std::span<const std::uint8_t> patch, std::size_t& position,
                std::vector<std::uint8_t>& output, std::uint64_t output_limit, std::uint64_t& source_offset,
                std::uint64_t& target_offset) {
    std::uint64_t action = 0;
    if (!read_number(patch, position, action)) return false;
    // The low two bits pick the kind and the remaining bits store the length minus one: action 9
    // is a TargetRead of 3 bytes.
    const std::uint64_t length = (action >> 2) + 1;
    switch (action & 3) {
    case SourceRead:
        // SourceRead copies from the source at the same offset the output has reached.
        return fits_output(output, output_limit, length) && append(output, source, output.size(), length);
    case TargetRead:
        // A TargetRead's bytes follow the action number in the patch, so position skips past them.
        if (!fits_output(output, output_limit, length) || !append(output, patch, position, length)) return false;
        position += length;
        return true;
    case SourceCopy:
        return bps_source_copy(source, patch, position, output, output_limit, source_offset, length);
    default:
        return bps_target_copy(patch, position, output, output_limit, target_offset, length);
    }
}

}  // namespace

bool bps_source_copy(std::span<const std::uint8_t> source, std::span<const std::uint8_t> patch, std::size_t& position,
                     std::vector<std::uint8_t>& output, std::uint64_t output_limit, std::uint64_t& source_offset,
                     std::uint64_t length) {
    if (!move_by_signed_number(patch, position, source_offset)) return false;
    if (!fits_output(output, output_limit, length) || !append(output, source, source_offset, length)) return false;
    source_offset += length;
    return true;
}

bool bps_target_copy(std::span<const std::uint8_t> patch, std::size_t& position, std::vector<std::uint8_t>& output,
                     std::uint64_t output_limit, std::uint64_t& target_offset, std::uint64_t length) {
    if (!move_by_signed_number(patch, position, target_offset)) return false;
    // The copy source must already be written. This also makes distance at least 1, so the loop
    // below always advances.
    if (target_offset >= output.size() || !fits_output(output, output_limit, length)) return false;
    const std::size_t start = output.size();
    output.resize(start + length);
    // The copy runs byte by byte in effect: a source close to the end repeats bytes this action
    // writes. Pieces no longer than the distance never read a byte before it is written.
    std::uint8_t* bytes = output.data();
    // Example: output "AB", target_offset 1 and length 4 give distance 1, so four one-byte pieces
    // produce "ABBBBB".
    const std::uint64_t distance = start - target_offset;
    for (std::uint64_t done = 0; done < length;) {
        const std::uint64_t piece = std::min(distance, length - done);
        std::memcpy(bytes + start + done, bytes + target_offset + done, piece);
        done += piece;
    }
    target_offset += length;
    return true;
}

BpsResult apply_bps_patch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> patch,
                          std::vector<std::uint8_t>& output) {
    if (patch.size() < bps_magic.size() || !std::equal(bps_magic.begin(), bps_magic.end(), patch.begin())) {
        return BpsResult::Malformed;
    }
    std::size_t position = bps_magic.size();
    std::uint64_t source_size = 0;
    std::uint64_t target_size = 0;
    std::uint64_t metadata_size = 0;
    if (!read_number(patch, position, source_size) || !read_number(patch, position, target_size) ||
        !read_number(patch, position, metadata_size) || metadata_size >= patch.size() - position) {
        return BpsResult::Malformed;
    }
    position += metadata_size;
    if (source_size != source.size()) return BpsResult::SourceSizeMismatch;
    // Capping target_size at max_rom_size bounds the reserve below. The checksum size test keeps
    // actions_end from wrapping.
    if (target_size > max_rom_size || patch.size() < checksums_size) return BpsResult::Malformed;

    std::vector<std::uint8_t> target;
    target.reserve(target_size);
    std::uint64_t source_offset = 0;
    std::uint64_t target_offset = 0;
    const std::size_t actions_end = patch.size() - checksums_size;
    while (position < actions_end) {
        // target_size serves as output_limit, so no action can grow the result past the declared
        // size.
        if (!run_action(source, patch, position, target, target_size, source_offset, target_offset)) {
            return BpsResult::Malformed;
        }
    }
    // A TargetRead may read into the checksum bytes and end past actions_end, which also counts as
    // malformed.
    if (position != actions_end) return BpsResult::Malformed;
    output = std::move(target);
    return BpsResult::Applied;
}

}  // namespace vexo::mods
