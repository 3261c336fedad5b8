/*
 * Names the fixed addresses used by a debug monitor and a host file channel. These are the mailbox
 * words and two buffers at the top of the cartridge-bus window, the monitor's and channel's
 * globals in RDRAM, and the field offsets of the 32-byte channel request. Everything here is a
 * constant, so code that reads a map entry, a TLB image slot or a request adds the namespace
 * offset to that record's base address. The channel buffer's 0x8000 bytes end at 0xB1FF8000, below
 * the mailbox words that start at channel_marker.
 */
#pragma once
// The debug monitor over cartridge-bus words and the host file channel beside it: the
// mailbox words, host buffers, the monitor's globals and the channel's request record.

#include <cstdint>

namespace game::picmd {

// Mailbox and bus words.
inline constexpr std::uint32_t rom_ready_word = 0xB0000010;
inline constexpr std::uint32_t channel_marker = 0xB1FFFFD8;
inline constexpr std::uint32_t channel_result = 0xB1FFFFDC;
inline constexpr std::uint32_t channel_command = 0xB1FFFFE0;
// The three parameter words fill 0xB1FFFFE4 to 0xB1FFFFEF, so command_word follows directly after
// them.
inline constexpr std::uint32_t channel_params = 0xB1FFFFE4;  // three words
inline constexpr std::uint32_t command_word = 0xB1FFFFF0;
inline constexpr std::uint32_t address_word = 0xB1FFFFF4;
inline constexpr std::uint32_t length_word = 0xB1FFFFF8;
inline constexpr std::uint32_t reply_word = 0xB1FFFFFC;
inline constexpr std::uint32_t monitor_buffer = 0xB1FE0000;
inline constexpr std::uint32_t channel_buffer = 0xB1FF0000;
inline constexpr std::uint32_t channel_buffer_size = 0x8000;

inline constexpr std::uint32_t reply_seen = 0x101;
inline constexpr std::uint32_t command_abort = 2;
inline constexpr std::uint32_t command_hold = 1;

// Monitor globals.
inline constexpr std::uint32_t delay_counter = 0x801227E0;
inline constexpr std::uint32_t memory_map = 0x80123860;
inline constexpr std::uint32_t map_entry_size = 12;
inline constexpr std::uint32_t fixed_entries = 16;
inline constexpr std::uint32_t tlb_map_entries = 0x80123920;
inline constexpr std::uint32_t tlb_entries = 32;
// Sixteen fixed entries plus thirty-two TLB entries of 12 bytes each make 576 bytes, so the map
// runs from 0x80123860 to 0x80123AA0, where service_thread begins. The TLB entries start 16 * 12 =
// 0xC0 past memory_map, which is tlb_map_entries.
inline constexpr std::uint32_t map_entries = fixed_entries + tlb_entries;
namespace map_entry {
inline constexpr std::uint32_t start = 0;
inline constexpr std::uint32_t end = 4;  // inclusive
inline constexpr std::uint32_t flags = 8;
}  // namespace map_entry
namespace map_flag {
inline constexpr std::uint32_t readable = 1;
inline constexpr std::uint32_t writable = 2;
inline constexpr std::uint32_t on_bus = 4;
inline constexpr std::uint32_t words_only = 8;
// TLB-backed map entries get flags 3, readable and writable, with neither on_bus nor words_only
// set.
inline constexpr std::uint32_t tlb = readable | writable;
}  // namespace map_flag

inline constexpr std::uint32_t pseudo_block = 0x80123CA0;  // reached from 0xF1000000
inline constexpr std::uint32_t pseudo_start = 0xF0000000;
// Adding this to an address in the 0xF1000000 region wraps past 2^32 onto pseudo_block: 0xF1000000
// + 0x8F123CA0 = 0x80123CA0.
inline constexpr std::uint32_t pseudo_rebase = 0x8F123CA0;
inline constexpr std::uint32_t saved_status = 0x80123E18;
inline constexpr std::uint32_t state_a = 0x80123FC0;        // u8
inline constexpr std::uint32_t init_byte_ff = 0x80123FC1;   // u8
inline constexpr std::uint32_t leave_permitted = 0x80123FC2;
inline constexpr std::uint32_t init_byte_one = 0x80123FC3;
inline constexpr std::uint32_t tlb_image = 0x80123FE0;      // 32 x {mask, hi, lo0, lo1}
// Each of the 32 TLB image slots holds four words, so slot n is at tlb_image + 16 * n and the
// whole image spans 0x200 bytes.
inline constexpr std::uint32_t tlb_image_size = 16;
namespace tlb {
inline constexpr std::uint32_t page_mask = 0;
inline constexpr std::uint32_t entry_hi = 4;
inline constexpr std::uint32_t entry_lo0 = 8;
inline constexpr std::uint32_t entry_lo1 = 12;
}  // namespace tlb

inline constexpr std::uint32_t dma_queue = 0x80123820;
inline constexpr std::uint32_t dma_message_block = 0x80123840;
inline constexpr std::uint32_t dma_permitted = 0x800FF420;  // also: the service started
inline constexpr std::uint32_t page_masks = 0x800FF428;
inline constexpr std::uint32_t fixed_map = 0x80102B10;      // pairs {end, flags}
inline constexpr std::uint32_t fixed_map_pair = 8;
inline constexpr std::uint32_t memory_size_word = 0x80000318;
// With 8-byte pairs, this is the end word of pair 1 (fixed_map + 8), and fixed_map_uncached_end is
// the end word of pair 3 (fixed_map + 0x18).
inline constexpr std::uint32_t fixed_map_cached_end = 0x80102B18;
inline constexpr std::uint32_t fixed_map_uncached_end = 0x80102B28;

// The host file channel.
inline constexpr std::uint32_t channel_mode = 0x800FF424;
inline constexpr std::uint32_t mode_service = 2;
inline constexpr std::uint32_t mode_direct = 1;
inline constexpr std::uint32_t service_thread = 0x80123AA0;
inline constexpr std::uint32_t service_stack_top = 0x80123810;
inline constexpr std::uint32_t service_thread_id = 18003;
inline constexpr std::uint32_t service_thread_entry = 0x002018A0;
inline constexpr std::uint32_t request_queue = 0x80123C60;
inline constexpr std::uint32_t request_slot = 0x80123810;
inline constexpr std::uint32_t reply_queue = 0x80123C80;
inline constexpr std::uint32_t reply_slot = 0x80123C50;
inline constexpr std::uint32_t signal_queue = 0x801227F0;
inline constexpr std::uint32_t signal_slot = 0x801227E4;
inline constexpr std::uint32_t dma_slot = 0x80123814;
inline constexpr std::uint32_t marker_value = 0x01010101;
inline constexpr std::uint32_t direct_break_address = 0x00201860;

// picmd_request (32 bytes).
namespace request {
inline constexpr std::uint32_t address = 0x00;
inline constexpr std::uint32_t count = 0x04;
inline constexpr std::uint32_t direction = 0x08;  // 1 to the host before, 0 from it after
inline constexpr std::uint32_t command = 0x0C;     // bit 31: no DMA; halfword +0x0E the code
inline constexpr std::uint32_t code = 0x0E;
inline constexpr std::uint32_t params = 0x10;      // three words
// The reply word closes the record right after the params words at 0x10 to 0x1B, which makes the
// size 0x20.
inline constexpr std::uint32_t reply = 0x1C;
inline constexpr std::uint32_t size = 0x20;
inline constexpr std::uint32_t no_dma = 0x80000000;
}  // namespace request

}  // namespace game::picmd
