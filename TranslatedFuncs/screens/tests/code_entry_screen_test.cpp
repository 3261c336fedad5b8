// The code entry screen: its record (a heap without room stops with the heap message), symbols
// sent flying to their slots, the check after the sixth or on request, taking symbols back, the
// countdown that closes the screen after the check, and the slots' motion and drawing.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "code_entry_fixture.hpp"
#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/code_entry_records.hpp"
#include "vexo/native_args.hpp"

namespace code_entry_screen_test {
namespace {

using code_entry_fixture::CodeEntryTest;
using object_tree_fixture::Message;
namespace ce = game::code_entry;
namespace ob = game::uiobj;

// Factor applied to the root's bounds to find where a slot returns when no symbol has focus.
constexpr std::uint32_t centre_factor = 0x800F62FC;
// Trail point i is drawn with (i + 1) times this scale times the slot's effective opacity.
constexpr std::uint32_t trail_scale = 0x800F62F8;
constexpr std::uint32_t text_nothing_entered = 0x00411314;
constexpr std::uint32_t text_symbols_entered = 0x00411360;

TEST_F(CodeEntryTest, ARecordTheHeapCannotHoldStopsWithTheHeapMessage) {
    heap_full = true;
    const std::uint32_t screen = make(40);
    // EXPECT_EXIT runs the call in a child process, so exit code 1 ends only that process.
    EXPECT_EXIT(call_at(root_handler, {screen, 1, 0, 0}), testing::ExitedWithCode(1), "heap is exhausted");
}

TEST_F(CodeEntryTest, SixConfirmedSymbolsFlyToTheirSlotsAndTriggerTheCheck) {
    build();
    ASSERT_NE(record, 0u);
    // Seven appears twice: the same symbol may fill two slots.
    const std::uint32_t entered[] = {3, 18, 1, 7, 7, 12};
    for (std::uint32_t k = 0; k < 6; ++k) {
        messages.clear();
        focus_symbol(entered[k]);
        send(18);
        const std::uint32_t leaf = find(entered[k] + ce::symbol_id_offset);
        const std::uint32_t slot = find(ce::first_slot_id + k);
        const std::uint32_t mark = find(ce::first_mark_id + k);
        // Slot k gets addresses, not values: 202 names the symbol's x and y fields as the start
        // and 201 names mark k's as the end. The sixth entry also sends 200, the check, to the
        // root.
        std::vector<Message> expected{{slot, 202, leaf + ob::x, leaf + ob::y}, {slot, 201, mark + ob::x, mark + ob::y}};
        if (k == 5) expected.push_back({root, 200, 0, 0});
        EXPECT_EQ(messages, expected) << k;
    }
    EXPECT_EQ(count(), 6);
    for (std::uint32_t k = 0; k < 6; ++k) EXPECT_EQ(symbol(k), static_cast<std::int32_t>(entered[k]));
}

TEST_F(CodeEntryTest, TheCheckSoundsItsVerdictAndLeavesTheCountdownToCloseTheScreen) {
    // One pass with granted bits and one without; each pass ends with message 4 giving the record
    // back, so the next build starts fresh.
    for (const std::uint32_t bits : {0x410u, 0u}) {
        build();
        focus_symbol(5);
        send(18);
        send(17);
        EXPECT_EQ(messages.back(), (Message{root, 200, 0, 0})) << "17 checks at once";
        granted = bits;
        send(200);
        // Only one symbol was entered, so the five unused words reach the check as 0.
        EXPECT_EQ(checked, (std::vector<std::uint32_t>{5, 0, 0, 0, 0, 0}));
        EXPECT_EQ(u32_at(ce::ui_code_unlocked), bits);
        EXPECT_EQ(u32_at(record + ce::done), 1u);
        EXPECT_EQ(u32_at(root + ob::focus), 0u);
        EXPECT_EQ(f32_at(ce::ui_code_result_time), 2.5f);
        EXPECT_EQ(f32_at(root + ob::timer), 2.5f);
        EXPECT_NE(u32_at(root + ob::state) & ob::state_input_blocked, 0u);
        EXPECT_EQ(sounds.back(), bits != 0 ? 11050u : 11052u);
        // After the check, message 8 no longer zeroes the timer, and nothing closes until message
        // 12.
        send(8);
        EXPECT_EQ(f32_at(root + ob::timer), 2.5f) << "buttons no longer hold the countdown";
        EXPECT_TRUE(closes.empty());
        send(12);
        EXPECT_EQ(closes.back(), root);
        closes.clear();
        send(4);
    }
}

TEST_F(CodeEntryTest, ButtonsHoldTheCountdownBeforeTheCheck) {
    build();
    put_f32(root + ob::timer, 1.0f);
    send(9);
    EXPECT_EQ(f32_at(root + ob::timer), 0.0f);
}

TEST_F(CodeEntryTest, BackTakesTheLastSymbolHomeOrClosesWhenNoneIsEntered) {
    // The target lies on the handler's frame only while the message is delivered.
    struct Target {
        std::uint32_t slot;
        float x, y;
    };
    std::vector<Target> targets;
    on_message = [&](const Message& m) {
        if (m.msg == 201) targets.push_back({m.obj, f32_at(m.param), f32_at(m.extra)});
    };
    build();
    // With nothing entered, message 19 closes the screen instead of taking a symbol back.
    send(19);
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{root}));
    closes.clear();
    put_f32(root + ob::x, 10.0f);
    put_f32(root + ob::y, 20.0f);
    put_f32(root + ob::w, 300.0f);
    put_f32(root + ob::h, 200.0f);
    // With factor 0.5, x 10, y 20, w 300 and h 200, the return point is (10 + 300) * 0.5 = 155 and
    // (200 + 20) * 0.5 = 110.
    put_f32(centre_factor, 0.5f);
    focus_symbol(4);
    send(18);
    focus_symbol(9);
    send(18);
    // With no focus, only the last slot goes back: its word clears to 0 and the first entry stays.
    put_u32(root + ob::focus, 0);
    targets.clear();
    send(19);
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(symbol(1), 0);
    EXPECT_EQ(symbol(0), 4);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].slot, find(ce::first_slot_id + 1));
    EXPECT_EQ(targets[0].x, (10.0f + 300.0f) * 0.5f);
    EXPECT_EQ(targets[0].y, (200.0f + 20.0f) * 0.5f);
    // With a focused symbol the slot goes back to it.
    focus_symbol(11);
    targets.clear();
    send(19);
    EXPECT_EQ(count(), 0);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].slot, find(ce::first_slot_id));
    // The point is focused symbol 11's place (id 15), not that of symbol 4, which had filled the
    // slot.
    EXPECT_EQ(targets[0].x, f32_at(find(15) + ob::x));
    EXPECT_EQ(targets[0].y, f32_at(find(15) + ob::y));
}

