// The vortex element: actors dragged along the ground or captured, the ambient sound, and the
// push and message for the first large record.

#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "fx_fixture.hpp"
#include "world/large_records.hpp"
#include "world/object_records.hpp"
#include "world/type_records.hpp"
#include "world/world_records.hpp"

namespace behaviour_test {
namespace {

namespace ob = game::object;
using VortexArgs = std::vector<std::uint32_t>;
using VortexCall = std::pair<std::string, VortexArgs>;

// Addresses for the single actor, its type record and the large record. The three offsets are the
// actor's second position, its handled word and the large record's push vector. The last address
// is what each logged sound passes as its first argument.
constexpr std::uint32_t vortex_actor = 0x80400000;
constexpr std::uint32_t vortex_actor_type = 0x80480000;
constexpr std::uint32_t vortex_large = 0x80600000;
constexpr std::uint32_t vortex_second_position = 0x1D4;
constexpr std::uint32_t vortex_handled = 0x354;
constexpr std::uint32_t vortex_push = 0x15E0;
constexpr std::uint32_t vortex_sound_manager = 0x8012EFE0;

// Raw bits of a float, as the fakes log float arguments.
std::uint32_t vortex_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class FxVortexTest : public FxFixture {
protected:
    void SetUp() override {
        FxFixture::SetUp();
        // The vortex sits at (10, 0, 10). The default roll of 5 keeps the ambient sound off, since
        // a roll of zero plays it.
        vortex = new_vortex(10.0f, 0.0f, 10.0f);
        put_f32(0x800FA774, 0.5f);   // drag step
        put_f32(0x800FA778, 4.0f);   // squared capture radius
        put_f32(0x800FA77C, 2.0f);   // drag direction length
        put_f32(0x800FA75C, 100.0f); // squared push radius
        put_f32(0x800FA760, 1.0f);
        put_f32(0x800FA764, 100.0f);
        put_f32(0x800FA768, 0.5f);
        put_f32(0x800FA76C, 1.0f);   // push direction length
        put_f32(0x800FA770, 3.0f);   // push factor
        // Logs rand_range's two bounds and answers with roll.
        fake(game::rand_range, [this](std::uint8_t*, MipsContext* c) {
            log("roll", {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, roll);
        });
        // Sounds take the game's request path and are logged where they reach the sound server.
        fake(game::snd_server_main, logger("sound", 4, 3));
        // Answers 1 for an immune object, else 0.
        fake(game::obj_class_test, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, immune ? 1 : 0); });
        fake(game::objlink_spawn, logger("links", 3));
        // The trigger logs four registers and one stack word. The sound logs four and three, and
        // the spawn four and sixteen.
        fake(game::obj_flag_trigger, logger("trigger", 4, 1));
        fake(game::obj_release, logger("release", 1));
        fake(game::obj_start_entry_by_id, logger("entry", 3));
        fake(game::fx_spawn, logger("spawn", 4, 16));
        // The library's sine and cosine read tables of the cartridge; the host's stand in.
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        // The hook's third argument points to a five-word message, logged word by word after the
        // first two registers.
        fake(game::obj_call_hook_148, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t message = vexo::arg_u32(c, 2);
            VortexArgs args{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
            for (std::uint32_t i = 0; i < 5; ++i) args.push_back(u32_at(message + 4 * i));
            log("hook", args);
        });
    }

    // Allocates from the fixture's system and tags the element with effect id 1224.
    std::uint32_t new_vortex(float x, float y, float z) {
        call(game::fx_element_alloc, {system, 0});
        const std::uint32_t e = v0();
        put_u16(e + el::effect_id, 1224);
        put_position(e + el::position, x, y, z);
        return e;
    }
    void put_position(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }
    std::array<float, 3> position_at(std::uint32_t at) const { return {f32_at(at), f32_at(at + 4), f32_at(at + 8)}; }

    // The one actor of the frame's object array, at the given position.
    void one_actor(float x, float y, float z, std::uint8_t cls = 1, std::int32_t kind = 1, std::uint32_t flags = 0x100) {
        put_u8(vortex_actor + ob::record_class, cls);
        put_u32(vortex_actor + ob::type_record, vortex_actor_type);
        put_u32(vortex_actor_type + game::type_record::kind, static_cast<std::uint32_t>(kind));
        put_u32(vortex_actor_type + game::type_record::trigger_word_a, 0x24);
        put_u32(vortex_actor_type + game::type_record::trigger_word_b, 0x28);
        put_u32(vortex_actor + ob::flags, flags);
        put_u32(vortex_actor + ob::word_320, 7);
        put_u32(vortex_actor + vortex_handled, 0);
        put_position(vortex_actor + ob::position, x, y, z);
        put_position(vortex_actor + vortex_second_position, x, y, z);
        // The world record's active list holds this one actor, and its count is 1.
        put_u32(game::world::record + game::world::active_list, vortex_actor);
        put_u32(game::world::record + game::world::active_count, 1);
    }

