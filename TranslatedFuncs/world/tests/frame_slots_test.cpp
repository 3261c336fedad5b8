// The frame counter scaled by the frame step, and matrix slots taken from the frame's pool.

#include <cstdint>

#include "../frame_slot_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// Word scene_advance_counter multiplies into the counter's rate; a step of 0 leaves only the base.
constexpr std::uint32_t frame_step = 0x80104E6C;

class FrameSlotsTest : public testkit::GameTest {};

// The expected value traces as base + rate × step × 64: with base -100, rate 3 and step 1 this is
// -100 + 192 = 92. The call returns it, stores it in the value field and copies the rate into
// last_rate.
TEST_F(FrameSlotsTest, CounterValueIsBasePlusRateTimesStepsTimes64) {
    namespace fc = game::frame_counter;
    constexpr std::uint32_t counter = 0x80300000;
    put_u32(counter + fc::base, static_cast<std::uint32_t>(-100));
    put_u32(counter + fc::rate, 3);
    put_u32(frame_step, 1);
    call(game::scene_advance_counter, {counter});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -100 + 3 * 64);
    EXPECT_EQ(u32_at(counter + fc::value), v0());
    EXPECT_EQ(u32_at(counter + fc::last_rate), 3u);

    // With the step at 0 the rate term vanishes, so the same counter yields its base, -100.
    put_u32(frame_step, 0);
    call(game::scene_advance_counter, {counter});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -100);
}

// The pool is a free-slot count plus a pointer to the next slot, and each slot is 64 bytes: taking
// 2 slots moves next_slot by 128.
TEST_F(FrameSlotsTest, MatrixSlotsAreTakenWhileEnoughAreFree) {
    namespace mp = game::matrix_pool;
    constexpr std::uint32_t pool = 0x8013DD98;
    constexpr std::uint32_t slots = 0x80310000;
    put_u32(pool + mp::free_slots, 3);
    put_u32(pool + mp::next_slot, slots);

    call(game::gfx_mtx_take, {pool, 2});
    EXPECT_EQ(v0(), slots);
    // A request larger than the free count returns 0 and leaves both the count and the pointer
    // where they were.
    call(game::gfx_mtx_take, {pool, 2});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(pool + mp::free_slots), 1u);
    EXPECT_EQ(u32_at(pool + mp::next_slot), slots + 128);

    call(game::gfx_mtx_take, {pool, 1});  // exactly the free count
    EXPECT_EQ(v0(), slots + 128);
    EXPECT_EQ(u32_at(pool + mp::free_slots), 0u);
    // Once the count is 0 any further request fails, and next_slot stays one 64-byte slot past the
    // last one handed out.
    call(game::gfx_mtx_take, {pool, 1});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(pool + mp::next_slot), slots + 192);
}

}  // namespace