TEST_F(CodeEntryTest, AFocusRegainedAfterSixSymbolsEntersNoSeventh) {
    build();
    for (std::uint32_t k = 0; k < 6; ++k) {
        focus_symbol(k + 1);
        send(18);
    }
    // Symbols 1 to 6 filled every slot, so a further message 18 changes neither the count nor the
    // sixth symbol and sends nothing.
    focus_symbol(17);
    messages.clear();
    send(18);
    EXPECT_EQ(count(), 6);
    EXPECT_EQ(symbol(5), 6);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CodeEntryTest, TheTextRequestFollowsTheEntryUntilTheCheck) {
    build();
    // A four-byte block that message 24 writes a text pointer into.
    const std::uint32_t answer = take(4);
    send(24, answer);
    EXPECT_EQ(u32_at(answer), text_nothing_entered);
    focus_symbol(2);
    send(18);
    send(24, answer);
    EXPECT_EQ(u32_at(answer), text_symbols_entered);
    // After the check, message 24 writes nothing, so the zeroed answer stays 0.
    send(200);
    put_u32(answer, 0);
    send(24, answer);
    EXPECT_EQ(u32_at(answer), 0u);
    send(4);
    EXPECT_EQ(u32_at(ce::ui_code_entry), 0u);
    EXPECT_EQ(live_blocks.count(record), 0u) << "the record is given back";
}

// The slots get the root's messages through the real dispatch, while the points they name still
// lie on the root handler's frame.
class CodeSlotTest : public CodeEntryTest {
protected:
    // Set in the constructor so it already holds when the fixtures' SetUp runs.
    CodeSlotTest() { real_delivery = true; }

    void SetUp() override {
        CodeEntryTest::SetUp();
        build();
        // Records x, y and effective opacity for each handler call with message 7, read at the
        // moment of the call.
        fake(game::obj_call_handler, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t obj = vexo::arg_u32(c, 0);
            if (vexo::arg_u32(c, 1) == 7)
                drawn.push_back({f32_at(obj + ob::x), f32_at(obj + ob::y), f32_at(obj + ob::eff_opacity)});
            vexo::return_s32(c, 0);
        });
        slot = find(ce::first_slot_id);
        put_f32(slot + ob::eff_opacity, 0.8f);
        put_f32(trail_scale, 0.25f);
        put_f32(dt, 0.1f);
    }
    std::uint32_t handle(std::uint32_t msg, std::uint32_t a2 = 0, std::uint32_t a3 = 0) {
        call_at(slot_handler, {slot, msg, a2, a3});
        return v0();
    }
    void tick(float seconds) {
        put_f32(dt, seconds);
        handle(5, dt);
    }
    struct Drawn {
        float x, y, scale;
        bool operator==(const Drawn&) const = default;
    };
    // Same scratch address as the panel tests; tick passes its address with message 5.
    static constexpr std::uint32_t dt = 0x80400010;
    std::uint32_t slot = 0;
    std::vector<Drawn> drawn;
};

