// The mover's state routines and link handlers.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "mover_fixture.hpp"

namespace behaviour_test {
namespace {

// Tests for the mover's wait, leg and start routines and its link handlers, each called once per
// case on emulated memory. The setup writes the home and far waits and the leg duration, and
// records every objlink_spawn and world_obj_bit_write call. Cases write the flags at sub + 0x3C,
// the step bits at obj + 0x38, the request word at act, the wait timer at act + 0x40 and the leg
// progress at act + 0x64, then compare the states entered. From the tests, home leads to state 1,
// the outward leg ends in 2, far leads to 3 and the return ends in 0.
class MoverStateTest : public MoverFixture {
protected:
    void SetUp() override {
        MoverFixture::SetUp();
        put_f32(sub + 0x64, 1.0f);  // wait at home
        put_f32(sub + 0x68, 2.0f);  // wait at the far point
        put_f32(sub + 0x50, 4.0f);  // leg duration
        put_f32(0x800FC770, 1.0f);
        fake(game::objlink_spawn, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), obj);
            EXPECT_EQ(vexo::arg_u32(c, 2), obj);
            spawned.push_back(vexo::arg_u32(c, 1));
        });
        fake(game::world_obj_bit_write, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            EXPECT_EQ(vexo::arg_u32(c, 1), obj);
            bits.push_back(vexo::arg_u32(c, 2));
        });
    }
    // Mover flags choosing which requests and step bits hold each wait and leg.
    void flags(std::uint32_t f) { put_u32(sub + 0x3C, f); }
    // Step bits; 0x40 and 0x8 are the ones the tests vary.
    void step_bits(std::uint32_t b) { put_u32(obj + 0x38, b); }

    std::vector<std::uint32_t> spawned;
    std::vector<std::uint32_t> bits;
};

// A wait ends once the timer reaches its wait (home 1.0, far 2.0). When a flag holds it, the timer
// is zeroed, so the full wait restarts after the hold.
TEST_F(MoverStateTest, WaitsEndAfterTheirTimeUnlessARequestOrStepBitHoldsThem) {
    struct Case {
        MipsFunction step;
        std::uint32_t flags, requests, step_bits;
        float timer;
        bool timer_kept;
        std::vector<std::uint32_t> started;
    };
    // Home: 0x10 waits for request 0x10000, 0x100 waits for step bit 0x40, 0x400 holds while 0x40
    // is set. Far: 0x20 waits for 0x20000, 0x200 for bit 0x40, 0x800 holds while 0x40 is set.
    const Case cases[] = {
        {game::actor_mover_home_step, 0, 0, 0, 1.0f, true, {1}},
        {game::actor_mover_home_step, 0, 0, 0, 0.5f, true, {}},
        {game::actor_mover_home_step, 0x10, 0, 0, 5.0f, false, {}},  // waits for a request forever
        {game::actor_mover_home_step, 0x10, 0x10000, 0, 5.0f, true, {1}},
        {game::actor_mover_home_step, 0x100, 0, 0, 5.0f, false, {}},
        {game::actor_mover_home_step, 0x100, 0, 0x40, 5.0f, true, {1}},
        {game::actor_mover_home_step, 0x400, 0, 0x40, 5.0f, false, {}},
        {game::actor_mover_home_step, 0x10 | 0x400, 0x10000, 0, 5.0f, true, {1}},
        {game::actor_mover_far_step, 0, 0, 0, 2.0f, true, {3}},
        {game::actor_mover_far_step, 0, 0, 0, 1.5f, true, {}},
        {game::actor_mover_far_step, 0x20, 0x10000, 0, 5.0f, false, {}},
        {game::actor_mover_far_step, 0x20, 0x20000, 0, 5.0f, true, {3}},
        {game::actor_mover_far_step, 0x200, 0, 0, 5.0f, false, {}},
        {game::actor_mover_far_step, 0x800, 0, 0x40, 5.0f, false, {}},
        {game::actor_mover_far_step, 0x800, 0, 0, 5.0f, true, {3}},
    };
    int i = 0;
    for (const Case& c : cases) {
        started.clear();
        flags(c.flags);
        put_u32(act, c.requests);
        step_bits(c.step_bits);
        put_f32(act + 0x40, c.timer);
        call(c.step, {obj, act});
        EXPECT_EQ(started, c.started) << "case " << i;
        EXPECT_EQ(f32_at(act + 0x40), c.timer_kept ? c.timer : 0.0f) << "case " << i;
        ++i;
    }
}

