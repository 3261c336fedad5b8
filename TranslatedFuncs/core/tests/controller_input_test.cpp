// Controller reads: the SI phase cycle under the input lock, pad processing, events,
// latching, pak scans and the port queries.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controller_fixture.hpp"

namespace controller_test {
namespace {

using Log = std::vector<std::string>;

// Bit of the A button in a record's buttons word; input_pressed_a reports it and
// input_pressed_confirm accepts it, as the latch test checks.
constexpr std::uint32_t button_a = 0x8000;
// Address of port 0's record; every field offset such as c::buttons or c::stick_x is added to it.
constexpr std::uint32_t rec0 = c::record_of(0);

// Wraps the game calls the tests repeat on port 0, so each test reads as a sequence of pad reads,
// latches and retraces.
class ControllerInputTest : public ControllerTest {
protected:
    // One read of port 0 with the given buttons and a centred stick.
    void read_port0(std::uint16_t buttons, std::int8_t x = 0, std::int8_t y = 0) {
        // Arguments go in the order record, stick x, stick y, buttons; one call is one pad read,
        // which updates the record's buttons, stick and event words.
        call(game::input_pad_process, {rec0, x, y, buttons});
    }
    // Copies the events gathered since the last latch into the latched words and clears them, so
    // tests latch before and after the reads they check.
    void latch0() { call(game::input_latch, {rec0}); }
    // One retrace step of the SI cycle; the log shows it runs between "take lock" and "give lock".
    void retrace() { call(game::input_start_read); }
};

TEST_F(ControllerInputTest, StickIsDeadZonedClampedAndSetsDirectionBits) {
    struct Case {
        std::int8_t x, y;
        std::int8_t stick_x, stick_y;
        std::uint32_t bits;
    };
    // Each row traces a raw stick value to the stored one: a magnitude of 3 or less reads 0,
    // larger ones lose 3 (4 gives 1, -30 gives -27), a direction bit first appears at a raw
    // magnitude of 31 (stored 28), and past the bounds the fixture's limit values are stored
    // instead.
    const Case cases[] = {
        {3, -3, 0, 0, 0},
        {4, -4, 1, -1, 0},
        {-30, 30, -27, 27, 0},
        {-31, 31, -28, 28, c::stick_x_low | c::stick_y_high},
        {31, -31, 28, -28, c::stick_x_high | c::stick_y_low},
        {83, -83, static_cast<std::int8_t>(special_x), static_cast<std::int8_t>(lower_y),
         c::stick_x_high | c::stick_y_low},  // 80 is the special value; -80 is below the bound
        {-100, 100, static_cast<std::int8_t>(lower_x), static_cast<std::int8_t>(upper_y),
         c::stick_x_low | c::stick_y_high},
        {-128, 127, static_cast<std::int8_t>(lower_x), static_cast<std::int8_t>(upper_y),
         c::stick_x_low | c::stick_y_high},
    };
    // Without connecting, the pad read is ignored, as the next test shows.
    connect(0);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "x " << int{k.x} << " y " << int{k.y});
        // The buttons 0x0010 pass through unchanged, so the check below expects them plus only the
        // direction bits of the row.
        read_port0(0x0010, k.x, k.y);
        EXPECT_EQ(static_cast<std::int8_t>(u8_at(rec0 + c::stick_x)), k.stick_x);
        EXPECT_EQ(static_cast<std::int8_t>(u8_at(rec0 + c::stick_y)), k.stick_y);
        EXPECT_EQ(u32_at(rec0 + c::buttons), 0x0010u | k.bits);
    }
}

// The fixture starts with every port disconnected, so the read writes neither buttons nor stick
// even with a large deflection.
TEST_F(ControllerInputTest, ADisconnectedPortIgnoresItsPad) {
    read_port0(button_a, 100, 100);
    EXPECT_EQ(u32_at(rec0 + c::buttons), 0u);
    EXPECT_EQ(u8_at(rec0 + c::stick_x), 0u);
}

