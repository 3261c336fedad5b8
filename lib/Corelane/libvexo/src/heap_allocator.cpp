// The allocator behind the mod heap. Every record is addressed by its byte offset from
// the control block; offset 0 is the control block itself and so means "none".

#include <algorithm>
#include <bit>
#include <cstring>

#include "vexo/heap.hpp"

namespace vexo::heap {

namespace {

// There is one free list per size class. Class c holds free fragments from 32·2^c up to, but not
// including, 32·2^(c+1) bytes, and bit c of the nonempty mask is set while that list has any
// entry.
constexpr std::uint32_t bin_count = 32;

// Control block fields.
constexpr std::uint32_t bins_field = 0x00;
constexpr std::uint32_t nonempty_bins_field = 0x80;
constexpr std::uint32_t capacity_field = 0x88;
constexpr std::uint32_t allocated_field = 0x8C;
constexpr std::uint32_t peak_allocated_field = 0x90;
constexpr std::uint32_t peak_request_field = 0x94;
constexpr std::uint32_t failed_requests_field = 0x98;
// The failed-request count is 64 bits wide, so the control block ends at 0xA0, which is where the
// first fragment starts.
static_assert(failed_requests_field + 8 == control_block_size);

// Fragment fields; next_free and prev_free exist only while the fragment is free.
constexpr std::uint32_t next_field = 0x00;
constexpr std::uint32_t prev_field = 0x04;
// A fragment's size counts its 16-byte header. Every size is a multiple of 32: capacity is rounded
// down to one, allocations are powers of two of at least 32, and splits and merges only subtract
// and add sizes.
constexpr std::uint32_t size_field = 0x08;
constexpr std::uint32_t used_field = 0x0C;
constexpr std::uint32_t next_free_field = 0x10;
constexpr std::uint32_t prev_free_field = 0x14;
constexpr std::uint32_t header_size = 16;
constexpr std::uint32_t min_fragment_size = 32;
// Capping capacity at 2^31 keeps every power-of-two fragment size, which is at most the capacity,
// within 32 bits.
constexpr std::uint32_t max_capacity = 0x80000000u;

// A view over a control block that owns nothing. Every field is read and written by memcpy at a
// byte offset, so no alignment is assumed.
class Heap {
public:
    explicit Heap(std::uint8_t* control) : base_(control) {}

    std::uint32_t u32(std::uint32_t offset) const {
        std::uint32_t value;
        std::memcpy(&value, base_ + offset, 4);
        return value;
    }
    void set_u32(std::uint32_t offset, std::uint32_t value) { std::memcpy(base_ + offset, &value, 4); }
    std::uint64_t u64(std::uint32_t offset) const {
        std::uint64_t value;
        std::memcpy(&value, base_ + offset, 8);
        return value;
    }
    void set_u64(std::uint32_t offset, std::uint64_t value) { std::memcpy(base_ + offset, &value, 8); }

    std::uint32_t next(std::uint32_t f) const { return u32(f + next_field); }
    std::uint32_t prev(std::uint32_t f) const { return u32(f + prev_field); }
    std::uint32_t size(std::uint32_t f) const { return u32(f + size_field); }
    bool used(std::uint32_t f) const { return base_[f + used_field] != 0; }
    void set_next(std::uint32_t f, std::uint32_t value) { set_u32(f + next_field, value); }
    void set_prev(std::uint32_t f, std::uint32_t value) { set_u32(f + prev_field, value); }
    void set_size(std::uint32_t f, std::uint32_t value) { set_u32(f + size_field, value); }
    void set_used(std::uint32_t f, bool value) { base_[f + used_field] = value ? 1 : 0; }

    std::uint32_t bin(unsigned c) const { return u32(bins_field + 4 * c); }
    void set_bin(unsigned c, std::uint32_t f) { set_u32(bins_field + 4 * c, f); }

    // Pushes f at the head of its class's list and sets that class's bit. The class comes from f's
    // current size, so the size must be final before insertion.
    void insert_free(std::uint32_t f) {
        const unsigned c = size_class(size(f));
        const std::uint32_t first = bin(c);
        set_u32(f + next_free_field, first);
        set_u32(f + prev_free_field, 0);
        if (first != 0) set_u32(first + prev_free_field, f);
        set_bin(c, f);
        set_u32(nonempty_bins_field, u32(nonempty_bins_field) | (1u << c));
    }

