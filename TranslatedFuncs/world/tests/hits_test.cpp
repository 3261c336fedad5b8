// Hits delivered through the dispatcher: rights, amounts by zone and distance, the zone
// accumulators, push, reaction and the plain direct hit; the predicates on their own.

#include <bit>
#include <cstdint>
#include <vector>

#include "../hit_records.hpp"
#include "../large_records.hpp"
#include "../play_modes.hpp"
#include "event_fixture.hpp"

namespace object_test {
namespace {

using game::math::bits;
namespace big = game::bigrec;

// Hit handlers that send dispatches to; the direct one skips the distance and rights tests.
constexpr std::uint32_t handler_a = 0x00255774;
constexpr std::uint32_t handler_area_128 = 0x002557D4;
constexpr std::uint32_t handler_area_turn_512 = 0x00255E04;
constexpr std::uint32_t handler_level_area_512 = 0x00256144;
constexpr std::uint32_t handler_direct = 0x00256A54;
// Code address of the fake hit hook, planted at +0x180 + 0x148 of each target so a delivered hit
// lands in hooks.
constexpr std::uint32_t hit_hook = 0x002B1000;

// The five words of the hit record the hook is given: attacker, amount, reach as a float, mask and
// zone pointer.
struct HookCall {
    std::uint32_t target, attacker;
    std::int32_t amount;
    float reach;
    std::uint32_t mask, zone;
    bool operator==(const HookCall&) const = default;
};

class HitTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        // Every factor constant is set to 1 so hit amounts pass through unscaled unless a test
        // changes one.
        for (std::uint32_t c : {0x800F9D40u, 0x800F9D44u, 0x800F9D48u, 0x800F9D4Cu, 0x800F9CF8u, 0x800F9CFCu,
                                0x800F9D00u, 0x800F9D04u, 0x800F9DC8u, 0x800F9DE8u, 0x800F9DECu})
            put_f32(c, 1.0f);
        put_f64(0x800F9D28, 0.5);
        // The nearest-node lookup succeeds only after zone() has filled the found-zone record.
        fake(game::obj_nearest_node,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, zone_found ? 1 : 0); });
        fake(game::obj_kind_predicate, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
        fake(game::obj_scale_magnitude, [](std::uint8_t*, MipsContext* c) { game::math::return_f32(c, 1.0f); });
        fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { game::math::return_f32(c, 2.0f); });
        fake(game::util_float_1362, [](std::uint8_t*, MipsContext* c) { game::math::return_f32(c, 1.0f); });
        fake(game::obj_angle_to_point, [](std::uint8_t*, MipsContext* c) { game::math::return_f32(c, 1.0f); });
        // Only link spawns of kind 16 are recorded.
        fake(game::objlink_spawn, [this](std::uint8_t*, MipsContext* c) {
            if (vexo::arg_u32(c, 1) == 16) links.push_back(vexo::arg_u32(c, 0));
        });
        fake(game::obj_find_keyed_entry,
             [this](std::uint8_t*, MipsContext* c) { rumbles.push_back(vexo::arg_u32(c, 1)); });
        fake(game::view_shake_set,
             [this](std::uint8_t*, MipsContext* c) { indicators.push_back(vexo::arg_u32(c, 0)); });
        // Writes the three register words and two stack words into the record at a0, so the hook
        // reads a real record.
        fake(game::obj_store_record5, [this](std::uint8_t* r, MipsContext* c) {
            ++records_built;
            for (unsigned i = 0; i < 5; ++i) {
                const std::uint32_t word = i < 3 ? vexo::arg_u32(c, i + 1) : vexo::stack_arg_u32(r, c, i - 3);
                vexo::store_u32(r, vexo::arg_u32(c, 0) + 4 * i, word);
            }
        });
        fake_at(hit_hook, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t rec = vexo::arg_u32(c, 2);
            hooks.push_back({vexo::arg_u32(c, 0), vexo::load_u32(r, rec), vexo::load_s32(r, rec + 4),
                             vexo::load_f32(r, rec + 8), vexo::load_u32(r, rec + 12), vexo::load_u32(r, rec + 16)});
        });
        target = actor(0, 1);
        // Flag 0x10000 on the target is one of the bits evt_attacker_may_hurt tests for kind 1.
        put_u32(target + game::object::flags, 0x10000);
        put_u32(target + 0x180 + 0x148, hit_hook);
        attacker = object(1, game::object::class_element, 0);
    }
    // Position floats sit at offsets 8, 12 and 16 of an object.
    void place(std::uint32_t obj, Point p) {
        put_f32(obj + 8, p.x);
        put_f32(obj + 12, p.y);
        put_f32(obj + 16, p.z);
    }
    // The zone's factor scales the amount; its bits choose the accumulators and rumble is its
    // rumble value.
    void zone(float factor, std::uint8_t bits = 0, std::uint8_t rumble = 0) {
        zone_found = true;
        put_u8(game::hit::found_zone + game::hit::zone_bits, bits);
        put_u8(game::hit::found_zone + game::hit::zone_rumble, rumble);
        put_f32(game::hit::found_zone + game::hit::zone_factor, factor);
    }
    // The own object of large record n, player-like and of class 1.
    std::uint32_t player(std::uint32_t n) {
        // The type record's first word, 11, is the kind; the object is linked back to its large
        // record.
        const std::uint32_t record = large_record(n);
        const std::uint32_t own = record + big::companion;
        put_u8(own, game::object::class_actor);
        put_u32(own + game::object::type_record, types + 0x200 * (10 + n));
        put_u32(types + 0x200 * (10 + n), 11);
        put_u32(own + game::object::flags, 0x200000);
        put_u32(own + game::object::linked_object, record);
        put_u32(own + 0x180 + 0x148, hit_hook);
        return own;
    }
    // Reach goes in the high half and amount in the low half: pair(2, 10) = 0x0002000A.
    static std::uint32_t pair(std::uint32_t reach, std::uint32_t amount) { return (reach << 16) | amount; }
    // The signed push multiplier sits in the top byte: -2 becomes 0xFE000000.
    static std::uint32_t push_word(std::int8_t push) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(push)) << 24;
    }

    std::uint32_t target = 0, attacker = 0;
    bool zone_found = false;
    // Counts obj_store_record5 calls, showing a hit got as far as building its record even when
    // the hook never ran.
    int records_built = 0;
    std::vector<HookCall> hooks;
    std::vector<std::uint32_t> links, rumbles, indicators;
};

