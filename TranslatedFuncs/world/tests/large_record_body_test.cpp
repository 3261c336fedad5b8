// Re-typing, models, placement, the embedded object's update and the transforms of a
// large record.

#include <string>
#include <vector>

#include "../large_records.hpp"
#include "call_log.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace lr = game::bigrec;
using call_log::Args;

// Drives the large-record routines that re-type a record from world entries and attach models to
// it and to the object embedded at +0x368. Others place the record in a region, update the
// embedded object and move points through its transform. The fixture fakes the record-28 lookup so
// that id n resolves to records28 + 0x40 n + 4, fixes the scaled value at 150 and logs every
// scene_helper_b call in models. World entries are built in a block whose address sits at world +
// 0x7C: a count, an offset table and 0x120-byte entries. Each test sets only the fields it reads,
// calls the routine and checks what was written.
constexpr std::uint32_t world = 0x8013DC70;
constexpr std::uint32_t entry_block = 0x80610000;
constexpr std::uint32_t records28 = 0x80620000;  // record id n at + 0x40 n
constexpr std::uint32_t slot_rec = 0x80630000;

class LargeRecordBodyTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        // The returned pointer is 4 past the record start, so the words record28 writes at +0x10,
        // +0x14 and +0x18 sit at +0xC, +0x10 and +0x14 of it.
        fake(game::find_record28, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(records28 + 0x40 * vexo::arg_u32(c, 0) + 4));
        });
        fake(game::obj_scaled_value, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 150); });
        fake(game::scene_helper_b, call_log::recorder(models, 4));
        record = large_record(0);
        put_u32(record + lr::sel, slot_rec);
        put_u32(world + 0x7C, entry_block);
    }
    // World entries as (kind, selector); each 0x120 bytes with its type bytes and words.
    std::vector<std::uint32_t> world_entries(std::initializer_list<std::pair<std::uint32_t, std::int16_t>> entries) {
        const auto n = static_cast<std::uint32_t>(entries.size());
        // The count comes first, then offsets from entry_block starting at +4. The offset after
        // the last entry is also written, at +4 + 4n, and marks where the last entry ends.
        put_u32(entry_block, n);
        std::vector<std::uint32_t> addresses;
        std::uint32_t offset = 0x100;
        for (const auto& [kind, selector] : entries) {
            const std::uint32_t e = entry_block + offset;
            put_u32(entry_block + 4 + 4 * static_cast<std::uint32_t>(addresses.size()), offset);
            put_u32(e, kind);
            put_u16(e + 0x10, static_cast<std::uint16_t>(selector));
            // The type bytes differ per index (0x40 + i, 0x50 + i), so a test can tell which
            // entry's bytes were copied.
            put_u8(e + 0x12, static_cast<std::uint8_t>(0x40 + addresses.size()));
            put_u8(e + 0x14, static_cast<std::uint8_t>(0x50 + addresses.size()));
            // The three words at +0x100 point to e, e + 1 and e + 2, so the re-type test can read
            // the third one back as entry + 2.
            for (std::uint32_t i = 0; i < 3; ++i) put_u32(e + 0x100 + 4 * i, e + i);
            addresses.push_back(e);
            offset += 0x120;
        }
        put_u32(entry_block + 4 + 4 * n, offset);
        return addresses;
    }
    // Record id n: its selector for plain re-typing, healing re-typing and models.
    void record28(std::uint32_t id, std::int32_t plain, std::int32_t heal, std::int32_t model) {
        put_u32(records28 + 0x40 * id + 0x10, static_cast<std::uint32_t>(plain));
        put_u32(records28 + 0x40 * id + 0x14, static_cast<std::uint32_t>(heal));
        put_u32(records28 + 0x40 * id + 0x18, static_cast<std::uint32_t>(model));
    }
    std::uint32_t record = 0;
    std::vector<Args> models;
};

