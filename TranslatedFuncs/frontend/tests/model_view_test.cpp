// The model view: activation and destruction of its view words, the spin and the two colour
// modes of its tick, its draw with and without the model, and the texture hook's capture and
// row rotation, including a heap that has no room for the capture.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "camera_hooks.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace model_view_test {
namespace {

// Calls the model view's handler at its code address with messages 2 (activation), 4
// (destruction), 5 (tick, with a pointer to the elapsed time) and 7 (draw), and calls the texture
// hook at its own address. SetUp seeds the game data the view reads, points its local data at a
// fixed block, and logs each faked callee as a string in call order. It also replaces sine and
// cosine with the host's. The tests then read the local block and the texture rotation record back
// through the offsets in local and rot. Activation arms the rotation record that the hook later
// fills and the tick advances.
constexpr std::uint32_t view = 0x80400000;
constexpr std::uint32_t data = 0x80400200;
constexpr std::uint32_t elapsed = 0x80380000;
constexpr std::uint32_t handler = 0x00414FD0;
constexpr std::uint32_t hook = 0x00414DCC;

constexpr std::uint32_t model_id = 0x80102764;
constexpr std::uint32_t fog_switch = 0x80103A40;
constexpr std::uint32_t fog_mode = 0x80103A50;
constexpr std::uint32_t view_float = 0x80164D30;
constexpr std::uint32_t tex_hook_word = 0x800FFDF0;
constexpr std::uint32_t rotation = 0x801256B0;
constexpr std::uint32_t state_flags = 0x801659C8;
constexpr std::uint32_t frame_counter = 0x80104E70;
constexpr std::uint32_t frame_parity = 0x80104E6C;

namespace local {
// Offsets into the view's local block. Position, angles, wobble, light, colour and velocity are
// each read as three floats at +0, +4 and +8.
constexpr std::uint32_t active = 0x00, position = 0x04, angles = 0x1C, wobble = 0x28, light = 0x34, colour = 0x40,
                        velocity = 0x4C;
}
namespace rot {
// Offsets into the texture rotation record: the captured copy, its size, the flag that allows one
// capture, and the float row position.
constexpr std::uint32_t buffer = 0x00, a = 0x04, b = 0x08, size = 0x0C, armed = 0x10, position = 0x14;
}

class ModelViewTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // The game data the view reads.
        put_f32(0x800F4DE8, 0.25f);
        put_f32(0x800F4DEC, 2.0f);
        put_f32(0x800F4DF0, -30.0f);
        put_f32(0x800F4DF4, 4.0f);
        put_f32(0x800F4DF8, 0.0f);
        put_f32(0x800F4DFC, 3.0f);
        put_f32(0x800F4E00, 10.0f);
        // The three words from 0x800F4E00 become the colour velocity, 10, 20 and -30, as the
        // bounce test shows.
        put_f32(0x800F4E04, 20.0f);
        put_f32(0x800F4E08, -30.0f);
        put_f32(0x800F4E0C, 1.0f);
        put_f32(0x800F4E10, 3.0f);
        put_f32(0x800F4E14, 6.0f);
        put_f32(0x800F4E18, 8.0f);
        put_f32(0x800F4E1C, 255.0f);
        put_f32(0x800F4E20, 200.0f);
        put_f32(0x800F4E24, 100.0f);
        put_f64(0x800F4E28, 0.5);
        put_f32(0x800F4E30, 255.0f);
        put_f32(0x800F4E34, 9.0f);
        put_f64(0x800F4E38, 4294967296.0);
        put_f64(0x800F4E40, 1e-9);
        put_f32(0x800F4E48, 0.5f);
        put_f64(0x800F4E50, 4294967296.0);
        put_f32(0x800F4E58, 0.25f);
        put_f32(0x800F4E5C, 1.0f);
        put_f32(0x800F4E60, 100.0f);
        for (std::uint32_t c = 0; c < 6; ++c) put_f32(0x800F4E64 + 8 * c, 1.0f);
        // These are colour bytes. The usual colour is each byte halved, so 40, 80 and 120 become
        // 20, 40 and 60.
        put_u8(0x800F4D70, 40);
        put_u8(0x800F4D71, 80);
        put_u8(0x800F4D72, 120);
        fake(game::obj_local_data, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(data)); });
        fake(game::obj_send_message, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("message " + std::to_string(vexo::arg_u32(c, 1)));
        });
        // The random draw is logged with its range and always answers 50.
        fake(game::rand_range, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("rand " + std::to_string(vexo::arg_u32(c, 0)) + " " + std::to_string(vexo::arg_u32(c, 1)));
            vexo::return_s32(c, 50);
        });
        fake(game::mem_free, [this](std::uint8_t*, MipsContext* c) { calls.push_back("free " + std::to_string(vexo::arg_u32(c, 0))); });
        log(game::obj_draw, "obj_draw");
        log(game::gfx2d_reset_state, "reset 2d");
        fake(game::view_setup_dl, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back(vexo::arg_u32(c, 0) == 0x80164800 ? "view dl" : "other view dl");
        });
        log(game::gfx_cache_reset, "cache reset");
        log(game::gfx_state_clear, "state clear");
        log(game::gfx_draw_model_pair, "flush");
        // The library's sine and cosine read their tables from the cartridge's data.
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
    }
    void log(MipsFunction f, std::string what) {
        fake(f, [this, what](std::uint8_t*, MipsContext*) { calls.push_back(what); });
    }
    std::uint32_t handle(std::uint32_t msg, std::uint32_t param = 0) {
        // Calls the handler with the view, the message and its parameter, and returns its answer.
        call_at(handler, {view, msg, param, 0});
        return v0();
    }
    // The tick reads the elapsed time through a pointer.
    void tick(float dt) {
        put_f32(elapsed, dt);
        handle(5, elapsed);
    }
    // Activates the view and drops the calls that activation made, so each test sees only its own
    // calls.
    void activate() {
        handle(2);
        calls.clear();
    }

    std::vector<std::string> calls;
};

