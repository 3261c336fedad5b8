// The world's object pool: the active limit, owner counters, creation and the frame pass.

#include <bit>
#include <vector>

#include "../../core/list_records.hpp"
#include "../object_pool_records.hpp"
#include "../world_records.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace op = game::object_pool;
namespace il = game::intrusive_list;
using game::world::record;

// Tests the world's object pool through its translated routines. SetUp initialises the free and
// active intrusive lists, pushes every record onto the free list in address order and sets
// creation_enabled. It also replaces obj_start, obj_created_hook and world_lists_add with fakes:
// obj_start's fake keeps four register and fifteen stack arguments, and world_lists_add's fake
// keeps the object. Records leave the free list through objpool_take, either directly or inside
// the create routines. objpool_frame_pass then checks each active record against the view box,
// registering, releasing or freeing it.
constexpr std::uint32_t pool = op::address;
// A word the pool treats as an owner counter: each take with it as owner adds one, and each
// release subtracts one.
constexpr std::uint32_t counter = 0x80490000;
constexpr std::uint32_t type_data = 0x80491000;

class ObjectPoolTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        call(game::list_init, {pool + op::free_list, op::prev_link, op::next_link});
        call(game::list_init, {pool + op::active_list, op::prev_link, op::next_link});
        for (std::uint32_t i = 0; i < op::capacity; ++i) call(game::list_push_back, {pool + op::free_list, pooled(i)});
        put_u32(op::creation_enabled, 1);
        fake(game::obj_start, [this](std::uint8_t* r, MipsContext* c) {
            std::vector<std::uint32_t> words = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2),
                                                vexo::arg_u32(c, 3)};
            for (unsigned i = 0; i < 15; ++i) words.push_back(vexo::stack_arg_u32(r, c, i));
            starts.push_back(words);
        });
        fake(game::obj_created_hook, [](std::uint8_t*, MipsContext*) {});
        fake(game::world_lists_add,
             [this](std::uint8_t*, MipsContext* c) { registered.push_back(vexo::arg_u32(c, 1)); });
    }
    static std::uint32_t pooled(std::uint32_t i) { return pool + op::record_size * i; }
    // Reads the count field of the active list's header.
    std::int32_t active_count() const { return static_cast<std::int32_t>(u32_at(pool + op::active_list + il::count)); }
    // Owner 0 takes a record without any counter; the result is the record address or 0.
    std::uint32_t take(std::uint32_t owner = 0) {
        call(game::objpool_take, {pool, owner});
        return v0();
    }
    std::uint32_t create_c(std::uint32_t owner = 0) {
        // Sixteen arguments: pool, 4, type id 77, the type data, twelve zeros and finally the
        // owner, which therefore travels on the stack.
        call(game::obj_create_typed_c, {pool, 4, 77, type_data, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, owner});
        return v0();
    }
    // Gives the record the same lo/hi bounds on each of the three axes.
    void put_box(std::uint32_t r, float lo, float hi) {
        for (std::uint32_t a = 0; a < 3; ++a) {
            put_f32(r + game::object::box_min + 4 * a, lo);
            put_f32(r + game::object::box_max + 4 * a, hi);
        }
    }
    // The view box is six floats: the three minimums, then the three maximums.
    void set_view(float lo, float hi) {
        for (std::uint32_t a = 0; a < 3; ++a) {
            put_f32(op::view_box + 4 * a, lo);
            put_f32(op::view_box + 12 + 4 * a, hi);
        }
    }
    void frame_pass() { call(game::objpool_frame_pass, {pool, record}); }

    std::vector<std::vector<std::uint32_t>> starts;
    std::vector<std::uint32_t> registered;
};

// Without special_mode, at most three records are active. The fourth create and a bare take both
// fail, 32 − 3 = 29 records stay free, and obj_start ran only for the three that succeeded.
TEST_F(ObjectPoolTest, OutsideTheSpecialModeOnlyThreeObjectsLive) {
    for (int i = 0; i < 3; ++i) EXPECT_NE(create_c(), 0u);
    EXPECT_EQ(create_c(), 0u);
    EXPECT_EQ(take(), 0u);
    EXPECT_EQ(active_count(), 3);
    EXPECT_EQ(u32_at(pool + op::free_list + il::count), 29u);
    EXPECT_EQ(starts.size(), 3u);
}

// With special_mode set, all 32 records come out in free-list order, so take i returns pooled(i).
// The 33rd take fails, and the counter holds one count per success.
TEST_F(ObjectPoolTest, TheSpecialModeAllowsAllThirtyTwo) {
    put_u32(record + game::world::special_mode, 1);
    for (std::uint32_t i = 0; i < op::capacity; ++i) EXPECT_EQ(take(counter), pooled(i));
    EXPECT_EQ(take(counter), 0u);
    EXPECT_EQ(u32_at(counter), 32u);
}

// Creation fails without the enable word and fails again with null type data. Neither failure
// activates a record or calls obj_start.
TEST_F(ObjectPoolTest, CreationNeedsTheEnableWordAndTypeData) {
    put_u32(op::creation_enabled, 0);
    EXPECT_EQ(create_c(), 0u);
    put_u32(op::creation_enabled, 1);
    call(game::obj_create_typed_c, {pool, 4, 77, 0});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(active_count(), 0);
    EXPECT_TRUE(starts.empty());
}

