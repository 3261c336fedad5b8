// The camera's fog, far distance and field of view blending toward the region under it, the
// surface sound requests, and the light animation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

// These are the camera record, the world record and the world's block. The region table begins 8
// bytes past the counted-table header at block+0x40.
constexpr std::uint32_t env_camera = 0x80400000;
constexpr std::uint32_t env_world = 0x8013DC70;
constexpr std::uint32_t env_block = 0x80300000;
constexpr std::uint32_t env_regions = env_block + 0x40 + 8;
constexpr std::uint32_t env_triangle = 0x80310000;  // surface 1
// This is the record the fake at 0x002930F8 returns once a test sets `large`, where 0 means no
// record.
constexpr std::uint32_t env_large = 0x80320000;

// One set of a region holds the fog colour, the fog near value as an unsigned word, the far
// distance and the field of view.
struct EnvSet {
    std::uint8_t r, g, b;
    std::uint32_t near;
    float far, fov;
};

class CameraEnvironmentTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(env_world, 4);
        // World state 4 is written, and world+0x70 points at the block the update reads its
        // regions from.
        put_u32(env_world + 0x70, env_block);
        put_u32(env_block, 1);
        put_u32(env_block + 4, 0x40);
        put_u32(env_block + 8, 0x40 + 8 + 2 * 136);  // the block's end
        put_u32(env_block + 0x40, 136);  // the counted table of two region records
        put_u32(env_block + 0x44, 2);
        // Region 0 serves a triangle of surface 0 and a camera with no triangle, while
        // env_triangle picks region 1.
        region(0, {10, 20, 30, 100, 1000.0f, 60.0f}, {40, 50, 60, 200, 2000.0f, 70.0f}, 0xF0);
        region(1, {200, 100, 0, 900, 3000.0f, 90.0f}, {1, 2, 3, 4, 5.0f, 6.0f}, 0x10);
        // A triangle's first halfword selects its region record.
        put_u16(env_triangle, 1);

        put_f32(0x800FB3F0, 500.0f);  // far and field of view of the paused view
        put_f32(0x800FB3F4, 45.0f);
        put_f32(0x800FB3F8, 0.75f);  // blend position of a change at once
        put_f32(0x800FB3FC, 1.0f);   // blend position of a finished blend
        put_f32(0x800FB400, 1.0f);
        put_f32(0x800FB404, 1.0f);
        put_f64(0x800FB408, -2.0);  // ease: 3p^2 - 2p^3
        put_f64(0x800FB410, 3.0);
        put_f32(0x800FB418, 255.0f);
        put_f32(0x800FB41C, 2147483648.0f);
        // This is the top of the fog near range, and TheFogNearValueStaysWithinItsRange shows
        // values held to it.
        put_f32(0x800FB470, 995.0f);
        put_u32(0x80104E70, 7);  // frame counter
        put_f32(0x80104E78, 1.0f);

        // 0xFFFFFFFF marks that no surface has been taken yet, which makes the first surface apply
        // at once.
        put_u32(env_camera + 0x518, 0xFFFFFFFF);
        fake_at(0x002930F8, [this](std::uint8_t*, MipsContext* c) { c->gpr[2] = static_cast<std::int32_t>(large); });
        // The fake reports whether a window is open, which cancels the mode bit and state 0x1000
        // as a reason for the alternative set.
        fake(game::float_helper_1257, [this](std::uint8_t*, MipsContext* c) { c->gpr[2] = window_open ? 1 : 0; });
    }

    // Region record i: normal and alternative sets, the alternative alpha, blend time 4.
    void region(std::uint32_t i, EnvSet normal, EnvSet alt, std::uint8_t alt_alpha) {
        // Records are 136 bytes, with set 0 normal and set 1 alternative. Each set has its colour
        // at +4·set, its near at +8+4·set, and its far and fov at +0x10+8·set.
        const std::uint32_t s = env_regions + 136 * i;
        for (std::uint32_t set = 0; set < 2; ++set) {
            const EnvSet& v = set == 0 ? normal : alt;
            put_u8(s + 4 * set, v.r);
            put_u8(s + 4 * set + 1, v.g);
            put_u8(s + 4 * set + 2, v.b);
            put_u32(s + 8 + 4 * set, v.near);
            put_f32(s + 0x10 + 8 * set, v.far);
            put_f32(s + 0x14 + 8 * set, v.fov);
        }
        // Only the alternative set gets an alpha, at +7. The normal alpha byte stays 0, so fog
        // from the normal set has alpha 0.
        put_u8(s + 7, alt_alpha);
        // With blend time 4 and frame factor 1, each update moves the blend position by 0.25, as
        // the step tests show.
        put_f32(s + 0x28, 4.0f);
        // +0x62 holds the music id and +0x63 the ambient id, which are 0x31 and 0x21 for region 1.
        put_u8(s + 0x62, static_cast<std::uint8_t>(0x30 + i));
        put_u8(s + 0x63, static_cast<std::uint8_t>(0x20 + i));
    }

    // One update blends the camera's fog, near, far and field of view toward its region and may
    // request sounds.
    void update() { call(game::view_environment_update, {env_camera}); }

    // The camera already on surface 1 with the given blend position.
    void settle_on_surface_one(float blend) {
        // Camera+0x58 is the floor triangle, +0x518 the surface in use and +0x51C the blend
        // position.
        put_u32(env_camera + 0x58, env_triangle);
        put_u32(env_camera + 0x518, 1);
        put_f32(env_camera + 0x51C, blend);
    }

    // The fog colour and alpha are the four bytes at camera+0x520, and the colour a blend starts
    // from sits at +0x524.
    std::vector<std::uint8_t> fog() const {
        return {u8_at(env_camera + 0x520), u8_at(env_camera + 0x521), u8_at(env_camera + 0x522),
                u8_at(env_camera + 0x523)};
    }

    std::uint32_t large = 0;
    bool window_open = false;
};