// A second press counts as a double press only when it comes within 30 reads of the first.
TEST_F(ControllerInputTest, PressesWithinTheWindowRaiseADoublePress) {
    connect(0);
    // The status update sees a controller already connected, so it does not reset the press
    // counters.
    call(game::input_port_status_update, {rec0});  // already connected: the counters stay as set below
    for (std::uint32_t gap : {1u, 28u, 29u, 40u}) {
        SCOPED_TRACE(testing::Message() << "reads between presses " << gap);
        // Forty idle reads push any earlier press out of the window, so each gap starts fresh.
        for (std::uint32_t i = 0; i < 40; ++i) read_port0(0);  // a long idle stretch first
        latch0();
        read_port0(button_a);
        for (std::uint32_t i = 0; i < gap; ++i) read_port0(0);
        read_port0(button_a);
        latch0();
        // The presses are gap + 1 reads apart: a gap of 28 gives 29, which is a double press,
        // while a gap of 29 gives 30, which is not.
        const bool expected = gap + 1 < 30;  // the second press within 30 reads of the first
        EXPECT_EQ(u32_at(rec0 + c::latched_double_pressed) == button_a, expected);
        EXPECT_EQ(u32_at(rec0 + c::latched_pressed), button_a);
        // A release read makes the next iteration's first read a new press edge.
        read_port0(0);
    }
}

// A release counts as short only when the button was held for 8 reads or fewer: held 8 counts,
// held 9 does not.
TEST_F(ControllerInputTest, ShortReleaseOnlyAfterAtMostEightHeldReads) {
    connect(0);
    for (std::uint32_t held : {1u, 8u, 9u, 20u}) {
        SCOPED_TRACE(testing::Message() << "held reads " << held);
        // An idle read and a latch clear the events of the previous iteration before the hold
        // starts.
        read_port0(0);
        latch0();
        for (std::uint32_t i = 0; i < held; ++i) read_port0(button_a);
        read_port0(0);
        latch0();
        EXPECT_EQ(u32_at(rec0 + c::latched_short_released) == button_a, held <= 8);
        EXPECT_EQ(u32_at(rec0 + c::latched_repeated) & button_a, 0u) << "released: no repeat left";
    }
}

// The counters only restart when a controller arrives, so the test clears connected and runs the
// status query.
TEST_F(ControllerInputTest, HeldButtonRepeatsOnThe49thReadAndThenEveryFifth) {
    connect(0);
    // A fresh controller: counters as a status query leaves them.
    put_u32(rec0 + c::connected, 0);
    write_statuses();
    call(game::input_port_status_update, {rec0});
    std::vector<std::uint32_t> repeat_reads;
    for (std::uint32_t read = 1; read <= 64; ++read) {
        read_port0(button_a);
        latch0();
        if (u32_at(rec0 + c::latched_repeated) & button_a) repeat_reads.push_back(read);
    }
    // The first read repeats as the press itself, the next repeat comes 48 reads later at read 49,
    // and then one every 5 reads: 54, 59, 64.
    EXPECT_EQ(repeat_reads, (std::vector<std::uint32_t>{1, 49, 54, 59, 64}));
}

