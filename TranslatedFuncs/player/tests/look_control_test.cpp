// Look control: the stick's heading rate and pitch target, the control settings and the
// port's mouse aim, which turns the heading and moves the pitch target itself.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "aim_hooks.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_look_control_test {
namespace {

constexpr std::uint32_t record = 0x80300000;
constexpr std::uint32_t selection = 0x80310000;
constexpr std::uint32_t scene = 0x80330000;
constexpr std::uint32_t block = 0x8010A530;
constexpr std::uint32_t settings = 0x80166080;

// What the stand-in for the port's mouse aim saw and does: it turns the heading by `turn`
// and, like the port's hook, adds its kept pitch offset to the target.
struct HookCall {
    std::uint32_t heading;
    float heading_scale;
    std::uint32_t pitch;
    float pitch_scale;
    float target;
    float lowest;
    float highest;
};
// Globals, because the hook is a plain function pointer with no object to carry them; SetUp resets
// all three.
std::vector<HookCall> hook_calls;
float hook_turn = 0.0f;
float hook_pitch_offset = 0.0f;

void mouse_aim(std::uint8_t* rdram, std::uint32_t heading, float heading_scale, std::uint32_t pitch, float pitch_scale,
               std::uint64_t* target, float lowest, float highest) {
    // The target arrives as a 64-bit register value whose low 32 bits are the float; the new
    // target goes back sign extended, as a register would hold it.
    const float t = std::bit_cast<float>(static_cast<std::uint32_t>(*target));
    hook_calls.push_back({heading, heading_scale, pitch, pitch_scale, t, lowest, highest});
    vexo::store_f32(rdram, heading, vexo::load_f32(rdram, heading) + hook_turn);
    *target = vexo::sign_extend(std::bit_cast<std::uint32_t>(t + hook_pitch_offset));
}

class PlayerLookControlTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        hook_calls.clear();
        hook_turn = 0.0f;
        hook_pitch_offset = 0.0f;
        varkon::set_mouse_aim_hook(mouse_aim);
        put_f32(0x80104E78, 1.0f);
        put_f32(0x800FA40C, 99.0f);  // the approach's snap rate, out of the way
        put_f32(0x800FA408, 1.0f);

        // The record's selection byte at +0x20 picks the 8-byte settings entry, so entry 1 starts
        // at settings + 8.
        put_u32(record + 0x6D8, selection);
        put_u8(selection + 0x20, 1);
        put_u8(settings + 8 + 0, 200);  // turn sensitivity: s = 200 * 0.01 - 1 = 1
        put_u8(settings + 8 + 1, 150);  // look sensitivity: t = 150 * 0.01 - 1 = 0.5
        put_u8(settings + 8 + 2, 2);    // plain pitch rate
        put_f32(0x800FDC54, 0.5f);
        put_f32(0x800FDC58, 1.0f);
        put_f32(0x800FDC5C, 0.01f);
        put_f32(0x800FDC60, 0.25f);
        put_f32(0x800FDC64, 0.5f);
        put_f32(0x800FDC68, 0.01f);
        put_f32(0x800FDC6C, 1.0f);
        put_f32(0x800FDC70, 0.5f);
        put_f32(0x800FDC74, 0.25f);
        put_f32(0x800FDC78, 0.375f);
        put_f32(0x800FDC7C, 0.0625f);
        put_f32(0x800FDC80, 1.0f);
        put_f32(0x800FDC84, 0.5f);
        put_f32(0x800FDC88, 1.0f);
        put_f32(0x800FDC8C, 1.0f);
        put_f32(0x800FDC90, 1.0f);
        put_f32(0x800FDC94, 1.0f);
        // Turn gain 2, turn rate 0.5, pitch rates 1 and 0.5, limits -0.6 and 0.8.
        put_f32(block + 0x00, 2.0f);
        put_f32(block + 0x04, 0.5f);
        put_f32(block + 0x08, 1.0f);
        put_f32(block + 0x0C, 0.5f);
        put_f32(block + 0x10, -0.6f);
        put_f32(block + 0x14, 0.8f);
        put_f32(record + 0x6C, 1.0f);
        // Checks the record is passed and answers scene_answer, 0 unless a test sets a scene whose
        // +0x54 holds surface bits.
        fake(game::obj_rec136, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), record);
            vexo::return_s32(c, static_cast<std::int32_t>(scene_answer));
        });
    }

    void TearDown() override {
        varkon::set_mouse_aim_hook(nullptr);
        testkit::GameTest::TearDown();
    }

    // The look block goes in as the third argument, after the record twice.
    void look() { call(game::player_read_mouse_look, {record, record, block}); }

    std::uint32_t scene_answer = 0;
};

