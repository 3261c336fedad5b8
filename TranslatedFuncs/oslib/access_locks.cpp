// The console library's SI and PI access locks: a message queue of capacity 1 holding
// one token. Getting the lock receives the token (blocking); releasing sends it back.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

struct AccessLock {
    std::uint32_t created_flag;  // u32
    std::uint32_t queue;         // OSMesgQueue
    std::uint32_t buffer;        // its one-message buffer
};

constexpr AccessLock si_lock{0x80110610, 0x80175CD0, 0x80175CC0};
constexpr AccessLock pi_lock{0x80110690, 0x80176FB0, 0x80176FA0};

constexpr std::uint32_t no_block = 0;
constexpr std::uint32_t block = 1;

void create(std::uint8_t* rdram, MipsContext* ctx, const AccessLock& lock) {
    vexo::store_u32(rdram, lock.created_flag, 1);
    abi::call(rdram, ctx, game::osCreateMesgQueue, {lock.queue, lock.buffer, 1});
    abi::call(rdram, ctx, game::osSendMesg, {lock.queue, 0, no_block});
}

void get(std::uint8_t* rdram, MipsContext* ctx, const AccessLock& lock, MipsFunction creator) {
    if (vexo::load_u32(rdram, lock.created_flag) == 0) abi::call(rdram, ctx, creator, {});
    abi::StackFrame frame(ctx, 0x10 + 8);
    abi::call(rdram, ctx, game::osRecvMesg, {lock.queue, frame.at(0x10), block});
}

void release(std::uint8_t* rdram, MipsContext* ctx, const AccessLock& lock) {
    abi::call(rdram, ctx, game::osSendMesg, {lock.queue, 0, no_block});
}

}  // namespace

GAME_FUNCTION(__osSiCreateAccessQueue) { create(rdram, ctx, si_lock); }
GAME_FUNCTION(__osSiGetAccess) { get(rdram, ctx, si_lock, game::__osSiCreateAccessQueue); }
GAME_FUNCTION(__osSiRelAccess) { release(rdram, ctx, si_lock); }

GAME_FUNCTION(__osPiCreateAccessQueue) { create(rdram, ctx, pi_lock); }
GAME_FUNCTION(__osPiGetAccess) { get(rdram, ctx, pi_lock, game::__osPiCreateAccessQueue); }
GAME_FUNCTION(__osPiRelAccess) { release(rdram, ctx, pi_lock); }

}  // namespace game
