// The spawner on a test definitions block: entry conditions and chance draws, duplicate limits,
// distance culls, facing selectors, an exhausted pool, the pause byte, and the fields a new
// element receives.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>

#include "fx_fixture.hpp"

namespace behaviour_test {
namespace {

namespace en = game::effect::entry;

// Runs the game's fx_spawn on definitions installed by the fixture, then checks how many elements
// it creates and what it writes into them and into the system. SetUp seeds the shared random state
// at this address and marks the scratch pointer idle. It also swaps the attach, alert, aim and
// update routines for fakes that record their arguments, so tests can see which entry made which
// element. spawn packs FxSpawnArgs into the argument list in fx_spawn's order and returns its
// count from v0. draws_since replays the generator step to count the random draws a spawn used.
constexpr std::uint32_t fx_spawn_random_state = 0x80138650;
// A fixed seed makes every chance outcome the same on each run.
constexpr std::uint32_t fx_spawn_seed = 12345;

// Floats travel as their raw bits because every argument is a 32-bit word.
std::uint32_t fx_spawn_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The caller's block of stack words.
struct FxSpawnArgs {
    // The fields follow the stack order after system; the default quaternion is the identity
    // (0,0,0,1) and the default facing is -3.
    std::uint32_t caller_word = 0;
    std::uint32_t source = 0;
    std::uint32_t owner = 0;
    std::uint32_t shared = 0;
    std::uint32_t target = 0;
    std::int32_t id = 0;
    float velocity[3] = {};
    float quaternion[4] = {0, 0, 0, 1};
    float base[3] = {};
    std::uint32_t aim = 0;
    std::int32_t facing = -3;
    std::uint32_t flags = 0;
};

class FxSpawnTest : public FxFixture {
protected:
    static constexpr std::uint32_t object_a = 0x80600000;
    static constexpr std::uint32_t shared_record = 0x80601000;

    void SetUp() override {
        FxFixture::SetUp();
        put_u32(fx_spawn_random_state, fx_spawn_seed);
        put_u32(fxg::scratch_pointer, fxg::scratch_idle);
        // The texture helper is replaced by a fake that does nothing.
        fake(game::tex_helper_a, [](std::uint8_t*, MipsContext*) {});
        // Elements (argument 0) are recorded by their definition entry (argument 1); the scratch
        // pointer must be claimed while attaching, and the first test checks it is idle again
        // afterwards.
        fake(game::fx_element_attach, [this](std::uint8_t*, MipsContext* c) {
            attached[vexo::arg_u32(c, 1)].push_back(vexo::arg_u32(c, 0));
            EXPECT_NE(vexo::load_u32(rdram, fxg::scratch_pointer), fxg::scratch_idle) << "the scratch area is in use";
        });
        // The alert fake records the level, the aim fake the object and the update fake the source
        // element.
        fake(game::obj_list_falloff_max, [this](std::uint8_t*, MipsContext* c) { alerts.push_back(vexo::arg_u32(c, 1)); });
        fake(game::fx_aim_orient, [this](std::uint8_t*, MipsContext* c) { aims.push_back(vexo::arg_u32(c, 1)); });
        fake(game::fx_update, [this](std::uint8_t*, MipsContext* c) { updates.push_back(vexo::arg_u32(c, 0)); });
    }

    std::int32_t spawn(const FxSpawnArgs& a) {
        // system comes first, then the struct in order; the first four words go in registers and
        // the rest on the stack.
        call(game::fx_spawn,
             {system, a.caller_word, a.source, a.owner, a.shared, a.target, a.id, fx_spawn_bits(a.velocity[0]),
              fx_spawn_bits(a.velocity[1]), fx_spawn_bits(a.velocity[2]), fx_spawn_bits(a.quaternion[0]),
              fx_spawn_bits(a.quaternion[1]), fx_spawn_bits(a.quaternion[2]), fx_spawn_bits(a.quaternion[3]),
              fx_spawn_bits(a.base[0]), fx_spawn_bits(a.base[1]), fx_spawn_bits(a.base[2]), a.aim,
              static_cast<std::uint32_t>(a.facing), a.flags});
        return static_cast<std::int32_t>(v0());
    }

    // How many times the shared generator moved since `from`.
    std::uint32_t draws_since(std::uint32_t from) const {
        // Applies the generator's multiply-add step up to 10000 times and returns the step count
        // at which the current state is reached; 0 means no draw.
        std::uint32_t state = from;
        for (std::uint32_t n = 0; n < 10000; ++n, state = state * 0xA84A5B53u + 0x58348C2Du)
            if (state == u32_at(fx_spawn_random_state)) return n;
        ADD_FAILURE() << "the random state is not reachable";
        return 0;
    }

