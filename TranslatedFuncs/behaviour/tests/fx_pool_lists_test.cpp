// The real pool routines: allocation and making room, the end sequence, the draw list, the
// searches over the active lists and the element's sound.

#include <gtest/gtest.h>

#include "fx_fixture.hpp"

namespace behaviour_test {
namespace {

namespace il = game::intrusive_list;

// Fixed addresses in the emulated memory. The faked sound-state lookup returns this one, so each
// sound-list call is expected to receive it as its first argument.
constexpr std::uint32_t pool_sound_state = 0x80600000;
// The word an element's shared counter points at. The end test starts it at 3 and expects 2
// afterwards.
constexpr std::uint32_t pool_counter = 0x80610000;
// Two definitions. SetUp gives both of them pool_parameters as their parameter block, so one byte
// written there (offset 0x08, read by the owner searches) applies to both.
constexpr std::uint32_t pool_definition_a = 0x80620000;
constexpr std::uint32_t pool_definition_b = 0x80620100;
constexpr std::uint32_t pool_parameters = 0x80620200;

// Runs the game's pool routines against the fixture's pool and fakes only their callees. Each fake
// records its arguments in a member vector that the tests inspect.
class FxPoolListsTest : public FxFixture {
protected:
    void SetUp() override {
        FxFixture::SetUp();
        restore_fakes();  // the real allocator from here on
        // ended and refreshed gain one entry per call. marks, lights, added and removed are
        // overwritten on each call, so they hold only the arguments of the latest one.
        fake(game::fx_element_finish, [this](std::uint8_t*, MipsContext* c) { ended.push_back(vexo::arg_u32(c, 0)); });
        fake(game::fx_element_refresh_matrix, [this](std::uint8_t*, MipsContext* c) { refreshed.push_back(vexo::arg_u32(c, 0)); });
        fake(game::draw3d_trail_detach_owner, [this](std::uint8_t*, MipsContext* c) {
            marks = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
        });
        fake(game::fx_element_release, [this](std::uint8_t*, MipsContext* c) {
            lights = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
        });
        fake(game::snd_state_addr, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(pool_sound_state)); });
        fake(game::snd_list_add, [this](std::uint8_t* r, MipsContext* c) {
            // Keeps the four register arguments plus the first stack argument. The returned
            // address is what the play-sound test expects to find stored as the element's new loop
            // sound.
            added = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0)};
            vexo::return_s32(c, 0x80630000);
        });
        fake(game::snd_list_remove, [this](std::uint8_t*, MipsContext* c) { removed = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)}; });
        put_u32(pool_definition_a + game::effect::entry::parameters, pool_parameters);
        put_u32(pool_definition_b + game::effect::entry::parameters, pool_parameters);
    }

    // Allocates through the game's allocator for class k and stamps the effect id only on success,
    // so the id never affects this allocation. The id decides whether making room may recycle the
    // element later: in the cases below, 7 and 9 may be taken, while 4004, 57, 48, 23 and 5 may
    // not. Returns 0 when the allocation is refused.
    std::uint32_t take(std::uint32_t k, std::uint16_t id) {
        call(game::fx_element_alloc, {system, k});
        const std::uint32_t e = v0();
        if (e != 0) put_u16(e + el::effect_id, id);
        return e;
    }
    // Takes every free element: `count` into list `k` with `id`, the rest into `rest_list`.
    void fill(std::uint32_t k, std::uint32_t count, std::uint16_t id, std::uint32_t rest_list, std::uint16_t rest_id) {
        // Each list takes new elements at its head, so the first `count` elements end up as the
        // oldest of list k, at its tail. As long as `count` fits in the free list, no allocation
        // here has to make room.
        for (std::uint32_t i = 0; i < count; ++i) take(k, id);
        while (u32_at(system + fxs::free_list + il::count) != 0) take(rest_list, rest_id);
    }

    // Records of the faked callees, filled by the real routines during each test.
    std::vector<std::uint32_t> ended, refreshed, marks, lights, added, removed;
};

