// The host link monitor against a scripted host: one poll serves the host's commands
// until the host falls silent.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "link_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

namespace link = game::link;
using core_test::LinkTest;
using Bytes = std::vector<std::uint8_t>;

// Tests the link monitor's poll, cartdev_dispatch, against the LinkTest scripted host, which plays
// queued bytes, words and blocks and records what the game sends. Each command is a sync byte plus
// a code and its fields, answered with the answer byte; the poll keeps serving until the host has
// nothing left. The cases cover stores and loads of each width, block transfers, checksummed
// downloads, the ident string, the query hook, running code, and codes the monitor does not know.
constexpr std::uint8_t sync = link::sync_request;
constexpr std::uint8_t answer = link::sync_answer;
// An address for fake_at to stand in for code that the monitor calls or runs.
constexpr std::uint32_t code_address = 0x00123450;

class MonitorTest : public LinkTest {
protected:
    // Queues the sync byte and the command code; the command's fields are queued after it.
    void command(std::uint8_t code) { host.queue_bytes({sync, code}); }
    void poll() {
        call(game::cartdev_dispatch);
        // A poll that leaves bytes unread would mean a command read too few or too many fields.
        EXPECT_EQ(host.pending_bytes(), 0u) << "the poll ends only when the host is silent";
    }
    std::uint32_t download_word(std::uint32_t field) const { return u32_at(link::download_record + field); }
};

// Without a host the first register read times out, even with the largest wait count.
TEST_F(MonitorTest, WithNoHostAPollReturnsAfterOneRead) {
    host.present = false;
    put_u32(link::timeout_count, 0x7FFFFFFF);
    call(game::cartdev_dispatch);
    EXPECT_EQ(host.register_reads, 1u);
    EXPECT_EQ(timed_out(), 1u);
}

// Codes 0x42, 0x41 and 0x40 store a word, a halfword and a byte; 0x46, 0x45 and 0x44 send the same
// widths back after the answer byte.
TEST_F(MonitorTest, StoresAndLoadsEveryWidth) {
    command(0x42);
    host.queue_word(scratch);
    host.queue_word(0x01020304);
    host.queue_bytes({0x99});  // not a sync byte: skipped
    command(0x41);
    host.queue_word(scratch + 4);
    host.queue_bytes({0xBE, 0xEF});
    command(0x40);
    host.queue_word(scratch + 7);
    host.queue_bytes({0x5C});
    for (const std::uint8_t peek : {0x46, 0x45, 0x44}) {
        command(peek);
        host.queue_word(peek == 0x46 ? scratch : peek == 0x45 ? scratch + 4 : scratch + 7);
    }
    poll();
    EXPECT_EQ(u32_at(scratch), 0x01020304u);
    EXPECT_EQ(u16_at(scratch + 4), 0xBEEFu);
    EXPECT_EQ(u8_at(scratch + 7), 0x5C);
    EXPECT_EQ(host.sent_bytes,
              (Bytes{answer, answer, answer, answer, 1, 2, 3, 4, answer, 0xBE, 0xEF, answer, 0x5C}));
}

// Only two of the four value bytes arrive, so the word at scratch keeps its old value.
TEST_F(MonitorTest, AValueCutShortIsNotStored) {
    put_u32(scratch, 0xAAAAAAAA);
    command(0x42);
    host.queue_word(scratch);
    host.queue_bytes({1, 2});
    poll();
    EXPECT_EQ(u32_at(scratch), 0xAAAAAAAAu);
}

// 0x43 takes an address, a count and a block into memory; 0x47 sends count bytes from the address,
// here 8 and 9.
TEST_F(MonitorTest, BlocksMoveBothWays) {
    command(0x43);
    host.queue_word(scratch);
    host.queue_word(3);
    host.queue_block({7, 8, 9});
    command(0x47);
    host.queue_word(scratch + 1);
    host.queue_word(2);
    poll();
    EXPECT_EQ(bytes_at(scratch, 3), (Bytes{7, 8, 9}));
    EXPECT_EQ(host.sent_blocks, (std::vector<Bytes>{{8, 9}}));
}

