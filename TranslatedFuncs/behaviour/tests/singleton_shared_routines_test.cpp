// The routines types I, D and E share: the nearest flagged point of a point array laid out
// in RDRAM, the tinted draw handlers against a call log, the end of a hit reaction and the
// state changes after one animation cycle.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace singleton_shared_test {
namespace {

// Tests for routines shared by types I, D and E, each run on memory written at fixed RDRAM
// addresses with callees replaced by fakes. put_points lays out a point array as a record holding
// a block pointer and a count, where the block starts with its own element size. nearest() runs
// the search from the origin with the output pre-filled with -7, so an untouched output can be
// recognised. log_draw_calls turns the draw callees into entries of one shared log. It also makes
// each logged callee write 9 to the tint mode word, so a check can tell whether the handler reset
// that word afterwards.
constexpr std::uint32_t obj = 0x80300000;
constexpr std::uint32_t actor = obj + 0x180;
// Record layout: word 0 is the block address, word 4 the element count.
constexpr std::uint32_t points = 0x80310000;  // array record
constexpr std::uint32_t block = 0x80311000;   // element size, then elements
// Elements start 8 bytes into the block. With a 0x14 stride, a routine using a fixed size would
// read the wrong coordinates.
constexpr std::uint32_t element_size = 0x14;  // not the usual size: the routine must use the block's
constexpr std::uint32_t where = 0x80312000;   // the point searched from
constexpr std::uint32_t out = 0x80312100;
constexpr std::uint32_t context = 0x80312200;

// One element as written: three floats at +0, +4 and +8, and the flag halfword at +0xC.
struct Point {
    float x, y, z;
    std::uint16_t flags;
};

class SingletonSharedRoutines : public testkit::GameTest {
protected:
    void put_points(const std::vector<Point>& list) {
        put_u32(points, block);
        put_u32(points + 4, static_cast<std::uint32_t>(list.size()));
        put_u32(block, element_size);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::uint32_t e = block + 8 + static_cast<std::uint32_t>(i) * element_size;
            put_f32(e, list[i].x);
            put_f32(e + 4, list[i].y);
            put_f32(e + 8, list[i].z);
            put_u16(e + 0xC, list[i].flags);
        }
    }
    std::int32_t nearest(std::uint16_t mask) {
        put_f32(where, 0.0f);
        put_f32(where + 4, 0.0f);
        put_f32(where + 8, 0.0f);
        // -7 in all three output floats marks the output as not written; the cases expecting -1
        // check that it survives.
        for (std::uint32_t k = 0; k < 3; ++k) put_f32(out + 4 * k, -7.0f);
        call(game::actor_nearest_flagged_point, {points, mask, where, out});
        // The search returns the chosen index, or -1 when no element matches.
        return static_cast<std::int32_t>(v0());
    }
    void log_draw_calls() {
        auto logged = [this](const char* name) {
            return [this, name](std::uint8_t* r, MipsContext* c) {
                // The object address is logged as 0 to keep expected strings short; any other
                // first argument appears as a number.
                log.push_back(std::string(name) + ":" +
                              std::to_string(vexo::arg_u32(c, 0) == obj ? 0 : vexo::arg_u32(c, 0)));
                // Every logged callee writes 9 to the tint mode word.
                vexo::store_u32(r, 0x80103A50, 9);
            };
        };
        fake(game::s0_1330, logged("shadow"));
        fake(game::draw3d_light_apply, logged("apply"));
        fake(game::draw3d_light_env_update, [this](std::uint8_t*, MipsContext*) { log.push_back("commit"); });
        fake(game::s0_1311, logged("model"));
        fake(game::obj_spawn_model_fx, [this](std::uint8_t* r, MipsContext*) {
            // Logs the tint mode word as it is when the effect call happens.
            log.push_back("fx tint " + std::to_string(vexo::load_u32(r, 0x80103A50)));
        });
    }
    std::vector<std::string> log;
};

