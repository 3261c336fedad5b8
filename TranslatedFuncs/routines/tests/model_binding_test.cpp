// Binding an object's items: keys from the descriptor item, the pair's count and size, the
// model, the per-type matrix, the warped translation, the bounds, fresh tracks and the first
// animation; failed bindings that leave the object unbound; items checked at their edges.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_bytes.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

// Object record that every test binds; its kind_id picks the descriptor table entry.
constexpr std::uint32_t bind_obj = 0x80410000;
constexpr std::uint32_t bind_table = 0x80420000;                   // offset table of the descriptor keys
constexpr std::uint32_t bind_base = 0x00C00000;                    // their base key
constexpr std::uint32_t bind_descriptor_key = bind_base + 0x2000;  // entry 1
constexpr std::uint32_t bind_model_key = bind_descriptor_key + 0x100;
constexpr std::uint32_t bind_pair_key = bind_descriptor_key + 0x300;
constexpr std::uint32_t bind_anim_key = bind_descriptor_key + 0x500;
constexpr std::uint32_t bind_handles = 0x80430000;
constexpr std::uint32_t bind_data = 0x80440000;
constexpr std::uint32_t bind_matrix_routine = 0x00277770;
// Sentinel written into fields beforehand, so a test can tell a field the binding never touched
// from one it wrote.
constexpr std::uint32_t bind_old = 0x5A5A5A5A;

class ModelBindingTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u16(bind_obj + ob::kind_id, 1);
        // The per-type matrix routine is reached through this brain slot; the fake_at below
        // answers at that address.
        put_u32(bind_obj + ob::brain + 0x154, bind_matrix_routine);
        for (const std::uint32_t field :
             {ob::model_item, ob::anim_item, ob::pair_table_item, ob::model_item_size, ob::pair_table_size,
              ob::cached_pair, ob::pair_first_item, ob::pair_first_size})
            put_u32(bind_obj + field, bind_old);
        // Byte sentinel for the pair count, checked when the pair item is not at hand.
        put_u8(bind_obj + ob::pair_count, 0x5A);
        // Descriptor keys: three entries, entry 1 at +0x2000.
        put_u32(bind_table, 3);
        // Writes four offsets although the count says three: the fourth (0x4000) lies past the
        // count, so kind_id 3 checks that the count bounds the index, not the table's contents.
        // Entry k holds 0x1000 * (k + 1), so kind_id 1 gives 0x2000.
        for (std::uint32_t k = 0; k < 4; ++k) put_u32(bind_table + 4 + 4 * k, 0x1000 * (k + 1));
        // The descriptor item: the model at +0x100 (0x200 bytes), the pair at +0x300, the
        // animations at +0x500.
        cache(bind_descriptor_key, testkit::LevelBytes::words({3, 0x100, 0x300, 0x500, 0x600}));
        // First word 5 is the pair count; the expected table size is derived from it in the first
        // test.
        cache(bind_pair_key, testkit::LevelBytes::words({5, 0, 0, 0, 0, 0, 0}));
        model();

        // Records key, size and the third stack argument as a Request, and returns the cached
        // handle or 0. Erasing a key from handles is how tests make an item missing.
        fake(game::res_get, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t key = vexo::arg_u32(c, 0);
            EXPECT_EQ(vexo::arg_u32(c, 1), key);
            requests.push_back({key, vexo::arg_u32(c, 2), vexo::stack_arg_u32(r, c, 2)});
            const auto it = handles.find(key);
            vexo::return_s32(c, it == handles.end() ? 0 : static_cast<std::int32_t>(it->second));
        });
        // Checks the fixed tag 0x800F8EE4, stores the item's data address into the caller's slot
        // and returns the handle; a key not in handles returns 0 without storing.
        fake(game::res_load_counted_b, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 2), 0x800F8EE4u);
            const auto it = handles.find(vexo::arg_u32(c, 1));
            if (it == handles.end()) {
                vexo::return_s32(c, 0);
                return;
            }
            vexo::store_u32(r, vexo::arg_u32(c, 0), vexo::load_u32(r, it->second));
            vexo::return_s32(c, static_cast<std::int32_t>(it->second));
        });
        // Writes a matrix with 2 on the diagonal (offsets 0, 20, 40 bytes) and translation (10,
        // 20, 30), and keeps the arguments so tests can check the object and brain pointers and
        // whether it ran at all.
        fake_at(bind_matrix_routine, [this](std::uint8_t* r, MipsContext* c) {
            matrix_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
            // Scale 2 and the place (10, 20, 30).
            const std::uint32_t m = vexo::arg_u32(c, 0) + ob::matrix;
            for (std::uint32_t i = 0; i < 16; ++i) vexo::store_f32(r, m + 4 * i, 0.0f);
            for (std::uint32_t i = 0; i < 3; ++i) vexo::store_f32(r, m + 20 * i, 2.0f);
            vexo::store_f32(r, m + 0x30, 10.0f);
            vexo::store_f32(r, m + 0x34, 20.0f);
            vexo::store_f32(r, m + 0x38, 30.0f);
            vexo::store_f32(r, m + 0x3C, 1.0f);
        });
        // Stands in for the warp: each component of the translation comes back plus 1, so (10, 20,
        // 30) becomes (11, 21, 31), and each call is counted.
        fake(game::list_call_each, [this](std::uint8_t* r, MipsContext* c) {
            ++warps;
            const std::uint32_t out = vexo::arg_u32(c, 0);
            for (unsigned i = 0; i < 3; ++i)
                vexo::store_f32(r, out + 4 * i, std::bit_cast<float>(vexo::arg_u32(c, 1 + i)) + 1.0f);
        });
        // Random draws return 0 so any choice made from them is repeatable.
        fake(game::math_rand, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    }

    // Makes `bytes` the cached item `key`.
    void cache(std::uint32_t key, const testkit::LevelBytes& bytes) {
        // Each cached item takes its own slot: handles 0x20 apart, data 0x1000 apart, so an item
        // over 0x1000 bytes would run into the next slot's data.
        const std::uint32_t n = next_slot++;
        const std::uint32_t handle = bind_handles + 0x20 * n;
        const std::uint32_t data = bind_data + 0x1000 * n;
        put_bytes(data, bytes.data());
        put_u32(handle, data);
        put_u32(handle + 4, static_cast<std::uint32_t>(bytes.size()));
        // Caching a key again points it at the new slot; the old slot stays written.
        handles[key] = handle;
    }
    // The model item: chunk 0 the model box (cut to `box_bytes`), chunk 1 the animation ids.
    void model(std::size_t box_bytes = 24, std::vector<std::uint32_t> ids = {4, 7, 7}) {
        // Six floats, 24 bytes: min corner (-1, -2, -3), max corner (1, 2, 3).
        testkit::LevelBytes box;
        const float corners[6] = {-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f};
        for (std::size_t i = 0; i < 6; ++i) box.f32(4 * i, corners[i]);
        // Cutting to 20 bytes drops the last max coordinate, which the binding must refuse.
        box.resize(box_bytes);
        testkit::LevelBytes table;
        // The id count sits at +4 and the ids follow from +8; an empty list still writes the count
        // 0.
        table.u32(4, static_cast<std::uint32_t>(ids.size()));
        for (std::size_t i = 0; i < ids.size(); ++i) table.u32(8 + 4 * i, ids[i]);
        testkit::ChunkedBlock item;
        item.add(box);
        item.add(table);
        cache(bind_model_key, item.bytes());
    }
    void bind(std::int32_t first = 0) { call(game::obj_bind_model, {bind_obj, bind_table, bind_base, first}); }
    // Binding success is read only from flag_anim_table, so tests that expect failure set it
    // beforehand.
    bool bound() const { return (u32_at(bind_obj + ob::flags) & ob::flag_anim_table) != 0; }

    struct Request {
        std::uint32_t key, size, tag;
        bool operator==(const Request&) const = default;
    };
    std::map<std::uint32_t, std::uint32_t> handles;
    std::vector<Request> requests;
    std::vector<std::uint32_t> matrix_args;
    int warps = 0;
    std::uint32_t next_slot = 0;
};