    // Writes the kind and position at the element-layout offsets and returns at, so it can be
    // passed straight on as an owner or source.
    std::uint32_t put_object(std::uint32_t at, std::uint8_t kind, float x = 0, float y = 0, float z = 0) {
        put_u8(at + el::kind, kind);
        put_f32(at + el::position, x);
        put_f32(at + el::position + 4, y);
        put_f32(at + el::position + 8, z);
        return at;
    }

    static FxDefinition definition(std::int32_t id) {
        // Only the id is set; every other field keeps FxDefinition's defaults.
        FxDefinition d;
        d.id = id;
        return d;
    }

    // A translation matrix by (0, y, 0) written by a faked builder.
    static void abi_translation(std::uint8_t* r, MipsContext*, std::uint32_t m, float y) {
        // i % 5 == 0 picks words 0, 5, 10 and 15, the identity diagonal; word 13 then receives y.
        for (std::uint32_t i = 0; i < 16; ++i) vexo::store_f32(r, m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        vexo::store_f32(r, m + 52, y);
    }

    // The lists record the attached elements by entry, the alert levels, the aimed objects and the
    // updated sources.
    std::map<std::uint32_t, std::vector<std::uint32_t>> attached;  // by definition entry
    std::vector<std::uint32_t> alerts;
    std::vector<std::uint32_t> aims;
    std::vector<std::uint32_t> updates;
};

TEST_F(FxSpawnTest, ChancesAlwaysNeverAndHalfTheTimeEachDrawOnlyWhenNotCertain) {
    FxDefinition always = definition(7), never = definition(7), half = definition(7);
    never.params.chance = 0;
    half.params.chance = 50;
    // The three entries share an id, so every spawn tries all of them in turn.
    install_definitions({always, never, half});
    constexpr int calls = 400;
    for (int i = 0; i < calls; ++i) {
        const std::uint32_t before = u32_at(fx_spawn_random_state);
        FxSpawnArgs a;
        a.id = 7;
        const std::int32_t created = spawn(a);
        ASSERT_EQ(draws_since(before), 2u) << "one chance draw for each entry below 100, even the one that never passes";
        // last_created is set exactly when the count is positive.
        ASSERT_EQ(u32_at(system + fxs::last_created) != 0, created > 0);
    }
    EXPECT_EQ(attached[entry_address(0)].size(), static_cast<std::size_t>(calls));
    EXPECT_EQ(attached.count(entry_address(1)), 0u);
    // The half entry must pass between 160 and 240 of the 400 calls.
    EXPECT_GT(attached[entry_address(2)].size(), calls * 4 / 10);
    EXPECT_LT(attached[entry_address(2)].size(), calls * 6 / 10);
    EXPECT_EQ(u32_at(fxg::scratch_pointer), fxg::scratch_idle);
}

TEST_F(FxSpawnTest, CountZeroCreatesNothingButStillDrawsAlertsAndBuildsTheMatrix) {
    FxDefinition d = definition(3);
    // The owner-aim flag makes the aim builder run on the owner even when no element is made.
    d.flags = en::flag_owner_aim;
    d.params.count = 0;
    d.params.chance = 60;
    d.params.alert_level = 2;
    install_definitions({d});
    FxSpawnArgs a;
    a.id = 3;
    a.owner = put_object(object_a, 1);
    // Find a seed whose chance draw passes, so that the entry goes on to its count.
    std::int32_t created = -1;
    // Stops at the first seed whose draw passes, seen as an alert; at most 20 seeds are tried.
    for (std::uint32_t seed = 0; seed < 20 && alerts.empty(); ++seed) {
        put_u32(fx_spawn_random_state, seed);
        created = spawn(a);
    }
    ASSERT_EQ(alerts, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(aims, (std::vector<std::uint32_t>{object_a})) << "the aim matrix is built";
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(active_elements(0).empty());
    EXPECT_EQ(u32_at(system + fxs::last_created), 0u);
}

TEST_F(FxSpawnTest, OneLiveElementPerEmitterWithFlag80) {
    FxDefinition d = definition(4);
    d.flags = en::flag_one_per_emitter;
    install_definitions({d});
    FxSpawnArgs a;
    a.id = 4;
    a.owner = put_object(object_a, 1);
    EXPECT_EQ(spawn(a), 1);
    // The second spawn for the same owner creates nothing while the first element lives.
    EXPECT_EQ(spawn(a), 0) << "the emitter's element is live";
    FxSpawnArgs no_emitter = a;
    no_emitter.owner = 0;
    EXPECT_EQ(spawn(no_emitter), 1) << "without an emitter there is no limit";
    // The element at the back of list 0, marked taken.
    const std::uint32_t first = active_elements(0).back();
    put_u32(first + el::flags, u32_at(first + el::flags) | el::flag_taken);
    EXPECT_EQ(spawn(a), 1) << "a taken element no longer counts";
}

TEST_F(FxSpawnTest, Id2202RefusesAFourthLiveElementPerEmitter) {
    install_definitions({definition(2202)});
    FxSpawnArgs a;
    a.id = 2202;
    a.owner = put_object(object_a, 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(spawn(a), 1);
    EXPECT_EQ(spawn(a), 0);
    const std::uint32_t oldest = active_elements(0).back();
    // A lifetime of 1 counts as ended, which frees one of the three places.
    put_u16(oldest + el::lifetime, 1);  // ends at its next update: no longer live
    EXPECT_EQ(spawn(a), 1);
}

TEST_F(FxSpawnTest, DistanceCullsIncludeTheirLimits) {
    struct Case {
        std::uint32_t flags;
        float far_limit, near_limit;
        std::int32_t expected;
    };
    // The squared distance is 25. The far cull removes when its limit is at most 25 (25 culls,
    // 25.5 passes), and the near cull when its limit is at least 25 (25 culls, 24.5 passes). With
    // both flags the near limit 30 does not apply.
    const Case cases[] = {
        {en::flag_far_cull, 25.0f, 0.0f, 0},    {en::flag_far_cull, 25.5f, 0.0f, 1},
        {en::flag_near_cull, 0.0f, 25.0f, 0},   {en::flag_near_cull, 0.0f, 24.5f, 1},
        {en::flag_far_cull | en::flag_near_cull, 25.5f, 30.0f, 1},  // the near cull only without the far one
    };
    // The reference record points at an object at (1,2,3).
    put_u32(fxg::reference_record, put_object(object_a, 1, 1.0f, 2.0f, 3.0f));
    for (const Case& c : cases) {
        FxDefinition d = definition(9);
        d.flags = c.flags;
        install_definitions({d});
        put_f32(fxg::far_cull, c.far_limit);
        put_f32(fxg::near_cull, c.near_limit);
        FxSpawnArgs a;
        a.id = 9;
        a.base[0] = 4.0f;  // (3, 4, 0) from the reference record: 25
        a.base[1] = 6.0f;
        a.base[2] = 3.0f;
        EXPECT_EQ(spawn(a), c.expected) << "flags " << std::hex << c.flags;
    }
}

TEST_F(FxSpawnTest, WithoutReferenceRecordNearCulledEntriesNeverSpawnAndFarCulledAlways) {
    FxDefinition near = definition(9), far = definition(9);
    near.flags = en::flag_near_cull;
    far.flags = en::flag_far_cull;
    // No reference record is set: the far-culled entry spawns even though its limit is 1 and the
    // base lies 100 away from the origin.
    install_definitions({near, far});
    put_f32(fxg::far_cull, 1.0f);
    FxSpawnArgs a;
    a.id = 9;
    a.base[0] = 100.0f;
    EXPECT_EQ(spawn(a), 1);
    EXPECT_EQ(attached.count(entry_address(0)), 0u);
    EXPECT_EQ(attached[entry_address(1)].size(), 1u);
}

TEST_F(FxSpawnTest, FacingSelectors) {
    struct Case {
        std::int8_t selector;
        std::int32_t request;
        std::int32_t created;
        std::int8_t facing;
    };
    // Selectors 0, 1, 5 and 6 force -4, -5, -6 and -7; 4 and 9 keep the request -2. Selector 3
    // creates nothing for -1 and keeps 5. Selector 2 keeps -5 but turns -1 into -3.
    const Case cases[] = {
        {0, -1, 1, -4}, {1, -1, 1, -5}, {3, -1, 0, 0}, {3, 5, 1, 5},  {4, -2, 1, -2},
        {5, -1, 1, -6}, {6, -1, 1, -7}, {2, -5, 1, -5}, {2, -1, 1, -3}, {9, -2, 1, -2},
    };
    for (const Case& c : cases) {
        FxDefinition d = definition(11);
        d.params.facing = c.selector;
        install_definitions({d});
        FxSpawnArgs a;
        a.id = 11;
        a.facing = c.request;
        ASSERT_EQ(spawn(a), c.created) << "selector " << int{c.selector};
        if (c.created != 0) {
            // The facing byte is read as signed.
            EXPECT_EQ(static_cast<std::int8_t>(u8_at(u32_at(system + fxs::last_created) + el::facing)), c.facing)
                << "selector " << int{c.selector};
        }
    }
}

TEST_F(FxSpawnTest, FullPoolOfProtectedElementsReturnsTheCountSoFar) {
    FxDefinition d = definition(12);
    d.params.count = 5;
    FxDefinition later = definition(12);
    install_definitions({d, later});
    // The pool's five slots hold elements that cannot be recycled.
    fill_pool(0, 5);
    FxSpawnArgs a;
    a.id = 12;
    EXPECT_EQ(spawn(a), 0);
    // Giving them effect id 8 makes these two slots recyclable.
    for (std::uint32_t e : {slot(0), slot(1)}) put_u16(e + el::effect_id, 8);  // the two oldest lose their protection
    EXPECT_EQ(spawn(a), 2) << "two recycled slots, then the entry gives up and the next one finds none";
    EXPECT_EQ(attached[entry_address(0)].size(), 2u);
}

TEST_F(FxSpawnTest, PauseByteCreatesNothingAndTouchesNothing) {
    install_definitions({definition(1)});
    put_u8(fxg::paused, 1);
    // A known value shows whether last_created is touched.
    put_u32(system + fxs::last_created, 0x1234);
    const std::uint32_t before = u32_at(fx_spawn_random_state);
    FxSpawnArgs a;
    a.id = 1;
    EXPECT_EQ(spawn(a), 0);
    EXPECT_TRUE(active_elements(0).empty());
    EXPECT_EQ(u32_at(system + fxs::last_created), 0x1234u);
    // The random state is unchanged, so not even a chance draw was made.
    EXPECT_EQ(u32_at(fx_spawn_random_state), before);
}

TEST_F(FxSpawnTest, SourceRelativeEntryWithoutSourceIsSkipped) {
    FxDefinition relative = definition(13), plain = definition(13);
    relative.flags = en::flag_source_relative;
    install_definitions({relative, plain});
    FxSpawnArgs a;
    a.id = 13;
    // The source-relative entry needs a source, so only the plain entry creates an element.
    EXPECT_EQ(spawn(a), 1);
    EXPECT_EQ(attached.count(entry_address(0)), 0u);
    EXPECT_EQ(attached[entry_address(1)].size(), 1u);
}

TEST_F(FxSpawnTest, SourceElementDrawMatrixIsBuiltOncePerFrame) {
    FxDefinition child = definition(16);
    child.flags = en::flag_source_relative;
    // Entry 0 (id 15) makes the parent; entry 1 (id 16) is relative to its source.
    install_definitions({definition(15), child});
    FxSpawnArgs parent;
    parent.id = 15;
    ASSERT_EQ(spawn(parent), 1);
    const std::uint32_t source = u32_at(system + fxs::last_created);
    FxSpawnArgs a;
    a.id = 16;
    a.source = source;
    EXPECT_EQ(spawn(a), 1);
    // A second child in the same frame reuses the matrix: the update ran only once.
    EXPECT_EQ(spawn(a), 1);
    EXPECT_EQ(updates, (std::vector<std::uint32_t>{source}));
    EXPECT_NE(u32_at(source + el::flags) & el::flag_matrix_built, 0u);
    // The new element's parent field names its source.
    EXPECT_EQ(u32_at(u32_at(system + fxs::last_created) + el::parent), source);
}

TEST_F(FxSpawnTest, NewElementFields) {
    FxDefinition d = definition(21);
    d.params.lifetime = 40;
    // The start delay -3 becomes the age, and the rate -2 is taken as a float.
    d.params.start_delay = -3;
    d.params.rate = -2;
    d.params.list_index = 2;
    d.responses = {1, 2, 3};
    d.size_spread = {spread_pair(2.0f), spread_pair(0.5f), spread_pair(3.0f), 0, 0, 0};
    d.colour.a = {10, 20, 30};
    d.colour.b = {40, 50, 60};
    d.params.count = 2;
    install_definitions({d});
    put_f32(fxg::launch_scale, 1.0f);
    put_f32(fxg::light_strength, 0.75f);
    // The shared counter starts at 6; each of the two elements adds one, giving 8.
    put_u32(shared_record, 6);
    // The collision template words are 0x100 to 0x106.
    for (std::uint32_t i = 0; i < 7; ++i) put_u32(fxg::collision_template + 4 * i, 0x100 + i);
    FxSpawnArgs a;
    a.id = 21;
    a.caller_word = 0xABCD;
    a.owner = put_object(object_a, 0);
    // For a kind-0 owner the emitter is read from owner + 0x120 and the owner field is left 0.
    put_u32(object_a + 0x120, 0x80602000);  // a kind-0 owner names its emitter
    a.shared = shared_record;
    a.target = 0x80603000;
    a.base[0] = 1.5f;
    a.base[1] = -2.0f;
    a.base[2] = 7.0f;
    a.flags = 0x10;
    ASSERT_EQ(spawn(a), 2);
    // list_index 2 puts the elements in active list 2.
    const std::vector<std::uint32_t> live = active_elements(2);
    ASSERT_EQ(live.size(), 2u);
    const std::uint32_t e = live[0];
    EXPECT_EQ(u32_at(system + fxs::last_created), e);
    EXPECT_EQ(u16_at(e + el::effect_id), 21u);
    EXPECT_EQ(u32_at(e + el::emitter), 0x80602000u);
    EXPECT_EQ(u32_at(e + el::owner), 0u);
    EXPECT_EQ(u32_at(e + el::shared_counter), shared_record);
    EXPECT_EQ(u32_at(shared_record), 8u);
    EXPECT_EQ(u32_at(e + el::target), 0x80603000u);
    EXPECT_EQ(u32_at(e + el::caller_word), 0xABCDu);
    // The flags are the reaction bits, the caller's 0x10 and the on-draw-list bit.
    EXPECT_EQ(u32_at(e + el::flags), el::flag_reactions | 0x10 | el::flag_on_draw_list);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(e + el::lifetime)), 40);
    EXPECT_EQ(f32_at(e + el::age), -3.0f);
    EXPECT_EQ(f32_at(e + el::rate), -2.0f);
    // Pair 0 (2.0) fills sizes[0], pair 1 (0.5) fills size_rates[0] and pair 2 (3.0) fills
    // sizes[1]: value and rate pairs alternate.
    EXPECT_EQ(f32_at(e + el::sizes), 2.0f);
    EXPECT_EQ(f32_at(e + el::size_rates), 0.5f);
    EXPECT_EQ(f32_at(e + el::sizes + 4), 3.0f);
    EXPECT_EQ(f32_at(e + el::light_strength), 0.75f);
    // The light is on (255) with the global strength 0.75.
    EXPECT_EQ(u8_at(e + el::light_on), 255u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f32_at(e + el::position + 4 * i), a.base[i]);
        EXPECT_EQ(f32_at(e + el::local_position + 4 * i), a.base[i]);
        EXPECT_EQ(f32_at(e + el::previous_position + 4 * i), a.base[i]);
        EXPECT_EQ(u8_at(e + el::colour_a + i), d.colour.a[i]);
        EXPECT_EQ(u8_at(e + el::colour_b + i), d.colour.b[i]);
        EXPECT_EQ(u8_at(e + el::responses + i), d.responses[i]);
    }
    EXPECT_EQ(u32_at(e + el::collision_settings), 0x100u) << "the template's first word";
    EXPECT_EQ(u8_at(e + el::template_byte), 0x01u) << "the template's byte after the responses";
    EXPECT_EQ(list_elements(system + fxs::draw_list), (std::vector<std::uint32_t>{e, live[1]}))
        << "the second element joins its entry's group in front of the first";
}

// Both spread tables of sizes and angles draw their value pairs 0, 2, 4 first and then the
// rate pairs 1, 3, 5; every draw moves the shared random state, so the order decides which
// random value each field receives.
TEST_F(FxSpawnTest, SizeAndAngleSpreadsDrawTheValuesBeforeTheRates) {
    FxDefinition d = definition(22);
    for (std::uint32_t p = 0; p < 6; ++p) {
        // Each pair gets its own address, so the fake can tell every pair of both tables apart.
        d.size_spread[p] = 0x51000 + p;
        d.angle_spread[p] = 0xA2000 + p;
    }
    install_definitions({d});
    std::vector<std::uint32_t> drawn_pairs;
    fake(game::fx_rand_spread, [&](std::uint8_t*, MipsContext* c) {
        drawn_pairs.push_back(vexo::arg_u32(c, 0));
        // Returning the draw's number shows which draw filled each field.
        vexo::set_fpr_f32(c, 0, static_cast<float>(drawn_pairs.size()));  // the draw's number
    });
    FxSpawnArgs a;
    a.id = 22;
    ASSERT_EQ(spawn(a), 1);
    const std::uint32_t e = u32_at(system + fxs::last_created);

    struct Table {
        std::uint32_t first_pair;
        std::uint32_t values, rates;
    };
    for (const Table t : {Table{0x51000, el::sizes, el::size_rates}, Table{0xA2000, el::angles, el::angle_rates}}) {
        std::vector<std::uint32_t> order;
        std::map<std::uint32_t, float> draw_of;
        for (std::size_t i = 0; i < drawn_pairs.size(); ++i) {
            // Masking the low four bits keeps only this table's pairs.
            if ((drawn_pairs[i] & ~0xFu) != t.first_pair) continue;
            order.push_back(drawn_pairs[i] - t.first_pair);
            // draw_of maps a pair's index within its table to the number of the draw that read it.
            draw_of[drawn_pairs[i] - t.first_pair] = static_cast<float>(i + 1);
        }
        EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 2, 4, 1, 3, 5})) << std::hex << t.first_pair;
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(f32_at(e + t.values + 4 * axis), draw_of[2 * axis]) << axis;
            EXPECT_EQ(f32_at(e + t.rates + 4 * axis), draw_of[2 * axis + 1]) << axis;
        }
    }
}