// 0x18 takes a length, a checksum and the data; on a mismatch the data is still written but the
// record stays invalid.
TEST_F(MonitorTest, DownloadRecordsOnlyAMatchingChecksum) {
    command(0x18);
    host.queue_word(3);
    host.queue_word(0x2AC);  // "abc" sums to 0x2AB
    host.queue_block({'a', 'b', 'c'});
    poll();
    EXPECT_EQ(bytes_at(link::download_area, 3), (Bytes{'a', 'b', 'c'})) << "the data stays";
    EXPECT_EQ(download_word(link::download::valid), 0u);

    command(0x18);
    host.queue_word(3);
    host.queue_word(0x2AB);
    host.queue_block({'a', 'b', 'c'});
    poll();
    EXPECT_EQ(download_word(link::download::valid), 1u);
    EXPECT_EQ(download_word(link::download::address), link::download_area);
    EXPECT_EQ(download_word(link::download::length), 3u);
}

// A length one past the capacity is refused: nothing is written, the query hook is untouched and
// the record stays invalid.
TEST_F(MonitorTest, DownloadBeyondTheAreaIsRefused) {
    const std::uint32_t too_long = link::download_capacity + 1;
    put_u32(link::query_hook, 0x12345678);
    command(0x18);
    host.queue_word(too_long);
    host.queue_word(0);
    host.queue_block(Bytes(too_long, 0xEE));
    poll();
    EXPECT_EQ(u8_at(link::download_area), 0);
    EXPECT_EQ(u32_at(link::query_hook), 0x12345678u);
    EXPECT_EQ(download_word(link::download::valid), 0u);

    // A download of exactly the capacity works right after, so the refused block's bytes were all
    // read off the link.
    command(0x18);
    host.queue_word(link::download_capacity);
    host.queue_word(0);
    host.queue_block(Bytes(link::download_capacity, 0));
    poll();
    EXPECT_EQ(download_word(link::download::valid), 1u) << "the refused block left the link in step";
    EXPECT_EQ(download_word(link::download::length), link::download_capacity);
}

// 0x20 answers with a four-byte length, the lesser of the asked count and the string's 4 bytes,
// then that many bytes as a block.
TEST_F(MonitorTest, IdentSendsAtMostTheAskedLength) {
    put_bytes(link::ident_string, Bytes{'g', 'a', 'm', 'e', 0});
    command(0x20);
    host.queue_word(2);
    command(0x20);
    host.queue_word(0);
    command(0x20);
    host.queue_word(100);
    poll();
    EXPECT_EQ(host.sent_bytes, (Bytes{answer, 0, 0, 0, 2, answer, 0, 0, 0, 0, answer, 0, 0, 0, 4}));
    EXPECT_EQ(host.sent_blocks, (std::vector<Bytes>{{'g', 'a'}, {}, {'g', 'a', 'm', 'e'}}));
}

// With no hook installed a query answers 0 in four bytes; once installed, the hook gets the
// queried word and its return is sent high byte first.
TEST_F(MonitorTest, QueriesGoToTheInstalledHook) {
    command(0x23);
    host.queue_word(7);
    poll();
    EXPECT_EQ(host.sent_bytes, (Bytes{answer, 0, 0, 0, 0}));

    std::uint32_t asked = 0;
    fake_at(code_address, [&](std::uint8_t*, MipsContext* c) {
        asked = vexo::arg_u32(c, 0);
        vexo::return_s32(c, 0x0A0B0C0D);
    });
    call(game::cartdev_set_query_hook, {code_address});
    host.sent_bytes.clear();
    command(0x23);
    host.queue_word(0x106);
    poll();
    EXPECT_EQ(asked, 0x106u);
    EXPECT_EQ(host.sent_bytes, (Bytes{answer, 0x0A, 0x0B, 0x0C, 0x0D}));
}

// 0x22 skips address 0 and calls code at any other address, and the 0x44 after it is still served
// in the same poll.
TEST_F(MonitorTest, RunsCodeAtANonZeroAddress) {
    int runs = 0;
    fake_at(code_address, [&](std::uint8_t*, MipsContext*) { ++runs; });
    command(0x22);
    host.queue_word(0);
    command(0x22);
    host.queue_word(code_address);
    command(0x44);  // the poll goes on after the code returns
    host.queue_word(scratch);
    poll();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(host.sent_bytes, (Bytes{answer, answer, answer, 0}));
}

// 0x21, 0x3F and 0x48 each get the answer byte but read no fields, so the next queued byte is read
// as the next sync.
TEST_F(MonitorTest, UnknownCommandsReadNoFields) {
    command(0x21);
    command(0x3F);
    command(0x48);
    command(0x44);
    host.queue_word(scratch);
    poll();
    EXPECT_EQ(host.sent_bytes, (Bytes{answer, answer, answer, answer, 0}));
}

}  // namespace
