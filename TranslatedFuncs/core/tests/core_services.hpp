/*
 * Sets up a shared fixture in which game functions run on game threads over one RDRAM image. SetUp
 * attaches the threads and writes the memory size and the service thread priorities into
 * cartridge-data words. It then installs list and heap replacements, but only for functions the
 * coverage table marks as not built. Scenarios run inside run_main on a main game thread and reach
 * game code through call_on. The list replacements keep a five-word header, and the heap
 * replacements hand out memory from a bump pointer that never moves back and take headers from a
 * pool whose table and count live in RDRAM.
 */
#pragma once
// Fixture for tests of the core services: the game's function map and game threads on one
// RDRAM image, the cartridge-data words the services read, and, for the lists and heap
// functions that are still stand-ins, small versions that follow the same rules (a heap
// that only grows, headers from the manager's own pool).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "../../support/abi.hpp"
#include "game/functions.hpp"
#include "game/tables.hpp"
#include "ostrel/threads.hpp"
#include "testkit/game_test.hpp"
#include "testkit/game_threads.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace core_test {

// Word the services read for the memory size; SetUp stores 0x400000.
inline constexpr std::uint32_t memory_size_word = 0x80000318;
inline constexpr std::uint32_t pi_service = 0x801280C0;
inline constexpr std::uint32_t job_service = 0x8012D150;
// The heap spans heap_start to heap_end, which start_manager passes as the start and the size
// 0x270000.
inline constexpr std::uint32_t heap_region = 0x801280A0;
inline constexpr std::uint32_t heap_start = 0x80190000;
inline constexpr std::uint32_t heap_end = 0x80400000;
inline constexpr std::uint32_t manager_queue = 0x801276B8;

// Thread priorities of the cartridge data: the services run ahead of the main thread.
inline constexpr std::int32_t main_priority = 10;
inline constexpr std::int32_t job_priority = 12;
inline constexpr std::int32_t job_raised_priority = 20;
inline constexpr std::int32_t manager_priority = 15;
inline constexpr std::int32_t pi_priority = 18;

// Raw general register, with no argument-slot rules applied.
inline std::uint32_t word(const MipsContext* ctx, unsigned reg) { return static_cast<std::uint32_t>(ctx->gpr[reg]); }
inline std::uint32_t arg(const MipsContext* ctx, unsigned n) { return vexo::arg_u32(ctx, n); }

class CoreTest : public testkit::GameTest, public testkit::GameThreads {
protected:
    // Threads are attached before any word is written, and the replacements go in last, after the
    // cartridge words are in place.
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        attach_game_threads(rdram);
        put_u32(memory_size_word, 0x400000);
        // The cartridge-data words the services read their thread priorities from.
        put_u32(0x80104F2C, job_priority);
        put_u32(0x80104F38, job_raised_priority);
        put_u32(0x80104F3C, manager_priority);
        put_u32(0x80104F44, pi_priority);
        stand_in_lists();
        stand_in_heap();
    }

    // Runs `body` on a main game thread (with an idle thread beside it) and waits for it.
    // The main thread then keeps the processor for good, so no game thread runs once the
    // scenario, its fakes and its captured locals are gone.
    void run_main(std::function<void(MipsContext*)> body) {
        // The idle thread is started from inside the main thread, so it is only set going once the
        // scenario is running.
        const std::uint32_t idle = spawn_idle(99, 0);
        const std::uint32_t main = spawn_with_context(1, main_priority, [this, idle, body](MipsContext* c) {
            ostrel::start_thread(rdram, idle);
            body(c);
            finish();
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        });
        ostrel::start_thread(rdram, main);
        // Fails the test if the body never reaches finish().
        ASSERT_TRUE(wait_finished());
    }

    // Runs a game function on the given game-thread context and returns its result register.
    std::uint32_t call_on(MipsContext* c, MipsFunction function, std::initializer_list<std::uint32_t> args) {
        return game::abi::call(rdram, c, function, args);
    }

    // The heap and the memory manager as the start-up leaves them (its thread included).
    void start_manager(MipsContext* c) {
        // The heap region record gets the start and the size, heap_end - heap_start.
        call_on(c, game::mem_init, {heap_region, heap_start, heap_end - heap_start});
        call_on(c, game::res_start_manager, {5});
    }

    // A block from the heap holding `bytes`, and a request record owning it.
    std::uint32_t request_with_block(MipsContext* c, std::span<const std::uint8_t> bytes, std::uint32_t flags = 0) {
        const auto size = static_cast<std::uint32_t>(bytes.size());
        // The header's first word holds the block's memory address, and the bytes are copied
        // there.
        const std::uint32_t h = call_on(c, game::mem_alloc_block, {size, 0, 0});
        put_bytes(u32_at(h), bytes);
        const std::uint32_t r = call_on(c, game::res_request_take, {});
        // The request's first word points at the header, and its word at 0x1C holds the flags that
        // mem_block_alloc_flags reads.
        put_u32(r, h);
        put_u32(r + 0x1C, flags);
        return r;
    }

    std::vector<std::uint8_t> bytes_at(std::uint32_t addr, std::size_t size) const {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = u8_at(addr + static_cast<std::uint32_t>(i));
        return bytes;
    }

    // Replaces a game function only while it is a generated stand-in.
    void stand_in(std::string_view name, MipsFunction function, testkit::Fake replacement) {
        for (const game::CoverageEntry& entry : game::coverage()) {
            if (name == entry.name && !entry.built) fake(function, std::move(replacement));
        }
    }

    // Bump pointer of the heap replacements; it sits 32 bytes past the next block's start.
    std::uint32_t next_free_ = 0;