TEST_F(FxSpawnTest, SourceRelativeLaunchAndOffsetGoThroughTheSourceMatrix) {
    put_f32(0x800FA388, 1.0f);  // the unit diagonal of a translation matrix
    put_f32(fxg::unit_length, 2.0f);
    // The unit length 2 scales the direction; the launch scale 0.5 scales the velocity.
    put_f32(fxg::launch_scale, 0.5f);
    FxDefinition moved = definition(30), still = definition(30);
    moved.flags = still.flags = en::flag_source_relative | en::flag_caller_velocity;
    // moved has a unit direction (1,0,0), a speed of 3 and an offset (0,5,0); still keeps zero
    // spreads.
    moved.direction_spread = {spread_pair(1.0f), 0, 0};
    moved.speed_pair = spread_pair(3.0f);
    moved.offset_spread = {0, spread_pair(5.0f), 0};
    install_definitions({moved, still});
    FxSpawnArgs a;
    a.id = 30;
    // The source is an object of kind 3 at (100,0,0), which supplies the matrix's translation.
    a.source = put_object(object_a, 3, 100.0f, 0.0f, 0.0f);
    a.base[2] = 9.0f;
    a.velocity[0] = a.velocity[1] = a.velocity[2] = 1.0f;
    ASSERT_EQ(spawn(a), 2);
    const std::uint32_t e = attached[entry_address(0)].at(0);
    // (1,0,0) times the unit length 2 gives (2,0,0), and the translation 100 brings x to 102.
    EXPECT_EQ(f32_at(e + el::direction), 102.0f) << "the unit direction taken through the matrix as a point";
    // (102 × 3 + 1) × 0.5 = 153.5 for x; y is only the caller's 1 × 0.5.
    EXPECT_EQ(f32_at(e + el::velocity), 153.5f);
    EXPECT_EQ(f32_at(e + el::velocity + 4), 0.5f);
    EXPECT_EQ(f32_at(e + el::position), 100.0f);
    // The offset (0,5,0) through the matrix gives (100,5,0).
    EXPECT_EQ(f32_at(e + el::position + 4), 5.0f);
    EXPECT_EQ(f32_at(e + el::position + 8), 0.0f) << "the base position is not added for a source-relative entry";
    const std::uint32_t plain = attached[entry_address(1)].at(0);
    EXPECT_EQ(f32_at(plain + el::position + 8), 9.0f) << "a zero offset keeps the base position";
    EXPECT_EQ(f32_at(plain + el::direction), 0.0f);
}