TEST_F(SingletonSharedRoutines, NearestFlaggedPointKeepsTheFirstOfTheNearestMatches) {
    struct Case {
        const char* name;
        std::vector<Point> list;
        std::uint16_t mask;
        std::int32_t index;  // -1: the output stays as it was
    };
    // An element matches when its flags share any bit with the mask. Distance is compared as a
    // squared sum from the origin, and only a strictly smaller one replaces the current choice.
    // For example, {0,3,0} and {0,-3,0} tie at 9, so index 0 stays.
    const Case cases[] = {
        {"no elements", {}, 0xFFFF, -1},
        {"no element matches", {{1, 0, 0, 0x20}, {2, 0, 0, 0x40}}, 0x10, -1},
        {"tie keeps the lower index", {{0, 3, 0, 0x10}, {0, -3, 0, 0x10}, {3, 0, 0, 0x10}}, 0x10, 0},
        {"strictly nearer replaces", {{5, 0, 0, 0x10}, {0, 0, 4, 0x10}, {0, 2, 0, 0x30}}, 0x10, 2},
        {"nearer non-match never chosen", {{0, 1, 0, 0x01}, {9, 0, 0, 0x100}}, 0x100, 1},
        {"any shared bit matches", {{4, 0, 0, 0x11}, {3, 0, 0, 0x12}}, 0x10, 1},
        {"the high half of the mask counts", {{4, 0, 0, 0x8000}}, 0x8000, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put_points(k.list);
        EXPECT_EQ(nearest(k.mask), k.index);
        // On a match the chosen element's coordinates are copied to the output; otherwise the -7
        // fill remains.
        const Point expected = k.index < 0 ? Point{-7, -7, -7, 0} : k.list[static_cast<std::size_t>(k.index)];
        EXPECT_EQ(f32_at(out), expected.x);
        EXPECT_EQ(f32_at(out + 4), expected.y);
        EXPECT_EQ(f32_at(out + 8), expected.z);
    }
}

TEST_F(SingletonSharedRoutines, NearestFlaggedPointSumsInSinglePrecision) {
    // 2^24 + 1 is lost in single precision: (2^12)^2 + 1^2 ties with 2^24 and the first stays.
    put_points({{4096.0f, 1.0f, 0, 1}, {4096.0f, 0, 0, 1}});
    // 16777216 + 1 rounds to 16777216 as a float, so both sums are equal and index 0 keeps the
    // tie.
    EXPECT_EQ(nearest(1), 0);
}

TEST_F(SingletonSharedRoutines, DrawHandlersTintTheModelAndDrawTheShadowByVariant) {
    log_draw_calls();
    struct Handler {
        const char* name;
        MipsFunction function;
        std::uint32_t player;
        bool shadow_in_other_variants;
    };
    // The third field is the address each handler passes first to the light apply call.
    const Handler handlers[] = {{"I", game::actor_i_draw, 0x8016A680, false},
                                {"D", game::actor_d_draw, 0x8016A7A0, true},
                                {"E", game::actor_e_draw, 0x8016A840, false}};
    for (const Handler& h : handlers) {
        for (std::int8_t variant : {0, 1, 2}) {
            SCOPED_TRACE(std::string(h.name) + " variant " + std::to_string(variant));
            // All three handlers draw the shadow for variant 0, and D draws it in every variant.
            const bool shadow = variant == 0 || h.shadow_in_other_variants;
            // The variant byte is at actor +0x187; a nonzero word at actor +0x1A0 enables drawing.
            put_u8(actor + 0x187, static_cast<std::uint8_t>(variant));
            put_u32(actor + 0x1A0, 1);

            log.clear();
            put_u32(context, 1);
            put_u32(context + 4, 1);
            put_u32(0x80103A50, 5);
            call(h.function, {obj, actor, context});
            // Full pass order is shadow if any, light apply, commit, model, then the effect. The
            // effect already sees the tint word back at 0, though the model fake left 9.
            std::vector<std::string> full{"apply:" + std::to_string(h.player), "commit", "model:0", "fx tint 0"};
            if (shadow) full.insert(full.begin(), "shadow:0");
            EXPECT_EQ(log, full);
            EXPECT_EQ(u32_at(0x80103A50), 0u);

            // Without the model pass the tint mode word is left alone.
            log.clear();
            // A zero first context word skips the light, model and effect calls.
            put_u32(context, 0);
            put_u32(0x80103A50, 5);
            call(h.function, {obj, actor, context});
            EXPECT_EQ(log, shadow ? std::vector<std::string>{"shadow:0"} : std::vector<std::string>{});
            // When the shadow runs, its fake writes 9, so the word is only checked when no callee
            // touched it.
            if (!shadow) {
                EXPECT_EQ(u32_at(0x80103A50), 5u);
            }

            log.clear();
            put_u32(context, 1);
            // With actor +0x1A0 zero, nothing is called at all.
            put_u32(actor + 0x1A0, 0);
            call(h.function, {obj, actor, context});
            EXPECT_TRUE(log.empty());
        }
    }
}

TEST_F(SingletonSharedRoutines, HitReactionReleaseClearsTheFlagsAndTimesTheReaction) {
    for (MipsFunction release : {game::actor_i_release, game::actor_d_release}) {
        std::vector<float> blend_args;
        // The blend callee receives its two floats as raw bits in the third and fourth argument
        // registers. Its float result in register 0 is stored at actor +0x174.
        fake_at(0x0029A9D0, [&](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), obj);
            EXPECT_EQ(vexo::arg_u32(c, 1), actor);
            blend_args = {std::bit_cast<float>(vexo::arg_u32(c, 2)), std::bit_cast<float>(vexo::arg_u32(c, 3))};
            vexo::set_fpr_f32(c, 0, 3.25f);
        });
        put_u32(obj + 0x114, 0x0A000001);
        put_u32(actor + 0x00, 0x0000C001);
        put_f32(actor + 0x174, 0.0f);
        call(release, {obj, actor});
        // Release clears 0x08000000 in the object flags and 0x8000 in the actor's first word,
        // leaving the other bits.
        EXPECT_EQ(u32_at(obj + 0x114), 0x02000001u);
        EXPECT_EQ(u32_at(actor + 0x00), 0x00004001u);
        EXPECT_EQ(blend_args, (std::vector<float>{1.0f, 6.0f}));
        EXPECT_EQ(f32_at(actor + 0x174), 3.25f);
        // Restoring the fakes lets the next iteration install a fresh blend fake bound to its own
        // vector.
        restore_fakes();
    }
}

