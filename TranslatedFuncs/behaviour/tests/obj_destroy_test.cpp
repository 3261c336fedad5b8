// Ending an object: the order of its steps, the effect element kept at its offset while the
// end state moves the object, and an object that carries no element.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../world/object_records.hpp"
#include "fx_element_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Runs the object-ending routine against faked callees and checks the order of its calls and what
// it leaves in memory. SetUp wraps each callee with log_call, so every fake first appends its name
// to calls and then runs its own body. Those bodies capture arguments or memory at the moment of
// the call, and the state fake also moves the object. The two tests then compare the recorded
// names, the captured values and the final words: one object carries an element and flag 0x80000,
// the other has neither.
constexpr std::uint32_t destroy_object = 0x80300000;
constexpr std::uint32_t destroy_sub = 0x80310000;
constexpr std::uint32_t destroy_element = 0x80320000;
constexpr std::uint32_t destroy_holder = 0x80330000;

class ObjDestroyTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(destroy_object + game::object::type_record, destroy_sub);
        // The two type-record words reach the trigger call as its fourth argument and its first
        // stack argument, after a 4 in the third.
        put_u32(destroy_sub + 0x24, 0x1234);
        put_u32(destroy_sub + 0x28, 0x5678);
        put_position(destroy_object + game::object::position, 10.0f, 20.0f, 30.0f);
        log_call(game::fx_element_owner, "owner", [](std::uint8_t*, MipsContext* c) {
            // This holder must come back as the release call's argument, which links the owner
            // lookup to the release.
            vexo::return_s32(c, static_cast<std::int32_t>(destroy_holder));
        });
        // The end state moves the object.
        log_call(game::obj_start_entry_by_id, "state", [this](std::uint8_t*, MipsContext* c) {
            args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
            // Shows that 0x10000 is already set when the end state starts: 0x82100 reads as
            // 0x92100 here.
            flags_at_state = u32_at(destroy_object + game::object::flags);
            put_position(destroy_object + game::object::position, 110.0f, 25.0f, -70.0f);
        });
        log_call(game::player_release_link, "release", [this](std::uint8_t*, MipsContext* c) { held = vexo::arg_u32(c, 0); });
        log_call(game::fx_element_end, "end", [this](std::uint8_t*, MipsContext*) {
            // Read when the element ends; the field starts at 0xFFFFFFFF, so a call that never
            // happens cannot pass for a cleared word.
            word_at_end = u32_at(destroy_object + game::object::carried_element);
        });
        log_call(game::fx_element_detach, "detach", [](std::uint8_t*, MipsContext*) {});
        log_call(game::objlink_spawn, "links", [](std::uint8_t*, MipsContext*) {});
        log_call(game::obj_flag_trigger, "trigger", [this](std::uint8_t* r, MipsContext* c) {
            trigger = {vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0)};
        });
        log_call(game::obj_release_slot_10c, "slot", [](std::uint8_t*, MipsContext*) {});
        log_call(game::obj_free, "free", [](std::uint8_t*, MipsContext*) {});
    }
    void put_position(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }
    void log_call(MipsFunction f, const char* name, testkit::Fake body) {
        fake(f, [this, name, body](std::uint8_t* r, MipsContext* c) {
            calls.emplace_back(name);
            body(r, c);
        });
    }
    std::vector<std::string> calls;
    std::vector<std::uint32_t> args, trigger;
    std::uint32_t held = 0, flags_at_state = 0, word_at_end = 0xFFFFFFFF;
};

TEST_F(ObjDestroyTest, ElementKeepsItsOffsetWhileTheEndStateMovesTheObject) {
    put_u32(destroy_object + game::object::carried_element, destroy_element);
    put_u32(destroy_object + game::object::word_320, 0x99);
    // The element sits (+2,+4,-4) from the object at (10,20,30). After the state fake moves the
    // object to (110,25,-70), the same offset gives (112,29,-74) in the element's words at +8, +12
    // and +16.
    put_position(destroy_element + game::effect::element::position, 12.0f, 24.0f, 26.0f);
    put_u32(destroy_object + game::object::flags, 0x82100);
    call(game::obj_destroy, {destroy_object});

    EXPECT_EQ(calls, (std::vector<std::string>{"owner", "state", "release", "end", "detach", "links", "trigger", "slot", "free"}));
    EXPECT_EQ(args, (std::vector<std::uint32_t>{destroy_object, destroy_object + 0x180, 10}));
    EXPECT_EQ(flags_at_state, 0x92100u);
    EXPECT_EQ(held, destroy_holder);
    EXPECT_EQ(f32_at(destroy_element + 8), 112.0f);
    EXPECT_EQ(f32_at(destroy_element + 12), 29.0f);
    EXPECT_EQ(f32_at(destroy_element + 16), -74.0f);
    EXPECT_EQ(word_at_end, 0u) << "the word is cleared before the element ends";
    EXPECT_EQ(u32_at(destroy_object + game::object::carried_element), 0u);
    EXPECT_EQ(u32_at(destroy_object + game::object::word_320), 0u);
    EXPECT_EQ(trigger, (std::vector<std::uint32_t>{4, 0x1234, 0x5678}));
    // 0x90000 is 0x92100 with bits 0x2100 cleared.
    EXPECT_EQ(u32_at(destroy_object + game::object::flags), 0x90000u);
}

TEST_F(ObjDestroyTest, ObjectWithoutElementRunsOnlyTheObjectSteps) {
    put_u32(destroy_object + game::object::word_320, 0x99);
    // Without a carried element there is no owner, release, end or detach call, and word_320 is
    // left alone. The flags still gain 0x10000 and lose 0x2100.
    put_u32(destroy_object + game::object::flags, 0x2100);
    call(game::obj_destroy, {destroy_object});
    EXPECT_EQ(calls, (std::vector<std::string>{"state", "links", "trigger", "slot"})) << "not freed without flag 0x80000";
    EXPECT_EQ(u32_at(destroy_object + game::object::word_320), 0x99u);
    EXPECT_EQ(u32_at(destroy_object + game::object::flags), 0x10000u);
}

}  // namespace
}  // namespace behaviour_test
