#pragma once
// Shared pieces of the audio library's tests: the fixture base, command comparison and
// printing, and small record helpers.

#include <cstdint>
#include <ostream>
#include <vector>

#include "commands.hpp"
#include "testkit/game_test.hpp"

namespace game::al {

inline bool operator==(const Command& a, const Command& b) { return a.w0 == b.w0 && a.w1 == b.w1; }

inline void PrintTo(const Command& command, std::ostream* os) {
    *os << std::hex << "(0x" << command.w0 << ", 0x" << command.w1 << ")" << std::dec;
}

}  // namespace game::al

namespace audio_test {

class AudioTest : public testkit::GameTest {
protected:
    std::vector<game::al::Command> commands(std::uint32_t start, std::uint32_t end) const;
    std::int32_t s32_at(std::uint32_t addr) const { return static_cast<std::int32_t>(u32_at(addr)); }
    std::int16_t s16_at(std::uint32_t addr) const { return static_cast<std::int16_t>(u16_at(addr)); }
};

}  // namespace audio_test
