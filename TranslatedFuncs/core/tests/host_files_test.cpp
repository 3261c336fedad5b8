// The host file channel against a scripted bus host (direct mode) and through the
// service's request records.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "../debug_monitor_records.hpp"
#include "game/functions.hpp"
#include "scripted_bus_host.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

namespace pc = game::picmd;
using Bytes = std::vector<std::uint8_t>;

// Drives the host file calls in direct mode against a scripted bus host that records every command
// word with its parameters and the first eight buffer bytes, and answers with results queued by
// the test. The tests cover reads and writes split into buffer-sized pieces, name commands with
// sign-extended results, the direct hello without a host, and service mode, where each call sends
// a request record instead of writing command words.
constexpr std::uint32_t host_files_memory = 0x80400000;

// One command as the host saw it: its code and the three parameter words.
struct Command {
    std::uint32_t code, p1, p2, p3;
    bool operator==(const Command&) const = default;
};

class HostFilesTest : public testkit::GameTest {
protected:
    // The host completes each command at once, returning the next queued result, or 0 once the
    // queue runs out.
    void SetUp() override {
        GameTest::SetUp();
        // The host carries out each command at once: result from the script, then done.
        host.on_write = [this](std::uint32_t addr, std::uint32_t value) {
            if (addr != pc::channel_command || value == 0) return;
            commands.push_back({value, host.words[pc::channel_params], host.words[pc::channel_params + 4],
                                host.words[pc::channel_params + 8]});
            received.push_back(host.bytes(pc::channel_buffer, 8));
            host.words[pc::channel_result] = results.empty() ? 0 : results.front();
            if (!results.empty()) results.pop_front();
            host.words[pc::channel_command] = 0;
        };
    }
    // Writes the text followed by a zero byte, which the name commands send along with it.
    void put_text(std::uint32_t at, const std::string& text) {
        put_bytes(at, Bytes(text.begin(), text.end()));
        put_u8(at + static_cast<std::uint32_t>(text.size()), 0);
    }

    core_test::ScriptedBusHost host;
    std::vector<Command> commands;
    std::vector<Bytes> received;
    std::deque<std::uint32_t> results;
};

// 0x18000 bytes are read in three 0x8000 pieces, so the buffer's four bytes land at the start of
// the third piece at 0x10000.
TEST_F(HostFilesTest, ReadsGoInPiecesOfTheHostBuffer) {
    host.put_bytes(pc::channel_buffer, Bytes{1, 2, 3, 4});
    results = {0x8000, 0x8000, 0x8000};
    call(game::picmd_host_read, {7, host_files_memory, 0x18000});
    EXPECT_EQ(v0(), 0x18000u);
    EXPECT_EQ(commands, (std::vector<Command>{{0x505, 7, 0x8000, 0}, {0x505, 7, 0x8000, 0}, {0x505, 7, 0x8000, 0}}));
    EXPECT_EQ(u32_at(host_files_memory + 0x10000), 0x01020304u);

    commands.clear();
    // The host answers 0 on the second piece, which ends the read with only the first piece
    // counted.
    results = {0x8000, 0};
    call(game::picmd_host_read, {7, host_files_memory, 0x18000});
    EXPECT_EQ(v0(), 0x8000u) << "a result of 0 ends early";
    EXPECT_EQ(commands.size(), 2u);
}

// The host claims 0x9000 bytes for a 0x10-byte piece; the count and the copy both stop at 0x10.
TEST_F(HostFilesTest, AHostReportingMoreThanAskedIsHeldToThePiece) {
    put_u32(host_files_memory + 0x10, 0xCCCCCCCC);
    results = {0x9000};
    call(game::picmd_host_read, {1, host_files_memory, 0x10});
    EXPECT_EQ(v0(), 0x10u);
    EXPECT_EQ(u32_at(host_files_memory + 0x10), 0xCCCCCCCCu) << "nothing beyond the destination is written";
}

// Each piece is copied into the channel buffer before its command; the host takes 3 of 5, so the
// next piece sends the other 2, starting with 6.
TEST_F(HostFilesTest, WritesCopyEachPieceBeforeTheCommand) {
    put_bytes(host_files_memory, Bytes{9, 8, 7, 6, 5});
    results = {3, 2};
    call(game::picmd_host_write, {4, host_files_memory, 5});
    EXPECT_EQ(v0(), 5u);
    EXPECT_EQ(commands, (std::vector<Command>{{0x606, 4, 5, 0}, {0x606, 4, 2, 0}}));
    EXPECT_EQ(received[0], (Bytes{9, 8, 7, 6, 5, 0, 0, 0}));
    EXPECT_EQ(received[1][0], 6) << "the second piece starts after what the host took";
}

