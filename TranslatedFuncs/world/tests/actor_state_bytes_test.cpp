// The state-byte accessors of an actor brain.

#include <cstdint>

#include "../brain_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

namespace br = game::brain;

constexpr std::uint32_t brain = 0x80300000;

class ActorStateBytesTest : public testkit::GameTest {};

TEST_F(ActorStateBytesTest, CurrentStateIsTheByteTheIndexNames) {
    const std::uint8_t bytes[] = {7, 0xF6, 12, 2};  // the last byte is the index
    for (std::uint32_t i = 0; i < 4; ++i) put_u8(brain + br::state_bytes + i, bytes[i]);
    call(game::actor_get_b187, {0, brain});
    EXPECT_EQ(v0(), 2u);
    call(game::actor_helper_a, {0, brain});
    EXPECT_EQ(v0(), 12u);
    call(game::actor_get_b184_at, {0, brain, 1});
    EXPECT_EQ(v0(), 0xFFFFFFF6u);  // signed
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.gpr[5]), brain + 1);  // a1 left advanced
    put_u8(brain + br::state_index, 0xFF);  // index -1 reads the byte before the first
    put_u8(brain + br::state_bytes - 1, 9);
    call(game::actor_helper_a, {0, brain});
    EXPECT_EQ(v0(), 9u);
}

}  // namespace
