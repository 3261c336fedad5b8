// Drawing message lines: bottom-up from the baseline (a two-line text drawn whole from its
// first node), the per-frame steps of the line states, the gates that hide the lines, the
// split-screen layout; and the queued display's stacking, cross-fade and start of waiting lines.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "message_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

// Reinterprets a raw 32-bit register or stack word as the float it carries, because the draw fakes
// receive float arguments as integer words.
float as_f32(std::uint32_t w) { return std::bit_cast<float>(w); }

// One captured text draw. It holds the two leading integer arguments, the x and y position from
// the float argument registers, then scale, alpha and width from stack slots 0 to 3 and the colour
// word from slot 4. Defaulted equality lets whole lists of calls be compared at once.
struct DrawnText {
    std::uint32_t text, style;
    float x, y, sx, sy, alpha, width;
    std::uint32_t colour;
    bool operator==(const DrawnText&) const = default;
};

// Prints every field of a draw so that a failed list comparison shows which one differs; text and
// style are printed in hex.
std::ostream& operator<<(std::ostream& out, const DrawnText& t) {
    return out << std::hex << "text " << t.text << " style " << t.style << std::dec << " at (" << t.x << ", " << t.y
               << ") scale " << t.sx << "/" << t.sy << " alpha " << t.alpha << " width " << t.width << " colour "
               << t.colour;
}

class HudMessageDrawTest : public scene_test::MessageFixture {
protected:
    // The style fake returns this address. Its float at +8 (10) is the line step, which the factor
    // stored at 0x801149EC (1.5) turns into 15 pixels per line.
    static constexpr std::uint32_t style_record = 0x80430000;
    static constexpr std::uint32_t large_record = 0x80440000;

    // Sets the constants the draw code reads and gives both cameras a rectangle of width 160,
    // height 120 and offsets 16 and 4 at +0x2A4 and +0x2A8. It also fakes every callee whose
    // result shapes the output.
    void SetUp() override {
        MessageFixture::SetUp();
        put_f32(0x801149EC, 1.5f);
        put_f32(style_record + 8, 10.0f);  // line step 15
        put_f32(0x800FB828, 2.0f);         // posted scale
        put_f32(0x800FB82C, 30.0f);        // hold time per unit
        put_f64(0x800FB6A0, 0.75);
        put_f64(0x800FB6A8, 8.0);
        put_f64(0x800FB6B0, 0.5);
        put_f32(0x800FB6B8, 0.8f);
        put_f64(0x800FB6C0, 0.5);
        put_f64(0x800FB6C8, 0.01);
        put_f32(0x800FB6D0, 1.25f);
        put_f64(0x800FB6D8, 0.01);
        put_f64(0x800FB6E0, 2.0);
        put_f32(0x800FB6E8, 0.5f);
        put_f32(0x80104E78, 1.0f);
        // Points the large-record pointer at a block whose gate float at +0xECC the gate tests
        // set; while this pointer is nonzero the one-player gate is checked.
        put_u32(0x801647A4, large_record);
        for (std::uint32_t c : {camera, main_camera}) {
            put_f32(c + 0x29C, 160.0f);
            put_f32(c + 0x2A0, 120.0f);
            put_f32(c + 0x2A4, 16.0f);
            put_f32(c + 0x2A8, 4.0f);
        }
        // Asserts that the style is requested with id 6, then hands back the style record whose
        // line step the baseline arithmetic uses.
        fake(game::gfx2d_text_style, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 6u);
            vexo::return_s32(c, static_cast<std::int32_t>(style_record));
        });
        // These fakes read window_open and sequence at call time, so a test can change them after
        // posting and before drawing.
        fake(game::float_helper_1257, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, window_open); });
        fake(game::current_rec_field38, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, sequence); });
        // Stand-ins that show the argument they were given.
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) * 0.5f); });
        // The fake cosine returns a quarter of its argument and the fake sine returns half, so an
        // expected value also shows which of the two the code called.
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) * 0.25f); });
        // Both text routines are captured: gfx2d_draw_text goes to split_texts and the rich one
        // goes to texts, so a test can tell which layout path ran.
        for (MipsFunction f : {game::gfx2d_draw_text_rich, game::gfx2d_draw_text}) {
            fake(f, [this, f](std::uint8_t* ram, MipsContext* c) {
                const auto s = [&](unsigned n) { return vexo::stack_arg_u32(ram, c, n); };
                (f == game::gfx2d_draw_text ? split_texts : texts)
                    .push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), as_f32(vexo::arg_u32(c, 2)),
                                as_f32(vexo::arg_u32(c, 3)), as_f32(s(0)), as_f32(s(1)), as_f32(s(2)), as_f32(s(3)),
                                s(4)});
            });
        }
    }

    // Posts through the timed routine with hold factor 1.0, so each line's hold time is 30 x 1.0.
    void post(std::uint32_t cam, const std::string& s, std::uint32_t at) {
        put_text(s, at);
        call(game::hud_msg_post_timed, {set, cam, at, std::bit_cast<std::uint32_t>(1.0f)});
    }

    // A one-line message in the given state.
    std::uint32_t line(std::int32_t state, std::int32_t alpha, float timer = 0.0f, float scale = 1.0f) {
        // Posting "x" at text + 0x100 gives exactly one node, and that node is the list's last.
        post(camera, "x", text + 0x100);
        const std::uint32_t n = lines_of(camera).back();
        // Overwrites state (+0x14), alpha (+0x18), timer (+0x08) and scale (+0x10) after posting,
        // so a test can start from any state whatever posting chose.
        put_u32(n + 0x14, static_cast<std::uint32_t>(state));
        put_u32(n + 0x18, static_cast<std::uint32_t>(alpha));
        put_f32(n + 0x08, timer);
        put_f32(n + 0x10, scale);
        return n;
    }

    // Runs one frame, which draws the camera's lines and then steps each line's state.
    void draw(std::uint32_t cam = camera) { call(game::hud_draw_messages, {set, cam}); }

    std::vector<DrawnText> texts;
    std::vector<DrawnText> split_texts;
    int window_open = 0;
    int sequence = 0;
};