TEST_F(ControllerInputTest, LatchTakesTheEventsAndClearsThem) {
    connect(0);
    read_port0(0);
    latch0();
    // A stick x of -40 is stored as -37 after the dead zone and is far enough out to set
    // c::stick_x_low, which joins the buttons in every word below.
    read_port0(button_a | 0x0200, -40, 0);
    latch0();
    EXPECT_EQ(u32_at(rec0 + c::latched_buttons), button_a | 0x0200 | c::stick_x_low);
    // The previous latch saw no buttons, so the previous word is 0 and every bit counts as newly
    // pressed.
    EXPECT_EQ(u32_at(rec0 + c::latched_previous), 0u);
    EXPECT_EQ(u32_at(rec0 + c::latched_pressed), button_a | 0x0200 | c::stick_x_low);
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(rec0 + c::latched_stick_x)), -37);
    // Latching moves the events out, so the live event words are left at zero.
    for (std::uint32_t word : {c::pressed, c::short_released, c::double_pressed, c::repeated})
        EXPECT_EQ(u32_at(rec0 + word), 0u);

    struct Accessor {
        MipsFunction function;
        bool expected;
    };
    // Each accessor reads only the latched words of the record passed to it; the expected flags
    // match A plus 0x0200 with the stick to the left.
    const Accessor accessors[] = {
        {game::input_pressed_a, true},      {game::input_pressed_b, false},    {game::input_pressed_b_b, false},
        {game::input_pressed_start, false}, {game::input_pressed_start_b, false},
        {game::input_pressed_confirm, true}, {game::input_nav_left, true},     {game::input_nav_right, false},
        {game::input_nav_up, false},        {game::input_nav_down, false},
    };
    for (const Accessor& a : accessors) {
        call(a.function, {rec0});
        // The pointer difference gives the row index, so a failure names which accessor broke.
        EXPECT_EQ(v0() != 0, a.expected) << &a - accessors;
    }
    latch0();  // nothing new: the events are gone, the buttons stay
    EXPECT_EQ(u32_at(rec0 + c::latched_pressed), 0u);
    // The second latch shifts the earlier latched buttons into the previous word, while the
    // buttons themselves stay.
    EXPECT_EQ(u32_at(rec0 + c::latched_previous), button_a | 0x0200 | c::stick_x_low);
    call(game::input_pressed_confirm, {rec0});
    EXPECT_EQ(v0(), 0u);

    struct Confirm {
        std::uint16_t button;
        bool confirms;
    };
    // Confirm takes 0x8000, 0x4000 and 0x1000 and rejects 0x2000 and 0x0020.
    for (const Confirm& k : {Confirm{0x8000, true}, Confirm{0x4000, true}, Confirm{0x1000, true}, Confirm{0x2000, false},
                             Confirm{0x0020, false}}) {
        // An idle read first, so each button arrives as a fresh press.
        read_port0(0);
        read_port0(k.button);
        latch0();
        call(game::input_pressed_confirm, {rec0});
        EXPECT_EQ(v0(), k.confirms ? 1u : 0u) << k.button;
    }
}

// With no port watched, each retrace collects the pads and starts another read; once a port is
// watched, reads and status queries take turns.
TEST_F(ControllerInputTest, RetracesReadOnlyUntilAPortIsWatchedThenAlternate) {
    set_up_input();
    // A zero error for port 0 makes it answer the status query later in the test.
    status_error[0] = 0;
    retrace();  // phase 2 at set-up: nothing to collect
    EXPECT_EQ(take_log(), (Log{"list drop ended world", "take lock", "start read", "give lock"}));
    // All ones in the holder priority means no thread holds the lock after the give.
    EXPECT_EQ(u32_at(c::lock_holder_priority), 0xFFFFFFFFu);
    retrace();
    // From the second retrace on, the read started by the previous one is collected ("si done",
    // "get pads") before the next request is issued.
    EXPECT_EQ(take_log(), (Log{"list drop ended world", "take lock", "si done", "get pads", "start read", "give lock"}));

    // Watching port 2 makes the next retrace start a status query instead of a read.
    call(game::input_watch_port, {2});
    retrace();
    EXPECT_EQ(take_log(), (Log{"list drop ended world", "take lock", "si done", "get pads", "start query", "give lock"}));
    retrace();
    // The query result finds port 0 newly present, which initialises its list ("list init port0
    // 3") before the next read is started.
    EXPECT_EQ(take_log(), (Log{"list drop ended world", "take lock", "si done", "get query", "list init port0 3",
                               "start read", "give lock"}));
    EXPECT_EQ(u32_at(rec0 + c::connected), 1u) << "the query found port 0";
    EXPECT_EQ(u32_at(c::record_of(1) + c::connected), 0u);
    retrace();
    EXPECT_EQ(take_log(), (Log{"list drop ended world", "take lock", "si done", "get pads", "start query", "give lock"}));
}

