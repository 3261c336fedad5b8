// The view set: rebuilding it for a player count (none, a capped count), handing views out
// and taking them back, the reset of one view record, the power-on clear and the per-view
// layer pools.

#include <cstdint>
#include <string>
#include <vector>

#include "core/list_records.hpp"
#include "game/functions.hpp"
#include "scene/camera_records.hpp"
#include "scene/camera_set_records.hpp"
#include "scene/layer_records.hpp"
#include "scene/shake_set_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace view_set_test {

namespace cs = game::camera_set;
namespace cam = game::camera;
namespace il = game::intrusive_list;

// Every test in this file places the view set record at this address.
constexpr std::uint32_t set = cs::record;
// The fake allocator hands out its blocks upward from here.
constexpr std::uint32_t heap = 0x80400000;
// The test stores the screen size at these two words; the viewport checks in the view_init test
// expect 320 and 240 to come back as floats.
constexpr std::uint32_t screen_width = 0x801149E0;
constexpr std::uint32_t screen_height = 0x801149E4;
// A global word that view_init must clear; the view_init test seeds it with a nonzero value.
constexpr std::uint32_t step_direction = 0x8016A510;
constexpr std::uint32_t identity_one = 0x800FA360;  // the identity matrices' 1.0
// Each float constant gets a distinct value, so an assertion can tell which one was copied into a
// field. The unit is 1.5 rather than 1.0 so it cannot be mistaken for an identity-matrix entry.
constexpr float unit = 1.5f;
constexpr float far = 900.0f;
constexpr float fov = 0.75f;
constexpr float shake_radius = 33.0f;