TEST_F(HitTest, OwnObjectOfALargeRecordInItsNoHitTime) {
    const std::uint32_t own = player(0);
    const std::uint32_t record = own - big::companion;
    // While the large record's no-hit time is positive, the hit is refused before any record is
    // built.
    put_f32(record + big::no_hit_time, 1.0f);
    send(handler_area_128, own, attacker, {0, 1, 0}, pair(2, 10), 0);
    EXPECT_EQ(records_built, 0);
    EXPECT_TRUE(hooks.empty());
    put_f32(record + big::no_hit_time, 0.0f);
    send(handler_area_128, own, attacker, {0, 1, 0}, pair(2, 10), 0);
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_EQ(hooks[0].target, own);
}

TEST_F(HitTest, AttackerThatIsTheTargetIsRefused) {
    // A target hitting itself is refused before a record is built.
    send(handler_area_128, target, target, {0, 1, 0}, pair(2, 10), 0);
    EXPECT_EQ(records_built, 0);
    EXPECT_TRUE(hooks.empty());
}

TEST_F(HitTest, AreaHitFallsOffAndEndsBeyondReach) {
    // Reach 2 plus radius 1; the body band runs from y 0 to 2.
    send(handler_area_128, target, attacker, {0, 1, 3.01f}, pair(2, 100), 0);
    EXPECT_EQ(records_built, 1);
    EXPECT_TRUE(hooks.empty());

    send(handler_area_128, target, attacker, {0, 4.5f, 2.4f}, pair(2, 100), 0);  // y clamped to 2
    EXPECT_EQ(records_built, 2);  // distance sqrt(2.5 x 2.5 + 2.4 x 2.4) > 3
    EXPECT_TRUE(hooks.empty());
    // At distance 1.5 the amount 100 arrives as 50, with reach 2, mask 128 and no zone.
    send(handler_area_128, target, attacker, {0, 1, 1.5f}, pair(2, 100), 0);
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_EQ(hooks[0], (HookCall{target, attacker, 50, 2.0f, 128, 0}));
}