// If the lock is busy, the retrace only drops ended entries from the world list and leaves the
// in-flight read and the phase alone.
TEST_F(ControllerInputTest, BusyLockSkipsTheRetraceWithoutTouchingTheSiQueue) {
    set_up_input();
    lock_free = false;
    put_u8(c::si_phase, c::phase_read);
    si_in_flight = true;
    retrace();
    EXPECT_EQ(take_log(), (Log{"list drop ended world"}));
    EXPECT_TRUE(si_in_flight);
    EXPECT_EQ(u8_at(c::si_phase), c::phase_read);

    // With input disabled, the retrace does nothing at all, not even the list drop.
    put_u8(c::enabled, 0);
    lock_free = true;
    retrace();
    EXPECT_TRUE(take_log().empty()) << "input disabled";
}

TEST_F(ControllerInputTest, ReadFillsThePortsAndTheCombinedRecord) {
    set_up_input();
    connect(0);
    connect(2);
    // Port 0 stores (47, -7) and port 2 stores (37, -17) after the dead zone; only port 0's 47
    // reaches the direction bound, hence the single c::stick_x_high.
    pads[0] = {button_a, 50, -10};
    pads[1] = {0x4000, 50, 50};  // not connected: ignored
    pads[2] = {0x0020, 40, -20};
    put_u8(c::si_phase, c::phase_read);
    si_in_flight = true;
    // A stale value the read must clear in the combined record.
    put_u32(c::combined + c::latched_previous, 0x1234);
    call(game::input_read_pads);

    EXPECT_EQ(u32_at(rec0 + c::buttons), button_a | c::stick_x_high);
    EXPECT_EQ(u32_at(c::record_of(1) + c::buttons), 0u);
    // The combined record ORs the buttons and bits of the connected ports only.
    EXPECT_EQ(u32_at(c::combined + c::buttons), button_a | 0x0020u | c::stick_x_high);
    EXPECT_EQ(u32_at(c::combined + c::pressed), button_a | 0x0020u | c::stick_x_high);
    EXPECT_EQ(u32_at(c::combined + c::connected), 1u);
    // The combined record carries port 0xFF and reads as connected, so code can use it like a port
    // record.
    EXPECT_EQ(u8_at(c::combined + c::port), 0xFFu);
    EXPECT_EQ(u32_at(c::combined + c::latched_previous), 0u);
    // Sticks summed, then scaled by one half.
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(c::combined + c::stick_x)), static_cast<std::int8_t>(84) / 2);
    // The combined stick halves the sum of the two stored values: x is 47 + 37 = 84, giving 42,
    // and y is -7 + -17 = -24, giving -12.
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(c::combined + c::stick_y)), (-7 + -17) / 2);
}

// Each stick stores 57 after the dead zone, and the expected value is the eight-bit form of the
// sum halved.
TEST_F(ControllerInputTest, CombinedStickSumWrapsInEightBits) {
    set_up_input();
    connect(0);
    connect(1);
    pads[0] = {0, 60, 0};
    pads[1] = {0, 60, 0};
    put_u8(c::si_phase, c::phase_read);
    si_in_flight = true;
    call(game::input_read_pads);
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(c::combined + c::stick_x)), static_cast<std::int8_t>(57 + 57 - 256) / 2);
}

