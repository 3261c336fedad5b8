/*
 * Builds the memory these type routines read, plus host fakes for the lookups they call in other
 * modules. SetUp fills every descriptor slot and ends every chain at -1, so each test only writes
 * the types, chains, masks, ownership and counts it needs. The fakes read the same memory the
 * helpers write. The info lookup picks the multi-player record only when the play-mode word is
 * nonzero and the record exists. The 28-byte records are found by id in a list that ends at a zero
 * id word. Tests call the helpers after SetUp.
 */
#include "type_fixture.hpp"

#include "../large_records.hpp"
#include "../play_modes.hpp"
#include "../type_descriptors.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace type_test {

namespace {

namespace td = game::type_desc;

// Each 28-byte record here starts with its id word, followed by the one-player and multi-player
// masks. A zero id word ends the list.
constexpr std::uint32_t masks_area = 0x80340000;
constexpr std::uint32_t pickup_entries = 14;

}  // namespace

void TypeTest::SetUp() {
    GameTest::SetUp();
    for (std::int32_t id = 0; id < td::type_ids; ++id) {
        // Every type id, whether used or not, gets a descriptor and a chain end, so a walk never
        // reads an unset slot.
        put_u32(td::descriptor_slot(static_cast<std::uint32_t>(id)), descriptor(id));
        chain(id, -1);
    }
    // No current type, which the current-type queries report as 0 or -1.
    put_u32(record + game::bigrec::cur_kind, static_cast<std::uint32_t>(-1));
    fake(game::obj_type_info, [](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t d = vexo::load_u32(r, td::descriptor_slot(vexo::arg_u32(c, 0)));
        const std::uint32_t multi = vexo::load_u32(r, d + td::info_multi);
        const bool one_player = vexo::load_u32(r, game::play_mode::multiplayer) == 0;
        vexo::return_s32(
            c, static_cast<std::int32_t>(!one_player && multi != 0 ? multi : vexo::load_u32(r, d + td::info_single)));
    });
    fake(game::find_record28, [](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t id = vexo::arg_u32(c, 0);
        // The returned address is just past the id word, where the masks begin. A later match
        // overwrites an earlier one.
        for (std::uint32_t at = masks_area; vexo::load_u32(r, at) != 0; at += game::record28::size)
            if (vexo::load_u32(r, at) == id) vexo::return_s32(c, static_cast<std::int32_t>(at + 4));
    });
    fake(game::mode_scaled_int, [this](std::uint8_t*, MipsContext* c) {
        ++mode_scale_calls;
        // Doubling makes a scaled cap easy to tell apart from the raw one, and the counter shows
        // whether scaling ran.
        vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0)) * 2);
    });
    // Returns 0 unless an in-use entry's signed 16-bit id equals the low 16 bits of the argument;
    // a later match replaces an earlier one.
    fake(game::table24b_find, [](std::uint8_t* r, MipsContext* c) {
        vexo::return_s32(c, 0);
        for (std::uint32_t i = 0; i < pickup_entries; ++i) {
            const std::uint32_t e = pickups + 24 * i;
            if (vexo::load_u32(r, e) != 0 && vexo::load_s16(r, e + 6) == static_cast<std::int16_t>(vexo::arg_u32(c, 0)))
                vexo::return_s32(c, static_cast<std::int32_t>(e));
        }
    });
}

void TypeTest::set_mode(std::uint32_t mode) { put_u32(game::play_mode::multiplayer, mode); }

void TypeTest::type(std::int32_t id, std::int32_t kind, std::int16_t cap, std::uint8_t amount) {
    // Kind -2 only clears the one-player pointer and leaves the info record's bytes as they were.
    if (kind == -2) {
        put_u32(descriptor(id) + td::info_single, 0);
        return;
    }
    put_u32(descriptor(id) + td::info_single, info(id));
    put_u8(info(id) + td::info_kind, static_cast<std::uint8_t>(kind));
    put_u16(info(id) + td::info_cap, static_cast<std::uint16_t>(cap));
    put_u8(info(id) + td::info_amount, amount);
}

void TypeTest::chain(std::int32_t id, std::int32_t next) {
    put_u32(descriptor(id) + td::next, static_cast<std::uint32_t>(next));
}

void TypeTest::own(std::int32_t id, bool owned) {
    put_u8(record + game::bigrec::owned + static_cast<std::uint32_t>(id), owned ? 1 : 0);
}

void TypeTest::count(std::uint32_t kind, std::int16_t value) {
    put_u16(record + game::bigrec::counts + 2 * kind, static_cast<std::uint16_t>(value));
}

std::int16_t TypeTest::count_of(std::uint32_t kind) const {
    return static_cast<std::int16_t>(u16_at(record + game::bigrec::counts + 2 * kind));
}

void TypeTest::masks(std::uint32_t id, std::uint32_t single, std::uint32_t multi) {
    std::uint32_t at = masks_area;
    while (u32_at(at) != 0 && u32_at(at) != id) at += game::record28::size;
    put_u32(at, id);
    put_u32(at + 4, single);
    put_u32(at + 8, multi);
    put_u8(record + game::bigrec::char_type, static_cast<std::uint8_t>(id));
}

}  // namespace type_test
