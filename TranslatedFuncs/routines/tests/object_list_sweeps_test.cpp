// The object passes: which objects of the first list meet the body test, and how the boxed
// pass chooses, caps, orders and cuts off its candidates.

#include <algorithm>
#include <string>
#include <vector>

#include "../../behaviour/fx_element_records.hpp"
#include "../../world/large_records.hpp"
#include "../../world/object_records.hpp"
#include "../../world/world_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;
namespace wd = game::world;
namespace el = game::effect::element;

// Object n sits at objects + ob::size * n, and its type record sits at types + 0x100 * n. narrow
// records, for each object tested, whether the body or the box test ran, so tests can check which
// objects were tested, in what order, and by which test.
class ObjectListTest : public SweepTest {
protected:
    static constexpr std::uint32_t objects = 0x80500000;
    static constexpr std::uint32_t types = 0x80580000;
    // Placed in the lists to show the query's own mover is never tested.
    static constexpr std::uint32_t mover = 0x805F0000;
    static constexpr std::uint32_t list_a = wd::record + wd::list_a;
    static constexpr std::uint32_t list_b = wd::record + wd::list_b;

    void SetUp() override {
        SweepTest::SetUp();
        // The response byte at filter + 4 is 2, and shape_b 0.5 is the radius the body fake
        // expects on its cylinder.
        put_u32(query + sq::mover, mover);
        put_u8(filter + 4, 2);
        put_f32(query + sq::shape_b, 0.5f);
        // Arg 1 is a cylinder whose radius is the query's shape_b, and arg 2 is the object.
        fake(game::sweep_obj_body, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), query);
            EXPECT_EQ(f32_at(vexo::arg_u32(c, 1) + game::sweep::cylinder::radius), 0.5f);
            narrow(vexo::arg_u32(c, 2), "body");
        });
        // Arg 1 is the object, arg 2 points at a vector equal to the query start, and arg 3 points
        // at the query's bounds.
        fake(game::sweep_obj_model_box, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), query);
            EXPECT_EQ(vec_at(vexo::arg_u32(c, 2)), vec_at(query + sq::start));
            EXPECT_EQ(vexo::arg_u32(c, 3), query + sq::bounds_min);
            narrow(vexo::arg_u32(c, 1), "box");
        });
        segment({0, 0, 0}, {10, 0, 0});
    }

    // For (0,0,0) to (10,0,0): delta (10,0,0), bounds min (0,0,0) and max (10,0,0), and best
    // fraction 1 so that every entry below 1 is still open.
    void segment(Vec start, Vec end) {
        put_vec(query + sq::start, start);
        put_vec(query + sq::end, end);
        put_vec(query + sq::delta, {end.x - start.x, end.y - start.y, end.z - start.z});
        put_vec(query + sq::bounds_min, {std::min(start.x, end.x), std::min(start.y, end.y), std::min(start.z, end.z)});
        put_vec(query + sq::bounds_max, {std::max(start.x, end.x), std::max(start.y, end.y), std::max(start.z, end.z)});
        put_f32(query + sq::best_fraction, 1.0f);
    }

    // Object n of the given class and type kind, a box of half-size 0.5 about (x, 0, 0).
    std::uint32_t object(std::uint32_t n, std::uint8_t record_class, float x, std::int32_t kind = 0) {
        const std::uint32_t obj = objects + ob::size * n;
        put_u8(obj + ob::record_class, record_class);
        put_u32(obj + ob::type_record, types + 0x100 * n);
        // The type record's first word is the kind that the owner and staying-kind rules read.
        put_u32(types + 0x100 * n, static_cast<std::uint32_t>(kind));
        put_vec(obj + ob::box_min, {x - 0.5f, -0.5f, -0.5f});
        put_vec(obj + ob::box_max, {x + 0.5f, 0.5f, 0.5f});
        return obj;
    }
    void list(std::uint32_t at, const std::vector<std::uint32_t>& objs) {
        for (std::uint32_t i = 0; i < objs.size(); ++i) put_u32(at + 4 * i, objs[i]);
        // The count goes to the list's own count word, chosen by which list is written.
        put_u32(at == list_a ? wd::record + wd::list_a_count : wd::record + wd::list_b_count,
                static_cast<std::uint32_t>(objs.size()));
    }
    // A narrow test; an object in `hits` commits a hit at that fraction.
    void narrow(std::uint32_t obj, const std::string& how) {
        tested.push_back(obj);
        tests.push_back(how);
        // A hit only ever lowers the best fraction, so a farther hit after a nearer one changes
        // nothing.
        for (const auto& [o, f] : hits)
            if (o == obj && f < f32_at(query + sq::best_fraction)) put_f32(query + sq::best_fraction, f);
    }
    void run_all() { call(game::sweep_objects_all, {query}); }
    void run_boxed() { call(game::sweep_objects_boxed, {query}); }

    std::vector<std::uint32_t> tested;
    std::vector<std::string> tests;
    std::vector<std::pair<std::uint32_t, float>> hits;
};

