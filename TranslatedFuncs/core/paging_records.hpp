/*
 * Fixes the RDRAM addresses and record layouts of the demand-paging module, which the paging
 * functions read and write directly with loads and stores. Frames, TLB slots and page maps refer
 * to each other by small numbers. A page's map byte holds the number of its frame, a frame record
 * holds its page and slot, and a slot record holds the frame numbers of an even/odd page pair;
 * 0xFF or 0xFFFF means none. The module's blocks are packed back to back, so each ends where the
 * next begins.
 */
#pragma once
// Section-1 demand paging: the module's data, its frame, TLB-slot, region and request
// records, and the messages of its two threads.

#include <cstdint>

namespace game::paging {

// The block spans 0x80126060 to 0x80126DD8 (0x80126060 + 0xD78), and the statistics, queues,
// threads, frames, requests, list, map, slots, region and slot cursor below lie inside it.
inline constexpr std::uint32_t module_data = 0x80126060;
inline constexpr std::uint32_t module_data_size = 0xD78;
// Eight statistics words, 0x80126060 to 0x8012607F, which xfer_get_stats copies out as one run;
// the word at 0x8012606C has no name here.
inline constexpr std::uint32_t fault_count = 0x80126060;
inline constexpr std::uint32_t load_count = 0x80126064;
inline constexpr std::uint32_t last_fault_address = 0x80126068;
inline constexpr std::uint32_t age_largest = 0x80126070;
inline constexpr std::uint32_t age_smallest = 0x80126074;
inline constexpr std::uint32_t age_least_recent = 0x80126078;
inline constexpr std::uint32_t region_bytes = 0x8012607C;
inline constexpr std::uint32_t stats_words = 8;
inline constexpr std::uint32_t fault_message = 0x80126080;

inline constexpr std::uint32_t command_queue = 0x80126084;
// 33 one-word slots from 0x8012609C end at 0x80126120, where dispatch_thread starts.
inline constexpr std::uint32_t command_slots = 0x8012609C;
inline constexpr std::int32_t command_capacity = 33;
inline constexpr std::uint32_t free_queue = 0x80126B00;
inline constexpr std::uint32_t free_slots = 0x80126B18;
inline constexpr std::uint32_t load_queue = 0x80126B38;
inline constexpr std::uint32_t load_slots = 0x80126B50;
inline constexpr std::int32_t request_capacity = 8;

// Each thread record is followed by its 0x200-byte stack, and the DMA stack's top is where the
// frame records begin.
inline constexpr std::uint32_t dispatch_thread = 0x80126120;
inline constexpr std::uint32_t dispatch_stack = 0x80126350;
inline constexpr std::uint32_t dispatch_stack_top = 0x80126550;
inline constexpr std::uint32_t dispatch_id = 99;
inline constexpr std::int32_t dispatch_priority = 147;
inline constexpr std::uint32_t dispatch_entry = 0x0022638C;
inline constexpr std::uint32_t dma_thread = 0x80126550;
inline constexpr std::uint32_t dma_stack = 0x80126780;
inline constexpr std::uint32_t dma_stack_top = 0x80126980;
inline constexpr std::uint32_t dma_id = 98;
inline constexpr std::int32_t dma_priority = 148;
inline constexpr std::uint32_t dma_entry = 0x00226490;

// xfer_frame (16 bytes), 24 of them; frame n holds physical 0x178000 + n * 0x1000.
inline constexpr std::uint32_t frames = 0x80126980;
// 24 records of 16 bytes end at 0x80126B00, the free queue.
inline constexpr std::uint32_t frame_count = 24;
inline constexpr std::uint32_t frame_size = 16;
namespace frame {
// next and prev hold frame record addresses, 0 at either end of the list.
inline constexpr std::uint32_t next = 0x0;
inline constexpr std::uint32_t prev = 0x4;
inline constexpr std::uint32_t page = 0x8;    // u16, 0xFFFF none
inline constexpr std::uint32_t number = 0xA;  // u8
inline constexpr std::uint32_t slot = 0xB;    // u8, 0xFF none
// xfer_age_frames bumps it and xfer_steal_frame resets it to 0.
inline constexpr std::uint32_t age = 0xC;
}  // namespace frame
constexpr std::uint32_t frame_at(std::uint32_t number) { return frames + frame_size * number; }
inline constexpr std::uint32_t frame_physical_base = 0x178000;
// The same memory as frame_physical_base seen through 0x80000000; the 24 frames cover physical
// 0x178000 to 0x18FFFF.
inline constexpr std::uint32_t frame_memory_base = 0x80178000;
inline constexpr std::uint32_t page_size = 0x1000;
inline constexpr std::uint32_t no_page = 0xFFFF;
inline constexpr std::uint8_t none = 0xFF;

// first is the least recently used end; both words are 0 when the list is empty.
inline constexpr std::uint32_t frame_list = 0x80126C50;  // {first, last}
inline constexpr std::uint32_t list_first = 0;
inline constexpr std::uint32_t list_last = 4;

// One byte per section page, holding a frame number or none; it ends where the slot records begin.
inline constexpr std::uint32_t section_page_map = 0x80126C58;
inline constexpr std::uint32_t section_page_map_size = 0x100;

// TLB slot records (4 bytes each): even page of the pair, even frame, odd frame.
inline constexpr std::uint32_t slots = 0x80126D58;
inline constexpr std::uint32_t slot_count = 24;
namespace slot {
inline constexpr std::uint32_t size = 4;
// The even page of the pair, for example 0x404 for page 0x405.
inline constexpr std::uint32_t page = 0;  // u16, 0xFFFF free
inline constexpr std::uint32_t even_frame = 2;
inline constexpr std::uint32_t odd_frame = 3;
}  // namespace slot
constexpr std::uint32_t slot_at(std::uint32_t index) { return slots + slot::size * index; }
// The cursor of xfer_tlb_slot_alloc, and the slot it restarts at after slot 23.
inline constexpr std::uint32_t next_slot = 0x80126DD0;  // u16
inline constexpr std::uint32_t wrap_slot = 0x80126DD2;  // u16

// xfer_region; the section-1 region heads the list.
inline constexpr std::uint32_t section_region = 0x80126DB8;
namespace region {
inline constexpr std::uint32_t next = 0x0;
inline constexpr std::uint32_t first_page = 0x4;  // u16
inline constexpr std::uint32_t page_count = 0x6;  // u16
inline constexpr std::uint32_t cart_address = 0x8;
inline constexpr std::uint32_t heap_block = 0xC;
inline constexpr std::uint32_t page_map = 0x10;
inline constexpr std::uint32_t own_page_map = 0x18;
}  // namespace region
// Pages 0x400 to 0x4FF, virtual 0x400000 to 0x4FFFFF.
inline constexpr std::uint32_t section_first_page = 0x400;
inline constexpr std::uint32_t section_page_count = 0x100;
inline constexpr std::uint32_t section_cart_address = 0xB0115760;
inline constexpr std::uint32_t section_rom_offset = 0x115760;
// 0x4DF50 bytes fill 78 pages, the last one partly.
inline constexpr std::uint32_t section_rom_size = 0x4DF50;
inline constexpr std::uint32_t lowest_allocated_page = 0x800;

// xfer_request (28 bytes), 8 of them.
inline constexpr std::uint32_t requests = 0x80126B70;
// Eight 28-byte records from 0x80126B70 end at 0x80126C50, the frame list.
inline constexpr std::uint32_t request_size = 28;
namespace request {
inline constexpr std::uint32_t type = 0x0;  // u16
inline constexpr std::uint32_t cart_address = 0x4;
inline constexpr std::uint32_t byte_count = 0x8;
inline constexpr std::uint32_t page = 0xC;  // u16
inline constexpr std::uint32_t frame = 0x10;
inline constexpr std::uint32_t thread = 0x14;
inline constexpr std::uint32_t map_byte = 0x18;
}  // namespace request

// Message types (the first halfword of the record a message points at).
inline constexpr std::uint16_t type_fault = 0;
inline constexpr std::uint16_t type_loaded = 1;
inline constexpr std::uint16_t type_release = 2;
inline constexpr std::uint16_t type_allocate = 3;
namespace release_message {
inline constexpr std::uint32_t address = 0x4;
inline constexpr std::uint32_t reply = 0x8;
inline constexpr std::uint32_t size = 0xC;
}  // namespace release_message
namespace allocate_message {
inline constexpr std::uint32_t byte_size = 0x4;
inline constexpr std::uint32_t region = 0x8;
inline constexpr std::uint32_t reply = 0xC;
}  // namespace allocate_message

// Fields of a faulted OSThread.
namespace thread {
inline constexpr std::uint32_t flags = 0x12;  // u16
inline constexpr std::uint32_t asid_byte = 0x17;
inline constexpr std::uint32_t cause = 0x120;
inline constexpr std::uint32_t bad_address = 0x124;
}  // namespace thread
inline constexpr std::uint16_t thread_flags_resume = 2;

inline constexpr std::uint32_t pi_service = 0x801280C0;
inline constexpr std::uint32_t cpu_fault_event = 12;
// Every entry made through enter_tlb uses this address space.
inline constexpr std::uint32_t address_space_id = 7;
inline constexpr std::uint32_t unhandled_fault = 0x80102B68;
inline constexpr std::uint32_t delay_outside_k1 = 0x800F8A60;
inline constexpr std::uint32_t delay_outside_k2 = 0x800F8A64;
inline constexpr std::uint32_t delay_other_k1 = 0x800F8A68;
inline constexpr std::uint32_t delay_other_k2 = 0x800F8A6C;

}  // namespace game::paging