TEST_F(HudMessageDrawTest, NewestLineSitsAtTheBaselineAndATwoLineTextDrawsWholeFromItsFirstNode) {
    post(camera, "AB\nCD", text);
    draw();

    // Baseline 0.75 x 120 + 4 - 8 x (120 / 240) = 90; one line step 10 x 1.5 up.
    const float sx = 160.0f / 321.0f * 2.0f;
    EXPECT_EQ(texts, (std::vector<DrawnText>{{text + 3, 6, 0.0f, 90.0f, sx, 2.0f, 0.0f, 321.0f, 0},
                                             {text, 6, 0.0f, 75.0f, sx, 2.0f, 0.0f, 321.0f, 0}}));
    // Both nodes started at alpha 0 in state 2, and one frame raised each by 31. Scale follows as
    // sin(0.01 x 31), which the fake sine turns into 0.155.
    for (std::uint32_t n : lines_of(camera)) {
        EXPECT_EQ(u32_at(n + 0x18), 31u);
        EXPECT_FLOAT_EQ(f32_at(n + 0x10), static_cast<float>(0.01 * 31) * 0.5f);
    }
}

TEST_F(HudMessageDrawTest, FinishedNodeIsFreedUndrawnButStillTakesItsLine) {
    post(camera, "A", text);
    post(camera, "B", text + 2);
    post(camera, "C", text + 4);
    // Setting the middle node's state to 0 marks it as finished.
    put_u32(nodes + 64 + 0x14, 0);
    draw();

    // Only C and A are drawn, yet A sits two steps up (90 - 2 x 15 = 60) because B's empty slot
    // still counts as a line.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, text + 4);
    EXPECT_EQ(texts[1].text, text);
    EXPECT_EQ(texts[1].y, 90.0f - 30.0f);
    // The finished node left the list during the draw and went to the front of the free list.
    EXPECT_EQ(lines_of(camera), (std::vector<std::uint32_t>{nodes, nodes + 128}));
    EXPECT_EQ(free_nodes().front(), nodes + 64);
}

// Describes one frame: the starting state, alpha, timer and scale, the values expected after the
// frame, and whether the node ends up freed.
struct LineStepCase {
    const char* name;
    std::int32_t state, alpha;
    float timer, scale;
    std::int32_t state_after, alpha_after;
    float timer_after, scale_after;
    bool freed;
};

class HudMessageStepTest : public HudMessageDrawTest, public ::testing::WithParamInterface<LineStepCase> {};