TEST_F(ObjectListTest, TheFirstListIsTestedByClass) {
    const std::uint32_t scenery = object(0, 0, 50);
    const std::uint32_t actor = object(1, 1, 50);
    const std::uint32_t element = object(2, 2, 50);
    const std::uint32_t pickup = object(3, 3, 50);
    const std::uint32_t other = object(4, 9, 50);
    // Both are class 1; only this one has nonzero hit points.
    const std::uint32_t healthy = object(5, 1, 50);
    put_u32(healthy + ob::hit_points, 1);
    list(list_a, {scenery, mover, actor, element, pickup, other, healthy});
    struct Case {
        std::uint32_t bits;
        std::vector<std::uint32_t> tested;
    };
    // Bits 0 leave out the class-3 pickup, 0x20 adds it, and 0x1 also drops the class-1 actor with
    // zero hit points while keeping the healthy one. The mover is never tested.
    for (const Case& k : {Case{0, {scenery, actor, element, other, healthy}},
                          Case{0x20, {scenery, actor, element, pickup, other, healthy}},
                          Case{0x1, {scenery, element, other, healthy}}}) {
        SCOPED_TRACE(k.bits);
        tested.clear();
        put_u32(filter, k.bits);
        run_all();
        EXPECT_EQ(tested, k.tested);
    }
    // A filter response of 0, and the fixed filter without bodies, test nothing.
    tested.clear();
    // A response byte of 0 stops the pass. Pointing the query at the fixed no_object_bodies filter
    // stops it even when that filter's response byte is 2.
    put_u8(filter + 4, 0);
    run_all();
    put_u8(game::sweep::filter::no_object_bodies + 4, 2);
    put_u32(query + sq::filter, game::sweep::filter::no_object_bodies);
    run_all();
    EXPECT_TRUE(tested.empty());
}

TEST_F(ObjectListTest, BoxedCandidatesAreTestedNearestFirstUntilAHitIsNearer) {
    // Bit 0x10000 enables the boxed pass.
    put_u32(filter, 0x10000);
    // Entries along the 10-long segment: near 2..3 enters at 0.2, middle 5..6 at 0.5, far 8..9 at
    // 0.8. So list order far, near, middle is sorted to near, middle, far.
    const std::uint32_t far = object(0, 0, 8.5f);
    const std::uint32_t near = object(1, 0, 2.5f);
    const std::uint32_t middle = object(2, 0, 5.5f);
    const std::uint32_t away = object(3, 0, 5.5f);
    put_vec(away + ob::box_min, {5, 2, -0.5f});  // beside the segment, inside its x and z bounds
    put_vec(away + ob::box_max, {6, 3, 0.5f});
    list(list_b, {far, mover, near, away, middle});
    run_boxed();
    EXPECT_EQ(tested, (std::vector<std::uint32_t>{near, middle, far}));
    EXPECT_EQ(tests, (std::vector<std::string>{"box", "box", "box"}));

    // The middle one's hit at 0.55 lies before the far one's entry at 0.8.
    tested.clear();
    // After the middle hit at 0.55, the far entry at 0.8 is no longer below the best fraction.
    hits = {{middle, 0.55f}};
    run_boxed();
    EXPECT_EQ(tested, (std::vector<std::uint32_t>{near, middle}));

    // A best fraction that falls to a candidate's entry stops before it: the near one's hit
    // at 0.5 equals the middle one's entry.
    tested.clear();
    // A candidate runs only while its entry is strictly below the best fraction: 0.5 against 0.5
    // stops.
    hits = {{near, 0.5f}};
    run_boxed();
    EXPECT_EQ(tested, std::vector<std::uint32_t>{near});
}

