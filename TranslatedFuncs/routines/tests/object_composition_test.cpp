// Composing an object into the frame's display list: the flag gate, the view box, the
// sub-list built once per frame around the draw routine's commands and called again in
// later views with its statistics, the draw arguments, and the optional matrix refresh.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../world/object_records.hpp"
#include "../object_draw_records.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;
namespace od = game::object_draw;
using testkit::DisplayListCommand;

// Fixture for dl_compose. SetUp places an object that passes every gate: bound, shown, with a draw
// routine, a unit box inside a wide view, a cached model item and both pairs available. The fields
// below switch single fakes to failing, and record what the draw routine and the resource fakes
// saw.
class ComposeTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t obj = 0x80410000;
    static constexpr std::uint32_t type = 0x80411000;
    static constexpr std::uint32_t view = 0x80420000;
    static constexpr std::uint32_t model_handle = 0x80430000;
    static constexpr std::uint32_t model_data = 0x80431000;
    static constexpr std::uint32_t pair_handles = 0x80432000;  // four handles, 0x10 apart
    // Code addresses, not data: fake_at intercepts calls made to them, so dl_compose reaches the
    // fakes below through the object's routine words.
    static constexpr std::uint32_t draw_routine = 0x00400100;
    static constexpr std::uint32_t matrix_routine = 0x00400200;
    static constexpr std::uint32_t model_rom = 0x00B00000;

    void SetUp() override {
        GameTest::SetUp();
        // Both flags are needed; GateLeavesTheListAlone shows that dropping either one leaves the
        // display list empty.
        put_u32(obj + ob::flags, ob::flag_anim_table | ob::flag_shown);
        put_u32(obj + ob::type_record, type);
        put_u32(obj + ob::routine, draw_routine);
        put_u32(obj + ob::matrix_routine, matrix_routine);
        put_u32(obj + ob::model_item, model_rom);
        put_u32(obj + ob::model_item_size, 0x200);
        put_u8(obj + ob::type_byte_12, 3);
        // The pair loader fake answers the second pair's handles only for pair number 5, and the
        // first pair's for any other number.
        put_u8(obj + ob::type_byte_14, 5);
        // A model item whose chunk 0 holds its bounds.
        put_u32(model_handle, model_data);
        put_u32(model_handle + 4, 0x100);
        // Word 0 is the chunk count, here 1, and the next word puts chunk 0 at offset 0x10. The
        // pose fake expects model_data + 0x10, and MatrixAndBoundsAreRefreshedOnlyWhenAsked writes
        // the model bounds there.
        put_u32(model_data, 1);
        put_u32(model_data + 4, 0x10);
        put_u32(model_data + 8, 0x28);
        // A unit box well inside the view's ±100 box, so the view test passes unless a case moves
        // it.
        set_box(obj + ob::box_min, -1, -1, -1, 1, 1, 1);
        set_box(view + od::view::box_min, -100, -100, -100, 100, 100, 100);  // clip planes all zero: in view

        fake(game::res_get, [this](std::uint8_t* r, MipsContext* c) {
            model_requests.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 2),
                                      vexo::stack_arg_u32(r, c, 3)});
            // A result of 0 is what MissingItemsOrPoseLeaveNothingAndTryAgain uses for an item
            // that is not yet available.
            vexo::return_s32(c, model_cached ? static_cast<std::int32_t>(model_handle) : 0);
        });
        fake(game::res_load_1339, [this](std::uint8_t* r, MipsContext* c) {
            const auto pair = static_cast<std::int32_t>(vexo::arg_u32(c, 1));
            const bool second = pair == 5;
            EXPECT_EQ(vexo::arg_u32(c, 0), obj);
            const bool have = second ? second_pair : first_pair;
            if (have) {
                // The handles go out through the pointers in a2 and a3: the first pair gets
                // pair_handles and +0x10, the second gets +0x20 and +0x30, matching the four
                // handles the draw routine is checked for.
                vexo::store_u32(r, vexo::arg_u32(c, 2), pair_handles + (second ? 0x20 : 0));
                vexo::store_u32(r, vexo::arg_u32(c, 3), pair_handles + (second ? 0x30 : 0x10));
            }
            vexo::return_s32(c, have ? 1 : 0);
        });
        // The pose fake expects this word as its second argument, so the first node handle must be
        // read through to its data.
        put_u32(pair_handles, 0x80440000);  // data of the first node item
        fake(game::obj_pose_build, [this](std::uint8_t*, MipsContext* c) {
            ++poses;
            EXPECT_EQ(vexo::arg_u32(c, 1), 0x80440000u);
            EXPECT_EQ(vexo::arg_u32(c, 2), model_data + 0x10);
            // pose_result 0 makes the build fail; a cached sub-list is then never made.
            vexo::return_s32(c, pose_result);
        });
        // The draw routine writes three vertices and one triangle.
        fake_at(draw_routine, [this](std::uint8_t* r, MipsContext* c) {
            ++draws;
            EXPECT_EQ(vexo::arg_u32(c, 0), obj);
            EXPECT_EQ(vexo::arg_u32(c, 1), obj + ob::brain);
            const std::uint32_t a = vexo::arg_u32(c, 2);
            seen_args.clear();
            // Copies the whole argument block, so DrawRoutineGetsBothPairsTheViewAndAZeroOffset
            // can compare it word by word.
            for (std::uint32_t i = 0; i < od::args::size; i += 4) seen_args.push_back(vexo::load_u32(r, a + i));
            const std::uint32_t vector = vexo::load_u32(r, a + od::args::mark_offset);
            seen_offset = {vexo::load_u32(r, vector), vexo::load_u32(r, vector + 4), vexo::load_u32(r, vector + 8)};
            // Writes its 16 bytes where the display list pointer stands and moves the pointer past
            // them, so the composer's own commands land before and after.
            const std::uint32_t at = vexo::load_u32(r, game::variables::display_list_pointer);
            vexo::store_u32(r, at, 0x01003006);
            vexo::store_u32(r, at + 4, 0x80450000);
            vexo::store_u32(r, at + 8, 0x05000204);
            vexo::store_u32(r, at + 12, 0);
            vexo::store_u32(r, game::variables::display_list_pointer, at + 16);
        });
    }

    // Six floats: min x, y, z, then max x, y, z.
    void set_box(std::uint32_t at, float x0, float y0, float z0, float x1, float y1, float z1) {
        const float values[] = {x0, y0, z0, x1, y1, z1};
        for (int i = 0; i < 6; ++i) put_f32(at + 4 * i, values[i]);
    }

    struct ModelRequest {
        std::uint32_t key;
        std::uint32_t mode;
        std::uint32_t tag;
        std::uint32_t wait;
        bool operator==(const ModelRequest&) const = default;
    };
    std::vector<ModelRequest> model_requests;
    // The switches start with every lookup succeeding; each test turns off one at a time.
    bool model_cached = true;
    bool first_pair = true;
    bool second_pair = true;
    std::int32_t pose_result = 1;
    int poses = 0;
    int draws = 0;
    std::vector<std::uint32_t> seen_args;
    std::vector<std::uint32_t> seen_offset;
};