TEST_F(FxPoolListsTest, AllocationTakesTheFreeHeadOntoTheClassList) {
    // Stale flags and draw links on the free head must not survive. The allocation resets flags to
    // 0x100 and zeroes both draw links.
    put_u32(slot(0) + el::flags, 0xFFFFFFFF);
    put_u32(slot(0) + el::draw_prev, 1);
    put_u32(slot(0) + el::draw_next, 1);
    EXPECT_EQ(take(2, 7), slot(0));
    EXPECT_EQ(u32_at(slot(0) + el::flags), 0x100u);
    EXPECT_EQ(u32_at(slot(0) + el::active_list), active_list(2));
    EXPECT_EQ(u32_at(slot(0) + el::draw_prev), 0u);
    EXPECT_EQ(u32_at(slot(0) + el::draw_next), 0u);
    EXPECT_EQ(take(0x102, 7), slot(1)) << "only the class byte counts";
    // 0x102 lands on list 2 in front of slot(0), so the list reads newest first.
    EXPECT_EQ(active_elements(2), (std::vector<std::uint32_t>{slot(1), slot(0)}));
}

TEST_F(FxPoolListsTest, FullPoolMakesRoomOnlyFromUnprotectedTailsUpToTheClass) {
    struct Case {
        const char* what;
        std::uint16_t list0_id, rest_id;
        std::uint32_t rest_list, request;
        bool expect_room;
    };
    // Each case fills the pool with two list-0 elements carrying list0_id and puts the rest on
    // rest_list with rest_id, then asks for one more of class `request`. Making room looks only at
    // lists 0 up to the requested class. The first case takes list 0's tail for class 2; the last
    // case passes over a protected list 0 and takes list 1's tail.
    const Case cases[] = {
        {"unprotected tail of list 0 serves a class-2 request", 7, 5, 2, 2, true},
        {"class 0 never takes from list 1", 5, 7, 1, 0, false},
        {"class 0 never takes from list 2", 23, 7, 2, 0, false},
        {"every tail protected", 4004, 57, 2, 2, false},
        {"protected list 0, unprotected list 1", 48, 9, 1, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // SetUp does not clear the member vectors, hence the explicit clear of ended below.
        TearDown();  // a fresh pool for each case
        SetUp();
        ended.clear();
        fill(0, 2, k.list0_id, k.rest_list, k.rest_id);
        // Both oldest elements are read before the request, because recycling moves the ended
        // element to the head of its new list.
        const std::uint32_t oldest0 = u32_at(active_list(0) + il::tail);
        const std::uint32_t oldest_rest = u32_at(active_list(k.rest_list) + il::tail);
        const std::uint32_t got = take(k.request, 1);
        if (!k.expect_room) {
            EXPECT_EQ(got, 0u);
            EXPECT_TRUE(ended.empty());
            continue;
        }
        // Only the first case has an unprotected list-0 tail. In the other room-making case, the
        // tail of the rest list is the one ended.
        const std::uint32_t freed = k.list0_id == 7 ? oldest0 : oldest_rest;
        EXPECT_EQ(got, freed) << "the element ended to make room is the one handed out";
        EXPECT_EQ(ended, (std::vector<std::uint32_t>{freed}));
        EXPECT_EQ(u32_at(got + el::active_list), active_list(k.request));
    }
}

TEST_F(FxPoolListsTest, AClassNamingNoActiveListIsRefusedBeforeAnyListIsTouched) {
    struct Case {
        std::uint32_t request;
        bool taken;
    };
    // Class 3, 0x103 (low byte 3) and 0xFF name no active list; only class 2 does.
    const Case cases[] = {{2, true}, {3, false}, {0x103, false}, {0xFF, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.request);
        TearDown();  // a fresh pool for each case
        SetUp();
        // A marker in the definitions word, which lies just past list 2, where a class-3 list
        // would be. The checks below show it is never changed.
        put_u32(system + fxs::definitions, 0x80500000);
        const std::uint32_t got = take(k.request, 7);
        EXPECT_EQ(got != 0, k.taken);
        EXPECT_EQ(u32_at(system + fxs::free_list + il::count), fxs::slot_count - (k.taken ? 1 : 0));
        EXPECT_EQ(u32_at(system + fxs::definitions), 0x80500000u) << "the definitions word is no list";

        // A full pool with an unprotected oldest element on every list: nothing is ended for
        // a class that names no list, whether allocating or only making room.
        fill(0, 1, 7, 2, 7);
        ended.clear();
        // For class 2 the pool is full, so the allocation ends one element and the direct
        // make-room call ends another, giving 2. For the refused classes, neither call ends
        // anything.
        take(k.request, 7);
        call(game::fx_make_room, {system, k.request});
        EXPECT_EQ(ended.size(), k.taken ? 2u : 0u);
        EXPECT_EQ(u32_at(system + fxs::definitions), 0x80500000u);
    }
}

TEST_F(FxPoolListsTest, EndClearsOnlyLiveAndCollectedAndReturnsTheElement) {
    const std::uint32_t e = take(1, 7);
    take(1, 7);
    // e goes onto the draw list first, so the end must unlink it from there as well.
    put_u32(e + el::definition, pool_definition_a);
    call(game::fx_draw_list_insert, {system, e});
    // Every flag bit is set except 0x800. The never-ended test shows that 0x800 keeps an element
    // from being ended.
    put_u32(e + el::flags, 0xFFFFF7FF);
    put_u32(e + el::shared_counter, pool_counter);
    put_u32(pool_counter, 3);
    put_u32(e + el::light, 0x80640000);
    put_u8(e + el::model_count, 1);
    put_u8(pool_definition_a + game::effect::entry::mode_mask, 0xFF);

    call(game::fx_helper_b, {system, e});
    EXPECT_EQ(ended, (std::vector<std::uint32_t>{e}));
    // Exactly 0x100 and 0x02000000 are cleared: 0xFFFFF7FF minus 0x100 is 0xFFFFF6FF, and minus
    // 0x02000000 is 0xFDFFF6FF.
    EXPECT_EQ(u32_at(e + el::flags), 0xFDFFF6FFu);
    EXPECT_EQ(u32_at(pool_counter), 2u);
    EXPECT_EQ(refreshed, (std::vector<std::uint32_t>{e}));
    // The trail detach receives the drawing record, the element and 8.
    EXPECT_EQ(marks, (std::vector<std::uint32_t>{fxg::drawing_record, e, 8}));
    EXPECT_EQ(lights, (std::vector<std::uint32_t>{fxg::light_pool, 0x80640000}));
    EXPECT_EQ(u32_at(e + el::light), 0u);
    // The element leaves active list 1, whose other element stays, and goes to the head of the
    // free list.
    EXPECT_EQ(u32_at(e + el::active_list), 0u);
    EXPECT_EQ(active_elements(1).size(), 1u);
    EXPECT_EQ(list_elements(system + fxs::free_list).front(), e);
    EXPECT_TRUE(list_elements(system + fxs::draw_list).empty());

    EXPECT_EQ(take(0, 7), e) << "the element freed last is reused first";
    EXPECT_EQ(u32_at(e + el::flags), 0x100u) << "a stale draw-list flag goes with the allocation";
}

TEST_F(FxPoolListsTest, NeverEndedAndFreeElementsSurviveEveryEnd) {
    const std::uint32_t kept = take(0, 7);
    const std::uint32_t a = take(0, 7);
    const std::uint32_t b = take(2, 7);
    // 0x900 is 0x100 together with 0x800. The end routine leaves such an element alone, and
    // end_all skips it too, ending a and then b (list 0 before list 2).
    put_u32(kept + el::flags, 0x900);
    call(game::fx_helper_b, {system, kept});
    call(game::fx_end_all, {system});
    EXPECT_EQ(ended, (std::vector<std::uint32_t>{a, b}));
    EXPECT_EQ(active_elements(0), (std::vector<std::uint32_t>{kept}));
    EXPECT_TRUE(active_elements(2).empty());
    // Only kept stays out of the free list.
    EXPECT_EQ(u32_at(system + fxs::free_list + il::count), fxs::slot_count - 1);

    ended.clear();
    call(game::fx_helper_b, {system, a});  // already free: no live flag
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(u32_at(system + fxs::free_list + il::count), fxs::slot_count - 1);
}

TEST_F(FxPoolListsTest, DetachEndsInTheSceneSystemAndStopsTheSound) {
    const std::uint32_t e = take(0, 7);
    put_u32(e + el::loop_sound, 0x80650000);
    // Detach takes only the element, yet ends it in the fixture's system. It releases the loop
    // sound from the sound state and then zeroes the field.
    call(game::fx_element_detach, {e});
    EXPECT_EQ(ended, (std::vector<std::uint32_t>{e}));
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{pool_sound_state, 0x80650000}));
    EXPECT_EQ(u32_at(e + el::loop_sound), 0u);

    removed.clear();
    call(game::fx_helper_a, {e});
    EXPECT_TRUE(removed.empty()) << "no node, nothing to release";
}