TEST_F(FxSpawnTest, InheritedDirectionOfASourceElementFacingAlongItsDirection) {
    put_f32(fxg::unit_length, 10.0f);
    FxDefinition d = definition(31);
    d.params.facing = 4;
    install_definitions({d});
    const std::uint32_t source = slot(100);
    // The source is an element slot whose facing is facing_direction.
    put_u8(source + el::facing, static_cast<std::uint8_t>(el::facing_direction));
    FxSpawnArgs a;
    a.id = 31;
    a.source = source;
    struct Case {
        float y, z, expected_y, expected_z;
    };
    // (0,3,4) has length 5 and becomes (0,0.6,0.8) times the unit length 10, giving (0,6,8); a
    // zero direction stays zero.
    for (const Case& c : {Case{3.0f, 4.0f, 6.0f, 8.0f}, Case{0.0f, 0.0f, 0.0f, 0.0f}}) {
        put_f32(source + el::direction + 4, c.y);
        put_f32(source + el::direction + 8, c.z);
        ASSERT_EQ(spawn(a), 1);
        const std::uint32_t e = u32_at(system + fxs::last_created);
        // Selector 4 with such a source keeps the source's facing instead of the request -3.
        EXPECT_EQ(static_cast<std::int8_t>(u8_at(e + el::facing)), el::facing_direction);
        EXPECT_EQ(f32_at(e + el::direction + 4), c.expected_y);
        EXPECT_EQ(f32_at(e + el::direction + 8), c.expected_z);
    }
}