TEST_F(ComposeTest, SecondViewOnlyCallsTheCachedSubListAndCountsIt) {
    auto list = capture_display_list();
    // Seeded so that growth is visible: the first compose leaves both words as they are, and the
    // cached call adds 3 and 1.
    put_u32(0x801381F0, 100);
    put_u32(0x801381E0, 50);

    call(game::dl_compose, {obj, view});
    const std::uint32_t base = display_list_buffer;
    std::vector<DisplayListCommand> expected = {
        {0xDE010000, base + 32}, {0x01003006, 0x80450000}, {0x05000204, 0}, {0xDF000000, 0}, {0xDE000000, base + 8}};
    EXPECT_EQ(list.commands(), expected);  // 24 bytes around the draw routine's 16
    // The sub-list's start is kept on the object; a later view of the frame only emits a call to
    // it.
    EXPECT_EQ(u32_at(obj + ob::display_sub_list), base + 8);
    EXPECT_EQ(u32_at(0x801381F0), 100u);
    EXPECT_EQ(u32_at(0x801381E0), 50u);
    EXPECT_EQ(poses, 1);

    // Another view of the same frame: one call, 8 bytes.
    const std::uint32_t second_view = view + 0x1000;
    set_box(second_view + od::view::box_min, -100, -100, -100, 100, 100, 100);
    call(game::dl_compose, {obj, second_view});
    expected.push_back({0xDE000000, base + 8});
    EXPECT_EQ(list.commands(), expected);
    // Still one draw and one pose build: the second view reuses the sub-list without running the
    // draw routine again.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(poses, 1);
    EXPECT_EQ(u32_at(0x801381F0), 103u);
    EXPECT_EQ(u32_at(0x801381E0), 51u);
}

