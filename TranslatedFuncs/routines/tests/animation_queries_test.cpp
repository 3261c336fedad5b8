// Animation-track placement against a scripted root track, events 6 and 7 fired at once,
// animation ids of a model item and its float, and the post-load routine keeping sub-chunk 0.

#include <cmath>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

// The object, the track whose first float is the current frame, the output vector of the offset
// query, the resource handle, and the item that the handle's first word points at.
constexpr std::uint32_t query_obj = 0x80400000;
constexpr std::uint32_t query_track = 0x80401000;
constexpr std::uint32_t query_out = 0x80401100;
constexpr std::uint32_t query_handle = 0x80402000;
constexpr std::uint32_t query_item = 0x80403000;

class AnimationQueriesTest : public SweepTest {
protected:
    // The fixture gives the object scale (2, 3, 4) and position (10, 20, 30), and routes sinf and
    // cosf to the host's versions. It samples the track's root node as a line through `start`, and
    // binds a two-chunk item whose size word at handle + 4 is 80.
    void SetUp() override {
        SweepTest::SetUp();
        put_f32(0x800FA3A4, 1.0f);
        put_vec(query_obj + ob::scale, {2, 3, 4});
        put_vec(query_obj + ob::position, {10, 20, 30});
        // The sentinel lets a test check that moving by the root leaves the floor reference as it
        // was.
        put_u32(query_obj + ob::floor_ref, sentinel);
        // Both fakes read their argument from f12 and return in f0, so a heading turns the offset
        // by the host's own sine and cosine.
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        // The root node of the track: start + (t, 2t, 3t) at frame t.
        fake(game::anim_sample_track_a, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), query_track);
            EXPECT_EQ(vexo::arg_u32(c, 1), 0u);
            // The frame arrives as raw float bits in the third argument, and `rate` scales it. A
            // rate of 0 makes every sample equal `start`, which leaves no displacement.
            const float t = std::bit_cast<float>(vexo::arg_u32(c, 2)) * rate;
            put_vec(vexo::arg_u32(c, 3), {start.x + t, start.y + 2 * t, start.z + 3 * t});
        });
        // With `model_ready` false the lookup yields 0, which the id and float queries read as no
        // bound item.
        fake(game::res_get, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, model_ready ? query_handle : 0); });
        put_u32(query_handle, query_item);
        // Chunk 0 from +12 (32 bytes), chunk 1 the id table from +44.
        put_u32(query_item, 2);
        put_u32(query_item + 4, 12);
        put_u32(query_item + 8, 44);
        // The offsets 12, 44 and 80 bound the chunks, so the word at +8 is chunk 0's end and 80
        // matches the item size at handle + 4. The keep test moves +8 past that size.
        put_u32(query_item + 12, 80);
        put_u32(query_handle + 4, 80);
    }

    Vec start{1, 2, 3};
    float rate = 1.0f;
    bool model_ready = true;
};

TEST_F(AnimationQueriesTest, RootOffsetExchangesTheTracksAxesTurnsAndScales) {
    // At frame 5 the root lies at (6, 12, 18). Its y and z are exchanged to (6, 18, 12) and
    // multiplied by the scale, giving (12, 54, 48), with the object's position not added.
    put_f32(query_track, 5.0f);
    call(game::obj_track_root_offset, {query_out, query_obj, query_track});
    EXPECT_EQ(vec_at(query_out), (Vec{12, 54, 48}));
    // A half turn reverses the ground-plane components.
    put_f32(query_obj + ob::heading, static_cast<float>(M_PI));
    call(game::obj_track_root_offset, {query_out, query_obj, query_track});
    const Vec v = vec_at(query_out);
    EXPECT_NEAR(v.x, -12, 1e-5);
    EXPECT_NEAR(v.y, 54, 1e-5);
    EXPECT_NEAR(v.z, -48, 1e-5);
}

