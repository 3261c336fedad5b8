// Section-1 paging's page frames: the least-recently-used list, the TLB slots that map
// frames in even/odd pairs, and the statistics over them.

#include "paging_frames.hpp"

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game_natives.hpp"
#include "paging_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace paging {

using abi::call;

// Points f's neighbours past it, or the list's first or last word when f is at an end. f's own
// next and prev are left stale, and link_at_tail and link_at_head overwrite both.
void unlink(std::uint8_t* rdram, std::uint32_t list, std::uint32_t f) {
    const std::uint32_t next = vexo::load_u32(rdram, f + frame::next);
    const std::uint32_t prev = vexo::load_u32(rdram, f + frame::prev);
    vexo::store_u32(rdram, prev != 0 ? prev + frame::next : list + list_first, next);
    vexo::store_u32(rdram, next != 0 ? next + frame::prev : list + list_last, prev);
}

// The page's distance from the region's first page indexes the region's page map. With a first
// page of 0x400, page 0x405 gets page_map + 5.
std::uint32_t map_byte_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t page) {
    const std::uint32_t r = call(rdram, ctx, xfer_find_region, {page});
    if (r == 0) return 0;
    return vexo::load_u32(rdram, r + region::page_map) + page - vexo::load_u16(rdram, r + region::first_page);
}

void forget_page(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t f) {
    const std::uint16_t page = vexo::load_u16(rdram, f + frame::page);
    if (page == no_page) return;
    // The page number is needed for this lookup, so the page field is cleared only afterwards. A
    // page that no region claims just has its field cleared.
    if (const std::uint32_t b = map_byte_of(rdram, ctx, page); b != 0) vexo::store_u8(rdram, b, none);
    vexo::store_u16(rdram, f + frame::page, no_page);
}

void enter_tlb(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t index, std::uint32_t page_mask,
               std::uint32_t virtual_address, std::uint32_t even, std::uint32_t odd) {
    call(rdram, ctx, tlb_map_entry, {index, page_mask, virtual_address, even, odd, address_space_id});
}

// Frame 3 gives 0x178000 + 3 * 0x1000 = 0x17B000.
std::uint32_t physical_of(std::uint8_t number) {
    return number == none ? 0xFFFFFFFF : frame_physical_base + page_size * number;
}

}  // namespace paging

namespace {

using namespace paging;

// The tail is the most recently used end, since xfer_steal_frame takes from the head. In an empty
// list, f also becomes first.
void link_at_tail(std::uint8_t* rdram, std::uint32_t list, std::uint32_t f) {
    const std::uint32_t last = vexo::load_u32(rdram, list + list_last);
    vexo::store_u32(rdram, f + frame::next, 0);
    vexo::store_u32(rdram, f + frame::prev, last);
    vexo::store_u32(rdram, last != 0 ? last + frame::next : list + list_first, f);
    vexo::store_u32(rdram, list + list_last, f);
}

// Mirrors link_at_tail: f also becomes last when the list was empty.
void link_at_head(std::uint8_t* rdram, std::uint32_t list, std::uint32_t f) {
    const std::uint32_t first = vexo::load_u32(rdram, list + list_first);
    vexo::store_u32(rdram, f + frame::prev, 0);
    vexo::store_u32(rdram, f + frame::next, first);
    vexo::store_u32(rdram, first != 0 ? first + frame::prev : list + list_last, f);
    vexo::store_u32(rdram, list + list_first, f);
}

// A record address such as 0x80126980 keeps its bit pattern in v0 as a negative int32.
void return_address(MipsContext* ctx, std::uint32_t addr) { vexo::return_s32(ctx, static_cast<std::int32_t>(addr)); }

}  // namespace

