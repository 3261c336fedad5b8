// The server's layer start with the channel routines faked, its stops and queries (which
// hold the sound lock around the channel and request-list routines), its settings and
// its lookups.

#include <bit>

#include "server_fixture.hpp"

namespace sound_test {
namespace {

// Drives the sound server's control entry points through ServerTest's emulated calls, replacing
// the channel, request-list and stream routines with fakes that log their arguments. log_locked
// appends the sound lock's use count to each logged call, so a trailing 1 in an expected call
// shows the routine ran with the lock held and a trailing 0 shows it ran outside it. start_layer
// always passes the same position and settings, so the layer tests can trace each argument to the
// routine that receives it. The other tests check the fx level clamp, stream volume scaling,
// manager words, channel lookup by serial and the sound-pointer sort.
constexpr std::uint32_t listener = 0x80320000;
// Passed as the position by start_layer; the tests look for it unchanged in the position,
// start_channel, request-list and move calls.
constexpr std::uint32_t server_control_position = 0x80330000;

class ServerControlTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        set_up_manager();
        // Every layer start asks for the view nearest its position; this fake's answer ends up in
        // the manager's listener word and, in the audible check, is the base of the attenuation's
        // listener position.
        fake(game::view_nearest_to_point, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, listener); });
    }

    // Fakes `function`, logging its arguments with the lock's use count at the call.
    void log_locked(MipsFunction function, const std::string& name, unsigned arg_count, std::int32_t result = 0) {
        fake(function, [this, name, arg_count, result](std::uint8_t*, MipsContext* c) {
            Call logged{name, {}};
            for (unsigned n = 0; n < arg_count; ++n) logged.args.push_back(vexo::arg_u32(c, n));
            // The lock count goes last, after the real arguments, so every expected argument list
            // ends with it.
            logged.args.push_back(u32_at(m + mgr::lock + game::queue_lock::count));
            calls.push_back(logged);
            vexo::return_s32(c, result);
        });
    }

    std::int32_t start_layer(std::uint32_t layer) {
        // Traced through the expectations below: 3 and 8 reach snd_chan_start after the table and
        // layer, 0x40 reaches setup, and 0x80340000 reaches set_position after the position.
        call(game::snd_server_start_layer, {m, layer, server_control_position, 3, 8, 0x40, 0x80340000});
        return static_cast<std::int32_t>(v0());
    }
};

TEST_F(ServerControlTest, LayerStartTakesAChannelAndPlaysItUnderTheLock) {
    // The layer's first field, 2, reaches stop_instance as its third argument; its second field is
    // 0 here and 3 in the delayed test, which decides between starting at once and going to the
    // request list.
    put_definitions({{300, 1, {{2, 0, 10, 100, 0x0040}}}});
    put_u16(m + mgr::current_id, 300);
    const std::uint32_t chan = channel(4);
    // This serial is what start_layer forwards to snd_server_start_channel as its second argument.
    put_u32(chan + ch::serial, 55);
    log_locked(game::snd_chan_stop_instance, "stop_instance", 3);
    log_locked(game::snd_chan_start, "start", 4, static_cast<std::int32_t>(chan));
    log_locked(game::snd_chan_set_position, "position", 3);
    log_locked(game::snd_chan_set_sound_id, "sound_id", 2);
    log_locked(game::snd_chan_setup, "setup", 3);
    log_locked(game::snd_server_start_channel, "start_channel", 4);
    EXPECT_EQ(start_layer(layer_address(0, 0)), 0);
    const std::uint32_t layer = layer_address(0, 0);
    EXPECT_EQ(calls, (std::vector<Call>{{"stop_instance", {table, 300, 2, 0}},
                                        {"start", {table, layer, 3, 8, 0}},
                                        {"position", {chan, server_control_position, 0x80340000, 0}},
                                        {"sound_id", {chan, 300, 0}},
                                        {"setup", {chan, layer, 0x40, 0}},
                                        {"start_channel", {m, 55, 0, server_control_position, 1}}}));
    EXPECT_EQ(u32_at(m + mgr::listener), listener);

    // When the channel start returns 0, start_layer returns -1 and no step after the start runs.
    calls.clear();
    log_locked(game::snd_chan_start, "start", 4, 0);
    EXPECT_EQ(start_layer(layer), -1);
    EXPECT_EQ(call_names(), (std::vector<std::string>{"stop_instance", "start"}));
}

TEST_F(ServerControlTest, DelayedLayerGoesToTheRequestListAndReturnsItsSerial) {
    put_definitions({{300, 1, {{2, 3, 10}}}});
    log_calls(game::snd_reqlist_add, "add", 5, 17);
    log_calls(game::snd_chan_start, "start", 4);
    // The request-list add's result, 17, is returned as the start's result, and no channel is
    // started.
    EXPECT_EQ(start_layer(layer_address(0, 0)), 17);
    EXPECT_EQ(calls, (std::vector<Call>{{"add", {request_list, layer_address(0, 0), server_control_position, 3, 0x40}}}));
}