TEST_F(ObjectListTest, AtMost32CandidatesAreHeld) {
    put_u32(filter, 0x10000);
    std::vector<std::uint32_t> objs;
    // 32 objects far along, then 8 near the start that would come first if they were held.
    for (std::uint32_t n = 0; n < 32; ++n) objs.push_back(object(n, 0, 6.0f + 0.1f * static_cast<float>(n)));
    for (std::uint32_t n = 32; n < 40; ++n) objs.push_back(object(n, 0, 1.0f + 0.1f * static_cast<float>(n - 32)));
    list(list_b, objs);
    run_boxed();
    ASSERT_EQ(tested.size(), 32u);
    // Only the first 32 in list order are held, and since their entries rise with n they are
    // tested in list order.
    for (std::uint32_t n = 0; n < 32; ++n) EXPECT_EQ(tested[n], objs[n]) << n;

    // The mover and skipped objects take no place among the 32.
    objs.insert(objs.begin(), mover);
    list(list_b, objs);
    tested.clear();
    run_boxed();
    EXPECT_EQ(tested.size(), 32u);
    EXPECT_EQ(tested.back(), objs[32]);
}

TEST_F(ObjectListTest, NothingToSortEndsTheBoxedPass) {
    int sorts = 0;
    fake(game::qsort, [&](std::uint8_t*, MipsContext*) { ++sorts; });
    put_u32(filter, 0x10000);
    run_boxed();
    // The object at 20 spans 19.5..20.5, past the segment's bounds, so it is not held; with no
    // candidates, qsort is never reached.
    list(list_b, {object(0, 0, 20), mover});
    run_boxed();
    EXPECT_EQ(sorts, 0);
    EXPECT_TRUE(tested.empty());
    // The pass needs its filter bit and a response.
    list(list_b, {object(0, 0, 5)});
    put_u32(filter, 0);
    run_boxed();
    put_u32(filter, 0x10000);
    put_u8(filter + 4, 0);
    run_boxed();
    EXPECT_EQ(sorts, 0);
}

TEST_F(ObjectListTest, PlayersMeetTheBodyTestOutsideMultiplayer) {
    put_u32(filter, 0x10000);
    // A class-1 object with the player-own flag.
    const std::uint32_t player = object(0, 1, 5);
    put_u32(player + ob::flags, ob::flag_player_own);
    list(list_b, {player});
    run_boxed();
    // While the word at 0x801659C0 is zero the player meets the body test; set to 1 it meets the
    // box test.
    put_u32(0x801659C0, 1);
    run_boxed();
    EXPECT_EQ(tests, (std::vector<std::string>{"body", "box"}));
}

TEST_F(ObjectListTest, SkippedBoxedObjects) {
    // held is placed in the query's result slot, and lamp has type id 1615.
    const std::uint32_t held = object(0, 0, 5);
    const std::uint32_t lamp = object(1, 0, 5);
    put_u16(lamp + ob::type_id, 1615);
    put_u32(result, held);
    list(list_b, {held, lamp});
    struct Case {
        std::uint32_t bits;
        std::uint8_t response;
        std::vector<std::uint32_t> tested;
    };
    for (const Case& k :
         {Case{0x10000, 2, {held, lamp}}, Case{0x10000, 7, {lamp}}, Case{0x18000, 2, {held}}, Case{0x18000, 7, {}}}) {
        SCOPED_TRACE(k.bits + k.response);
        tested.clear();
        put_u32(filter, k.bits);
        put_u8(filter + 4, k.response);
        run_boxed();
        EXPECT_EQ(tested, k.tested);
    }
}