// A newly connected controller has its record reset; a controller that stops answering is marked
// gone without touching its list.
TEST_F(ControllerInputTest, StatusQueryResetsANewControllerAndDropsALostOne) {
    // Connecting and then clearing connected leaves port 1 answering while its record says absent,
    // so the update sees a new arrival.
    connect(1);
    put_u32(c::record_of(1) + c::connected, 0);
    const std::uint32_t rec = c::record_of(1);
    put_u32(rec + c::motor_ready, 1);
    put_u32(rec + c::buttons, 0xFFFF);
    put_f32(rec + c::listen_position, 3.0f);
    put_u8(rec + c::stick_y, 9);
    put_u32(rec + c::detect_cleared, 7);
    // Counters are four bytes per button slot; this is slot 5's repeat byte, set to a value the
    // reset must overwrite.
    put_u8(rec + c::counters + 4 * 5 + c::counter::repeat, 1);
    write_statuses();
    call(game::input_port_status_update, {rec});
    EXPECT_EQ(u32_at(rec + c::connected), 1u);
    for (std::uint32_t word : {c::motor_ready, c::buttons, c::listen_position, c::detect_cleared}) EXPECT_EQ(u32_at(rec + word), 0u);
    EXPECT_EQ(u8_at(rec + c::stick_y), 0u);
    // The reset loads the repeat counter with 48, the delay the repeat test measures before the
    // second repeat.
    EXPECT_EQ(u8_at(rec + c::counters + 4 * 5 + c::counter::repeat), 48u);
    EXPECT_EQ(take_log(), (Log{"list init port1 3"}));

    put_u32(rec + c::buttons, 5);
    call(game::input_port_status_update, {rec});  // still there: untouched
    EXPECT_EQ(u32_at(rec + c::buttons), 5u);
    // A no-response error is how the status array marks a port as empty.
    status_error[1] = ostrel::cont_error_no_response;
    write_statuses();
    call(game::input_port_status_update, {rec});
    EXPECT_EQ(u32_at(rec + c::connected), 0u);
    // Dropping a lost controller logs nothing: its list is not cleared here.
    EXPECT_TRUE(take_log().empty());
}

// A pak seen at the first scan is taken as already there; only paks that appear later raise an
// event.
TEST_F(ControllerInputTest, PakScanRaisesEventsForLaterInsertionsOnly) {
    set_up_input();
    call(game::input_watch_port, {1});
    status_flags[1] = ostrel::cont_status_pak_plugged;
    write_statuses();
    // Pak words are one 32-bit word per port, so port 1 is at +4 and port 3 at +12.
    const std::uint32_t event = c::pak_event + 4;
    call(game::input_pak_scan);  // present at the first scan: no event
    EXPECT_EQ(u32_at(event), 0u);
    EXPECT_EQ(u32_at(c::pak_present + 4), 1u);
    // The first scan clears first_scan, so later scans report insertions.
    EXPECT_EQ(u32_at(c::first_scan), 0u);

    status_flags[1] = 0;
    write_statuses();
    call(game::input_pak_scan);
    // Pulling the pak out marks it removed, and putting it back then raises an insertion event.
    EXPECT_EQ(u32_at(c::pak_removed + 4), 1u);
    status_flags[1] = ostrel::cont_status_pak_plugged;
    write_statuses();
    call(game::input_pak_scan);
    // Peek reports the event without clearing it; take reports it and clears the word.
    call(game::input_peek_pak_event, {1});
    EXPECT_EQ(v0(), 1u);
    call(game::input_take_pak_event, {1});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(event), 0u);

    // Watched after start-up with a pak already in: that is an insertion.
    call(game::input_watch_port, {3});
    status_flags[3] = ostrel::cont_status_pak_plugged;
    write_statuses();
    call(game::input_pak_scan);
    EXPECT_EQ(u32_at(c::pak_event + 12), 1u);

    call(game::input_unwatch_port, {3});
    // Taking from an unwatched port answers 0 and leaves its event word alone.
    call(game::input_take_pak_event, {3});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(c::pak_event + 12), 1u) << "an unwatched port's event is left alone";
    // The next scan clears both the event and the presence of the port that is no longer watched.
    call(game::input_pak_scan);
    EXPECT_EQ(u32_at(c::pak_event + 12), 0u);
    EXPECT_EQ(u32_at(c::pak_present + 12), 0u);
}