TEST_F(FxPoolListsTest, DrawListKeepsDefinitionsTogether) {
    // Definition a lacks the front flag and b has it. c1 is later given a third definition that
    // also lacks it.
    put_u32(pool_definition_a + game::effect::entry::flags, 0);
    put_u32(pool_definition_b + game::effect::entry::flags, game::effect::entry::flag_draw_front);
    const std::uint32_t a1 = take(0, 1), a2 = take(0, 1), b1 = take(0, 1), b2 = take(0, 1), c1 = take(0, 1);
    for (std::uint32_t e : {a1, a2, c1}) put_u32(e + el::definition, pool_definition_a);
    for (std::uint32_t e : {b1, b2}) put_u32(e + el::definition, pool_definition_b);
    put_u32(c1 + el::definition, 0x80620300);  // its own, without the front flag
    call(game::fx_draw_list_insert, {system, a1});
    call(game::fx_draw_list_insert, {system, c1});   // new, at the back
    call(game::fx_draw_list_insert, {system, b1});   // new, front flag
    call(game::fx_draw_list_insert, {system, a2});   // ahead of a1
    call(game::fx_draw_list_insert, {system, b2});   // ahead of b1
    // A definition already on the list puts the new element just ahead of its first element. A new
    // definition goes to the front with the flag and to the back without it. Step by step: a1; a1
    // c1; b1 a1 c1; b1 a2 a1 c1; b2 b1 a2 a1 c1.
    EXPECT_EQ(list_elements(system + fxs::draw_list), (std::vector<std::uint32_t>{b2, b1, a2, a1, c1}));
    EXPECT_NE(u32_at(a2 + el::flags) & el::flag_on_draw_list, 0u);
}

