#pragma once
// The routines a front-end flow programs, replaced at their game addresses by recorders: a
// step logs itself and hands over at once, a screen opener logs itself and waits, as its
// screen would, until the test closes the screen with `close_screen`.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace flow_fixture {

class FlowTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t deferred = 0x80125CD0;
    static constexpr std::uint32_t deferred_count = 0x80125D48;
    static constexpr std::uint32_t call_list = 0x80125DCC;
    static constexpr std::uint32_t call_list_count = 0x80125E1C;

    void steps(std::initializer_list<std::uint32_t> addresses) {
        for (std::uint32_t a : addresses)
            fake_at(a, [this, a](std::uint8_t* rdram, MipsContext* c) {
                log.push_back(a);
                game::ui_run_deferred(rdram, c);
            });
    }
    void openers(std::initializer_list<std::uint32_t> addresses) {
        for (std::uint32_t a : addresses) fake_at(a, [this, a](std::uint8_t*, MipsContext*) { log.push_back(a); });
    }
    // A service the flow calls, logged under the given tag.
    void service(MipsFunction f, std::uint32_t tag) {
        fake(f, [this, tag](std::uint8_t*, MipsContext*) { log.push_back(tag); });
    }
    void quiet(std::initializer_list<MipsFunction> functions) {
        for (MipsFunction f : functions) fake(f, [](std::uint8_t*, MipsContext*) {});
    }

    // The open screen is done and continues the flow.
    void close_screen() { call(game::ui_run_deferred); }
    void step_back() { call(game::ui_run_deferred_back); }

    std::vector<std::uint32_t> stack() {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < u32_at(deferred_count); ++i) out.push_back(u32_at(deferred + 4 * i));
        return out;
    }
    std::vector<std::uint32_t> list() {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < u32_at(call_list_count); ++i) out.push_back(u32_at(call_list + 4 * i));
        return out;
    }
    std::vector<std::uint32_t> take_log() {
        std::vector<std::uint32_t> out;
        out.swap(log);
        return out;
    }

    std::vector<std::uint32_t> log;
};

}  // namespace flow_fixture
