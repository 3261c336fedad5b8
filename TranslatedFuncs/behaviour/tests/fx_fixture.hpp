/*
 * Sets up emulated memory for effect tests in a fixed order. GameTest::SetUp runs first, then
 * build_pool drives the game's own list routines, and only then are the allocator and the
 * record-header reset replaced by host fakes, so build_pool never reaches a fake.
 * install_definitions turns FxDefinition values into a chunked block at definitions_block, placing
 * each entry's tables one after another from tables through a shared cursor, and records the
 * offset that entry_address needs. The faked allocator and give_back move elements between the
 * free list, the active lists and the draw list, keeping each element's active_list back-pointer
 * and flags in step with the lists it is on.
 */
#pragma once
// The effect system as a scene leaves it: 128 free elements on the pool's free list, empty
// active and draw lists, the flat matrix and a definitions block built from a few entries.
// The allocator and the record-header reset of other subsystems are faked as they behave.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fx_element_records.hpp"
#include "fx_system_records.hpp"
#include "../../core/list_records.hpp"
#include "../../support/abi.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_bytes.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {

namespace el = game::effect::element;
namespace fxs = game::effect::system;
namespace fxg = game::effect::globals;

// The upper half of a float's bits: a short float as the definition tables hold it.
inline std::uint16_t short_float(float value) { return static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(value) >> 16); }

// A spread pair of base and range.
inline std::uint32_t spread_pair(float base, float range = 0.0f) {
    // Base goes in the high half and range in the low half, each cut to its float's top 16 bits
    // (truncated, not rounded): spread_pair(2.0f) is 0x4000 << 16 | 0, so 0x40000000.
    return (static_cast<std::uint32_t>(short_float(base)) << 16) | short_float(range);
}

// Written by place_params; signed fields are stored through unsigned casts, so a count of -1
// becomes the byte 0xFF.
struct FxParams {
    std::int16_t lifetime = 30;
    std::int16_t lifetime_range = 0;
    std::int8_t chance = 100;
    std::int8_t draw_mode = 0;
    std::int8_t count = 1;
    std::int8_t count_range = 0;
    std::int8_t list_index = 0;
    std::int8_t rate = 0;
    std::int8_t trail_count = 0;
    std::int8_t start_delay = 0;
    std::int8_t facing = 2;
    std::uint8_t alert_level = 0;
};

struct FxColour {
    std::array<std::uint8_t, 3> a{};
    std::array<std::uint8_t, 3> b{};
    std::int8_t hue_jitter = 0;
    std::int8_t desaturate_jitter = 0;
    std::int8_t darken_jitter = 0;
};

// One definition entry with its tables; spread tables hold spread pairs.
struct FxDefinition {
    // Goes only into the id table, not the entry; its position in the list given to
    // install_definitions is the index that entry_address takes.
    std::int32_t id = 0;
    std::uint32_t flags = 0;
    std::int16_t texture = 0;
    std::int8_t model_kind = -1;
    std::int8_t light_kind = -1;
    std::int8_t light_off = 0;
    std::array<std::uint8_t, 3> responses{};
    std::int16_t spawn_sound = 0;
    std::int16_t steering_word = 0;
    std::uint8_t mode_mask = 3;
    std::uint32_t alt_scale = 0;
    std::uint32_t reactions = 0;
    std::array<std::uint32_t, 3> offset_spread{};
    std::array<std::uint32_t, 6> angle_spread{};
    std::array<std::uint32_t, 6> size_spread{};
    std::array<std::uint32_t, 3> direction_spread{};
    // Placed in a 0x1C-byte table, four bytes more than its six pairs, and wobble_ramp is written
    // relative to that same table address.
    std::array<std::uint32_t, 6> wobble_spread{};
    std::int8_t wobble_ramp = 0;
    std::uint32_t gravity_pair = 0;
    std::uint32_t speed_pair = 0;
    std::array<std::uint16_t, 4> motion_shorts{};
    std::uint16_t acceleration = 0;
    std::uint16_t speed_limit = 0;
    FxColour colour;
    FxParams params;
};

class FxFixture : public testkit::GameTest {
protected:
    static constexpr std::uint32_t system = fxs::address;
    // install_definitions copies the whole chunked block here and stores this address in the
    // system record.
    static constexpr std::uint32_t definitions_block = 0x80500000;
    // Each install_definitions call restarts its cursor here, so installing again overwrites the
    // earlier tables.
    static constexpr std::uint32_t tables = 0x80510000;  // the entries' parameter, colour and spread tables

    // Pool elements recycled by the faked allocator only when their id is none of these.
    static constexpr std::array<std::uint16_t, 7> protected_ids{5, 23, 48, 49, 50, 57, 4004};

