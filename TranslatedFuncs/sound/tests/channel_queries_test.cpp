// Walks over the channel table (find, test, stop, move) and the request-list routines
// that act on nodes by their channel fields.

#include <set>

#include <gtest/gtest.h>

#include "../../audio/sound_player_records.hpp"
#include "request_list_links.hpp"
#include "sound_fixture.hpp"

namespace sound_test {
namespace {

namespace al = game::al;

// Channels 0 .. 3 playing and a start waiting in the last slot:
//   0: id 300, owner 1, number 1, single instance
//   1: id 300, owner 2, number 2, owner stop
//   2: id 400, owner 1, number 1, owner stop and single instance
//   3: id 300, owner 4, number 1, single instance
//  16: id 300, owner 1, owner stop (waiting)
class ChannelQueryTest : public ChannelTest {
protected:
    // Channels 0 to 3 go through start_playing in slot order, so each start lands in the slot its
    // index names; slot 16 is written field by field instead, with only its busy word, sound id,
    // owner and flags set.
    void SetUp() override {
        ChannelTest::SetUp();
        add(0, 300, 1, 1, 0x040);
        add(1, 300, 2, 2, 0x100);
        add(2, 400, 1, 1, 0x140);
        add(3, 300, 4, 1, 0x040);
        const std::uint32_t waiting = channel(16);
        put_u32(waiting + ch::busy, 99);
        put_u32(waiting + ch::sound_id, 300);
        put_u32(waiting + ch::owner, 1);
        put_u32(waiting + ch::flags, 0x100);
        advance_frame();
    }

    // The manager's current owner is written before the start so that the channel takes it as its
    // owner. The ASSERT pins the slot start_playing picks to i, and it returns only from this
    // helper, not from SetUp.
    void add(std::uint32_t i, std::int16_t id, std::int32_t owner, std::int16_t number, std::uint32_t flags) {
        put_u32(m + mgr::current_owner, word(owner));
        ASSERT_EQ(start_playing(layer(i, number, 10, static_cast<std::uint16_t>(flags)), id), channel(i));
    }

    // All 17 records are checked, the waiting slot included; a record counts as stopped when its
    // stop request word is 1.
    std::set<std::uint32_t> stopped() const {
        std::set<std::uint32_t> out;
        for (std::uint32_t i = 0; i < 17; ++i) {
            if (s32_at(channel(i) + ch::stop_request) == 1) out.insert(i);
        }
        return out;
    }

