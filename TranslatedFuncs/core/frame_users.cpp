// Frame users: the two halves of the double-buffered display list. While the RSP may still
// read a frame's data, a purge of the heap waits for that frame's release by the manager
// thread; the frame being built is marked invalid instead, so it is not submitted.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "manager_records.hpp"
#include "os_calls.hpp"
#include "queue_lock.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using queue_lock::ManagerLock;

constexpr std::uint32_t no_user = 0xFFFFFFFF;

std::uint32_t user_word(std::uint32_t first, std::uint32_t user) { return first + 4 * user; }

std::uint32_t current_user(const std::uint8_t* rdram) { return vexo::load_u32(rdram, manager::current_frame_user); }

}  // namespace

// With the manager lock held: waits, without the lock, for a release of every active
// frame user other than the current one.
GAME_FUNCTION(mem_wait_frame_users) {
    std::uint32_t waiting = 0;
    for (std::uint32_t user = 0; user < manager::frame_user_count; ++user) {
        if (vexo::load_u32(rdram, user_word(manager::frame_active, user)) == 0) continue;
        if (user == current_user(rdram)) {
            vexo::store_u32(rdram, user_word(manager::frame_valid, user), 0);
        } else {
            vexo::store_u32(rdram, user_word(manager::frame_pending, user), 1);
            ++waiting;
        }
    }
    if (waiting == 0) return;
    queue_lock::release(rdram, ctx, heap::manager_lock);
    for (std::uint32_t i = 0; i < waiting; ++i) os::receive(rdram, ctx, manager::release_queue, 0);
    queue_lock::take(rdram, ctx, heap::manager_lock);
}

// a0 frame user: it becomes the current user, its frame valid.
GAME_FUNCTION(frame_user_begin) {
    const std::uint32_t user = vexo::arg_u32(ctx, 0);
    ManagerLock lock(rdram, ctx);
    vexo::store_u32(rdram, manager::current_frame_user, user);
    vexo::store_u32(rdram, user_word(manager::frame_valid, user), 1);
}

// v0 = the current user's frame-valid word (non-zero: the frame may be submitted); no
// current user afterwards.
GAME_FUNCTION(frame_user_end) {
    std::uint32_t valid = 0;
    {
        ManagerLock lock(rdram, ctx);
        valid = vexo::load_u32(rdram, user_word(manager::frame_valid, current_user(rdram)));
        vexo::store_u32(rdram, manager::current_frame_user, no_user);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(valid));
}

// a0 frame user: the RSP is done with it; the manager thread releases it.
GAME_FUNCTION(frame_user_done) { os::send(rdram, ctx, manager::request_queue, vexo::arg_u32(ctx, 0), os::block); }

GAME_FUNCTION(frame_user_invalidate) {
    abi::call(rdram, ctx, frame_user_hook, {});
    vexo::store_u32(rdram, user_word(manager::frame_valid, current_user(rdram)), 0);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(frame_user_hook) {}

// a0 frame user: v0 = its pending word, a0 = 4 x user, then the tail.
GAME_FUNCTION(frame_user_release) {
    const std::uint32_t user = vexo::arg_u32(ctx, 0);
    ctx->gpr[vexo::reg::v0] = vexo::sign_extend(vexo::load_u32(rdram, user_word(manager::frame_pending, user)));
    ctx->gpr[vexo::reg::a0] = vexo::sign_extend(4 * user);
    frame_user_release_tail(rdram, ctx);
}

// v0 pending word, a0 byte offset of the user's words: a pending purge gets its release.
GAME_FUNCTION(frame_user_release_tail) {
    if (static_cast<std::uint32_t>(ctx->gpr[vexo::reg::v0]) == 0) return;
    vexo::store_u32(rdram, manager::frame_pending + vexo::arg_u32(ctx, 0), 0);
    os::send(rdram, ctx, manager::release_queue, 0, os::block);
}

}  // namespace game