TEST_F(LargeRecordBodyTest, RetypingFallsBackToTheFirstBodyEntryThenTheFirstEntry) {
    put_u8(record + lr::char_type, 2);
    // Record id 2 holds 7 in the word that record28 calls heal. The plain re-type matches it, so
    // entry 2 (kind 11, selector 7) wins over the first kind-11 entry.
    record28(2, 0, 7, 0);
    const auto with_selector = world_entries({{3, 7}, {11, 5}, {11, 7}});
    call(game::bigrec_retype_plain, {record});
    // +0x18 receives the entry address, bytes +1 and +2 receive its bytes at +0x12 and +0x14, and
    // type_copy + 8 receives its third word from +0x100.
    EXPECT_EQ(u32_at(record + 0x18), with_selector[2]);
    EXPECT_EQ(u8_at(record + 1), 0x42);
    EXPECT_EQ(u8_at(record + 2), 0x52);
    EXPECT_EQ(u32_at(record + lr::type_copy + 8), with_selector[2] + 2);

    // No kind-11 entry carries 7, so the first kind-11 entry, index 1, is taken.
    const auto without_selector = world_entries({{3, 7}, {11, 5}, {11, 6}});
    call(game::bigrec_retype_plain, {record});
    EXPECT_EQ(u32_at(record + 0x18), without_selector[1]);

    // With no kind 11 at all, the very first entry is taken.
    const auto no_body = world_entries({{3, 9}, {4, 7}});
    call(game::bigrec_retype_plain, {record});
    EXPECT_EQ(u32_at(record + 0x18), no_body[0]);
}

TEST_F(LargeRecordBodyTest, HealingRetypeUsesSlotRecordInModeFiveAndFillsHealth) {
    put_u8(record + lr::char_type, 2);
    record28(2, 0, 5, 0);
    record28(18, 0, 6, 0);
    const auto entries = world_entries({{11, 5}, {11, 6}});
    // Mode word 5 with slot byte 0 set switches to record id 18, which is char_type 2 plus 16. Its
    // selector 6 picks entry 1, while char_type itself stays 2.
    put_u32(0x801659C0, 5);
    put_u8(slot_rec, 1);
    call(game::bigrec_retype_heal, {record});
    EXPECT_EQ(u32_at(record + 0x18), entries[1]);
    EXPECT_EQ(u8_at(record + lr::char_type), 2u);
    // Both health words get the scaled value 150 shifted left by 8, and byte 3 becomes 255.
    EXPECT_EQ(u32_at(record + lr::value), 150u << 8);
    EXPECT_EQ(u32_at(record + lr::mp_health), 150u << 8);
    EXPECT_EQ(u8_at(record + 3), 255u);

    // With the slot byte clear, the record's own id 2 gives selector 5, which is entry 0.
    put_u8(slot_rec, 0);
    call(game::bigrec_retype_heal, {record});
    EXPECT_EQ(u32_at(record + 0x18), entries[0]);
}

TEST_F(LargeRecordBodyTest, SettingTheRecordIdRetypesByItsPlainSelector) {
    // Here the first word, 6, is the one matched, not 5, which sits where the plain re-type reads.
    record28(3, 6, 5, 0);
    const auto entries = world_entries({{11, 5}, {11, 6}});
    put_u8(record + 1, 0x11);
    call(game::bigrec_set_rec28_id, {record, 3});
    EXPECT_EQ(u8_at(record + lr::char_type), 3u);
    EXPECT_EQ(u32_at(record + 0x18), entries[1]);
    EXPECT_EQ(u32_at(record + lr::type_copy), entries[1]);
    EXPECT_EQ(u8_at(record + 1), 0x11u);  // the type bytes are not copied
}

