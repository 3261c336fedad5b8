// The per-frame walk over the live elements and the impact actions, on the pool as a scene
// leaves it; every routine the walk hands work to is faked with a call log.

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "../fx_reaction_records.hpp"
#include "../fx_update_records.hpp"
#include "../fx_walk_records.hpp"
#include "fx_fixture.hpp"

namespace fx_walk_test {

namespace el = game::effect::element;
namespace fxs = game::effect::system;
namespace fxg = game::effect::globals;
namespace wk = game::effect::walk;
namespace rx = game::effect::reaction;
namespace up = game::effect::update;
using Args = std::vector<std::uint32_t>;

// One logged call to a faked routine: the name it was registered under and the argument words
// captured in order.
struct Call {
    std::string name;
    Args args;
};

// Sets up an element definition whose action table has every row empty and a wide activity box.
// The frame step is 2 and is scaled by 0.5. Every routine the walk hands work to is faked, so each
// call appends to calls.
class FxWalk : public behaviour_test::FxFixture {
protected:
    // Fixed guest addresses for the definition, its action table, a shared counter and a light
    // record, all written directly by the tests.
    static constexpr std::uint32_t definition = 0x80520000;
    static constexpr std::uint32_t actions = 0x80521000;
    static constexpr std::uint32_t counter = 0x80530000;
    static constexpr std::uint32_t light_record = 0x80531000;

    void SetUp() override {
        FxFixture::SetUp();
        // The definition's reactions entry points at the action table, so impact actions read
        // their rows from actions.
        put_u32(definition + game::effect::entry::reactions, actions);
        // Every row starts with none in all three id columns, so only the rows a test fills can
        // produce event, follow-up or sound calls.
        for (std::uint32_t r = 0; r < rx::row_count; ++r) set_row(r, rx::none, rx::none, rx::none);
        // The box runs from -100 to 100 on each of the three axes, so an element at the origin
        // lies inside it.
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(wk::activity_min + 4 * i, -100.0f);
            put_f32(wk::activity_max + 4 * i, 100.0f);
        }
        // Frame step 2 times time scale 0.5 gives the scaled step 1.0 that the first test expects
        // each element to be stepped with and aged by.
        put_f32(up::frame_step, 2.0f);
        put_f32(up::time_scale, 0.5f);
        put_f32(wk::light_radius_scale, 3.0f);
        // Records the stepping mode and frame step as they are during the call, so tests can check
        // what the walk sets up around each step. It then hands the element to on_step, letting a
        // test change the pool mid-walk.
        fake(game::fx_element_update, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"step", {vexo::arg_u32(c, 0), u32_at(wk::stepping_mode), u32_at(up::frame_step)}});
            if (on_step) on_step(vexo::arg_u32(c, 0));
        });
        // Register and stack-word counts match the argument lists that the assertions compare
        // against.
        log(game::fx_element_end, "expiry actions", 1);
        log(game::fx_element_finish, "end actions", 1);
        log(game::fx_element_refresh_matrix, "final matrix", 1);
        log(game::draw3d_trail_detach_owner, "final draw", 3);
        log(game::fx_element_release, "release light", 2);
        log(game::evt_dispatch, "event", 4, 5);
        log(game::fx_spawn_from_element, "follow-up", 4);
        log(game::snd_req_server_a, "sound", 4, 2);
    }

    // Fakes f so that each call records the first registers argument registers, then stack_words
    // stack arguments, under name.
    void log(MipsFunction f, std::string name, unsigned registers, unsigned stack_words = 0) {
        fake(f, [this, name, registers, stack_words](std::uint8_t* r, MipsContext* c) {
            Args args;
            for (unsigned i = 0; i < registers; ++i) args.push_back(vexo::arg_u32(c, i));
            for (unsigned i = 0; i < stack_words; ++i) args.push_back(vexo::stack_arg_u32(r, c, i));
            calls.push_back({name, args});
        });
    }

    // A live element of class k at the origin, with the given lifetime.
    std::uint32_t live(std::uint32_t k, std::int16_t lifetime = 30) {
        // Uses the real allocator on the fixture's system; v0 holds the new element.
        call(game::fx_element_alloc, {system, k});
        const std::uint32_t e = v0();
        put_u32(e + el::definition, definition);
        // Lifetime is stored as 16 bits, so a signed value keeps its bit pattern through the cast.
        put_u16(e + el::lifetime, static_cast<std::uint16_t>(lifetime));
        put_f32(e + el::age, 0.0f);
        return e;
    }

    // Ids go into three column arrays with a 2-byte stride. The two event words use an 8-byte
    // stride and are 0x1000 + row and 0x2000 + row, so the event call's last two arguments show
    // which row was read.
    void set_row(std::uint32_t row, std::uint16_t follow_up, std::uint16_t event, std::uint16_t sound) {
        put_u16(actions + rx::follow_up_ids + 2 * row, follow_up);
        put_u16(actions + rx::event_ids + 2 * row, event);
        put_u16(actions + rx::sound_ids + 2 * row, sound);
        put_u32(actions + rx::event_words + 8 * row, 0x1000 + row);
        put_u32(actions + rx::event_words + 8 * row + 4, 0x2000 + row);
    }

    // One frame of the walk over the fixture's system.
    void walk() { call(game::fx_list_update, {system}); }

    // Every live element back to the free list, its live and collected flags cleared.
    void free_all() {
        // Unlinks every element on each active list and pushes it to the free list. It clears its
        // active-list pointer and only the reactions and collected flags, leaving other flag bits
        // as they were.
        for (std::uint32_t k = 0; k < fxs::active_list_count; ++k)
            for (std::uint32_t e : active_elements(k)) {
                call(game::list_remove, {active_list(k), e});
                call(game::list_push_front, {system + fxs::free_list, e});
                put_u32(e + el::active_list, 0);
                put_u32(e + el::flags, u32_at(e + el::flags) & ~(el::flag_reactions | el::flag_collected));
            }
    }

    // Linear search of the free list for e.
    bool is_free(std::uint32_t e) const {
        for (std::uint32_t f : list_elements(system + fxs::free_list))
            if (f == e) return true;
        return false;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.name);
        return out;
    }
    unsigned count_of(const std::string& name) const {
        unsigned n = 0;
        for (const Call& c : calls) n += c.name == name ? 1 : 0;
        return n;
    }

    // Tests clear calls between cases. on_step is optional and is called with each stepped
    // element.
    std::vector<Call> calls;
    std::function<void(std::uint32_t)> on_step;
};

