// Weather particles: the shape, spawning around the player or an emitter, the per-frame
// motion, landings and the hand-out of particles to emitter objects.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

// Fixed guest addresses for the player, the weather source and its descriptor, the world block,
// the weather mode, the current-source word, the sweep result and a scratch identity matrix.
constexpr std::uint32_t rain_player = 0x80600000;
constexpr std::uint32_t rain_source = 0x80610000;
constexpr std::uint32_t rain_source_desc = 0x80611018;
constexpr std::uint32_t rain_world = 0x8013DC70;
constexpr std::uint32_t rain_mode = 0x8015ADD0;
constexpr std::uint32_t rain_source_word = 0x8015ADB4;
constexpr std::uint32_t rain_sweep_result = 0x80630000;
constexpr std::uint32_t rain_identity = 0x80640000;

// Particles are 0x70 bytes apart. The fields used here are position at 0x40/0x44/0x48, width 0x4C,
// height 0x50, int16 speed 0x54, sway state 0x56, sway 0x58, lifetime 0x60, int16 ground 0x64, hit
// flag 0x66 and owner 0x68.
std::uint32_t rain_particle(std::uint32_t i) { return 0x801688C0 + 0x70 * i; }
std::uint32_t rain_emitter(std::uint32_t i) { return 0x80620000 + 0x1000 * i; }
// The pointer stored at +0x18 of each object is its descriptor's address less 0x18.
std::uint32_t rain_emitter_desc(std::uint32_t i) { return rain_emitter(i) + 0x800 + 0x18; }

class WeatherTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_f32(0x80104E78, 1.0f);
        // The shape stores the source's wind values times this scale: 6 gives 3 and 8 gives 4.
        put_f32(0x800FB250, 0.5f);   // wind scale
        put_f32(0x800FB264, 2.0f);   // default width
        put_f32(0x800FB268, 30.0f);  // default height bounds
        put_f32(0x800FB26C, 40.0f);
        put_f32(0x800FB270, 12.0f);  // default speed bounds
        put_f32(0x800FB274, 16.0f);
        put_f32(0x800FB278, 0.25f);  // lead of the spawn square
        put_f32(0x800FB27C, 5000.0f);
        put_f32(0x800FB280, 7.0f);
        put_f32(0x800FB284, 2.0f);   // lift above the hit
        put_f32(0x800FB288, 100.0f); // default ground below the player
        // The sweep result's height 40.7, with the lift of 2, ends up as 42 in a particle's int16
        // ground field.
        put_u32(0x80126FE0, rain_sweep_result);
        put_f32(rain_sweep_result + 0xE8, 40.7f);
        put_u32(rain_source + 0x18, rain_source_desc - 0x18);
        for (std::uint32_t i = 0; i < 3; ++i) put_u32(rain_emitter(i) + 0x18, rain_emitter_desc(i) - 0x18);
        put_f32(rain_player + 0x0C, 0.0f);
        put_f32(0x800FA360, 1.0f);  // the identity's one
        // The identity matrix is built once; the rot_y fake copies it, so spawn offsets stay
        // unrotated.
        call(game::math_mtx_identity, {rain_identity});
        put_u32(rain_player + 0x6C, 0x12345678);
        // The heading matrix: checked to come from the player's heading, kept straight.
        fake(game::math_mtx_rot_y, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 0x12345678u);
            for (std::uint32_t k = 0; k < 64; k += 4) put_u32(vexo::arg_u32(c, 0) + k, u32_at(rain_identity + k));
        });
        // Returns whatever `player` holds, so setting it to 0 simulates a missing player object.
        fake(game::obj_get_34, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x80164770u);
            vexo::return_s32(c, static_cast<std::int32_t>(player));
        });
        // Every integer draw returns next_random (3), which becomes the spawn offset in x and z.
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, next_random); });
        // Every float draw gives its lower bound.
        fake(game::math_rand_range, [](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, std::min(vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)));
        });
        // Checks that each sweep is vertical (same x and z at both ends) and runs 5000 down. It
        // counts calls and reports a hit while sweep_hits is set.
        fake(game::sweep_segment_once, [this](std::uint8_t* ram, MipsContext* c) {
            EXPECT_EQ(vexo::stack_arg_u32(ram, c, 3), 0x80126E00u);
            EXPECT_EQ(vexo::arg_u32(c, 1), vexo::stack_arg_u32(ram, c, 0));  // straight down
            EXPECT_EQ(vexo::arg_u32(c, 3), vexo::stack_arg_u32(ram, c, 2));
            EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 2)) - 5000.0f, std::bit_cast<float>(vexo::stack_arg_u32(ram, c, 1)));
            ++sweeps;
            vexo::return_s32(c, sweep_hits ? 1 : 0);
        });
        // Records each emitted effect as object, kind, x, y, z and the last stack argument, so a
        // landing can be compared as one value.
        fake(game::obj_emit_fx, [this](std::uint8_t* ram, MipsContext* c) {
            effects.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), std::bit_cast<float>(vexo::arg_u32(c, 2)),
                               std::bit_cast<float>(vexo::arg_u32(c, 3)), std::bit_cast<float>(vexo::stack_arg_u32(ram, c, 0)),
                               vexo::stack_arg_u32(ram, c, 1)});
        });
    }

    // The source's flags go at descriptor +0 and its particle count at +2.
    void use_source(std::uint16_t flags, std::uint16_t count) {
        put_u32(rain_source_word, rain_source);
        put_u16(rain_source_desc, flags);
        put_u16(rain_source_desc + 2, count);
    }

    void place(std::uint32_t i, float x, float y, float z, std::int16_t speed) {
        put_f32(rain_particle(i) + 0x40, x);
        put_f32(rain_particle(i) + 0x44, y);
        put_f32(rain_particle(i) + 0x48, z);
        put_u16(rain_particle(i) + 0x54, static_cast<std::uint16_t>(speed));
    }

    void update() { call(game::view_weather_update, {rain_world}); }

    struct Effect {
        std::uint32_t object, kind;
        float x, y, z;
        std::uint32_t last;
        bool operator==(const Effect&) const = default;
    };

    // Per-test knobs for the fakes: the player object, the random draw, sweep counting and hit,
    // and the effects emitted.
    std::uint32_t player = rain_player;
    std::int32_t next_random = 3;
    int sweeps = 0;
    bool sweep_hits = true;
    std::vector<Effect> effects;
};

