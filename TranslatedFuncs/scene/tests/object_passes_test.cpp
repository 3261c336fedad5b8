// The object, effect and sorted-model passes of a camera: the commands they write and the
// drawing routines they call, in order.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t pass_world = 0x8013DC70;
constexpr std::uint32_t pass_camera = 0x80500000;
constexpr std::uint32_t pass_records = 0x80600000;
constexpr std::uint32_t pass_record_size = 0x400;

// A drawing call: the routine, its first argument and how many commands preceded it.
struct PassCall {
    std::string routine;
    std::uint32_t record;
    std::size_t commands_before;
    bool operator==(const PassCall&) const = default;
};

// Lets googletest print a PassCall as its routine, record in hex, and command count when an
// expectation fails.
void PrintTo(const PassCall& c, std::ostream* os) {
    *os << c.routine << "(0x" << std::hex << c.record << std::dec << ") after " << c.commands_before;
}

// Builds the four commands expected for ratio r: the first two carry r and the last two carry
// 0x10000 - r. For example, r = 5 gives 5, 5, 0xFFFB, 0xFFFB.
std::vector<testkit::DisplayListCommand> clip_ratio_commands(std::uint32_t r) {
    return {{0xDB040004, r}, {0xDB04000C, r}, {0xDB040014, 0x10000 - r}, {0xDB04001C, 0x10000 - r}};
}

class ObjectPassTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        capture_.emplace(capture_display_list());
        record_calls(game::gfx_state_clear, "state_clear", Arguments::none);
        record_calls(game::gfx_draw_model_pair, "model_pair", Arguments::none);
        record_calls(game::dl_compose, "compose", Arguments::record_and_camera);
        record_calls(game::fx_draw_setup, "fx", Arguments::record_and_camera);
        record_calls(game::obj_model_draw_mode, "cell_model", Arguments::record_and_camera);
        record_calls(game::gfx_draw_obj_model, "large", Arguments::record);
        // Logs the call, then writes 7 and 3 into the record named by the second argument. The
        // empty-list test expects the two global counters to rise by exactly these amounts.
        fake(game::gfx_dl_stats, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"stats", vexo::arg_u32(c, 0), capture_->commands().size()});
            put_u32(vexo::arg_u32(c, 1), 7);       // vertices
            put_u32(vexo::arg_u32(c, 1) + 4, 3);   // triangles
        });
        // Places the eye at (10, 0, 0) and checks that it is taken from the camera. The sorting
        // test measures its distances from this point.
        fake(game::vec3_set_from_obj, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), pass_camera);
            put_f32(vexo::arg_u32(c, 0), 10.0f);
            put_f32(vexo::arg_u32(c, 0) + 4, 0.0f);
            put_f32(vexo::arg_u32(c, 0) + 8, 0.0f);
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0)));
        });
        put_f32(0x800FAC80, -2.0f);  // key: squared distance of the doubled centre from the doubled eye
    }

    enum class Arguments { none, record, record_and_camera };

    // Replaces a routine with one that logs its name, its first argument (0 for Arguments::none)
    // and how many display-list commands were captured before it ran. For record_and_camera it
    // also fails the test unless the second argument is the camera.
    void record_calls(MipsFunction f, const char* name, Arguments args) {
        fake(f, [this, name, args](std::uint8_t*, MipsContext* c) {
            if (args == Arguments::record_and_camera && vexo::arg_u32(c, 1) != pass_camera)
                ADD_FAILURE() << name << " without the camera";
            calls.push_back({name, args != Arguments::none ? vexo::arg_u32(c, 0) : 0, capture_->commands().size()});
        });
    }

    static std::uint32_t record(std::uint32_t i) { return pass_records + pass_record_size * i; }

    // Record layout used by the passes: kind byte at 0 and position floats at 8, 12 and 16.
    // Records are 0x400 bytes apart.
    std::uint32_t put_record(std::uint32_t i, std::uint8_t kind, float x, float y, float z) {
        const std::uint32_t r = record(i);
        put_u8(r, kind);
        put_f32(r + 8, x);
        put_f32(r + 12, y);
        put_f32(r + 16, z);
        return r;
    }

    void set_list(std::uint32_t list, std::uint32_t count_word, const std::vector<std::uint32_t>& entries) {
        for (std::uint32_t i = 0; i < entries.size(); ++i) put_u32(pass_world + list + 4 * i, entries[i]);
        put_u32(pass_world + count_word, static_cast<std::uint32_t>(entries.size()));
    }
    // The sorted-model list keeps its count at 0x10BC, just before its slots at 0x10C0.
    void set_model_list(const std::vector<std::uint32_t>& entries) { set_list(0x10C0, 0x10BC, entries); }

    std::vector<testkit::DisplayListCommand> commands() const { return capture_->commands(); }

    std::vector<PassCall> calls;

private:
    std::optional<testkit::DisplayListCapture> capture_;
};

