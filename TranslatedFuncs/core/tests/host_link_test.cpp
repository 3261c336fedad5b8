// The host link's transfers against a scripted host: handshakes, blocks and their
// checksum, the polled wait's counts and the typed values built on them.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "../../oslib/device_registers.hpp"
#include "link_fixture.hpp"

namespace {

namespace link = game::link;
using core_test::LinkTest;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t idle = 0;

// After a byte goes each way, the control register is back at idle, the output bit is off and the
// mirror matches.
TEST_F(LinkTest, BytesTravelBothWaysAndLeaveTheLinkIdle) {
    call(game::cartdev_send_byte, {0xA5});
    EXPECT_EQ(v0(), 1u);
    host.queue_bytes({0x5A});
    call(game::cartdev_recv_byte, {scratch});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u8_at(scratch), 0x5A);
    EXPECT_EQ(host.sent_bytes, Bytes{0xA5});
    EXPECT_EQ(host.written(link::ctrl), idle);
    EXPECT_EQ(host.written(link::aux) & link::aux_bits::output, 0);
    EXPECT_EQ(u8_at(link::mirror_of(link::ctrl)), idle);
    EXPECT_EQ(timed_out(), 0u);
}

// With nothing queued the receive uses one full outer count of polls, sets the time-out flag and
// leaves receive and strobe set.
TEST_F(LinkTest, ReceiveWithoutAnswerTimesOutWithTheStrobeHeld) {
    call(game::cartdev_recv_byte, {scratch});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(timed_out(), 1u);
    EXPECT_EQ(host.register_reads, polls_per_outer_count);
    EXPECT_EQ(host.written(link::ctrl), link::ctrl_bits::byte_receive | link::ctrl_bits::strobe);
}

// The flag is already set, so the byte still reaches the host but the send reports failure.
TEST_F(LinkTest, SendWithTheFlagAlreadySetHandsOverTheByteButFails) {
    put_u32(link::timed_out, 1);
    call(game::cartdev_send_byte, {0x33});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(host.sent_bytes, Bytes{0x33});
    EXPECT_EQ(host.written(link::ctrl), link::ctrl_bits::byte_send | link::ctrl_bits::strobe);
}

TEST_F(LinkTest, WaitGivesUpAfterItsCountOfPolls) {
    struct Case {
        std::int32_t outer;
        std::size_t polls;
    };
    // An outer count of 2 allows twice the polls per count; zero and negative counts still poll
    // once before timing out.
    for (const Case c : {Case{2, 2 * polls_per_outer_count}, Case{0, 1}, Case{-3, 1}}) {
        put_u32(link::timeout_count, static_cast<std::uint32_t>(c.outer));
        put_u32(link::timed_out, 0);
        host.register_reads = 0;
        call(game::cartdev_wait_ack, {1});
        EXPECT_EQ(v0(), 0u) << c.outer;
        EXPECT_EQ(timed_out(), 1u) << c.outer;
        EXPECT_EQ(host.register_reads, c.polls) << c.outer;
    }
    call(game::cartdev_wait_ack_short, {0});
    EXPECT_EQ(v0(), 0u) << "the time-out flag decides the result";
}

// The checksum of "abc" is written to the third argument, and the block input and burst bits are
// cleared afterwards.
TEST_F(LinkTest, BlockReceiveChecksumsWhatItStores) {
    host.queue_block({'a', 'b', 'c'});
    call(game::cartdev_recv_block, {scratch, 3, scratch + 0x100});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(bytes_at(scratch, 3), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(u32_at(scratch + 0x100), 0x2ABu);
    EXPECT_EQ(host.written(link::aux) & link::aux_bits::block_in, 0);
    EXPECT_EQ(host.written(link::cfg) & link::cfg_bits::burst, 0);

    // A zero-length receive succeeds without reading any register and writes a checksum of 0.
    put_u32(scratch + 0x100, 0xFFFFFFFF);
    host.register_reads = 0;
    call(game::cartdev_recv_block, {scratch, 0, scratch + 0x100});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(scratch + 0x100), 0u);
    EXPECT_EQ(host.register_reads, 0u);
}

// Only two of four bytes arrive: both are stored but the call fails and leaves the checksum word
// alone.
TEST_F(LinkTest, BlockReceiveStopsWhereTheHostFallsSilent) {
    host.queue_block({1, 2});
    put_u32(scratch + 0x100, 0x1234);
    call(game::cartdev_recv_block, {scratch, 4, scratch + 0x100});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(bytes_at(scratch, 2), (Bytes{1, 2}));
    EXPECT_EQ(u32_at(scratch + 0x100), 0x1234u);
}

// An empty block still counts as delivered; a host that refuses blocks makes the send return 0 and
// records nothing.
TEST_F(LinkTest, BlockSendDeliversEvenAnEmptyBlock) {
    put_bytes(scratch, Bytes{9, 8, 7});
    call(game::cartdev_send_block, {scratch, 3});
    EXPECT_EQ(v0(), 1u);
    call(game::cartdev_send_block, {scratch, 0});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(host.sent_blocks, (std::vector<Bytes>{{9, 8, 7}, {}}));
    EXPECT_EQ(host.written(link::ctrl), idle);

    host.takes_blocks = false;
    call(game::cartdev_send_block, {scratch, 3});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(host.sent_blocks.size(), 2u);
}

