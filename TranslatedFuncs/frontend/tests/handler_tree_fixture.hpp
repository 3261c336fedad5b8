#pragma once
// Front-end objects laid out by hand in RDRAM for the tests of message delivery and the
// default handler: records linked into a tree, handlers at game addresses that log what they
// receive and answer as a test tells them.

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace handler_tree_fixture {

// Offsets of the object record that these tests set up by hand.
namespace field {
inline constexpr std::uint32_t id = 0x00;
inline constexpr std::uint32_t state = 0x04;
inline constexpr std::uint32_t timer = 0x0C;
inline constexpr std::uint32_t style = 0x10;
inline constexpr std::uint32_t handler = 0x14;
inline constexpr std::uint32_t handler2 = 0x18;
inline constexpr std::uint32_t routine = 0x1C;
inline constexpr std::uint32_t routine_arg = 0x20;
inline constexpr std::uint32_t nav_step = 0x24;
inline constexpr std::uint32_t rel_x = 0x28;
inline constexpr std::uint32_t rel_y = 0x2C;
inline constexpr std::uint32_t rel_w = 0x30;
inline constexpr std::uint32_t rel_h = 0x34;
inline constexpr std::uint32_t forward = 0xA0;
inline constexpr std::uint32_t x = 0xB0;
inline constexpr std::uint32_t y = 0xB4;
inline constexpr std::uint32_t w = 0xB8;
inline constexpr std::uint32_t h = 0xBC;
inline constexpr std::uint32_t eff_opacity = 0xC0;
inline constexpr std::uint32_t eff_brightness = 0xD8;
inline constexpr std::uint32_t focus = 0xE0;
inline constexpr std::uint32_t next = 0xE4;
inline constexpr std::uint32_t prev = 0xE8;
inline constexpr std::uint32_t parent = 0xEC;
inline constexpr std::uint32_t tree_flags = 0xF0;
inline constexpr std::uint32_t first_child = 0xF4;
inline constexpr std::uint32_t last_child = 0xF8;
inline constexpr std::uint32_t child_count = 0x104;
}  // namespace field

inline constexpr std::uint32_t alive = 0x80000000;
inline constexpr std::uint32_t visible = 0x40000000;
inline constexpr std::uint32_t input_blocked = 0x20000000;
inline constexpr std::uint32_t live = alive | visible;
inline constexpr std::uint32_t activated = 0x20000000;

// A message as a handler received it.
struct Seen {
    std::uint32_t obj;
    std::uint32_t msg;
    std::uint32_t param;
    std::uint32_t extra;
    bool operator==(const Seen&) const = default;
};

class HandlerTreeTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t records = 0x80400000;
    static constexpr std::uint32_t record_stride = 0x110;
    // Game addresses of the logging handlers: first handlers, second handlers.
    static constexpr std::uint32_t first_handler = 0x00510000;
    static constexpr std::uint32_t second_handler = 0x00510100;

    void SetUp() override {
        testkit::GameTest::SetUp();
        fake_at(first_handler, [this](std::uint8_t*, MipsContext* c) { handle(c, 1); });
        fake_at(second_handler, [this](std::uint8_t*, MipsContext* c) { handle(c, 2); });
    }

    // A live record appended to `parent`'s children (a root when parent is 0).
    std::uint32_t make(std::uint32_t parent = 0, std::uint32_t state = live, std::uint32_t style = 0) {
        const std::uint32_t obj = records + record_stride * made_++;
        put_u32(obj + field::state, state);
        put_u32(obj + field::style, style);
        put_u32(obj + 0xFC, field::prev);
        put_u32(obj + 0x100, field::next);
        if (parent != 0) {
            const std::uint32_t last = u32_at(parent + field::last_child);
            put_u32(obj + field::parent, parent);
            put_u32(obj + field::prev, last);
            if (last != 0)
                put_u32(last + field::next, obj);
            else
                put_u32(parent + field::first_child, obj);
            put_u32(parent + field::last_child, obj);
            put_u32(parent + field::child_count, u32_at(parent + field::child_count) + 1);
        }
        return obj;
    }

    // Gives obj the logging first (and, with `both`, second) handler.
    void log_messages(std::uint32_t obj, bool both = false) {
        put_u32(obj + field::handler, first_handler);
        if (both) put_u32(obj + field::handler2, second_handler);
    }

    // What the logging handler `which` (1 or 2) answers for obj and msg; 0 unless set.
    void answer(std::uint32_t obj, std::uint32_t msg, std::uint32_t value, int which = 1) {
        answers_[{obj, msg, which}] = value;
    }

    std::uint32_t send(std::uint32_t obj, std::uint32_t msg, std::uint32_t param = 0, std::uint32_t extra = 0);

    std::vector<Seen> seen;     // every message the logging handlers received, in order
    std::vector<int> stages;    // which handler (1, 2) received each of them
    std::function<void(std::uint32_t obj, std::uint32_t msg)> on_message;  // runs inside a handler

private:
    void handle(MipsContext* c, int which) {
        const Seen s{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
        seen.push_back(s);
        stages.push_back(which);
        if (on_message) on_message(s.obj, s.msg);
        const auto it = answers_.find({s.obj, s.msg, which});
        vexo::return_s32(c, it == answers_.end() ? 0 : static_cast<std::int32_t>(it->second));
    }

    std::uint32_t made_ = 0;
    std::map<std::tuple<std::uint32_t, std::uint32_t, int>, std::uint32_t> answers_;
};

}  // namespace handler_tree_fixture
