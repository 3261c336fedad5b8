#include "stream_extent.hpp"

#include <algorithm>

#include "bit_fields.hpp"

namespace game::anim {

namespace {

constexpr std::uint64_t ignored_field_bits = 31;
constexpr std::uint32_t header_field_bits = 6;  // key count and sample width
constexpr std::uint64_t raw_range_bits = 2 * 32;
constexpr std::uint64_t fraction_range_bits = 2 * 6;
constexpr std::uint64_t key_duration_bits = 6;

// A bit position in the stream, from its first bit; it never moves past the stream's end.
class StreamWalk {
public:
    StreamWalk(const std::uint8_t* rdram, std::uint32_t stream, std::uint32_t bytes)
        : rdram_(rdram), start_(cursor_of(stream)), limit_(8 * std::uint64_t{bytes}) {}

    bool holds(std::uint64_t bits) const { return bits <= limit_ - position_; }

    bool skip(std::uint64_t bits) {
        if (!holds(bits)) return false;
        position_ += bits;
        return true;
    }

    // Reads a header field into `value`; false when it lies past the end.
    bool field(std::uint32_t& value) {
        if (!holds(header_field_bits)) return false;
        value = peek_field(rdram_, start_ + static_cast<std::uint32_t>(position_), header_field_bits);
        position_ += header_field_bits;
        return true;
    }

private:
    const std::uint8_t* rdram_;
    std::uint32_t start_;
    std::uint64_t limit_;
    std::uint64_t position_ = 0;
};

// One component after its ignored field, as its decoder reads it.
bool component_fits(StreamWalk& walk, const SetCoding& set) {
    const std::uint64_t frames = static_cast<std::uint64_t>(std::max(set.frames, 0));
    const std::uint64_t range_bits = set.raw_range ? raw_range_bits : fraction_range_bits;
    std::uint32_t keys = 0, width = 0;
    switch (set.mode) {
        case 2: return walk.skip(32 * frames);
        case 1: return walk.skip(range_bits) && walk.field(width) && walk.skip(width * frames);
        case 0: {
            if (!walk.field(keys) || !walk.skip(range_bits) || !walk.field(width)) return false;
            // Key 0 is decoded even when the count is 0; the cursor then skips the counted keys.
            const std::uint64_t key_bits = key_duration_bits + 4 * std::uint64_t{width};
            return walk.holds(std::max(keys, 1u) * key_bits) && walk.skip(keys * key_bits);
        }
        default: return true;
    }
}

}  // namespace

bool set_fits_stream(const std::uint8_t* rdram, std::uint32_t stream, std::uint32_t bytes, const SetCoding& set) {
    // Every component takes its ignored field at least: a track count beyond what the
    // stream can hold fails before any component is walked.
    const std::uint64_t components = std::uint64_t{set.tracks} * set.components;
    if (components > 8 * std::uint64_t{bytes} / ignored_field_bits) return false;
    StreamWalk walk(rdram, stream, bytes);
    for (std::uint64_t c = 0; c < components; ++c) {
        if (!walk.skip(ignored_field_bits) || !component_fits(walk, set)) return false;
    }
    return true;
}

}  // namespace game::anim