TEST_F(LargeRecordBodyTest, ModelSelectorByMode) {
    put_u8(record + lr::char_type, 2);
    record28(2, 0, 0, 31);
    record28(18, 0, 0, 32);
    struct Case {
        std::uint32_t mode;
        std::uint8_t slot_byte0, slot_kind;
        std::uint16_t flags;
        std::uint32_t selector;
        std::uint8_t byte3;
        std::uint32_t model_word;
    };
    // Mode 0 passes selector 102 and keeps byte 3. Mode 1 uses id 2's model word 31 and sets byte
    // 3 to 4, or, with slot kind 3 and flag 0x8000, sets it to 0 and passes -1 instead of
    // sub_mode. Mode 5 with slot byte 0 set uses id 18's value 32.
    const Case cases[] = {
        {0, 1, 17, 0x8000, 102, 0xAA, 0x77},  // one player: no mark, no reset
        {1, 0, 17, 0, 31, 4, 0x77},
        {1, 0, 3, 0x8000, 31, 0, 0xFFFFFFFF},
        {5, 1, 17, 0, 32, 0xAA, 0x77},
    };
    for (const Case& c : cases) {
        put_u32(0x801659C0, c.mode);
        put_u8(slot_rec, c.slot_byte0);
        put_u8(slot_rec + 8, c.slot_kind);
        put_u16(0x801659CA, c.flags);
        put_u8(record + 3, 0xAA);
        // Reset each round, since one case clears it.
        put_u32(record + lr::word_118, 9);
        put_u32(record + lr::sub_mode, 0x77);
        models.clear();
        call(game::bigrec_attach_model, {record});
        EXPECT_EQ(models.at(0), (Args{world, record, c.selector, c.model_word})) << c.mode;
        EXPECT_EQ(u8_at(record + 3), c.byte3) << c.mode;
        // word_118 is cleared exactly when -1 is passed as the model word.
        EXPECT_EQ(u32_at(record + lr::word_118), c.model_word == 0x77 ? 9u : 0u);
    }
}

TEST_F(LargeRecordBodyTest, EmbeddedModelFromTheTypeDescriptor) {
    constexpr std::uint32_t descriptor = 0x80640000, resource = 0x80640100;
    // The descriptor for kind 4 is the word at 0x8010BAC8 + 16.
    put_u32(record + lr::cur_kind, 4);
    put_u32(0x8010BAC8 + 16, descriptor);
    put_u16(descriptor + 0xC, 61);
    put_u16(descriptor + 0xE, 62);
    // The resource pointer lives in the embedded object at +0x1AC, and the resource's word at
    // +0x10 becomes the last argument.
    put_u32(record + 0x368 + 0x1AC, resource);
    put_u32(resource + 0x10, 0x1234);
    call(game::bigrec_sub_attach_model, {record});
    put_u32(0x801659C0, 2);
    call(game::bigrec_sub_attach_model, {record});
    // Mode 0 takes the short at descriptor + 0xC and mode 2 the one at + 0xE. Both calls pass the
    // embedded object, not the record.
    EXPECT_EQ(models, (std::vector<Args>{{world, record + 0x368, 61, 0x1234}, {world, record + 0x368, 62, 0x1234}}));
}

TEST_F(LargeRecordBodyTest, PlacementWithoutRegionStillMoves) {
    constexpr std::uint32_t point = 0x80650000;
    put_f32(point, 4.0f);
    put_f32(point + 4, 5.0f);
    put_f32(point + 8, 6.0f);
    for (std::uint32_t region : {0x80660000u, 0u}) {
        std::vector<Args> searches;
        // The fake logs four arguments and returns region, where 0 means that no region was found.
        fake(game::scene_helper_a, call_log::recorder(searches, 4, 0, static_cast<std::int32_t>(region)));
        put_u32(record + 0x14, 0x99);
        call(game::bigrec_place, {record, point, 0x33});
        // The routine returns 1 only when a region came back, yet the region and the position are
        // written either way.
        EXPECT_EQ(v0(), region != 0 ? 1u : 0u);
        EXPECT_EQ(searches.at(0), (Args{world, point, 0, 0x33}));
        EXPECT_EQ(u32_at(record + 0x14), region);
        // x lands at +0x8 of the record, and the embedded object at +0x368 takes the region at its
        // +0x14 and z at its +0x10.
        EXPECT_EQ(u32_at(record + 0x37C), region);
        EXPECT_EQ(f32_at(record + 0x8), 4.0f);
        EXPECT_EQ(f32_at(record + 0x378), 6.0f);
        // searches dies at the end of this iteration, so the fake holding a reference to it is
        // removed before the next one is installed.
        restore_fakes();
    }
}