    // The allocator fake takes the list index from the low byte of a1 and returns the element, or
    // 0, in v0.
    void SetUp() override {
        GameTest::SetUp();
        build_pool();
        fake(game::fx_element_alloc, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(allocate(c, vexo::arg_u32(c, 1) & 0xFF)));
        });
        fake(game::rec_init_slots, [](std::uint8_t* r, MipsContext* c) { reset_header(r, vexo::arg_u32(c, 0)); });
    }

    // Slots lie el::size apart from system + fxs::slots, so slot(2) is system + fxs::slots + 2 *
    // el::size.
    static std::uint32_t slot(std::uint32_t i) { return system + fxs::slots + el::size * i; }
    static std::uint32_t active_list(std::uint32_t k) { return system + fxs::active_lists + game::intrusive_list::size * k; }
    // Valid only after install_definitions has set the chunk offset, because it stays 0 until
    // then; entries start first_entry bytes into their chunk and lie en::size apart.
    std::uint32_t entry_address(std::uint32_t index) const {
        return definitions_block + entries_chunk_offset_ + game::effect::definitions::first_entry +
               game::effect::entry::size * index;
    }

    // The elements of a list from its head, through the given link toward the tail.
    std::vector<std::uint32_t> list_elements(std::uint32_t list) const {
        std::vector<std::uint32_t> out;
        // The list header stores which element field is its next link, as given to list_init, so
        // one walk serves the pool, active and draw lists; a zero link ends it.
        const std::uint32_t next = u32_at(list + game::intrusive_list::next_offset);
        for (std::uint32_t e = u32_at(list + game::intrusive_list::head); e != 0; e = u32_at(e + next)) out.push_back(e);
        return out;
    }

    std::vector<std::uint32_t> active_elements(std::uint32_t k) const { return list_elements(active_list(k)); }

    // Lays the definitions out (ids must ascend) and points the system record at the block.
    void install_definitions(const std::vector<FxDefinition>& defs) {
        std::uint32_t at = tables;
        testkit::LevelBytes ids;
        ids.u32(game::effect::definitions::id_count, static_cast<std::uint32_t>(defs.size()));
        testkit::LevelBytes entries;
        for (std::size_t i = 0; i < defs.size(); ++i) {
            ids.u32(game::effect::definitions::first_id + 4 * i, static_cast<std::uint32_t>(defs[i].id));
            entries.append(entry_bytes(defs[i], at));
        }
        // The block has three chunks: one zero word, the ids (a count, then one word per entry
        // from first_id), and the entries after first_entry bytes of leading space.
        testkit::ChunkedBlock block;
        block.add(testkit::LevelBytes::words({0}));
        block.add(ids);
        testkit::LevelBytes chunk2(game::effect::definitions::first_entry);
        chunk2.append(entries);
        block.add(chunk2);
        // The entries chunk's place depends on the sizes of the chunks before it, so it is looked
        // up and kept for entry_address.
        entries_chunk_offset_ = block.offset_of(game::effect::definitions::entries_chunk);
        put_bytes(definitions_block, block.bytes().data());
        put_u32(system + fxs::definitions, definitions_block);
    }

    // Moves every free slot into active list k as an element of effect id `id`.
    void fill_pool(std::uint32_t k, std::uint16_t id) {
        // Each allocation moves the free head into list k and stamps its id until the free count
        // is 0. After that, allocations succeed only by recycling an unprotected tail.
        while (u32_at(system + fxs::free_list + game::intrusive_list::count) != 0)
            put_u16(allocate(&ctx, k) + el::effect_id, id);
    }

