// The motion step against a scripted sweep: placement of objects that do not collide, the
// filter and its gravity for the sweep, floor notices, the contact notice and the motion
// routine; and the turn step's gates and fractions.

#include <string>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

// Guest addresses where the fixture builds the moving object, its type record, its current entry
// and the target position passed to the step.
constexpr std::uint32_t motion_obj = 0x80400000;
constexpr std::uint32_t motion_type = 0x80401000;
constexpr std::uint32_t motion_entry = 0x80401100;
constexpr std::uint32_t motion_target = 0x80401200;
// Address the object's motion routine pointer is set to; fake_at records every call that reaches
// it.
constexpr std::uint32_t motion_routine_addr = 0x80001234;
// Two fixed filter records. The filter test expects the first when nothing else is chosen and the
// second for class-1 objects whose type byte is 11.
constexpr std::uint32_t default_filter = 0x801271C0;
constexpr std::uint32_t actor_filter = 0x801272E0;
// Filter the current entry's word at +0xC can point to. The step uses it instead of the default
// when that word is nonzero.
constexpr std::uint32_t entry_filter = 0x80401300;
// Floor triangles: a and b share area 1, c is area 2.
constexpr std::uint32_t tri_a = 0x80402000;
// tri_b shares tri_a's area, so moving between them must send no floor notice.
constexpr std::uint32_t tri_b = 0x80402040;
constexpr std::uint32_t tri_c = 0x80402080;

// Fixture for the motion step. The fakes route the sweep, floor notices, contact notices and the
// motion routine into fields and one shared log, so each test can check what ran and in what
// order.
class ObjectMotionTest : public SweepTest {
protected:
    // Every test starts from a class-1 object of type kind 1 that rides platforms and has a
    // current entry. The placement test shows the step needs both the flag and the entry before it
    // sweeps.
    void SetUp() override {
        SweepTest::SetUp();
        put_u8(motion_obj, 1);
        put_u32(motion_obj + ob::type_record, motion_type);
        // The type's first word is its kind. The floor test's last step shows notices go out only
        // for kind 1.
        put_u32(motion_type, 1);
        put_u32(motion_obj + ob::flags, ob::flag_rides_platforms);
        put_u32(motion_obj + ob::current_entry, motion_entry);
        put_vec(motion_target, {1, 2, 3});
        // The first halfword of each triangle is its area.
        put_u16(tri_a, 1);
        put_u16(tri_b, 1);
        put_u16(tri_c, 2);
        // Every filter's float at +8 starts at -9. The sweep fake reads it at call time, which
        // shows whether the step zeroed gravity for that sweep; the filter test checks -9 is back
        // afterwards.
        for (const std::uint32_t f : {default_filter, actor_filter, entry_filter}) put_f32(f + 8, -9.0f);
        // The sweep takes the object in a0, the target floats in a1 to a3 and the filter as its
        // first stack argument. It then plays back the scripted floor, hit object and hit count.
        fake(game::s0_float_1237, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), motion_obj);
            const std::uint32_t f = vexo::stack_arg_u32(r, c, 0);
            swept_filter = f;
            swept_gravity = f32_at(f + 8);
            // The target floats arrive in integer argument registers, so they are bit-cast back to
            // floats.
            swept_to = {std::bit_cast<float>(vexo::arg_u32(c, 1)), std::bit_cast<float>(vexo::arg_u32(c, 2)),
                        std::bit_cast<float>(vexo::arg_u32(c, 3))};
            // Writing floor_ref inside the sweep makes floor_after the floor the step sees after
            // moving. This lets the floor test script area changes.
            put_u32(motion_obj + ob::floor_ref, floor_after);
            put_u32(result, hit_object);
            log.push_back("sweep");
            vexo::return_s32(c, hits);
        });
        // Floor notices arrive as (triangle, bits) with the object as the third argument.
        fake(game::objlink_spawn_b, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 2), motion_obj);
            notices.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
        // Contact notices use the same argument layout as floor notices, but go to the hit record.
        fake(game::objlink_spawn, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 2), motion_obj);
            contacts.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
        // The routine gets the object, the object plus 0x180, and the same filter the sweep used.
        fake_at(motion_routine_addr, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), motion_obj);
            EXPECT_EQ(vexo::arg_u32(c, 1), motion_obj + 0x180);
            routine_filter = vexo::arg_u32(c, 2);
            log.push_back("routine");
        });
        // Written after the fake is installed, so the step finds a routine at this pointer.
        put_u32(motion_obj + ob::motion_routine, motion_routine_addr);
    }

    // The fakes only append, so each step clears the log and both notice lists first.
    void step() {
        log.clear();
        notices.clear();
        contacts.clear();
        call(game::obj_motion_step_00234658, {motion_obj, motion_target});
    }

    // A (record, bits) pair. The defaulted == lets whole vectors of notices be compared.
    struct Notice {
        std::uint32_t record, bits;
        bool operator==(const Notice&) const = default;
    };
    // floor_after, hit_object and hits script the sweep. The swept_* fields and routine_filter are
    // filled in by the fakes.
    std::uint32_t floor_after = 0, hit_object = 0, swept_filter = 0, routine_filter = 0;
    std::int32_t hits = 0;
    float swept_gravity = 0;
    Vec swept_to{};
    std::vector<Notice> notices, contacts;
};