TEST_F(WeatherTest, TheShapeIsAStreakOrATexturedSquareInTheSourcesColours) {
    // With no source, the shape uses the default colours and a three-vertex streak.
    put_u32(rain_source_word, 0);
    call(game::view_weather_shape);
    EXPECT_EQ(f32_at(0x801688A0), 0.0f);
    EXPECT_EQ(u32_at(0x801687F0 + 12), 0xC0C0FF00u);       // default head colour
    EXPECT_EQ(u32_at(0x801687F0 + 16 + 12), 0xC0C0FF60u);  // default tail colour
    EXPECT_EQ(u16_at(0x801687F0 + 32), 1u);                // (1, -1) closes the streak

    use_source(0, 10);
    put_u16(rain_source_desc + 0x10, 6);
    put_u16(rain_source_desc + 0x12, 8);
    put_u32(rain_source_desc + 0x18, 0x01020304);
    put_u32(rain_source_desc + 0x1C, 0x05060708);
    // 0xFFFF as the texture means untextured, so the shape is still a streak.
    put_u16(rain_source_desc + 0x20, 0xFFFF);
    // This marker at the fourth vertex shows that only three vertices are written for a streak.
    put_u32(0x801687F0 + 48 + 12, 0xAAAAAAAA);
    call(game::view_weather_shape);
    EXPECT_EQ(f32_at(0x801688A0), 3.0f);
    EXPECT_EQ(f32_at(0x801688B0), 4.0f);
    EXPECT_EQ(u32_at(0x801687F0 + 12), 0x01020304u);
    EXPECT_EQ(u32_at(0x801687F0 + 32 + 12), 0x05060708u);
    EXPECT_EQ(u32_at(0x801687F0 + 48 + 12), 0xAAAAAAAAu);  // three vertices only

    std::vector<std::uint32_t> textures;
    fake(game::tex_helper_a, [&](std::uint8_t*, MipsContext* c) {
        textures.push_back(vexo::arg_u32(c, 0));
        textures.push_back(vexo::arg_u32(c, 1));
    });
    // A real texture id turns the streak into a four-corner square. The id is loaded once into the
    // slot at 0x80168830.
    put_u16(rain_source_desc + 0x20, 42);
    call(game::view_weather_shape);
    EXPECT_EQ(textures, (std::vector<std::uint32_t>{0x80168830, 42}));
    struct Corner {
        std::int16_t x, y, s, t;
        std::uint32_t colour;
    };
    const Corner corners[] = {{-1, 1, -32768, -32768, 0x01020304}, {1, 1, 0, -32768, 0x01020304},
                              {1, -1, 0, 0, 0x05060708},           {-1, -1, -32768, 0, 0x05060708}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t v = 0x801687F0 + 16 * i;
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(v)), corners[i].x) << i;
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(v + 2)), corners[i].y) << i;
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(v + 8)), corners[i].s) << i;
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(v + 10)), corners[i].t) << i;
        EXPECT_EQ(u32_at(v + 12), corners[i].colour) << i;
    }
}