TEST_F(CameraEnvironmentTest, ACameraWithoutFloorTriangleTakesSurfaceZeroAndNeverRestartsItsBlend) {
    put_u32(0x80104E70, 0);  // the frame whose counter is 0 finishes the blend at once
    update();
    EXPECT_EQ(fog(), (std::vector<std::uint8_t>{10, 20, 30, 0}));
    EXPECT_EQ(u32_at(env_camera + 0x53C), 100u);
    EXPECT_EQ(f32_at(env_camera + 0x528), 1000.0f);
    EXPECT_EQ(f32_at(env_camera + 0x530), 60.0f);
    // A missing triangle selects region 0 but stores no surface, so the camera keeps its
    // no-surface mark.
    EXPECT_EQ(u32_at(env_camera + 0x518), 0xFFFFFFFFu);

    put_u32(0x80104E70, 8);
    put_f32(env_camera + 0x51C, 0.25f);
    update();
    EXPECT_EQ(f32_at(env_camera + 0x51C), 0.5f);  // stepped on, not restarted
    EXPECT_EQ(u32_at(env_camera + 0x518), 0xFFFFFFFFu);

    put_u32(env_world, 0);  // no world: nothing changes
    update();
    EXPECT_EQ(f32_at(env_camera + 0x51C), 0.5f);
}

TEST_F(CameraEnvironmentTest, ANewSurfaceBlendsFromTheValuesInUseWithACubicEase) {
    put_u32(env_camera + 0x58, env_triangle);
    update();  // the first surface applies at once: 0.75 + 0.25
    EXPECT_EQ(u32_at(env_camera + 0x518), 1u);
    EXPECT_EQ(f32_at(env_camera + 0x528), 3000.0f);
    EXPECT_EQ(fog(), (std::vector<std::uint8_t>{200, 100, 0, 0}));

    std::uint32_t surface_zero = 0x80310100;  // a triangle of surface 0
    put_u16(surface_zero, 0);
    // Moving to surface 0 restarts the blend from the values in use: far 3000, near 900 and colour
    // 200, 100, 0.
    put_u32(env_camera + 0x58, surface_zero);
    struct Step {
        float p;
        float far;
        std::vector<std::uint8_t> fog;
        std::uint32_t near;
    };
    // e = 0.15625, 0.5, 0.84375, 1, 1 (the position stops at its limit).
    const Step steps[] = {{0.25f, 2687.5f, {170, 87, 4, 0}, 775},
                          {0.5f, 2000.0f, {105, 60, 15, 0}, 500},
                          {0.75f, 1312.5f, {39, 32, 25, 0}, 225},
                          {1.0f, 1000.0f, {10, 20, 30, 0}, 100},
                          {1.0f, 1000.0f, {10, 20, 30, 0}, 100}};
    // At p = 0.25: e = 3·0.0625 - 2·0.015625 = 0.15625, so far = 3000 - 2000·0.15625 = 2687.5,
    // near = 900 - 800·0.15625 = 775, and red = 200 - 190·0.15625 = 170.3, stored as 170.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.p);
        update();
        EXPECT_EQ(f32_at(env_camera + 0x51C), s.p);
        EXPECT_FLOAT_EQ(f32_at(env_camera + 0x528), s.far);
        EXPECT_EQ(fog(), s.fog);
        EXPECT_EQ(u32_at(env_camera + 0x53C), s.near);
        EXPECT_EQ(u32_at(env_camera + 0x540), 900u);  // the start stays that of the change
        EXPECT_EQ(f32_at(env_camera + 0x52C), 3000.0f);
    }
}