// p1 is the name length with its terminator, 3 for "ab" and 1 for the empty name; p2 is the call's
// second argument.
TEST_F(HostFilesTest, NameCommandsSendTheNameAndSignExtendTheResult) {
    put_text(host_files_memory, "ab");
    put_text(host_files_memory + 0x10, "");
    results = {0x8001, 0x7FFF};
    call(game::picmd_host_open, {host_files_memory, 3});
    EXPECT_EQ(v0(), 0xFFFF8001u);
    call(game::picmd_host_open_b, {host_files_memory + 0x10, 4});
    EXPECT_EQ(v0(), 0x7FFFu);
    EXPECT_EQ(commands, (std::vector<Command>{{0x202, 3, 3, 0}, {0x303, 1, 4, 0}}));
    EXPECT_EQ(received[0], (Bytes{'a', 'b', 0, 0, 0, 0, 0, 0}));

    // Seek returns the full word, 0x12345, while close sign-extends the 16-bit 0xFFFF to
    // 0xFFFFFFFF.
    results = {0x12345, 0xFFFF};
    call(game::picmd_host_seek, {2, 10, 20});
    EXPECT_EQ(v0(), 0x12345u);
    call(game::picmd_host_close, {2});
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
    EXPECT_EQ(commands.back(), (Command{0x404, 2, 0, 0}));
}

// With no bus host installed the direct hello must still return 0 and set direct mode; the host is
// put back for the rest of the fixture.
TEST_F(HostFilesTest, DirectHelloSetsTheModeAndNeverWaitsWithoutAHost) {
    game::devices::install_host_bus(nullptr);
    call(game::picmd_host_hello_direct);
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(pc::channel_mode), pc::mode_direct);
    game::devices::install_host_bus(&host);
}

// In service mode each call fills a request record and posts it to the request queue, then waits
// for the answer on the reply queue.
TEST_F(HostFilesTest, ThroughTheServiceEachCallSendsARequestRecord) {
    put_u32(pc::channel_mode, pc::mode_service);
    struct Request {
        std::uint32_t address, count, direction, command, p1, p2, reply;
    };
    std::vector<Request> requests;
    // The fake copies the record's words at offsets 0 to 20 and 28 and reports a successful send.
    fake(game::osSendMesg, [&](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t q = vexo::arg_u32(c, 1);
        EXPECT_EQ(vexo::arg_u32(c, 0), pc::request_queue);
        requests.push_back({vexo::load_u32(r, q), vexo::load_u32(r, q + 4), vexo::load_u32(r, q + 8),
                            vexo::load_u32(r, q + 12), vexo::load_u32(r, q + 16), vexo::load_u32(r, q + 20),
                            vexo::load_u32(r, q + 28)});
        vexo::return_s32(c, 0);
    });
    fake(game::osRecvMesg, [&](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), pc::reply_queue);
        // The reply message carries 0x8001, which open hands back sign-extended as 0xFFFF8001.
        vexo::store_u32(r, vexo::arg_u32(c, 1), 0x8001);
        vexo::return_s32(c, 0);
    });
    put_text(host_files_memory, "abc");
    call(game::picmd_host_open, {host_files_memory, 5});
    EXPECT_EQ(v0(), 0xFFFF8001u);
    call(game::picmd_host_read, {6, host_files_memory, 16});
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].address, host_files_memory);
    EXPECT_EQ(requests[0].count, 4u);
    EXPECT_EQ(requests[0].direction, 1u);
    // The command word carries the code with 0x80000000 added; direction 1 marks the name going
    // out to the host and 0 the read coming back.
    EXPECT_EQ(requests[0].command, 0x80000202u);
    EXPECT_EQ(requests[0].p1, 4u);
    EXPECT_EQ(requests[0].p2, 5u);
    EXPECT_EQ(requests[0].reply, pc::reply_queue);
    EXPECT_EQ(requests[1].count, 1u);
    EXPECT_EQ(requests[1].direction, 0u);
    EXPECT_EQ(requests[1].command, 0x80000505u);
    EXPECT_EQ(requests[1].p2, 16u);
    EXPECT_TRUE(commands.empty()) << "the caller itself writes no command words";
}

}  // namespace