TEST_F(PlayerLookControlTest, LookLockLeavesEverythingAndDoesNotReadTheMouse) {
    // A nonzero lock at 0x1354 skips the whole step, the hook included.
    put_u32(record + 0x1354, 1);
    put_f32(record + 0xD3C, 1.0f);
    put_f32(record + 0xD40, -0.5f);
    put_f32(record + 0xDD0, 0.25f);
    hook_turn = 1.0f;
    look();
    EXPECT_TRUE(hook_calls.empty());
    EXPECT_EQ(f32_at(record + 0x6C), 1.0f);
    EXPECT_EQ(f32_at(record + 0xDD0), 0.25f);
}

TEST_F(PlayerLookControlTest, StickTurnsByTheSettingsRateAndTiltsTowardItsTarget) {
    put_f32(record + 0xD3C, 1.0f);   // target heading 1 + 1 * 1 * 2 * 0.5 = 2
    put_f32(record + 0xD40, -0.5f);  // up: target 0.5 * 0.8 = 0.4
    look();
    EXPECT_FLOAT_EQ(f32_at(record + 0x6C), 1.375f) << "rate (0.5 + 0.25 * 1) * 0.5";
    EXPECT_FLOAT_EQ(f32_at(record + 0xDD0), 0.1f) << "rate (0.25 + 0.5 * 0.5) * 0.5 toward 0.4";
    ASSERT_EQ(hook_calls.size(), 1u);
    const HookCall& h = hook_calls[0];
    EXPECT_EQ(h.heading, record + 0x6C);
    EXPECT_EQ(h.pitch, record + 0xDD0);
    EXPECT_EQ(h.heading_scale, 1.0f);
    EXPECT_EQ(h.pitch_scale, 1.0f);
    EXPECT_FLOAT_EQ(h.target, 0.4f);
    EXPECT_EQ(h.lowest, -0.6f);
    EXPECT_EQ(h.highest, 0.8f);

    // A negative factor here flips which limit a downward stick uses: -0.5 * -1 * -0.6 = -0.3.
    put_f32(0x800FDC8C, -1.0f);
    put_f32(record + 0xD40, 0.5f);  // down: target -0.5 * -1 * -0.6 = -0.3
    look();
    EXPECT_FLOAT_EQ(hook_calls.back().target, -0.3f);
}

// Where the stick may not turn (no gain, or a surface holding the heading), the mouse
// still turns.
TEST_F(PlayerLookControlTest, MouseTurnsWhereTheStickMayNot) {
    struct Case {
        std::string name;
        float gain;
        std::uint32_t surface;
    };
    // Gain 0, gain -0 and the single bit 0x2000 stop the stick, so only the hook's 0.25 turns the
    // heading to 1.25; with 0x6000 the stick's 0.375 step is added as well.
    for (const Case& c : std::vector<Case>{{"no gain", 0.0f, 0},
                                           {"negative zero gain", -0.0f, 0},
                                           {"holding surface", 2.0f, 0x2000},
                                           {"both surface bits", 2.0f, 0x6000}}) {
        put_f32(record + 0x6C, 1.0f);
        put_f32(block + 0x00, c.gain);
        put_u32(scene + 0x54, c.surface);
        scene_answer = scene;
        put_f32(record + 0xD3C, 1.0f);
        hook_turn = 0.25f;
        look();
        const float expected = c.surface == 0x6000 ? 1.0f + 1.0f * 0.375f + 0.25f : 1.25f;
        EXPECT_FLOAT_EQ(f32_at(record + 0x6C), expected) << c.name;
    }
}

