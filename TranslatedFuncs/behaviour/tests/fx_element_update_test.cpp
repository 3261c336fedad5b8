// One frame of an element: the start check, the stuck and attached phases, the impact, the
// large records' touch, growth, the rest check and the collision pass with its handlers.

#include <array>
#include <functional>

#include "fx_update_fixture.hpp"

namespace behaviour_test {
namespace {

// Fixed scratch addresses for the object an element hits or rides, its type record, the large
// record that holds it, and the code address a touch handler is faked at.
constexpr std::uint32_t fxu_target = 0x80400000;
constexpr std::uint32_t fxu_target_type = 0x80480000;
constexpr std::uint32_t fxu_holder = 0x80600000;
constexpr std::uint32_t fxu_touch_handler = 0x80700000;

// Adds readers and writers for element fields and builds the objects the update consults. Every
// helper writes straight into the fixture's memory, so a case has to reset whatever an earlier
// case set.
class FxUpdateTest : public FxUpdateFixture {
protected:
    void set_flags(std::uint32_t flags) { put_u32(element + el::flags, flags); }
    std::uint32_t flags() const { return u32_at(element + el::flags); }
    void put_vec(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }
    std::array<float, 3> vec_at(std::uint32_t at) const { return {f32_at(at), f32_at(at + 4), f32_at(at + 8)}; }
    // The lifetime halfword is read as signed so an ended element's value compares as a small
    // integer.
    std::int16_t lifetime() const { return static_cast<std::int16_t>(u16_at(element + el::lifetime)); }

