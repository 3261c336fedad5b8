#include "queue_lock.hpp"

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::queue_lock {

namespace {

constexpr std::uint32_t os_mesg_block = 1;

std::int32_t add_to_count(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock, std::int32_t delta) {
    const std::uint32_t mask = abi::call(rdram, ctx, __osDisableInt, {});
    const auto count = static_cast<std::int32_t>(vexo::load_u32(rdram, lock + use_count) + static_cast<std::uint32_t>(delta));
    vexo::store_u32(rdram, lock + use_count, static_cast<std::uint32_t>(count));
    abi::call(rdram, ctx, __osRestoreInt, {mask});
    return count;
}

}  // namespace

void take(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock) {
    if (add_to_count(rdram, ctx, lock, 1) != 1) abi::call(rdram, ctx, osRecvMesg, {lock, 0, os_mesg_block});
}

void release(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lock) {
    if (add_to_count(rdram, ctx, lock, -1) != 0) abi::call(rdram, ctx, osSendMesg, {lock, 0, os_mesg_block});
}

}  // namespace game::queue_lock