TEST_F(ComposeTest, DrawRoutineGetsBothPairsTheViewAndAZeroOffset) {
    auto list = capture_display_list();
    call(game::dl_compose, {obj, view});
    const std::vector<std::uint32_t> expected = {
        1, 1, view, pair_handles, pair_handles + 0x10, pair_handles + 0x20, pair_handles + 0x30, seen_args[7], 0};
    EXPECT_EQ(seen_args, expected);
    EXPECT_EQ(seen_offset, (std::vector<std::uint32_t>{0, 0, 0}));
    // The model item is asked for with the composer's tag, then again for the pose's.
    EXPECT_EQ(model_requests, (std::vector<ModelRequest>{{model_rom, 0, 0x800F90A4, 1}, {model_rom, 4, 0x800F8E64, 1}}));

    second_pair = false;
    // Clearing the cached sub-list forces a rebuild. With the second pair missing, has_second
    // comes out 0.
    put_u32(obj + ob::display_sub_list, 0);
    call(game::dl_compose, {obj, view});
    EXPECT_EQ(seen_args[1], 0u);
}

TEST_F(ComposeTest, GateLeavesTheListAlone) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::uint32_t routine;
        std::uint32_t type_flags;
        std::uint32_t flags_after;
    };
    const std::uint32_t ok = ob::flag_anim_table | ob::flag_shown;
    const Case cases[] = {
        {"not bound", ob::flag_shown, draw_routine, 0, ob::flag_shown},
        {"no draw routine", ok, 0, 0, ok},
        {"not drawable loses the pose flag", ob::flag_anim_table | ob::flag_pose_built, draw_routine, 0,
         ob::flag_anim_table},
        {"hidden", ok | ob::flag_hidden, draw_routine, 0, ok | ob::flag_hidden},
        {"type never drawn 0x1000", ok, draw_routine, 0x1000, ok},
        {"type never drawn 0x2000000", ok, draw_routine, 0x2000000, ok},
    };
    for (const Case& k : cases) {
        auto list = capture_display_list();
        put_u32(obj + ob::flags, k.flags);
        put_u32(obj + ob::routine, k.routine);
        // The type record's flags word; either of the two bits in the last cases blocks drawing.
        put_u32(type + 4, k.type_flags);
        call(game::dl_compose, {obj, view});
        EXPECT_TRUE(list.commands().empty()) << k.what;
        EXPECT_EQ(u32_at(obj + ob::flags), k.flags_after) << k.what;
        EXPECT_EQ(u32_at(obj + ob::display_sub_list), 0u) << k.what;
    }
    // No case got as far as the model request, so every gate comes before any resource fetch.
    EXPECT_EQ(draws, 0);
    EXPECT_TRUE(model_requests.empty());
}

TEST_F(ComposeTest, BoundsThatOnlyTouchTheViewBoxAreRejected) {
    // Per axis, a box touching the view's far side, then its near side.
    struct Case {
        int axis;
        bool far_side;
    };
    const Case cases[] = {{0, true}, {0, false}, {1, true}, {1, false}, {2, true}, {2, false}};
    for (const Case& k : cases) {
        auto list = capture_display_list();
        set_box(obj + ob::box_min, -1, -1, -1, 1, 1, 1);
        if (k.far_side) {
            // Edges that only touch the view box, 100 against 100, count as outside on both sides
            // of each axis.
            put_f32(obj + ob::box_min + 4 * k.axis, 100);
            put_f32(obj + ob::box_max + 4 * k.axis, 101);
        } else {
            put_f32(obj + ob::box_min + 4 * k.axis, -101);
            put_f32(obj + ob::box_max + 4 * k.axis, -100);
        }
        call(game::dl_compose, {obj, view});
        EXPECT_TRUE(list.commands().empty()) << k.axis << " " << k.far_side;
        // Overlapping by a little is in view.
        put_f32(obj + ob::box_min + 4 * k.axis, k.far_side ? 99.5f : -101);
        put_f32(obj + ob::box_max + 4 * k.axis, k.far_side ? 101 : -99.5f);
        call(game::dl_compose, {obj, view});
        // Five commands, the same as a fresh compose in
        // SecondViewOnlyCallsTheCachedSubListAndCountsIt.
        EXPECT_EQ(list.commands().size(), 5u) << k.axis << " " << k.far_side;
        // Clears the cached sub-list, so the next case builds again instead of only calling it.
        put_u32(obj + ob::display_sub_list, 0);
    }
}