    // An object of the given class and type kind for the element to ride on or hit.
    std::uint32_t target(std::uint8_t cls, std::int32_t kind) {
        // The kind goes through the type record the object points at, so both the object and its
        // type record are rewritten on each call.
        put_u8(fxu_target + game::object::record_class, cls);
        put_u32(fxu_target + game::object::type_record, fxu_target_type);
        put_u32(fxu_target_type + game::type_record::kind, static_cast<std::uint32_t>(kind));
        return fxu_target;
    }
    // Riding the target needs both the reactions and the rides flag. The flags word is replaced,
    // which clears any stuck, impact or slide bit left by an earlier case.
    void attach(std::uint16_t id) {
        put_u16(element + el::effect_id, id);
        set_flags(el::flag_reactions | el::flag_rides_target);
        put_u32(element + el::target, fxu_target);
    }
    // The large record list with one living record at the origin.
    std::uint32_t large_record() {
        put_u32(game::bigrec::list_head, fxu_holder);
        put_u32(fxu_holder + game::bigrec::value, 1);
        return fxu_holder;
    }
};

TEST_F(FxUpdateTest, NegativeAgeLeavesTheElementUntouched) {
    put_f32(element + el::age, -0.5f);
    put_vec(element + el::position, 1.0f, 2.0f, 3.0f);
    put_vec(element + el::velocity, 4.0f, 5.0f, 6.0f);
    set_flags(el::flag_reactions | el::flag_stuck);
    // Every word of the element is snapshotted, so any write by the update fails the test, not
    // only a write to a named field.
    std::array<std::uint32_t, el::size / 4> before{};
    for (std::uint32_t i = 0; i < before.size(); ++i) before[i] = u32_at(element + 4 * i);
    update();
    for (std::uint32_t i = 0; i < before.size(); ++i) EXPECT_EQ(u32_at(element + 4 * i), before[i]) << "word " << i;
    // No faked routine is called when the age is negative.
    EXPECT_TRUE(calls.empty());
}

TEST_F(FxUpdateTest, StuckDartWithTheSlideBitFallsInTheSameUpdate) {
    struct Case {
        std::uint16_t id;
        bool falls;
        float gravity;
    };
    // Ids 5, 23 and 57 fall when the slide bit is set, while id 6 keeps its stuck phase. Id 23
    // also sets its gravity from -1 to -2.
    for (const Case c : {Case{5, true, -1.0f}, Case{23, true, -2.0f}, Case{57, true, -1.0f}, Case{6, false, -1.0f}}) {
        SCOPED_TRACE(c.id);
        put_u16(element + el::effect_id, c.id);
        set_flags(el::flag_reactions | el::flag_stuck | up::flag_slide);
        put_f32(element + el::gravity, -1.0f);
        put_f32(element + el::rate, 1.5f);
        put_u8(element + el::part_index, 5);
        put_f32(element + el::age, 4.0f);
        put_vec(element + el::position, 10.0f, 20.0f, 30.0f);
        put_vec(element + el::velocity, 7.0f, 7.0f, 7.0f);
        put_vec(element + el::direction, 1.0f, 0.0f, 2.0f);
        put_vec(contacts + up::contact::drift, 2.0f, 4.0f, 6.0f);
        update();
        // In both outcomes the part index drops by one and the age resets to 0.
        EXPECT_EQ(lifetime(), 3);
        EXPECT_EQ(u8_at(element + el::part_index), 4u);
        EXPECT_EQ(f32_at(element + el::age), 0.0f);
        EXPECT_EQ(f32_at(element + el::gravity), c.gravity);
        if (c.falls) {
            EXPECT_EQ(flags() & (el::flag_stuck | el::flag_impact), el::flag_impact);
            EXPECT_EQ(static_cast<std::int8_t>(u8_at(element + el::facing)), el::facing_direction);
            // Falling gives a velocity of -4 times the direction (1, 0, 2). It also moves the
            // position by half the contact drift (2, 4, 6), giving (11, 22, 33).
            EXPECT_EQ(vec_at(element + el::velocity), (std::array<float, 3>{-4.0f, 0.0f, -8.0f}));
            EXPECT_EQ(vec_at(element + el::position), (std::array<float, 3>{11.0f, 22.0f, 33.0f}));
        } else {
            EXPECT_EQ(flags() & (el::flag_stuck | el::flag_impact), el::flag_stuck);
            EXPECT_EQ(vec_at(element + el::position), (std::array<float, 3>{10.0f, 20.0f, 30.0f}));
        }
    }
}

TEST_F(FxUpdateTest, ImpactAngleIsTheRandomNumberModulo360InAngleUnits) {
    target(1, 1);
    // The third angle is (r mod 360) / 2: 359 gives 179.5, 360 wraps to 0, and 0x7FFFFFFF mod 360
    // = 127 gives 63.5.
    for (const auto& [r, angle] : {std::pair{0u, 0.0f}, std::pair{359u, 179.5f}, std::pair{360u, 0.0f},
                                   std::pair{0x7FFFFFFFu, 63.5f}}) {
        SCOPED_TRACE(r);
        // Id 5000 always falls, so each update ends in the impact phase with riding cleared;
        // attach is repeated because the previous update cleared the rides flag.
        attach(5000);
        random = r;
        update();
        EXPECT_EQ(f32_at(element + el::angles + 8), angle);
        EXPECT_EQ(flags() & (el::flag_rides_target | el::flag_impact), el::flag_impact);
        EXPECT_EQ(lifetime(), 3);
    }
}

TEST_F(FxUpdateTest, AttachedElementsStayFallOrEndByKindAndTarget) {
    enum class Outcome { stays, falls, ends };
    namespace ob = game::object;
    struct Case {
        const char* what;
        std::uint16_t id;
        std::function<void()> setup;
        Outcome outcome;
    };
    // A player body keeps the element while its linked holder has the state 33, a value of 1 and
    // this element as its last hit record; a value of 0 ends it.
    const auto player_holding = [this](std::int32_t health) {
        put_u32(game::effect::globals::game_mode, 1);
        target(1, 1);
        put_u32(fxu_target + ob::flags, ob::flag_player_body);
        put_u32(fxu_target + ob::linked_object, fxu_holder);
        put_u32(fxu_holder + game::bigrec::player_state, 33);
        put_u32(fxu_holder + game::bigrec::value, static_cast<std::uint32_t>(health));
        put_u32(fxu_holder + game::bigrec::last_hit_record, element);
    };
    // A dart stays only while the target's part bits still have a bit under the mask its hit byte
    // selects: 2 lies under mask 3, 0x30 does not.
    const auto dart_in_part = [this](std::uint16_t part_bits) {
        target(1, 1);
        put_u32(fxu_target + ob::flags, ob::flag_entry_play);
        put_u8(element + el::hit_byte, 0x12);  // the upper pair of the second part group: mask 3
        put_u16(fxu_target + ob::part_bits, part_bits);
    };
    const std::vector<Case> cases{
        {"other ids stay", 77, [] {}, Outcome::stays},
        {"5000 always falls", 5000, [] {}, Outcome::falls},
        {"actor holding it", 50,
         [this] {
             // An actor in entry play keeps the element when its current entry id is 33; without
             // that setup the element ends.
             target(1, 1);
             put_u8(fxu_target + ob::current_entry_id, 33);
             put_u32(fxu_target + ob::flags, ob::flag_entry_play);
         },
         Outcome::stays},
        {"actor not holding it", 50, [this] { target(1, 1); }, Outcome::ends},
        {"player holding it", 4004, [&] { player_holding(1); }, Outcome::stays},
        {"player without health", 4004, [&] { player_holding(0); }, Outcome::ends},
        {"dart in a part still there", 5, [&] { dart_in_part(2); }, Outcome::stays},
        {"dart in a part shot away", 5, [&] { dart_in_part(0x30); }, Outcome::falls},
        {"dart on a loose target", 23,
         [&] {
             dart_in_part(2);
             // Brain flag 0x20 releases the dart even though its part is still there.
             put_u32(fxu_target + ob::brain_flags, 0x20);
         },
         Outcome::falls},
        {"dart on a dead player", 23,
         [this] {
             // The own-player flag makes the dart fall without any part check.
             target(1, 1);
             put_u32(fxu_target + ob::flags, ob::flag_entry_play | ob::flag_player_own);
         },
         Outcome::falls},
        {"sliding dart", 5,
         [&] {
             dart_in_part(2);
             // The slide bit makes the dart fall even though its part is still present.
             put_u32(element + el::flags, u32_at(element + el::flags) | up::flag_slide);
         },
         Outcome::falls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Game mode and the first 0x300 bytes of the target are cleared, so no field from the
        // previous case's setup decides this one.
        put_u32(game::effect::globals::game_mode, 0);
        for (std::uint32_t at = 0; at < 0x300; at += 4) put_u32(fxu_target + at, 0);
        target(1, 1);
        attach(c.id);
        put_f32(element + el::age, 2.0f);
        c.setup();
        update();
        // Every outcome resets the age to 0, including the ones that stay attached.
        EXPECT_EQ(f32_at(element + el::age), 0.0f);
        const std::uint32_t phase = flags() & (el::flag_rides_target | el::flag_impact);
        EXPECT_EQ(phase, c.outcome == Outcome::stays ? el::flag_rides_target : el::flag_impact);
        // Ending shows only as the lifetime dropping to 1; staying and falling both keep 3.
        EXPECT_EQ(lifetime(), c.outcome == Outcome::ends ? 1 : 3);
    }
}

TEST_F(FxUpdateTest, CurveGrowthEndsTheElementOnlyBelowZero) {
    put_f32(element + el::size_rates, 0.0f);  // the first size eases to exactly 0
    update();
    EXPECT_EQ(f32_at(element + el::sizes), 0.0f);
    // Reaching exactly 0 is not below zero, so the frame goes on to steering.
    EXPECT_FALSE(called("end"));
    EXPECT_TRUE(called("steer"));

    calls.clear();
    put_f32(element + el::sizes + 8, 0.0f);
    // With the cap below zero the third size eases to -0.0001, which ends the element.
    put_f32(up::curve_cap_third, -0.0001f);
    update();
    EXPECT_EQ(f32_at(element + el::sizes + 8), -0.0001f);
    // Ending stops the frame: end, free and the sound release run in that order, and neither tick
    // nor steer follows.
    EXPECT_EQ(calls, (std::vector<FxCall>{{"end", {element}}, {"free", {system, element}}, {"release sound", {element}}}));
}

TEST_F(FxUpdateTest, LinearGrowthStopsAtItsCapsAndNeverEnds) {
    put_u32(definition, up::def_linear_growth);
    put_f32(up::linear_growth, 2.0f);
    put_f32(up::linear_cap_wide, 5.0f);
    put_vec(element + el::sizes, 1.0f, 1.0f, -5.0f);
    put_vec(element + el::size_rates, 2.0f, 99.0f, 1.0f);
    update();
    // The first two sizes stop at the wide cap of 5, although a rate of 99 would overshoot it. The
    // third goes from -5 to -4 and stays negative without ending the element.
    EXPECT_EQ(vec_at(element + el::sizes), (std::array<float, 3>{5.0f, 5.0f, -4.0f}));
    EXPECT_FALSE(called("end"));
    EXPECT_TRUE(called("steer"));
}

TEST_F(FxUpdateTest, ContactCMarksTheResponseEvenWhenItsHandlerIsSuppressed) {
    struct Case {
        std::uint32_t definition_flags;
        bool handled;
        std::uint8_t response;
    };
    // The mark-response flag sets the second response byte to 1 whether or not the no-contact-c
    // flag suppresses the handler; without the mark flag the byte stays 0.
    for (const Case c : {Case{up::def_hits_mark_response | up::def_no_contact_c, false, 1},
                         Case{up::def_hits_mark_response, true, 1}, Case{up::def_no_contact_c, false, 0},
                         Case{0, true, 0}}) {
        SCOPED_TRACE(c.definition_flags);
        calls.clear();
        put_u32(definition, c.definition_flags);
        put_u8(element + el::responses + 1, 0);
        // A nonzero velocity keeps the element out of the rest check, which would skip the
        // collision pass.
        put_vec(element + el::velocity, 1.0f, 0.0f, 0.0f);
        put_u32(contacts + up::contact::c_present, 1);
        query_result = 1;
        update();
        EXPECT_EQ(called("contact c"), c.handled);
        EXPECT_EQ(u8_at(element + el::responses + 1), c.response);
    }
}

TEST_F(FxUpdateTest, ContactsAreHandledInOrderUntilAHandlerRemovesTheElement) {
    target(1, 1);
    put_vec(element + el::position, 10.0f, 0.0f, 0.0f);
    put_vec(element + el::velocity, 1.0f, 0.0f, 0.0f);
    put_u32(contacts + up::contact::object, fxu_target);
    put_vec(contacts + up::contact::object_point, 7.0f, 0.0f, 4.0f);
    put_u32(contacts + up::contact::b_present, 1);
    put_vec(contacts + up::contact::b_point, 9.0f, 0.0f, 0.0f);
    put_u32(contacts + up::contact::c_present, 1);
    put_u32(contacts + up::contact::d_kind, 2);
    put_u32(contacts + up::contact::surface_present, 1);
    query_result = 1;
    update();
    // After the query and the link, the handlers run in a fixed order: surface, contact c, object,
    // contact d of kind 2, then the trail.
    ASSERT_EQ(call_names(), (std::vector<std::string>{"tick", "steer", "query", "link", "surface", "contact c", "object",
                                                      "contact d2", "trail"}));
    const auto away = vec_at(element + el::direction);
    // The direction points from the object's contact point (7, 0, 4) to the element at (10, 0, 0):
    // (3, 0, -4) normalized is (0.6, 0, -0.8).
    EXPECT_FLOAT_EQ(away[0], 0.6f);
    EXPECT_FLOAT_EQ(away[2], -0.8f);

    calls.clear();
    // This handler clears the reactions flag, and the pass stops right after it with no object,
    // contact d or trail call.
    fake(game::fx_element_hit_contact_c, [this](std::uint8_t*, MipsContext*) {
        calls.emplace_back("contact c", FxCallArgs{element});
        set_flags(flags() & ~el::flag_reactions);
    });
    set_flags(el::flag_reactions);
    update();
    EXPECT_EQ(call_names(), (std::vector<std::string>{"tick", "steer", "query", "link", "surface", "contact c"}));
}

TEST_F(FxUpdateTest, ObjectHitsTakeThePlainHandlerOnlyForSceneryWithTheSettingsBit) {
    struct Case {
        std::uint32_t settings;
        std::uint8_t cls;
        const char* handler;
    };
    // Only class 0 with the plain-hit settings bit gets the plain handler; class 1, or a clear
    // bit, gets the usual object handler.
    for (const Case c : {Case{up::settings_plain_hit, 0, "object plain"}, Case{up::settings_plain_hit, 1, "object"},
                         Case{0, 0, "object"}}) {
        SCOPED_TRACE(c.handler);
        calls.clear();
        put_u32(element + el::collision_settings, c.settings);
        put_vec(element + el::velocity, 1.0f, 0.0f, 0.0f);
        put_u32(contacts + up::contact::object, target(c.cls, 0));
        update();
        // The fifth call is the object handler, since tick, steer, query and link come first and
        // no surface or contact c is present here.
        EXPECT_EQ(call_names().at(4), c.handler);
    }
}

TEST_F(FxUpdateTest, ShotsGetTheExtraCollisionTestOnlyWhileTheModeSwitchIsOn) {
    std::array<std::uint32_t, 2> during{};
    // The fake records both globals at the moment the extra test runs, so each case can compare
    // them with their values afterwards.
    fake(game::s0_float_1237, [&](std::uint8_t*, MipsContext* c) {
        during = {u32_at(up::extra_test_on), u32_at(up::extra_test_done)};
        vexo::return_s32(c, 0);
    });
    struct Case {
        std::uint32_t switch_on;
        std::uint16_t id;
        std::array<std::uint32_t, 2> during;
        std::array<std::uint32_t, 2> after;
    };
    // With the switch on, ids 6 and 17 run the extra test with on = 1 and other ids with on = 0
    // and done untouched; afterwards on is 0 and done is 1. With the switch off neither global is
    // written.
    for (const Case c : {Case{1, 6, {1, 0}, {0, 1}}, Case{1, 17, {1, 0}, {0, 1}}, Case{1, 10, {0, 7}, {0, 1}},
                         Case{0, 6, {7, 7}, {7, 7}}}) {
        SCOPED_TRACE(testing::Message() << c.switch_on << " " << c.id);
        put_u32(up::extra_test_switch, c.switch_on);
        put_u32(up::extra_test_on, 7);
        put_u32(up::extra_test_done, 7);
        put_u16(element + el::effect_id, c.id);
        put_vec(element + el::velocity, 1.0f, 0.0f, 0.0f);
        update();
        // during is not reset between cases, so the {7, 7} of the last case also proves the test
        // still ran.
        EXPECT_EQ(during, c.during);
        EXPECT_EQ((std::array{u32_at(up::extra_test_on), u32_at(up::extra_test_done)}), c.after);
    }
}

TEST_F(FxUpdateTest, AnElementAtRestSkipsTheCollisionPassAndTheTrail) {
    struct Case {
        float gravity;
        float height;
        float speed;
        bool rests;
    };
    // Rest needs a speed of 0.05 rather than 0.2, and either no gravity or downward gravity at
    // height 0; a height of 0.5 or upward gravity keeps the element moving.
    for (const Case c : {Case{0.0f, 5.0f, 0.05f, true}, Case{-1.0f, 0.0f, 0.05f, true}, Case{-1.0f, 0.5f, 0.05f, false},
                         Case{1.0f, 0.0f, 0.05f, false}, Case{0.0f, 5.0f, 0.2f, false}}) {
        SCOPED_TRACE(testing::Message() << c.gravity << " at " << c.height << " moving " << c.speed);
        calls.clear();
        put_f32(element + el::gravity, c.gravity);
        put_vec(element + el::position, 0.0f, c.height, 0.0f);
        put_vec(element + el::velocity, 0.0f, c.speed, 0.0f);
        update();
        EXPECT_EQ(called("query"), !c.rests);
        EXPECT_EQ(called("trail"), !c.rests);
        // Steering runs whether or not the element rests.
        EXPECT_TRUE(called("steer"));
    }
}

TEST_F(FxUpdateTest, TheOwnerOrATouchHandlerTakesATouchedElement) {
    namespace tt = up::touch;
    const std::uint32_t large = large_record();
    put_u8(large + game::object::record_class, 1);
    put_u32(large + game::object::flags, game::object::flag_player_body);
    // The faked handler is installed in the table's second entry, whose effect id each case sets.
    fake_at(fxu_touch_handler, logged("touch handler", 3, 1));
    put_u32(tt::table + tt::entry_size + tt::handler, fxu_touch_handler);
    struct Case {
        const char* what;
        float x;
        std::uint16_t handled_id;
        std::uint32_t owner;
        bool taken;
    };
    // An element at x = 3 lies on the radius around the large record and counts as not touching,
    // even with the owner and the matching id set.
    for (const Case c : {Case{"owner with response 8", 1.0f, 0, large, true},
                         Case{"handler of its id", 1.0f, 77, 0, true},
                         Case{"handler of another id", 1.0f, 78, 0, false},
                         Case{"on the radius", 3.0f, 77, large, false}}) {
        SCOPED_TRACE(c.what);
        calls.clear();
        set_flags(el::flag_reactions | el::flag_impact);
        put_u8(element + el::responses + 1, el::response_owner_takes);
        put_u32(element + el::owner, c.owner);
        put_u16(tt::table + tt::entry_size + tt::effect_id, c.handled_id);
        put_vec(element + el::position, c.x, 0.5f, 0.0f);
        put_f32(element + el::total_age, 0.0f);
        update();
        // A taken element gets the taken flag, skips steering and keeps its total age at 0;
        // otherwise the age advances to 1.
        EXPECT_EQ((flags() & el::flag_taken) != 0, c.taken);
        EXPECT_EQ(called("steer"), !c.taken);
        EXPECT_EQ(f32_at(element + el::total_age), c.taken ? 0.0f : 1.0f);
        if (c.handled_id == 77 && c.x == 1.0f) {
            // The handler receives the large record, the address of its table entry and 0.
            EXPECT_EQ(calls.back(), (FxCall{"touch handler", {large, tt::table + tt::entry_size, 0}}));
        }
    }
}

TEST_F(FxUpdateTest, VortexRunsFirstAndTheFrameStepComesBackAfterTheSteering) {
    put_u16(element + el::effect_id, 1224);
    // The fake changes the frame step during steering; the update puts it back to 1.0 afterwards.
    fake(game::fx_element_steer, [this](std::uint8_t*, MipsContext*) { put_f32(up::frame_step, 5.0f); });
    update();
    // Id 1224 runs the vortex before any other routine of the frame.
    EXPECT_EQ(calls.at(0), (FxCall{"vortex", {element}}));
    EXPECT_EQ(f32_at(up::frame_step), 1.0f);
}

TEST_F(FxUpdateTest, RetiringRunsTheEndReactions) {
    // Retiring runs only the end reactions, with no free or sound release.
    call(game::fx_element_retire, {element});
    EXPECT_EQ(calls, (std::vector<FxCall>{{"end", {element}}}));
}

}  // namespace
}  // namespace behaviour_test