// obj_create_typed looks up the id with scene_find_id (6 for 600 here, -1 for any other id). It
// reads a descriptor whose u16 at +0x1C offsets the type data and whose u16 at +0x1E gives the
// scale.
TEST_F(ObjectPoolTest, TypedCreationLoadsTheTypeAndScalesTheCallersScale) {
    constexpr std::uint32_t descriptor = 0x80492000;
    put_u16(descriptor + 0x1C, 9);
    put_u16(descriptor + 0x1E, 0x4000);  // 2.0
    fake(game::scene_find_id,
         [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, vexo::arg_u32(c, 1) == 600 ? 6 : -1); });
    fake(game::chunk_ptr_rebased, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x00A00000); });
    fake(game::chunk_ptr_size_rebased, [](std::uint8_t* r, MipsContext* c) {
        vexo::store_u32(r, vexo::arg_u32(c, 3), 64);
        vexo::return_s32(c, 0x00A00100);
    });
    fake(game::res_get, [](std::uint8_t* r, MipsContext* c) {
        vexo::store_u32(r, 0x80493000, 0x80494000);
        vexo::return_s32(c, static_cast<std::int32_t>(0x80493000));
    });
    fake(game::chunk_ptr,
         [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(descriptor)); });
    fake(game::scene_helper_d, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(type_data + vexo::arg_u32(c, 1)));
    });
    auto f = [](float v) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(v)); };
    call(game::obj_create_typed,
         {pool, 600, 0x80495000, f(1), f(2), f(3), f(0.5f), f(4), f(5), f(6), f(1.5f), f(-1), f(3), counter});
    const std::uint32_t r = v0();
    ASSERT_EQ(r, pooled(0));
    ASSERT_EQ(starts.size(), 1u);
    // obj_start receives 0.5 first, then 1, 2, 3, then the word 0x80000. After those come the last
    // three floats times the descriptor's 2.0, so 1.5, -1, 3 become 3, -2, 6, followed by 4, 5, 6
    // unchanged.
    const std::vector<std::uint32_t> expected = {r,
                                                 6,
                                                 600,
                                                 0,
                                                 type_data + 9,
                                                 0xFFFFFFFF,
                                                 0x80495000,
                                                 std::bit_cast<std::uint32_t>(0.5f),
                                                 std::bit_cast<std::uint32_t>(1.0f),
                                                 std::bit_cast<std::uint32_t>(2.0f),
                                                 std::bit_cast<std::uint32_t>(3.0f),
                                                 0x80000,
                                                 std::bit_cast<std::uint32_t>(3.0f),
                                                 std::bit_cast<std::uint32_t>(-2.0f),
                                                 std::bit_cast<std::uint32_t>(6.0f),
                                                 std::bit_cast<std::uint32_t>(4.0f),
                                                 std::bit_cast<std::uint32_t>(5.0f),
                                                 std::bit_cast<std::uint32_t>(6.0f),
                                                 0};
    EXPECT_EQ(starts[0], expected);
    // The owner counter is stored in the record and bumped once.
    EXPECT_EQ(u32_at(r + op::owner_counter), counter);
    EXPECT_EQ(u32_at(counter), 1u);

    call(game::obj_create_typed, {pool, 601});
    EXPECT_EQ(v0(), 0u);  // not in the type table
}

// Both records hold one counter reference. In the first pass, the dead seen record is in view: it
// is registered and stays active, but its owner reference is dropped and its owner_counter
// cleared. The unseen record is released to the free list's tail, dropping the other reference.
// The second pass frees seen, now out of view, without decrementing again, because its
// owner_counter is already 0.
TEST_F(ObjectPoolTest, FramePassDropsAnOwnerReferenceOnce) {
    set_view(0.0f, 10.0f);
    const std::uint32_t seen = take(counter);
    const std::uint32_t unseen = take(counter);
    put_box(seen, 1.0f, 2.0f);
    put_box(unseen, 20.0f, 30.0f);
    put_u32(seen + game::object::hit_points, 0);
    ASSERT_EQ(u32_at(counter), 2u);

    frame_pass();
    EXPECT_EQ(registered, std::vector<std::uint32_t>{seen});
    EXPECT_EQ(u32_at(counter), 0u);  // the dead one in view, the unseen one released
    EXPECT_EQ(u32_at(seen + op::owner_counter), 0u);
    EXPECT_EQ(active_count(), 1);
    EXPECT_EQ(u32_at(pool + op::free_list + il::tail), unseen);

    put_box(seen, 20.0f, 30.0f);
    frame_pass();
    EXPECT_EQ(u32_at(counter), 0u);
    EXPECT_EQ(active_count(), 0);
}

// A box from 10 to 12 touches a view ending at 10 only on a face, and that counts as outside. The
// record is not registered, returns to the free list and loses flag 0x200.
TEST_F(ObjectPoolTest, ABoxTouchingTheViewOnAFaceIsOutAndLosesFlag200) {
    set_view(0.0f, 10.0f);
    const std::uint32_t touching = take();
    put_box(touching, 10.0f, 12.0f);
    put_u32(touching + game::object::flags, 0x80200);
    frame_pass();
    EXPECT_TRUE(registered.empty());
    EXPECT_EQ(active_count(), 0);
    EXPECT_EQ(u32_at(touching + game::object::flags), 0x80000u);

    const std::uint32_t freed = take(counter);
    put_u32(freed + game::object::flags, 0x80200);
    put_u32(freed + game::object::hit_points, 5);
    // Called alone, obj_free keeps the flags, zeroes hit points, drops the owner reference and
    // appends the record to the free list's tail. Clearing 0x200 is therefore the frame pass's
    // step.
    call(game::obj_free, {freed});
    EXPECT_EQ(u32_at(freed + game::object::flags), 0x80200u);
    EXPECT_EQ(u32_at(freed + game::object::hit_points), 0u);
    EXPECT_EQ(u32_at(counter), 0u);
    EXPECT_EQ(u32_at(pool + op::free_list + il::tail), freed);
}

}  // namespace
}  // namespace object_test
