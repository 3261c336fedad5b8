// The object sweep probes against a scripted sweep that disturbs the object: the move that
// keeps the height above the floor, trial sweeps that put the record back, the filter
// choice, the sight line and the caller's filter left unchanged.

#include <array>
#include <map>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

// Tests the object sweep routines against a scripted sweep routine that records what it is given
// and then scrambles the object record, so each test can check the routine's inputs and what it
// put back afterwards. SetUp gives two objects one shared type record and puts the probe object at
// (1, 5, 3) on floor a with velocity (4, 5, 6). It fills words 0x28 to 0x4C with sentinel patterns
// and maps each floor reference to a height for the point query. The scripted sweep moves the
// object to its target and switches it to floor b. It zeroes the velocity and those words,
// overwrites the filter's first word and writes hit_object and word_9c into two fixed words.
constexpr std::uint32_t probe_obj = 0x80400000;
constexpr std::uint32_t probe_other = 0x80400400;
constexpr std::uint32_t probe_type = 0x80401000;
constexpr std::uint32_t probe_floor_a = 0x80402000;
constexpr std::uint32_t probe_floor_b = 0x80402040;
constexpr std::uint32_t probe_hit = 0x80403000;

class ObjectSweepProbesTest : public SweepTest {
protected:
    void SetUp() override {
        SweepTest::SetUp();
        for (const std::uint32_t obj : {probe_obj, probe_other}) {
            put_u8(obj, 1);
            put_u32(obj + ob::type_record, probe_type);
        }
        put_u32(probe_type, 1);
        put_u32(probe_obj + ob::hit_points, 1);
        put_vec(probe_obj + ob::position, {1, 5, 3});
        put_vec(probe_obj + ob::velocity, {4, 5, 6});
        put_u32(probe_obj + ob::floor_ref, probe_floor_a);
        // record() covers the first 20 words, offsets 0 to 0x4C. These sentinels, which the sweep
        // zeroes, make any word left unrestored show up in the comparison.
        for (std::uint32_t k = 0x28; k < 0x50; k += 4) put_u32(probe_obj + k, sentinel + k);
        floors = {{probe_floor_a, 1.0f}, {probe_floor_b, 3.0f}};
        // Returns the height of the floor reference passed as the first argument; a reference not
        // in the map reads 0.0f, because operator[] inserts a default float.
        fake(game::coll_tri_point_query, [this](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, floors[vexo::arg_u32(c, 0)]);
        });
        // The sweep lands on floor b at the target, stops, and names what it hit.
        fake(game::s0_float_1237, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t obj = vexo::arg_u32(c, 0);
            // The filter pointer arrives as the first stack argument. Its bytes 4 and 5 are copied
            // at the moment of the sweep, so the test sees what the routine set before calling.
            swept_filter = vexo::stack_arg_u32(r, c, 0);
            swept_filter_bytes = {u8_at(swept_filter + 4), u8_at(swept_filter + 5)};
            swept_velocity = vec_at(obj + ob::velocity);
            // The target x, y and z arrive as raw float bits in the second to fourth argument
            // registers.
            swept_to = {std::bit_cast<float>(vexo::arg_u32(c, 1)), std::bit_cast<float>(vexo::arg_u32(c, 2)),
                        std::bit_cast<float>(vexo::arg_u32(c, 3))};
            swept_from = vec_at(obj + ob::position);
            put_vec(obj + ob::position, swept_to);
            put_u32(obj + ob::floor_ref, probe_floor_b);
            put_vec(obj + ob::velocity, {0, 0, 0});
            for (std::uint32_t k = 0x28; k < 0x50; k += 4) put_u32(obj + k, 0);
            // Zeroing word 0 also wipes the class byte that SetUp put at offset 0, so a trial must
            // restore it too.
            put_u32(obj, 0);
            put_u32(swept_filter, 0xDEAD);
            put_u32(0x80126FF0, hit_object);
            put_u32(0x8012708C, word_9c);
            // Only a nonzero hit_object makes the sweep return 1; word_9c reaches the result only
            // through its fixed word.
            vexo::return_s32(c, hit_object != 0 ? 1 : 0);
        });
    }

    // Takes a snapshot of the first 20 words (0x50 bytes) of a record, to compare before and after
    // a trial.
    std::array<std::uint32_t, 20> record(std::uint32_t obj) const {
        std::array<std::uint32_t, 20> words{};
        for (std::uint32_t k = 0; k < 20; ++k) words[k] = u32_at(obj + 4 * k);
        return words;
    }

    std::map<std::uint32_t, float> floors;
    std::uint32_t swept_filter = 0, hit_object = 0, word_9c = 0;
    std::array<std::uint8_t, 2> swept_filter_bytes{};
    Vec swept_velocity{}, swept_to{}, swept_from{};
};

