// Unpacking resource blocks: both methods through the resource callback, plain copies, and
// packed blocks that are broken or lie about their lengths.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core_services.hpp"
#include "rnc_packer.hpp"

namespace {

using core_test::CoreTest;
using Bytes = std::vector<std::uint8_t>;

struct FetchResult {
    std::uint32_t result = 0;
    std::uint32_t header = 0;
    Bytes data;
};

class RncTest : public CoreTest {
protected:
    // Fetches each block on the main thread with the memory manager running. A block goes
    // through res_callback (the job function) with flag 0, else through res_fetch.
    std::vector<FetchResult> fetch_all(const std::vector<Bytes>& blocks, std::uint32_t flag = 0) {
        std::vector<FetchResult> results;
        run_main([&](MipsContext* c) {
            start_manager(c);
            for (const Bytes& block : blocks) {
                FetchResult& out = results.emplace_back();
                const std::uint32_t r = request_with_block(c, block);
                out.result =
                    flag == 0 ? call_on(c, game::res_callback, {0, r}) : call_on(c, game::res_fetch, {r, flag});
                out.header = u32_at(r);
                if (out.header != 0) out.data = bytes_at(u32_at(out.header), u32_at(out.header + 4));
            }
        });
        return results;
    }

    FetchResult fetch(const Bytes& block, std::uint32_t flag = 0) { return fetch_all({block}, flag).at(0); }
};

TEST_F(RncTest, BothMethodsUnpackThroughTheResourceCallback) {
    const Bytes data = core_test::sample_text(20000, 7);
    const std::vector<Bytes> blocks = {core_test::pack_huffman(data), core_test::pack_lz(data)};
    const std::vector<FetchResult> results = fetch_all(blocks);
    for (int method : {1, 2}) {
        SCOPED_TRACE("method " + std::to_string(method));
        ASSERT_LT(blocks[method - 1].size(), data.size() / 2) << "the sample should pack";
        const FetchResult& fetched = results[method - 1];
        EXPECT_EQ(fetched.result, 1u);
        ASSERT_NE(fetched.header, 0u);
        EXPECT_EQ(u32_at(fetched.header + 4), data.size());
        EXPECT_EQ(fetched.data, data);
    }
}

TEST_F(RncTest, HuffmanBlocksOfManyRunsAndARunOfNothing) {
    // More runs than one block holds: the stream continues in a second block.
    Bytes data;
    for (int i = 0; i < 70000; ++i) {
        data.push_back(static_cast<std::uint8_t>(i * 7 + i / 256));
        data.insert(data.end(), {'a', 'b', 'a'});
    }
    std::vector<Bytes> blocks = {core_test::pack_huffman(data)};

    // One block of count 1: a single run and no match; a run of 0 copies nothing.
    const std::vector<Bytes> literals = {Bytes{1, 2, 3, 4, 5}, Bytes{}};
    for (const Bytes& literal : literals) {
        core_test::HuffmanStream s;
        for (int t = 0; t < 3; ++t) s.fixed_table();
        s.bits(1, 16);
        s.value(static_cast<std::uint32_t>(literal.size()));
        s.raw(literal);
        blocks.push_back(core_test::with_header(1, literal.size(), s.take()));
    }
    const std::vector<FetchResult> results = fetch_all(blocks);
    EXPECT_EQ(results[0].data, data);
    for (std::size_t i = 0; i < literals.size(); ++i) {
        EXPECT_EQ(results[1 + i].result, 1u);
        EXPECT_EQ(results[1 + i].data, literals[i]);
    }
}

TEST_F(RncTest, LzTokensWithoutMatchesDoWhatTheirBitsSay) {
    Bytes twelve(12), seventy_two(72);
    for (std::size_t i = 0; i < seventy_two.size(); ++i) seventy_two[i] = static_cast<std::uint8_t>(0xA0 + i);
    for (std::size_t i = 0; i < twelve.size(); ++i) twelve[i] = static_cast<std::uint8_t>(i + 1);
    core_test::LzStreamWriter s;
    s.literal_run(twelve);
    s.bits(0b1111, 4);  // 1111, byte 0, bit 1: carry on
    s.byte(0);
    s.bit(1);
    s.literal_run(seventy_two);
    s.literal(0x55);
    s.match(1, 9);  // a distance of 1 repeats the last byte
    s.match(84, 2);
    s.end();
    Bytes expected = twelve;
    expected.insert(expected.end(), seventy_two.begin(), seventy_two.end());
    expected.insert(expected.end(), 10, 0x55);
    expected.insert(expected.end(), {11, 12});
    EXPECT_EQ(fetch(core_test::with_header(2, expected.size(), s.take())).data, expected);
}

TEST_F(RncTest, PlainBlocksAreCopiedOrLeftAsTheyAre) {
    Bytes plain = {'R', 'N', 'D', 1, 9, 8, 7, 6, 5, 4, 3, 2};  // differs in the third tag letter
    const FetchResult copied = fetch(plain);
    EXPECT_EQ(copied.result, 1u);
    EXPECT_EQ(copied.data, plain);
}

TEST_F(RncTest, WithTheFlagAPlainBlockIsLeftAsItIs) {
    const Bytes plain = {9, 8, 7, 6, 5, 4, 3, 2};
    const FetchResult kept = fetch(plain, 1);
    EXPECT_EQ(kept.result, 1u);
    EXPECT_EQ(kept.data, plain);
}

TEST_F(RncTest, APackedBlockWithTheFlagGoesToTheTopWithFixedFlags) {
    const Bytes data = core_test::sample_text(3000, 3);
    const FetchResult fetched = fetch(core_test::pack_lz(data), 1);
    EXPECT_EQ(fetched.result, 1u);
    EXPECT_EQ(fetched.data, data);
    EXPECT_EQ(u32_at(fetched.header + 8) & 0x23u, 0x23u);
}

// Packed blocks from a patched cartridge: each leaves the request without a block and
// gives 0, never a block that was not filled or writes past one.
TEST_F(RncTest, BrokenPackedBlocksLeaveTheRequestWithoutData) {
    const Bytes data = core_test::sample_text(4000, 11);
    struct Case {
        const char* what;
        Bytes block;
    };
    std::vector<Case> cases;
    Bytes unknown = core_test::pack_lz(data);
    unknown[3] = 0;
    cases.push_back({"unknown method", unknown});
    for (const Bytes& packed : {core_test::pack_huffman(data), core_test::pack_lz(data)}) {
        Bytes short_output = packed;
        short_output[7] = static_cast<std::uint8_t>(short_output[7] - 100);  // unpacked length 100 bytes short
        cases.push_back({"output longer than its block", short_output});
        Bytes truncated = packed;
        truncated.resize(packed.size() / 2);
        cases.push_back({"input cut short", truncated});
    }
    Bytes huge = core_test::pack_lz(data);
    for (int i = 4; i < 8; ++i) huge[i] = 0xFF;
    cases.push_back({"unpacked length beyond the heap's sizes", huge});
    core_test::LzStreamWriter far;
    far.literal(1);
    far.match(2, 3);  // reaches before the start of the output
    far.end();
    cases.push_back({"match before the output", core_test::with_header(2, 4, far.take())});
    cases.push_back({"header cut short", Bytes{'R', 'N', 'C', 2, 0, 0, 0, 4}});

    std::vector<Bytes> blocks;
    for (const Case& c : cases) blocks.push_back(c.block);
    const std::vector<FetchResult> results = fetch_all(blocks);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(results[i].result, 0u);
        EXPECT_EQ(results[i].header, 0u);
    }
}

}  // namespace