TEST_P(HudMessageStepTest, OneFrameOfTheLineStates) {
    const LineStepCase& k = GetParam();
    const std::uint32_t n = line(k.state, k.alpha, k.timer, k.scale);
    draw();

    ASSERT_EQ(texts.size(), 1u) << k.name;
    // Alpha is drawn at half the value it had before the step. For example, 100 shows as 50 even
    // though it becomes 131.
    EXPECT_EQ(texts[0].alpha, static_cast<float>(k.alpha * 0.5)) << "drawn before it steps";
    EXPECT_EQ(lines_of(camera).empty(), k.freed);
    EXPECT_EQ(u32_at(n + 0x14), static_cast<std::uint32_t>(k.state_after));
    EXPECT_EQ(u32_at(n + 0x18), static_cast<std::uint32_t>(k.alpha_after));
    EXPECT_FLOAT_EQ(f32_at(n + 0x08), k.timer_after);
    EXPECT_FLOAT_EQ(f32_at(n + 0x10), k.scale_after);
}

// State 2 adds 31 to alpha; on reaching 255 it moves to state 3 with the hold time. State 3 counts
// the timer down by 1, forces alpha to 255 and sets scale 1.25; once the timer drops below 0 it
// moves to state 4 with alpha 128, but a timer that is already negative never counts down. State 4
// takes 12 from alpha and frees the node when alpha goes past zero, as 11 does. State 1 is drawn
// but left unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, HudMessageStepTest,
    ::testing::Values(
        // Appearing past 255: opaque, holding for the hold time (30), scale sin(0.01 x 255).
        LineStepCase{"appear", 2, 240, 0.0f, 1.0f, 3, 255, 30.0f, 2.55f * 0.5f, false},
        LineStepCase{"appearing", 2, 100, 0.0f, 1.0f, 2, 131, 0.0f, 1.31f * 0.5f, false},
        LineStepCase{"hold", 3, 255, 2.0f, 1.0f, 3, 255, 1.0f, 1.25f, false},
        LineStepCase{"hold ends", 3, 255, 0.5f, 1.0f, 4, 128, -0.5f, 1.25f, false},
        LineStepCase{"hold forever", 3, 200, -1.0f, 1.0f, 3, 255, -1.0f, 1.25f, false},
        // Vanishing: scale less sin(2 - 0.01 x alpha) x 0.5, floored at 0.
        LineStepCase{"vanish", 4, 100, 0.0f, 1.0f, 4, 88, 0.0f, 1.0f - 0.5f * 0.5f, false},
        LineStepCase{"vanish floor", 4, 100, 0.0f, 0.1f, 4, 88, 0.0f, 0.0f, false},
        LineStepCase{"vanished", 4, 11, 0.0f, 1.0f, 0, 0, 0.0f, 1.0f - static_cast<float>(2.0 - 0.11) * 0.25f, true},
        LineStepCase{"waiting", 1, 7, 3.0f, 1.0f, 1, 7, 3.0f, 1.0f, false}),
    [](const auto& info) {
        // Gtest parameter names may not contain spaces, so each case name's spaces become
        // underscores.
        std::string name = info.param.name;
        for (char& ch : name) ch = ch == ' ' ? '_' : ch;
        return name;
    });

// One gate setting: the two callee results, the game mode stored at 0x801659C0, the large record's
// gate float, and whether the line should show.
struct HideCase {
    int window_open, sequence;
    std::uint32_t game_mode;
    float large_record_gate;
    bool drawn;
};

class HudMessageGateTest : public HudMessageDrawTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(HudMessageGateTest, HiddenLinesAreNeitherDrawnNorAged) {
    const HideCase& h = GetParam();
    const std::uint32_t n = line(2, 100);
    window_open = h.window_open;
    sequence = h.sequence;
    put_u32(0x801659C0, h.game_mode);
    put_f32(large_record + 0xECC, h.large_record_gate);
    draw();

    // A line counts as drawn on either path, because game mode 2 switches to the split-screen
    // routine.
    EXPECT_EQ(texts.size() + split_texts.size(), h.drawn ? 1u : 0u);
    // A line ages only when it is drawn: a shown state-2 line goes from 100 to 131, while a hidden
    // one stays at 100.
    EXPECT_EQ(u32_at(n + 0x18), h.drawn ? 131u : 100u);
}

// An open window hides the line, as does an active sequence. A gate of 0.5 hides it in mode 0 but
// not in mode 2.
INSTANTIATE_TEST_SUITE_P(Cases, HudMessageGateTest,
                         ::testing::Values(HideCase{0, 0, 0, 0.0f, true}, HideCase{1, 0, 0, 0.0f, false},
                                           HideCase{0, 1, 0, 0.0f, false}, HideCase{0, 0, 0, 0.5f, false},
                                           HideCase{0, 0, 2, 0.5f, true}));