// With a leg duration of 4.0 each step moves progress by 0.125; the outward leg enters state 2 on
// the step that would reach 1.0.
TEST_F(MoverStateTest, LegsMoveTheProgressUntilTheirEnd) {
    put_f32(act + 0x64, 0.75f);
    call(game::actor_mover_out_step, {obj, act});
    EXPECT_EQ(f32_at(act + 0x64), 0.875f);
    EXPECT_TRUE(started.empty());
    call(game::actor_mover_out_step, {obj, act});
    EXPECT_EQ(started, (std::vector<std::uint32_t>{2}));

    started.clear();
    put_f32(act + 0x64, 0.25f);
    // The return leg runs down the same way and enters state 0 once progress reaches 0.
    call(game::actor_mover_back_step, {obj, act});
    EXPECT_EQ(f32_at(act + 0x64), 0.125f);
    EXPECT_TRUE(started.empty());
    call(game::actor_mover_back_step, {obj, act});
    EXPECT_EQ(f32_at(act + 0x64), 0.0f);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{0}));
}

// Bit 0x8 freezes both legs. On the outward leg 0x10000 holds it while 0x40 is set and 0x4000
// moves it only while 0x40 is set; the return leg uses 0x20000 and 0x8000 in the same way.
TEST_F(MoverStateTest, StepBitsHoldTheLegs) {
    struct Case {
        MipsFunction step;
        std::uint32_t flags, step_bits;
        bool moves;
    };
    const Case cases[] = {
        {game::actor_mover_out_step, 0, 0x8, false},  // frozen
        {game::actor_mover_back_step, 0, 0x8, false},
        {game::actor_mover_out_step, 0x10000, 0x40, false},
        {game::actor_mover_out_step, 0x10000, 0, true},
        {game::actor_mover_out_step, 0x4000, 0, false},
        {game::actor_mover_out_step, 0x4000, 0x40, true},
        {game::actor_mover_out_step, 0x4000, 0x48, false},
        {game::actor_mover_back_step, 0x20000, 0x40, false},
        {game::actor_mover_back_step, 0x8000, 0, false},
        {game::actor_mover_back_step, 0x8000, 0x40, true},
        {game::actor_mover_back_step, 0x4000 | 0x10000, 0, true},  // the other leg's flags
    };
    int i = 0;
    for (const Case& c : cases) {
        flags(c.flags);
        step_bits(c.step_bits);
        put_f32(act + 0x64, 0.5f);
        call(c.step, {obj, act});
        // The leg moved exactly when progress left 0.5, so comparing that with moves checks both
        // directions.
        EXPECT_NE(f32_at(act + 0x64) == 0.5f, c.moves) << "case " << i;
        ++i;
    }
    EXPECT_TRUE(started.empty()) << "a held leg never restarts its state";
}

// Each start drops its own request bit from 0x30001 while keeping bit 0x1: home and out drop
// 0x10000 unless flag 0x40, far and back drop 0x20000 unless flag 0x80.
TEST_F(MoverStateTest, StartsDropTheirRequestUnlessKept) {
    struct Case {
        MipsFunction start;
        std::uint32_t flags, requests_after;
        std::vector<std::uint32_t> spawned;
    };
    const Case cases[] = {
        {game::actor_mover_home_start, 0, 0x20001, {}},        {game::actor_mover_home_start, 0x40, 0x30001, {}},
        {game::actor_mover_out_start, 0, 0x20001, {0x10000}},  {game::actor_mover_out_start, 0x40, 0x30001, {0x10000}},
        {game::actor_mover_far_start, 0, 0x10001, {}},         {game::actor_mover_far_start, 0x80, 0x30001, {}},
        {game::actor_mover_back_start, 0, 0x10001, {0x20000}}, {game::actor_mover_back_start, 0x80, 0x30001, {0x20000}},
    };
    int i = 0;
    for (const Case& c : cases) {
        spawned.clear();
        flags(c.flags);
        put_u32(act, 0x30001);
        call(c.start, {obj, act});
        EXPECT_EQ(u32_at(act), c.requests_after) << "case " << i;
        EXPECT_EQ(spawned, c.spawned) << "case " << i;
        ++i;
    }
}

