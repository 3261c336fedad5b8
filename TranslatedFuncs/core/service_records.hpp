/*
 * Fixed addresses and byte offsets for two service records, the cartridge DMA service and the job
 * service, plus the ids and memory bounds used when their threads are started. The offsets are
 * relative to each service's address and are laid out back to back. The thread record comes first,
 * then a message queue header 0x18 bytes long, then its slot array of 4-byte entries, then the
 * stack. For the DMA service, 528 request records of 32 bytes follow, then the free and busy
 * lists. Each request record holds cart and RAM addresses, a length, a reply queue and message, an
 * in-use word and prev/next links.
 */
#pragma once
// The cartridge DMA service (PiDmaService at 0x801280C0 and its PiDmaRequest records) and
// the job service (JobService at 0x8012D150).

#include <cstdint>

namespace game {

namespace pi {
inline constexpr std::uint32_t service_address = 0x801280C0;
inline constexpr std::uint32_t priority_word = 0x80104F44;
inline constexpr std::uint32_t thread_entry = 0x0024371C;  // pi_dma_thread

// PiDmaService offsets.
inline constexpr std::uint32_t thread = 0x0000;
inline constexpr std::uint32_t request_queue = 0x0230;
// 512 slots of 4 bytes end at 0x0248 + 0x800 = 0x0A48, where done_queue begins.
inline constexpr std::uint32_t request_slots = 0x0248;
inline constexpr std::int32_t request_queue_capacity = 512;
inline constexpr std::uint32_t done_queue = 0x0A48;
inline constexpr std::uint32_t done_slot = 0x0A60;
inline constexpr std::uint32_t stack = 0x0A68;
inline constexpr std::uint32_t stack_size = 1024;
// The stack grows down from stack + stack_size = 0x0A68 + 0x400, which is also where the request
// records start.
inline constexpr std::uint32_t stack_top = 0x0E68;
inline constexpr std::uint32_t requests = 0x0E68;
inline constexpr std::uint32_t request_count = 528;
// 528 records of 32 bytes take 0x4200 bytes, so the records end at 0x0E68 + 0x4200 = 0x5068; each
// list header after that is 0x14 bytes.
inline constexpr std::uint32_t free_list = 0x5068;
inline constexpr std::uint32_t busy_list = 0x507C;
inline constexpr std::uint32_t service_size = 0x5090;

// PiDmaRequest offsets.
namespace request {
inline constexpr std::uint32_t cart = 0x00;
inline constexpr std::uint32_t ram = 0x04;
inline constexpr std::uint32_t length = 0x08;
inline constexpr std::uint32_t reply_queue = 0x0C;
inline constexpr std::uint32_t reply_message = 0x10;
inline constexpr std::uint32_t in_use = 0x14;
inline constexpr std::uint32_t prev = 0x18;
inline constexpr std::uint32_t next = 0x1C;
inline constexpr std::uint32_t record_size = 32;
}  // namespace request

inline constexpr std::uint32_t start_poll_message = 0xBEEFDEAD;
inline constexpr std::uint32_t poll_tick_message = 0xDEADBEEF;
inline constexpr std::uint32_t transfer_done_message = 2001;
inline constexpr std::uint32_t pi_event = 8;
// At 3750000 counts per 80 ms, the counter runs at 46,875,000 counts per second.
inline constexpr std::uint32_t poll_interval_counts = 3750000;  // 80 ms
inline constexpr std::uint32_t chunk_size = 8192;
inline constexpr std::uint32_t read_direction = 0;
}  // namespace pi

namespace job {
inline constexpr std::uint32_t service_address = 0x8012D150;
inline constexpr std::uint32_t thread_entry = 0x00242508;  // job_thread
inline constexpr std::uint32_t normal_priority_word = 0x80104F2C;
inline constexpr std::uint32_t raised_priority_word = 0x80104F38;
inline constexpr std::uint32_t raised_retraces = 0x80104E44;
inline constexpr std::uint32_t raised_retrace_count = 2;
inline constexpr std::uint32_t frame_counter = 0x80104E68;

// JobService offsets.
inline constexpr std::uint32_t thread = 0x0000;
inline constexpr std::uint32_t request_queue = 0x0230;
// 128 slots of 4 bytes end at 0x0448, where the job stack starts; 0x0448 + 4096 = 0x1448 is both
// the stack top and start_stamp.
inline constexpr std::uint32_t request_slots = 0x0248;
inline constexpr std::int32_t request_queue_capacity = 128;
inline constexpr std::uint32_t stack = 0x0448;
inline constexpr std::uint32_t stack_size = 4096;
inline constexpr std::uint32_t stack_top = 0x1448;
inline constexpr std::uint32_t start_stamp = 0x1448;
}  // namespace job


namespace service_threads {
inline constexpr std::uint32_t job_id = 3;
inline constexpr std::uint32_t pi_id = 4;
inline constexpr std::uint32_t manager_id = 5;
// The heap runs from heap_start to the end of RAM; with 4 MiB that end is 0x80400000, giving
// 0x270000 bytes.
inline constexpr std::uint32_t heap_start = 0x80190000;
inline constexpr std::uint32_t small_memory = 0x400000;
inline constexpr std::uint32_t small_memory_end = 0x80400000;
inline constexpr std::uint32_t kseg0 = 0x80000000;
}  // namespace service_threads

}  // namespace game