TEST_F(ModelBindingTest, ABoundObjectHasItsKeysMatrixBoundsTracksAndFirstAnimation) {
    // Bit 0x1 is preset to show the binding ORs its flag in and keeps other bits.
    put_u32(bind_obj + ob::flags, 0x1);
    // Both tracks preset to 2 so clearing them to -1 is visible.
    put_u16(bind_obj + ob::anim_index, 2);
    put_u16(bind_obj + ob::previous_track + 4, 2);
    bind(0);
    EXPECT_EQ(u32_at(bind_obj + ob::flags), 0x1u | ob::flag_anim_table);
    EXPECT_EQ(requests,
              (std::vector<Request>{{bind_descriptor_key, 0x20, 0x800F8ED0}, {bind_model_key, 0x200, 0x800F8EF8}}));
    EXPECT_EQ(u32_at(bind_obj + ob::model_item), bind_model_key);
    EXPECT_EQ(u32_at(bind_obj + ob::model_item_size), 0x200u);
    EXPECT_EQ(u32_at(bind_obj + ob::pair_table_item), bind_pair_key);
    EXPECT_EQ(u32_at(bind_obj + ob::anim_item), bind_anim_key);
    EXPECT_EQ(u8_at(bind_obj + ob::pair_count), 5u);
    EXPECT_EQ(u32_at(bind_obj + ob::pair_table_size), 32u);  // (5 * 4 + 15) & ~7
    EXPECT_EQ(u32_at(bind_obj + ob::cached_pair), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(bind_obj + ob::pair_first_item), 0u);
    EXPECT_EQ(u32_at(bind_obj + ob::pair_first_size), 0u);
    EXPECT_EQ(u8_at(bind_obj + ob::anim_entry_count), 3u);
    EXPECT_EQ(matrix_args, (std::vector<std::uint32_t>{bind_obj, bind_obj + ob::brain}));
    // The warped translation, and the box through the matrix around it.
    EXPECT_EQ(warps, 1);
    // Box scaled by 2 gives (-2, -4, -6) to (2, 4, 6); around the warped (11, 21, 31) that is min
    // (9, 17, 25), max (13, 25, 37).
    const float bounds[6] = {9.0f, 17.0f, 25.0f, 13.0f, 25.0f, 37.0f};
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(f32_at(bind_obj + ob::box_min + 4 * i), bounds[i]) << i;
    // Both tracks cleared, animation 0 requested.
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(bind_obj + ob::anim_index)), -1);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(bind_obj + ob::previous_track + 4)), -1);
    EXPECT_EQ(u16_at(bind_obj + ob::anim_playing), 0u);
    EXPECT_EQ(u8_at(bind_obj + ob::entry_started_123), 1u);
    EXPECT_EQ(u8_at(bind_obj + ob::brain + 0x35), 0xFFu);
    EXPECT_EQ(u8_at(bind_obj + ob::brain + 0xCA), 0u);
}

TEST_F(ModelBindingTest, TheFirstAnimationIsAnIndexOrAnIdChoice) {
    struct Case {
        std::int32_t first;
        std::uint16_t index;
    };
    // A negative first is an index (-3 picks 3); a positive one is an id searched in {4, 7, 7}: 7
    // finds index 1, 4 index 0, and 9, absent, falls back to 0.
    for (const Case& k : {Case{0, 0}, Case{-3, 3}, Case{7, 1}, Case{4, 0}, Case{9, 0}}) {
        SCOPED_TRACE(k.first);
        bind(k.first);
        EXPECT_TRUE(bound());
        EXPECT_EQ(u16_at(bind_obj + ob::anim_playing), k.index);
        EXPECT_EQ(u8_at(bind_obj + ob::brain + 0xCA), k.index);
    }
}

