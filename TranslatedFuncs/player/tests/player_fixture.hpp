#pragma once
// Fixture for the player tests: one player record linked as the player list, its selection
// record, controller record, type record and computer-player record, and fakes that write
// down every call by name and answer what a test sets.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace player_test {

using Args = std::vector<std::uint32_t>;

class PlayerTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t record = 0x80500000;
    static constexpr std::uint32_t second_record = record + 0x15F8;
    static constexpr std::uint32_t type = 0x80480000;
    static constexpr std::uint32_t sel = 0x80165C60;  // player 1's selection record
    static constexpr std::uint32_t pad = 0x80131ED0;  // player 1's controller record
    static constexpr std::uint32_t ai = 0x80560000;
    static constexpr std::uint32_t view = 0x80570000;

    void SetUp() override;
    // Links the record as the only player and gives it its records and a living value.
    void place_record();

    // Replaces `function` by a fake that logs `name` with a0..a(registers-1) and `stack`
    // stack words, then answers answers[name] in v0 and float_answers[name] in f0.
    void stub(const std::string& name, MipsFunction function, unsigned registers = 4, unsigned stack = 0);
    // The same, running `effect` after the logging.
    void stub_with(const std::string& name, MipsFunction function, std::function<void()> effect, unsigned registers = 4,
                   unsigned stack = 0);

    // The callees of player_update and its movement step that every update test needs.
    void stub_update_callees();
    // The callees of the frame driver's whole road (ring, zoom, sound, platform and speed
    // bookkeeping) that the tests running players for many frames do not look at.
    void stub_road_callees();

    std::size_t count(const std::string& name) const;
    const Args& last(const std::string& name);

    std::vector<std::string> calls;
    std::map<std::string, std::vector<Args>> args;
    std::map<std::string, std::uint32_t> answers;
    std::map<std::string, float> float_answers;
    // Scene record answered by obj_rec136 for each floor triangle of the record.
    std::map<std::uint32_t, std::uint32_t> areas;
};

}  // namespace player_test