TEST_F(CameraEnvironmentTest, TheFogNearValueStaysWithinItsRange) {
    struct NearCase {
        std::uint32_t start;
        std::uint32_t target;
        float p;  // e = 3p^2 - 2p^3
        std::uint32_t near;
    };
    const NearCase cases[] = {
        {0, 500, 1.0f, 500},
        {0, 0xFFFFFFFF, 1.0f, 995},  // an unsigned target, not -1
        {0, 1000, 0.5f, 500},
        {100, 900, 2.0f, 0},    // e = -4: below 0
        {100, 300, -1.0f, 995}, // e = 5: above the range
    };
    // From 100 to 900 at p = 2: e = 12 - 16 = -4, which gives -3100 and is held at 0. From 100 to
    // 300 at p = -1: e = 3 + 2 = 5, which gives 1100 and is held at 995.
    for (const NearCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.target << " at " << c.p);
        // Each case starts settled at position 0, and counter 0 jumps the position to the
        // finished-blend value, here replaced by p.
        settle_on_surface_one(0.0f);
        // Region 1's normal near value is the target.
        put_u32(env_regions + 136 + 8, c.target);
        // Camera+0x540 is the near value the blend starts from.
        put_u32(env_camera + 0x540, c.start);
        put_u32(0x80104E70, 0);
        put_f32(0x800FB3FC, c.p);
        update();
        EXPECT_EQ(u32_at(env_camera + 0x53C), c.near);
    }
}

TEST_F(CameraEnvironmentTest, TheLargeRecordsStateChoosesTheAlternativeSet) {
    struct AltCase {
        const char* what;
        std::uint32_t mode;
        std::uint32_t state;
        bool window;
        std::vector<std::uint8_t> fog;
        float far;
    };
    const std::vector<std::uint8_t> normal = {10, 20, 30, 0};
    const std::vector<std::uint8_t> alt = {40, 50, 60, 0xC0};  // the alpha 0xF0 is held at 0xC0
    const std::vector<std::uint8_t> swapped = {40, 60, 50, 0xC0};
    // The mode bit 0x40 at large+0xCE8 or state 0x1000 at large+0x38 picks the alternative set.
    // 0x10000 swaps green and blue, but only together with 0x1000, and 0x8000 cancels the swap. An
    // open window undoes the mode bit and 0x1000 unless 0x8000 or 0x10000 is also set.
    const AltCase cases[] = {
        {"no state", 0, 0, false, normal, 1000.0f},
        {"mode bit", 0x40, 0, false, alt, 2000.0f},
        {"state bit", 0, 0x1000, false, alt, 2000.0f},
        {"b swaps green and blue", 0, 0x11000, false, swapped, 2000.0f},
        {"a wins over b", 0, 0x19000, false, alt, 2000.0f},
        {"b needs the alternative state", 0, 0x10000, false, normal, 1000.0f},
        {"window open", 0x40, 0x1000, true, normal, 1000.0f},
        {"window open keeps a", 0, 0x9000, true, alt, 2000.0f},
        {"window open keeps b", 0, 0x11000, true, swapped, 2000.0f},
    };
    // With surface 0 and counter 0, each case's chosen set applies in full at once.
    put_u32(env_camera + 0x58, 0x80310100);  // a triangle of surface 0
    put_u32(0x80104E70, 0);
    large = env_large;
    for (const AltCase& c : cases) {
        SCOPED_TRACE(c.what);
        put_u32(env_large + 0xCE8, c.mode);
        put_u32(env_large + 0x38, c.state);
        window_open = c.window;
        update();
        EXPECT_EQ(fog(), c.fog);
        EXPECT_EQ(f32_at(env_camera + 0x528), c.far);
        // Near and field of view follow the same set as far: 200 and 70 for the alternative set,
        // 100 and 60 for the normal one.
        EXPECT_EQ(u32_at(env_camera + 0x53C), c.far == 2000.0f ? 200u : 100u);
        EXPECT_EQ(f32_at(env_camera + 0x530), c.far == 2000.0f ? 70.0f : 60.0f);
    }
}

