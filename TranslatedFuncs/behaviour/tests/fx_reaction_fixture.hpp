/*
 * Sets up one pool element whose definition carries a reaction table, plus helpers to fill the
 * table's rows, build hit objects and write vectors. Each neighbouring service a reaction may
 * reach is faked so that it appends its name and chosen arguments to `calls` in call order. Tests
 * can then check both which calls happen and what they receive. A few other fakes return member
 * values (surface, situation, table flag, random factor) that a test sets before running a
 * reaction.
 */
#pragma once
// An element of the effect pool with a reaction table of its own, the object it hits, and a
// log of the calls its reactions make to the neighbouring services (faked) and to the sound
// server.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "../../world/object_records.hpp"
#include "../fx_reaction_records.hpp"
#include "fx_fixture.hpp"

namespace fx_reaction_test {

namespace el = game::effect::element;
namespace rx = game::effect::reaction;
namespace contact = game::effect::contact;
using Args = std::vector<std::uint32_t>;

// Raw bits of a float, for comparing float arguments that arrive as 32-bit words.
inline std::uint32_t fbits(float f) { return std::bit_cast<std::uint32_t>(f); }

// One faked call: the name given to log and the kept arguments, registers first and then stack.
struct Logged {
    std::string name;
    Args args;
};

class FxReactionFixture : public behaviour_test::FxFixture {
protected:
    static constexpr std::uint32_t reactions = 0x80520000;
    static constexpr std::uint32_t objects = 0x80540000;
    static constexpr std::uint32_t types = 0x80560000;
    static constexpr std::uint16_t element_id = 40;
    static constexpr std::uint32_t sound_manager = 0x8012EFE0;

    void SetUp() override {
        FxFixture::SetUp();
        behaviour_test::FxDefinition d;
        d.id = element_id;
        d.reactions = reactions;
        install_definitions({d});
        // The element is slot 0, tied to entry 0 of the single installed definition, with
        // flag_reactions set.
        element = slot(0);
        put_u32(element + el::definition, entry_address(0));
        put_u16(element + el::effect_id, element_id);
        put_u32(element + el::flags, el::flag_reactions);
        // Every row starts with no follow-up, event or sound, so a test fills only the rows it
        // needs.
        for (std::uint32_t r = 0; r < rx::row_count; ++r) set_row(r, rx::none, rx::none, rx::none);
        // Each log names the call and sets how many register arguments and how many stack
        // arguments are kept.
        log(game::evt_dispatch, "event", 4, 5);
        log(game::fx_spawn, "spawn", 4, 16);
        // The follow-up spawn reports follow_ups_created, read when the call happens.
        log(game::fx_spawn_from_element, "follow-up", 4, 0, &follow_ups_created);
        // Sounds take the game's request path and are logged where they reach the sound server.
        log(game::snd_server_main, "sound", 4, 3);
        log(game::fx_helper_a, "release sound", 1);
        log(game::fx_helper_b, "free", 2);
        log(game::fx_element_refresh_matrix, "final matrix", 1);
        log(game::draw3d_trail_detach_owner, "final draw", 3);
        log(game::fx_element_release, "release light", 2);
        log(game::objlink_spawn, "link", 3);
        log(game::bigrec_enter_state17, "catch", 2);
        log(game::obj_node_jolt_start, "part hit", 4, 6);
        log(game::draw3d_mark_spawn, "mark", 4, 5);
        log(game::obj_falloff_max, "falloff", 4);
        // These return the member values at call time, so a test sets them before the reaction
        // runs. The random range returns its value in the first float register.
        fake(game::fx_element_alt_slots, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, surface); });
        fake(game::obj_kind_category, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, situation); });
        fake(game::obj_kind_table_flag, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, table_flag); });
        fake(game::math_rand_range, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, random_factor); });
    }

    void set_row(std::uint32_t row, std::uint16_t follow_up, std::uint16_t event, std::uint16_t sound,
                 std::uint32_t word_a = 0, std::uint32_t word_b = 0) {
        // The three id arrays hold 16-bit entries indexed by row, 2 bytes apart. Each row's two
        // event words take 8 bytes.
        put_u16(reactions + rx::follow_up_ids + 2 * row, follow_up);
        put_u16(reactions + rx::event_ids + 2 * row, event);
        put_u16(reactions + rx::sound_ids + 2 * row, sound);
        put_u32(reactions + rx::event_words + 8 * row, word_a);
        put_u32(reactions + rx::event_words + 8 * row + 4, word_b);
    }

    // Writes the second word of the event's 8-byte record in a fixed game table.
    void set_event_flags(std::uint16_t event, std::uint32_t flags) { put_u32(0x801037B4 + 8 * event + 4, flags); }

    // Object n with a type record of the given kind.
    std::uint32_t object(std::uint32_t n, std::uint8_t cls, std::int32_t kind) {
        // Objects lie object::size apart and their type records 0x100 apart from `types`, with the
        // kind as each record's first word.
        const std::uint32_t obj = objects + game::object::size * n;
        put_u8(obj + game::object::record_class, cls);
        put_u32(obj + game::object::type_record, types + 0x100 * n);
        put_u32(types + 0x100 * n, static_cast<std::uint32_t>(kind));
        return obj;
    }

    void put_vec(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Logged& c : calls) out.push_back(c.name);
        return out;
    }
    // Arguments of the n-th call of that name.
    Args args_of(const std::string& name, unsigned n = 0) const {
        // n counts down only over calls with that name. If none is left, the test fails and an
        // empty list is returned.
        for (const Logged& c : calls)
            if (c.name == name && n-- == 0) return c.args;
        ADD_FAILURE() << "no call " << name;
        return {};
    }
    unsigned count_of(const std::string& name) const {
        unsigned n = 0;
        for (const Logged& c : calls) n += c.name == name ? 1 : 0;
        return n;
    }

    std::uint32_t element = 0;
    std::int32_t surface = 0;
    std::int32_t situation = 0;
    std::int32_t table_flag = 0;
    float random_factor = 0.0f;
    std::int32_t follow_ups_created = 1;  // what the faked follow-up spawn reports
    std::vector<Logged> calls;

private:
    void log(MipsFunction f, std::string name, unsigned registers, unsigned stack = 0, const std::int32_t* result = nullptr) {
        // Name and counts are captured by value. `result` points at a member, which lives as long
        // as the fake. Without it, the fake returns 0.
        fake(f, [this, name, registers, stack, result](std::uint8_t* r, MipsContext* c) {
            Args a;
            for (unsigned i = 0; i < registers; ++i) a.push_back(vexo::arg_u32(c, i));
            for (unsigned i = 0; i < stack; ++i) a.push_back(vexo::stack_arg_u32(r, c, i));
            calls.push_back({name, a});
            vexo::return_s32(c, result != nullptr ? *result : 0);
        });
    }
};

}  // namespace fx_reaction_test
