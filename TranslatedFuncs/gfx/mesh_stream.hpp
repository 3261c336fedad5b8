#pragma once
// The byte-coded mesh stream of a stored model part and the display-list commands it
// compiles to.

#include <cstdint>

namespace game::mesh_stream {

struct Command {
    std::uint32_t w0;
    std::uint32_t w1;
};

// Reads one command at a time from the stream at `at`; `vertices` counts the vertices
// loaded so far in the whole model (it places the G_VTX sources in segment 2).
class Reader {
public:
    Reader(const std::uint8_t* rdram, std::uint32_t at, std::uint32_t vertices)
        : rdram_(rdram), at_(at), vertices_(vertices) {}

    // False at the end byte, and at a byte that is no command (bits 5-7 clear).
    bool next(Command& command);

    std::uint32_t vertices() const { return vertices_; }

private:
    std::uint8_t byte(std::uint32_t n) const;

    const std::uint8_t* rdram_;
    std::uint32_t at_;
    std::uint32_t vertices_;
};

}  // namespace game::mesh_stream