TEST_F(HitTest, FractionalAmountReachesTheHookAsZeroAndStillReacts) {
    const std::uint32_t striker = actor(2, 1);
    zone(0.4f);
    // Zone factor 0.4 times amount 1 truncates to 0, yet the hook still runs, carries the found
    // zone and sets the striker's 0x8000 reaction bit.
    send(handler_a, target, striker, {0, 1, 0}, pair(0, 1), 0);
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_EQ(hooks[0].amount, 0);
    EXPECT_EQ(hooks[0].zone, game::hit::found_zone);
    EXPECT_EQ(u32_at(striker + 0x180) & 0x8000, 0x8000u);
}

TEST_F(HitTest, PushFromEffectElementsOnly) {
    struct Case {
        std::uint8_t cls;
        float attacker_z;
        std::int8_t multiplier;
        float pushed_z;
    };
    // Aim point (0, 2, 0); force 4.
    const Case cases[] = {{2, 1.0f, 2, -1.5f}, {2, 1.0f, -2, 1.5f}, {2, 4.0f, 2, 0.0f}, {1, 1.0f, 2, 0.0f}};
    // Velocity z at +0x24 shows the push. An element-class attacker at z 1 pushes by -1.5, or +1.5
    // with multiplier -2; at z 4 or as class 1 there is no push.
    for (const Case& c : cases) {
        put_u8(attacker, c.cls);
        place(attacker, {0, 2, c.attacker_z});
        put_f32(target + 0x24, 0.0f);
        send(handler_area_128, target, attacker, {0, 1, 0}, pair(4, 10), push_word(c.multiplier));
        EXPECT_EQ(f32_at(target + 0x24), c.pushed_z)
            << int{c.cls} << " at " << c.attacker_z << " x" << int{c.multiplier};
    }
    // Every case, pushed or not, still reaches the hook.
    EXPECT_EQ(hooks.size(), 4u);
}

TEST_F(HitTest, TargetThatIgnoresPushesKeepsItsVelocity) {
    // Bit 0x200000 in the type's word at +4 makes the target ignore pushes; the hit is still
    // delivered.
    put_u32(type_of(target) + 4, 0x200000);
    place(attacker, {0, 2, 1});
    send(handler_area_128, target, attacker, {0, 1, 0}, pair(4, 10), push_word(2));
    EXPECT_EQ(f32_at(target + 0x24), 0.0f);
    EXPECT_EQ(hooks.size(), 1u);
}

// Hit by a player, each target gets one kind-16 link and the rumble lookup receives pad + 0x140.
// Kind 1 turns from heading 1.0 to 1.5 while kind 4 keeps its heading, and neither is pushed.
TEST_F(HitTest, PlayerHitRumblesAndSpawnsLinksButOnlyActorsTurn) {
    const std::uint32_t own = player(0);
    const std::uint32_t record = own - big::companion;
    put_u32(record + big::view, 0x80710000);
    put_u32(record + big::pad, 0x80700000);
    put_u32(record + big::cur_kind, 0);  // pulls its hit point
    zone(1.0f, 0, 4);
    for (const std::int32_t kind : {4, 1}) {
        put_u32(type_of(target), static_cast<std::uint32_t>(kind));
        put_f32(target + game::object::heading, 1.0f);
        links.clear();
        rumbles.clear();
        send(handler_area_turn_512, target, own, {0, 1, 0}, pair(2, 10), push_word(2));
        EXPECT_EQ(links, std::vector<std::uint32_t>{target}) << kind;
        EXPECT_EQ(rumbles, std::vector<std::uint32_t>{0x80700140}) << kind;
        EXPECT_EQ(f32_at(target + game::object::heading), kind == 4 ? 1.0f : 1.5f);
        EXPECT_EQ(f32_at(target + 0x24), 0.0f);
    }
}