TEST_F(PlayerLookControlTest, CentredStickKeepsAMousePitchAndLevelsAStickPitch) {
    put_f32(record + 0xDD0, 0.3f);
    // A centred stick passes a level target of 0; the pitch stays at 0.3 only because the hook
    // adds its offset back.
    hook_pitch_offset = 0.3f;  // the mouse set this pitch: the hook keeps its offset
    look();
    EXPECT_FLOAT_EQ(f32_at(record + 0xDD0), 0.3f);
    EXPECT_EQ(hook_calls.back().target, 0.0f);

    hook_pitch_offset = 0.0f;  // the stick set it: the target is level
    look();
    EXPECT_FLOAT_EQ(f32_at(record + 0xDD0), 0.3f - 0.3f * 0.25f);
}

TEST_F(PlayerLookControlTest, PitchRateOverridesAsATable) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t keep_plain;
        std::int32_t zoom_state;
        float rate;
    };
    // Mode 1 uses 0.0625 and mode 0 uses 0.375; the keep byte at +5 returns mode 0 to the plain
    // 0.25 unless the zoom state is 2; mode 3 stays plain at 0.25.
    for (const Case& c : std::vector<Case>{
             {1, 0, 0, 0.0625f}, {0, 0, 0, 0.375f}, {0, 1, 0, 0.25f}, {0, 1, 2, 0.375f}, {3, 0, 1, 0.25f}}) {
        put_u8(settings + 8 + 2, c.mode);
        put_u8(settings + 8 + 5, c.keep_plain);
        put_u32(record + 0xF4C, static_cast<std::uint32_t>(c.zoom_state));
        put_f32(record + 0xDD0, 0.0f);
        put_f32(record + 0xD40, -1.0f);  // target 0.8
        look();
        EXPECT_FLOAT_EQ(f32_at(record + 0xDD0), 0.8f * c.rate)
            << int(c.mode) << " " << int(c.keep_plain) << " " << c.zoom_state;
    }
}

TEST_F(PlayerLookControlTest, ComputerDrivenRecordUsesTheBaseRatesAlone) {
    // A computer-driven record skips the settings, so sensitivity and mode do not scale its rates.
    put_u32(record + 0x146C, 1);
    put_u8(settings + 8 + 2, 1);  // would override the pitch rate for a controller
    put_f32(record + 0xD3C, 1.0f);
    put_f32(record + 0xD40, -1.0f);
    look();
    EXPECT_FLOAT_EQ(f32_at(record + 0x6C), 1.25f) << "0.5 * 0.5";
    EXPECT_FLOAT_EQ(f32_at(record + 0xDD0), 0.8f * 0.125f) << "0.25 * 0.5";
}

TEST_F(PlayerLookControlTest, ZoomSlowsBothRatesAndNoSettingsEntryReadsAsZero) {
    // Zoom at 0xF50 scales the heading step by 0.5: 1 + 0.375 * 0.5.
    put_f32(record + 0xF50, 1.0f);  // m = 1 - 1 * 0.5
    put_f32(record + 0xD3C, 1.0f);
    look();
    EXPECT_FLOAT_EQ(f32_at(record + 0x6C), 1.0f + 0.375f * 0.5f);

    put_f32(record + 0xF50, 0.0f);
    put_f32(record + 0x6C, 1.0f);
    // Selection 0xFF has no entry, so both sensitivities read as 0 * 0.01 - 1 = -1 and the heading
    // rate becomes (0.5 - 0.25) * 0.5 = 0.125.
    put_u8(selection + 0x20, 0xFF);   // no entry: s = 0 * 0.01 - 1
    // Bytes just before entry 1, planted to show they are not read as an entry.
    put_u8(settings + 0 - 8 + 2, 1);  // the bytes before the table are not an entry
    put_u8(settings - 8 + 0, 255);
    look();
    EXPECT_FLOAT_EQ(f32_at(record + 0x6C), 1.0f + (0.5f - 0.25f) * 0.5f);
}

TEST_F(PlayerLookControlTest, NothingHappensWithoutAnInstalledHook) {
    // Without a hook the pitch still moves toward the up target 0.8 at the plain rate: 0.8 * 0.25
    // = 0.2.
    varkon::set_mouse_aim_hook(nullptr);
    put_f32(record + 0xD40, -1.0f);
    look();
    EXPECT_FLOAT_EQ(f32_at(record + 0xDD0), 0.2f);
}

}  // namespace
}  // namespace player_look_control_test