TEST_F(LinkTest, TypedValuesGoMostSignificantByteFirst) {
    call(game::cartdev_send_u32, {0x11223344});
    call(game::cartdev_send_u16, {0xABCD});
    EXPECT_EQ(host.sent_bytes, (Bytes{0x11, 0x22, 0x33, 0x44, 0xAB, 0xCD}));

    host.queue_word(0xCAFEF00D);
    host.queue_bytes({0x12, 0x34});
    call(game::cartdev_recv_u32, {scratch});
    EXPECT_EQ(u32_at(scratch), 0xCAFEF00Du);
    call(game::cartdev_recv_u16, {scratch + 4});
    EXPECT_EQ(u16_at(scratch + 4), 0x1234u);

    // Only two bytes are queued, so the receive fails and the old word is kept.
    host.queue_bytes({0x77, 0x66});
    call(game::cartdev_recv_u32, {scratch});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(scratch), 0xCAFEF00Du) << "a partial value is not stored";
}

// The sent string includes its zero byte.
TEST_F(LinkTest, StringsKeepTheirTerminatorWithinTheCapacity) {
    put_bytes(scratch, Bytes{'h', 'i', 0});
    call(game::cartdev_send_string, {scratch});
    EXPECT_EQ(host.sent_bytes, (Bytes{'h', 'i', 0}));

    put_bytes(scratch + 0x10, Bytes{0xEE, 0xEE, 0xEE});
    host.queue_bytes({'a', 'b', 'c', 0});
    // With capacity 2 only 'a' and 'b' are stored, the third byte keeps 0xEE, and the rest up to
    // the terminator is still read off.
    call(game::cartdev_recv_string, {scratch + 0x10, 2});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(bytes_at(scratch + 0x10, 3), (Bytes{'a', 'b', 0xEE}));
    EXPECT_EQ(host.pending_bytes(), 0u);

    host.queue_bytes({'x', 0});
    // Capacity 0 stores nothing but still reads through the terminator.
    call(game::cartdev_recv_string, {scratch + 0x10, 0});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u8_at(scratch + 0x10), 'a');
}

// Each sync sends the request byte; the first gets the answer byte back and succeeds, the second
// gets 0x12 and fails.
TEST_F(LinkTest, SyncNeedsTheAnswerByte) {
    host.queue_bytes({link::sync_answer, 0x12});
    call(game::cartdev_sync);
    EXPECT_EQ(v0(), 1u);
    call(game::cartdev_sync);
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(host.sent_bytes, (Bytes{link::sync_request, link::sync_request}));
}

// Each setter changes one field of a register's mirror and writes the whole mirror out; output is
// set and cleared again, leaving only attention in aux.
TEST_F(LinkTest, BitSettersChangeOneFieldOfTheMirror) {
    call(game::cartdev_init);
    EXPECT_EQ(host.written(link::cfg), link::cfg_bits::enable);
    call(game::cartdev_set_attention, {1});
    call(game::cartdev_set_output, {1});
    call(game::cartdev_set_output, {0});
    call(game::cartdev_set_mode, {5});
    call(game::cartdev_set_strobe, {1});
    call(game::cartdev_set_enable, {0});
    EXPECT_EQ(u8_at(link::mirror_of(link::aux)), link::aux_bits::attention);
    EXPECT_EQ(host.written(link::aux), link::aux_bits::attention);
    EXPECT_EQ(host.written(link::ctrl), 5 | link::ctrl_bits::strobe);
    EXPECT_EQ(host.written(link::cfg), 0);
    call(game::cartdev_attention_acked);
    EXPECT_EQ(v0(), 1u);
    // A raw register write sends only the low byte, 0xC7 of 0x1C7.
    call(game::cartdev_reg_write, {static_cast<std::int32_t>(link::data), 0x1C7});
    EXPECT_EQ(host.written(link::data), 0xC7);
    EXPECT_EQ(u8_at(link::mirror_of(link::data)), 0) << "raw writes leave the mirror alone";
}

// Without a host the first poll ends the wait despite a count of 1000.
TEST_F(LinkTest, WithNoHostAWaitPollsOnce) {
    host.present = false;
    put_u32(link::timeout_count, 1000);
    call(game::cartdev_recv_byte, {scratch});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(host.register_reads, 1u);
}

// The device layer's own stand-in, with no host installed: a poll of the monitor gives up
// after its first read even with the largest wait count.
class NoHostTest : public testkit::GameTest {};

TEST_F(NoHostTest, TheStandInAnswersNoHostPresent) {
    EXPECT_FALSE(game::devices::host_link().host_present());
    put_u32(link::timeout_count, 0x7FFFFFFF);
    call(game::cartdev_dispatch);
    EXPECT_EQ(u32_at(link::timed_out), 1u);
    EXPECT_EQ(u8_at(link::mirror_of(link::ctrl)), link::ctrl_bits::byte_receive | link::ctrl_bits::strobe);
}

}  // namespace