TEST_F(CameraEnvironmentTest, ABlendRestartsOnlyOnAChangeOrInTheAlternativeState) {
    struct RestartCase {
        const char* what;
        std::int32_t surface_before;
        float blend_before;
        std::uint32_t state;
        float blend_after;
    };
    const RestartCase cases[] = {
        {"first surface: at once", -1, 0.5f, 0, 1.0f},
        {"new surface: from 0", 0, 0.5f, 0, 0.25f},
        {"new surface with the at-once bit", 0, 0.5f, 0x20000, 1.0f},
        {"same surface: continues", 1, 0.5f, 0, 0.75f},
        {"same surface in the alternative state: at once", 1, 0.0f, 0x1000, 1.0f},
    };
    large = env_large;
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.what);
        settle_on_surface_one(c.blend_before);
        put_u32(env_camera + 0x518, static_cast<std::uint32_t>(c.surface_before));
        put_u32(env_large + 0x38, c.state);
        // The values in use are seeded and the start cleared, and only a restart copies the values
        // in use into the start at +0x524.
        put_u32(env_camera + 0x520, 0x01020304);
        put_u32(env_camera + 0x524, 0);
        update();
        EXPECT_EQ(f32_at(env_camera + 0x51C), c.blend_after);
        EXPECT_EQ(u32_at(env_camera + 0x518), 1u);
        // The at-once bit still counts as a restart because the surface changed.
        const bool restarted = c.surface_before != 1 || c.state == 0x1000;
        EXPECT_EQ(u32_at(env_camera + 0x524), restarted ? 0x01020304u : 0u);
    }
}

TEST_F(CameraEnvironmentTest, ThePausedViewTakesTheFixedFarAndFieldOfView) {
    settle_on_surface_one(0.0f);
    // 0x80124ECD set to 1 gives the paused view. Far and both field-of-view words take the fixed
    // values, and the blend position does not step.
    put_u8(0x80124ECD, 1);
    update();
    EXPECT_EQ(f32_at(env_camera + 0x528), 500.0f);
    EXPECT_EQ(f32_at(env_camera + 0x530), 45.0f);
    EXPECT_EQ(f32_at(env_camera + 0x534), 45.0f);
    EXPECT_EQ(f32_at(env_camera + 0x51C), 0.0f);  // no blend step

    put_u32(0x801660C4, 1);  // a free view blends on while paused
    update();
    EXPECT_EQ(f32_at(env_camera + 0x51C), 0.25f);
}

TEST_F(CameraEnvironmentTest, TheFirstPoolCameraRequestsItsSurfacesSounds) {
    std::vector<std::uint32_t> ambient, music;
    std::uint32_t a8 = 0;
    // The mode check is faked to pass, and the other fakes supply the two record values and
    // collect each ambient and music id requested.
    fake(game::game_mode_is_one, [](std::uint8_t*, MipsContext* c) { c->gpr[2] = 1; });
    fake(game::current_rec_a8, [&](std::uint8_t*, MipsContext* c) { c->gpr[2] = a8; });
    fake(game::current_rec_ac, [](std::uint8_t*, MipsContext* c) { c->gpr[2] = 0; });
    fake(game::snd_req_set_ambient, [&](std::uint8_t*, MipsContext* c) { ambient.push_back(static_cast<std::uint32_t>(c->gpr[4])); });
    fake(game::snd_req_music_set, [&](std::uint8_t*, MipsContext* c) { music.push_back(static_cast<std::uint32_t>(c->gpr[4])); });
    settle_on_surface_one(0.0f);
    // 0x801647C4 names the first pool camera, and only that camera requests sounds.
    put_u32(0x801647C4, env_camera);
    put_u32(0x801660E0, 1);
    struct SoundCase {
        const char* what;
        std::uint32_t game_mode, state, first_camera, a8;
        std::vector<std::uint32_t> ambient, music;
    };
    const SoundCase cases[] = {
        {"surface sounds", 0, 0, env_camera, 0, {0x21}, {0x31}},
        {"alternative state: mode 16", 0, 0x1000, env_camera, 0, {16}, {0x31}},
        {"other game mode: surface mode, no music", 1, 0x1000, env_camera, 0, {0x21}, {}},
        {"sequence value set: music only", 0, 0, env_camera, 5, {}, {0x31}},
        {"not the first pool camera", 0, 0, 0x80400100, 0, {}, {}},
    };
    large = env_large;
    // Region 1 gives ambient 0x21 and music 0x31. The alternative state turns the ambient into 16
    // only in game mode 0, game mode 1 drops the music, and a nonzero current_rec_a8 drops the
    // ambient.
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.what);
        ambient.clear();
        music.clear();
        put_u32(0x801659C0, c.game_mode);
        put_u32(env_large + 0x38, c.state);
        put_u32(0x801647C4, c.first_camera);
        a8 = c.a8;
        update();
        EXPECT_EQ(ambient, c.ambient);
        EXPECT_EQ(music, c.music);
    }
}