// The queries read only the status array, not the records: with ports 1 and 3 present (0xA),
// nth(0) is 1, nth(1) is 3, next(-1) is the lowest (1), prev(-1) is the highest (3), and -1 means
// there is no such port.
TEST_F(ControllerInputTest, PortQueriesFollowTheStatusArray) {
    struct Case {
        std::uint8_t connected_mask;
        std::int32_t count;
        std::int32_t nth[3];   // n = -1, 0, 1
        std::int32_t next[2];  // after -1, after 1
        std::int32_t prev[2];  // before -1, before 2
    };
    const Case cases[] = {
        {0x0, 0, {0, -1, -1}, {-1, -1}, {-1, -1}},
        {0x1, 1, {-1, 0, -1}, {0, -1}, {0, 0}},
        {0xA, 2, {0, 1, 3}, {1, 3}, {3, 1}},
        {0xC, 2, {0, 2, 3}, {2, 2}, {3, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "ports " << int{k.connected_mask});
        for (std::uint32_t p = 0; p < 4; ++p)
            status_error[p] = (k.connected_mask >> p & 1) ? 0 : ostrel::cont_error_no_response;
        write_statuses();
        call(game::input_count_connected);
        EXPECT_EQ(static_cast<std::int32_t>(v0()), k.count);
        call(game::input_any_connected);
        EXPECT_EQ(v0(), k.count > 0 ? 1u : 0u);
        for (std::int32_t n = -1; n <= 1; ++n) {
            call(game::input_nth_connected_port, {n});
            EXPECT_EQ(static_cast<std::int32_t>(v0()), k.nth[n + 1]) << "n " << n;
        }
        call(game::input_next_connected_port, {-1});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), k.next[0]);
        call(game::input_next_connected_port, {1});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), k.next[1]);
        call(game::input_prev_connected_port, {-1});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), k.prev[0]);
        call(game::input_prev_connected_port, {2});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), k.prev[1]);
    }
}

// Each port's latched buttons is its own bit, so the result shows which ports the mask picked:
// 0b1010 selects ports 1 and 3.
TEST_F(ControllerInputTest, ButtonsOfMaskOrsTheSelectedPorts) {
    for (std::uint32_t p = 0; p < 4; ++p) put_u32(c::record_of(p) + c::latched_buttons, 1u << p);
    call(game::input_buttons_of_mask, {0b1010});
    EXPECT_EQ(v0(), 0b1010u);
}

TEST_F(ControllerInputTest, LockTakeAndGiveRecordTheHolder) {
    lock_free = true;
    // Taking a held lock returns 0 at once instead of waiting, which the second take relies on.
    call(game::input_queue_take, {0});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(c::lock_holder_priority)), holder_priority);
    call(game::input_queue_take, {0});
    EXPECT_EQ(v0(), 0u);
    call(game::input_queue_give);
    EXPECT_TRUE(lock_free);
    // Giving clears the holder back to all ones.
    EXPECT_EQ(u32_at(c::lock_holder_priority), 0xFFFFFFFFu);
}

TEST_F(ControllerInputTest, BitHelpers) {
    struct Case {
        MipsFunction function;
        std::uint32_t a0, a1, result;
    };
    const Case cases[] = {
        {game::util_return_arg, 0x80001234, 0, 0x80001234}, {game::util_bit_mask, 33, 0, 2},
        {game::util_bit_test, 0x10, 4, 1},                  {game::util_bit_test, 0x10, 3, 0},
        {game::util_bit_set, 0x1, 31, 0x80000001},          {game::util_bit_clear, 0xFF, 36, 0xEF},
        {game::util_or, 0xF0, 0x0F, 0xFF},                   {game::util_and_not, 0xFF, 0x0F, 0xF0},
    };
    for (const Case& k : cases) {
        call(k.function, {k.a0, k.a1});
        EXPECT_EQ(v0(), k.result) << &k - cases;
    }
    // A non-zero second word shows that util_triple_init overwrites it, storing the value first
    // and then two zero words.
    put_u32(0x80200004, 9);
    call(game::util_triple_init, {0x80200000, 7});
    EXPECT_EQ(u32_at(0x80200000), 7u);
    EXPECT_EQ(u32_at(0x80200004), 0u);
    EXPECT_EQ(u32_at(0x80200008), 0u);
}

}  // namespace
}  // namespace controller_test