// Clearing either the platform flag or the current entry skips the sweep. The step then copies the
// target into position, runs neither the sweep nor the routine (the log stays empty) and leaves
// floor_ref unchanged.
TEST_F(ObjectMotionTest, ObjectsThatDoNotCollideArePlacedAtTheTarget) {
    for (const auto [flags, entry] : {std::pair<std::uint32_t, std::uint32_t>{0, motion_entry},
                                      std::pair<std::uint32_t, std::uint32_t>{ob::flag_rides_platforms, 0}}) {
        put_u32(motion_obj + ob::flags, flags);
        put_u32(motion_obj + ob::current_entry, entry);
        put_u32(motion_obj + ob::floor_ref, tri_a);
        put_vec(motion_obj + ob::position, {0, 0, 0});
        step();
        EXPECT_EQ(vec_at(motion_obj + ob::position), (Vec{1, 2, 3}));
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(u32_at(motion_obj + ob::floor_ref), tri_a);
    }
}

TEST_F(ObjectMotionTest, TheSweepFilterAndItsGravity) {
    struct Case {
        const char* name;
        std::uint32_t entry_word;
        std::uint8_t record_class, type_byte;
        std::uint16_t anim_id;
        std::uint32_t word_354;
        std::uint32_t filter;
        bool weightless;
    };
    // An entry word picks the entry's filter. Type byte 11 on class 1 replaces it with the actor
    // filter, and class 2 ignores that byte. Animation ids 11020 and 11027 sweep with zero
    // gravity, while 11019 and 11028 do not. A nonzero word_354 also zeroes gravity, but only for
    // class 1.
    const Case cases[] = {
        {"default", 0, 1, 0, 0, 0, default_filter, false},
        {"entry's", entry_filter, 1, 0, 0, 0, entry_filter, false},
        {"byte 11", entry_filter, 1, 11, 0, 0, actor_filter, false},
        {"byte 11 other class", entry_filter, 2, 11, 0, 0, entry_filter, false},
        {"id 11020", 0, 1, 0, 11020, 0, default_filter, true},
        {"id 11027", 0, 1, 0, 11027, 0, default_filter, true},
        {"id 11028", 0, 1, 0, 11028, 0, default_filter, false},
        {"id 11019", 0, 1, 0, 11019, 0, default_filter, false},
        {"word 354", 0, 1, 0, 0, 1, default_filter, true},
        {"word 354 other class", 0, 2, 0, 0, 1, default_filter, false},
    };
    for (const Case& k : cases) {
        put_u32(motion_entry + 0xC, k.entry_word);
        put_u8(motion_obj, k.record_class);
        put_u8(motion_type + 0x74, k.type_byte);
        put_u16(motion_obj + ob::sweep_anim_id, k.anim_id);
        put_u32(motion_obj + ob::word_354, k.word_354);
        step();
        EXPECT_EQ(swept_filter, k.filter) << k.name;
        EXPECT_EQ(swept_gravity, k.weightless ? 0.0f : -9.0f) << k.name;
        // Gravity is zeroed only for the sweep call: the filter holds -9 again once the step
        // returns.
        EXPECT_EQ(f32_at(k.filter + 8), -9.0f) << k.name;
        EXPECT_EQ(routine_filter, k.filter) << k.name;
    }
    EXPECT_EQ(swept_to, (Vec{1, 2, 3}));
    // Only the last case's log is checked: the sweep runs before the routine.
    EXPECT_EQ(log, (std::vector<std::string>{"sweep", "routine"}));
}