TEST_F(ModelViewTest, ActivationChoosesTheModelOnceArmsTheCaptureAndDestructionRestoresTheViewWords) {
    // Message 4 must restore these values after they are changed.
    put_u32(fog_switch, 5);
    put_f32(view_float, 1.5f);
    // This capture is left from earlier, and activation frees it.
    put_u32(rotation + rot::buffer, 0x80300000);
    put_u32(rotation + rot::a, 4);
    EXPECT_EQ(handle(2), 0u);
    // With model id 0, a number from 1 to 100 is drawn; with the fake's answer of 50, the model id
    // becomes 3700.
    EXPECT_EQ(calls, (std::vector<std::string>{"rand 1 100", "free " + std::to_string(0x80300000u), "message 29"}));
    EXPECT_EQ(u32_at(model_id), 3700u);
    EXPECT_EQ(u32_at(rotation + rot::buffer), 0u);
    EXPECT_EQ(u32_at(rotation + rot::a), 0u);
    EXPECT_EQ(u32_at(rotation + rot::armed), 1u);
    EXPECT_EQ(u32_at(data + local::active), 1u);
    EXPECT_FLOAT_EQ(f32_at(data + local::angles), 0.25f);
    EXPECT_FLOAT_EQ(f32_at(data + local::position + 4), 2.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::position + 8), -30.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::light), 0.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::light + 4), 4.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::light + 8), 3.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::velocity + 8), -30.0f);

    calls.clear();
    put_u32(model_id, 1234);
    handle(2);
    EXPECT_EQ(calls, std::vector<std::string>{"message 29"}) << "a chosen model draws no random number";
    EXPECT_EQ(u32_at(model_id), 1234u);

    put_u32(fog_switch, 0);
    put_f32(view_float, 9.0f);
    // Message 4 puts back the fog switch and view float saved at activation.
    handle(4);
    EXPECT_EQ(u32_at(fog_switch), 5u);
    EXPECT_FLOAT_EQ(f32_at(view_float), 1.5f);
}

TEST_F(ModelViewTest, MessagesOutsideItsOwnLeaveEverythingToTheDefaultHandler) {
    // Even the all-ones message answers 0 and changes nothing.
    for (const std::uint32_t msg : {0u, 1u, 3u, 6u, 8u, 28u, 30u, 0xFFFFFFFFu}) {
        EXPECT_EQ(handle(msg), 0u) << msg;
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(u32_at(data + local::active), 0u);
}

TEST_F(ModelViewTest, TheTickSpinsTheModelResetsThePastItsLimitAndMovesACapturedTexture) {
    activate();
    // The spin adds the step to the second angle: 2.0, then 5.0.
    tick(2.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::angles + 4), 2.0f);
    EXPECT_FLOAT_EQ(f32_at(rotation + rot::position), 0.0f) << "nothing captured";
    put_u32(rotation + rot::buffer, 0x80300000);
    tick(3.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::angles + 4), 5.0f);
    // Once a capture is present, the row position moves too, reaching 24 after the 3.0 step.
    EXPECT_FLOAT_EQ(f32_at(rotation + rot::position), 24.0f);
    tick(1.5f);
    EXPECT_FLOAT_EQ(f32_at(data + local::angles + 4), 0.0f) << "reset, not reduced";
    EXPECT_FLOAT_EQ(f32_at(data + local::colour + 4), 40.0f) << "80 from the game data, halved";

    // This state bit selects both the fast spin and the bouncing colour.
    put_u32(state_flags, 0x10000);
    tick(1.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::angles + 4), 3.0f) << "the fast spin";
}