// view_shake_set gets the player's view only when the record has one and the striker's word at
// +0x1BC has bit 0x2000.
TEST_F(HitTest, IndicatorOfAPlayerTarget) {
    const std::uint32_t own = player(0);
    const std::uint32_t record = own - big::companion;
    put_u32(own + game::object::flags, 0x210000);
    const std::uint32_t striker = actor(2, 1);
    send(handler_area_128, own, striker, {0, 1, 0}, pair(2, 10), 0);
    EXPECT_TRUE(indicators.empty());  // no attached record
    put_u32(record + big::view, 0x80710000);
    send(handler_area_128, own, striker, {0, 1, 0}, pair(2, 10), 0);
    EXPECT_TRUE(indicators.empty());  // the striker asks for none
    put_u32(striker + 0x1BC, 0x2000);
    send(handler_area_128, own, striker, {0, 1, 0}, pair(2, 10), 0);
    EXPECT_EQ(indicators, std::vector<std::uint32_t>{0x80710000});
}

// Type bit 0x200000 enables the accumulator at +0x2A0 with its threshold of 100 at +0x188. Two
// hits add 30 then 20; at 50, half the threshold, part bit 2 is cleared and that hit is delivered
// as 100.
TEST_F(HitTest, ZoneAccumulatorReachesItsThreshold) {
    put_u32(type_of(target) + 0x18, 0x200000);
    put_u32(target + 0x188, 100);
    put_u16(target + game::object::part_bits, 0xFFFF);
    put_f32(0x800F9D5C, 0.5f);
    zone(1.0f, 2 | 4);
    send(handler_a, target, attacker, {0, 1, 0}, pair(0, 30), 0);
    EXPECT_EQ(u32_at(target + 0x2A0), 30u);
    EXPECT_EQ(hooks.back().amount, 30);
    send(handler_a, target, attacker, {0, 1, 0}, pair(0, 20), 0);
    EXPECT_EQ(u32_at(target + 0x2A0), 50u);
    EXPECT_EQ(u16_at(target + game::object::part_bits), 0xFFFD);
    EXPECT_EQ(hooks.back().amount, 100);
    // Kind 40 is a special source: it never feeds the accumulators.
    put_u16(attacker + 4, 40);
    send(handler_a, target, attacker, {0, 1, 0}, pair(0, 20), 0);
    EXPECT_EQ(u32_at(target + 0x2A0), 50u);
    EXPECT_EQ(hooks.back().amount, 20);
    // With type id 605 the target receives no hook call at all.
    put_u16(target + game::object::type_id, 605);
    send(handler_a, target, attacker, {0, 1, 0}, pair(0, 20), 0);
    EXPECT_EQ(hooks.size(), 3u);
}

TEST_F(HitTest, HandlerConditions) {
    // An element-class target gets no hit from handler_a.
    const std::uint32_t element = object(3, game::object::class_element, 1);
    put_u32(element + 0x180 + 0x148, hit_hook);
    send(handler_a, element, attacker, {0, 1, 0}, pair(2, 10), 0);
    EXPECT_TRUE(hooks.empty());

    // With target y 3 and the constant 1.5, an aim y of 1.4 is refused and 1.5 accepted; the
    // accepted hit carries mask 512.
    put_f64(0x800F9E20, 1.5);
    put_f32(target + 12, 3.0f);
    send(handler_level_area_512, target, attacker, {0, 1.4f, 0}, pair(2, 10), 0);
    EXPECT_TRUE(hooks.empty());
    send(handler_level_area_512, target, attacker, {0, 1.5f, 0}, pair(2, 10), 0);
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_EQ(hooks[0].mask, 512u);
}