TEST_F(ObjectMotionTest, FloorNoticesTellTheAreaLeftBeforeTheAreaEntered) {
    struct Case {
        const char* name;
        std::uint32_t before, after;
        std::vector<Notice> notices;
    };
    // Changing area sends 0x80 for the triangle left before 0x40 for the one entered. Losing the
    // floor sends only the first and landing only the second.
    const Case cases[] = {
        {"same area", tri_a, tri_b, {}},
        {"same triangle", tri_a, tri_a, {}},
        {"other area", tri_a, tri_c, {{tri_a, 0x80}, {tri_c, 0x40}}},
        {"floor lost", tri_a, 0, {{tri_a, 0x80}}},
        {"landed", 0, tri_c, {{tri_c, 0x40}}},
        {"nothing", 0, 0, {}},
    };
    for (const Case& k : cases) {
        put_u32(motion_obj + ob::floor_ref, k.before);
        put_u32(motion_obj + ob::previous_floor_ref, sentinel);
        floor_after = k.after;
        step();
        EXPECT_EQ(notices, k.notices) << k.name;
        // previous_floor_ref takes the old floor whenever the triangle changes, even within one
        // area as in tri_a to tri_b. The sentinel shows it was left unwritten.
        EXPECT_EQ(u32_at(motion_obj + ob::previous_floor_ref), k.before != k.after ? k.before : sentinel) << k.name;
    }
    // Only kind 1 is told.
    put_u32(motion_type, 4);
    // Starting from tri_a and ending on tri_c would send two notices for kind 1.
    put_u32(motion_obj + ob::floor_ref, tri_a);
    floor_after = tri_c;
    step();
    EXPECT_TRUE(notices.empty());
}

TEST_F(ObjectMotionTest, TheContactNoticeNeedsAHitActorAndAFreeMover) {
    constexpr std::uint32_t other = 0x80403000;
    put_u8(other, 1);
    struct Case {
        const char* name;
        std::int32_t hits;
        std::uint32_t hit_object, flags;
        std::uint8_t other_class;
        bool notice;
    };
    // A 0x20 notice goes to the hit record only when the sweep returned hits, named an object,
    // that object's class byte is 1, and the mover has neither 0x100000 nor 0x200000 set.
    const Case cases[] = {
        {"bumped", 1, other, 0, 1, true},
        {"no sweep result", 0, other, 0, 1, false},
        {"no object", 1, 0, 0, 1, false},
        {"attached", 1, other, 0x100000, 1, false},
        {"attached b", 1, other, 0x200000, 1, false},
        {"not an actor", 1, other, 0, 3, false},
    };
    for (const Case& k : cases) {
        hits = k.hits;
        hit_object = k.hit_object;
        put_u8(other, k.other_class);
        // flag_rides_platforms is kept in every case so the sweep actually runs.
        put_u32(motion_obj + ob::flags, ob::flag_rides_platforms | k.flags);
        step();
        const std::vector<Notice> expected = k.notice ? std::vector<Notice>{{other, 0x20}} : std::vector<Notice>{};
        EXPECT_EQ(contacts, expected) << k.name;
    }
    // Without a motion routine nothing more runs.
    put_u32(motion_obj + ob::motion_routine, 0);
    // With the routine pointer at zero, the log shows only the sweep.
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"sweep"}));
}

// The turn step.
class ObjectTurnTest : public SweepTest {
protected:
    static constexpr std::uint32_t floor_tri = 0x80402000;
    static constexpr std::uint32_t item = 0x80404000;
    static constexpr std::uint32_t model = 0x80405000;

    // The type word at +4 must hold bit 0x4 and floor_ref must be nonzero for any turn. Values at
    // the fixed addresses below are read by the turn step.
    void SetUp() override {
        SweepTest::SetUp();
        put_u8(motion_obj, 1);
        put_u32(motion_obj + ob::type_record, motion_type);
        put_u32(motion_type, 1);
        put_u32(motion_type + 4, 0x4);
        put_u32(motion_obj + ob::floor_ref, floor_tri);
        // Varied per case in the fraction test. With 2.0 the default case slerps by 0.25.
        put_f32(0x80104E78, 2.0f);
        put_f32(0x800F8F58, 1.0f);
        put_f32(0x800F8F5C, 0.25f);
        put_f64(0x800F8F60, 0.125);
        put_f64(0x800F8F68, 0.3);
        put_f32(0x800F8F70, 0.3f);
        // The model item: chunk 1 is the animation id table.
        put_u32(item, model);
        put_u32(model, 2);
        put_u32(model + 4, 12);
        put_u32(model + 8, 12);
        put_u32(model + 12, 40);
        // res_get returns the item only while model_ready is set, so a test can make the model
        // unavailable.
        fake(game::res_get, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, model_ready ? item : 0); });
        // The slerp turns the orientation in place (a0 equals a2) toward the identity quaternion
        // in a3. The fraction in a1 is logged to six decimals.
        fake(game::math_quat_slerp, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t q = motion_obj + ob::orientation;
            EXPECT_EQ(vexo::arg_u32(c, 0), q);
            EXPECT_EQ(vexo::arg_u32(c, 2), q);
            const std::uint32_t u = vexo::arg_u32(c, 3);
            EXPECT_EQ(vec_at(u), (Vec{0, 0, 0}));
            EXPECT_EQ(f32_at(u + 12), 1.0f);
            turns.push_back("slerp " + std::to_string(std::bit_cast<float>(vexo::arg_u32(c, 1))));
        });
        fake(game::math_quat_approach, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), motion_obj + ob::orientation);
            EXPECT_EQ(f32_at(vexo::arg_u32(c, 1) + 12), 1.0f);
            turns.push_back("approach");
        });
    }

    // Returns the calls logged by the slerp and approach fakes. An empty result means the object
    // did not turn.
    std::vector<std::string> turn() {
        turns.clear();
        call(game::obj_turn_step, {motion_obj});
        return turns;
    }
    // Writes slot 3 of the table that starts 20 bytes into the model, matching anim_index 3 in the
    // animation test.
    void anim_id(std::uint32_t id) { put_u32(model + 12 + 8 + 4 * 3, id); }

    bool model_ready = true;
    std::vector<std::string> turns;
};