// The mover here is an element of kind 2, whose owner is the first object and whose definition
// word carries the 0x40 bit. The stranger, at entry 0.47 after the owner's 0.45, is always tested
// last.
TEST_F(ObjectListTest, AnElementLeavesOutItsOwnerByTheOwnersKind) {
    constexpr std::uint32_t definition = 0x805F1000;
    constexpr std::uint32_t big = 0x805F2000;
    put_u32(filter, 0x10000);
    put_u8(mover + el::kind, 2);
    put_u32(mover + el::definition, definition);
    put_f32(0x800F8BF0, 1.0f);  // age before which an element spares a player that takes hits
    const std::uint32_t owner = object(0, 1, 5);
    const std::uint32_t stranger = object(1, 1, 5.2f);
    put_u32(mover + el::owner, owner);
    // The linked record of the owner holds the hit-threshold byte that says the player takes hits.
    put_u32(owner + ob::linked_object, big);
    list(list_b, {owner, stranger});
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint8_t takes_hits;
        float age;
        std::uint16_t id;
        std::uint32_t definition_word;
        std::int32_t kind;
        bool owner_tested;
    };
    // Owners of kind 1 or 4 are left out, and definition bit 0x40 leaves out even a kind-0 owner.
    // A player taking hits is kept once the element is at least 1.0 old, unless the effect id is
    // 4004 or 49.
    for (const Case& k : {
             Case{"plain owner of kind 0", 0, 0, 0, 7, 0, 0, true},
             Case{"owner of kind 1", 0, 0, 0, 7, 0, 1, false},
             Case{"owner of kind 4", 0, 0, 0, 7, 0, 4, false},
             Case{"definition bit 0x40", 0, 0, 0, 7, 0x40, 0, false},
             Case{"player, no hits taken: rule of kinds", ob::flag_player_own, 0, 5, 7, 0, 1, false},
             Case{"player taking hits, old element", ob::flag_player_own, 1, 5, 7, 0x40, 1, true},
             Case{"player taking hits, young element", ob::flag_player_body, 1, 0.5f, 7, 0, 0, false},
             Case{"player taking hits, id 4004", ob::flag_player_own, 1, 5, 4004, 0, 0, false},
             Case{"player taking hits, id 49", ob::flag_player_own, 1, 5, 49, 0, 0, false},
         }) {
        SCOPED_TRACE(k.name);
        tested.clear();
        put_u32(owner + ob::flags, k.flags);
        put_u8(big + game::bigrec::hit_threshold_on, k.takes_hits);
        put_f32(mover + el::total_age, k.age);
        put_u16(mover + el::effect_id, k.id);
        put_u32(definition, k.definition_word);
        put_u32(types, static_cast<std::uint32_t>(k.kind));
        run_boxed();
        EXPECT_EQ(tested.size(), k.owner_tested ? 2u : 1u);
        EXPECT_EQ(tested.back(), stranger);
    }
}

// The boxed pass down to the face commit: a boxed object without a model is met on the face
// of its world bounds that the segment enters.
class BoxedChainTest : public ObjectListTest {
protected:
    void SetUp() override {
        ObjectListTest::SetUp();
        // The narrow fakes set by the parent are dropped, so the chain runs down to the face
        // commit; res_get returns 0, so no object has a model item.
        restore_fakes();
        // The face commit's constants: crossing and containment tolerances, the start tolerance
        // and its factors.
        put_f32(0x800F8C18, 7.5f);
        put_f32(0x800F8C08, 1.0f);
        put_f32(0x800F8C00, 1.0f);
        put_f32(0x80102B78, 0.5f);
        for (std::uint32_t k : {0x800F8B54u, 0x800F8B58u, 0x800F8B60u, 0x800F8B90u, 0x800F8B5Cu}) put_f32(k, 1.0f);
        fake(game::res_get, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        put_u32(query + sq::mover, 0);
        put_u32(filter, 0x10000);
        put_u8(filter + 4, 2);
        // Both response bytes at filter + 4 and + 5 are 2.
        put_u8(filter + 5, 2);
        put_f32(filter + 0x10, 0.25f);
    }
};

TEST_F(BoxedChainTest, ABoxedObjectIsHitOnTheFaceItsBoundsPresent) {
    // crate spans x 4.5..5.5, and behind, at 7.5..8.5, is listed first.
    const std::uint32_t crate = object(0, 0, 5);
    const std::uint32_t behind = object(1, 0, 8);
    list(list_b, {behind, crate});
    segment({0, 0.25f, 0.25f}, {10, 0.25f, 0.25f});
    // The segment at y = z = 0.25 enters crate's x face at 4.5, fraction 0.45. behind, entering at
    // 0.75, is not reached.
    run_boxed();
    EXPECT_EQ(u32_at(query + sq::hit + sh::kind), 8u);
    EXPECT_FLOAT_EQ(f32_at(query + sq::best_fraction), 0.45f);
    EXPECT_EQ(u32_at(query + sq::hit + sh::object), crate);
    // No element was hit, so that word is 0xFFFFFFFF.
    EXPECT_EQ(u32_at(query + sq::hit + sh::element), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(query + sq::hit + sh::response), 2u);
    const Vec n = vec_at(query + sq::hit + sh::normal);
    // The normal points along -x, against the segment's travel.
    EXPECT_LT(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
}

}  // namespace
}  // namespace routines_test