TEST_F(ComposeTest, ClipPlanesRejectAndAttachedObjectsSkipTheViewTest) {
    auto list = capture_display_list();
    // A plane x >= 50: the box at the origin lies wholly beyond it.
    put_f32(view + od::view::clip_planes, -1);
    // The normal's x is -1 and the word at +12 holds -50. The unit box at the origin falls wholly
    // on the rejected side.
    put_f32(view + od::view::clip_planes + 12, -50);
    call(game::dl_compose, {obj, view});
    EXPECT_TRUE(list.commands().empty());

    // With flag_player_own set, a box at 500 passes; both the view box and the clip plane test are
    // skipped.
    put_u32(obj + ob::flags, u32_at(obj + ob::flags) | ob::flag_player_own);
    set_box(obj + ob::box_min, 500, 500, 500, 501, 501, 501);
    call(game::dl_compose, {obj, view});
    EXPECT_EQ(list.commands().size(), 5u);
}

TEST_F(ComposeTest, MissingItemsOrPoseLeaveNothingAndTryAgain) {
    struct Case {
        const char* what;
        bool model;
        bool first;
        std::int32_t pose;
    };
    const Case cases[] = {{"no model item", false, true, 1}, {"no first pair", true, false, 1}, {"no pose", true, true, 0}};
    for (const Case& k : cases) {
        auto list = capture_display_list();
        model_cached = k.model;
        first_pair = k.first;
        pose_result = k.pose;
        call(game::dl_compose, {obj, view});
        EXPECT_TRUE(list.commands().empty()) << k.what;
        // Nothing is cached on failure, so the next compose asks for the items again.
        EXPECT_EQ(u32_at(obj + ob::display_sub_list), 0u) << k.what;
    }
    EXPECT_EQ(draws, 0);

    // A pose already built this frame is not built again.
    model_cached = first_pair = true;
    pose_result = 0;
    // flag_pose_built stands for a pose built earlier, so the failing pose fake is never reached
    // and the draw goes ahead.
    put_u32(obj + ob::flags, u32_at(obj + ob::flags) | ob::flag_pose_built);
    auto list = capture_display_list();
    const int poses_before = poses;
    call(game::dl_compose, {obj, view});
    EXPECT_EQ(poses, poses_before);
    EXPECT_EQ(draws, 1);
}

TEST_F(ComposeTest, MatrixAndBoundsAreRefreshedOnlyWhenAsked) {
    auto list = capture_display_list();
    int refreshes = 0;
    fake_at(matrix_routine, [&](std::uint8_t* r, MipsContext* c) {
        ++refreshes;
        EXPECT_EQ(vexo::arg_u32(c, 1), obj + ob::brain);
        // An identity matrix moved to (10, 20, 30).
        for (std::uint32_t i = 0; i < 16; ++i)
            vexo::store_f32(r, obj + ob::matrix + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
        vexo::store_f32(r, obj + ob::matrix + 0x30, 10);
        vexo::store_f32(r, obj + ob::matrix + 0x34, 20);
        vexo::store_f32(r, obj + ob::matrix + 0x38, 30);
    });
    // The model's bounds: -2 .. 2 on every axis.
    set_box(model_data + 0x10, -2, -2, -2, 2, 2, 2);

    call(game::dl_compose, {obj, view});
    EXPECT_EQ(refreshes, 0);
    // Without the refresh, the object's box keeps the -1 from SetUp.
    EXPECT_EQ(f32_at(obj + ob::box_min), -1.0f);

    put_u32(obj + ob::display_sub_list, 0);
    // With this byte set, the matrix routine runs and the box is rebuilt from the model bounds.
    put_u8(od::no_model_effects, 1);
    call(game::dl_compose, {obj, view});
    EXPECT_EQ(refreshes, 1);
    // The model's ±2 bounds moved by (10, 20, 30) give min (8, 18, 28) and max (12, 22, 32).
    const float expected[] = {8, 18, 28, 12, 22, 32};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f32_at(obj + ob::box_min + 4 * i), expected[i]) << i;
    EXPECT_EQ(f32_at(obj + ob::matrix + 0x30), 10.0f);  // no warp slot runs
}

}  // namespace
}  // namespace routines_test
