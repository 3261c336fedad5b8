// Starting an animation by index: refused for a negative index, and for a locked object
// unless forced; by id through the animation choice; and the weighted pick of an id the
// model has.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

// Each start shows up through the obj_set_anim fake. `requested` holds the index asked for and
// stays empty when no start was made.
class AnimationStartTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t obj = 0x80400000;

    void SetUp() override {
        GameTest::SetUp();
        put_u8(obj + game::object::record_class, game::object::class_actor);
        fake(game::obj_set_anim, [this](std::uint8_t*, MipsContext* c) {
            requested = vexo::arg_u32(c, 1);
            requested_for = vexo::arg_u32(c, 0);
        });
    }
    std::optional<std::uint32_t> requested;
    std::uint32_t requested_for = 0;
};

TEST_F(AnimationStartTest, LockedObjectTakesAnIndexOnlyWhenForced) {
    struct Case {
        std::uint32_t flags;
        std::int32_t index;
        std::uint32_t force;
        bool started;
    };
    // A blending object refuses an unforced start, and force 1 overrides that. Index 0 is a valid
    // start, while a negative index is refused even when forced.
    const Case cases[] = {
        {0, 3, 0, true},
        {game::object::flag_blending, 3, 0, false},
        {game::object::flag_blending, 3, 1, true},
        {0, 0, 0, true},
        {0, -1, 1, false},
    };
    for (const Case& k : cases) {
        requested.reset();
        put_u32(obj + game::object::flags, k.flags);
        // The routine returns 1 when it hands the index to obj_set_anim and 0 otherwise.
        call(game::obj_start_checked, {obj, static_cast<std::uint32_t>(k.index), k.force});
        EXPECT_EQ(v0(), k.started ? 1u : 0u) << k.flags << " " << k.index << " " << k.force;
        EXPECT_EQ(requested.has_value(), k.started) << k.flags << " " << k.index << " " << k.force;
        if (k.started) {
            EXPECT_EQ(*requested, static_cast<std::uint32_t>(k.index));
            EXPECT_EQ(requested_for, obj);
        }
    }
}

// Ids the model has, each with the index the animation choice gives for it.
class AnimationByIdTest : public AnimationStartTest {
protected:
    static constexpr std::uint32_t candidates = 0x80420000;

    void SetUp() override {
        AnimationStartTest::SetUp();
        // The animation choice is faked: it returns the mapped index for an id in `model_ids` and
        // -1 otherwise, and records the left-out index it was given.
        fake(game::obj_anim_pick, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), obj);
            left_out.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 2)));
            const auto it = model_ids.find(static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
            vexo::return_s32(c, it == model_ids.end() ? -1 : it->second);
        });
        // math_rand returns `drawn`, which the picker reduces modulo the total weight of the
        // candidates the model has.
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, drawn); });
    }
    // Candidate entries {id, weight}, then the end id -1.
    void candidate_list(const std::vector<std::pair<std::int16_t, std::int16_t>>& entries) {
        std::uint32_t at = candidates;
        for (const auto& [id, weight] : entries) {
            put_u16(at, static_cast<std::uint16_t>(id));
            put_u16(at + 2, static_cast<std::uint16_t>(weight));
            at += 4;
        }
        // The list ends at id -1 (0xFFFF). The id -5 used below shows that other negative ids are
        // ordinary entries.
        put_u16(at, 0xFFFF);
    }
    std::int32_t pick_id(std::int32_t r, std::int32_t leave_out = -1) {
        drawn = r;
        call(game::obj_pick_anim_id, {obj, candidates, leave_out});
        return static_cast<std::int32_t>(v0());
    }

    std::map<std::int32_t, std::int32_t> model_ids;
    std::vector<std::int32_t> left_out;
    std::int32_t drawn = 0;
};

TEST_F(AnimationByIdTest, AnIdStartsTheChosenIndexUnlessTheModelLacksIt) {
    model_ids = {{7, 4}};
    // Id 8 is not in the model, so the choice gives -1 and nothing starts, even with force.
    call(game::obj_lookup_and_start, {obj, 8, 1});
    EXPECT_EQ(v0(), 0u);
    EXPECT_FALSE(requested.has_value());

    call(game::obj_lookup_and_start, {obj, 7, 0});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(requested, std::optional<std::uint32_t>(4));
    // Lookup passes -1 as the left-out index, and the choice is asked for the missing id as well.
    EXPECT_EQ(left_out, (std::vector<std::int32_t>{-1, -1}));

    requested.reset();
    // The blending lock applies to a start by id just as it does to a start by index.
    put_u32(obj + game::object::flags, game::object::flag_blending);
    call(game::obj_lookup_and_start, {obj, 7, 0});
    EXPECT_EQ(v0(), 0u);
    EXPECT_FALSE(requested.has_value());
    call(game::obj_lookup_and_start, {obj, 7, 1});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(requested, std::optional<std::uint32_t>(4));
}

TEST_F(AnimationByIdTest, AnIdIsDrawnByWeightAmongThoseTheModelHas) {
    // Id 9 carries weight 50 but the model lacks it, so only -5 (weight 1) and 12 (weight 3)
    // count, a total of 4.
    model_ids = {{-5, 0}, {12, 1}};
    candidate_list({{-5, 1}, {9, 50}, {12, 3}});
    struct Case {
        std::int32_t r;
        std::int32_t id;
    };
    // The draw is taken mod 4, and a candidate wins when the remainder is at most its running
    // total. So -5 (running total 1) takes 0 and 1, 12 (running total 4) takes 2 and 3, and 4
    // wraps to 0.
    for (const Case& k : {Case{0, -5}, Case{1, -5}, Case{2, 12}, Case{3, 12}, Case{4, -5}}) {
        SCOPED_TRACE(k.r);
        left_out.clear();
        EXPECT_EQ(pick_id(k.r, 2), k.id);
        // Each candidate, 9 included, is checked through the choice with the caller's left-out
        // index 2.
        EXPECT_EQ(left_out, (std::vector<std::int32_t>{2, 2, 2}));
    }
}

TEST_F(AnimationByIdTest, NoIdFromAnEmptyListOrIdsTheModelLacks) {
    model_ids = {{3, 0}};
    candidate_list({});
    // An empty list and a list of ids the model lacks both give -1, since there is no weight to
    // draw from.
    EXPECT_EQ(pick_id(0), -1);
    candidate_list({{4, 1}, {5, 1}});
    EXPECT_EQ(pick_id(0), -1);
}

TEST_F(AnimationByIdTest, OnlyTheFirst24AvailableCandidatesTakePart) {
    std::vector<std::pair<std::int16_t, std::int16_t>> entries;
    for (std::int16_t id = 100; id < 130; ++id) {
        model_ids[id] = 0;
        entries.emplace_back(id, 1);
    }
    candidate_list(entries);
    // With weight 1 each and 24 counted, remainder 23 reaches running total 23 at the 23rd
    // candidate, id 122. Then 24 mod 24 = 0 gives id 100.
    EXPECT_EQ(pick_id(23), 122);
    EXPECT_EQ(pick_id(24), 100);  // 24 mod 24; with all 30 it would draw 123
}

}  // namespace
}  // namespace routines_test
