#pragma once
// Game threads (OSThread records in RDRAM) on host threads, one running at a time.
//
// Every game thread has a host thread of its own, but only the holder of the single run
// token executes; the others are parked on their own semaphores. The token moves only at
// fixed points inside the runtime (blocking on a message queue, the end of a thread, a
// ready thread of higher priority), so the run queue, the thread queues and the records
// need no lock.

#include <cstdint>
#include <exception>
#include <string>

#include "ostrel/callbacks.hpp"

namespace ostrel {

// OSThread fields the runtime reads and writes, as offsets from the record's game
// address. Every other byte of the record stays as the game wrote it.
namespace os_thread {
inline constexpr std::uint32_t next = 0x00;      // u32: next thread in the queue that holds this one, 0 ends
inline constexpr std::uint32_t priority = 0x04;  // s32: larger runs first
inline constexpr std::uint32_t queue = 0x08;     // u32: head word that holds the thread (run_queue, or 0 after a pop)
inline constexpr std::uint32_t state = 0x10;     // u16: thread_state_created or thread_state_started
inline constexpr std::uint32_t id = 0x14;        // s32: id given at creation
inline constexpr std::uint32_t context = 0x20;   // native 8-byte pointer to the host context, null once ended
inline constexpr std::uint32_t stack_pointer = 0x28;  // u32: initial sp (the creation's stack minus 16)
}  // namespace os_thread

inline constexpr std::uint16_t thread_state_created = 0;
inline constexpr std::uint16_t thread_state_started = 1;

// Address of the run queue's head in thread-queue operations (the head lives on the host).
inline constexpr std::uint32_t run_queue = 0xFFFFFFFFu;

// Thrown to unwind a game thread that has been destroyed.
class thread_terminated : public std::exception {};

struct UltraThreadContext;

// Thread arguments are game addresses of OSThread records; 0 means the calling game
// thread where noted.
void create_thread(std::uint8_t* rdram, std::uint32_t thread, std::int32_t id, std::uint32_t entry,
                   std::uint32_t argument, std::uint32_t stack, std::int32_t priority);
void start_thread(std::uint8_t* rdram, std::uint32_t thread);
void destroy_thread(std::uint8_t* rdram, std::uint32_t thread);                            // 0 = current
void set_thread_priority(std::uint8_t* rdram, std::uint32_t thread, std::int32_t priority);  // 0 = current
std::int32_t get_thread_priority(std::uint8_t* rdram, std::uint32_t thread);               // 0 = current

// Thread queues: a head word (a game address, or run_queue) naming the first thread,
// chained through `next`, sorted by descending priority.
void thread_queue_insert(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t thread);
std::uint32_t thread_queue_pop(std::uint8_t* rdram, std::uint32_t queue);
bool thread_queue_remove(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t thread);
bool thread_queue_empty(std::uint8_t* rdram, std::uint32_t queue);
std::uint32_t thread_queue_peek(std::uint8_t* rdram, std::uint32_t queue);

void schedule_running_thread(std::uint8_t* rdram, std::uint32_t thread);
// The preemption point: switches to the run queue's head when its priority is higher
// than the calling game thread's. Does nothing on a host thread without a current thread.
void check_running_queue(std::uint8_t* rdram);
void run_next_thread_and_wait(std::uint8_t* rdram);
void resume_thread_and_wait(std::uint8_t* rdram, std::uint32_t thread);
void wait_for_resumed(std::uint8_t* rdram, UltraThreadContext* context);
// The idle loop translated code calls in place of its own.
[[noreturn]] void wait_forever(std::uint8_t* rdram);
// An empty routine that one thread set-up of the game calls.
void noop();

std::uint32_t get_current_thread();
bool is_game_thread();
void mark_current_thread_as_game_thread();

// The name callback's text when one is registered, else "Game Thread <id>". The name is
// kept whole; only what the host shows of it may be shorter.
std::string get_game_thread_name(const OSThread& thread);
void set_native_thread_name(const std::string& name);
// Levels 0 to 4 are accepted and change nothing; any other level throws.
void set_native_thread_priority(int level);
void set_thread_callbacks(const ThreadCallbacks& callbacks);

void start_thread_cleaner();
void join_thread_cleaner();
// How many finished host threads the cleaner has joined and freed so far.
std::uint64_t cleaned_thread_count();

}  // namespace ostrel
