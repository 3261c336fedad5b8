#pragma once
// Fixture for the event handler tests: a handler is reached the way the game reaches it,
// through the dispatcher and an event table row naming its game address.

#include <cstdint>
#include <vector>

#include "../event_table.hpp"
#include "../math/game_math.hpp"
#include "../world_records.hpp"
#include "object_fixture.hpp"

namespace object_test {

// The argument words a fake received: a0-a3, then the stack words from sp+0x10.
inline std::vector<std::uint32_t> call_words(std::uint8_t* rdram, MipsContext* ctx, unsigned count) {
    std::vector<std::uint32_t> words;
    for (unsigned i = 0; i < count; ++i)
        words.push_back(i < 4 ? vexo::arg_u32(ctx, i) : vexo::stack_arg_u32(rdram, ctx, i - 4));
    return words;
}

class EventTest : public ObjectTest {
protected:
    static constexpr std::uint32_t event = 20;

    void SetUp() override {
        ObjectTest::SetUp();
        put_u32(game::world::record + game::world::play_state, game::world::state_play);
    }

    struct Point {
        float x, y, z;
    };

    // Sends one event whose handler is the game function at `handler`.
    void send(std::uint32_t handler, std::uint32_t receiver, std::uint32_t parameter, Point p, std::uint32_t pair1,
              std::uint32_t pair2) {
        namespace et = game::event_table;
        using game::math::bits;
        put_u32(et::entry(event) + et::handler, handler);
        put_u32(et::entry(event) + et::flags, 0);
        call(game::evt_dispatch, {receiver, parameter, event, -1, bits(p.x), bits(p.y), bits(p.z), pair1, pair2});
    }
};

}  // namespace object_test