TEST_F(WeatherTest, ThePlayersWeatherUpdatesAsManyParticlesAsTheSourceAsksUpTo64) {
    put_u32(rain_mode, 1);
    struct Case {
        std::uint16_t count;
        std::uint32_t moved;
    };
    // A count of 100 is clamped to 64, a count of 0 moves nothing, and a count of 5 moves only the
    // first five.
    for (const Case& c : {Case{100, 64}, Case{0, 0}, Case{5, 5}}) {
        use_source(0, c.count);
        for (std::uint32_t i = 0; i < 64; ++i) place(i, 0.0f, 1000.0f, 0.0f, 10);
        update();
        std::uint32_t moved = 0;
        // A moved particle falls by its speed, 10, from 1000 to 990.
        for (std::uint32_t i = 0; i < 64; ++i) moved += f32_at(rain_particle(i) + 0x44) == 990.0f ? 1 : 0;
        EXPECT_EQ(moved, c.moved) << c.count;
        EXPECT_EQ(f32_at(rain_particle(c.moved == 0 ? 0 : c.moved - 1) + 0x44), c.moved == 0 ? 1000.0f : 990.0f);
    }
    // In mode 0 the update moves no particle.
    put_u32(rain_mode, 0);
    place(0, 0.0f, 1000.0f, 0.0f, 10);
    update();
    EXPECT_EQ(f32_at(rain_particle(0) + 0x44), 1000.0f);
}

TEST_F(WeatherTest, TheResetFillsTheColumnAndSweepsOnEveryTenthSpawn) {
    put_u32(rain_mode, 1);
    put_f32(rain_player + 0x08, 100.0f);
    put_f32(rain_player + 0x0C, 50.0f);
    put_f32(rain_player + 0x10, 1000.0f);
    // The reset must clear this stale owner.
    put_u32(rain_particle(3) + 0x68, rain_emitter(0));
    put_u16(0x80104F64, 0);
    call(game::view_reset_records);
    EXPECT_EQ(sweeps, 6);  // spawns 10, 20, ..., 60
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(0x80104F64)), 4);
    for (std::uint32_t i = 0; i < 64; ++i) {
        // Particles 9, 19, ..., 59 were swept, so they get hit flag 1 and ground 42; the rest keep
        // 0.
        const bool swept = i % 10 == 9;
        EXPECT_EQ(u16_at(rain_particle(i) + 0x66), swept ? 1u : 0u) << i;
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(rain_particle(i) + 0x64)), swept ? 42 : 0) << i;  // 40 + 2
    }
    // Without a source: a 1536-wide square led 384 ahead, the particle at its random
    // offset (3) less half the width, its height the bottom of the column.
    EXPECT_EQ(f32_at(rain_particle(0) + 0x40), 100.0f + 3.0f - 768.0f);
    EXPECT_EQ(f32_at(rain_particle(0) + 0x44), 50.0f);
    EXPECT_EQ(f32_at(rain_particle(0) + 0x48), 1000.0f - 384.0f + 3.0f - 768.0f);
    // The range fake gives lower bounds, so the width is 2, the height 30 and the speed 12.
    EXPECT_EQ(f32_at(rain_particle(0) + 0x4C), 2.0f);
    EXPECT_EQ(f32_at(rain_particle(0) + 0x50), 30.0f);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(rain_particle(0) + 0x54)), 12);
    EXPECT_EQ(u32_at(rain_particle(3) + 0x68), 0u);

    sweeps = 0;
    // With no player object, the reset makes no sweep.
    player = 0;
    call(game::view_reset_records);
    EXPECT_EQ(sweeps, 0);
}