TEST_F(ServerControlTest, AudibleCheckRefusesBusyOrUnheardSoundsExceptOne) {
    put_definitions({{300, 1, {{2, 0, 10, 100, 0x0001}}}});
    log_calls(game::snd_chan_start, "start", 4);
    std::int32_t busy = 1;
    float attenuation = 0.5f;
    fake(game::snd_chan_id_busy, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, busy); });
    fake(game::snd_distance_attenuation, [&](std::uint8_t*, MipsContext* c) {
        // The attenuation is measured at 0x128 into the listener record that the view fake
        // returns.
        EXPECT_EQ(vexo::arg_u32(c, 1), listener + 0x128);
        vexo::set_fpr_f32(c, 0, attenuation);
    });
    struct Case {
        std::int16_t id;
        std::int32_t busy;
        float attenuation;
        bool starts;
    };
    // Cases in order: busy refuses, zero attenuation refuses, idle and audible starts, and id 2100
    // starts even while busy and silent.
    for (const Case& k : {Case{300, 1, 0.5f, false}, Case{300, 0, 0.0f, false}, Case{300, 0, 0.5f, true},
                          Case{2100, 1, 0.0f, true}}) {
        calls.clear();
        put_u16(m + mgr::current_id, static_cast<std::uint16_t>(k.id));
        busy = k.busy;
        attenuation = k.attenuation;
        start_layer(layer_address(0, 0));
        EXPECT_EQ(calls.size(), k.starts ? 1u : 0u) << k.id << " busy " << k.busy << " attenuation " << k.attenuation;
    }
}

TEST_F(ServerControlTest, StopsAndQueriesReachChannelsAndRequestListUnderTheLock) {
    log_locked(game::snd_chan_stop_id, "chan_id", 2);
    log_locked(game::snd_reqlist_drop_id, "list_id", 2);
    log_locked(game::snd_chan_stop_owner, "chan_owner", 3);
    log_locked(game::snd_reqlist_drop_owner, "list_owner", 3);
    log_locked(game::snd_chan_stop_flags, "chan_flags", 2);
    log_locked(game::snd_reqlist_drop_flags, "list_flags", 2);
    log_locked(game::snd_chan_stop_all_except, "chan_except", 2);
    log_locked(game::snd_reqlist_drop_except_id, "list_except", 2);
    log_locked(game::snd_stream_stop, "stream_stop", 1);
    log_locked(game::snd_chan_move_owner, "move", 4, 1);
    // Starts non-zero so that the final check shows this sequence of stops and moves leaves the
    // offset at 0.
    put_u32(m + mgr::fx_offset, 12);

    call(game::snd_server_stop_id, {m, 7});
    call(game::snd_server_stop_owner, {m, 9, 3});
    call(game::snd_server_stop_flags, {m, 0x100});
    // word(-1) is passed as the exception and reaches both the channel and the request-list
    // routine unchanged.
    call(game::snd_server_stop_all_except, {m, word(-1)});
    call(game::snd_server_move_owner, {m, 7, 9, server_control_position});
    // The move's result is the channel routine's own, which the fake sets to 1.
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(calls, (std::vector<Call>{{"chan_id", {table, 7, 1}},
                                        {"list_id", {request_list, 7, 1}},
                                        {"chan_owner", {table, 9, 3, 1}},
                                        {"list_owner", {request_list, 9, 3, 1}},
                                        {"chan_flags", {table, 0x100, 1}},
                                        {"list_flags", {request_list, 0x100, 1}},
                                        {"chan_except", {table, word(-1), 1}},
                                        {"list_except", {request_list, word(-1), 1}},
                                        {"stream_stop", {m + mgr::stream, 0}},
                                        {"move", {table, 7, 9, server_control_position, 1}}}));
    EXPECT_EQ(u32_at(m + mgr::fx_offset), 0u);
}

TEST_F(ServerControlTest, HandleCountAddsTheRequestListToTheChannelRecords) {
    // Three channel records hold handle 5, so the count is 3 with the real request-list check;
    // once has_handle is faked to return 1, the count becomes 4.
    for (std::uint32_t i : {1u, 7u, 16u}) put_u32(channel(i) + ch::play_handle, 5);
    call(game::snd_server_handle_count, {m, 5});
    EXPECT_EQ(v0(), 3u);
    log_calls(game::snd_reqlist_has_handle, "has", 2, 1);
    call(game::snd_server_handle_count, {m, 5});
    EXPECT_EQ(v0(), 4u);
}

TEST_F(ServerControlTest, FxOffsetComesFromALimitedLevel) {
    // With these bounds and a scale of 100, 0.5 gives 50, 2.0 is held to 100, -0.5 is held to 0,
    // and 0.257 gives 25 because the product 25.7 is truncated.
    put_f64(0x800F9698, 1.0);   // above: the maximum
    put_f64(0x800F96A0, 0.0);   // below: nothing
    put_f32(0x800F96A8, 1.0f);
    put_f32(0x800F96AC, 100.0f);
    for (auto [level, offset] : {std::pair{0.5f, 50}, {2.0f, 100}, {-0.5f, 0}, {0.257f, 25}}) {
        call(game::snd_server_set_fx_offset, {m, std::bit_cast<std::uint32_t>(level)});
        EXPECT_EQ(s32_at(m + mgr::fx_offset), offset) << level;
    }
}

