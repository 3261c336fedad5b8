#include "ostrel/threads.hpp"
#include "thread_fields.hpp"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "ostrel/messages.hpp"
#include "platform/signal_stack.hpp"
#include "platform/thread.hpp"
#include "thread_context.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/mips_context.hpp"

namespace ostrel {

namespace {

thread_local std::uint32_t current_thread = 0;
thread_local bool game_thread_flag = false;


std::uint16_t state_of(std::uint8_t* rdram, std::uint32_t thread) { return vexo::load_u16(rdram, thread + os_thread::state); }

std::uint32_t thread_or_current(std::uint32_t thread) { return thread == 0 ? current_thread : thread; }

const OSThread& record_of(std::uint8_t* rdram, std::uint32_t thread) {
    return *reinterpret_cast<const OSThread*>(vexo::host_ptr(rdram, thread));
}

// Gives the run token to `thread`; the caller parks on its own semaphore afterwards, or ends.
void release_thread(std::uint8_t* rdram, std::uint32_t thread) { thread_context(rdram, thread)->running.signal(); }

void game_thread_func(std::uint8_t* rdram, std::uint32_t thread, std::uint32_t entry, std::uint32_t argument,
                      UltraThreadContext* context) {
    const platform::AlternateSignalStack signal_stack;
    current_thread = thread;
    game_thread_flag = true;
    set_native_thread_name(get_game_thread_name(record_of(rdram, thread)));
    context->initialized.signal();

    try {
        wait_for_resumed(rdram, context);
        if (thread_context(rdram, thread) == context) {
            const std::uint32_t stack = vexo::load_u32(rdram, thread + os_thread::stack_pointer);
            vexo::run_thread_entry(rdram, entry, vexo::sign_extend(stack), vexo::sign_extend(argument));
        }
    } catch (const thread_terminated&) {
    }

    // Still ours: the entry returned or the thread destroyed itself, so it holds the token
    // and passes it on. A thread destroyed by another one holds nothing.
    if (thread_context(rdram, thread) == context) {
        set_thread_context(rdram, thread, nullptr);
        if (thread_queue_empty(rdram, run_queue)) throw std::runtime_error("No threads left to run!\n");
        release_thread(rdram, thread_queue_pop(rdram, run_queue));
    }
    push_finished_thread(context);
}

}  // namespace

std::uint32_t get_current_thread() { return current_thread; }
bool is_game_thread() { return game_thread_flag; }
void mark_current_thread_as_game_thread() { game_thread_flag = true; }

void schedule_running_thread(std::uint8_t* rdram, std::uint32_t thread) {
    thread_queue_insert(rdram, run_queue, thread);
    vexo::store_u16(rdram, thread + os_thread::state, thread_state_started);
}

void wait_for_resumed(std::uint8_t* rdram, UltraThreadContext* context) {
    context->running.wait();
    if (thread_context(rdram, current_thread) != context) throw thread_terminated();
}

void resume_thread_and_wait(std::uint8_t* rdram, std::uint32_t thread) {
    // Read before the release: once the other thread runs it may destroy this one.
    UltraThreadContext* own = thread_context(rdram, current_thread);
    release_thread(rdram, thread);
    wait_for_resumed(rdram, own);
}

void run_next_thread_and_wait(std::uint8_t* rdram) {
    if (thread_queue_empty(rdram, run_queue)) throw std::runtime_error("No threads left to run!\n");
    resume_thread_and_wait(rdram, thread_queue_pop(rdram, run_queue));
}

void check_running_queue(std::uint8_t* rdram) {
    // A host thread without a current thread holds no token to give up.
    if (current_thread == 0) return;
    const std::uint32_t head = thread_queue_peek(rdram, run_queue);
    if (head == 0 || priority_of(rdram, head) <= priority_of(rdram, current_thread)) return;
    thread_queue_pop(rdram, run_queue);
    schedule_running_thread(rdram, current_thread);
    resume_thread_and_wait(rdram, head);
}

void wait_forever(std::uint8_t* rdram) {
    for (;;) {
        wait_for_external_message(rdram);
        check_running_queue(rdram);
    }
}

void noop() {}

void create_thread(std::uint8_t* rdram, std::uint32_t thread, std::int32_t id, std::uint32_t entry,
                   std::uint32_t argument, std::uint32_t stack, std::int32_t priority) {
    vexo::store_u32(rdram, thread + os_thread::next, 0);
    vexo::store_u32(rdram, thread + os_thread::queue, 0);
    vexo::store_u32(rdram, thread + os_thread::priority, static_cast<std::uint32_t>(priority));
    vexo::store_u32(rdram, thread + os_thread::id, static_cast<std::uint32_t>(id));
    vexo::store_u16(rdram, thread + os_thread::state, thread_state_created);
    vexo::store_u32(rdram, thread + os_thread::stack_pointer, stack - 16);

    auto context = std::make_unique<UltraThreadContext>();
    set_thread_context(rdram, thread, context.get());
    try {
        context->host_thread = std::thread(game_thread_func, rdram, thread, entry, argument, context.get());
    } catch (...) {
        set_thread_context(rdram, thread, nullptr);
        throw;
    }
    context->initialized.wait();
    context.release();  // owned by the thread cleaner from here on
}

void start_thread(std::uint8_t* rdram, std::uint32_t thread) {
    if (current_thread != 0) {
        schedule_running_thread(rdram, thread);
        check_running_queue(rdram);
    } else {
        // No game thread holds the token (the game-start thread): the target starts at once.
        vexo::store_u16(rdram, thread + os_thread::state, thread_state_started);
        release_thread(rdram, thread);
    }
}

void destroy_thread(std::uint8_t* rdram, std::uint32_t thread) {
    if (thread == 0 || thread == current_thread) throw thread_terminated();
    if (state_of(rdram, thread) != thread_state_created) {
        thread_queue_remove(rdram, vexo::load_u32(rdram, thread + os_thread::queue), thread);
    }
    UltraThreadContext* context = thread_context(rdram, thread);
    if (context == nullptr) return;
    set_thread_context(rdram, thread, nullptr);
    context->running.signal();
}

void set_thread_priority(std::uint8_t* rdram, std::uint32_t thread, std::int32_t priority) {
    const std::uint32_t target = thread_or_current(thread);
    if (priority_of(rdram, target) == priority) return;
    vexo::store_u32(rdram, target + os_thread::priority, static_cast<std::uint32_t>(priority));
    if (target != current_thread && state_of(rdram, target) != thread_state_created) {
        // Re-sort only where the thread still waits: a finished or destroyed thread's
        // `queue` word names a list that no longer holds it.
        const std::uint32_t queue = vexo::load_u32(rdram, target + os_thread::queue);
        if (thread_queue_remove(rdram, queue, target)) thread_queue_insert(rdram, queue, target);
    }
    check_running_queue(rdram);
}

std::int32_t get_thread_priority(std::uint8_t* rdram, std::uint32_t thread) {
    return priority_of(rdram, thread_or_current(thread));
}

std::string get_game_thread_name(const OSThread& thread) {
    if (const auto name = thread_callbacks().thread_name) return name(thread);
    // Words sit in host order, so the field is at the record's host address plus its offset.
    std::int32_t id;
    std::memcpy(&id, reinterpret_cast<const std::uint8_t*>(&thread) + os_thread::id, sizeof(id));
    return "Game Thread " + std::to_string(id);
}

void set_native_thread_name(const std::string& name) { platform::set_current_thread_name(name); }

void set_native_thread_priority(int level) {
    if (level < 0 || level > 4) throw std::runtime_error("Invalid thread priority!");
}

}  // namespace ostrel
