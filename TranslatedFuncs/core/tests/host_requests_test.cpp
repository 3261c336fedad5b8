// Requests the game starts over the host link, against a scripted host.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "link_fixture.hpp"

namespace {

namespace link = game::link;
using core_test::LinkTest;
using Bytes = std::vector<std::uint8_t>;

// The first byte of every request; the command byte follows it in host.sent_bytes: 0x80 open, 0x82
// read, 0x83 write, 0x84 seek, 0x85 tell, 0xC0 notify, 0xC1 print.
constexpr std::uint8_t sync = link::sync_request;

class RequestTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // Starting from 55 rather than the fixture's 1 lets expect_finished show that a request
        // leaves the outer wait count at 1 whatever it held before.
        put_u32(link::timeout_count, 55);
    }
    // After any request: attention dropped, the outer wait count at 1.
    void expect_finished() {
        // Only the last value written to the aux register is checked, so attention may be raised
        // during the request as long as it ends cleared.
        EXPECT_EQ(host.written(link::aux) & link::aux_bits::attention, 0);
        EXPECT_EQ(u32_at(link::timeout_count), 1u);
    }
};

// With the host absent, each request reads the register once, sets the timed-out flag and returns
// a fallback: 0 for most, but read and write give back their third argument (6 and 7 here).
TEST_F(RequestTest, WithNoHostEveryRequestGivesUpAtOnce) {
    host.present = false;
    const auto expect = [&](MipsFunction request, std::initializer_list<std::int64_t> args, std::uint32_t result) {
        // Zeroing scratch makes open and print see empty strings.
        put_u32(scratch, 0);
        // The counter is reset per request so each expects exactly one read.
        host.register_reads = 0;
        call(request, args);
        EXPECT_EQ(v0(), result);
        EXPECT_EQ(host.register_reads, 1u);
        EXPECT_EQ(timed_out(), 1u);
        expect_finished();
    };
    expect(game::cartdev_host_open, {scratch, scratch}, 0);
    expect(game::cartdev_host_close, {3}, 0);
    expect(game::cartdev_host_read, {scratch, 4, 6, 1}, 6);
    expect(game::cartdev_host_write, {scratch, 4, 7, 1}, 7);
    expect(game::cartdev_host_seek, {1, 2, 3}, 0);
    expect(game::cartdev_host_tell, {1}, 0);
    expect(game::cartdev_host_notify, {1}, 0);
    expect(game::cartdev_host_print, {scratch}, 0);
}

TEST_F(RequestTest, OpenSendsBothStringsAndTakesTheHostsWord) {
    put_bytes(scratch, Bytes{'f', 0});
    put_bytes(scratch + 8, Bytes{0});
    host.queue_bytes({link::sync_answer});
    host.queue_word(0x00000042);
    call(game::cartdev_host_open, {scratch, scratch + 8});
    EXPECT_EQ(v0(), 0x42u);
    // Open sends the first string with its terminator ('f', 0), then the second (just 0); the
    // host's word after its sync answer becomes the result, 0x42.
    EXPECT_EQ(host.sent_bytes, (Bytes{sync, 0x80, 'f', 0, 0}));
    EXPECT_EQ(timed_out(), 0u);
    expect_finished();
}

// Read sends the fourth argument (9), then size times count (3 × 2 = 6) as big-endian words,
// stores the host's six-byte block at the buffer and returns the count, 2.
TEST_F(RequestTest, ReadAndWriteMoveTheProductOfSizeAndCount) {
    host.queue_bytes({link::sync_answer, 0x01});
    host.queue_block({1, 2, 3, 4, 5, 6});
    call(game::cartdev_host_read, {scratch, 3, 2, 9});
    EXPECT_EQ(v0(), 2u);
    EXPECT_EQ(bytes_at(scratch, 6), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(host.sent_bytes, (Bytes{sync, 0x82, 0, 0, 0, 9, 0, 0, 0, 6}));

    host.sent_bytes.clear();
    host.queue_bytes({link::sync_answer, 0x01});
    // Write with count 0 sends a length of 0 and an empty block, and still consumes the host's
    // 0x01 answer.
    call(game::cartdev_host_write, {scratch + 2, 1, 0, 4});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(host.sent_bytes, (Bytes{sync, 0x83, 0, 0, 0, 4, 0, 0, 0, 0}));
    EXPECT_EQ(host.sent_blocks, (std::vector<Bytes>{{}})) << "an empty block still travels";
    EXPECT_EQ(host.pending_bytes(), 0u) << "the acknowledge byte was taken";
    expect_finished();
}

TEST_F(RequestTest, SeekAndTellReturnTheHostsWord) {
    host.queue_bytes({link::sync_answer});
    host.queue_word(0x1000);
    call(game::cartdev_host_seek, {5, 0x20, 1});
    EXPECT_EQ(v0(), 0x1000u);
    // Seek sends its three arguments as big-endian words; the result is the host's word unchanged.
    EXPECT_EQ(host.sent_bytes, (Bytes{sync, 0x84, 0, 0, 0, 5, 0, 0, 0, 0x20, 0, 0, 0, 1}));

    host.sent_bytes.clear();
    host.queue_bytes({link::sync_answer});
    host.queue_word(0xFFFFFFFF);
    call(game::cartdev_host_tell, {5});
    // An all-ones word passes through unchanged rather than being treated as a failure.
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
    EXPECT_EQ(host.sent_bytes, (Bytes{sync, 0x85, 0, 0, 0, 5}));
}

TEST_F(RequestTest, NotifyAndPrintSendTheirFields) {
    put_bytes(scratch, Bytes{'o', 'k', 0});
    // Each request waits for its own sync answer, hence two queued for two calls.
    host.queue_bytes({link::sync_answer, link::sync_answer});
    call(game::cartdev_host_notify, {0x01020304});
    call(game::cartdev_host_print, {scratch});
    EXPECT_EQ(host.sent_bytes, (Bytes{sync, 0xC0, 1, 2, 3, 4, sync, 0xC1, 'o', 'k', 0}));
}

// An answer other than sync_answer stops the request after the sync byte without setting the
// timed-out flag, but it still drops attention and restores the wait count.
TEST_F(RequestTest, AWrongSyncAnswerAbandonsWithoutTheFlag) {
    host.queue_bytes({0x12});
    call(game::cartdev_host_close, {3});
    EXPECT_EQ(host.sent_bytes, Bytes{sync});
    EXPECT_EQ(timed_out(), 0u);
    expect_finished();
}

}  // namespace