// The model list starts with 63 entries and the visible list holds four records, two of them with
// bits set at 0x114. Only the plain records reach compose, after the four ratio commands. The
// ratio here is 5, against 1 in the other passes.
TEST_F(ObjectPassTest, FlaggedObjectsAreDeferredWhileTheModelListHasRoom) {
    std::vector<std::uint32_t> held(63, 0x80123400);
    set_model_list(held);
    const std::uint32_t plain_a = put_record(0, 1, 0, 0, 0), flagged_b = put_record(1, 1, 0, 0, 0);
    const std::uint32_t plain_c = put_record(2, 1, 0, 0, 0), flagged_d = put_record(3, 1, 0, 0, 0);
    put_u32(flagged_b + 0x114, 0x4);
    put_u32(flagged_d + 0x114, 0x5);
    set_list(0xC50, 0xE50, {plain_a, flagged_b, plain_c, flagged_d});

    call(game::scene_draw_objects, {pass_world, pass_camera});
    EXPECT_EQ(commands(), clip_ratio_commands(5));
    EXPECT_EQ(calls, (std::vector<PassCall>{{"state_clear", 0, 0}, {"compose", plain_a, 4}, {"compose", plain_c, 4},
                                            {"model_pair", 0, 4}}));
    // The full list keeps the last flagged object out: neither deferred nor drawn.
    EXPECT_EQ(u32_at(pass_world + 0x10BC), 64u);
    EXPECT_EQ(u32_at(pass_world + 0x10C0 + 4 * 63), flagged_b);
}

// The effect pass draws the pool at world+0x1BC8 only after its four ratio commands, and clears
// the state after them too.
TEST_F(ObjectPassTest, TheEffectPassSetsItsClipRatioBeforeDrawingThePool) {
    call(game::scene_draw_fx, {pass_world, pass_camera});
    EXPECT_EQ(commands(), clip_ratio_commands(1));
    EXPECT_EQ(calls, (std::vector<PassCall>{{"state_clear", 0, 4}, {"fx", pass_world + 0x1BC8, 4}, {"model_pair", 0, 4}}));
}

// The extra list at world+0x124 is emitted as a single 0xDE000000 command carrying its address,
// followed by a stats call. The fake's 7 and 3 then take the counters from 100 to 107 and from 50
// to 53.
TEST_F(ObjectPassTest, AnEmptyModelListStillCallsTheWorldsExtraList) {
    put_u32(0x801381F0, 100);
    put_u32(0x801381E0, 50);
    put_u32(pass_world + 0x124, 0x80345000);
    call(game::scene_draw_sorted_models, {pass_world, pass_camera});
    EXPECT_EQ(commands(), (std::vector<testkit::DisplayListCommand>{{0xDE000000, 0x80345000}}));
    EXPECT_EQ(calls, (std::vector<PassCall>{{"stats", 0x80345000, 1}}));
    EXPECT_EQ(u32_at(0x801381F0), 107u);
    EXPECT_EQ(u32_at(0x801381E0), 53u);

    put_u32(pass_world + 0x124, 0);
    calls.clear();
    call(game::scene_draw_sorted_models, {pass_world, pass_camera});
    // The capture is kept across calls, so the count staying at 1 means that a null pointer at
    // 0x124 adds no command and makes no call.
    EXPECT_EQ(commands().size(), 1u);
    EXPECT_TRUE(calls.empty());
}

// Measured from the eye at (10, 0, 0), the kind 3 record is 20 away, the kind 0 box centre (10, 0,
// 10) is 10 away, and the kind 1 record is 5 away. These are drawn in that order. The kind 2
// record, at 100, leads to none of the recorded routines.
TEST_F(ObjectPassTest, ListedRecordsAreDrawnFarToNearByTheirKind) {
    const std::uint32_t near_object = put_record(0, 1, 10.0f, 0.0f, 5.0f);
    const std::uint32_t far_large = put_record(1, 3, 10.0f, 0.0f, -20.0f);
    const std::uint32_t cell_model = put_record(2, 0, 0.0f, 0.0f, 0.0f);
    const float box[6] = {9.0f, -1.0f, 9.0f, 11.0f, 1.0f, 11.0f};  // centre 10 from the eye
    for (std::uint32_t i = 0; i < 6; ++i) put_f32(cell_model + 0x108 + 4 * i, box[i]);
    const std::uint32_t farthest_other = put_record(3, 2, 10.0f, 0.0f, 100.0f);
    set_model_list({near_object, far_large, cell_model, farthest_other});

    call(game::scene_draw_sorted_models, {pass_world, pass_camera});
    EXPECT_EQ(commands(), clip_ratio_commands(1));
    EXPECT_EQ(calls, (std::vector<PassCall>{{"state_clear", 0, 4}, {"large", far_large, 4},
                                            {"cell_model", cell_model, 4}, {"compose", near_object, 4},
                                            {"model_pair", 0, 4}}));
}

}  // namespace