TEST_F(FxPoolListsTest, FindInRangeSearchesListsInOrderByOwnerAndType) {
    const std::uint32_t in2 = take(2, 40);
    const std::uint32_t in1 = take(1, 40);
    const std::uint32_t other_owner = take(0, 40);
    // in2 and in1 share an owner and id 40 but sit on lists 2 and 1; other_owner is on list 0.
    for (std::uint32_t e : {in2, in1}) put_u32(e + el::owner, 0x80700000);
    put_u32(other_owner + el::owner, 0x80700010);
    struct Case {
        std::uint32_t owner, lowest, highest, expected;
    };
    // Lists are searched in increasing order, and the first element whose owner matches and whose
    // id lies in lowest..highest is returned, so in1 wins over in2. An empty range (41..40) finds
    // nothing. 0x10028 is 0x10000 + 40, which equals 40 in its low 16 bits.
    const Case cases[] = {
        {0x80700000, 40, 40, in1}, {0x80700000, 0, 0xFFFF, in1}, {0x80700000, 41, 40, 0},
        {0x80700000, 0x10028, 0x10028, in1},  // only the low 16 bits count
        {0x80700010, 39, 41, other_owner}, {0x80700000, 41, 0xFFFF, 0}, {0x80700020, 0, 0xFFFF, 0},
    };
    for (const Case& k : cases) {
        call(game::fx_find_in_range, {system, k.owner, k.lowest, k.highest});
        EXPECT_EQ(v0(), k.expected) << std::hex << k.owner << " " << k.lowest << ".." << k.highest;
    }
}

