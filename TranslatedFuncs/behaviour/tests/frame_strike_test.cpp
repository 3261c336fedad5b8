// The striker's frame hook: it strikes the watched object only when that object is its
// target, in its striking state and with hit points left.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace frame_strike_test {
namespace {

// Drives the striker's frame hook through a table of cases. Each case writes the striker's hit
// points, its state byte, the global chosen object and two target fields, then calls the hook at
// its fixed address. The two routines a strike reaches are replaced by lambdas that append a line
// to one shared log. A strike shows up as the hit line followed by "start 4", while a refused
// strike leaves the log empty. The log is cleared at the top of each case because the fixture
// outlives the loop.
constexpr std::uint32_t striker = 0x80300000;
// The actor record sits 0x180 past the striker, and the expected hit line likewise names the
// watched object's record at watched + 0x180.
constexpr std::uint32_t striker_actor = striker + 0x180;
constexpr std::uint32_t watched = 0x80320000;
constexpr std::uint32_t other = 0x80330000;

class FrameStrike : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), striker);
            log.push_back("start " + std::to_string(vexo::arg_u32(c, 2)));
        });
        fake(game::obj_call_hook_148, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t record = vexo::arg_u32(c, 2);
            std::string s = "hit " + std::to_string(vexo::arg_u32(c, 0)) + " " + std::to_string(vexo::arg_u32(c, 1));
            // Five words of the record passed third are logged, which is why the expected hit line
            // ends with five numbers after the two object arguments.
            for (std::uint32_t k = 0; k < 5; ++k) s += " " + std::to_string(vexo::load_u32(r, record + 4 * k));
            log.push_back(s);
        });
    }
    std::vector<std::string> log;
};

TEST_F(FrameStrike, StrikesTheWatchedTargetOnlyInItsStateWithHitPoints) {
    const std::string strike = "hit " + std::to_string(watched) + " " + std::to_string(watched + 0x180) + " " +
                               std::to_string(striker) + " 1280 " + std::to_string(0x41CCCCCC) + " 128 0";
    struct Case {
        const char* name;
        std::int32_t hit_points;
        std::int8_t state;
        std::uint32_t chosen, target_80, target_88;
        bool strikes;
    };
    // Only hit points, state, chosen object and the two target fields vary. A match in either
    // target field is enough. Hit points must be nonzero, so -1 strikes and 0 does not, and state
    // 13 instead of 14 refuses.
    const Case cases[] = {
        {"watched as reference", 5, 14, watched, watched, 0, true},
        {"watched as aim target", 5, 14, watched, other, watched, true},
        {"another target", 5, 14, watched, other, other, false},
        {"nothing watched", 5, 14, 0, 0, 0, false},
        {"no hit points", 0, 14, watched, watched, watched, false},
        {"negative hit points still strike", -1, 14, watched, watched, 0, true},
        {"another state", 5, 13, watched, watched, watched, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.clear();
        put_u32(striker_actor + 0x04, static_cast<std::uint32_t>(k.hit_points));
        put_u8(striker_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u32(0x80126FF0, k.chosen);
        put_u32(striker_actor + 0x80, k.target_80);
        put_u32(striker_actor + 0x88, k.target_88);
        call_at(0x00296028, {striker, striker_actor, 0x80400000});
        EXPECT_EQ(log, (k.strikes ? std::vector<std::string>{strike, "start 4"} : std::vector<std::string>{}));
    }
    // The address called above must resolve to the translated hook, so the cases exercise that
    // function and nothing else placed there.
    EXPECT_EQ(vexo::lookup_function(0x00296028), game::actor_h_frame_strike);
}

}  // namespace
}  // namespace frame_strike_test