// With the word at 0x801659C0 at 0 the start requests no sound; at 4 it sends one request with id
// 1198, the mover's position from obj + 8 to obj + 0x10, then 0 and 0xFFFFFFFF on the stack.
TEST_F(MoverStateTest, TheOutwardLegSoundsOutsideModeZero) {
    std::vector<std::vector<std::uint32_t>> sounds;
    fake(game::snd_req_server_a, [&](std::uint8_t* r, MipsContext* c) {
        sounds.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                          vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1)});
    });
    put_f32(obj + 8, 1.0f);
    put_f32(obj + 0xC, 2.0f);
    put_f32(obj + 0x10, 3.0f);
    call(game::actor_mover_out_start, {obj, act});
    EXPECT_TRUE(sounds.empty());
    put_u32(0x801659C0, 4);
    call(game::actor_mover_out_start, {obj, act});
    EXPECT_EQ(sounds, (std::vector<std::vector<std::uint32_t>>{{1198, std::bit_cast<std::uint32_t>(1.0f),
                                                                std::bit_cast<std::uint32_t>(2.0f),
                                                                std::bit_cast<std::uint32_t>(3.0f), 0, 0xFFFFFFFF}}));
}

// Going out adds request 0x10000 and flags 0x2100 and enters state 1; going back adds 0x20000 and
// enters state 3.
TEST_F(MoverStateTest, LinksRequestLegsAndSwitchTheMover) {
    put_u32(obj + 0x114, 0x1);
    put_u32(act, 0x1);
    call(game::actor_mover_link_go_out, {obj, act});
    EXPECT_EQ(u32_at(act), 0x10001u);
    EXPECT_EQ(u32_at(obj + 0x114), 0x2101u);
    call(game::actor_mover_link_go_back, {obj, act});
    EXPECT_EQ(u32_at(act), 0x30001u);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{1, 3}));

    put_u32(obj + 0x114, 0x1);
    put_u32(act + 0x1A0, 7);
    // Off zeroes act + 0x1A0 and clears 0x100 in the flags word; on sets 0x100 again.
    call(game::actor_mover_link_off, {obj, act});
    EXPECT_EQ(u32_at(act + 0x1A0), 0u);
    call(game::actor_mover_link_on, {obj});
    EXPECT_EQ(u32_at(obj + 0x114), 0x101u);
    call(game::actor_mover_link_off, {obj, act});
    EXPECT_EQ(u32_at(obj + 0x114), 0x1u);
    put_u32(obj + 0x114, 0x101);
    call(game::actor_mover_link_off_stepping, {obj, act});
    EXPECT_EQ(u32_at(act + 0x1A0), 1u);
    EXPECT_EQ(u32_at(obj + 0x114), 0x101u) << "the step handler sets the flags for a stepping mover";
    // The bits list holds the values of all four writes across the six handler calls above, in
    // order.
    EXPECT_EQ(bits, (std::vector<std::uint32_t>{0, 1, 0, 0}));
}

// The link's halfword at offset 6 names the animation started with argument 1 before the object's
// animation updates.
TEST_F(MoverStateTest, LinkAnimationStartsTheLinksAnimation) {
    constexpr std::uint32_t link = 0x80390000;
    put_u16(link + 6, 0x1234);
    put_u8(act + 0xCB, 3);
    std::vector<std::string> calls;
    fake(game::obj_lookup_and_start, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), obj);
        EXPECT_EQ(vexo::arg_u32(c, 1), 0x1234u);
        EXPECT_EQ(vexo::arg_u32(c, 2), 1u);
        calls.push_back("start");
    });
    fake(game::obj_anim_update, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), obj);
        // The flags word already reads 0x2100 when the update runs, so the handler switches the
        // mover on before updating.
        EXPECT_EQ(u32_at(obj + 0x114), 0x2100u) << "switched on before the update";
        calls.push_back("update");
    });
    call(game::actor_mover_link_anim, {obj, act, link});
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "update"}));
    // The handler sets act + 0x35 to 0xFF and clears act + 0xCB.
    EXPECT_EQ(u8_at(act + 0x35), 0xFFu);
    EXPECT_EQ(u8_at(act + 0xCB), 0u);
}

}  // namespace
}  // namespace behaviour_test
