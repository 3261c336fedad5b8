#pragma once
// Capturing the display-list commands game code appends at a display-list pointer.

#include <cstdint>
#include <ostream>
#include <vector>

namespace testkit {

struct DisplayListCommand {
    std::uint32_t w0 = 0;
    std::uint32_t w1 = 0;
    bool operator==(const DisplayListCommand&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DisplayListCommand& command);

class DisplayListCapture {
public:
    // Points the variable at `pointer_addr` to the buffer at `buffer_addr`.
    DisplayListCapture(std::uint8_t* rdram, std::uint32_t pointer_addr, std::uint32_t buffer_addr);

    // The commands from the buffer start up to the pointer's current value. A pointer
    // that moved backwards, by a part of a command, or implausibly far fails the test
    // and gives no commands.
    std::vector<DisplayListCommand> commands() const;

private:
    std::uint8_t* rdram_;
    std::uint32_t pointer_addr_;
    std::uint32_t buffer_addr_;
};

}  // namespace testkit