    void remove_free(std::uint32_t f) {
        const std::uint32_t next_free = u32(f + next_free_field);
        const std::uint32_t prev_free = u32(f + prev_free_field);
        if (next_free != 0) set_u32(next_free + prev_free_field, prev_free);
        if (prev_free != 0) set_u32(prev_free + next_free_field, next_free);
        const unsigned c = size_class(size(f));
        // Only the head has prev_free 0, so when f is the head the bin moves on, and its bit is
        // cleared once the list empties. f's size must still be the one it was inserted with, or
        // the wrong bin is examined.
        if (bin(c) == f) {
            set_bin(c, next_free);
            if (next_free == 0) set_u32(nonempty_bins_field, u32(nonempty_bins_field) & ~(1u << c));
        }
    }

    // Makes `f` end where `last` ends: f takes over last's successor.
    void absorb_through(std::uint32_t f, std::uint32_t last) {
        const std::uint32_t after = next(last);
        set_next(f, after);
        if (after != 0) set_prev(after, f);
    }

    static unsigned size_class(std::uint32_t size) {
        // For example, size 32 gives bit_width(1)−1 = 0, size 96 gives bit_width(3)−1 = 1, and
        // size 128 gives bit_width(4)−1 = 2.
        return static_cast<unsigned>(std::bit_width(size / min_fragment_size)) - 1;
    }

