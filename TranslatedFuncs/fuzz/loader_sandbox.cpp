/*
 * Builds one sandbox per process and serves fuzz jobs on a single game thread. The constructor
 * reserves RDRAM, maps the game's sections, stores the memory-size and priority words, and starts
 * a worker game thread. The worker starts the heap and the resource manager, snapshots the range
 * from saved_start to heap_end, and then waits for jobs. Two binary semaphores pass control back
 * and forth: run restores the snapshot, posts a pointer to the job, and blocks until the worker
 * signals that it is done. The constructor waits on that same first signal, so the snapshot exists
 * before any run starts.
 */
#include "loader_sandbox.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <semaphore>
#include <thread>
#include <vector>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game/tables.hpp"
#include "ostrel/threads.hpp"
#include "testkit/game_threads.hpp"
#include "vexo/memory.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rdram.hpp"

namespace loader_fuzz {

namespace {

// Stored at start-up as the console's memory size: 0x400000 bytes, which is 4 MiB.
constexpr std::uint32_t memory_size_word = 0x80000318;
constexpr std::uint32_t console_memory = 0x400000;
// Thread priorities the services read from the cartridge's data words.
constexpr std::uint32_t job_priority_word = 0x80104F2C;
constexpr std::uint32_t job_raised_priority_word = 0x80104F38;
constexpr std::uint32_t manager_priority_word = 0x80104F3C;
constexpr std::uint32_t pi_priority_word = 0x80104F44;
// The worker game thread's priority, the 10 passed to spawn_with_context below.
constexpr std::int32_t worker_priority = 10;
// Passed to res_start_manager as the manager thread's id.
constexpr std::uint32_t manager_thread_id = 5;

// The game's records, the memory manager's and the heap: what a run may change.
constexpr std::uint32_t saved_start = 0x80100000;
// The saved range runs from 0x80100000 to 0x80400000, so every run puts back 0x300000 bytes.
constexpr std::uint32_t saved_end = heap_end;

// Both semaphores start at zero, so each side blocks until the other releases it.
std::binary_semaphore job_posted{0};
std::binary_semaphore job_done{0};
// Points at the caller's job only while run is blocked on job_done, so the worker dereferences it
// only between job_posted and job_done.
const std::function<void(MipsContext*)>* posted_job = nullptr;

std::vector<std::uint8_t>& start_state() {
    // Sized once to the saved range; save_start_state fills it on the worker and run reads it
    // back.
    static auto* const saved = new std::vector<std::uint8_t>(saved_end - saved_start);
    return *saved;
}

void map_game_sections(std::uint8_t* rdram) {
    std::span<vexo::SectionRecord> sections = game::sections();
    // The overlay index list holds a single -1.
    static constexpr std::int32_t overlay_indices[] = {-1};
    vexo::overlays::register_sections({sections.data(), sections.size(), game::total_section_slots},
                                      {overlay_indices, std::size(overlay_indices)});
    vexo::overlays::init_overlays();
    for (const vexo::SectionRecord& section : sections) {
        // Each section gets host memory committed at its vram before its bytes are loaded from its
        // rom offset; a section that cannot be committed ends the process.
        require(vexo::commit_mapped_memory(rdram, section.vram, section.size), "a game section could not be mapped");
        vexo::overlays::load_overlays(section.rom_offset, section.vram, section.size);
    }
}

}  // namespace

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "loader fuzz harness: %s\n", what);
    std::abort();
}

Sandbox& Sandbox::instance() {
    static auto* const sandbox = new Sandbox();
    return *sandbox;
}

Sandbox::Sandbox() {
    rdram_ = vexo::reserve_rdram();
    require(rdram_ != nullptr, "could not reserve the RDRAM range");
    map_game_sections(rdram_);
    vexo::store_u32(rdram_, memory_size_word, console_memory);
    vexo::store_u32(rdram_, job_priority_word, 12);
    vexo::store_u32(rdram_, job_raised_priority_word, 20);
    vexo::store_u32(rdram_, manager_priority_word, 15);
    vexo::store_u32(rdram_, pi_priority_word, 18);

    static testkit::GameThreads threads;
    threads.attach_game_threads(rdram_);
    const std::uint32_t idle = threads.spawn_idle(99, 0);
    std::uint8_t* const rdram = rdram_;
    // The worker's body: it starts the idle thread, gives the heap manager the region record and
    // the span 0x80190000 to 0x80400000 (0x270000 bytes), and starts the resource manager. It
    // saves the start state and only then signals the constructor, so no job can run before the
    // snapshot exists.
    const std::uint32_t worker = threads.spawn_with_context(1, worker_priority, [this, rdram, idle](MipsContext* c) {
        ostrel::start_thread(rdram, idle);
        game::abi::call(rdram, c, game::mem_init, {heap_region, heap_start, heap_end - heap_start});
        game::abi::call(rdram, c, game::res_start_manager, {manager_thread_id});
        save_start_state();
        job_done.release();
        // The worker keeps the processor between jobs: no other game thread runs while
        // the fuzzer prepares the next input.
        for (;;) {
            job_posted.acquire();
            (*posted_job)(c);
            job_done.release();
        }
    });
    ostrel::start_thread(rdram_, worker);
    // A worker that has not finished its start-up within 60 seconds ends the process.
    require(job_done.try_acquire_for(std::chrono::seconds(60)), "the worker game thread did not start");
}

void Sandbox::save_start_state() {
    std::memcpy(start_state().data(), vexo::host_ptr(rdram_, saved_start), start_state().size());
}

void Sandbox::run(const std::function<void(MipsContext*)>& job) {
    // The restore happens on the calling thread while the worker is parked on job_posted, so the
    // job always starts from the saved memory.
    std::memcpy(vexo::host_ptr(rdram_, saved_start), start_state().data(), start_state().size());
    posted_job = &job;
    job_posted.release();
    job_done.acquire();
}

std::uint32_t Sandbox::loaded_request(MipsContext* ctx, std::span<const std::uint8_t> bytes) {
    const auto size = static_cast<std::uint32_t>(bytes.size());
    // The call returns the block's header, and the header's first word holds the block's address;
    // 0 means the heap has no room, and the function then returns 0 without taking a request
    // record.
    const std::uint32_t header = game::abi::call(rdram_, ctx, game::mem_alloc_block, {size, 0, 0});
    if (header == 0) return 0;
    vexo::copy_to_rdram(rdram_, vexo::load_u32(rdram_, header), bytes.data(), bytes.size());
    const std::uint32_t request = game::abi::call(rdram_, ctx, game::res_request_take, {});
    require(request != 0, "no free request record after the start-up");
    // The request record's first word is set to the header, as a finished cartridge load would
    // leave it.
    vexo::store_u32(rdram_, request, header);
    return request;
}

}  // namespace loader_fuzz
