// The per-frame object updates over the visible list and the emitter tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frame_driver_fixture.hpp"
#include "game/functions.hpp"

namespace {

// Runs game::scene_objects_update and game::scene_emitters_tick on FrameDriverFixture's world;
// put_object and put_list lay out objects and visible lists, while fakes and record_arg log each
// call with where() naming its object.
class SceneUpdatesTest : public scene_test::FrameDriverFixture {};

TEST_F(SceneUpdatesTest, LeadingKindTwoObjectsUpdateFirstThenTheLargeRecordsThenTheRest) {
    const std::uint32_t o0 = put_object(0, 2);
    const std::uint32_t o1 = put_object(1, 2);
    const std::uint32_t o2 = put_object(2, 4);
    const std::uint32_t o3 = put_object(3, 2);
    // Together with its kind, each object's word at +0x114 decides which updates run: obj0 and
    // obj3 get both, obj2 only the sub update, and obj1 neither.
    put_u32(o0 + 0x114, 0x2000);
    put_u32(o1 + 0x114, 0x40002000);
    put_u32(o2 + 0x114, 0x40000000);
    put_u32(o3 + 0x114, 0x2000);
    put_list(0xC50, 0xE50, {o0, o1, o2, o3});
    put_u32(0x801660DC, 1);
    put_f32(0x80104E78, 0.5f);
    auto update = [this](const std::string& name) {
        return [this, name](std::uint8_t*, MipsContext* c) {
            calls.push_back(name + " " + where(vexo::arg_u32(c, 0)));
            // Each object changes the global frame time, and the check below shows the update
            // restores it before the next object.
            put_f32(0x80104E78, 9.0f);  // an object's own frame time
        };
    };
    fake(game::obj_update_sub180, update("sub"));
    fake(game::obj_update_frame, update("frame"));
    // The player driver runs once, where the leading kind-2 objects give way to the kind-4 object,
    // and only while the switch at 0x801660DC is set.
    record_arg(game::player_frame_driver, "players");
    fake(game::snd_state_addr, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(0x80480000)); });
    record_arg(game::snd_list_update, "sounds");
    call(game::scene_objects_update, {world});
    EXPECT_EQ(calls, (std::vector<std::string>{"sub obj0", "frame obj0", "players(0x80164770)", "sub obj2", "sub obj3",
                                               "frame obj3", "sounds(0x80480000)"}));
    EXPECT_EQ(f32_at(0x80104E78), 0.5f) << "each object's frame time is put back";

    calls.clear();
    put_u32(0x801660DC, 0);
    call(game::scene_objects_update, {world});
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "players(0x80164770)"), 0) << "the large-record switch is off";
}

TEST_F(SceneUpdatesTest, TheEmitterAccumulatorTicksEachTimeItPassesZero) {
    put_list(0xB4C, 0xC4C, {0x80480000, 0x80480400});
    std::vector<std::uint32_t> ticks;
    fake(game::obj_model_points, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), ticks.size() % 2 == 0 ? 0x80480000u : 0x80480400u);
        ticks.push_back(vexo::arg_u32(c, 1));
    });
    struct Case {
        float acc, frame_time, after;
        std::uint32_t tick;
    };
    // The accumulator adds the frame time; while it is above zero, 1 is taken off and every
    // emitter gets tick 1, e.g. 2.0 + 0.5 ends at -0.5, and a sum of exactly 0 does not tick.
    const Case cases[] = {{0.0f, 0.0f, 0.0f, 0}, {-0.75f, 1.0f, -0.75f, 1}, {-0.5f, 0.25f, -0.25f, 0}, {2.0f, 0.5f, -0.5f, 1}};
    for (const Case& c : cases) {
        ticks.clear();
        put_f32(world + 0x1CD08, c.acc);
        put_f32(0x80104E78, c.frame_time);
        call(game::scene_emitters_tick, {world});
        EXPECT_EQ(f32_at(world + 0x1CD08), c.after) << c.acc << " + " << c.frame_time;
        EXPECT_EQ(ticks, (std::vector<std::uint32_t>{c.tick, c.tick})) << c.acc << " + " << c.frame_time;
    }
}

}  // namespace
