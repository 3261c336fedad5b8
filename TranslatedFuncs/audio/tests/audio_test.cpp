/*
 * Reads a run of commands out of the game's memory.
 */
#include "audio_test.hpp"

#include "synth_fixture.hpp"

namespace audio_test {

std::vector<game::al::Command> AudioTest::commands(std::uint32_t start, std::uint32_t end) const {
    return read_commands(rdram, start, end);
}

}  // namespace audio_test