TEST_F(AnimationQueriesTest, RootMoveAppliesTheWholeDisplacementSoFarEachTime) {
    // Each move takes the root's displacement from its start, (5, 10, 15), swaps it to (5, 15, 10)
    // and scales it to (10, 45, 40). Only x and z are applied, so (10, 20, 30) becomes (20, 20,
    // 70).
    put_f32(query_track, 5.0f);
    call(game::obj_track_root_move, {query_obj, query_track});
    EXPECT_EQ(vec_at(query_obj + ob::position), (Vec{20, 20, 70}));
    // The second call at the same frame adds the same (10, 0, 40) again, so nothing already
    // applied is subtracted.
    call(game::obj_track_root_move, {query_obj, query_track});
    EXPECT_EQ(vec_at(query_obj + ob::position), (Vec{30, 20, 110}));
    EXPECT_EQ(u32_at(query_obj + ob::floor_ref), sentinel);
    // A root that stays where it started leaves the object.
    rate = 0.0f;
    call(game::obj_track_root_move, {query_obj, query_track});
    EXPECT_EQ(vec_at(query_obj + ob::position), (Vec{30, 20, 110}));
}

TEST_F(AnimationQueriesTest, EventsSixAndSevenAllFireInTableOrder) {
    // The track's word at +0x10 leads through the handle to the block, and the event table sits
    // 0x40 into it. Each event is 28 bytes after an 8-byte header whose word at +4 is the event
    // count.
    constexpr std::uint32_t block = 0x80405000;
    constexpr std::uint32_t events = block + 0x40;
    put_u32(query_track + 0x10, query_handle);
    put_u32(query_handle, block);
    put_u32(block, 5);
    // The block's first word is 5 and offsets follow. All but the last are 0x40, and the last
    // marks the table's end just past four events, at 0x40 + 8 + 4 x 28.
    for (std::uint32_t k = 0; k <= 5; ++k) put_u32(block + 4 + 4 * k, k < 4 ? 0x40 : (k == 4 ? 0x40 : 0x40 + 8 + 28 * 4));
    put_u32(query_handle + 4, 0x40 + 8 + 28 * 4);
    // Event 5 sits among the others to show that other numbers are skipped. The frames 90, 3 and
    // 1000 show that 6 and 7 fire whatever their frame.
    const std::uint16_t numbers[] = {6, 5, 7, 6};
    const std::uint16_t frames[] = {90, 0, 3, 1000};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t e = events + 8 + 28 * i;
        put_u16(e, frames[i]);
        put_u16(e + 2, numbers[i]);
        put_vec(e + 8, {static_cast<float>(i), 0, 0});
        put_u32(e + 0x14, 100 + i);
    }
    // An identity rotation with translation (0, 50, 0) at +48, so an event at (i, 0, 0) is
    // dispatched at (i, 50, 0).
    for (int i = 0; i < 4; ++i) put_f32(query_obj + ob::matrix + 20 * i, 1.0f);
    put_vec(query_obj + ob::matrix + 48, {0, 50, 0});
    struct Fired {
        std::uint32_t number, param;
        Vec at;
        bool operator==(const Fired&) const = default;
    };
    std::vector<Fired> fired;
    // The dispatcher gets the event number as its third argument, the point as the first three
    // stack words, and the event's word at +0x14 as the fourth stack word.
    fake(game::evt_dispatch, [&](std::uint8_t* r, MipsContext* c) {
        fired.push_back({vexo::arg_u32(c, 2), vexo::stack_arg_u32(r, c, 3),
                         {std::bit_cast<float>(vexo::stack_arg_u32(r, c, 0)), std::bit_cast<float>(vexo::stack_arg_u32(r, c, 1)),
                          std::bit_cast<float>(vexo::stack_arg_u32(r, c, 2))}});
    });
    put_u32(events + 4, 4);
    call(game::obj_anim_fire_67, {query_obj, query_track});
    EXPECT_EQ(fired, (std::vector<Fired>{{6, 100, {0, 50, 0}}, {7, 102, {2, 50, 0}}, {6, 103, {3, 50, 0}}}));
    // A count past the chunk reads only what it holds.
    fired.clear();
    // With a count of 1000 and the chunk's end moved to 0x40 + 8 + 3 x 28, only events 6, 5 and 7
    // lie inside it, and of those only 6 and 7 fire.
    put_u32(events + 4, 1000);
    put_u32(query_handle + 4, 0x40 + 8 + 28 * 3);
    for (std::uint32_t k = 5; k <= 5; ++k) put_u32(block + 4 + 4 * k, 0x40 + 8 + 28 * 3);
    call(game::obj_anim_fire_67, {query_obj, query_track});
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(AnimationQueriesTest, AnimationIdsOfTheBoundModel) {
    put_u32(query_obj + ob::flags, ob::flag_anim_table);
    // The id table starts 8 bytes into chunk 1, after its two header words, which puts it at item
    // + 52.
    const std::uint32_t ids = query_item + 44 + 8;
    struct Case {
        std::uint32_t id;
        std::uint32_t in_range;
    };
    // 11100 and 11899 are the inclusive ends of the accepted range. 0xFFFFFFFF and 0x80000000 fall
    // outside it.
    const Case cases[] = {{11100, 1}, {11899, 1}, {11099, 0}, {11900, 0}, {0xFFFFFFFF, 0}, {0x80000000, 0}};
    for (std::uint32_t i = 0; i < 6; ++i) put_u32(ids + 4 * i, cases[i].id);
    for (std::uint32_t i = 0; i < 6; ++i) {
        call(game::obj_anim_id_at, {query_obj, i});
        EXPECT_EQ(v0(), cases[i].id);
        call(game::obj_anim_id_in_range, {query_obj, i});
        EXPECT_EQ(v0(), cases[i].in_range) << cases[i].id;
    }
    // With no bound item, or with the table flag cleared, the id reads as -1 and the range test as
    // 0.
    model_ready = false;
    call(game::obj_anim_id_at, {query_obj, 0});
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
    call(game::obj_anim_id_in_range, {query_obj, 0});
    EXPECT_EQ(v0(), 0u);
    model_ready = true;
    put_u32(query_obj + ob::flags, 0);
    call(game::obj_anim_id_at, {query_obj, 0});
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
    call(game::obj_anim_id_in_range, {query_obj, 0});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(AnimationQueriesTest, TheModelFloatComesFromItsUpperHalf) {
    // The default value, returned when the object's model table can't be used.
    put_f32(0x800F91F0, 7.5f);
    // The u16 at +0x1E of chunk 0 becomes the upper 16 bits of a float whose lower bits are zero,
    // so 0x3F80 reads as 1.0f.
    put_u16(query_item + 12 + 0x1E, 0x3F80);
    call(game::obj_model_float_1e, {query_obj});
    EXPECT_EQ(f0(), 7.5f);
    put_u32(query_obj + ob::flags, ob::flag_anim_table);
    call(game::obj_model_float_1e, {query_obj});
    EXPECT_EQ(f0(), 1.0f);
    model_ready = false;
    call(game::obj_model_float_1e, {query_obj});
    EXPECT_EQ(f0(), 7.5f);
}

TEST_F(AnimationQueriesTest, KeepingSubChunkZero) {
    constexpr std::uint32_t slot = 0x80406000;
    constexpr std::uint32_t kept = 0x80407000;
    constexpr std::uint32_t kept_data = 0x80408000;
    // Chunk 0's 32 bytes are filled with distinct words so that the copy can be checked word by
    // word.
    for (std::uint32_t k = 0; k < 32; k += 4) put_u32(query_item + 12 + k, 0xA0000000u + k);
    // The allocated record's first word points at its data, and the copy of chunk 0 lands there.
    put_u32(kept, kept_data);
    bool memory_left = true;
    std::vector<std::uint32_t> sizes, released;
    fake(game::mem_alloc_block, [&](std::uint8_t*, MipsContext* c) {
        sizes.push_back(vexo::arg_u32(c, 0));
        vexo::return_s32(c, memory_left ? static_cast<std::int32_t>(kept) : 0);
    });
    fake(game::mem_pair_release, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), slot);
        released.push_back(vexo::arg_u32(c, 1));
    });
    put_u32(slot, query_handle);
    // The slot holds the handle. The routine allocates chunk 0's size of 32, copies the chunk,
    // then passes the slot and the new block to the release call.
    call(game::res_keep_entry0, {0, slot});
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{32}));
    EXPECT_EQ(released, (std::vector<std::uint32_t>{kept}));
    for (std::uint32_t k = 0; k < 32; k += 4) EXPECT_EQ(u32_at(kept_data + k), 0xA0000000u + k);

    // When the allocation fails, the release call still comes, with 0 for the block.
    memory_left = false;
    call(game::res_keep_entry0, {0, slot});
    EXPECT_EQ(released.back(), 0u);
    // Sub-chunk 0 reaching past the item keeps nothing.
    memory_left = true;
    sizes.clear();
    // Moving chunk 0's end from 44 to 81 passes the item size of 80, so nothing is allocated and 0
    // is released.
    put_u32(query_item + 8, 81);
    call(game::res_keep_entry0, {0, slot});
    EXPECT_TRUE(sizes.empty());
    EXPECT_EQ(released.back(), 0u);
}

}  // namespace
}  // namespace routines_test
