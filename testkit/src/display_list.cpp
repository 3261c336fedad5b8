/*
 * DisplayListCapture sets a game display-list pointer to a buffer when it is constructed.
 * commands() later reads back the 8-byte commands between that buffer and wherever the pointer has
 * moved to. operator<< prints a command as two zero-padded hex words for test messages.
 */
#include "testkit/display_list.hpp"

#include <iomanip>

#include <gtest/gtest.h>

#include "vexo/memory.hpp"

namespace testkit {

namespace {
constexpr std::uint32_t command_size = 8;
constexpr std::uint32_t max_capture_size = 16u << 20;
}  // namespace

std::ostream& operator<<(std::ostream& out, const DisplayListCommand& command) {
    // The stream's format flags are saved and restored, so the hex and uppercase settings do not
    // carry over to later output.
    const auto flags = out.flags();
    out << std::hex << std::uppercase << std::setfill('0') << '{' << std::setw(8) << command.w0 << ", "
        << std::setw(8) << command.w1 << '}';
    out.flags(flags);
    return out;
}

DisplayListCapture::DisplayListCapture(std::uint8_t* rdram, std::uint32_t pointer_addr, std::uint32_t buffer_addr)
    : rdram_(rdram), pointer_addr_(pointer_addr), buffer_addr_(buffer_addr) {
    // The pointer starts at the buffer, so a list that nothing wrote to reads back as zero
    // commands.
    vexo::store_u32(rdram_, pointer_addr_, buffer_addr_);
}

std::vector<DisplayListCommand> DisplayListCapture::commands() const {
    const std::uint32_t end = vexo::load_u32(rdram_, pointer_addr_);
    const std::uint32_t size = end - buffer_addr_;
    // This rejects a pointer below the buffer, a partial command, or more than 16 MiB. For
    // example, a buffer at 0x1000 with the pointer at 0x1018 gives three commands.
    if (end < buffer_addr_ || size % command_size != 0 || size > max_capture_size) {
        ADD_FAILURE() << std::hex << "display-list pointer at 0x" << pointer_addr_ << " holds 0x" << end
                      << ", not a whole number of commands past the buffer at 0x" << buffer_addr_;
        // The failure is non-fatal, so the test goes on with an empty list.
        return {};
    }
    std::vector<DisplayListCommand> commands;
    for (std::uint32_t addr = buffer_addr_; addr != end; addr += command_size) {
        commands.push_back({vexo::load_u32(rdram_, addr), vexo::load_u32(rdram_, addr + 4)});
    }
    return commands;
}

}  // namespace testkit