TEST_F(FxWalk, StepsEveryClassInOrderWithTheScaledFrameStepAndRestoresIt) {
    // Classes 2, 0, 0 and 1; within class 0, c is newer than b.
    const std::uint32_t a = live(2), b = live(0), c = live(0), d = live(1);
    walk();
    ASSERT_EQ(count_of("step"), 4u);
    // 2.0 scaled by 0.5, compared as bits because the fake logs raw words.
    const std::uint32_t scaled = std::bit_cast<std::uint32_t>(1.0f);
    const std::uint32_t order[] = {c, b, d, a};  // lower classes first, newest first inside a class
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].args, (Args{order[i], wk::stepping_value, scaled})) << i;
        EXPECT_FLOAT_EQ(f32_at(order[i] + el::age), 1.0f);
    }
    // During each step the mode held stepping_value and the step held 1.0; after the walk both are
    // back to 0 and 2.0.
    EXPECT_EQ(u32_at(wk::stepping_mode), 0u);
    EXPECT_FLOAT_EQ(f32_at(up::frame_step), 2.0f);
}

TEST_F(FxWalk, FrozenFramesOnlyMarkTheElementsCollected) {
    // Game state 1, game state 2 and the paused flag each make a frozen frame.
    for (const auto& [state, paused] : {std::pair{1, 0}, {2, 0}, {0, 1}}) {
        // The trace value encodes the pair, for example 20 for state 2 unpaused.
        SCOPED_TRACE(state * 10 + paused);
        calls.clear();
        // A lifetime of 1 would end the element on a normal frame, so an empty call log shows that
        // nothing ran.
        const std::uint32_t e = live(0, 1);
        put_u32(e + el::light, light_record);
        put_u16(light_record + wk::light::active, 1);
        put_u32(e + el::flags, el::flag_reactions | el::flag_matrix_built | 0x8);
        put_u32(wk::game_state, static_cast<std::uint32_t>(state));
        put_u8(fxg::paused, static_cast<std::uint8_t>(paused));
        walk();
        EXPECT_TRUE(calls.empty());
        // matrix_built is replaced by collected, while reactions and the unknown bit 0x8 survive.
        EXPECT_EQ(u32_at(e + el::flags), el::flag_reactions | el::flag_collected | 0x8);
        EXPECT_FLOAT_EQ(f32_at(e + el::age), 0.0f);
        EXPECT_EQ(u16_at(light_record + wk::light::active), 1u);
        EXPECT_FALSE(is_free(e));
    }
}