class ViewSetTest : public testkit::GameTest {
protected:
    // Seeds the constant words that view_set.cpp reads, then replaces every callee with a fake
    // that logs or records its arguments.
    void SetUp() override {
        GameTest::SetUp();
        // Nothing more is set up when the base fixture has already failed fatally.
        if (HasFatalFailure()) return;
        put_f32(0x800FB324, unit);
        put_f32(0x800FB328, far);
        put_f32(0x800FB32C, fov);
        put_f32(0x800FB5C4, shake_radius);
        put_f32(identity_one, 1.0f);
        put_u32(screen_width, 320);
        put_u32(screen_height, 240);
        // Builds a fake that logs the callee name and its first argument minus `base`. With `base`
        // set to a record, the logged value is an offset inside that record: view_init calls
        // view_pose_reset with v + cam::pose_word, which logs "pose 36".
        auto logged = [this](const char* name) {
            return [this, name](std::uint8_t*, MipsContext* ctx) {
                calls.push_back(std::string(name) + " " + std::to_string(vexo::arg_u32(ctx, 0) - base));
            };
        };
        fake(game::view_pose_reset, logged("pose"));
        fake(game::view_block_fc_reset, logged("fc"));
        // Logs both arguments so the view_init test can confirm that the mode passed is 0 whatever
        // a1 held before the call.
        fake(game::view_mode_enter, [this](std::uint8_t*, MipsContext* ctx) {
            calls.push_back("mode " + std::to_string(vexo::arg_u32(ctx, 0) - base) + " " +
                            std::to_string(vexo::arg_u32(ctx, 1)));
        });
        fake(game::view_subpool_init_00293C90, logged("last"));
        fake(game::view_camera_update, logged("camera"));
        fake(game::snd_req_set_listener,
             [this](std::uint8_t*, MipsContext* ctx) { listeners.push_back(vexo::arg_u32(ctx, 0)); });
        // The purge does nothing here; release calls it before every free.
        fake(game::mem_purge_all, [](std::uint8_t*, MipsContext*) {});
        // Records freed handles in call order, so a test can check both which blocks were freed
        // and in what order.
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* ctx) { freed.push_back(vexo::arg_u32(ctx, 0)); });
        // A bump allocator. When heap_full is set it returns 0, which drives heap_exhausted. It
        // checks that the kind argument is 35 and records each tag. The block's first word is the
        // data address, handle + 16, which is where allocate reads it. The data is filled with
        // 0x5A5A5A5A so that the caller's memset shows up.
        fake(game::mem_alloc_block, [this](std::uint8_t* r, MipsContext* ctx) {
            const std::uint32_t bytes = vexo::arg_u32(ctx, 0);
            if (heap_full) return vexo::return_s32(ctx, 0);
            EXPECT_EQ(vexo::arg_u32(ctx, 1), 35u);
            tags.push_back(vexo::arg_u32(ctx, 2));
            const std::uint32_t handle = next_block;
            vexo::store_u32(r, handle, handle + 16);
            for (std::uint32_t i = 0; i < bytes; i += 4) vexo::store_u32(r, handle + 16 + i, 0x5A5A5A5A);
            // The pointer advances by a 16-byte header plus the size rounded up to 16. For 16
            // message nodes that is 16 + 1024 = 1040 bytes; for two views it is 16 + 7552.
            next_block += 16 + ((bytes + 15) & ~15u);
            vexo::return_s32(ctx, static_cast<std::int32_t>(handle));
        });
    }

    // Walks an intrusive list from the header's head word, following the next link at the offset
    // the header stores. The walk stops at a zero link or after 64 nodes, so a cycle cannot hang
    // the test. It also checks the walked length against the header's count.
    std::vector<std::uint32_t> list(std::uint32_t header) {
        std::vector<std::uint32_t> nodes;
        const std::uint32_t next = u32_at(header + il::next_offset);
        for (std::uint32_t n = u32_at(header + il::head); n != 0 && nodes.size() < 64; n = u32_at(n + next))
            nodes.push_back(n);
        EXPECT_EQ(nodes.size(), u32_at(header + il::count));
        return nodes;
    }

    // The addresses of n consecutive view records starting at first, cam::size bytes apart.
    std::vector<std::uint32_t> views(std::uint32_t first, std::uint32_t n) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < n; ++i) out.push_back(first + cam::size * i);
        return out;
    }

    // Left at 0, logged values are absolute addresses.
    std::uint32_t base = 0;  // subtracted from the logged addresses
    // The next handle the fake allocator will return.
    std::uint32_t next_block = heap;
    // Set by a test to make every allocation fail.
    bool heap_full = false;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> listeners, freed, tags;
};

// Seven players are capped to four views, which are indexed 0 to 3 and queued on the free list in
// address order.
TEST_F(ViewSetTest, SevenPlayersBuildFourIndexedViewsOnTheFreeList) {
    call(game::viewset_clear, {set});
    call(game::viewset_init, {set, 7});
    const std::uint32_t first = u32_at(set + cs::camera_pool);
    EXPECT_EQ(u32_at(set + cs::camera_pool_count), 4u);
    // The handle's first word is the data address, and the set keeps that same address as
    // camera_pool.
    EXPECT_EQ(u32_at(u32_at(set + cs::camera_pool_handle)), first);
    EXPECT_EQ(list(set + cs::free_cameras), views(first, 4));
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(u32_at(first + cam::size * i + cam::index), i);
    // A word that the fake filled with the 0x5A pattern now reads 0, which shows the block was
    // cleared.
    EXPECT_EQ(u32_at(first + cam::size * 3 + 0x10), 0u) << "the block is cleared";
    EXPECT_TRUE(list(set + cs::active_cameras).empty());
    EXPECT_EQ(u32_at(set + cs::listener_is_main), 0u);
    // The listener goes first to the embedded main view, then to the first player view, and
    // listener_is_main ends at 0.
    EXPECT_EQ(listeners, (std::vector<std::uint32_t>{set + cs::main_camera, first}));
    // Tags arrive in allocation order: the view block first, then the message-node block.
    EXPECT_EQ(tags, (std::vector<std::uint32_t>{0x800FB5ACu, 0x800FB5B4u}));

    const std::uint32_t nodes = u32_at(set + cs::message_pool);
    EXPECT_EQ(u32_at(set + cs::message_pool_count), 16u);
    std::vector<std::uint32_t> expected;
    // The message nodes are 64 bytes apart, in allocation order.
    for (std::uint32_t i = 0; i < 16; ++i) expected.push_back(nodes + 64 * i);
    EXPECT_EQ(list(set + cs::free_messages), expected);

    std::vector<std::uint32_t> sources;
    // The eight shake sources live inside the set record itself, 84 bytes apart, rather than in a
    // heap block.
    for (std::uint32_t i = 0; i < 8; ++i) sources.push_back(set + cs::shakes::sources + 84 * i);
    EXPECT_EQ(list(set + cs::shakes::free_list), sources);
    EXPECT_TRUE(list(set + cs::shakes::active_list).empty());
    EXPECT_EQ(f32_at(sources[5] + cam::shake::source_radius), shake_radius);
    EXPECT_EQ(u32_at(set + cs::word_38), 2u);
}