TEST_F(ModelViewTest, TheBouncingColourTurnsAtItsLimitsAndAtZero) {
    activate();
    put_u32(state_flags, 0x10000);
    // Each colour adds its velocity times the step. 250 + 10 clamps to 255 and 20 - 30 clamps to
    // 0, and at either limit the velocity's sign flips.
    put_f32(data + local::colour, 250.0f);
    put_f32(data + local::colour + 4, 100.0f);
    put_f32(data + local::colour + 8, 20.0f);
    tick(1.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::colour), 255.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::velocity), -10.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::colour + 4), 120.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::velocity + 4), 20.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::colour + 8), 0.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::velocity + 8), 30.0f);
}

TEST_F(ModelViewTest, TheFirstPlayersRecordChoosesTheAlternativeColourOutsidePlay) {
    activate();
    constexpr std::uint32_t player = 0x80410000;
    put_u8(0x80102760, 200);
    put_u8(0x80102761, 100);
    put_u8(0x80102762, 50);
    // A first player record with byte +0x6E1 set, together with the flag byte at 0x80124ECC, picks
    // the alternative bytes, so 200 halved gives 100.
    put_u32(0x80164778, player);
    put_u8(player + 0x6E1, 1);
    put_u8(0x80124ECC, 1);
    tick(0.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::colour), 100.0f);
    // A word of 2 here counts as in play.
    put_u32(0x801659C0, 2);
    tick(0.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::colour), 20.0f) << "in play the usual colour";
    put_u32(0x801659C0, 0);
    put_u32(0x80164778, 0);
    tick(0.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::colour), 20.0f) << "no first record";
}

TEST_F(ModelViewTest, AModelTheWorldDoesNotHoldDrawsOnlyTheTwoDimensionalPart) {
    activate();
    // A negative scene index means the world does not hold the model.
    fake(game::scene_find_id, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, -1); });
    put_u32(fog_switch, 3);
    put_u32(fog_mode, 6);
    put_f32(view + 0xC0, 2.0f);
    EXPECT_EQ(handle(7), 1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"obj_draw", "reset 2d"}));
    EXPECT_EQ(u32_at(fog_switch), 0u);
    EXPECT_EQ(u32_at(fog_mode), 0u);
    for (std::uint32_t c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(f32_at(0x80103A54 + 4 * c), 255.0f);
    EXPECT_FLOAT_EQ(f32_at(0x80103A60), 255.0f) << "limited to the constant";
    EXPECT_EQ(u32_at(tex_hook_word), 0u);

    // An inactive view draws only the object.
    put_u32(data + local::active, 0);
    calls.clear();
    EXPECT_EQ(handle(7), 1u);
    EXPECT_EQ(calls, std::vector<std::string>{"obj_draw"});
}

