// The decoder's variable-length codes: a binary code tree walked bit by bit from a 16-bit
// look-ahead window that shares the field reader's bitstream, across a run of code regions
// that each name their codebook.

#include "../audio/acodec_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace acodec;

// A code region: the address of its record plus the codebook and code tree cached from it; moving
// on means adding region::size to record and reloading.
struct Region {
    std::uint32_t record;
    std::uint32_t codebook = 0;
    std::uint32_t tree = 0;

    void load(const std::uint8_t* rdram) {
        codebook = vexo::load_u32(rdram, record + region::codebook);
        tree = vexo::load_u32(rdram, codebook + codebook::tree);
    }
    // One past the last output index the region covers: its start plus its length.
    std::int32_t end(const std::uint8_t* rdram) const {
        return vexo::load_s32(rdram, record + region::start) + vexo::load_s32(rdram, record + region::length);
    }
};

// Reads width bits through the field reader into the shared window variable, replacing its
// contents, and returns them right-aligned.
std::uint16_t read_into_window(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t width, std::uint32_t record) {
    abi::call(rdram, ctx, acodec_read_bits, {vars::window, width, 1, 0, record});
    return vexo::load_u16(rdram, vars::window);
}

}  // namespace

// a0 first region record, a1 destination (u16 array), a2 count, a3 address of the u16
// region-change counter, stack word 0 the decoder record; v0 = values written.
GAME_FUNCTION(acodec_huff_decode) {
    const std::uint32_t first_region = vexo::arg_u32(ctx, 0);
    const std::uint32_t destination = vexo::arg_u32(ctx, 1);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t changes = vexo::arg_u32(ctx, 3);
    const std::uint32_t record = vexo::stack_arg_u32(rdram, ctx, 0);

    auto put = [&](std::int32_t index, std::uint32_t value) {
        vexo::store_u16(rdram, destination + 2 * static_cast<std::uint32_t>(index), static_cast<std::uint16_t>(value));
    };
    auto count_change = [&] {
        vexo::store_u16(rdram, changes, static_cast<std::uint16_t>(vexo::load_u16(rdram, changes) + 1));
    };

    // Reset on each call and incremented each time decoding moves into a following region.
    vexo::store_u16(rdram, changes, 0);
    Region current{first_region};
    current.load(rdram);
    std::uint32_t node = 0;
    std::int32_t i = 0;
    while (i < count) {
        std::uint32_t window = vexo::load_u16(rdram, vars::window);
        std::uint32_t window_bits = vexo::load_u16(rdram, vars::windowBits);
        // An empty window is refilled with a full 16-bit word; continue re-reads it before any bit
        // is taken.
        if (window_bits == 0) {
            read_into_window(rdram, ctx, 16, record);
            vexo::store_u16(rdram, vars::windowBits, 16);
            continue;
        }
        // Takes the window's top bit and shifts the rest up, so codes are read most significant
        // bit first.
        const std::uint32_t bit = window >> 15 & 1;
        vexo::store_u16(rdram, vars::window, static_cast<std::uint16_t>(window << 1));
        vexo::store_u16(rdram, vars::windowBits, static_cast<std::uint16_t>(window_bits - 1));

        // Each node holds two u16 child indices chosen by the bit, with node 0 as the root; a
        // child whose first halfword is the leaf marker ends the code and the walk restarts at the
        // root.
        const std::uint32_t child = vexo::load_u16(rdram, current.tree + tree_node::size * node + 2 * bit);
        const std::uint32_t leaf = current.tree + tree_node::size * child;
        if (vexo::load_u16(rdram, leaf) != tree_node::leaf) {
            node = child;
            continue;
        }
        node = 0;
        const std::uint16_t code = vexo::load_u16(rdram, leaf + 2);
        const std::uint16_t kind = code & symbol::class_mask;
        if (kind == symbol::literal || kind == symbol::negative_literal) {
            put(i++, code);
        } else if (code == symbol::escape) {
            // Escape: the kept window bits sit at the top of the window; the output ORs them with
            // a fixed-width field shifted right by their count, and the field's low bits, moved to
            // the top, become the next window with the same bit count.
            const std::uint32_t old = vexo::load_u16(rdram, vars::window);
            const std::uint32_t valid = vexo::load_u16(rdram, vars::windowBits);
            const std::uint32_t width = vexo::load_u16(rdram, current.codebook + codebook::escapeWidth);
            const std::uint32_t value = read_into_window(rdram, ctx, width, record);
            put(i++, (value >> valid) | old);
            vexo::store_u16(rdram, vars::window, static_cast<std::uint16_t>(value << (16 - valid)));
        } else if (kind == symbol::pattern) {
            // Pattern: the code's low byte indexes the codebook's pattern table, and length values
            // are copied, each the halfword at offset 2 of a 4-byte slot.
            const std::uint32_t entry = vexo::load_u32(rdram, current.codebook + codebook::patterns) +
                                        pattern::size * (code & 0xFFu);
            const std::int32_t length = vexo::load_s32(rdram, entry + pattern::length);
            for (std::int32_t j = 0; j < length; ++j) {
                put(i + j, vexo::load_u16(rdram, entry + pattern::values + 4 * static_cast<std::uint32_t>(j) + 2));
            }
            i += length;
        } else if (kind == symbol::end) {
            for (; i < count; ++i) put(i, 0);
            // End: zero-fills the rest, then steps the record past every region ending at or
            // before count, counting each step, without reloading the codebook; returns count.
            while (count >= current.end(rdram)) {
                current.record += region::size;
                count_change();
            }
            vexo::return_s32(ctx, count);
            return;
        }
        // Crossing the region's end after a symbol moves to the next record and reloads its
        // codebook and tree.
        if (i >= current.end(rdram)) {
            current.record += region::size;
            count_change();
            current.load(rdram);
        }
    }
    vexo::return_s32(ctx, i);
}

}  // namespace game