TEST_F(ServerControlTest, StreamStartScalesTheVolumeByTheLowerLevel) {
    log_calls(game::snd_stream_play, "stream", 5, 4);
    // The volume is scaled by the lower of this value and the manager's stream level: 2.0 × 0.25
    // gives 0.5, and 2.0 × min(0.75, 0.5) gives 1.0.
    put_f32(0x800F96B0, 0.5f);
    put_f32(m + mgr::stream_level, 0.25f);
    call(game::snd_server_stream_start, {m, 6, std::bit_cast<std::uint32_t>(2.0f), 99});
    EXPECT_EQ(v0(), 4u);
    put_f32(m + mgr::stream_level, 0.75f);
    call(game::snd_server_stream_start, {m, 6, std::bit_cast<std::uint32_t>(2.0f), 99});
    EXPECT_EQ(calls, (std::vector<Call>{{"stream", {m + mgr::stream, 6, std::bit_cast<std::uint32_t>(0.5f), 0x40, 99}},
                                        {"stream", {m + mgr::stream, 6, std::bit_cast<std::uint32_t>(1.0f), 0x40, 99}}}));
}

TEST_F(ServerControlTest, SettersAndGettersUseTheirManagerWords) {
    // The argument is converted as an unsigned integer, so 0x80000001 becomes 2147483648.0f after
    // float rounding rather than a negative level.
    call(game::snd_server_set_music_level, {m, 0x80000001});
    EXPECT_EQ(f32_at(m + mgr::music_level), 2147483648.0f);
    put_u32(m + mgr::pitch_envelopes, 0x80350000);
    // Entries are 12 bytes apart: entry 3 is at the base plus 3 × 12 = 0x24.
    call(game::snd_envelope_entry_pitch, {m, 3});
    EXPECT_EQ(v0(), 0x80350024u);
    call(game::snd_server_sound_player, {m});
    EXPECT_EQ(v0(), m + mgr::player);
    call(game::snd_server_set_nonpositional, {m, 5});
    call(game::snd_server_get_nonpositional, {m});
    EXPECT_EQ(v0(), 5u);
    call(game::snd_server_set_output_mode, {m, 0});
    call(game::snd_output_mode, {m});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(ServerControlTest, LookupsFindChannelsAndEntryParts) {
    put_definitions({{7, 1, {{1}}}, {8, 1, {{2}, {3}}}});
    put_u32(channel(16) + ch::serial, 31);
    put_u32(channel(2) + ch::serial, 30);
    // The search returns the index of the channel holding the serial, and -1 when no channel holds
    // it.
    for (auto [serial, index] : {std::pair{30u, 2u}, {31u, 16u}, {32u, word(-1)}, {word(-1), word(-1)}}) {
        call(game::snd_server_find_channel, {m, serial});
        EXPECT_EQ(v0(), index) << serial;
    }
    call(game::snd_server_entry_layers, {m, 0x10001});
    EXPECT_EQ(v0(), layer_address(1, 0) - game::snd_definition::layer_records);
    call(game::snd_server_entry_header, {m, 1});
    EXPECT_EQ(v0(), scale_bounds_address(1));

    call(game::snd_server_would_refuse, {m, 7});
    EXPECT_EQ(v0(), 0u);
    // With the pending channel word at 0, the check for an id with no definition reports 1.
    put_u16(m + mgr::pending_channel, 0);
    call(game::snd_server_would_refuse, {m, 300});
    EXPECT_EQ(v0(), 1u);
}

TEST_F(ServerControlTest, SoundArraySortIsAscendingUnsigned) {
    constexpr std::uint32_t instrument = 0x80360000;
    // Compared as signed words, the 0x804… and 0xFFFF0000 pointers would sort before 0x00000010;
    // the expected order puts them after it.
    const std::uint32_t pointers[] = {0x80400020, 0x00000010, 0x80400000, 0xFFFF0000, 0x80400010};
    // The 16-bit count at 0x0E limits the sort to that many words of the array that starts at
    // 0x10.
    put_u16(instrument + 0x0E, 5);
    for (std::uint32_t i = 0; i < 5; ++i) put_u32(instrument + 0x10 + 4 * i, pointers[i]);
    put_u32(instrument + 0x10 + 4 * 5, 1);  // beyond the count: untouched
    call(game::snd_sort_sound_array, {instrument});
    const std::uint32_t sorted[] = {0x00000010, 0x80400000, 0x80400010, 0x80400020, 0xFFFF0000};
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(u32_at(instrument + 0x10 + 4 * i), sorted[i]) << i;
    EXPECT_EQ(u32_at(instrument + 0x10 + 4 * 5), 1u);
}

}  // namespace
}  // namespace sound_test