TEST_F(ModelViewTest, TheModelIsDrawnWithItsMatrixLightsAndTheTextureHookInstalled) {
    activate();
    put_u32(model_id, 77);
    // The counter has its top bit set, which the wobble check below relies on.
    put_u32(frame_parity, 1);
    put_u32(frame_counter, 0x80000010u);
    put_f32(data + local::colour, 100.0f);
    put_f32(data + local::colour + 4, 300.0f);
    put_f32(data + local::colour + 8, 8.5f);
    fake(game::scene_find_id, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
        EXPECT_EQ(vexo::arg_u32(c, 1), 77u);
        vexo::return_s32(c, 4);
    });
    fake(game::scene_table58_entry, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), 4u);
        vexo::return_s32(c, 0x00123450);
    });
    std::uint32_t fixed_slot = 0;
    // The stretch hook marks the projection matrix with 123.0, so the f2l fake can tell the
    // stretch ran before the conversion.
    varkon::set_projection_stretch_hook([](std::uint8_t* ram, std::uint32_t m) {
        vexo::store_f32(ram, m, 123.0f);
    });
    std::vector<float> row3;
    // Captures the fixed-point target and the translation row, matrix floats 12 to 14.
    fake(game::math_mtx_f2l, [&](std::uint8_t* ram, MipsContext* c) {
        const std::uint32_t m = vexo::arg_u32(c, 0);
        fixed_slot = vexo::arg_u32(c, 1);
        row3 = {vexo::load_f32(ram, m + 48), vexo::load_f32(ram, m + 52), vexo::load_f32(ram, m + 56)};
        calls.push_back(vexo::load_f32(ram, m) == 123.0f ? "f2l stretched" : "f2l");
    });
    // The hook word holds the texture hook only while the model is drawn; it is 0 again
    // afterwards.
    fake(game::gfx_draw_model_set1, [this](std::uint8_t* ram, MipsContext* c) {
        EXPECT_EQ(vexo::load_u32(ram, tex_hook_word), hook);
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x00123450u);
        EXPECT_EQ(vexo::arg_u32(c, 1), 0x80125630u + 64);
        EXPECT_EQ(vexo::arg_u32(c, 2), 0x80102768u);
        EXPECT_EQ(vexo::stack_arg_u32(ram, c, 0), 0u);
        calls.push_back("draw");
    });
    EXPECT_EQ(handle(7), 1u);
    // Clears the hook so later tests use the plain projection.
    varkon::set_projection_stretch_hook(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"obj_draw", "view dl", "f2l stretched", "cache reset", "state clear", "draw", "flush",
                                               "reset 2d"}));
    EXPECT_EQ(fixed_slot, 0x80125630u + 64);
    EXPECT_EQ(u32_at(tex_hook_word), 0u);
    EXPECT_FLOAT_EQ(f32_at(view_float), 9.0f);
    ASSERT_EQ(row3.size(), 3u);
    // The translation row is the view position, (0, 2, -30).
    EXPECT_FLOAT_EQ(row3[0], 0.0f);
    EXPECT_FLOAT_EQ(row3[1], 2.0f);
    EXPECT_FLOAT_EQ(row3[2], -30.0f);

    // The frame counter is read unsigned: 2^31 + 16 frames.
    const double t = 2147483648.0 + 16.0;
    EXPECT_NEAR(f32_at(data + local::wobble), std::sin(static_cast<float>(t * 1e-9)) * 0.5f, 1e-5);
    EXPECT_NEAR(f32_at(data + local::wobble + 8), std::cos(static_cast<float>(t * 1e-9)) * 0.25f, 1e-5);

    // Light (0, 4, 3) scaled to length 100; colour bytes are the low bytes of the unsigned words.
    EXPECT_FLOAT_EQ(f32_at(data + local::light + 4), 80.0f);
    EXPECT_FLOAT_EQ(f32_at(data + local::light + 8), 60.0f);
    EXPECT_EQ(u8_at(0x80102778), 0);
    EXPECT_EQ(u8_at(0x80102779), 80);
    EXPECT_EQ(u8_at(0x8010277A), 60);
    EXPECT_EQ(u8_at(0x80102770), 100);
    // 300 keeps only its low byte, 44, and 8.5 truncates to 8.
    EXPECT_EQ(u8_at(0x80102771), 300 & 0xFF);
    EXPECT_EQ(u8_at(0x80102772), 8);
    EXPECT_EQ(u8_at(0x80102776), 8) << "the copy";
}

TEST_F(ModelViewTest, ALightDirectionOfLengthZeroIsLeftUnchanged) {
    activate();
    // Index 0 is a found model, so the draw runs with light (0, 0, 0).
    fake(game::scene_find_id, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    log(game::gfx_draw_model_set1, "draw");
    log(game::math_mtx_f2l, "f2l");
    fake(game::scene_table58_entry, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    for (std::uint32_t c = 0; c < 3; ++c) put_f32(data + local::light + 4 * c, 0.0f);
    handle(7);
    // A zero-length direction is not scaled, so all three words stay 0.
    for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(u32_at(data + local::light + 4 * c), 0u) << c;
}

class TextureHookTest : public ModelViewTest {
protected:
    static constexpr std::uint32_t record = 0x80420000;
    static constexpr std::uint32_t image = 0x80421000;
    static constexpr std::uint32_t copy = 0x80430000;

    void SetUp() override {
        ModelViewTest::SetUp();
        // Logs the requested size and returns heap_answer as the block.
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* c) {
            allocated.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, static_cast<std::int32_t>(heap_answer));
        });
    }
    // A texture of 1 << b rows of 1 << a bytes, byte i of row r = 16 r + i.
    void texture(std::uint8_t kind, std::uint8_t a, std::uint8_t b) {
        put_u8(record, kind);
        put_u8(record + 2, a);
        put_u8(record + 3, b);
        for (std::uint32_t r = 0; r < (1u << b); ++r)
            for (std::uint32_t i = 0; i < (1u << a); ++i) put_u8(image + (r << a) + i, static_cast<std::uint8_t>(16 * r + i));
    }
    // The hook takes the texture record and the image address.
    void run_hook() { call_at(hook, {record, image}); }

    std::vector<std::uint32_t> allocated;
    std::uint32_t heap_answer = copy;
};