TEST_F(ModelBindingTest, AnObjectWhoseDescriptorOrModelIsMissingStaysUnbound) {
    put_u32(bind_obj + ob::flags, ob::flag_anim_table);
    // Model missing: the descriptor is read, so the keys taken from it are already written when
    // the model request fails.
    handles.erase(bind_model_key);
    bind();
    EXPECT_FALSE(bound());
    // The keys read before the model was asked for stay written.
    EXPECT_EQ(u32_at(bind_obj + ob::model_item), bind_model_key);
    EXPECT_EQ(u32_at(bind_obj + ob::anim_item), bind_anim_key);
    // No matrix call shows the binding stopped before the per-type matrix.
    EXPECT_EQ(matrix_args.size(), 0u);

    handles.erase(bind_descriptor_key);
    // Resetting the model key to the sentinel lets the next bind show it is never written when the
    // descriptor itself is missing.
    put_u32(bind_obj + ob::model_item, bind_old);
    put_u32(bind_obj + ob::flags, ob::flag_anim_table);
    bind();
    EXPECT_FALSE(bound());
    EXPECT_EQ(u32_at(bind_obj + ob::model_item), bind_old);
    // The cached pair is still reset to -1, so that step comes before the descriptor lookup.
    EXPECT_EQ(u32_at(bind_obj + ob::cached_pair), 0xFFFFFFFFu);
}

TEST_F(ModelBindingTest, APairNotAtHandLeavesItsCountAndSizeButTheBindingGoesOn) {
    // The pair is looked up but its absence does not stop the binding.
    handles.erase(bind_pair_key);
    bind();
    EXPECT_TRUE(bound());
    EXPECT_EQ(u8_at(bind_obj + ob::pair_count), 0x5Au);
    EXPECT_EQ(u32_at(bind_obj + ob::pair_table_size), bind_old);
}

TEST_F(ModelBindingTest, ATranslationThatStaysUnwarpedSkipsThePointChain) {
    // With this brain flag the translation stays unwarped: min x is 10 - 2 = 8 instead of 9.
    put_u32(bind_obj + ob::brain_flags, 0x100000);
    bind();
    EXPECT_TRUE(bound());
    EXPECT_EQ(warps, 0);
    EXPECT_EQ(f32_at(bind_obj + ob::box_min), 8.0f);
}

TEST_F(ModelBindingTest, TheTableIndexAndTheModelItemAreCheckedAtTheirEdges) {
    // Index 2 reads the offset at table + 12, 0x3000, so the descriptor is cached at base + 0x3000
    // and its model at + 0x3100.
    put_u16(bind_obj + ob::kind_id, 2);  // the last entry of three
    cache(bind_base + 0x3000, testkit::LevelBytes::words({3, 0x100, 0x300, 0x500, 0x600}));
    cache(bind_base + 0x3100, testkit::LevelBytes::words({0}));
    // The model key of the new descriptor is pointed at the existing model's handle.
    handles[bind_base + 0x3100] = handles[bind_model_key];
    bind();
    EXPECT_TRUE(bound());

    // Index 3 equals the count of three, so the binding fails before any request.
    put_u16(bind_obj + ob::kind_id, 3);  // past the table: nothing is asked for
    requests.clear();
    bind();
    EXPECT_FALSE(bound());
    EXPECT_TRUE(requests.empty());

    put_u16(bind_obj + ob::kind_id, 1);
    // A box a word short is refused, and the object stays unbound.
    model(20);  // a model box a word short
    bind();
    EXPECT_FALSE(bound());
    model(24, {});  // an empty id table still holds its count
    bind();
    EXPECT_TRUE(bound());
    EXPECT_EQ(u8_at(bind_obj + ob::anim_entry_count), 0u);
}

}  // namespace
}  // namespace routines_test