TEST_F(FxPoolListsTest, FindAndCountByOwnerSeeOnlyLiveMatchesOfTheDefinitionsClass) {
    // Offset 0x08 of the shared parameter block picks the active list the owner searches look in;
    // here that is list 1.
    put_u8(pool_parameters + 0x08, 1);
    struct Element {
        std::uint32_t list, creator, definition;
        std::int16_t lifetime;
        float age;
        std::uint32_t flags;
        bool matches;
    };
    // A match needs flags 0x100 without 0x1000, an age below the lifetime, a lifetime other than
    // 1, the same definition and creator, and list 1. A negative age still counts.
    const Element elements[] = {
        {1, 0x80710000, pool_definition_a, 30, 29.5f, 0x100, true},
        {1, 0x80710000, pool_definition_a, 30, 30.0f, 0x100, false},   // age reached the lifetime
        {1, 0x80710000, pool_definition_a, 1, -5.0f, 0x100, false},    // lifetime 1
        {1, 0x80710000, pool_definition_a, 30, 0.0f, 0x1100, false},   // expiring
        {1, 0x80710000, pool_definition_b, 30, 0.0f, 0x100, false},    // another definition
        {1, 0x80710004, pool_definition_a, 30, 0.0f, 0x100, false},    // another creator
        {0, 0x80710000, pool_definition_a, 30, 0.0f, 0x100, false},    // another class
        {1, 0x80710000, pool_definition_a, 30, -1.0f, 0x100, true},
    };
    std::vector<std::uint32_t> matching;
    for (const Element& d : elements) {
        const std::uint32_t e = take(d.list, 1);
        put_u32(e + el::emitter, d.creator);
        put_u32(e + el::definition, d.definition);
        put_u16(e + el::lifetime, static_cast<std::uint16_t>(d.lifetime));
        put_f32(e + el::age, d.age);
        put_u32(e + el::flags, d.flags);
        if (d.matches) matching.push_back(e);
    }
    call(game::fx_count_by_owner, {system, 0x80710000, pool_definition_a});
    // Two rows match: the first and the last.
    EXPECT_EQ(v0(), 2u);
    call(game::fx_find_by_owner, {system, 0x80710000, pool_definition_a});
    EXPECT_EQ(v0(), matching.back()) << "the newest match, at the head";
    call(game::fx_find_by_owner, {system, 0x80710008, pool_definition_a});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(FxPoolListsTest, OwnerSearchesFindNothingForAClassNamingNoListAndSeeEveryListWithoutADefinition) {
    const std::uint32_t creator = 0x80710000;
    const auto live = [&](std::uint32_t list) {
        const std::uint32_t e = take(list, 1);
        put_u32(e + el::emitter, creator);
        put_u32(e + el::definition, pool_definition_a);
        put_u16(e + el::lifetime, 30);
        return e;
    };
    // on0 sits on list 0 and on2 on list 2.
    const std::uint32_t on0 = live(0), on2 = live(2);
    // Where a list past either end would lie: the draw list before list 0, the definitions
    // word after list 2. Both lead to a matching live element.
    call(game::fx_draw_list_insert, {system, on0});
    put_u32(system + fxs::definitions, on2);
    // Both out-of-range classes point where a matching element has been planted. Getting 0 from
    // both searches shows that neither class is used as a list.
    for (const std::int8_t list_class : {std::int8_t{-1}, std::int8_t{3}}) {
        SCOPED_TRACE(static_cast<int>(list_class));
        put_u8(pool_parameters + 0x08, static_cast<std::uint8_t>(list_class));
        call(game::fx_find_by_owner, {system, creator, pool_definition_a});
        EXPECT_EQ(v0(), 0u);
        call(game::fx_count_by_owner, {system, creator, pool_definition_a});
        EXPECT_EQ(v0(), 0u);
    }
    put_u8(pool_parameters + 0x08, 2);
    call(game::fx_count_by_owner, {system, creator, pool_definition_a});
    EXPECT_EQ(v0(), 1u) << "the last class there is";

    // With a definition of 0, the class byte plays no part and every list is searched.
    call(game::fx_find_by_owner, {system, creator, 0});
    EXPECT_EQ(v0(), on0) << "without a definition the creator alone counts, list 0 first";
    call(game::fx_count_by_owner, {system, creator, 0});
    EXPECT_EQ(v0(), 2u);
}

TEST_F(FxPoolListsTest, PlaySoundKeepsTheSameSoundAndReplacesAnother) {
    const std::uint32_t e = take(0, 1);
    constexpr std::uint32_t node = 0x80660000;
    struct Case {
        std::uint32_t node_id;
        std::int32_t channel;
        bool kept;
    };
    // The node's word at 0x0C holds the id it plays, and the word at 0x08 is used here as a
    // channel. The same id with channel 3 keeps the node. Channel -1 or another id makes the
    // element drop the node and request a new sound.
    for (const Case& k : {Case{44, 3, true}, Case{44, -1, false}, Case{45, 3, false}}) {
        put_u32(e + el::loop_sound, node);
        put_u32(node + 0x0C, k.node_id);
        put_u32(node + 0x08, static_cast<std::uint32_t>(k.channel));
        added.clear();
        removed.clear();
        call(game::fx_element_play_sound, {e, 44});
        if (k.kept) {
            EXPECT_TRUE(added.empty());
            EXPECT_TRUE(removed.empty());
            EXPECT_EQ(u32_at(e + el::loop_sound), node);
            continue;
        }
        EXPECT_EQ(removed, (std::vector<std::uint32_t>{pool_sound_state, node}));
        // The new request gets the sound state, id 44, the element's position twice and 0xFFFFFFFF
        // on the stack. Its result becomes the loop sound.
        EXPECT_EQ(added, (std::vector<std::uint32_t>{pool_sound_state, 44, e + el::position, e + el::position, 0xFFFFFFFF}));
        EXPECT_EQ(u32_at(e + el::loop_sound), 0x80630000u);
    }
}

TEST_F(FxPoolListsTest, InitAndLastCreatedAccessor) {
    // Nonzero flags, loop sound and list link, with kind and type record cleared, show which
    // fields init overwrites.
    put_u32(slot(5) + el::flags, 7);
    put_u32(slot(5) + el::loop_sound, 7);
    put_u32(slot(5) + el::active_list, 7);
    put_u8(slot(5) + el::kind, 0);
    put_u32(slot(5) + el::type_record, 0);
    call(game::fx_element_init, {slot(5)});
    // Init returns 2, the same value it writes as the kind.
    EXPECT_EQ(v0(), 2u);
    EXPECT_EQ(u8_at(slot(5) + el::kind), 2u);
    EXPECT_EQ(u32_at(slot(5) + el::type_record), fxg::element_type_record);
    EXPECT_EQ(u32_at(slot(5) + el::flags), 0u);
    EXPECT_EQ(u32_at(slot(5) + el::loop_sound), 0u);
    EXPECT_EQ(u32_at(slot(5) + el::active_list), 0u);
    // The accessor returns the system's last_created word as it stands.
    put_u32(system + fxs::last_created, slot(9));
    call(game::fx_sys_field_10468, {system});
    EXPECT_EQ(v0(), slot(9));
}

}  // namespace
}  // namespace behaviour_test