TEST_F(TextureHookTest, TheFirstSuitableTextureIsCapturedAndLaterOnesAreRotatedByRows) {
    put_u32(rotation + rot::armed, 1);
    // Kind 2 is not captured, even while armed.
    texture(2, 2, 3);
    run_hook();
    EXPECT_TRUE(allocated.empty()) << "kind 2 is left alone";
    texture(0, 2, 3);
    run_hook();
    // Kind 0 with 4-byte rows and 8 rows is copied into a 32-byte block, and the flag is cleared
    // so there is only one capture.
    EXPECT_EQ(allocated, std::vector<std::uint32_t>{32});
    EXPECT_EQ(u32_at(rotation + rot::buffer), copy);
    EXPECT_EQ(u32_at(rotation + rot::size), 32u);
    EXPECT_EQ(u32_at(rotation + rot::armed), 0u);
    EXPECT_EQ(u8_at(copy + 4 * 5 + 1), 16 * 5 + 1);

    run_hook();
    EXPECT_EQ(u8_at(image), 0) << "position 0 writes the capture back unchanged";
    EXPECT_EQ(u8_at(image + 31), 16 * 7 + 3);

    // Position 10.5 starts at row 10 mod 8 = 2. Rows 2 to 7 are written first, then rows 0 and 1,
    // and the position drops by 8 rows to 2.5.
    put_f32(rotation + rot::position, 10.5f);
    run_hook();
    EXPECT_EQ(u8_at(image), 16 * 2) << "row k = 10 mod 8 comes first";
    EXPECT_EQ(u8_at(image + 4 * 5 + 3), 16 * 7 + 3);
    EXPECT_EQ(u8_at(image + 4 * 6), 0) << "then the capture's first rows";
    EXPECT_FLOAT_EQ(f32_at(rotation + rot::position), 2.5f);

    texture(0, 3, 2);
    run_hook();
    EXPECT_EQ(u8_at(image), 0) << "other size exponents pass unchanged";
}

TEST_F(TextureHookTest, AFourBitTextureRotatesHalfTheBytes) {
    put_u32(rotation + rot::armed, 1);
    // Kind 1, 4 rows of 4 bytes, is captured on the first run and rotated by one row on the
    // second.
    texture(1, 2, 2);
    run_hook();
    put_f32(rotation + rot::position, 1.0f);
    run_hook();
    // (4 - 1) rows of 4 bytes, halved: 6 bytes from the capture's byte 2, then 2 from its start.
    const std::vector<std::uint8_t> expected{2, 3, 16, 17, 18, 19, 0, 1};
    for (std::uint32_t i = 0; i < expected.size(); ++i) EXPECT_EQ(u8_at(image + i), expected[i]) << i;
    EXPECT_EQ(u8_at(image + 8), 32) << "beyond the rotated half";
}

TEST_F(TextureHookTest, AHeapWithoutRoomForTheCaptureCapturesNothing) {
    // The allocator answers 0.
    heap_answer = 0;
    put_u32(rotation + rot::armed, 1);
    texture(0, 2, 3);
    run_hook();
    EXPECT_EQ(allocated, std::vector<std::uint32_t>{32});
    EXPECT_EQ(u32_at(rotation + rot::buffer), 0u);
    EXPECT_EQ(u32_at(rotation + rot::size), 0u);
    EXPECT_EQ(u32_at(rotation + rot::a), 0u);
    EXPECT_EQ(u32_at(rotation + rot::armed), 0u) << "one try per activation";
    heap_answer = copy;
    put_f32(rotation + rot::position, 3.0f);
    // Position 3.0 would move rows, but with no buffer the image keeps its bytes and no second
    // allocation is tried.
    run_hook();
    EXPECT_EQ(u8_at(image + 5), 16 + 1) << "nothing to rotate";
    EXPECT_EQ(allocated.size(), 1u);
}

TEST_F(TextureHookTest, NoRecordOrNoImageIsIgnored) {
    put_u32(rotation + rot::armed, 1);
    // A zero record or a zero image is rejected before any capture, so the flag stays armed.
    call_at(hook, {0, image});
    call_at(hook, {record, 0});
    EXPECT_TRUE(allocated.empty());
    EXPECT_EQ(u32_at(rotation + rot::armed), 1u);
}

}  // namespace
}  // namespace model_view_test