TEST_F(FxWalk, TheActivityBoxHoldsItsMinimumAndNotItsMaximum) {
    struct Case {
        std::uint32_t axis;
        float at;
        std::uint16_t id;
        bool stepped;
        bool ended;
    };
    // -100 on any axis is inside and stepped; 100 and -100.5 are outside and the element ends. At
    // 100, an element with id_waits_outside is neither stepped nor ended.
    const Case cases[] = {
        {0, -100.0f, 7, true, false}, {1, -100.0f, 7, true, false}, {2, -100.0f, 7, true, false},
        {0, 100.0f, 7, false, true},  {1, 100.0f, 7, false, true},  {2, 100.0f, 7, false, true},
        {1, -100.5f, 7, false, true}, {2, 100.0f, wk::id_waits_outside, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.axis << " " << k.at << " " << k.id);
        calls.clear();
        const std::uint32_t e = live(0);
        put_u16(e + el::effect_id, k.id);
        put_u32(e + el::flags, el::flag_reactions | 0x10000);  // the hold does not keep it inside
        put_f32(e + el::position + 4 * k.axis, k.at);
        walk();
        EXPECT_EQ(count_of("step") == 1, k.stepped);
        EXPECT_EQ(is_free(e), k.ended);
        // Leaving the box ends an element without running its expiry actions.
        EXPECT_EQ(count_of("expiry actions"), 0u);
        EXPECT_FLOAT_EQ(f32_at(e + el::age), k.stepped ? 1.0f : 0.0f);
        // The element is freed and put back at the origin before the next case.
        free_all();
        for (std::uint32_t j = 0; j < 3; ++j) put_f32(e + el::position + 4 * j, 0.0f);
    }
}

TEST_F(FxWalk, AnExpiredElementRunsItsExpiryActionsAndGoesBackToTheFreeList) {
    // Four ways to expire: age equal to a lifetime of 30, age past it, a lifetime of 1, or the
    // expire flag.
    for (const auto& [lifetime, age, flags] : {std::tuple{30, 30.0f, 0u}, {30, 31.0f, 0u}, {1, 0.0f, 0u},
                                                {30, 0.0f, wk::flag_expire}}) {
        SCOPED_TRACE(lifetime);
        calls.clear();
        const std::uint32_t e = live(1, static_cast<std::int16_t>(lifetime));
        put_f32(e + el::age, age);
        put_u32(e + el::flags, el::flag_reactions | el::flag_on_draw_list | flags);
        // Put on the draw list so the test can see that ending removes it.
        call(game::list_push_back, {system + fxs::draw_list, e});
        put_u32(e + el::shared_counter, counter);
        // The shared counter drops from 5 to 4 when the element ends.
        put_u32(counter, 5);
        put_u32(e + el::light, light_record);
        walk();
        // No step entry appears, so an expiring element is not stepped in that frame.
        EXPECT_EQ(names(), (std::vector<std::string>{"expiry actions", "end actions", "release light"}));
        EXPECT_EQ(calls[2].args, (Args{fxg::light_pool, light_record}));
        EXPECT_EQ(u32_at(e + el::light), 0u);
        EXPECT_EQ(u32_at(counter), 4u);
        EXPECT_TRUE(is_free(e));
        EXPECT_EQ(u32_at(e + el::active_list), 0u);
        EXPECT_TRUE(list_elements(system + fxs::draw_list).empty());
        EXPECT_EQ(u32_at(e + el::flags), el::flag_on_draw_list | flags);  // only live and collected are cleared
    }
}

TEST_F(FxWalk, AHeldExpiredElementStaysFrameAfterFrame) {
    const std::uint32_t e = live(0, 10);
    // Age 12 is past the lifetime of 10, but the hold flag keeps the element live, with no calls
    // and no ageing, over three walks.
    put_f32(e + el::age, 12.0f);
    put_u32(e + el::flags, el::flag_reactions | wk::flag_hold);
    put_u32(e + el::light, light_record);
    put_u16(light_record + wk::light::active, 1);
    for (int frame = 0; frame < 3; ++frame) walk();
    EXPECT_TRUE(calls.empty());
    EXPECT_FLOAT_EQ(f32_at(e + el::age), 12.0f);
    EXPECT_FALSE(is_free(e));
    EXPECT_EQ(u16_at(light_record + wk::light::active), 0u);  // not stepped: its light is off
}

TEST_F(FxWalk, AFlaggedNeverEndedElementExpiresWithoutLeaving) {
    const std::uint32_t e = live(0, 1);
    // The element runs its expiry actions, then stays live with no end actions.
    put_u32(e + el::flags, el::flag_reactions | wk::flag_never_ended);
    walk();
    EXPECT_EQ(names(), (std::vector<std::string>{"expiry actions"}));
    EXPECT_FALSE(is_free(e));
}