TEST_F(FxSpawnTest, AimMatrixServesTheLaterPassesOfTheEntry) {
    put_f32(0x800FA388, 1.0f);
    put_f32(fxg::unit_length, 1.0f);
    std::vector<float> aimed;
    // The fake records the y of the target (argument 1) and writes a translation by y = 50 into
    // the output matrix (argument 0).
    fake(game::math_mtx_from_dir_b, [&](std::uint8_t* r, MipsContext* c) {
        aimed.push_back(vexo::load_f32(r, vexo::arg_u32(c, 1) + 4));
        abi_translation(r, c, vexo::arg_u32(c, 0), 50.0f);
    });
    FxDefinition d = definition(32);
    // With the identity flag the first pass uses the identity; later passes use the aim matrix.
    d.flags = en::flag_identity;
    d.params.count = 2;
    d.offset_spread = {spread_pair(1.0f), 0, 0};
    install_definitions({d});
    const std::uint32_t aim = 0x80602000;
    put_f32(aim + 4, 8.0f);
    FxSpawnArgs a;
    a.id = 32;
    a.aim = aim;
    ASSERT_EQ(spawn(a), 2);
    const std::vector<std::uint32_t>& made = attached[entry_address(0)];
    EXPECT_EQ(f32_at(made[0] + el::position + 4), 0.0f) << "the first offset goes through the identity";
    EXPECT_EQ(f32_at(made[1] + el::position + 4), 50.0f) << "the second through the aim matrix";
    // From each new position toward (0, 8, 0), at unit length.
    ASSERT_EQ(aimed.size(), 2u);
    // The first element at (1,0,0) aims along (-1,8,0), of length √65; the second at (1,50,0)
    // along (-1,-42,0), of length √1765.
    EXPECT_FLOAT_EQ(aimed[0], 8.0f / std::sqrt(65.0f));
    EXPECT_FLOAT_EQ(aimed[1], -42.0f / std::sqrt(1765.0f));
}