TEST_F(WeatherTest, ALandingWithAGroundHitSplashesThereOtherwiseTheParticleRespawnsSilently) {
    put_f32(rain_player + 0x0C, 0.0f);  // default ground -100
    struct Case {
        std::int32_t mode;
        bool source;
        std::uint16_t flags;
        bool hit;
        std::vector<Effect> effects;
    };
    // A splash uses the source's kind from +0x22 (77) when there is a source, and 503 otherwise.
    // In mode 2 a splash needs flag 0x0008. A fall with no hit respawns the particle without an
    // effect.
    const std::vector<Case> cases = {
        {1, true, 0x0008, true, {{0, 77, 10.0f, 50.0f, 20.0f, 0}}},
        {1, true, 0x0000, true, {{0, 77, 10.0f, 50.0f, 20.0f, 0}}},
        {1, false, 0x0000, true, {{0, 503, 10.0f, 50.0f, 20.0f, 0}}},
        {1, true, 0x0008, false, {}},
        {2, true, 0x0000, true, {}},
        {2, true, 0x0008, true, {{0, 77, 10.0f, 50.0f, 20.0f, 0}}},
    };
    for (const Case& c : cases) {
        effects.clear();
        put_u32(rain_mode, static_cast<std::uint32_t>(c.mode));
        use_source(c.flags, 64);
        put_u16(rain_source_desc + 0x22, 77);
        if (!c.source) put_u32(rain_source_word, 0);
        put_u32(rain_particle(0) + 0x68, rain_emitter(0));
        put_u32(rain_emitter(0) + 0x114, 0x80000000);
        put_f32(rain_emitter(0) + 0x0C, -500.0f);
        // 55 falls by 10 to 45, below the hit ground 50. -95 falls to -105, below the default
        // ground -100.
        place(0, 10.0f, c.hit ? 55.0f : -95.0f, 20.0f, 10);
        put_u16(rain_particle(0) + 0x64, 50);
        put_u16(rain_particle(0) + 0x66, c.hit ? 1 : 0);
        update();
        EXPECT_EQ(effects, c.effects) << c.mode << c.source << c.flags << c.hit;
        // Either way, the particle must not stay at its fallen height.
        EXPECT_NE(f32_at(rain_particle(0) + 0x44), c.hit ? 45.0f : -105.0f) << "respawned";
    }
}

TEST_F(WeatherTest, AParticleAboveTheGroundKeepsFalling) {
    put_u32(rain_mode, 1);
    use_source(0, 64);
    // 61 falls by 10 to 51, still above the ground 50, so nothing lands.
    place(0, 10.0f, 61.0f, 20.0f, 10);
    put_u16(rain_particle(0) + 0x64, 50);
    put_u16(rain_particle(0) + 0x66, 1);
    update();
    EXPECT_EQ(f32_at(rain_particle(0) + 0x44), 51.0f);
    EXPECT_TRUE(effects.empty());
}

TEST_F(WeatherTest, ATimedParticleRespawnsWhenItsLifetimeRunsOutWhereverItIs) {
    put_u32(rain_mode, 1);
    // Flag 0x0020 gives particles a lifetime that counts down by 1 per update.
    use_source(0x0020, 64);
    // Speed 0 keeps the particle in place, so only the lifetime can trigger the respawn.
    place(0, 10.0f, -500.0f, 20.0f, 0);  // far below the ground
    put_f32(rain_particle(0) + 0x60, 1.5f);
    update();
    EXPECT_EQ(f32_at(rain_particle(0) + 0x60), 0.5f);
    EXPECT_EQ(f32_at(rain_particle(0) + 0x44), -500.0f);
    update();
    EXPECT_EQ(f32_at(rain_particle(0) + 0x60), 0.0f);  // respawned around the player
    // When the lifetime runs out, the particle respawns and is placed at height 768.
    EXPECT_EQ(f32_at(rain_particle(0) + 0x44), 768.0f);
}

