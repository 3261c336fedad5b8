// The timed notice: buttons swallowed and sounds off early in its first showing only, the
// countdown that closes it, and the fixed picture.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/timed_notice_records.hpp"
#include "vexo/native_args.hpp"

namespace timed_notice_screen_test {
namespace {

namespace ob = game::uiobj;
namespace tn = game::timed_notice;

constexpr std::uint32_t notice_handler = 0x00435D10;
constexpr std::uint32_t sounds_on_age = 0x800F72C0;
constexpr std::uint32_t swallow_until_age = 0x800F7340;
constexpr std::uint32_t countdown = 0x800F733C;

class TimedNoticeTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        for (MipsFunction f :
             {game::ui_handler_common_a, game::ui_handler_common_b, game::ui_handler_common_c, game::ui_run_deferred})
            fake(f, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        fake(game::ui_default_handler, [this](std::uint8_t*, MipsContext* c) {
            handled = vexo::arg_u32(c, 1);
            sound = vexo::arg_u32(c, 2);
            vexo::return_s32(c, static_cast<std::int32_t>(handled));
        });
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) {
            closes.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 0);
        });
        put_f64(sounds_on_age, 1.0);
        put_f64(swallow_until_age, 0.5);
        put_f32(countdown, 4.0f);
        put_u32(tn::ui_notice_seen, 0);
        notice = make(1);
    }
    void at_age(float age, std::uint32_t msg) {
        put_f32(notice + ob::age, age);
        call_at(notice_handler, {notice, msg, 0, 0});
    }
    std::uint32_t notice = 0, handled = 9, sound = 9;
    std::vector<std::uint32_t> closes;
};

TEST_F(TimedNoticeTest, TheFirstShowingSwallowsEarlyButtonsAndStaysSilent) {
    at_age(0.0f, 2);
    EXPECT_EQ(f32_at(notice + ob::timer), 4.0f);
    const struct {
        float age;
        std::uint32_t msg, handled, sound;
    } cases[] = {{0.2f, 17, 1, 0}, {0.5f, 18, 1, 0}, {0.75f, 19, 0, 0}, {0.75f, 5, 0, 0}, {1.5f, 18, 0, 1}};
    for (const auto& c : cases) {
        at_age(c.age, c.msg);
        EXPECT_EQ(handled, c.handled) << c.age << " " << c.msg;
        EXPECT_EQ(sound, c.sound) << c.age << " " << c.msg;
    }
    at_age(2.0f, 12);
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{notice}));
    at_age(2.1f, 3);
    EXPECT_EQ(handled, 1u);
    EXPECT_EQ(u32_at(tn::ui_notice_seen), 1u);
    at_age(2.2f, 30);
    EXPECT_NE(u32_at(notice + ob::tree_flags) & ob::tree_marked, 0u);
}

TEST_F(TimedNoticeTest, LaterShowingsTakeButtonsAtOnceWithSound) {
    put_u32(tn::ui_notice_seen, 1);
    for (const std::uint32_t msg : {17u, 18u, 19u}) {
        at_age(0.0f, msg);
        EXPECT_EQ(handled, 0u) << msg;
        EXPECT_EQ(sound, 1u) << msg;
    }
}

TEST_F(TimedNoticeTest, ThePictureItemShowsTheFixedImage) {
    const std::uint32_t picture = make(2);
    call(game::scr_fixed_image_handler, {picture, 5});
    EXPECT_EQ(u32_at(picture + ob::text2), 0u);
    call(game::scr_fixed_image_handler, {picture, 2});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(picture + ob::text2), 0x0040F4C0u);
}

}  // namespace
}  // namespace timed_notice_screen_test