TEST_F(FxSpawnTest, EntryFlagsOnLightCollisionDrawBitsAndPhase) {
    struct Case {
        std::uint32_t entry_flags;
        std::int8_t light_byte;
        std::uint8_t mode_byte;
        std::uint32_t caller_flags;
        std::uint8_t light_on;
        std::uint32_t collision;
        std::uint32_t draw_bits;
    };
    // Light byte 1 switches the light off and 2 leaves it on. The three collide flags combine to
    // 0x46000. With the mode byte required and set to 2, caller flags 1 give draw bits 1 and flags
    // 3 give 2; mode byte 1 gives 0.
    const Case cases[] = {
        {en::flag_light_byte, 1, 0, 0, 0, 0, 0},
        {en::flag_light_byte, 2, 0, 0, 255, 0, 0},
        {en::flag_collide_40000 | en::flag_collide_2000 | en::flag_collide_4000, 0, 0, 0, 255, 0x46000, 0},
        {en::flag_mode_byte_required, 0, 2, 1, 255, 0, 1},
        {en::flag_mode_byte_required, 0, 2, 3, 255, 0, 2},
        {en::flag_mode_byte_required, 0, 1, 1, 255, 0, 0},
    };
    put_f32(fxg::light_strength, 0.25f);
    for (const Case& c : cases) {
        FxDefinition d = definition(33);
        d.flags = c.entry_flags;
        d.light_off = c.light_byte;
        install_definitions({d});
        put_u8(fxg::mode_byte, c.mode_byte);
        FxSpawnArgs a;
        a.id = 33;
        a.flags = c.caller_flags;
        ASSERT_EQ(spawn(a), 1) << std::hex << c.entry_flags;
        const std::uint32_t e = u32_at(system + fxs::last_created);
        EXPECT_EQ(u8_at(e + el::light_on), c.light_on);
        // The light strength is copied only when the light is on.
        EXPECT_EQ(f32_at(e + el::light_strength), c.light_on != 0 ? 0.25f : 0.0f);
        EXPECT_EQ(u32_at(e + el::collision_settings), c.collision);
        // The draw bits are the top bits of texture_a.
        EXPECT_EQ(u32_at(e + el::texture_a) >> el::draw_bits_shift, c.draw_bits);
    }
    FxDefinition forbidden = definition(33);
    forbidden.flags = en::flag_mode_byte_forbidden;
    install_definitions({forbidden});
    FxSpawnArgs a;
    a.id = 33;
    put_u8(fxg::mode_byte, 1);
    // The forbidden flag blocks the spawn while the mode byte is nonzero.
    EXPECT_EQ(spawn(a), 0);
    put_u8(fxg::mode_byte, 0);
    EXPECT_EQ(spawn(a), 1);
}