TEST_F(HudMessageDrawTest, OnePlayerGateIsSkippedWithoutLargeRecords) {
    // With the large-record pointer at 0, the gate is never read and the line shows.
    put_u32(0x801647A4, 0);
    line(2, 100);
    draw();
    EXPECT_EQ(texts.size(), 1u);
}

TEST_F(HudMessageDrawTest, SplitScreenDrawsInTheCameraRectangleAndTheMainCameraLower) {
    put_u32(0x801659C0, 2);
    post(camera, "A", text);
    post(main_camera, "B", text + 2);
    // The camera's line gets alpha 40, which reaches the split-screen draw unhalved, unlike on the
    // full-screen path.
    put_u32(lines_of(camera)[0] + 0x18, 40);
    draw();
    draw(main_camera);

    // In split screen, x comes from the camera's offset (16), both axes use scale 0.8, and the
    // width is the camera width 160. The main camera's line is placed at y 64 rather than 90.
    EXPECT_EQ(split_texts, (std::vector<DrawnText>{{text, 6, 16.0f, 90.0f, 0.8f, 0.8f, 40.0f, 160.0f, 0},
                                                   {text + 2, 6, 16.0f, 64.0f, 0.8f, 0.8f, 0.0f, 160.0f, 0}}));
    EXPECT_TRUE(texts.empty());
}

// One queued string draw: text, integer x and y, alpha, two flag words from stack slots 0 and 1,
// and the x and y scales from slots 2 and 3.
struct QueuedText {
    std::uint32_t text;
    std::int32_t x, y;
    std::uint32_t alpha, flag_a, flag_b;
    float sx, sy;
    bool operator==(const QueuedText&) const = default;
};

std::ostream& operator<<(std::ostream& out, const QueuedText& t) {
    return out << std::hex << "text " << t.text << std::dec << " at (" << t.x << ", " << t.y << ") alpha " << t.alpha
               << " flags " << t.flag_a << "/" << t.flag_b << " scale " << t.sx << "/" << t.sy;
}

class HudMessageQueueTest : public HudMessageDrawTest {
protected:
    // Adds the constants the queued display reads. The cases below trace 20 between rows, a phase
    // step of 0.25, and alphas scaled by 100 from the fake sine and cosine.
    void SetUp() override {
        HudMessageDrawTest::SetUp();
        put_f32(0x800FB670, 20.0f);
        put_f32(0x800FB674, 0.25f);
        put_f32(0x800FB678, 1.5f);
        put_f64(0x800FB680, 2.0);
        put_f32(0x800FB688, 100.0f);
        put_f32(0x800FB68C, 1.0f);
        put_f64(0x800FB690, 0.25);
        // Records the font id that each texture load asks for.
        fake(game::gfx2d_load_texture, [this](std::uint8_t*, MipsContext* c) { fonts.push_back(vexo::arg_u32(c, 0)); });
        fake(game::gfx2d_draw_string, [this](std::uint8_t* ram, MipsContext* c) {
            const auto s = [&](unsigned n) { return vexo::stack_arg_u32(ram, c, n); };
            queued.push_back({vexo::arg_u32(c, 0), static_cast<std::int32_t>(vexo::arg_u32(c, 1)),
                              static_cast<std::int32_t>(vexo::arg_u32(c, 2)), vexo::arg_u32(c, 3), s(0), s(1),
                              as_f32(s(2)), as_f32(s(3))});
        });
    }

    // Creates a line in the given state with its phase at +0x28; timer and scale keep line()'s
    // defaults.
    std::uint32_t queued_line(std::int32_t state, std::int32_t alpha, float phase) {
        const std::uint32_t n = line(state, alpha);
        put_f32(n + 0x28, phase);
        return n;
    }

    std::vector<std::uint32_t> fonts;
    std::vector<QueuedText> queued;
};