TEST_F(FxWalk, AModelElementIsDrawnALastTimeWhenItEnds) {
    const std::uint32_t e = live(0, 1);
    // With models and mode mask 0x0F, ending also refreshes the matrix and makes a final draw with
    // the drawing record, the element and 8.
    put_u8(e + el::model_count, 2);
    put_u8(definition + game::effect::entry::mode_mask, 0x0F);
    walk();
    EXPECT_EQ(names(), (std::vector<std::string>{"expiry actions", "end actions", "final matrix", "final draw"}));
    EXPECT_EQ(calls[3].args, (Args{fxg::drawing_record, e, 8}));
}

TEST_F(FxWalk, TheLightFollowsASteppedElement) {
    const std::uint32_t e = live(0);
    put_u32(e + el::light, light_record);
    put_f32(e + el::position, -2.7f);
    put_f32(e + el::position + 4, 3.9f);
    put_f32(e + el::position + 8, -0.5f);
    // The radius is strength 4 times the scale 3, which gives 12.
    put_f32(e + el::light_strength, 4.0f);
    walk();
    EXPECT_EQ(u16_at(light_record + wk::light::active), 1u);
    // The position is truncated toward zero into 16-bit fields: -2.7 gives -2, 3.9 gives 3 and
    // -0.5 gives 0.
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(light_record + wk::light::position)), -2);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(light_record + wk::light::position + 2)), 3);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(light_record + wk::light::position + 4)), 0);
    EXPECT_FLOAT_EQ(f32_at(light_record + wk::light::radius), 12.0f);
}

TEST_F(FxWalk, ElementsEndedOrCreatedDuringTheWalkAreNotStepped) {
    // later is class 1 and first is class 0, so first is stepped before later.
    const std::uint32_t later = live(1);
    const std::uint32_t first = live(0);
    std::uint32_t created = 0;
    on_step = [&](std::uint32_t e) {
        if (e != first) return;
        // Both elements end, then a class 1 allocation takes later's slot again.
        free_all();  // ends both, then a slot is taken again
        created = live(1);
    };
    walk();
    // Only first is stepped: the freed later is skipped, and the re-allocated slot is not
    // collected by the running walk, so its age stays 0.
    EXPECT_EQ(count_of("step"), 1u);
    EXPECT_EQ(created, later);  // re-allocated, yet not collected by this walk
    EXPECT_FLOAT_EQ(f32_at(created + el::age), 0.0f);
}

TEST_F(FxWalk, ImpactActionsComeFromSlot15OrTheAlternativeSlot17) {
    for (const auto& [flags, row] : {std::pair{0u, 15u}, {wk::flag_alt_slots, 17u}}) {
        SCOPED_TRACE(row);
        calls.clear();
        const std::uint32_t e = live(0);
        put_u32(e + el::flags, el::flag_reactions | flags);
        put_f32(e + el::position, 1.5f);
        put_f32(e + el::position + 4, -2.0f);
        put_f32(e + el::position + 8, 8.0f);
        // Facing -3 is sign-extended to 0xFFFFFFFD in the follow-up call.
        put_u8(e + el::facing, static_cast<std::uint8_t>(-3));
        set_row(row, 321, 12, 0xFF00);
        call(game::fx_element_impact, {e});
        ASSERT_EQ(names(), (std::vector<std::string>{"event", "follow-up", "sound"}));
        const std::uint32_t x = std::bit_cast<std::uint32_t>(1.5f), y = std::bit_cast<std::uint32_t>(-2.0f),
                            z = std::bit_cast<std::uint32_t>(8.0f);
        // Event arguments are the element twice, id 12, -1, the position, then the row's two event
        // words.
        EXPECT_EQ(calls[0].args, (Args{e, e, 12, 0xFFFFFFFFu, x, y, z, 0x1000 + row, 0x2000 + row}));
        EXPECT_EQ(calls[1].args, (Args{e, 321, 0xFFFFFFFDu, 1}));
        // Sound id 0xFF00 is sign-extended to 0xFFFFFF00, followed by the position values, the
        // address of the element's position and the element.
        EXPECT_EQ(calls[2].args, (Args{0xFFFFFF00u, x, y, z, e + el::position, e}));
        // With the row empty again a second impact adds no calls, so none in a column skips that
        // action.
        set_row(row, rx::none, rx::none, rx::none);
        call(game::fx_element_impact, {e});
        EXPECT_EQ(calls.size(), 3u);
    }
}

TEST_F(FxWalk, TheAlternativeSlotsFollowFlag4Alone) {
    const std::uint32_t e = live(0);
    // Only bit 0x4 decides the answer: 0xFFFFFFFB has every other bit set and still answers 0.
    for (const auto& [flags, answer] : {std::pair{0u, 0}, {0x4u, 1}, {0xFFFFFFFBu, 0}, {0xFFFFFFFFu, 1}}) {
        put_u32(e + el::flags, flags);
        call(game::fx_element_alt_slots, {e});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), answer) << flags;
    }
}

}  // namespace fx_walk_test