TEST_F(ObjectSweepProbesTest, AHorizontalMoveKeepsTheClearanceAboveTheFloor) {
    // Marks the filter word so the last check shows that the sweep's 0xDEAD write into it was
    // undone.
    put_u32(0x80126FC0, 0x1234);
    call(game::obj_move_xz_keep_height, {probe_obj, bits(7), bits(9)});
    EXPECT_EQ(swept_to, (Vec{7, 5, 9}));
    EXPECT_EQ(swept_filter, 0x80126FC0u);
    // The sweep sees a zero velocity, yet the original (4, 5, 6) is back on the record afterwards.
    EXPECT_EQ(swept_velocity, (Vec{0, 0, 0}));
    // Floor b lies 2 higher: the object rises by 2 and keeps its 4 above the floor.
    EXPECT_EQ(vec_at(probe_obj + ob::position), (Vec{7, 7, 9}));
    EXPECT_EQ(vec_at(probe_obj + ob::velocity), (Vec{4, 5, 6}));
    EXPECT_EQ(u32_at(0x80126FC0), 0x1234u);
}

TEST_F(ObjectSweepProbesTest, TrialSweepsLeaveTheObjectExactlyAsItWas) {
    hit_object = probe_hit;
    const auto before = record(probe_obj);
    // This out word receives the address of the filter the trial used.
    put_u32(0x80405000, 0);
    call(game::obj_sweep_trial, {probe_obj, bits(8), bits(9), bits(10), 0x80405000});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(swept_to, (Vec{8, 9, 10}));
    EXPECT_EQ(record(probe_obj), before);
    EXPECT_EQ(u32_at(0x80126FF0), probe_hit);
    EXPECT_EQ(u32_at(0x80405000), swept_filter);

    hit_object = 0;
    // The caller's filter is seven words with the top bit set in its first. The checks below show
    // that the sweep got a different filter with bytes 4 and 5 equal to 0 and 1, and that these
    // words stay as they were.
    put_u32(0x80406000, 0x80000000u | 0x1234);
    std::array<std::uint32_t, 7> caller{};
    for (std::uint32_t k = 0; k < 7; ++k) put_u32(0x80406000 + 4 * k, 0x11111111u * (k + 1));
    for (std::uint32_t k = 0; k < 7; ++k) caller[k] = u32_at(0x80406000 + 4 * k);
    call(game::obj_sweep_trial_filter, {probe_obj, bits(8), bits(8), bits(8), 0x80406000});
    EXPECT_EQ(v0(), 1u);
    // With neither hit word set, the pair (v0, v1) is (1, 0); with either one set it is (0, 1).
    EXPECT_EQ(v1(), 0u);
    EXPECT_EQ(record(probe_obj), before);
    EXPECT_NE(swept_filter, 0x80406000u);
    EXPECT_EQ(swept_filter_bytes, (std::array<std::uint8_t, 2>{0, 1}));
    for (std::uint32_t k = 0; k < 7; ++k) EXPECT_EQ(u32_at(0x80406000 + 4 * k), caller[k]);
    // Either word of the result tells of a hit.
    for (const auto [object, word] : {std::pair<std::uint32_t, std::uint32_t>{probe_hit, 0}, {0, 1}}) {
        hit_object = object;
        word_9c = word;
        call(game::obj_sweep_trial_filter, {probe_obj, bits(8), bits(8), bits(8), 0x80406000});
        EXPECT_EQ(v0(), 0u);
        EXPECT_EQ(v1(), 1u);
    }
}

