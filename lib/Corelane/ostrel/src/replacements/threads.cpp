// Replacements of the console library's thread and message-queue functions.

#include "ostrel/messages.hpp"
#include "ostrel/threads.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::arg_u32;
using vexo::return_s32;
using vexo::stack_arg_u32;

// Arguments are a0 thread record, a1 id, a2 entry, a3 argument, and stack words 0 and 1 for stack
// and priority. The id and the priority are reinterpreted as signed.
GAME_FUNCTION(osCreateThread) {
    ostrel::create_thread(rdram, arg_u32(ctx, 0), static_cast<std::int32_t>(arg_u32(ctx, 1)), arg_u32(ctx, 2),
                          arg_u32(ctx, 3), stack_arg_u32(rdram, ctx, 0),
                          static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 1)));
}

GAME_FUNCTION(osStartThread) { ostrel::start_thread(rdram, arg_u32(ctx, 0)); }

GAME_FUNCTION(osDestroyThread) { ostrel::destroy_thread(rdram, arg_u32(ctx, 0)); }

GAME_FUNCTION(osSetThreadPri) {
    ostrel::set_thread_priority(rdram, arg_u32(ctx, 0), static_cast<std::int32_t>(arg_u32(ctx, 1)));
}

GAME_FUNCTION(osGetThreadPri) { return_s32(ctx, ostrel::get_thread_priority(rdram, arg_u32(ctx, 0))); }

// Lays out an empty ring with both waiting lists empty, no valid messages and first at slot 0.
// Argument 1 is the slot array address and argument 2 the slot count. With a count of zero, every
// non-blocking send and receive fails, because the ring never has room or messages.
GAME_FUNCTION(osCreateMesgQueue) {
    namespace q = ostrel::os_mesg_queue;
    const std::uint32_t mq = arg_u32(ctx, 0);
    vexo::store_u32(rdram, mq + q::mtqueue, 0);
    vexo::store_u32(rdram, mq + q::fullqueue, 0);
    vexo::store_u32(rdram, mq + q::validCount, 0);
    vexo::store_u32(rdram, mq + q::first, 0);
    vexo::store_u32(rdram, mq + q::msgCount, arg_u32(ctx, 2));
    vexo::store_u32(rdram, mq + q::msg, arg_u32(ctx, 1));
}

// Argument 2 is the flag; only mesg_block makes the call wait. The result is 0 on success and -1
// otherwise.
GAME_FUNCTION(osRecvMesg) {
    return_s32(ctx, ostrel::recv_message(rdram, arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2)));
}

GAME_FUNCTION(osSendMesg) {
    return_s32(ctx, ostrel::send_message(rdram, arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2)));
}

GAME_FUNCTION(osJamMesg) {
    return_s32(ctx, ostrel::jam_message(rdram, arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2)));
}

}  // namespace game
