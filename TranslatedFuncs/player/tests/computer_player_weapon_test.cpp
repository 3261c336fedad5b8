// The computer player's weapon choice: which kinds score at all, the count ratio, the health
// class, the near and far range, the steep factor, the highest of equal best scores and the ratio
// that keeps the current kind.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "../../world/large_records.hpp"
#include "../computer_player_record.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_weapon_test {
namespace {

namespace big = game::bigrec;
namespace objb = game::objb;

constexpr std::uint32_t player = 0x80500000;
constexpr std::uint32_t ai = 0x80560000;
constexpr std::uint32_t target_record = 0x80580000;
constexpr std::uint32_t kind_entries = 0x80700000;
constexpr std::uint32_t kind_classes = 0x800F34D0;
constexpr int kinds = 27;

class ComputerPlayerWeaponTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(ai + objb::owner, player);
        put_f32(ai + objb::skill, 1.0f);
        put_u32(player + big::cur_kind, static_cast<std::uint32_t>(-1));
        put_u32(ai + objb::trigger_pause, 9);
        put_f32(0x800FCB70, 1.0f);    // ratio of a kind without a count
        put_f32(0x800FCB94, 0.5f);    // near scale
        put_f32(0x800FCB98, 1.0f);    // near cut
        put_f32(0x800FCB9C, 1.0f);    // full range factor
        put_f32(0x800FCBC8, 1.0f);    // least dy^2 of a steep target
        put_f64(0x800FCBD0, 1.0);     // dxz^2 <= dy^2
        put_f32(0x800FCBD8, 100.0f);  // ratio over a current kind that scores 0
        put_f64(0x800FCBE0, 1.5);     // kept at or below this ratio
        counts.fill(-1);
        fake(game::table20c_entry, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(kind_entries + 20 * vexo::arg_u32(c, 0)));
        });
        fake(game::obj_type_short,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, counts[vexo::arg_u32(c, 1)]); });
        fake(game::obj_type_kind_byte, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        fake(game::rec_kind_cap, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, cap); });
        fake(game::obj_default_enabled_id, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 2); });
    }

    // A carried kind with a base score and a range [near, far].
    void give(int kind, float base, float near = 0.0f, float far = 1000.0f, float steep = 1.0f) {
        const std::uint32_t e = kind_entries + 20 * static_cast<std::uint32_t>(kind);
        put_f32(e + 0x00, base);
        put_f32(e + 0x04, steep);
        put_f32(e + 0x08, near);
        put_f32(e + 0x0C, far);
        put_u8(player + big::owned + static_cast<std::uint32_t>(kind), 1);
    }

    float score(int kind, float dist, bool steep = false) {
        call(game::objb_weapon_score, {ai, kind, std::bit_cast<std::int32_t>(dist), steep ? 1 : 0});
        return f0();
    }

    std::int32_t choose() {
        call(game::objb_step_choose_weapon, {ai});
        EXPECT_EQ(v0(), 1u);
        return static_cast<std::int32_t>(u32_at(player + big::restored_type));
    }

    void aim_at(float x, float y) {
        put_u32(ai + objb::target, target_record);
        put_f32(target_record + big::pos, x);
        put_f32(target_record + big::pos + 4, y);
    }

    std::array<std::int32_t, kinds> counts{};
    std::int32_t cap = 10;
};

TEST_F(ComputerPlayerWeaponTest, WithoutATargetTheCurrentKindIsRequestedAndTheTimersStay) {
    put_u32(player + big::cur_kind, 4);
    give(7, 5.0f);
    EXPECT_EQ(choose(), 4);
    EXPECT_EQ(u32_at(ai + objb::trigger_pause), 9u);
}