TEST_F(WeatherTest, SwayingParticlesSwingBetweenTheirAmplitudes) {
    put_f32(0x800FB28C, 0.5f);
    put_f32(0x800FB290, 1.0f);
    put_f32(0x800FB294, 1.0f);
    put_f32(0x800FB298, 0.25f);
    put_f32(0x800FB29C, -0.25f);
    put_u32(rain_mode, 1);
    use_source(0x0002, 64);
    put_u16(rain_source_desc + 0x10, 2);  // wind A 1 along x
    put_f32(0x801688A0, 1.0f);
    struct Case {
        std::uint8_t state;
        float sway, next_sway;
        std::uint8_t next_state;
    };
    // State 1 grows the sway and switches to 2 once it passes an amplitude. State 2 shrinks it and
    // switches to 0 near zero. State 0 swings it negative and switches to 3. State 3 returns to 1.
    // The unknown state 7 keeps the sway and resets to 0.
    const Case cases[] = {
        {1, 0.0f, 2.0f, 1}, {1, 3.0f, 3.5f, 2},  {2, 2.0f, 1.0f, 2},   {2, 0.4f, 0.2f, 0},
        {0, -1.0f, -2.5f, 0}, {0, -3.0f, -3.5f, 3}, {3, -0.4f, -0.2f, 1}, {7, 1.5f, 1.5f, 0},
    };
    for (const Case& c : cases) {
        place(0, 10.0f, 500.0f, 20.0f, 4);
        put_u8(rain_particle(0) + 0x56, c.state);
        put_f32(rain_particle(0) + 0x58, c.sway);
        put_f32(rain_particle(0) + 0x5C, 4.0f);
        update();
        EXPECT_EQ(f32_at(rain_particle(0) + 0x58), c.next_sway) << int(c.state) << " " << c.sway;
        EXPECT_EQ(u8_at(rain_particle(0) + 0x56), c.next_state) << int(c.state) << " " << c.sway;
        // x moves by the new sway plus wind A's 1, and y falls by the speed 4 to 496.
        EXPECT_EQ(f32_at(rain_particle(0) + 0x40), 10.0f + c.next_sway + 1.0f) << int(c.state) << " " << c.sway;
        EXPECT_EQ(f32_at(rain_particle(0) + 0x44), 496.0f);
        EXPECT_EQ(f32_at(rain_particle(0) + 0x48), 20.0f);
    }
}

class WeatherEmitterTest : public WeatherTest {
protected:
    void SetUp() override {
        WeatherTest::SetUp();
        // Three emitters are listed in the world block, each asking for 3 particles unless changed
        // below.
        put_u32(rain_world + 0x1D140, 3);
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_u32(rain_world + 0x1D100 + 4 * i, rain_emitter(i));
            put_u16(rain_emitter_desc(i) + 2, 3);
            put_f32(rain_emitter_desc(i) + 0x04, 8.0f);   // half width
            put_f32(rain_emitter_desc(i) + 0x08, 50.0f);  // spawn height
            put_u16(rain_emitter_desc(i) + 0x24, 5);      // width bounds
            put_u16(rain_emitter_desc(i) + 0x26, 7);
            put_u16(rain_emitter_desc(i) + 0x14, 9);      // height bounds
            put_u16(rain_emitter_desc(i) + 0x16, 12);
            put_f32(rain_emitter_desc(i) + 0x28, 33.0f);  // lifetime
            put_u16(rain_emitter_desc(i) + 0x10, 4);      // wind A
            put_u16(rain_emitter_desc(i) + 0x20, 0xFFFF); // untextured
            put_f32(rain_emitter(i) + 0x08, 1000.0f);
            put_f32(rain_emitter(i) + 0x0C, 200.0f);
            put_f32(rain_emitter(i) + 0x10, 2000.0f);
        }
        put_u32(rain_emitter(0) + 0x114, 0x80000000);
        // This active word makes the emitter take no particles.
        put_u32(rain_emitter(1) + 0x114, 0x80008000);  // takes no particles
        put_u32(rain_emitter(2) + 0x114, 0x80000000);
        // Emitter 2 asks for only 2 particles.
        put_u16(rain_emitter_desc(2) + 2, 2);
    }

    std::vector<std::uint32_t> owners() const {
        std::vector<std::uint32_t> result;
        for (std::uint32_t i = 0; i < 64; ++i) result.push_back(u32_at(rain_particle(i) + 0x68));
        return result;
    }
};