    std::size_t stop_events() const {
        std::size_t n = 0;
        for (std::int16_t kind : queued_kinds()) n += kind == al::AL_SNDP_STOP_EVT;
        return n;
    }
};

// walk is called as walk(table, a1, a2); pending is written to the manager's pending channel
// before the call, with -1 meaning no slot; stopped is the exact set of records expected to stop.
struct StopWalkCase {
    const char* name;
    MipsFunction walk;
    std::uint32_t a1;
    std::uint32_t a2;
    std::int16_t pending;
    std::set<std::uint32_t> stopped;
};

class StopWalkTest : public ChannelQueryTest, public ::testing::WithParamInterface<StopWalkCase> {};

// The waiting slot 16 is left out of the play handle check; every other stopped record must have
// its handle reset to -1.
TEST_P(StopWalkTest, StopsExactlyTheMatchingRecords) {
    const StopWalkCase& c = GetParam();
    put_u16(m + mgr::pending_channel, static_cast<std::uint16_t>(c.pending));
    call(c.walk, {table, c.a1, c.a2});
    EXPECT_EQ(stopped(), c.stopped);
    for (std::uint32_t i : c.stopped) {
        if (i != 16) {
            EXPECT_EQ(s32_at(channel(i) + ch::play_handle), -1) << i;
        }
    }
}

// Worked cases: an id of 0xFFFFFFFF matches no channel, so all four playing channels stop but the
// waiting slot does not. A pending channel of 1 drops channel 1 from the id-300 set. A mode of 0
// stops only owner-1 records with the 0x100 flag, so channel 0 is spared. A mode whose low half is
// 0xFFFF acts like any flags.
INSTANTIATE_TEST_SUITE_P(
    Cases, StopWalkTest,
    ::testing::Values(
        StopWalkCase{"AllExceptNone", game::snd_chan_stop_all_except, 0xFFFFFFFF, 0, -1, {0, 1, 2, 3}},
        StopWalkCase{"AllExcept300", game::snd_chan_stop_all_except, 300, 0, -1, {2}},
        StopWalkCase{"Id300", game::snd_chan_stop_id, 300, 0, -1, {0, 1, 3, 16}},
        StopWalkCase{"Id300SkipsPending", game::snd_chan_stop_id, 300, 0, 1, {0, 3, 16}},
        StopWalkCase{"OwnerAnyFlags", game::snd_chan_stop_owner, 1, 0xFFFFFFFF, -1, {0, 2, 16}},
        StopWalkCase{"OwnerModeLowHalfMinusOne", game::snd_chan_stop_owner, 1, 0x0001FFFF, -1, {0, 2, 16}},
        StopWalkCase{"OwnerMarkedOnly", game::snd_chan_stop_owner, 1, 0, -1, {2, 16}},
        StopWalkCase{"Flags", game::snd_chan_stop_flags, 0x100, 0, -1, {1, 2, 16}},
        StopWalkCase{"NoFlags", game::snd_chan_stop_flags, 0, 0, -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelQueryTest, StoppingTheWaitingStartLeavesOtherChannelsSoundsAlone) {
    // The waiting slot has no entry in the manager's sound-id array; the halfword after
    // the array (the allocation count) must not be taken for its sound.
    put_u16(m + mgr::allocation_count, static_cast<std::uint16_t>(channel_sound(1)));
    // Two records stop here, but only one stop event may be queued.
    call(game::snd_chan_stop_owner, {table, 1, 0});
    EXPECT_EQ(stopped(), (std::set<std::uint32_t>{2, 16}));
    EXPECT_EQ(stop_events(), 1u);
    EXPECT_EQ(s32_at(channel(16) + ch::play_handle), -1);
}

// Channels 0 and 3 both match id 300 and number 1, and only channel 0 stops. The second call
// returns -1 because channel 1 lacks the single instance flag.
TEST_F(ChannelQueryTest, StopInstanceStopsOnlyTheLowestMatch) {
    call(game::snd_chan_stop_instance, {table, 300, 1});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(stopped(), (std::set<std::uint32_t>{0}));
    call(game::snd_chan_stop_instance, {table, 300, 2});  // channel 1 is no single instance
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
}

// snd_chan_id_busy misses id 500 in slot 16, while snd_chan_id_busy_any finds it. Setting the
// pending channel hides that slot from find and id_busy: channel 1 for the id-300 search and
// channel 2 for id 400.
TEST_F(ChannelQueryTest, FindingWalksSeeTheWaitingSlotOnlyWhenTheyWalkSeventeen) {
    put_u32(channel(16) + ch::sound_id, 500);
    call(game::snd_chan_id_busy, {table, 500});
    EXPECT_EQ(v0(), 0u);
    call(game::snd_chan_id_busy_any, {table, 500});
    EXPECT_EQ(v0(), 1u);
    call(game::snd_chan_id_busy, {table, 400});
    EXPECT_EQ(v0(), 1u);
    call(game::snd_chan_find, {table, 300, 2});
    EXPECT_EQ(v0(), 1u);
    call(game::snd_chan_find, {table, 300, 9});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
    put_u16(m + mgr::pending_channel, 1);
    call(game::snd_chan_find, {table, 300, 2});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
    put_u16(m + mgr::pending_channel, 2);
    call(game::snd_chan_id_busy, {table, 400});
    EXPECT_EQ(v0(), 0u);
}

// Id 300 with owner 4 matches channel 3, which is also the pending channel, and the free slot 9.
// Both get the new position and a cleared position source, and the call returns 1. With no match
// it returns 0.
TEST_F(ChannelQueryTest, MoveOwnerMovesEveryMatchBusyOrNot) {
    const std::uint32_t stale = channel(9);  // free, with a stale id and owner
    put_u32(stale + ch::sound_id, 300);
    put_u32(stale + ch::owner, 4);
    put_u32(channel(3) + ch::position_source, 0x80700000);
    put_u16(m + mgr::pending_channel, 3);
    const std::uint32_t to = 0x80700100;
    put_vec3(to, 5.0f, 6.0f, 7.0f);
    call(game::snd_chan_move_owner, {table, 300, 4, to});
    EXPECT_EQ(v0(), 1u);
    for (std::uint32_t c : {channel(3), stale}) {
        EXPECT_EQ(f32_at(c + ch::position), 5.0f);
        EXPECT_EQ(f32_at(c + ch::position + 8), 7.0f);
        EXPECT_EQ(u32_at(c + ch::position_source), 0u);
    }
    EXPECT_EQ(f32_at(channel(0) + ch::position), 0.0f);
    call(game::snd_chan_move_owner, {table, 300, 99, to});
    EXPECT_EQ(v0(), 0u);
}

// The request list is circular with sentinels: the word at +4 of a node or sentinel is the next
// link, so walk ends back at its sentinel. fill_active inserts before the active end, so the nodes
// keep the given order.
class RequestLinkTest : public ChannelTest {
protected:
    // Active nodes with the given flags and sound ids, in that order.
    std::vector<std::uint32_t> fill_active(const std::vector<std::pair<std::uint32_t, std::int32_t>>& nodes) {
        std::vector<std::uint32_t> out;
        for (const auto& [flags, id] : nodes) {
            const std::uint32_t n = game::snd_request_list::take_free(rdram, request_list);
            put_u32(n + game::snd_request_list::node::channel + ch::flags, flags);
            put_u32(n + game::snd_request_list::node::channel + ch::sound_id, word(id));
            game::snd_request_list::insert_before(rdram, game::snd_request_list::active_end(request_list), n);
            out.push_back(n);
        }
        return out;
    }
    std::vector<std::uint32_t> walk(std::uint32_t sentinel) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t n = u32_at(sentinel + 4); n != sentinel; n = u32_at(n + 4)) out.push_back(n);
        return out;
    }
    std::vector<std::uint32_t> free_tail(std::size_t count) const {
        const std::vector<std::uint32_t> all = walk(request_list + game::snd_request_list::free_nodes);
        return {all.end() - static_cast<std::ptrdiff_t>(count), all.end()};
    }
};

// A mask of 0 moves nothing. Mask 0x200 matches any node sharing that bit, so 0x201 goes as well.
// The two nodes move to the free list's tail in their active order.
TEST_F(RequestLinkTest, DropFlagsMovesMatchesToTheFreeTailInOrder) {
    const auto n = fill_active({{0x200, 1}, {0x001, 2}, {0x201, 3}});
    call(game::snd_reqlist_drop_flags, {request_list, 0});
    EXPECT_EQ(walk(request_list + game::snd_request_list::active), n);
    call(game::snd_reqlist_drop_flags, {request_list, 0x200});
    EXPECT_EQ(walk(request_list + game::snd_request_list::active), (std::vector<std::uint32_t>{n[1]}));
    EXPECT_EQ(free_tail(2), (std::vector<std::uint32_t>{n[0], n[2]}));
}

TEST_F(RequestLinkTest, HasIdLooksAtActiveNodesOnly) {
    fill_active({{0, 700}, {0, 701}});
    call(game::snd_reqlist_has_id, {request_list, 701});
    EXPECT_EQ(v0(), 1u);
    call(game::snd_reqlist_has_id, {request_list, 702});
    EXPECT_EQ(v0(), 0u);
}

// The node is unlinked from the active list first. Inserting it before the circular free sentinel
// puts it at the free list's end.
TEST_F(RequestLinkTest, InsertBeforeTheFreeSentinelAppends) {
    const auto n = fill_active({{0, 1}});
    game::snd_request_list::unlink(rdram, n[0]);
    call(game::snd_reqlist_insert_before, {request_list + game::snd_request_list::free_nodes, n[0]});
    EXPECT_EQ(free_tail(1), n);
    EXPECT_TRUE(walk(request_list + game::snd_request_list::active).empty());
}

}  // namespace
}  // namespace sound_test