GAME_FUNCTION(xfer_list_append) { link_at_tail(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

GAME_FUNCTION(xfer_list_prepend) { link_at_head(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// v0 = the next slot in turn; after the last it wraps to the first slot taken after a
// wrap. The frames the slot still held lose it.
GAME_FUNCTION(xfer_tlb_slot_alloc) {
    const std::uint16_t s = vexo::load_u16(rdram, next_slot);
    const std::uint16_t following = static_cast<std::uint16_t>(s + 1);
    // After slot 23 the cursor restarts at wrap_slot, not 0, so lower slots are handed out only
    // before the first wrap. With wrap_slot 4 the order runs 4, 5, …, 23, 4.
    vexo::store_u16(rdram, next_slot, following > slot_count - 1 ? vexo::load_u16(rdram, wrap_slot) : following);
    const std::uint32_t record = slot_at(s);
    // Both sides of each link are cleared. The slot's page word and its hardware entry are left
    // for the caller to rewrite.
    for (const std::uint32_t half : {slot::even_frame, slot::odd_frame}) {
        const std::uint8_t held = vexo::load_u8(rdram, record + half);
        if (held == none) continue;
        vexo::store_u8(rdram, frame_at(held) + frame::slot, none);
        vexo::store_u8(rdram, record + half, none);
    }
    vexo::return_s32(ctx, static_cast<std::int16_t>(s));
}

// a0 page, a1 frame, a3 address of the page's map byte: enters the page in a TLB slot,
// sharing the slot of its pair partner when the partner is mapped.
GAME_FUNCTION(xfer_map_page) {
    const std::uint32_t page = vexo::arg_u32(ctx, 0) & 0xFFFF;
    const std::uint32_t f = vexo::arg_u32(ctx, 1);
    const std::uint32_t b = vexo::arg_u32(ctx, 3);
    const bool odd = (page & 1) != 0;
    const std::uint8_t number = vexo::load_u8(rdram, f + frame::number);
    // The map bytes of a pair sit next to each other, even page first, so an odd page's partner
    // byte is b - 1.
    const std::uint32_t even_byte = odd ? b - 1 : b;
    const std::uint32_t odd_byte = even_byte + 1;
    const auto mapped_slot = [&](std::uint32_t map_byte) -> std::uint8_t {
        const std::uint8_t held = vexo::load_u8(rdram, map_byte);
        return held == none ? none : vexo::load_u8(rdram, frame_at(held) + frame::slot);
    };
    std::uint32_t s = 0;
    // This page's own byte is written only at the end. While it is still none, the first test can
    // succeed only for an odd page and the second only for an even one; the page then joins its
    // partner's slot.
    if (const std::uint8_t even_slot = mapped_slot(even_byte); even_slot != none) {
        s = even_slot;
        vexo::store_u8(rdram, slot_at(s) + slot::odd_frame, number);
    } else if (const std::uint8_t odd_slot = mapped_slot(odd_byte); odd_slot != none) {
        s = odd_slot;
        vexo::store_u8(rdram, slot_at(s) + slot::even_frame, number);
    } else {
        // A resident partner that holds no slot is pulled into the other half of the fresh slot
        // and moved to the tail.
        s = call(rdram, ctx, xfer_tlb_slot_alloc, {}) & 0xFFFF;
        vexo::store_u8(rdram, slot_at(s) + (odd ? slot::odd_frame : slot::even_frame), number);
        const std::uint8_t partner = vexo::load_u8(rdram, odd ? even_byte : odd_byte);
        if (partner != none) {
            vexo::store_u8(rdram, slot_at(s) + (odd ? slot::even_frame : slot::odd_frame), partner);
            vexo::store_u8(rdram, frame_at(partner) + frame::slot, static_cast<std::uint8_t>(s));
            unlink(rdram, frame_list, frame_at(partner));
            link_at_tail(rdram, frame_list, frame_at(partner));
        }
        vexo::store_u16(rdram, slot_at(s) + slot::page, static_cast<std::uint16_t>(page & 0xFFFE));
    }
    vexo::store_u16(rdram, f + frame::page, static_cast<std::uint16_t>(page));
    vexo::store_u8(rdram, f + frame::slot, static_cast<std::uint8_t>(s));
    vexo::store_u8(rdram, b, number);
    const std::uint32_t record = slot_at(s);
    // A page mask of 0 gives 4 KB pages. Slot page 0x404 maps virtual address 0x404000, and an
    // empty half passes 0xFFFFFFFF.
    enter_tlb(rdram, ctx, s, 0, vexo::load_u16(rdram, record + slot::page) * page_size,
              physical_of(vexo::load_u8(rdram, record + slot::even_frame)),
              physical_of(vexo::load_u8(rdram, record + slot::odd_frame)));
}

// a0 frame: takes it out of its TLB slot; the slot keeps its other half mapped.
GAME_FUNCTION(xfer_unmap_frame) {
    const std::uint32_t f = vexo::arg_u32(ctx, 0);
    const std::uint8_t s = vexo::load_u8(rdram, f + frame::slot);
    if (s == none) return;
    const std::uint32_t record = slot_at(s);
    // The half is chosen from frame::page. Once forget_page sets it to no_page, the frame would
    // read as odd.
    const bool odd = (vexo::load_u16(rdram, f + frame::page) & 1) != 0;
    vexo::store_u8(rdram, record + (odd ? slot::odd_frame : slot::even_frame), none);
    const std::uint8_t other = vexo::load_u8(rdram, record + (odd ? slot::even_frame : slot::odd_frame));
    if (other != none) {
        enter_tlb(rdram, ctx, s, 0, vexo::load_u16(rdram, record + slot::page) * page_size,
                  odd ? physical_of(other) : physical_of(none), odd ? physical_of(none) : physical_of(other));
    } else {
        // When both halves are empty, the slot becomes free (no_page).
        call(rdram, ctx, varkon::varkon_stub_empty, {s});
        vexo::store_u16(rdram, record + slot::page, no_page);
    }
    vexo::store_u8(rdram, f + frame::slot, none);
}

// v0 = the least recently used frame, freed of its page.
GAME_FUNCTION(xfer_steal_frame) {
    const std::uint32_t f = vexo::load_u32(rdram, frame_list + list_first);
    unlink(rdram, frame_list, f);
    // Unmapping comes before forget_page because xfer_unmap_frame needs the frame's page number.
    call(rdram, ctx, xfer_unmap_frame, {f});
    forget_page(rdram, ctx, f);
    vexo::store_u32(rdram, f + frame::age, 0);
    return_address(ctx, f);
}

// Records the largest and smallest ages before the bump. Ages 0 and 5 store 5 and 0 and leave 1
// and 6 in the frames.
GAME_FUNCTION(xfer_age_frames) {
    std::uint32_t largest = 0;
    std::uint32_t smallest = 0x80000000;
    for (std::uint32_t n = 0; n < frame_count; ++n) {
        const std::uint32_t age = vexo::load_u32(rdram, frame_at(n) + frame::age);
        if (age > largest) largest = age;
        if (age < smallest) smallest = age;
        vexo::store_u32(rdram, frame_at(n) + frame::age, age + 1);
    }
    std::uint32_t bytes = 0;
    // A region of 0x100 pages adds 0x100000 bytes.
    for (std::uint32_t r = section_region; r != 0; r = vexo::load_u32(rdram, r + region::next))
        bytes += vexo::load_u16(rdram, r + region::page_count) * page_size;
    vexo::store_u32(rdram, region_bytes, bytes);
    vexo::store_u32(rdram, age_largest, largest);
    vexo::store_u32(rdram, age_smallest, smallest);
    // The least recent age is read after the loop, so it includes this call's increment.
    vexo::store_u32(rdram, age_least_recent,
                    vexo::load_u32(rdram, vexo::load_u32(rdram, frame_list + list_first) + frame::age));
}

// a0 destination of the eight statistics words.
GAME_FUNCTION(xfer_get_stats) {
    const std::uint32_t destination = vexo::arg_u32(ctx, 0);
    for (std::uint32_t i = 0; i < stats_words; ++i)
        vexo::store_u32(rdram, destination + 4 * i, vexo::load_u32(rdram, fault_count + 4 * i));
}

GAME_FUNCTION(xfer_stub) {}
GAME_FUNCTION(xfer_stub_b) {}

}  // namespace game