    void log(std::string name, VortexArgs args) { calls.emplace_back(std::move(name), std::move(args)); }
    // Register arguments come first, then stack words, in one list.
    testkit::Fake logger(std::string name, unsigned registers, unsigned stack = 0) {
        return [this, name, registers, stack](std::uint8_t* r, MipsContext* c) {
            VortexArgs args;
            for (unsigned i = 0; i < registers; ++i) args.push_back(vexo::arg_u32(c, i));
            for (unsigned i = 0; i < stack; ++i) args.push_back(vexo::stack_arg_u32(r, c, i));
            log(name, args);
        };
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& call : calls) out.push_back(call.first);
        return out;
    }

    std::uint32_t vortex = 0;
    std::int32_t roll = 5;
    bool immune = false;
    std::vector<VortexCall> calls;
};

TEST_F(FxVortexTest, ActorsOnTheCaptureRadiusOrStraightAboveAreCaptured) {
    // (12, 0, 10) is 2 from the vortex across the ground; squared, that is 4, equal to the squared
    // capture radius, so the boundary counts. (10, 50, 10) shows that height is ignored.
    for (const auto& [x, y, z] : {std::array{12.0f, 0.0f, 10.0f}, std::array{10.0f, 50.0f, 10.0f}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y << ", " << z);
        calls.clear();
        one_actor(x, y, z);
        call(game::fx_vortex_update, {vortex});
        EXPECT_EQ(position_at(vortex_actor + ob::position), (std::array{10.0f, 0.0f, 10.0f}));
        EXPECT_EQ(position_at(vortex_actor + vortex_second_position), (std::array{10.0f, 0.0f, 10.0f}));
        // A capture clears word_320, sets handled to 1 and moves both positions onto the vortex.
        EXPECT_EQ(u32_at(vortex_actor + ob::word_320), 0u);
        EXPECT_EQ(u32_at(vortex_actor + vortex_handled), 1u);
        // Capture order is roll, links, trigger, release, spawn, then sound; the roll of 5 adds no
        // ambient sound.
        ASSERT_EQ(names(), (std::vector<std::string>{"roll", "links", "trigger", "release", "spawn", "sound"}));
        EXPECT_EQ(calls[1].second, (VortexArgs{vortex_actor, 1, vortex_actor}));
        // The trigger gets the actor's brain, 4, and the type record's two trigger words 0x24 and
        // 0x28.
        EXPECT_EQ(calls[2].second, (VortexArgs{vortex_actor, vortex_actor + ob::brain, 4, 0x24, 0x28}));
        const std::uint32_t ten = vortex_bits(10.0f);
        EXPECT_EQ(calls[4].second, (VortexArgs{system, 999, 0, 0, 0, 0, 2223, 0, 0, 0, 0, 0, 0, vortex_bits(1.0f), ten, 0,
                                                ten, 0, 0xFFFFFFFFu, 1}));
        // The capture sound is 0x1106, distinct from the ambient 0x1108, followed by 10.0, 0 and
        // 10.0.
        EXPECT_EQ(calls[5].second, (VortexArgs{vortex_sound_manager, 0x1106, ten, 0, ten, 0, 0xFFFFFFFFu}));
    }
}

TEST_F(FxVortexTest, ActorsFartherOutAreDraggedOneStepAlongTheGround) {
    // 3 away across the ground, squared 9, which exceeds 4, so this is a drag. x moves 1 toward
    // the vortex and y keeps 4. Handled becomes 1 but word_320 stays 7, and the entry call gets
    // the brain and 6.
    one_actor(13.0f, 4.0f, 10.0f);
    call(game::fx_vortex_update, {vortex});
    EXPECT_EQ(position_at(vortex_actor + ob::position), (std::array{12.0f, 4.0f, 10.0f}));
    EXPECT_EQ(position_at(vortex_actor + vortex_second_position), (std::array{12.0f, 4.0f, 10.0f}));
    EXPECT_EQ(u32_at(vortex_actor + vortex_handled), 1u);
    EXPECT_EQ(u32_at(vortex_actor + ob::word_320), 7u);
    ASSERT_EQ(names(), (std::vector<std::string>{"roll", "entry"}));
    EXPECT_EQ(calls[1].second, (VortexArgs{vortex_actor, vortex_actor + ob::brain, 6}));
}

