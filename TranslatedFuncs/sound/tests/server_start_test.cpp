// The play path on the real channel table and sound player: layers reach the player in
// order, delayed layers wait in the request list, and stops reach both.

#include <algorithm>
#include <bit>

#include "../../audio/sound_player_records.hpp"
#include "sound_fixture.hpp"

namespace sound_test {
namespace {

constexpr std::uint32_t duck_factor = 0x800F9678;
constexpr std::uint32_t duck_disabled = 0x80124ECD;

class ServerStartTest : public ChannelTest {
protected:
    // Every start here uses a listener at the origin with range 1000, and the range test is faked
    // to return 0.
    void SetUp() override {
        ChannelTest::SetUp();
        place_listener(0.0f, 0.0f, 0.0f, 1000.0f);
        // The object code's range test that halves the gain of a new channel.
        fake(game::float_helper_1257, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    }

    // The position and source arguments are all zero.
    std::int32_t play(std::int32_t id, std::int32_t owner = -1) {
        call(game::snd_server_main, {m, id, 0, 0, 0, 0, owner});
        return static_cast<std::int32_t>(v0());
    }

    void update_request_list() { call(game::snd_reqlist_update, {request_list}); }

    // The active nodes' channel records, first to last.
    std::vector<std::uint32_t> waiting() const {
        // The active list is circular, with its sentinel inside the request list. The word at +4
        // links each node to the next, and a node's channel record begins 8 bytes in. An empty
        // list links the sentinel to itself.
        std::vector<std::uint32_t> records;
        const std::uint32_t sentinel = request_list + game::snd_request_list::active;
        for (std::uint32_t n = u32_at(sentinel + 4); n != sentinel; n = u32_at(n + 4)) records.push_back(n + 8);
        return records;
    }

    // Logs the sound player calls of a start; the player has sound states to give.
    void log_player() {
        // allocate returns 3 as the sound slot and state returns 0; the other fakes return 0 and
        // only log.
        log_calls(game::alSndpAllocate, "allocate", 2, 3);
        log_calls(game::alSndpSetPriority, "priority", 3);
        log_calls(game::alSndpSetSound, "select", 2);
        log_calls(game::alSndpGetState, "state", 1, 0);
        log_calls(game::alSndpSetPitch, "pitch", 2);
        log_calls(game::alSndpSetFXMix, "fx", 2);
        log_calls(game::alSndpSetPan, "pan", 2);
        log_calls(game::alSndpSetVol, "volume", 2);
        log_calls(game::alSndpPlay, "play", 1);
    }
};

// Both layers go through the full player sequence one after another, and they share handle 1 and
// id 300.
TEST_F(ServerStartTest, EachLayerGoesThroughAllocatePriorityParametersAndPlay) {
    put_definitions({{300, 1, {{1, 0, 10}, {2, 0, 20}}}});
    log_player();
    EXPECT_EQ(play(300), 1);
    const std::vector<std::string> layer = {"allocate", "priority", "select", "state", "pitch", "fx", "pan", "volume", "play"};
    std::vector<std::string> expected = layer;
    expected.insert(expected.end(), layer.begin(), layer.end());
    EXPECT_EQ(call_names(), expected);
    for (std::uint32_t i : {0u, 1u}) {
        EXPECT_EQ(s32_at(channel(i) + ch::play_handle), 1);
        EXPECT_EQ(s32_at(channel(i) + ch::sound_id), 300);
        EXPECT_NE(u32_at(channel(i) + ch::flags) & ch::flag_played, 0u);
    }
    EXPECT_EQ(s16_at(channel(1) + ch::priority), 20);
    // The start leaves no pending channel.
    EXPECT_EQ(s16_at(m + mgr::pending_channel), -1);
}

TEST_F(ServerStartTest, ALayerWithADelayStartsTwoUpdatesLaterOnItsOwnChannel) {
    put_definitions({{300, 1, {{1, 0, 10}, {2, 1, 20}}}});
    EXPECT_EQ(play(300), 1);
    // The undelayed layer starts at once on channel 0, while the delayed one waits in the request
    // list.
    EXPECT_NE(s32_at(channel(0) + ch::busy), -1);
    ASSERT_EQ(waiting().size(), 1u);
    EXPECT_EQ(s32_at(waiting()[0] + ch::play_handle), 1);
    // handle_count counts the playing channel and the waiting record, 2 in all.
    call(game::snd_server_handle_count, {m, 1});
    EXPECT_EQ(v0(), 2u);

    update_request_list();
    advance_frame();
    // After one update and one frame, channel 1 is still free; the second update starts it.
    EXPECT_EQ(s32_at(channel(1) + ch::busy), -1);
    update_request_list();
    EXPECT_TRUE(waiting().empty());
    EXPECT_NE(s32_at(channel(1) + ch::busy), -1);
    EXPECT_EQ(s32_at(channel(1) + ch::play_handle), 1);
    EXPECT_EQ(s16_at(channel(1) + ch::sound_number), 2);
    EXPECT_EQ(s32_at(channel(1) + ch::sound_id), 300);
    EXPECT_EQ(s32_at(channel(1) + ch::index), 1);
    EXPECT_NE(u32_at(channel(1) + ch::flags) & ch::flag_played, 0u);
    const std::vector<std::int16_t> kinds = queued_kinds();
    // Each started layer queued one play event in the player.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), static_cast<std::int16_t>(game::al::AL_SNDP_PLAY_EVT)), 2);
}

TEST_F(ServerStartTest, ReadyStartsLeaveTheListInPriorityOrder) {
    // Queued as priority 5 (first), 5 (second), 7.
    put_definitions({{300, 1, {{1, 1, 5}, {2, 1, 5}, {3, 1, 7}}}});
    // The priority-7 layer goes first; the two priority-5 layers keep their queuing order.
    play(300);
    std::vector<std::int16_t> order;
    for (std::uint32_t rec : waiting()) order.push_back(s16_at(rec + ch::sound_number));
    EXPECT_EQ(order, (std::vector<std::int16_t>{3, 1, 2}));
    update_request_list();
    update_request_list();
    // The ready starts take channels 0 to 2 in list order.
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(s16_at(channel(i) + ch::sound_number), order[i]) << i;
}

TEST_F(ServerStartTest, FullRequestListLosesOnlyTheDelayedLayer) {
    // A delay-3 record is added until the pool is full. Each add returns its serial, and the next
    // add returns -1.
    const std::uint32_t delayed = layer(0, 1, 5);
    put_u16(delayed + game::snd_layer::delay, 3);
    put_u32(0x80540000, 0);
    for (std::uint32_t n = 0; n < game::snd_request_list::pool_size; ++n) {
        call(game::snd_reqlist_add, {request_list, delayed, 0x80540000, 0, 0});
        EXPECT_EQ(v0(), n) << "serial of node " << n;
    }
    call(game::snd_reqlist_add, {request_list, delayed, 0x80540000, 0, 0});
    EXPECT_EQ(v0(), word(-1));

    put_definitions({{300, 1, {{1, 4, 10}, {2, 0, 10}}}});
    // Only the delay-4 layer is lost; the undelayed layer takes channel 0 and the list stays full.
    EXPECT_EQ(play(300), 1);
    EXPECT_EQ(s16_at(channel(0) + ch::sound_number), 2);
    EXPECT_EQ(waiting().size(), game::snd_request_list::pool_size);
}

TEST_F(ServerStartTest, AReadyStartWithoutAChannelIsDroppedSixteenFramesAfterItBecameReady) {
    std::int8_t busy[16];
    for (std::int8_t& p : busy) p = 50;
    // All sixteen channels are busy at priority 50, so the ready start finds no channel.
    fill_channels(busy);
    put_definitions({{300, 1, {{1, 1, 10}}}});
    EXPECT_EQ(play(300), 1);
    update_request_list();  // ready at frame 0
    // The start stays waiting through frames 1 to 15 and is dropped at the update of frame 16.
    for (int frame = 1; frame < 16; ++frame) {
        advance_frame();
        update_request_list();
        ASSERT_EQ(waiting().size(), 1u) << "frame " << frame;
    }
    advance_frame();
    update_request_list();
    EXPECT_TRUE(waiting().empty());
}

TEST_F(ServerStartTest, StopByHandleClearsTheChannelAndTheQueuedStart) {
    put_definitions({{300, 1, {{1, 0, 10}, {2, 5, 10}}}, {400, 1, {{3, 0, 10}}}});
    EXPECT_EQ(play(300), 1);
    EXPECT_EQ(play(400), 2);
    advance_frame();
    // Stopping handle 1 returns 1, sets a stop request on channel 0, clears its handle and removes
    // the queued delay-5 layer; handle 2 on channel 1 stays.
    call(game::snd_server_stop_handle, {m, 1});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(s32_at(channel(0) + ch::stop_request), 1);
    EXPECT_EQ(s32_at(channel(0) + ch::play_handle), -1);
    EXPECT_TRUE(waiting().empty());
    EXPECT_EQ(s32_at(channel(1) + ch::play_handle), 2);
    call(game::snd_server_handle_count, {m, 1});
    EXPECT_EQ(v0(), 0u);
    // The lock count is back at 0 after the stop.
    EXPECT_EQ(s32_at(m + mgr::lock + game::queue_lock::count), 0);
}

TEST_F(ServerStartTest, StopByHandleClearsAWaitingSlotAndAWaitWithoutSound) {
    // Record 16 lies past the sixteen channels; it is the waiting slot that the stop also clears.
    const std::uint32_t slot = channel(16);
    put_u32(slot + ch::play_handle, 9);
    put_u32(slot + ch::busy, 99);
    put_u32(slot + ch::serial, 12);
    put_u16(slot + ch::priority, 30);
    put_u32(channel(5) + ch::play_handle, 9);
    put_u32(channel(5) + ch::wait_counter, 3);
    put_u32(channel(5) + ch::flags, ch::flag_waiting | ch::flag_played);
    log_calls(game::snd_chan_stop_index, "stop", 2);
    call(game::snd_server_stop_handle, {m, 9});
    // Two records held handle 9, so the stop returns 2.
    EXPECT_EQ(v0(), 2u);
    EXPECT_EQ(s32_at(slot + ch::play_handle), -1);
    EXPECT_EQ(s32_at(slot + ch::busy), -1);
    EXPECT_EQ(s32_at(slot + ch::serial), -1);
    EXPECT_EQ(s16_at(slot + ch::priority), 0);
    EXPECT_EQ(s16_at(slot + ch::sound_number), -1);
    EXPECT_EQ(s32_at(channel(5) + ch::wait_counter), 0);
    // Only the waiting flag and its counter are cleared; the played flag stays.
    EXPECT_EQ(u32_at(channel(5) + ch::flags), ch::flag_played);
    EXPECT_TRUE(calls.empty());  // channel 5 holds no sound of the player

    log_calls(game::snd_lock, "lock", 1);
    // Handle -1 returns 0 at once, without taking the lock.
    call(game::snd_server_stop_handle, {m, word(-1)});
    EXPECT_EQ(v0(), 0u);
    EXPECT_TRUE(calls.empty());
}

// Volume traced: 1000 times distance factor 0.5, effects level 0.5 and duck factor 0.5 gives 125.
TEST_F(ServerStartTest, StartedChannelGetsItsLevelsFromTheManager) {
    const std::uint32_t chan = channel(2);
    put_u32(chan + ch::serial, 77);
    put_u32(chan + ch::volume, 1000);
    put_f32(chan + ch::distance_factor, 0.5f);
    put_u16(chan + ch::fx_mix, 100);
    put_u16(chan + ch::pan, 0x140);
    put_f32(chan + ch::pitch_ratio, 1.25f);
    put_u32(chan + ch::master_scaled, 1);
    // Sound id slot 2, at offset 4, holds 0, the id that select receives.
    put_u16(m + mgr::sound_ids + 4, 0);
    // The fx offset 30 lifts fx_mix 100 to 130, which reaches the player as 127.
    put_u32(m + mgr::fx_offset, 30);
    put_f32(m + mgr::effects_level, 0.5f);
    put_u32(m + mgr::duck_enable, 1);
    put_f64(duck_factor, 0.5);
    // Channel 2 is the pending channel, which the start clears.
    put_u16(m + mgr::pending_channel, 2);
    log_player();

    call(game::snd_server_start_channel, {m, 77, 0, 0});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(calls, (std::vector<Call>{{"select", {player, 0}},
                                        {"state", {player}},
                                        {"pitch", {player, std::bit_cast<std::uint32_t>(1.25f)}},
                                        {"fx", {player, 127}},
                                        {"pan", {player, 0x40}},
                                        {"volume", {player, 125}},
                                        {"play", {player}}}));
    EXPECT_EQ(s16_at(m + mgr::pending_channel), -1);

    // Ducking off, a stream-level channel with a wait still to count: no play.
    calls.clear();
    // With ducking disabled the volume is 250, and a wait counter of 2 stops the start before
    // play.
    put_u8(duck_disabled, 1);
    put_u32(chan + ch::wait_counter, 2);
    put_u16(chan + ch::fx_mix, 0xFFF0);
    call(game::snd_server_start_channel, {m, 77, 0, 0});
    EXPECT_EQ(call_names(), (std::vector<std::string>{"select", "state", "pitch", "fx", "pan", "volume"}));
    EXPECT_EQ(calls[3].args[1], 14u);   // -16 + 30
    EXPECT_EQ(calls[5].args[1], 250u);  // the effects level without ducking
}

TEST_F(ServerStartTest, SilentChannelIsMarkedPlayedWithoutThePlayer) {
    // A zero volume marks the channel played, clears the pending channel and makes no player
    // calls.
    put_u32(channel(4) + ch::serial, 5);
    put_u32(channel(4) + ch::volume, 0);
    put_u16(m + mgr::pending_channel, 4);
    log_player();
    call(game::snd_server_start_channel, {m, 5, 0, 0});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(channel(4) + ch::flags), ch::flag_played);
    EXPECT_EQ(s16_at(m + mgr::pending_channel), -1);
    EXPECT_TRUE(calls.empty());