// A second init with zero players frees both earlier blocks but allocates the message nodes again.
TEST_F(ViewSetTest, NoPlayersReleasesTheViewsAndKeepsTheMainListener) {
    call(game::viewset_clear, {set});
    call(game::viewset_init, {set, 2});
    const std::uint32_t views_handle = u32_at(set + cs::camera_pool_handle);
    const std::uint32_t nodes_handle = u32_at(set + cs::message_pool_handle);
    // Clearing here means only frees made by the second init are counted. The first init found
    // zero handles after the clear, so it freed nothing.
    freed.clear();
    call(game::viewset_init, {set, 0});
    // Frees happen in release order: views, then messages.
    EXPECT_EQ(freed, (std::vector<std::uint32_t>{views_handle, nodes_handle}));
    EXPECT_EQ(u32_at(set + cs::camera_pool_handle), 0u);
    EXPECT_EQ(u32_at(set + cs::camera_pool), 0u);
    EXPECT_EQ(u32_at(set + cs::camera_pool_count), 0u);
    EXPECT_TRUE(list(set + cs::free_cameras).empty());
    EXPECT_EQ(u32_at(set + cs::listener_is_main), 1u);
    EXPECT_EQ(list(set + cs::free_messages).size(), 16u);
    // The new message block is the last one allocated, so its handle sits a 16-byte header plus 16
    // × 64 bytes below next_block.
    EXPECT_EQ(u32_at(set + cs::message_pool_handle), next_block - 16 - 1024);
}

// Views are taken from the free-list head. An empty list gives 0, and a returned view is pushed to
// the front.
TEST_F(ViewSetTest, TakingPastTheLastViewGivesZeroAndAReturnedViewComesFirst) {
    call(game::viewset_clear, {set});
    call(game::viewset_init, {set, 2});
    const std::uint32_t first = u32_at(set + cs::camera_pool);
    call(game::viewset_take_view, {set});
    EXPECT_EQ(v0(), first);
    call(game::viewset_take_view, {set});
    EXPECT_EQ(v0(), first + cam::size);
    EXPECT_EQ(list(set + cs::active_cameras), views(first, 2));
    calls.clear();
    call(game::viewset_take_view, {set});
    // With both views active, the take returns 0 and resets nothing, so calls stays empty.
    EXPECT_EQ(v0(), 0u);
    EXPECT_TRUE(calls.empty()) << "no view was reset";

    // The returned view goes to the front of the free list, so the next take hands it out again.
    call(game::viewset_return_view, {set, first});
    EXPECT_EQ(list(set + cs::free_cameras), (std::vector<std::uint32_t>{first}));
    EXPECT_EQ(list(set + cs::active_cameras), (std::vector<std::uint32_t>{first + cam::size}));
    // Poking fog_near shows that the take re-runs view_init, which stores 995 there.
    put_u32(first + cam::fog_near, 7);
    call(game::viewset_take_view, {set});
    EXPECT_EQ(v0(), first);
    EXPECT_EQ(u32_at(first + cam::fog_near), 995u) << "a taken view is reset";
}