TEST_F(ComputerPlayerWeaponTest, OnlyACarriedScoredKindWithEnoughCountIsUsable) {
    const std::uint32_t e = kind_entries + 20 * 3;
    give(3, 4.0f);
    put_u16(e + 0x12, 5);  // least count
    struct Case {
        std::int32_t count;
        bool carried;
        float kind_time;
        std::int32_t cls;
        float score;
    };
    const Case cases[] = {
        {-1, true, 0.0f, 0, 4.0f},   // no count kept: the fixed ratio 1
        {5, true, 0.0f, 0, 2.0f},    // 5 of a cap of 10
        {4, true, 0.0f, 0, 0.0f},    // below the least count
        {0, true, 0.0f, 0, 0.0f},    // none left
        {-1, false, 0.0f, 0, 0.0f},  // not carried
        {-1, true, 1.0f, 0, 0.0f},   // another kind's time runs
        {-1, true, 1.0f, 2, 4.0f},   // class 2 stays usable meanwhile
    };
    for (const Case& c : cases) {
        counts[3] = c.count;
        put_u8(player + big::owned + 3, c.carried ? 1 : 0);
        put_f32(player + big::kind_time, c.kind_time);
        put_u32(kind_classes + 4 * 3, static_cast<std::uint32_t>(c.cls));
        EXPECT_FLOAT_EQ(score(3, -1.0f), c.score) << c.count << " " << c.carried << " " << c.kind_time;
    }
    put_f32(e + 0x00, 0.0f);
    put_f32(player + big::kind_time, 0.0f);
    EXPECT_FLOAT_EQ(score(3, -1.0f), 0.0f);
}

TEST_F(ComputerPlayerWeaponTest, TheRangeAndSteepFactorsApplyOnlyToADistance) {
    give(3, 4.0f, 10.0f, 50.0f, 0.5f);
    struct Case {
        float dist;
        bool steep;
        float score;
    };
    const Case cases[] = {
        {50.5f, false, 0.0f},  // beyond the far limit
        {50.0f, false, 4.0f},  // at it
        {9.0f, false, 2.0f},   // x = 0.5 below the near limit: factor 1 - 0.5
        {8.0f, false, 0.0f},   // x = 1 reaches the cut
        {20.0f, true, 2.0f},   // steep factor 0.5
        {-1.0f, true, 4.0f},   // no distance: neither factor
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(score(3, c.dist, c.steep), c.score) << c.dist;
}

TEST_F(ComputerPlayerWeaponTest, Class7ScoresByHealth) {
    give(9, 2.0f);
    put_u32(kind_classes + 4 * 9, 7);
    put_f64(0x800FCB78, 0.5);
    put_f32(0x800FCB80, 0.25f);
    put_f64(0x800FCB88, 1.0);
    put_f32(0x800FCB90, 3.0f);
    struct Case {
        std::int32_t health;
        float score;
    };
    // v = trunc(0.5 x health), f = v x 0.25 capped at 3.
    const Case cases[] = {{1, 0.0f}, {8, 2.0f * 1.0f}, {100, 2.0f * 3.0f}};
    for (const Case& c : cases) {
        put_u32(player + big::value, static_cast<std::uint32_t>(c.health << 8));
        EXPECT_FLOAT_EQ(score(9, -1.0f), c.score) << c.health;
    }
}

TEST_F(ComputerPlayerWeaponTest, EqualBestScoresTakeTheHigherKindUnlessTheRatioKeepsTheCurrent) {
    aim_at(10.0f, 0.0f);
    give(3, 5.0f);
    give(6, 5.0f);
    give(1, 2.0f);
    put_u32(player + big::cur_kind, 1);  // 5 / 2 = 2.5 is above 1.5: switch
    EXPECT_EQ(choose(), 6);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(ai + objb::trigger_pause)), -2);

    put_u32(ai + objb::trigger_pause, 9);
    put_u32(player + big::cur_kind, 3);  // 5 / 5 = 1: kept
    EXPECT_EQ(choose(), 3);
    EXPECT_EQ(u32_at(ai + objb::trigger_pause), 9u);

    put_u32(player + big::cur_kind, 0);  // scores 0: the fixed ratio 100 decides
    EXPECT_EQ(choose(), 6);
    put_f64(0x800FCBE0, 200.0);
    EXPECT_EQ(choose(), 0);
}

TEST_F(ComputerPlayerWeaponTest, NothingScoringRequestsTheDefaultKind) {
    aim_at(10.0f, 0.0f);
    give(5, 5.0f, 0.0f, 5.0f);  // out of range
    EXPECT_EQ(choose(), 2);
}

TEST_F(ComputerPlayerWeaponTest, ASteepTargetUsesTheSteepFactor) {
    give(3, 4.0f, 0.0f, 1000.0f, 0.1f);
    give(4, 1.0f);
    aim_at(1.0f, 5.0f);  // dy^2 = 25 >= dxz^2 = 1
    EXPECT_EQ(choose(), 4);
    aim_at(5.0f, 1.0f);
    EXPECT_EQ(choose(), 3);
}

}  // namespace
}  // namespace computer_player_weapon_test
