#pragma once
// How far a track set reaches into its stream: the components' fields walked from the
// headers the stream holds, so that a set can be checked against the chunk that stores
// it before the component decoders read it.

#include <cstdint>

namespace game::anim {

// A track set as the decoders read it: `tracks` tracks of `components` components, each
// of `frames` frames (none when negative) in stream `mode`, with min and max as 32-bit
// patterns when `raw_range` is set and as 6-bit fractions otherwise.
struct SetCoding {
    std::uint32_t tracks;
    std::uint32_t components;
    std::uint32_t mode;
    bool raw_range;
    std::int32_t frames;
};

// Whether every bit the decoders read for `set` lies within the `bytes` bytes of the
// stream at `stream`. The stream's own header fields are read only inside it. A mode
// without a decoder reads nothing past its tracks' ignored fields.
bool set_fits_stream(const std::uint8_t* rdram, std::uint32_t stream, std::uint32_t bytes, const SetCoding& set);

}  // namespace game::anim
