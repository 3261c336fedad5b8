// The loader's pull of decoded blocks: the commands it writes and the count it keeps.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../audio/acodec_records.hpp"
#include "../audio/records.hpp"
#include "acodec_fixture.hpp"
#include "game/functions.hpp"
#include "vexo/native_args.hpp"

namespace acodec_test {
namespace {

using namespace game::acodec;
namespace lf = game::al::load_filter;

// Fixture-chosen addresses for the loader record, its wave-table record, the 16-bit DMEM offset
// slot and the command buffer.
constexpr std::uint32_t loader = 0x80392000;
constexpr std::uint32_t wave = 0x80392100;
constexpr std::uint32_t dmem_offset = 0x80392200;
constexpr std::uint32_t commands = 0x80393000;

struct Command {
    std::uint32_t w0;
    std::uint32_t w1;
    bool operator==(const Command&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Command& c) {
    return out << std::hex << "{" << c.w0 << ", " << c.w1 << "}";
}

class AcodecPullTest : public AcodecTest {
protected:
    void SetUp() override {
        AcodecTest::SetUp();
        // Links loader, wave table and stream. A nonzero wave base is what lets the pull decode at
        // all, as the missing-wave test shows.
        put_u32(loader + lf::table, wave);
        put_u32(wave + game::al::wave_table::base, stream_address);
    }

    // Blocks handed out by a stand-in decoder, then 0.
    void decoder_gives(std::vector<std::uint32_t> blocks) {
        blocks_ = std::move(blocks);
        // Replaces the decoder: each call is counted and returns the next listed block address,
        // then 0 once the list runs out, as an exhausted stream does.
        fake(game::acodec_decode_block, [this](std::uint8_t*, MipsContext* c) {
            ++decodes_;
            vexo::return_s32(c, decodes_ <= blocks_.size() ? static_cast<std::int32_t>(blocks_[decodes_ - 1]) : 0);
        });
    }

    std::vector<Command> pull(std::int16_t outp, std::int32_t count) {
        put_u16(dmem_offset, static_cast<std::uint16_t>(outp));
        // Arguments are the loader, the offset slot, the sample count, 0 and the command buffer.
        // v0 is the end of the written commands, so each 8-byte pair below v0 is one command.
        call(game::acodec_pull, {loader, dmem_offset, count, 0, commands});
        std::vector<Command> written;
        for (std::uint32_t at = commands; at < v0(); at += 8) written.push_back({u32_at(at), u32_at(at + 4)});
        return written;
    }

    std::int32_t samples_left() const { return static_cast<std::int32_t>(u32_at(loader + lf::sample)); }

    std::size_t decodes_ = 0;

private:
    std::vector<std::uint32_t> blocks_;
};

TEST_F(AcodecPullTest, PullAcrossTwoBlocks) {
    decoder_gives({0x80172F60, 0x80172D60});
    EXPECT_EQ(pull(0x140, 300), (std::vector<Command>{
                                    {0x08000140, 520}, {0x04000000, 0x00172F60},  // 256 samples, aligned
                                    {0x08000340, 96}, {0x04000000, 0x00172D60},   // the other 44
                                }));
    EXPECT_EQ(decodes_, 2u);
    // The second block supplied 44 samples, so 256 - 44 = 212 remain and pullPos sits 88 bytes
    // into it.
    EXPECT_EQ(samples_left(), 212);
    EXPECT_EQ(u32_at(vars::pullPos), 0x80172D60u + 88);
    EXPECT_EQ(u16_at(dmem_offset), 0x140);
}

TEST_F(AcodecPullTest, MisalignedSourceAndDestinationAreMovedIntoPlace) {
    decoder_gives({0x80172F60});
    pull(0x140, 3);  // leaves the block position 6 bytes past an 8-byte boundary
    EXPECT_EQ(pull(0x146, 10), (std::vector<Command>{
                                   {0x08000148, 0x20},  // (6 + 20) & ~7 + 8
                                   {0x04000000, 0x00172F60},
                                   {0x0A00014E, 0x01460014},
                               }));
    // The block has given 3 + 10 samples, leaving 256 - 13 = 243.
    EXPECT_EQ(samples_left(), 243);
}

TEST_F(AcodecPullTest, EndOfStreamClearsTheRest) {
    decoder_gives({0x80172F60});
    // Only 256 of the 260 samples exist. The last 4 samples, 8 bytes at 0x340, are cleared, and
    // the position and count are reset to 0.
    EXPECT_EQ(pull(0x140, 260), (std::vector<Command>{
                                    {0x08000140, 520},
                                    {0x04000000, 0x00172F60},
                                    {0x02000340, 8},
                                }));
    EXPECT_EQ(u32_at(vars::pullPos), 0u);
    EXPECT_EQ(samples_left(), 0);
}

TEST_F(AcodecPullTest, MissingWaveDataClearsAndNothingWantedWritesNothing) {
    decoder_gives({0x80172F60});
    put_u32(wave + game::al::wave_table::base, 0);
    // With no wave data, all 184 samples (368 bytes) are cleared. A zero count then writes no
    // command, and the decoder is never called in either case.
    EXPECT_EQ(pull(0x140, 184), (std::vector<Command>{{0x02000140, 368}}));
    put_u32(wave + game::al::wave_table::base, stream_address);
    EXPECT_TRUE(pull(0x140, 0).empty());
    EXPECT_EQ(v0(), commands);
    EXPECT_EQ(decodes_, 0u);
}

TEST_F(AcodecPullTest, EmptyStreamClearsTheWholeRequest) {
    put_stream(0, 0, {});
    call(game::acodec_open, {stream_address, 22050, 0x80390F00});
    // Zero blocks give a duration of 0, and the pull clears the whole request instead of copying
    // any samples.
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(pull(0x140, 184), (std::vector<Command>{{0x02000140, 368}}));
}

}  // namespace
}  // namespace acodec_test