TEST_F(SingletonSharedRoutines, CycleRoutinesStartTheirStateOnlyAfterACycle) {
    std::vector<std::uint32_t> started;
    std::uint8_t expected_byte_35 = 0;
    fake(game::obj_start_entry_by_id, [&](std::uint8_t* r, MipsContext* c) {
        started.push_back(vexo::arg_u32(c, 2));
        // Checks actor +0x35 at the moment the state starts, so E must write 0xFF before its start
        // call.
        EXPECT_EQ(vexo::load_u8(r, actor + 0x35), expected_byte_35);
    });
    struct Routine {
        const char* name;
        MipsFunction function;
        std::uint32_t flag_cleared;
        std::uint32_t state;
        std::uint8_t byte_35;
    };
    const Routine routines[] = {{"I", game::actor_i_cycle_to_4, 0x20000, 4, 0x12},
                                {"D", game::actor_d_cycle_to_4, 0, 4, 0x12},
                                {"E", game::actor_e_cycle_to_13, 0, 13, 0xFF}};
    for (const Routine& r : routines) {
        for (std::uint8_t cycles : {0, 1, 3}) {
            SCOPED_TRACE(std::string(r.name) + " after " + std::to_string(cycles));
            started.clear();
            put_u32(obj + 0x114, 0x20101);
            put_u8(actor + 0xCB, cycles);
            put_u8(actor + 0x35, 0x12);
            expected_byte_35 = r.byte_35;
            call(r.function, {obj, actor});
            EXPECT_EQ(u32_at(obj + 0x114), 0x20101u & ~r.flag_cleared);
            EXPECT_EQ(started, cycles != 0 ? std::vector<std::uint32_t>{r.state} : std::vector<std::uint32_t>{});
            EXPECT_EQ(u8_at(actor + 0x35), cycles != 0 ? r.byte_35 : 0x12);
        }
    }
}

TEST_F(SingletonSharedRoutines, FlagClearsAndEmptyRoutinesAreRegisteredAtTheirAddresses) {
    const std::pair<std::uint32_t, MipsFunction> entries[] = {{0x002A803C, game::actor_e_clear_flag_a},
                                                              {0x002A8080, game::actor_e_clear_flag_b},
                                                              {0x002A630C, game::actor_nop_d},
                                                              {0x002A81A8, game::actor_nop_e},
                                                              {0x002A5048, game::actor_nearest_flagged_point}};
    for (const auto& [address, function] : entries)
        EXPECT_EQ(vexo::lookup_function(address), function) << std::hex << address;
    for (std::uint32_t at : {0x002A803Cu, 0x002A8080u}) {
        put_u32(obj + 0x114, 0xFFFFFFFF);
        put_u32(actor, 0xFFFFFFFF);
        call_at(at, {obj, actor});
        // Both flag-clear routines drop only 0x08000000 from an all-ones flags word and leave the
        // actor word untouched.
        EXPECT_EQ(u32_at(obj + 0x114), 0xF7FFFFFFu);
        EXPECT_EQ(u32_at(actor), 0xFFFFFFFFu);
    }
    for (std::uint32_t at : {0x002A630Cu, 0x002A81A8u}) {
        put_u32(obj + 0x114, 0x1234);
        call_at(at, {obj, actor});
        // The empty routines leave the flags as they were.
        EXPECT_EQ(u32_at(obj + 0x114), 0x1234u);
    }
}

}  // namespace
}  // namespace singleton_shared_test