TEST_F(HudMessageQueueTest, LinesStackTopDownAndDrawFromTheNewest) {
    const std::uint32_t a = queued_line(3, 255, 0.0f);
    const std::uint32_t b = queued_line(3, 255, 0.0f);
    // Gives b its own x at +0x30 so its draw can be told apart from a's; -7.5 reaches the draw as
    // -7.
    put_f32(b + 0x30, -7.5f);
    call(game::hud_draw_message_queue, {set, camera});

    // The font is loaded once per call, with id 3.
    EXPECT_EQ(fonts, std::vector<std::uint32_t>{3});
    // The older line sits 20 rows above the newer one: b is at y 80 and a at 60.
    EXPECT_EQ(f32_at(a + 0x34), 60.0f);
    EXPECT_EQ(f32_at(b + 0x34), 80.0f);
    // b, the newest line, is drawn first, while a keeps the x of 160 that was set when it was
    // posted.
    EXPECT_EQ(queued, (std::vector<QueuedText>{{text + 0x100, -7, 80, 255, 1, 1, 1.5f, 1.5f},
                                               {text + 0x100, 160, 60, 255, 1, 1, 1.5f, 1.5f}}));
}

TEST_F(HudMessageQueueTest, VanishedLineStartsTheWaitingOnesAndIsFreed) {
    // gone is vanishing with alpha 0, so this frame ends it and starts the two waiting lines
    // behind it.
    const std::uint32_t gone = queued_line(4, 0, 0.9f);
    const std::uint32_t first_waiting = queued_line(1, 50, 0.3f);
    const std::uint32_t second_waiting = queued_line(1, 50, 0.3f);
    call(game::hud_draw_message_queue, {set, camera});

    EXPECT_EQ(lines_of(camera), (std::vector<std::uint32_t>{first_waiting, second_waiting}));
    EXPECT_EQ(free_nodes().front(), gone);
    for (std::uint32_t n : {first_waiting, second_waiting}) {
        EXPECT_EQ(u32_at(n + 0x14), 2u);
        EXPECT_EQ(f32_at(n + 0x28), 0.0f);
        EXPECT_EQ(u32_at(n + 0x18), 0u) << "waiting lines show nothing this frame";
    }
    // gone's alpha is still written before it is freed: the fake cosine of 0.9 x 2 is 0.45, and
    // times 100 that gives 45.
    EXPECT_EQ(u32_at(gone + 0x18), static_cast<std::uint32_t>(static_cast<float>(0.9f * 2.0) * 0.25f * 100.0f));
}

// Same layout as LineStepCase, with the phase at +0x28 in place of timer and scale.
struct QueueStepCase {
    std::int32_t state, alpha;
    float phase;
    std::int32_t state_after, alpha_after;
    float phase_after;
    bool freed;
};

class HudMessageQueueStepTest : public HudMessageQueueTest, public ::testing::WithParamInterface<QueueStepCase> {};

TEST_P(HudMessageQueueStepTest, OneFrameOfTheQueuedStates) {
    const QueueStepCase& k = GetParam();
    const std::uint32_t n = queued_line(k.state, k.alpha, k.phase);
    call(game::hud_draw_message_queue, {set, camera});

    EXPECT_EQ(u32_at(n + 0x14), static_cast<std::uint32_t>(k.state_after));
    EXPECT_EQ(u32_at(n + 0x18), static_cast<std::uint32_t>(k.alpha_after));
    EXPECT_FLOAT_EQ(f32_at(n + 0x28), k.phase_after);
    EXPECT_EQ(lines_of(camera).empty(), k.freed);
}

// State 2 sets alpha to the fake sine of (phase x 2) times 100 and adds 0.25 to the phase; when
// the phase would pass 1 the line moves to state 3 with phase 0, so 0.8 gives alpha 80. State 3
// holds alpha at 255. State 4 uses the fake cosine, so 0.5 gives 25. States 7 and -1 free the
// node.
INSTANTIATE_TEST_SUITE_P(Cases, HudMessageQueueStepTest,
                         ::testing::Values(QueueStepCase{2, 0, 0.5f, 2, 50, 0.75f, false},  // sine stand-in: 0.5 x 2 x 0.5 x 100
                                           QueueStepCase{2, 0, 0.8f, 3, 80, 0.0f, false},
                                           QueueStepCase{3, 9, 0.5f, 3, 255, 0.5f, false},
                                           QueueStepCase{4, 255, 0.5f, 4, 25, 0.75f, false},
                                           QueueStepCase{7, 9, 0.5f, 0, 0, 0.5f, true},
                                           QueueStepCase{-1, 9, 0.5f, 0, 0, 0.5f, true}));

TEST_F(HudMessageQueueTest, NoCameraDoesNothing) {
    queued_line(4, 255, 0.9f);
    // With camera 0, neither a font load nor a string draw happens.
    call(game::hud_draw_message_queue, {set, 0});
    EXPECT_TRUE(fonts.empty());
    EXPECT_TRUE(queued.empty());
}

}  // namespace
