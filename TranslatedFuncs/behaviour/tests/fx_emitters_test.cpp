// The emitters: the spawn request each builds from the source element and its contact record.

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "../fx_reaction_records.hpp"
#include "fx_fixture.hpp"

namespace fx_emitters_test {

namespace el = game::effect::element;
namespace contact = game::effect::contact;
namespace fxs = game::effect::system;
using Words = std::vector<std::uint32_t>;

// The bit pattern of a float, so that expected spawn words compare exactly with float bits passed
// in registers and on the stack.
std::uint32_t fb(float f) { return std::bit_cast<std::uint32_t>(f); }

class FxEmitters : public behaviour_test::FxFixture {
protected:
    // The element's definition pointer; the second test writes the entry's flag word at this
    // address.
    static constexpr std::uint32_t definition = 0x80520000;

    // Takes one element from active list 0 through the faked allocator and gives every forwarded
    // field a distinct value, so each spawn word can be traced back to its source. The flags are
    // all ones so the checks show which bits survive.
    void SetUp() override {
        FxFixture::SetUp();
        call(game::fx_element_alloc, {system, 0});
        e = v0();
        put_u32(e + el::definition, definition);
        put_u32(e + el::flags, 0xFFFFFFFFu);
        put_u32(e + el::caller_word, 0x1111);
        put_u32(e + el::owner, 0x80600000);
        put_u32(e + el::shared_counter, 0x80610000);
        put_u32(e + el::target, 0x80620000);
        put_vec(e + el::velocity, 1.0f, 2.0f, 3.0f);
        put_vec(contact::vector, -4.0f, -5.0f, -6.0f);
        put_vec(contact::c_point, 10.0f, 11.0f, 12.0f);
        put_vec(contact::d_point, 20.0f, 21.0f, 22.0f);
        put_vec(contact::surface_point, 30.0f, 31.0f, 32.0f);
        put_u32(contact::c_facing, static_cast<std::uint32_t>(-7));
        // The orientation: the direction's components as the quaternion, then 9.
        fake(game::math_quat_from_dir, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t q = vexo::arg_u32(c, 0), d = vexo::arg_u32(c, 1);
            for (std::uint32_t i = 0; i < 3; ++i) put_u32(q + 4 * i, u32_at(d + 4 * i));
            put_f32(q + 12, 9.0f);
        });
        // Captures all 20 spawn arguments, four registers and then sixteen stack words, and
        // returns 3 so the test can check that the emitter passes the result back.
        fake(game::fx_spawn, [this](std::uint8_t* r, MipsContext* c) {
            spawn_args.clear();
            for (unsigned i = 0; i < 4; ++i) spawn_args.push_back(vexo::arg_u32(c, i));
            for (unsigned i = 0; i < 16; ++i) spawn_args.push_back(vexo::stack_arg_u32(r, c, i));
            vexo::return_s32(c, 3);
        });
    }

    void put_vec(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }

    std::uint32_t e = 0;
    Words spawn_args;
};

TEST_F(FxEmitters, EachEmitterSpawnsAtItsContactPointWithItsPlacement) {
    struct Case {
        MipsFunction emitter;
        float x;
        std::int32_t placement;
    };
    // Each emitter picks one contact point (c at 10, d at 20, surface at 30) and a placement;
    // emit_a forwards the stored c facing of -7.
    const Case cases[] = {{game::fx_emit_a, 10.0f, -7}, {game::fx_emit_b, 20.0f, -3},
                          {game::fx_emit_c, 20.0f, -2}, {game::fx_emit_d, 30.0f, -5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.placement);
        call(k.emitter, {e, 0x12345});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), 3);
        // The words are: system, caller word, element, owner, shared counter, target, the
        // emitter's second argument, velocity, the quaternion built from that velocity, the chosen
        // point, a zero word, the placement and the flag word.
        const Words expected{fxs::address, 0x1111, e, 0x80600000,
                             0x80610000, 0x80620000, 0x12345, fb(1.0f), fb(2.0f), fb(3.0f),
                             fb(1.0f), fb(2.0f), fb(3.0f), fb(9.0f),
                             fb(k.x), fb(k.x + 1.0f), fb(k.x + 2.0f), 0, static_cast<std::uint32_t>(k.placement),
                             0x200007};  // only 0x2, 0x4 and 0x200000 of the source, plus 0x1
        EXPECT_EQ(spawn_args, expected);
    }
}

TEST_F(FxEmitters, TheSharedDirectionReplacesTheSourceDirection) {
    // With entry flag 0x10 and source flag 0x100 set, emit_d uses the contact vector (-4, -5, -6)
    // both as the velocity and as the quaternion's direction.
    put_u32(definition + game::effect::entry::flags, 0x10);
    put_u32(e + el::flags, 0x100);
    call(game::fx_emit_d, {e, 8});
    ASSERT_EQ(spawn_args.size(), 20u);
    EXPECT_EQ(Words(spawn_args.begin() + 7, spawn_args.begin() + 14),
              (Words{fb(-4.0f), fb(-5.0f), fb(-6.0f), fb(-4.0f), fb(-5.0f), fb(-6.0f), fb(9.0f)}));
    // Source bit 0x100 is not among the forwarded bits, so only the added 0x1 remains.
    EXPECT_EQ(spawn_args[19], 1u);
}

}  // namespace fx_emitters_test