TEST_F(FxVortexTest, ImmuneOrUnreachableObjectsAreNeitherDraggedNorMarked) {
    struct Case {
        const char* what;
        std::uint8_t cls;
        std::int32_t kind;
        std::uint32_t flags;
        bool immune;
    };
    // Each case fails one eligibility check, so the actor keeps x 13, handled stays 0 and only the
    // roll is logged.
    for (const Case c : {Case{"immune", 1, 1, 0x100, true}, Case{"scenery", 0, 1, 0x100, false},
                         Case{"another type kind", 1, 2, 0x100, false}, Case{"outside entries", 1, 1, 0, false}}) {
        SCOPED_TRACE(c.what);
        calls.clear();
        immune = c.immune;
        one_actor(13.0f, 0.0f, 10.0f, c.cls, c.kind, c.flags);
        call(game::fx_vortex_update, {vortex});
        EXPECT_EQ(position_at(vortex_actor + ob::position), (std::array{13.0f, 0.0f, 10.0f}));
        EXPECT_EQ(u32_at(vortex_actor + vortex_handled), 0u);
        EXPECT_EQ(names(), (std::vector<std::string>{"roll"}));
    }
}

// The actor at 15 lies between vortices at 10 and 20. The first pulls it to 14 and the second back
// to 15, so the handled mark set by the first does not stop the second.
TEST_F(FxVortexTest, TwoVorticesInOneFrameDragAnActorOnceEach) {
    const std::uint32_t second = new_vortex(20.0f, 0.0f, 10.0f);
    one_actor(15.0f, 0.0f, 10.0f);
    call(game::fx_vortex_update, {vortex});
    EXPECT_EQ(f32_at(vortex_actor + ob::position), 14.0f);
    call(game::fx_vortex_update, {second});
    EXPECT_EQ(f32_at(vortex_actor + ob::position), 15.0f);
    EXPECT_EQ(names(), (std::vector<std::string>{"roll", "entry", "roll", "entry"}));
}

// A roll of zero on rand_range(0, 10) plays the ambient sound 0x1108 at the vortex and logs
// nothing else.
TEST_F(FxVortexTest, TheAmbientSoundPlaysOnARollOfZero) {
    roll = 0;
    call(game::fx_vortex_update, {vortex});
    EXPECT_EQ(calls, (std::vector<VortexCall>{{"roll", {0, 10}},
                                              {"sound", {vortex_sound_manager, 0x1108, vortex_bits(10.0f), 0, vortex_bits(10.0f), 0, 0xFFFFFFFFu}}}));
}

TEST_F(FxVortexTest, ThePushIsRewrittenEveryUpdateAndTheMessageSentOnlyInsideTheRadius) {
    // The holder's list head points at the large record; with that word zero, nothing is pushed
    // (see the last test).
    put_u32(game::bigrec::holder + game::bigrec::holder_list_head, vortex_large);
    struct Case {
        float x, y, z;
        bool message;
        std::uint32_t strength;
        std::array<float, 3> push;
    };
    // Strength 0.5 x (100 - q), q the squared distance without its fraction.
    for (const Case c : {Case{3.0f, 4.0f, 0.0f, true, 37, {1.8f, 2.4f, 0.0f}},
                         Case{3.0f, 4.0f, 0.5f, true, 37, {}}, Case{6.0f, 8.0f, 0.0f, false, 0, {1.8f, 2.4f, 0.0f}},
                         Case{30.0f, 40.0f, 0.0f, false, 0, {1.8f, 2.4f, 0.0f}}}) {
        // At (3, 4, 0), q = 25, so the strength is 0.5 x 75 = 37.5, logged as 37, and the push is
        // 3 x (0.6, 0.8, 0). At (3, 4, 0.5), q = 25.25 keeps its whole part 25, so the strength is
        // again 37. At (6, 8, 0), q = 100 is not inside the radius, so no message is sent, yet the
        // push is still written; the far case behaves the same.
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        calls.clear();
        // Filled with 99 first, so every case proves that the push is rewritten.
        put_position(vortex_large + vortex_push, 99.0f, 99.0f, 99.0f);
        put_position(vortex + el::position, c.x, c.y, c.z);
        call(game::fx_vortex_push_bigrec, {vortex});
        if (c.message) {
            EXPECT_EQ(calls, (std::vector<VortexCall>{{"hook", {vortex_large, vortex_large + ob::brain, vortex, c.strength,
                                                                0x4123D70A, 0x80, 0}}}));
        } else {
            EXPECT_TRUE(calls.empty());
        }
        const auto push = position_at(vortex_large + vortex_push);
        // The exact push is checked only in the plane cases; the z 0.5 case is checked by its
        // length alone.
        if (c.z == 0.0f) {
            for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(push[i], c.push[i], 1e-5f) << i;
        }
        // In every case the push has length 3, the push factor, so its square is 9.
        EXPECT_NEAR(push[0] * push[0] + push[1] * push[1] + push[2] * push[2], 9.0f, 1e-4f);
    }
}

TEST_F(FxVortexTest, WithoutALargeRecordNothingIsPushed) {
    // No holder head is written, so neither the hook nor any other fake is logged.
    call(game::fx_vortex_push_bigrec, {vortex});
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace behaviour_test