TEST_F(HitTest, DirectHitSkipsEveryTest) {
    const std::uint32_t own = player(0);
    // Neither the no-hit time nor type id 605 nor self-targeting stops a direct hit.
    put_f32(own - big::companion + big::no_hit_time, 1.0f);
    put_u16(own + game::object::type_id, 605);
    put_f32(0x800F9E48, 2.0f);
    place(own, {1, 2, 3});
    send(handler_direct, own, own, {9, 9, 9}, pair(7, 5), 0);
    ASSERT_EQ(hooks.size(), 1u);
    // Amount 5 reaches the hook as 10 and reach 7 as 10.0, and the reaction bit is set.
    EXPECT_EQ(hooks[0], (HookCall{own, own, 10, 10.0f, 128, 0}));
    EXPECT_EQ(u32_at(own + 0x180) & 0x8000, 0x8000u);  // the reaction ran

    // A zero amount still builds a record but calls no hook.
    send(handler_direct, own, own, {9, 9, 9}, pair(7, 0), 0);
    EXPECT_EQ(records_built, 2);
    EXPECT_EQ(hooks.size(), 1u);
}

TEST_F(HitTest, AttackerMayHurtByKindAndSides) {
    struct Case {
        std::uint32_t mode, sides;
        std::int32_t kind;
        std::uint32_t target_flags, attacker_flags, result;
    };
    // Multiplayer or kind 6 allows the hit. Kind 1 needs target flag 0x10000 and kind 5 is
    // refused. Under sides rule 1, kind 1 is refused, while kind 4 with attacker flag 0x100000 and
    // kind 11 with target flag 0x200000 are allowed.
    const Case cases[] = {
        {1, 0, 0, 0, 0, 1},
        {0, 0, 6, 0, 0, 1},
        {0, 0, 1, 0, 0, 0},
        {0, 0, 1, 0x10000, 0, 1},
        {0, 0, 5, 0x10000, 0, 0},
        {0, 1, 1, 0x10000, 0, 0},
        {0, 1, 4, 0x10000, 0x100000, 1},
        {0, 1, 11, 0x200000, 0, 1},
    };
    const std::uint32_t striker = actor(2, 1);
    for (const Case& c : cases) {
        put_u32(game::play_mode::multiplayer, c.mode);
        put_u32(game::hit::sides_rule, c.sides);
        put_u32(type_of(target), static_cast<std::uint32_t>(c.kind));
        put_u32(target + game::object::flags, c.target_flags);
        put_u32(striker + game::object::flags, c.attacker_flags);
        call(game::evt_attacker_may_hurt, {striker, target});
        EXPECT_EQ(v0(), c.result) << "kind " << c.kind << " flags " << std::hex << c.target_flags;
    }
}

TEST_F(HitTest, OwnProjectileRules) {
    // A projectile owned by its target is allowed until the descriptor's first word has bit 0x40.
    put_u32(attacker + game::object::owner, target);
    put_u32(attacker + game::object::descriptor, 0x80720000);
    call(game::evt_hit_allowed, {target, attacker, bits(1.0f)});
    EXPECT_EQ(v0(), 1u);
    put_u32(0x80720000, 0x40);
    call(game::evt_hit_allowed, {target, attacker, bits(1.0f)});
    EXPECT_EQ(v0(), 0u);
    // A player whose record asks for a minimum self-hit reach.
    const std::uint32_t own = player(0);
    put_u32(own + game::object::flags, 0x210000);
    put_u32(attacker + game::object::owner, own);
    // With hit_threshold_on set, a self-hit needs reach of at least 2: 1.5 is refused and 2.0
    // allowed.
    put_u8(own - big::companion + big::hit_threshold_on, 1);
    put_f64(0x800F9CF0, 2.0);
    call(game::evt_hit_allowed, {own, attacker, bits(1.5f)});
    EXPECT_EQ(v0(), 0u);
    call(game::evt_hit_allowed, {own, attacker, bits(2.0f)});
    EXPECT_EQ(v0(), 1u);
    put_u16(attacker + 4, 53);
    call(game::evt_hit_allowed, {own, attacker, bits(2.0f)});
    EXPECT_EQ(v0(), 0u);  // back to the descriptor's bit
}

