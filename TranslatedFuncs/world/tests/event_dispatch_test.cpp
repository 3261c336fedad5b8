// Event dispatch against a recording handler: who receives an event, in which order, and
// with which words.

#include <vector>

#include "../event_table.hpp"
#include "../large_records.hpp"
#include "../world_records.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace et = game::event_table;
namespace w = game::world;

// Game address written into event 12's row; fake_at puts the recording handler there.
constexpr std::uint32_t handler_addr = 0x00255000;
constexpr std::uint32_t event = 12;
constexpr std::uint32_t parameter = 0x80401111;
constexpr std::uint32_t array_base = 0x80600000;

// One handler call: a0-a2, then a3 and four stack words as the five event words.
struct Received {
    std::uint32_t target, parameter, event;
    std::uint32_t words[5];
};

class EventDispatchTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        put_u32(w::record + w::play_state, w::state_play);
        put_u32(et::entry(event) + et::handler, handler_addr);
        fake_at(handler_addr, [this](std::uint8_t* r, MipsContext* c) {
            Received got{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), {vexo::arg_u32(c, 3)}};
            for (unsigned i = 0; i < 4; ++i) got.words[i + 1] = vexo::stack_arg_u32(r, c, i);
            received.push_back(got);
            // Returns 77 so that the send functions' return values can be checked.
            vexo::return_s32(c, 77);
        });
        // A four-object array; its index 2 is used as a sender below.
        put_u32(w::record + w::object_array, array_base);
        put_u32(w::record + w::object_count, 4);
        // Three large records, which broadcasts visit after the array or the list.
        for (std::uint32_t i = 0; i < 3; ++i) larges.push_back(large_record(i));
    }
    void set_flags(std::uint32_t flags) { put_u32(et::entry(event) + et::flags, flags); }
    std::uint32_t array_object(std::uint32_t i) const { return array_base + game::object::size * i; }

    // The -1 in the fourth slot is not passed on: the handler sees 1 to 5, starting in a3.
    void dispatch(std::uint32_t obj) { call(game::evt_dispatch, {obj, parameter, event, -1, 1, 2, 3, 4, 5}); }
    std::vector<std::uint32_t> targets() const {
        std::vector<std::uint32_t> t;
        for (const Received& r : received) t.push_back(r.target);
        return t;
    }

    std::vector<Received> received;
    std::vector<std::uint32_t> larges;
};

TEST_F(EventDispatchTest, SingleEventReachesItsTargetWithTheHandlerLayout) {
    set_flags(0);
    dispatch(0x80407777);
    ASSERT_EQ(received.size(), 1u);
    const Received& r = received[0];
    EXPECT_EQ(r.target, 0x80407777u);
    EXPECT_EQ(r.parameter, parameter);
    EXPECT_EQ(r.event, event);
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(r.words[i], i + 1);
}

TEST_F(EventDispatchTest, ArrayBroadcastVisitsTheArrayInOrderWithoutTheSenderThenTheLargeRecords) {
    set_flags(et::broadcast | et::to_array);
    // Index 2 sends, so the walk skips it, keeps array order, then visits every large record.
    dispatch(array_object(2));
    const std::vector<std::uint32_t> expected = {array_object(0), array_object(1), array_object(3),
                                                 larges[0],       larges[1],       larges[2]};
    EXPECT_EQ(targets(), expected);
}

TEST_F(EventDispatchTest, ListBroadcastLeavesOutTheLargeRecordWhoseOwnObjectSent) {
    set_flags(et::broadcast);
    put_u32(w::record + w::active_count, 2);
    put_u32(w::record + w::active_list, 0x80401000);
    put_u32(w::record + w::active_list + 4, 0x80402000);
    // The sender is the companion object of larges[1], so that record is left out.
    dispatch(larges[1] + game::bigrec::companion);
    const std::vector<std::uint32_t> expected = {0x80401000, 0x80402000, larges[0], larges[2]};
    EXPECT_EQ(targets(), expected);

    received.clear();
    // skip_list drops the active list, and larges[0] itself sends and is left out.
    set_flags(et::broadcast | et::skip_list);
    dispatch(larges[0]);
    EXPECT_EQ(targets(), (std::vector<std::uint32_t>{larges[1], larges[2]}));
}

TEST_F(EventDispatchTest, OutsidePlayModeOnlyAnyStateEventsArrive) {
    // Under the blocking state, neither single nor broadcast rows deliver; only an any_state row
    // gets through.
    put_u32(w::record + w::play_state, w::state_blocking);
    for (std::uint32_t flags : {0u, et::broadcast | et::to_array, et::broadcast}) {
        set_flags(flags);
        dispatch(0x80407777);
    }
    EXPECT_TRUE(received.empty());
    set_flags(et::any_state);
    dispatch(0x80407777);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(EventDispatchTest, AHandlerClearingItsRowStopsTheRestOfTheWalk) {
    set_flags(et::broadcast | et::skip_list);
    // The handler zeroes its own row, and the walk ends after the first target, larges[0].
    fake_at(handler_addr, [this](std::uint8_t* r, MipsContext* c) {
        received.push_back({vexo::arg_u32(c, 0)});
        vexo::store_u32(r, et::entry(event) + et::handler, 0);
    });
    dispatch(0);
    EXPECT_EQ(targets(), (std::vector<std::uint32_t>{larges[0]}));
}

TEST_F(EventDispatchTest, SendOneIgnoresBroadcastFlagsAndPlayState) {
    put_u32(w::record + w::play_state, w::state_blocking);
    set_flags(et::broadcast | et::to_array);
    call(game::evt_send_one, {0x80407777, parameter, event, 1, 2, 3, 4, 5});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, 0x80407777u);
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(received[0].words[i], i + 1);
    EXPECT_EQ(v0(), 77u);
    put_u32(et::entry(event) + et::handler, 0);
    // With the row cleared, this send returns 0 and calls nothing.
    call(game::evt_send_one_b, {0x80407777, parameter, event, 1, 2, 3, 4, 5});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(received.size(), 1u);
}

}  // namespace
}  // namespace object_test