TEST_F(CameraEnvironmentTest, TheLightsSwingWithTheFrameCounter) {
    constexpr float pi = std::numbers::pi_v<float>;
    // The host's sine and cosine stand in for the game's, whose tables are not loaded here.
    fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
    fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
    // Frame counter 2 scales every angle, such as pi/8 × 2 × n for the swing.
    put_u32(0x80104E70, 2);
    put_f32(0x800FB348, pi / 8);  // x 2 frames x n: angles pi/2, 3pi/4, pi
    put_f32(0x800FB34C, 1.0f);
    put_f32(0x800FB358, 1.0f);
    put_f32(0x800FB350, 100.0f);
    put_f32(0x800FB360, 20.5f);
    put_f32(0x800FB354, 2147483648.0f);
    put_f32(0x800FB35C, 50.0f);
    put_f32(0x800FB364, 200.5f);
    put_f32(0x800FB368, 10.0f);
    put_f32(0x800FB378, pi / 24);  // x 6t, 8t, 10t: pi/2, 2pi/3, 5pi/6
    put_f32(0x800FB390, 1.0f);
    put_f32(0x800FB394, 100.0f);
    put_f32(0x800FB3B0, pi / 16);  // red at 2t: sin = 0.7071
    put_f32(0x800FB3B4, 100.0f);
    put_f32(0x800FB3B8, 50.5f);
    put_f32(0x800FB3C8, pi / 4);  // green: sin = 1
    put_f32(0x800FB3CC, -40.0f);
    put_f32(0x800FB3D0, 100.5f);
    put_f32(0x800FB3E0, pi / 12);  // blue: sin = 0.5
    put_f32(0x800FB3E4, 200.0f);
    put_f32(0x800FB3E8, 9.5f);
    // One call writes the ambient and light colours, the light direction and the camera's fog
    // colour.
    call(game::view_lights_animate, {env_camera});

    // Each colour goes to two 4-byte slots: ambient at 0x80103310 and 0x80103314, light at
    // 0x80103318 and 0x8010331C.
    const std::uint8_t ambient[3] = {220, 191, 120};
    const std::uint8_t colour[3] = {190, 175, 140};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(u8_at(0x80103310 + i), ambient[i]) << i;
        EXPECT_EQ(u8_at(0x80103314 + i), ambient[i]) << i;
        EXPECT_EQ(u8_at(0x80103318 + i), colour[i]) << i;
        EXPECT_EQ(u8_at(0x8010331C + i), colour[i]) << i;
    }
    // (1, 0.866, -0.866) scaled to length 1, then by 100.
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(0x80103320)), 63);
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(0x80103321)), 54);
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(0x80103322)), -54);
    // 121.2 & 0xF8, 60.5 & 0xF8, 109.5 & 0xF8.
    const std::vector<std::uint8_t> fog = {120, 56, 104};
    // The fog in use and the blend start at +0x524 both receive the same animated colour.
    EXPECT_EQ((std::vector<std::uint8_t>{u8_at(env_camera + 0x520), u8_at(env_camera + 0x521),
                                         u8_at(env_camera + 0x522)}),
              fog);
    EXPECT_EQ((std::vector<std::uint8_t>{u8_at(env_camera + 0x524), u8_at(env_camera + 0x525),
                                         u8_at(env_camera + 0x526)}),
              fog);
}

}  // namespace
