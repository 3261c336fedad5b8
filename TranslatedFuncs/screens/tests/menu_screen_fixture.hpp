/*
 * Sets up menu-screen tests on ObjectTreeTest, keeping real UI objects but swapping the routines a
 * handler calls for fakes that only record. Sounds are counted, deferred calls are logged, and
 * continuation calls are logged as 'F' for forward or 'B' for back. The closing routine, the
 * default handler and message sending are logged the same way, so a test runs a handler through
 * handle() and then inspects these vectors and counters. The helpers put_text and text_at move
 * NUL-terminated strings in and out of emulated memory, and backwards() reads a screen's close
 * flags.
 */
#pragma once
// Fixture for the menu screens' tests: real objects, messages written down rather than
// delivered, and fakes that write down the sounds, the deferred calls, the common screen
// routines and the default handling every root handler ends with.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/menu_screen_records.hpp"
#include "vexo/native_args.hpp"

namespace menu_screen_fixture {

// Reinterprets a float's bits as a word, so float values can be passed as word arguments or
// compared with stored words.
inline std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class MenuScreenTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        fake(game::ui_play_sound_516, [this](std::uint8_t*, MipsContext*) { ++change_sounds; });
        fake(game::ui_play_sound_504, [this](std::uint8_t*, MipsContext*) { ++cursor_sounds; });
        fake(game::ui_defer_call, [this](std::uint8_t*, MipsContext* c) { deferred.push_back(vexo::arg_u32(c, 0)); });
        // Offsetting by drop_marker keeps ui_defer_and_drop calls distinguishable from
        // ui_defer_call calls in the same deferred vector.
        fake(game::ui_defer_and_drop,
             [this](std::uint8_t*, MipsContext* c) { deferred.push_back(drop_marker + vexo::arg_u32(c, 0)); });
        fake(game::ui_run_deferred, [this](std::uint8_t*, MipsContext*) { continued.push_back('F'); });
        // A nonzero first argument is logged as 'F', and zero as 'B', so continued shows which
        // direction a close chose.
        fake(game::ui_run_deferred_or_back,
             [this](std::uint8_t*, MipsContext* c) { continued.push_back(vexo::arg_u32(c, 0) != 0 ? 'F' : 'B'); });
        // Both return 0 and record nothing, so handlers that end in them just see a zero result.
        for (MipsFunction f : {game::ui_handler_common_a, game::ui_handler_common_c})
            fake(f, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        fake(game::ui_handler_common_b, [this](std::uint8_t*, MipsContext* c) {
            // The third argument is kept; the mode-select tests expect 1 for a forward close and 0
            // for a backward one.
            closing_forward.push_back(vexo::arg_u32(c, 2));
            vexo::return_s32(c, 0);
        });
        fake(game::ui_default_handler, [this](std::uint8_t*, MipsContext* c) {
            default_handled.push_back(vexo::arg_u32(c, 1));
            // Returning the message number itself lets a test tell from v0 that a message fell
            // through to default handling.
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        // The message is not delivered; only the target object is recorded in closes, and 0 is
        // returned.
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) {
            closes.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 0);
        });
    }

    // Passes object, message and two extra arguments in the first four argument slots, and returns
    // v0 read after the call.
    std::uint32_t handle(MipsFunction f, std::uint32_t obj, std::uint32_t msg, std::uint32_t a2 = 0,
                         std::uint32_t a3 = 0) {
        call(f, {obj, msg, a2, a3});
        return v0();
    }
    void put_text(std::uint32_t addr, const std::string& s) {
        // Runs one step past the last character to write the terminating NUL; a string holding an
        // embedded NUL reads back cut short.
        for (std::uint32_t i = 0; i <= s.size(); ++i)
            put_u8(addr + i, i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }
    std::string text_at(std::uint32_t addr) {
        std::string s;
        // Stops at a null address, at a NUL byte, or after 200 characters, so an unterminated
        // buffer still gives a bounded result.
        for (; addr != 0 && u8_at(addr) != 0 && s.size() < 200; ++addr) s += static_cast<char>(u8_at(addr));
        return s;
    }
    bool backwards(std::uint32_t screen) {
        // True when the left_backwards bit is set in the screen's close_flags word.
        return (u32_at(screen + game::menu_screen::close_flags) & game::menu_screen::left_backwards) != 0;
    }

    // ui_defer_and_drop(n) is written down as drop_marker + n among the deferred calls.
    static constexpr std::uint32_t drop_marker = 0xD0D00000;
    int change_sounds = 0, cursor_sounds = 0;
    std::vector<std::uint32_t> deferred, closes, closing_forward, default_handled;
    std::vector<char> continued;
};

}  // namespace menu_screen_fixture