TEST_F(ObjectTurnTest, TurningNeedsAFloorTriangleAndTheTypeBit) {
    EXPECT_EQ(turn(), (std::vector<std::string>{"slerp 0.250000"}));
    put_u32(motion_obj + ob::floor_ref, 0);
    EXPECT_TRUE(turn().empty());
    put_u32(motion_obj + ob::floor_ref, floor_tri);
    put_u32(motion_type + 4, ~0x4u);
    EXPECT_TRUE(turn().empty());
}

TEST_F(ObjectTurnTest, FractionsAndTheRateLimitedTurnOfAttachedObjects) {
    struct Case {
        const char* name;
        std::uint32_t flags, mode_bits;
        std::uint16_t floor_flags;
        float step;
        std::vector<std::string> turns;
    };
    // Observed fractions: settling gives 0.25 at step 2 and is held to 0.3 at step 4. Mode bit 1
    // gives 0.5 at step 2 and is capped at 1.0 at step 16. Flag 0x1000 falls back to the settling
    // fraction. Attached objects use approach instead: always while moving, and when still or held
    // only on a floor with nonzero flags.
    const Case cases[] = {
        {"settling", 0, 0, 0, 2.0f, {"slerp 0.250000"}},
        {"settling past the bound", 0, 0, 0, 4.0f, {"slerp 0.300000"}},
        {"moving", 0, 1, 0, 2.0f, {"slerp 0.500000"}},
        {"moving capped", 0, 1, 0, 16.0f, {"slerp 1.000000"}},
        {"moving held", 0x1000, 1, 0, 2.0f, {"slerp 0.250000"}},
        {"attached moving", 0x100000, 1, 0, 2.0f, {"approach"}},
        {"attached still", 0x200000, 0, 0, 2.0f, {}},
        {"attached still upright floor", 0x200000, 0, 1, 2.0f, {"approach"}},
        {"attached held", 0x100000 | 0x1000, 2, 0, 2.0f, {}},
        {"attached held upright floor", 0x100000 | 0x1000, 2, 1, 2.0f, {"approach"}},
    };
    for (const Case& k : cases) {
        put_u32(motion_obj + ob::flags, k.flags);
        put_u32(motion_obj + ob::mode_bits, k.mode_bits);
        // The floor triangle's halfword at +2 holds the floor flags.
        put_u16(floor_tri + 2, k.floor_flags);
        put_f32(0x80104E78, k.step);
        EXPECT_EQ(turn(), k.turns) << k.name;
    }
}

TEST_F(ObjectTurnTest, ObjectsTurningByAnimationTurnOnlyDuringTurningAnimationsOfABoundModel) {
    put_u16(motion_obj + ob::anim_index, 3);
    struct Case {
        std::uint32_t id;
        bool turns;
    };
    // With flag_anim_table set, turning follows the bound model's id at anim_index 3. Ids 11100
    // and 11899 turn; 11099, 11900 and all-ones do not.
    put_u32(motion_obj + ob::flags, 0x1 | ob::flag_anim_table);
    for (const Case& k : {Case{11100, true}, Case{11899, true}, Case{11900, false}, Case{11099, false},
                          Case{0xFFFFFFFF, false}}) {
        anim_id(k.id);
        EXPECT_EQ(turn().size(), k.turns ? 1u : 0u) << k.id;
    }
    anim_id(11100);
    model_ready = false;
    EXPECT_TRUE(turn().empty());
    model_ready = true;
    // Without flag_anim_table, flag 0x1 alone gives no turn even for an id inside the tested
    // range.
    put_u32(motion_obj + ob::flags, 0x1);
    EXPECT_TRUE(turn().empty());
}

}  // namespace
}  // namespace routines_test
