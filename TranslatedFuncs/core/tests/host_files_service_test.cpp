// The host file channel's service thread as a game thread: it takes each request from
// its queue, moves the data around the host's command and answers on the host's signal.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../debug_monitor_records.hpp"
#include "core_services.hpp"
#include "ostrel/messages.hpp"
#include "scripted_bus_host.hpp"

namespace {

namespace pc = game::picmd;
using Bytes = std::vector<std::uint8_t>;

// Runs the host file calls on a game thread while the file channel is in service mode, with a
// scripted bus host that answers each command word at once and wakes the service through its
// signal queue. The test checks each call's result, the command order, the data moved each way and
// the channel state left behind.
constexpr std::uint32_t memory = 0x80400000;

class HostFilesServiceTest : public core_test::CoreTest {
protected:
    core_test::ScriptedBusHost host;
};

TEST_F(HostFilesServiceTest, RequestsAreServedOnTheHostsSignal) {
    std::vector<std::uint32_t> codes;
    Bytes written;
    host.on_write = [&](std::uint32_t addr, std::uint32_t value) {
        // Only a nonzero write to the command word counts as a command; the host's own clearing
        // write is ignored.
        if (addr != pc::channel_command || value == 0) return;
        codes.push_back(value);
        // For a write (0x606) the host takes the four bytes the service copied into the channel
        // buffer before the command.
        if (value == 0x606) written = host.bytes(pc::channel_buffer, 4);
        if (value == 0x505) host.put_bytes(pc::channel_buffer, Bytes{5, 6, 7});
        // Each command gets its own result: 3 bytes read, 4 bytes written, 0x11 for the hello.
        host.words[pc::channel_result] = value == 0x505 ? 3 : value == 0x606 ? 4 : 0x11;
        host.words[pc::channel_command] = 0;
        // Clearing the command word and posting to the signal queue stand in for the host
        // finishing, which lets the waiting service thread go on.
        ostrel::send_message(rdram, pc::signal_queue, 1, 0);
    };
    put_bytes(memory + 0x100, Bytes{1, 2, 3, 4});
    std::uint32_t hello = 0, read = 0, wrote = 0;
    // The calls run inside run_main as a game thread, since in service mode they block on the
    // service's reply.
    run_main([&](MipsContext* c) {
        hello = call_on(c, game::picmd_host_hello, {});
        read = call_on(c, game::picmd_host_read, {9, memory, 3});
        wrote = call_on(c, game::picmd_host_write, {9, memory + 0x100, 4});
    });
    EXPECT_EQ(hello, 0x11u);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(wrote, 4u);
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{0x101, 0x505, 0x606}));
    EXPECT_EQ(u8_at(memory), 5);
    EXPECT_EQ(u8_at(memory + 2), 7);
    EXPECT_EQ(written, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(host.words[pc::channel_marker], pc::marker_value);
    EXPECT_EQ(host.words[pc::channel_params + 4], 4u);
    EXPECT_EQ(u32_at(pc::dma_permitted), 1u) << "DMA is permitted again after each copy";
    EXPECT_EQ(u32_at(pc::channel_mode), pc::mode_service);
}

}  // namespace