private:
    std::uint32_t at(std::uint32_t addr) const { return u32_at(addr); }
    void set(std::uint32_t addr, std::uint32_t value) { put_u32(addr, value); }

    // A list header holds the head at +0, the tail at +4, the offsets of a node's prev and next
    // links at +8 and +12, and the count at +16.
    std::uint32_t prev_of(std::uint32_t list, std::uint32_t node) const { return node + at(list + 8); }
    std::uint32_t next_of(std::uint32_t list, std::uint32_t node) const { return node + at(list + 12); }

    void stand_in_lists() {
        stand_in("list_init", game::list_init, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t list = arg(c, 0);
            set(list, 0);
            set(list + 4, 0);
            set(list + 8, arg(c, 1));
            set(list + 12, arg(c, 2));
            set(list + 16, 0);
        });
        // Links the node ahead of the head, making it the tail too when the list was empty, and
        // returns the new count.
        stand_in("list_push_front", game::list_push_front, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t list = arg(c, 0), node = arg(c, 1), head = at(list);
            set(next_of(list, node), head);
            if (head != 0)
                set(prev_of(list, head), node);
            else
                set(list + 4, node);
            set(prev_of(list, node), 0);
            set(list, node);
            set(list + 16, at(list + 16) + 1);
            vexo::return_s32(c, static_cast<std::int32_t>(at(list + 16)));
        });
        // Mirror of push_front at the tail end, also returning the new count.
        stand_in("list_push_back", game::list_push_back, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t list = arg(c, 0), node = arg(c, 1), tail = at(list + 4);
            set(prev_of(list, node), tail);
            if (tail != 0)
                set(next_of(list, tail), node);
            else
                set(list, node);
            set(next_of(list, node), 0);
            set(list + 4, node);
            set(list + 16, at(list + 16) + 1);
            vexo::return_s32(c, static_cast<std::int32_t>(at(list + 16)));
        });
        // Bridges the node's neighbours and moves the head or tail past it; the node's own links
        // are left as they were.
        stand_in("list_remove", game::list_remove, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t list = arg(c, 0), node = arg(c, 1);
            const std::uint32_t prev = at(prev_of(list, node)), next = at(next_of(list, node));
            if (prev != 0) set(next_of(list, prev), next);
            if (next != 0) set(prev_of(list, next), prev);
            if (at(list) == node) set(list, next);
            if (at(list + 4) == node) set(list + 4, prev);
            set(list + 16, at(list + 16) - 1);
            vexo::return_s32(c, static_cast<std::int32_t>(at(list + 16)));
        });
    }

    // Each block takes its size plus 32 bytes, rounded to 16. With next_free_ at heap_start + 32,
    // grow(16) returns heap_start + 64 and moves next_free_ to heap_start + 80. Once a block would
    // pass heap_end, it returns 0.
    std::uint32_t grow(std::uint32_t size) {
        const std::uint32_t block = next_free_;
        next_free_ += (size + 47) & ~15u;
        return next_free_ <= heap_end ? block + 32 : 0;
    }

    // Pops the last header of the pool table, zeroes seven words and keeps only flag bits 0xC; it
    // returns 0 when the pool is empty.
    std::uint32_t new_header(std::uint32_t flags) {
        const std::uint32_t count = at(0x80128014);
        if (count == 0) return 0;
        const std::uint32_t h = at(at(0x80127454) + 4 * (count - 1));
        set(0x80128014, count - 1);
        for (std::uint32_t field = 0; field < 28; field += 4) set(h + field, 0);
        set(h + 8, 0x800 | (flags & 0xC));
        set(h + 12, at(0x80128058));
        return h;
    }

    // Clears the flags and pushes the header back at the index given by the current count.
    void release_header(std::uint32_t h) {
        set(h + 8, 0);
        const std::uint32_t count = at(0x80128014);
        set(at(0x80127454) + 4 * count, h);
        set(0x80128014, count + 1);
    }

    // A header with a request at +0x10 has that request taken out of the hash and off its list,
    // then pushed onto the list at 0x80127FD0.
    void unlink_request(MipsContext* c, std::uint32_t h) {
        const std::uint32_t r = at(h + 0x10);
        if (r == 0) return;
        game::abi::call(rdram, c, game::res_hash_remove, {at(r + 8)});
        game::abi::call(rdram, c, game::list_remove, {0x80127FE4, r});
        set(r + 0x10, 0);
        game::abi::call(rdram, c, game::list_push_front, {0x80127FD0, r});
    }

    void release_block(MipsContext* c, std::uint32_t h) {
        unlink_request(c, h);
        release_header(h);
    }

    // If the memory runs out, the header goes back to the pool, so a failed allocation keeps no
    // header.
    std::uint32_t new_block(std::uint32_t size, std::uint32_t flags) {
        const std::uint32_t h = new_header(flags);
        if (h == 0) return 0;
        const std::uint32_t m = grow(size);
        if (m == 0) {
            release_header(h);
            return 0;
        }
        set(h, m);
        set(h + 4, size);
        set(h + 8, at(h + 8) | 0x100 | flags | 0x1000);
        return h;
    }

    void stand_in_heap() {
        // Heap start for scenarios where mem_init is real; the mem_init replacement sets it again
        // from its start argument.
        next_free_ = heap_start + 32;
        stand_in("mem_init", game::mem_init, [this](std::uint8_t*, MipsContext* c) { next_free_ = arg(c, 1) + 32; });
        const testkit::Fake region_alloc = [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(grow(arg(c, 1))));
        };
        stand_in("mem_region_alloc", game::mem_region_alloc, region_alloc);
        // Freeing a region gives nothing back, so the heap only grows.
        stand_in("mem_region_free", game::mem_region_free,
                 [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        stand_in("mem_header_new", game::mem_header_new, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(new_header(arg(c, 0))));
        });
        stand_in("mem_header_release", game::mem_header_release,
                 [this](std::uint8_t*, MipsContext* c) { release_header(arg(c, 0)); });
        stand_in("mem_get_memory", game::mem_get_memory, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(grow(arg(c, 0))));
        });
        stand_in("mem_link_movable", game::mem_link_movable,
                 [this](std::uint8_t*, MipsContext* c) { set(arg(c, 0) + 8, at(arg(c, 0) + 8) | 0x1000); });
        // Evicting finds nothing to evict and answers 0.
        stand_in("mem_evict_one", game::mem_evict_one, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        stand_in("mem_unlink_request", game::mem_unlink_request,
                 [this](std::uint8_t*, MipsContext* c) { unlink_request(c, arg(c, 0)); });
        stand_in("mem_block_alloc_flags", game::mem_block_alloc_flags, [this](std::uint8_t*, MipsContext* c) {
            // The flags come from the request record's word at 0x1C.
            vexo::return_s32(c, static_cast<std::int32_t>(new_block(arg(c, 1), at(arg(c, 0) + 0x1C))));
        });
        stand_in("mem_block_alloc_top", game::mem_block_alloc_top, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(new_block(arg(c, 1), 0x23)));
        });
        const testkit::Fake free_block = [this](std::uint8_t*, MipsContext* c) { release_block(c, arg(c, 0)); };
        stand_in("mem_alloc_block", game::mem_alloc_block, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(new_block(arg(c, 0), arg(c, 1))));
        });
        // Freeing and releasing both unlink the owning request and return the header to the pool;
        // the memory itself is never reused.
        stand_in("mem_free_block", game::mem_free_block, free_block);
        stand_in("mem_release_block", game::mem_release_block, free_block);
        // Releases the block held in the slot before storing the new one.
        stand_in("mem_slot_replace", game::mem_slot_replace, [this](std::uint8_t*, MipsContext* c) {
            release_block(c, at(arg(c, 0)));
            set(arg(c, 0), arg(c, 1));
        });
    }
};

}  // namespace core_test
