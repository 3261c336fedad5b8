// Opening a stream and decoding its blocks into the two alternating output halves.

#include "../audio/acodec_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace acodec;

// Samples per block times microseconds per second.
constexpr std::int64_t block_microsamples = 256 * 1000000;

}  // namespace

// a0 stream, a1 output rate, a2 address that receives header word 0; v0 = the stream's
// duration in microseconds (low 32 bits).
GAME_FUNCTION(acodec_open) {
    const std::uint32_t stream_address = vexo::arg_u32(ctx, 0);
    const std::uint32_t rate = vexo::arg_u32(ctx, 1);
    const std::uint32_t word0_out = vexo::arg_u32(ctx, 2);
    const std::uint32_t word0 = vexo::load_u32(rdram, stream_address + stream::word0);
    const std::uint32_t blocks = vexo::load_u32(rdram, stream_address + stream::blocks);

    const std::uint32_t record = state_address;
    vexo::store_u32(rdram, record + state::stream, stream_address);
    vexo::store_u32(rdram, record + state::word0, word0);
    vexo::store_u32(rdram, record + state::blockCount, blocks);
    vexo::store_u32(rdram, record + state::word2, vexo::load_u32(rdram, stream_address + stream::word2));
    vexo::store_u32(rdram, record + state::blocksLeft, blocks);
    vexo::store_u32(rdram, record + state::readPtr, stream_address + stream::bits);

    // readerBits and window share one word.
    vexo::store_u32(rdram, vars::readerBits, 0);
    vexo::store_u16(rdram, vars::windowBits, 0);
    vexo::store_u16(rdram, vars::firstBlockDone, 0);
    vexo::store_u16(rdram, vars::tablesBuilt, 0);
    vexo::store_u32(rdram, word0_out, word0);

    const auto microsamples =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(blocks)) * block_microsamples);
    const std::uint64_t duration = abi::call_u64(rdram, ctx, __udivdi3, microsamples, rate);
    vexo::return_s32(ctx, static_cast<std::int32_t>(static_cast<std::uint32_t>(duration)));
}

// v0 = the address of the 256 new samples, or 0 when the stream has no block left.
GAME_FUNCTION(acodec_decode_block) {
    const std::uint32_t record = state_address;
    const std::uint32_t left = vexo::load_u32(rdram, record + state::blocksLeft);
    if (left == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::call(rdram, ctx, acodec_unpack, {record});
    std::uint32_t half = vexo::load_u16(rdram, vars::outIndex) + 1u;
    if ((half & ~1u) != 0) half = 0;
    vexo::store_u16(rdram, vars::outIndex, static_cast<std::uint16_t>(half));
    const std::uint32_t output = vars::outputBlocks + block_bytes * half;
    abi::call(rdram, ctx, acodec_transform, {output, record});
    vexo::store_u32(rdram, record + state::blocksLeft, vexo::load_u32(rdram, record + state::blocksLeft) - 1);
    vexo::return_s32(ctx, static_cast<std::int32_t>(output));
}

}  // namespace game