    // Serials with no matching channel, 6 and -1, return -1.
    call(game::snd_server_start_channel, {m, 6, 0, 0});
    EXPECT_EQ(v0(), word(-1));
    call(game::snd_server_start_channel, {m, word(-1), 0, 0});
    EXPECT_EQ(v0(), word(-1));
}

// The start on slot 16 is refused and parked in the request list with its serial, delay 0, the
// given position and its priority; the slot's fields are then reset.
TEST_F(ServerStartTest, StartWaitingInTheLastSlotMovesToTheRequestList) {
    constexpr std::uint32_t position = 0x80540000;
    put_vec3(position, 4.0f, 5.0f, 6.0f);
    const std::uint32_t slot = channel(16);
    put_u32(slot + ch::serial, 21);
    put_u32(slot + ch::busy, 99);
    put_u16(slot + ch::priority, 40);
    put_u16(slot + ch::sound_number, 3);
    put_u32(slot + ch::start_frame, 0);
    put_u32(m + mgr::frame_counter, 4);
    call(game::snd_server_start_channel, {m, 21, 0, position});
    EXPECT_EQ(v0(), word(-1));
    ASSERT_EQ(waiting().size(), 1u);
    const std::uint32_t rec = waiting()[0];
    EXPECT_EQ(s32_at(rec + game::snd_request_list::waiting::start_serial), 21);
    EXPECT_EQ(s32_at(rec + game::snd_request_list::waiting::delay), 0);
    EXPECT_EQ(f32_at(rec + ch::position + 8), 6.0f);
    EXPECT_EQ(s16_at(rec + ch::priority), 40);
    EXPECT_EQ(s32_at(slot + ch::busy), -1);
    EXPECT_EQ(s32_at(slot + ch::serial), -1);
    EXPECT_EQ(s16_at(slot + ch::sound_number), -1);
    EXPECT_EQ(s16_at(slot + ch::priority), 0);

    // The parked start goes to the first free channel on the next update, with its serial.
    update_request_list();
    EXPECT_TRUE(waiting().empty());
    // Channel 0 takes the parked serial, sound number and position.
    EXPECT_EQ(s32_at(channel(0) + ch::serial), 21);
    EXPECT_EQ(s16_at(channel(0) + ch::sound_number), 3);
    EXPECT_EQ(f32_at(channel(0) + ch::position + 4), 5.0f);
}

TEST_F(ServerStartTest, AStartWithAStopRequestIsNotParked) {
    const std::uint32_t slot = channel(16);
    put_u32(slot + ch::serial, 21);
    put_u32(slot + ch::busy, 99);
    put_u32(slot + ch::stop_request, 1);
    // A slot with a stop request is not parked and keeps its busy word.
    call(game::snd_reqlist_park_slot, {request_list, 16, 21, 0x80540000});
    EXPECT_TRUE(waiting().empty());
    EXPECT_EQ(s32_at(slot + ch::busy), 99);
}

}  // namespace
}  // namespace sound_test