TEST_F(ViewSetTest, ViewInitResetsTheRecordAroundTheCameraRoutines) {
    const std::uint32_t v = 0x80500000;
    // A 0xCD fill makes every word that view_init leaves alone show up, such as the word at 0xB8.
    for (std::uint32_t i = 0; i < cam::size; i += 4) put_u32(v + i, 0xCDCDCDCD);
    put_u32(step_direction, 0x3F800000);
    base = v;
    // a1 holds 5, but view_mode_enter must still receive mode 0.
    ctx.gpr[vexo::reg::a1] = 5;  // left by an earlier call: the camera still enters mode 0
    call(game::view_init, {v});
    // Call order inside view_init: the pose reset at offset 36, the fc reset, mode entry with 0,
    // and the subpool init last.
    EXPECT_EQ(calls, (std::vector<std::string>{"pose 36", "fc 0", "mode 0 0", "last 0"}));

    for (std::uint32_t m :
         {cam::camera_to_world, cam::world_to_camera, cam::view_projection, cam::orientation_matrix, cam::yaw_matrix}) {
        // In a 4×4 matrix of 16 floats, the diagonal sits at indices 0, 5, 10 and 15, which are
        // exactly those with i % 5 == 0.
        for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(f32_at(v + m + 4 * i), i % 5 == 0 ? 1.0f : 0.0f) << m;
    }
    EXPECT_EQ(f32_at(v + cam::full_orientation), 0.0f);
    EXPECT_EQ(f32_at(v + cam::full_orientation + 12), unit);
    EXPECT_EQ(f32_at(v + cam::viewport_width), 320.0f);
    EXPECT_EQ(f32_at(v + cam::viewport_height), 240.0f);
    EXPECT_EQ(f32_at(v + cam::viewport_left), 0.0f);
    EXPECT_EQ(u32_at(v + cam::env_surface), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(v + cam::fog_colour), 0u);
    EXPECT_EQ(u32_at(v + cam::fog_colour_start), 0u);
    EXPECT_EQ(f32_at(v + cam::env_blend), unit);
    EXPECT_EQ(u32_at(v + cam::fog_near), 995u);
    EXPECT_EQ(u32_at(v + cam::fog_near_start), 995u);
    EXPECT_EQ(u32_at(v + cam::updated), 0u);
    EXPECT_EQ(f32_at(v + cam::viewport_scale_used + 4), unit);
    EXPECT_EQ(f32_at(v + cam::far_distance_start), far);
    EXPECT_EQ(f32_at(v + cam::surface_fov), fov);
    EXPECT_EQ(f32_at(v + cam::shake_radius), unit);
    EXPECT_EQ(f32_at(v + cam::shake_position + 8), 0.0f);
    EXPECT_EQ(f32_at(v + 0xBC), 0.0f);
    EXPECT_EQ(f32_at(v + 0xF0), 0.0f);
    EXPECT_EQ(f32_at(v + cam::jitter_amplitude + 4), 0.0f);
    EXPECT_EQ(u32_at(v + 0xB8), 0xCDCDCDCDu) << "the channels' modes are left";
    // With a 320-wide screen, scale and translation are 2 × 320 = 640 and the depth word is 0x3FF.
    // Both viewport records, 16 bytes apart, must match.
    const std::uint16_t viewport[] = {640, 640, 0x3FF, 0, 640, 640, 0, 0};
    for (std::uint32_t half = 0; half < 2; ++half)
        for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(u16_at(v + cam::viewport + 16 * half + 2 * i), viewport[i]);
    EXPECT_EQ(u32_at(v + cam::damage_flash), 0u);
    EXPECT_EQ(u32_at(v + cam::static_effect), 0u);
    EXPECT_EQ(u16_at(v + cam::recovery_counter), 50);
    EXPECT_EQ(u16_at(v + cam::recovery_word), 0);
    // view_init clears the global step-direction word that the test seeded with 0x3F800000.
    EXPECT_EQ(u32_at(step_direction), 0u);
    EXPECT_EQ(u32_at(v + cam::messages + il::head), 0u);
    // An empty message list whose next link sits at node offset 4.
    EXPECT_EQ(u32_at(v + cam::messages + il::next_offset), 4u);
}