TEST_F(ObjectSweepProbesTest, TheTrialFilterByClassAndTypeFlags) {
    struct Case {
        const char* name;
        std::uint8_t record_class;
        std::uint32_t flags, type_kind, type_flags;
        std::int32_t health;
        std::uint32_t filter;
    };
    // Each row sets the class byte, object flags, type kind, type flags at +0x50 and hit points,
    // then names the expected filter. With health 0, type flag 8 picks 0x80126F60 and otherwise
    // 0x80126FA0. With health 5, bit 4 gives 0x80126FA0, bit 1 gives 0x80126F80 and neither gives
    // 0x80126FC0. Kind 4 gets 0x80126FC0 whatever its flags.
    const Case cases[] = {
        {"attached actor", 1, 0x100000, 1, 0x9, 0, 0x80126FC0},
        {"weak with flag 8", 1, 0, 1, 0x8, 0, 0x80126F60},
        {"weak", 1, 0, 1, 0x0, 0, 0x80126FA0},
        {"type bit 4", 1, 0, 1, 0x4, 5, 0x80126FA0},
        {"flag 1", 1, 0, 1, 0x1, 5, 0x80126F80},
        {"plain", 1, 0, 1, 0x0, 5, 0x80126FC0},
        {"attached other class", 2, 0x100000, 1, 0x1, 5, 0x80126F80},
        {"other kind", 1, 0, 4, 0x1F, 0, 0x80126FC0},
    };
    for (const Case& k : cases) {
        put_u8(probe_obj, k.record_class);
        put_u32(probe_obj + ob::flags, k.flags);
        put_u32(probe_type, k.type_kind);
        put_u32(probe_type + 0x50, k.type_flags);
        put_u32(probe_obj + ob::hit_points, static_cast<std::uint32_t>(k.health));
        // A zero out pointer is passed, so only the filter the sweep received is checked.
        call(game::obj_sweep_trial, {probe_obj, bits(8), bits(8), bits(8), 0});
        EXPECT_EQ(swept_filter, k.filter) << k.name;
    }
}

TEST_F(ObjectSweepProbesTest, TheSightLineRunsBetweenRaisedReferencePoints) {
    put_vec(probe_other + ob::position, {20, 30, 40});
    // The expected endpoints fit a scale of 0.5 on the reference heights: 5 + 4 * 0.5 = 7 for the
    // probe and 30 + 10 * 0.5 = 35 for the other object.
    put_f64(0x800F8E00, 0.5);
    fake(game::util_1361, [](std::uint8_t*, MipsContext* c) {
        vexo::set_fpr_f32(c, 0, vexo::arg_u32(c, 0) == probe_obj ? 4.0f : 10.0f);
    });
    const auto before = record(probe_obj);
    call(game::obj_line_clear, {probe_obj, probe_other});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(swept_from, (Vec{1, 7, 3}));
    EXPECT_EQ(swept_to, (Vec{20, 35, 40}));
    // The sight line uses its own fixed filter, not one chosen by class.
    EXPECT_EQ(swept_filter, 0x80126E00u);
    EXPECT_EQ(record(probe_obj), before);
    // With a hit scripted the line counts as blocked and v0 falls to 0, yet the record is still
    // put back.
    hit_object = probe_hit;
    call(game::obj_line_clear, {probe_obj, probe_other});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(record(probe_obj), before);
}

}  // namespace
}  // namespace routines_test