private:
    std::uint32_t entries_chunk_offset_ = 0;

    // Slots are pushed in index order, so slot(0) is the free head and is allocated first. The
    // free and active lists share pool_prev/pool_next, while the draw list has its own links, so
    // an element can be on an active list and the draw list at once.
    void build_pool() {
        for (std::uint32_t i = 0; i < fxs::slot_count; ++i) {
            put_u8(slot(i) + el::kind, el::kind_element);
            put_u32(slot(i) + el::type_record, fxg::element_type_record);
        }
        call(game::list_init, {system + fxs::free_list, el::pool_prev, el::pool_next});
        for (std::uint32_t i = 0; i < fxs::slot_count; ++i) call(game::list_push_back, {system + fxs::free_list, slot(i)});
        call(game::list_init, {system + fxs::draw_list, el::draw_prev, el::draw_next});
        for (std::uint32_t k = 0; k < fxs::active_list_count; ++k) call(game::list_init, {active_list(k), el::pool_prev, el::pool_next});
        put_flat_matrix();
        put_u32(system + fxs::last_created, 0);
    }

    // A quarter turn about X: the Y axis row becomes (0, c, s), the Z axis row (0, -s, c).
    void put_flat_matrix() {
        const float angle = std::bit_cast<float>(0x3FC90FDBu);
        const float c = std::cos(angle), s = std::sin(angle);
        const float rows[4][4] = {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}};
        // Each row is 16 bytes after the one before it and each entry 4 bytes into its row, so
        // entry (2, 1), the -s, is at flat_matrix + 36.
        for (std::uint32_t r = 0; r < 4; ++r)
            for (std::uint32_t k = 0; k < 4; ++k) put_f32(fxg::flat_matrix + 16 * r + 4 * k, rows[r][k]);
    }

    // The allocator: the free list's head, or else the first unprotected tail of lists 0..k
    // given back first; pushed at the front of list k with the allocation flag. A class that
    // names no list gets nothing.
    std::uint32_t allocate(MipsContext* c, std::uint32_t k) {
        namespace il = game::intrusive_list;
        // For an out-of-range class nothing is allocated and no list changes.
        if (k >= fxs::active_list_count) return 0;
        const std::uint32_t free_list = system + fxs::free_list;
        // At most one element is freed, and only each list's tail is examined. Example: with k =
        // 2, list 0's tail has id 5 and list 1 is empty, so list 2's tail is given back; an
        // unprotected element ahead of list 0's tail is never considered.
        if (u32_at(free_list + il::count) == 0) {
            for (std::uint32_t j = 0; j <= k; ++j) {
                const std::uint32_t tail = u32_at(active_list(j) + il::tail);
                if (tail == 0 || is_protected(u16_at(tail + el::effect_id))) continue;
                give_back(c, tail);
                break;
            }
        }
        const std::uint32_t e = u32_at(free_list + il::head);
        if (e == 0) return 0;
        // The element is removed from the free list before being pushed onto list k, since both
        // lists use the same pool links.
        game::abi::call(rdram, c, game::list_remove, {free_list, e});
        game::abi::call(rdram, c, game::list_push_front, {active_list(k), e});
        // This back-pointer is how give_back finds the list to remove the element from.
        put_u32(e + el::active_list, active_list(k));
        put_u32(e + el::draw_prev, 0);
        put_u32(e + el::draw_next, 0);
        // The whole flag word is replaced, dropping any bits left from the element's previous use.
        put_u32(e + el::flags, el::flag_reactions);
        return e;
    }

    void give_back(MipsContext* c, std::uint32_t e) {
        game::abi::call(rdram, c, game::list_remove, {u32_at(e + el::active_list), e});
        if ((u32_at(e + el::flags) & el::flag_on_draw_list) != 0)
            game::abi::call(rdram, c, game::list_remove, {system + fxs::draw_list, e});
        // Only the bits of 0x2000100 are cleared; the rest stay until allocate rewrites the word.
        put_u32(e + el::flags, u32_at(e + el::flags) & ~0x2000100u);
        put_u32(e + el::active_list, 0);
        // The element is pushed at the front, so the next allocation takes it first.
        game::abi::call(rdram, c, game::list_push_front, {system + fxs::free_list, e});
    }

    static bool is_protected(std::uint16_t id) {
        for (std::uint16_t p : protected_ids)
            if (p == id) return true;
        return false;
    }

    // Writes fixed values at fixed record offsets; bytes 0, 4, 5 and 7 through 0x1B keep their
    // contents, and word 0x48 is copied from the global word at 0x800F8DFC.
    static void reset_header(std::uint8_t* r, std::uint32_t rec) {
        vexo::store_u8(r, rec + 3, 0xFF);
        vexo::store_u8(r, rec + 1, 0);
        vexo::store_u8(r, rec + 2, 0);
        vexo::store_u8(r, rec + 6, 0);
        for (std::uint32_t at = 0x1C; at <= 0x38; at += 4) vexo::store_u32(r, rec + at, 0);
        vexo::store_u32(r, rec + 0x3C, 0xFFFFFFFFu);
        vexo::store_u32(r, rec + 0x40, 0);
        vexo::store_u32(r, rec + 0x44, 0);
        vexo::store_u32(r, rec + 0x48, vexo::load_u32(r, 0x800F8DFC));
        vexo::store_u32(r, rec + 0x4C, 0);
    }

    // The 60-byte entry; its tables go to `at`, which moves past them.
    testkit::LevelBytes entry_bytes(const FxDefinition& d, std::uint32_t& at) {
        namespace en = game::effect::entry;
        // Scalar fields go into this buffer, while each table is written straight into memory at
        // the cursor and the entry stores its address.
        testkit::LevelBytes e(en::size);
        e.u32(en::flags, d.flags).u16(en::texture, static_cast<std::uint16_t>(d.texture));
        e.u8(en::model_kind, static_cast<std::uint8_t>(d.model_kind)).u8(en::light_kind, static_cast<std::uint8_t>(d.light_kind));
        e.u8(en::light_off, static_cast<std::uint8_t>(d.light_off));
        for (std::uint32_t i = 0; i < 3; ++i) e.u8(en::responses + i, d.responses[i]);
        e.u16(en::spawn_sound, static_cast<std::uint16_t>(d.spawn_sound)).u16(en::steering_word, static_cast<std::uint16_t>(d.steering_word));
        e.u8(en::mode_mask, d.mode_mask).u32(en::alt_scale, d.alt_scale).u32(en::reactions, d.reactions);
        // The order sets the addresses: with the cursor at tables, the offset spread gets tables,
        // angle tables + 12, size + 36, direction + 60, wobble + 72, and motion starts at + 100.
        e.u32(en::offset_spread, place_pairs(d.offset_spread, at));
        e.u32(en::angle_spread, place_pairs(d.angle_spread, at));
        e.u32(en::size_spread, place_pairs(d.size_spread, at));
        e.u32(en::direction_spread, place_pairs(d.direction_spread, at));
        const std::uint32_t wobble = place_pairs(d.wobble_spread, at, 0x1C);
        put_u8(wobble + en::wobble_ramp, static_cast<std::uint8_t>(d.wobble_ramp));
        e.u32(en::wobble_spread, wobble);
        e.u32(en::motion, place_motion(d, at));
        e.u32(en::colour, place_colour(d.colour, at));
        e.u32(en::parameters, place_params(d.params, at));
        return e;
    }

    template <std::size_t N>
    std::uint32_t place_pairs(const std::array<std::uint32_t, N>& pairs, std::uint32_t& at, std::uint32_t size = 4 * N) {
        const std::uint32_t table = at;
        for (std::size_t i = 0; i < N; ++i) put_u32(table + 4 * i, pairs[i]);
        at += (size + 3) & ~3u;
        return table;
    }

    std::uint32_t place_motion(const FxDefinition& d, std::uint32_t& at) {
        namespace mo = game::effect::motion;
        const std::uint32_t table = at;
        put_u32(table + mo::gravity_pair, d.gravity_pair);
        put_u32(table + mo::speed_pair, d.speed_pair);
        for (std::uint32_t i = 0; i < 4; ++i) put_u16(table + mo::shorts + 2 * i, d.motion_shorts[i]);
        put_u16(table + mo::acceleration, d.acceleration);
        put_u16(table + mo::speed_limit, d.speed_limit);
        at += mo::size;
        return table;
    }

    std::uint32_t place_colour(const FxColour& c, std::uint32_t& at) {
        namespace co = game::effect::colour;
        const std::uint32_t table = at;
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_u8(table + co::a + i, c.a[i]);
            put_u8(table + co::b + i, c.b[i]);
        }
        put_u8(table + co::hue_jitter, static_cast<std::uint8_t>(c.hue_jitter));
        put_u8(table + co::desaturate_jitter, static_cast<std::uint8_t>(c.desaturate_jitter));
        put_u8(table + co::darken_jitter, static_cast<std::uint8_t>(c.darken_jitter));
        at += co::size;
        return table;
    }

    std::uint32_t place_params(const FxParams& p, std::uint32_t& at) {
        namespace pa = game::effect::params;
        const std::uint32_t table = at;
        // A negative lifetime is stored as its 16-bit two's complement, so -1 becomes 0xFFFF.
        put_u16(table + pa::lifetime, static_cast<std::uint16_t>(p.lifetime));
        put_u16(table + pa::lifetime_range, static_cast<std::uint16_t>(p.lifetime_range));
        put_u8(table + pa::chance, static_cast<std::uint8_t>(p.chance));
        put_u8(table + pa::draw_mode, static_cast<std::uint8_t>(p.draw_mode));
        put_u8(table + pa::count, static_cast<std::uint8_t>(p.count));
        put_u8(table + pa::count_range, static_cast<std::uint8_t>(p.count_range));
        put_u8(table + pa::list_index, static_cast<std::uint8_t>(p.list_index));
        put_u8(table + pa::rate, static_cast<std::uint8_t>(p.rate));
        put_u8(table + pa::trail_count, static_cast<std::uint8_t>(p.trail_count));
        put_u8(table + pa::start_delay, static_cast<std::uint8_t>(p.start_delay));
        put_u8(table + pa::facing, static_cast<std::uint8_t>(p.facing));
        put_u8(table + pa::alert_level, p.alert_level);
        at += pa::size;
        return table;
    }
};

}  // namespace behaviour_test