TEST_F(LargeRecordBodyTest, EmbeddedUpdateKeepsTheFrameFactorAndFollowsTheBody) {
    const std::uint32_t embedded = record + 0x368;
    std::vector<std::string> order;
    const auto update = [&](const char* name, float factor) {
        // Each fake checks that it got the embedded object, logs its name, overwrites the global
        // frame factor and sets sub_mode to 5.
        return [&order, name, factor, this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), record + 0x368);
            order.push_back(name);
            vexo::store_f32(r, 0x80104E78, factor);
            vexo::store_u32(r, record + lr::sub_mode, 5);
        };
    };
    fake(game::obj_update_sub180, update("brain", 0.0f));
    fake(game::obj_update_frame, update("frame", 3.0f));
    put_f32(0x80104E78, 1.5f);
    put_u32(embedded + 0x114, 0xFFFFFFFF);
    put_u8(record + lr::byte_122, 1);
    put_f32(record + 0x10, 8.0f);
    put_u32(record + 0x14, 0x44);
    put_u32(record + 0x6C, 0x55);
    put_u32(record + 0x68, 0x66);
    call(game::bigrec_sub_update, {record});
    EXPECT_EQ(order, (std::vector<std::string>{"brain", "frame"}));
    // The factors the fakes wrote, 0.0 and then 3.0, are gone, so the routine restores 1.5 after
    // both updates.
    EXPECT_EQ(f32_at(0x80104E78), 1.5f);
    EXPECT_EQ(u32_at(embedded + 0x360), 16u);
    // Only bit 17 of +0x114 is cleared.
    EXPECT_EQ(u32_at(embedded + 0x114), 0xFFFDFFFFu);
    EXPECT_EQ(u8_at(record + lr::byte_122), 0u);  // the model word changed
    // The embedded object copies the record's words at +0x10, +0x14, +0x6C and +0x68.
    EXPECT_EQ(f32_at(embedded + 0x10), 8.0f);
    EXPECT_EQ(u32_at(embedded + 0x14), 0x44u);
    EXPECT_EQ(u32_at(embedded + 0x6C), 0x55u);
    EXPECT_EQ(u32_at(embedded + 0x68), 0x66u);

    // byte_122 survives when sub_mode does not change during the update.
    put_u8(record + lr::byte_122, 1);
    call(game::bigrec_sub_update, {record});  // model word stays 5
    EXPECT_EQ(u8_at(record + lr::byte_122), 1u);
}

TEST_F(LargeRecordBodyTest, PointsGoThroughTheAttachedMatrixOrTheOwnTransform) {
    constexpr std::uint32_t vector = 0x80670000, attached = 0x80680000;
    // Translation matrices: the attached one by (10, 0, 0), the built one by (0, 20, 0).
    const auto translation = [this](std::uint32_t m, float x, float y) {
        // This is a 4x4 float matrix: diagonal elements sit 20 bytes apart, and translation x and
        // y sit at +48 and +52.
        for (std::uint32_t i = 0; i < 4; ++i) put_f32(m + 20 * i, 1.0f);
        put_f32(m + 48, x);
        put_f32(m + 52, y);
    };
    translation(attached + 0x160, 10.0f, 0.0f);
    std::vector<Args> builds;
    fake(game::obj_build_transform, [&](std::uint8_t*, MipsContext* c) {
        builds.push_back({vexo::arg_u32(c, 0)});
        translation(vexo::arg_u32(c, 1), 0.0f, 20.0f);
    });
    put_f32(vector, 1.0f);
    put_f32(vector + 4, 2.0f);
    put_f32(vector + 8, 3.0f);
    // No view is attached, so the transform is built, and (1, 2, 3) moves by (0, 20, 0) to y = 22.
    call(game::bigrec_xform_point, {record, vector});
    EXPECT_EQ(f32_at(vector + 4), 22.0f);
    put_u32(record + lr::view, attached);
    // With a view, the matrix at view + 0x160 is used and nothing is built: x becomes 1 + 10 = 11
    // and y stays 22.
    call(game::bigrec_xform_point, {record, vector});
    EXPECT_EQ(f32_at(vector), 11.0f);
    EXPECT_EQ(f32_at(vector + 4), 22.0f);
    EXPECT_EQ(builds.size(), 1u);

    // This builds the transform again and writes its translation (0, 20) into the vector.
    call(game::bigrec_get_translation, {record, vector});
    EXPECT_EQ(f32_at(vector), 0.0f);
    EXPECT_EQ(f32_at(vector + 4), 20.0f);
    EXPECT_EQ(builds.size(), 2u);
}

}  // namespace
}  // namespace object_test