TEST_F(WeatherEmitterTest, EmittersTakeFreeParticlesAndBecomeTheSource) {
    put_u32(rain_particle(1) + 0x68, rain_emitter(2));  // already taken
    update();
    EXPECT_EQ(u32_at(rain_mode), 2u);
    // The first emitter becomes the current source and the mode switches to 2.
    EXPECT_EQ(u32_at(rain_source_word), rain_emitter(0));
    EXPECT_EQ(f32_at(0x801688A0), 2.0f);  // the shape was rebuilt from the new source
    std::vector<std::uint32_t> expected(64, 0);
    expected[0] = expected[2] = expected[3] = rain_emitter(0);
    // Each emitter takes its count of free particles in order and skips particle 1, which is
    // already owned. Emitter 0 gets 0, 2 and 3, and emitter 2 adds 4 and 5.
    expected[1] = expected[4] = expected[5] = rain_emitter(2);
    EXPECT_EQ(owners(), expected);
    // Spawned above the emitter at the random offset less the half width, not yet fallen.
    EXPECT_EQ(f32_at(rain_particle(0) + 0x40), 1000.0f + 3.0f - 8.0f);
    // 250 is the emitter's y of 200 plus the spawn height of 50.
    EXPECT_EQ(f32_at(rain_particle(0) + 0x44), 250.0f);
    EXPECT_EQ(f32_at(rain_particle(0) + 0x48), 2000.0f + 3.0f - 8.0f);
    EXPECT_EQ(f32_at(rain_particle(0) + 0x4C), 5.0f);
    EXPECT_EQ(f32_at(rain_particle(0) + 0x50), 9.0f);
    // The lifetime comes from the descriptor at +0x28.
    EXPECT_EQ(f32_at(rain_particle(0) + 0x60), 33.0f);

    update();  // the emitters hold more particles each frame they ask
    EXPECT_EQ(u32_at(rain_particle(8) + 0x68), rain_emitter(0));
}

TEST_F(WeatherEmitterTest, AnEmitterThatStopsFreesItsParticlesAsTheyRespawn) {
    put_u32(rain_world + 0x1D140, 1);
    update();
    // The emitter stops taking particles.
    put_u32(rain_emitter(0) + 0x114, 0);
    place(0, 1000.0f, 100.0f, 2000.0f, 0);  // below the emitter: landed
    update();
    // Only the respawned particle is freed; particles 1 and 2 stay owned until they respawn, and
    // particle 3 was never owned.
    EXPECT_EQ(u32_at(rain_particle(0) + 0x68), 0u);
    EXPECT_EQ(u32_at(rain_particle(1) + 0x68), rain_emitter(0));
    EXPECT_EQ(u32_at(rain_particle(2) + 0x68), rain_emitter(0));
    EXPECT_EQ(u32_at(rain_particle(3) + 0x68), 0u);
}

TEST_F(WeatherEmitterTest, TheHandOutWaitsForTheGameModeAndThePlayersWeather) {
    // While this game-mode word is nonzero, the update hands out no particles.
    put_u32(0x801659C0, 1);
    update();
    put_u32(0x801659C0, 0);
    // Mode 1 (the player's weather) also blocks the hand-out, and the mode stays at 1.
    put_u32(rain_mode, 1);
    update();
    EXPECT_EQ(u32_at(rain_mode), 1u);
    EXPECT_EQ(owners(), std::vector<std::uint32_t>(64, 0));

    put_u32(rain_mode, 0);
    // Called directly in mode 0, assign hands out particles and sets mode 2.
    call(game::view_weather_assign, {rain_world, rain_player, rain_identity});
    EXPECT_EQ(u32_at(rain_mode), 2u);
    EXPECT_EQ(u32_at(rain_particle(0) + 0x68), rain_emitter(0));
}

TEST_F(WeatherEmitterTest, AnEmitterWithoutWidthSpawnsAtItsCentre) {
    // Half-width 0.25 is small enough that the random offset is not applied, so the particle
    // spawns at the emitter's x and z.
    put_f32(rain_emitter_desc(0) + 0x04, 0.25f);
    put_u32(rain_world + 0x1D140, 1);
    update();
    EXPECT_EQ(f32_at(rain_particle(0) + 0x40), 1000.0f);
    EXPECT_EQ(f32_at(rain_particle(0) + 0x48), 2000.0f);
}

}  // namespace