    std::uint32_t offset_of(const std::uint8_t* p) const { return static_cast<std::uint32_t>(p - base_); }
    std::uint8_t* at(std::uint32_t offset) const { return base_ + offset; }

private:
    std::uint8_t* base_;
};

}  // namespace

std::uint8_t* init_region(std::uint8_t* region, std::uint32_t size) {
    if (region == nullptr || reinterpret_cast<std::uintptr_t>(region) % 16 != 0 || size < min_region_size) {
        return nullptr;
    }
    std::memset(region, 0, control_block_size);
    Heap heap(region);
    // Capacity is what remains after the control block, capped and rounded down to 32. For
    // example, size 0x1010 leaves 0xF70, which is rounded to 0xF60.
    const std::uint32_t capacity = std::min(size - control_block_size, max_capacity) & ~(min_fragment_size - 1);
    heap.set_u32(capacity_field, capacity);

    // The first fragment starts right after the control block and covers the whole capacity as one
    // free fragment with no neighbours.
    const std::uint32_t first = control_block_size;
    heap.set_next(first, 0);
    heap.set_prev(first, 0);
    heap.set_size(first, capacity);
    heap.set_used(first, false);
    heap.insert_free(first);
    return region;
}

std::uint8_t* allocate(std::uint8_t* control, std::uint32_t size) {
    // A zero-byte request returns nullptr without touching the statistics.
    if (size == 0) return nullptr;
    Heap heap(control);
    if (size > heap.u32(peak_request_field)) heap.set_u32(peak_request_field, size);

    const auto fail = [&heap]() -> std::uint8_t* {
        heap.set_u64(failed_requests_field, heap.u64(failed_requests_field) + 1);
        return nullptr;
    };

    const std::uint64_t request = size;
    if (request + header_size > heap.u32(capacity_field)) return fail();

    // This is the header plus the request, rounded up to a power of two. A 100-byte request needs
    // 116 bytes and gets a 128-byte fragment, and any request up to 16 bytes gets 32.
    const std::uint64_t fragment_size = std::bit_ceil(request + header_size);
    std::uint32_t candidates = heap.u32(nonempty_bins_field);
    // Requests of 17 bytes or more need at least 64. Because fragment_size is exactly the smallest
    // size of its class, every class from lowest_fitting up fits, and only the smaller classes are
    // masked out. Requests up to 16 bytes fit any class.
    if (request + 15 >= min_fragment_size) {
        const unsigned lowest_fitting = Heap::size_class(static_cast<std::uint32_t>(fragment_size));
        candidates &= ~((1u << lowest_fitting) - 1);
    }
    if (candidates == 0) return fail();

    // The lowest remaining bit is the smallest fitting class. The head of its list is taken, not
    // the best fit within that class.
    const unsigned c = static_cast<unsigned>(std::countr_zero(candidates));
    const std::uint32_t f = heap.bin(c);
    heap.remove_free(f);
    const std::uint32_t excess = heap.size(f) - static_cast<std::uint32_t>(fragment_size);
    heap.set_size(f, static_cast<std::uint32_t>(fragment_size));

    // Because all sizes are multiples of 32, the excess is either 0 or at least 32. For example, a
    // 0xF60 fragment at 0xA0 serving a 128-byte request leaves a free 0xEE0-byte rest at 0x120.
    if (excess >= min_fragment_size) {
        const std::uint32_t rest = f + static_cast<std::uint32_t>(fragment_size);
        heap.set_size(rest, excess);
        heap.set_used(rest, false);
        heap.set_prev(rest, f);
        // absorb_through reads f's old successor before set_next below overwrites it, then links
        // rest to that successor and back.
        heap.absorb_through(rest, f);
        heap.set_next(f, rest);
        heap.insert_free(rest);
    }

    heap.set_used(f, true);
    const std::uint32_t allocated = heap.u32(allocated_field) + static_cast<std::uint32_t>(fragment_size);
    heap.set_u32(allocated_field, allocated);
    if (allocated > heap.u32(peak_allocated_field)) heap.set_u32(peak_allocated_field, allocated);
    // The block starts after the 16-byte header. Fragments sit at multiples of 32 from a
    // 16-aligned region, so blocks are 16-aligned.
    return heap.at(f + header_size);
}

void release(std::uint8_t* control, std::uint8_t* block) {
    if (block == nullptr) return;
    Heap heap(control);
    // The block is not checked here; heap_free runs is_live_block before calling release.
    const std::uint32_t f = heap.offset_of(block) - header_size;
    heap.set_used(f, false);
    heap.set_u32(allocated_field, heap.u32(allocated_field) - heap.size(f));

    const std::uint32_t prev = heap.prev(f);
    const std::uint32_t next = heap.next(f);
    const bool prev_free = prev != 0 && !heap.used(prev);
    const bool next_free = next != 0 && !heap.used(next);

    if (prev_free && next_free) {
        // Neighbours leave their bins before any size changes, because remove_free finds the bin
        // by size. Absorbed headers get size 0, so is_live_block refuses them afterwards.
        heap.remove_free(prev);
        heap.remove_free(next);
        heap.set_size(prev, heap.size(prev) + heap.size(f) + heap.size(next));
        heap.set_size(f, 0);
        heap.set_size(next, 0);
        heap.absorb_through(prev, next);
        heap.insert_free(prev);
    } else if (prev_free) {
        heap.remove_free(prev);
        heap.set_size(prev, heap.size(prev) + heap.size(f));
        heap.set_size(f, 0);
        heap.absorb_through(prev, f);
        heap.insert_free(prev);
    } else if (next_free) {
        heap.remove_free(next);
        heap.set_size(f, heap.size(f) + heap.size(next));
        heap.set_size(next, 0);
        heap.absorb_through(f, next);
        heap.insert_free(f);
    } else {
        heap.insert_free(f);
    }
}

// A live block has a well-formed allocated header inside the heap whose address-order
// neighbours point back at it, so stray pointers, freed blocks and the stale headers
// that merges leave behind are all refused.
bool is_live_block(const std::uint8_t* control, const std::uint8_t* block) {
    Heap heap(const_cast<std::uint8_t*>(control));
    const std::uint64_t end = std::uint64_t{control_block_size} + heap.u32(capacity_field);
    const auto base = reinterpret_cast<std::uintptr_t>(control);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    if (address < base + control_block_size + header_size || address - base >= end) return false;

    const std::uint32_t f = static_cast<std::uint32_t>(address - base) - header_size;
    if (f % min_fragment_size != 0 || !heap.used(f)) return false;
    const std::uint32_t size = heap.size(f);
    if (size < min_fragment_size || size % min_fragment_size != 0 || f + std::uint64_t{size} > end) return false;

    const std::uint32_t prev = heap.prev(f);
    const std::uint32_t next = heap.next(f);
    const bool prev_ok = prev == 0 ? f == control_block_size
                                   : prev >= control_block_size && prev < f && heap.next(prev) == f;
    const bool next_ok = next == 0 ? f + std::uint64_t{size} == end
                                   : next == f + size && next < end && heap.prev(next) == f;
    return prev_ok && next_ok;
}

Stats stats(const std::uint8_t* control) {
    const Heap heap(const_cast<std::uint8_t*>(control));
    return {heap.u32(capacity_field), heap.u32(allocated_field), heap.u32(peak_allocated_field),
            heap.u32(peak_request_field), heap.u64(failed_requests_field)};
}

}  // namespace vexo::heap