TEST_F(CodeSlotTest, AConfirmedSymbolFliesFromItsPlaceToTheMarkWithATrail) {
    focus_symbol(6);
    send(18);
    const std::uint32_t symbol_obj = find(10);
    // A zero tick starts the flight without moving it.
    tick(0.0f);
    // Still at its start point: drawn once, without a trail.
    EXPECT_EQ(handle(7), 1u);
    EXPECT_EQ(drawn, (std::vector<Drawn>{{f32_at(symbol_obj + ob::x), f32_at(symbol_obj + ob::y), 0.8f}}));
    EXPECT_EQ(u16_at(slot + ob::image), 1006u);
    EXPECT_EQ(f32_at(slot + ob::image_frame), 2.0f);
    // Symbol 6 gives the slot image 1006, frame 6 % 4 = 2 and blue 3 * 6 = 18.
    EXPECT_EQ(u8_at(slot + ob::colour + 2), 18u);
    tick(0.1f);
    drawn.clear();
    handle(7);
    ASSERT_EQ(drawn.size(), 5u) << "four trail points at the start, then the symbol where it is";
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i].x, f32_at(symbol_obj + ob::x)) << i;
        // With trail scale 0.25 and opacity 0.8, the four points are drawn at 0.2, 0.4, 0.6 and
        // 0.8.
        EXPECT_FLOAT_EQ(drawn[i].scale, static_cast<float>(i + 1) * 0.8f * 0.25f) << i;
    }
    EXPECT_NE(drawn[4].x, f32_at(symbol_obj + ob::x));
    EXPECT_EQ(drawn[4].scale, 0.8f);
    const std::uint32_t mark = find(ce::first_mark_id);
    // Twenty more 0.1 s ticks are enough for the flight to arrive.
    for (int n = 0; n < 20; ++n) tick(0.1f);
    drawn.clear();
    handle(7);
    EXPECT_EQ(drawn.back(), (Drawn{f32_at(mark + ob::x), f32_at(mark + ob::y), 0.8f})) << "arrived at the mark";
}

TEST_F(CodeSlotTest, ASlotTakenBackShowsItsSymbolUntilItArrives) {
    focus_symbol(3);
    send(18);
    for (int n = 0; n < 20; ++n) tick(0.1f);
    handle(7);
    put_u32(root + ob::focus, 0);
    // With no focus, the slot heads back to the centre point and its symbol word clears at once.
    send(19);
    EXPECT_EQ(u32_at(record + ce::symbols), 0u);
    tick(0.1f);
    drawn.clear();
    EXPECT_EQ(handle(7), 1u);
    EXPECT_FALSE(drawn.empty()) << "the symbol leaving is still shown";
    // While leaving, the slot keeps symbol 3's image 1003; once it arrives, the image drops to 0.
    EXPECT_EQ(u16_at(slot + ob::image), 1003u);
    for (int n = 0; n < 20; ++n) tick(0.1f);
    drawn.clear();
    EXPECT_EQ(handle(7), 1u);
    EXPECT_TRUE(drawn.empty()) << "arrived, the empty slot shows nothing";
    EXPECT_EQ(u16_at(slot + ob::image), 0u);
}

TEST_F(CodeSlotTest, OnlyTheMotionAndDrawingTakeTheSlotsLocalData) {
    const std::uint32_t fresh = attach(root, make(ce::first_slot_id + 5));
    const std::size_t blocks = live_blocks.size();
    // Creation, build, close, refresh and entry messages allocate nothing; the first message 5
    // allocates one block.
    for (const std::uint32_t msg : {1u, 2u, 4u, 6u, 18u}) call_at(slot_handler, {fresh, msg, 0, 0});
    EXPECT_EQ(live_blocks.size(), blocks);
    put_f32(dt, 0.1f);
    call_at(slot_handler, {fresh, 5, dt, 0});
    EXPECT_EQ(live_blocks.size(), blocks + 1);
}

}  // namespace
}  // namespace code_entry_screen_test