TEST_F(ViewSetTest, ClearLeavesOnlyTheMainViewAndDrawsItsCamera) {
    // A 0x77 fill shows that clear zeroes the whole record before building it.
    for (std::uint32_t i = 0; i < cs::size; i += 4) put_u32(set + i, 0x77777777);
    // With base at the set, logged arguments are offsets inside the set. The first call resets the
    // main view's pose and the last one updates its camera.
    base = set;
    call(game::viewset_clear, {set});
    EXPECT_EQ(calls.front(), "pose " + std::to_string(cs::main_camera + cam::pose_word));
    EXPECT_EQ(calls.back(), "camera " + std::to_string(cs::main_camera));
    for (std::uint32_t field : {cs::camera_pool_handle, cs::camera_pool, cs::camera_pool_count, cs::message_pool_handle,
                                cs::message_pool, cs::message_pool_count, cs::word_34, cs::word_48})
        EXPECT_EQ(u32_at(set + field), 0u) << field;
    // After the clear, word_38 holds the built value 2 instead of zero.
    EXPECT_EQ(u32_at(set + cs::word_38), 2u);
    EXPECT_EQ(u32_at(set + cs::listener_is_main), 1u);
    EXPECT_TRUE(list(set + cs::free_cameras).empty());
    EXPECT_TRUE(list(set + cs::free_messages).empty());
    EXPECT_EQ(u32_at(set + cs::main_camera + cam::fog_near), 995u);
}

// viewset_init_subpools resets the layer pools of all three player views and then the main view.
TEST_F(ViewSetTest, SubpoolsOfEveryPlayerViewAndTheMainView) {
    call(game::viewset_clear, {set});
    call(game::viewset_init, {set, 3});
    const std::uint32_t first = u32_at(set + cs::camera_pool);
    std::vector<std::uint32_t> pools;
    for (std::uint32_t i = 0; i < 3; ++i) pools.push_back(first + cam::size * i + cam::layer_set);
    pools.push_back(set + cs::main_camera + cam::layer_set);
    // Presetting active_bits to 0xFFFF shows that each pool's init clears them.
    for (std::uint32_t pool : pools) put_u16(pool + game::layer::set::active_bits, 0xFFFF);
    call(game::viewset_init_subpools, {set});
    for (std::uint32_t pool : pools) {
        SCOPED_TRACE(pool);
        std::vector<std::uint32_t> nodes;
        // The four layer nodes start at the pool's own address and are 552 bytes apart.
        for (std::uint32_t i = 0; i < 4; ++i) nodes.push_back(pool + 552 * i);
        EXPECT_EQ(list(pool + game::layer::set::free_list), nodes);
        EXPECT_TRUE(list(pool + game::layer::set::active_list).empty());
        EXPECT_EQ(u16_at(pool + game::layer::set::active_bits), 0);
    }
    // This fixes the free-list header's offset inside a view record at 0xDF8.
    EXPECT_EQ(cam::layer_set + game::layer::set::free_list, 0xDF8u);
}

// A failed allocation ends the process with exit code 1 and a message. The message gives 2 records
// of 7552 bytes, so each view record is 3776 bytes.
TEST_F(ViewSetTest, AHeapWithoutRoomStopsWithTheHeapMessage) {
    call(game::viewset_clear, {set});
    heap_full = true;
    EXPECT_EXIT(call(game::viewset_init, {set, 2}), testing::ExitedWithCode(1),
                "viewset_init: the game heap is exhausted; no room for the player views \\(2 records, 7552 bytes\\)");
}

}  // namespace view_set_test