TEST_F(FxSpawnTest, ZeroLifetimePassCreatesNothingButTheNextPassesGoOn) {
    FxDefinition d = definition(34);
    d.flags = en::flag_random_phase;
    d.params.lifetime = -1;
    // lifetime_range 1 gives each pass a lifetime of -1 or 0.
    d.params.lifetime_range = 1;  // lifetimes -1 or 0
    d.params.count = 8;
    install_definitions({d});
    FxSpawnArgs a;
    a.id = 34;
    const std::int32_t created = spawn(a);
    // A pass that draws 0 makes nothing, yet the later passes still run, so 1 to 7 of the 8 are
    // created.
    EXPECT_EQ(created, static_cast<std::int32_t>(active_elements(0).size()));
    EXPECT_GT(created, 0);
    EXPECT_LT(created, 8);
    for (std::uint32_t e : active_elements(0)) EXPECT_EQ(static_cast<std::int16_t>(u16_at(e + el::lifetime)), -1);
}

TEST_F(FxSpawnTest, ColourJitterDrawsHueThenDesaturationThenDarkening) {
    std::vector<std::int32_t> hues, desaturations, darkenings;
    // Builds a fake that appends argument 0, read as signed, to the given vector; the vectors
    // outlive every spawn in this test.
    auto recorder = [](std::vector<std::int32_t>& into) {
        return [&into](std::uint8_t*, MipsContext* c) { into.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 0))); };
    };
    fake(game::math_rgb_hue_shift, recorder(hues));
    fake(game::math_rgb_desaturate, recorder(desaturations));
    fake(game::math_rgb_darken, recorder(darkenings));
    FxDefinition d = definition(35);
    d.colour.hue_jitter = 100;  // a modulus of 200, beyond a signed byte
    d.colour.desaturate_jitter = 7;
    d.colour.darken_jitter = 3;
    install_definitions({d});
    FxSpawnArgs a;
    a.id = 35;
    for (int i = 0; i < 60; ++i) {
        const std::uint32_t before = u32_at(fx_spawn_random_state);
        ASSERT_EQ(spawn(a), 1);
        // Three draws per spawn: hue, desaturation and darkening.
        ASSERT_EQ(draws_since(before), 3u);
    }
    ASSERT_EQ(hues.size(), 120u) << "colours A and B share one set of draws";
    bool below = false, above = false;
    // The even indices step over the A/B pairs; the desaturation and darkening lists are checked
    // at the same indices.
    for (std::size_t i = 0; i < hues.size(); i += 2) {
        EXPECT_EQ(hues[i], hues[i + 1]);
        // Hue steps lie in [-100, 100), desaturation in [0, 7) and darkening in [0, 3).
        EXPECT_GE(hues[i], -100);
        EXPECT_LT(hues[i], 100);
        // Steps below -50 and above 50 show the full modulus of 200 reaches the colour calls.
        below |= hues[i] < -50;
        above |= hues[i] > 50;
        EXPECT_GE(desaturations[i], 0);
        EXPECT_LT(desaturations[i], 7);
        EXPECT_GE(darkenings[i], 0);
        EXPECT_LT(darkenings[i], 3);
    }
    EXPECT_TRUE(below && above) << "hue steps spread over the whole range";
}