TEST_F(HitTest, SpecialSources) {
    // A player counts as special with cur_kind 15 but not 14.
    const std::uint32_t own = player(0);
    put_u32(own - big::companion + big::cur_kind, 15);
    call(game::evt_is_special_source, {own, 1});
    EXPECT_EQ(v0(), 1u);
    put_u32(own - big::companion + big::cur_kind, 14);
    call(game::evt_is_special_source, {own, 1});
    EXPECT_EQ(v0(), 0u);
    // Kinds 40, 43, 44 and 2250 are special under selector 1; selector 0 reverses every answer.
    const std::pair<std::uint16_t, std::uint32_t> kinds[] = {{40, 1}, {43, 1}, {44, 1}, {2250, 1}, {5, 0}, {23, 0}};
    for (const auto& [kind, with_selector] : kinds) {
        put_u16(attacker + 4, kind);
        call(game::evt_is_special_source, {attacker, 1});
        EXPECT_EQ(v0(), with_selector) << kind;
        call(game::evt_is_special_source, {attacker, 0});
        EXPECT_EQ(v0(), 1 - with_selector) << kind;
    }
}

TEST_F(HitTest, FactorByModeAndMinimum) {
    constexpr std::uint32_t zone_out = 0x80730000;
    zone(0.5f);
    put_f32(0x800F9DF0, 0.4f);
    // Arguments are the aim point, reach 2, area, mask and where the zone pointer is written.
    auto factor = [&](std::uint32_t area, std::uint32_t mask, float z) {
        call(game::evt_hit_factor,
             {target, attacker, bits(0.0f), bits(1.0f), bits(z), bits(2.0f), area, mask, zone_out});
        return f0();
    };
    // Outside multiplayer, area 0 with mask 512 returns the zone factor 0.5 and writes the found
    // zone out.
    EXPECT_EQ(factor(0, 512, 0), 0.5f);
    EXPECT_EQ(u32_at(zone_out), game::hit::found_zone);
    EXPECT_EQ(factor(1, 0, 1.5f), 0.4f);  // 0.5 x 0.5 is raised to the minimum
    // In multiplayer area 0 gives 1.0, and area 1 gives 0.25 at z 1.5 and 0 at z 3.5.
    put_u32(game::play_mode::multiplayer, 1);
    EXPECT_EQ(factor(0, 512, 0), 1.0f);
    EXPECT_EQ(factor(1, 0, 1.5f), 0.25f);
    EXPECT_EQ(factor(1, 0, 3.5f), 0.0f);
    EXPECT_EQ(u32_at(zone_out), game::hit::found_zone);
}

// Kind 1 refuses the pull and returns 0. Kind 2 moves the point halfway to the record's position,
// giving (1, 2.5, 3), and returns 1.
TEST_F(HitTest, PullPointTowardsThePlayersRecord) {
    const std::uint32_t own = player(0);
    const std::uint32_t record = own - big::companion;
    constexpr std::uint32_t point = 0x80740000;
    put_f32(0x800F9DCC, 0.5f);
    put_f64(0x800F9DD0, 0.25);
    place(record, {2, 4, 6});
    put_f32(point, 0);
    put_f32(point + 4, 0);
    put_f32(point + 8, 0);
    put_u32(record + big::cur_kind, 1);
    call(game::evt_hit_pull_point, {own, point});
    EXPECT_EQ(v0(), 0u);
    put_u32(record + big::cur_kind, 2);
    call(game::evt_hit_pull_point, {own, point});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(f32_at(point), 1.0f);
    EXPECT_EQ(f32_at(point + 4), 2.5f);  // 2 plus 0.25 x the height 2
    EXPECT_EQ(f32_at(point + 8), 3.0f);
}

}  // namespace
}  // namespace object_test