TEST_F(FxSpawnTest, SourceElementMatrixTakesTheViewDepthInCameraModeOne) {
    std::vector<std::uint32_t> update_args;
    fake(game::fx_update, [&](std::uint8_t*, MipsContext* c) {
        update_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
    });
    FxDefinition child = definition(16);
    child.flags = en::flag_source_relative;
    install_definitions({child});
    const std::uint32_t camera = 0x80604000, source = slot(50);
    put_u32(fxg::camera_mode, 1);
    put_u32(fxg::camera, camera);
    // Camera mode 1 reads the camera's view matrix; frame buffer index 1 selects the source's
    // second draw matrix.
    put_u32(fxg::frame_buffer_index, 1);
    for (std::uint32_t i = 0; i < 16; ++i) put_f32(camera + 0x220 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    put_f32(camera + 0x220 + 56, -10.0f);  // the view moves z by -10
    put_f32(source + el::position + 8, 3.0f);
    // The source element's definition points at entry 0.
    put_u32(source + el::definition, entry_address(0));
    FxSpawnArgs a;
    a.id = 16;
    a.source = source;
    ASSERT_EQ(spawn(a), 1);
    // The source's z of 3 plus the view's -10 gives -7, passed on as the depth 7.0.
    EXPECT_EQ(update_args, (std::vector<std::uint32_t>{source, source + el::draw_matrices + el::draw_matrix_size, camera,
                                                       fx_spawn_bits(7.0f)}));
}

TEST_F(FxSpawnTest, ObjectSourceScalesTheMatrixAndPlayersCarryTheirElements) {
    put_f32(0x800FA38C, 1.0f);  // the scale matrix's last diagonal element
    // The object source scale is 2.
    put_f32(fxg::object_source_scale, 2.0f);
    FxDefinition d = definition(36);
    d.flags = en::flag_source_relative;
    // Offsets of 1 on every axis.
    d.offset_spread = {spread_pair(1.0f), spread_pair(1.0f), spread_pair(1.0f)};
    install_definitions({d});
    FxSpawnArgs a;
    a.id = 36;
    a.source = put_object(object_a, 1, 50.0f, 50.0f, 50.0f);
    // Flag 0x200000 at object + 0x114 marks the object as a player.
    for (std::uint32_t player_flags : {0u, 0x200000u}) {
        put_u32(object_a + 0x114, player_flags);
        ASSERT_EQ(spawn(a), 1);
        const std::uint32_t e = u32_at(system + fxs::last_created);
        // (1,1,1) arrives as (2,1,2): x and z are scaled by 2, y is not, and the object's position
        // of 50 is not added.
        EXPECT_EQ(f32_at(e + el::position), 2.0f);
        EXPECT_EQ(f32_at(e + el::position + 4), 1.0f);
        EXPECT_EQ(f32_at(e + el::position + 8), 2.0f);
        // Only a player source makes its elements ride their owner.
        EXPECT_EQ(u32_at(e + el::flags) & el::flag_rides_owner, player_flags != 0 ? el::flag_rides_owner : 0u);
    }
}

}  // namespace
}  // namespace behaviour_test
