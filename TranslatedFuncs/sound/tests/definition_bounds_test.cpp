// Definition entries and layer records that cartridge data leads out of the definition
// block: the entry lookups find nothing for them, a play of such an entry is refused, and
// a play skips the layer records that do not lie wholly inside the block.

#include <bit>
#include <limits>

#include "server_fixture.hpp"

namespace sound_test {
namespace {

namespace def = game::snd_definition;

constexpr std::uint32_t bounds_test_source = 0x80330000;
constexpr std::uint32_t layer_record_size = 22;

class DefinitionBoundsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        set_up_manager();
        fake(game::math_rand, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        fake(game::math_rand_b, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 64.0f); });
        log_calls(game::snd_server_start_layer, "layer", 2);
    }

    std::int32_t play(std::int32_t id) {
        call(game::snd_server_main, {m, word(id), std::bit_cast<std::uint32_t>(1.0f), 0, 0, bounds_test_source, word(-1)});
        return static_cast<std::int32_t>(v0());
    }
    std::int32_t play_index(std::uint32_t index) {
        call(game::snd_server_play_index, {m, index, 0, 0, 0, bounds_test_source});
        return static_cast<std::int32_t>(v0());
    }
    // Makes the definition block run from `start` to `end`.
    void block(std::uint32_t start, std::uint32_t end) {
        put_u32(m + mgr::definition_block, start);
        put_u32(m + mgr::definition_block_size, end - start);
    }
    std::uint32_t block_end() const {
        return u32_at(m + mgr::definition_block) + u32_at(m + mgr::definition_block_size);
    }
    std::vector<std::uint32_t> started_layers() const {
        std::vector<std::uint32_t> layers;
        for (const Call& c : calls) layers.push_back(c.args[1]);
        return layers;
    }
};

// Entry 1's chunk cut by the block's end at each of its parts, or led out of the block by
// its offset in the entry table. Entry 0, before it, stays as it is.
TEST_F(DefinitionBoundsTest, AnEntryThatLeavesTheBlockIsNotFoundAndNotPlayed) {
    put_definitions({{7, 1, {{1}}}, {300, 1, {{2}, {3}}}});
    const std::uint32_t full_end = block_end();
    const std::uint32_t entry_table = u32_at(m + mgr::entry_table);
    const std::uint32_t header = scale_bounds_address(1);
    const std::uint32_t entry = header - 0x10;
    const std::uint32_t layers = layer_address(1, 0) - def::layer_records;
    const std::uint32_t offset_word = entry_table + 4 + 4 * 1;
    const std::uint32_t stored_offset = u32_at(offset_word);
    struct Case {
        const char* name;
        std::uint32_t start, end;
        std::uint32_t offset;  // entry 1's offset in the entry table
        bool header_found, layers_found;
    };
    const Case cases[] = {
        {"the whole block", definitions, full_end, stored_offset, true, true},
        {"its layer table ends at the block's end", definitions, layers + 8, stored_offset, true, true},
        {"its layer table one byte past the end", definitions, layers + 7, stored_offset, true, false},
        {"its scale bounds end at the block's end", definitions, header + 2, stored_offset, true, false},
        {"its scale bounds one byte past the end", definitions, header + 1, stored_offset, false, false},
        {"its second offset word past the end", definitions, entry + 8, stored_offset, false, false},
        {"its offset word straddles the block's start", offset_word + 1, full_end, stored_offset, false, false},
        {"its offset 1 MiB past the block", definitions, full_end, 0x100000, false, false},
        {"its offset wrapping to before the block", definitions, full_end, definitions - 0x10 - entry_table, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        block(c.start, c.end);
        put_u32(offset_word, c.offset);
        call(game::snd_server_entry_header, {m, 1});
        EXPECT_EQ(v0(), c.header_found ? header : 0u);
        call(game::snd_server_entry_layers, {m, 1});
        EXPECT_EQ(v0(), c.layers_found ? layers : 0u);

        calls.clear();
        put_u32(m + mgr::entry_header, 0x5A5A5A5A);
        const bool played = c.header_found && c.layers_found;
        EXPECT_EQ(play(300) == -1, !played);
        EXPECT_EQ(play_index(1) == -1, !played);
        EXPECT_EQ(u32_at(m + mgr::entry_header), played ? header : 0x5A5A5A5Au);
        // Layer records are whole only in the whole block.
        EXPECT_EQ(calls.size(), c.end == full_end && c.offset == stored_offset && c.start == definitions ? 4u : 0u);
    }
    block(definitions, full_end);
    put_u32(offset_word, stored_offset);
    call(game::snd_server_entry_header, {m, 0});
    EXPECT_EQ(v0(), scale_bounds_address(0));
}

// The layer records of one entry, by the block's end and by strides that lead them out of
// the block, also where the 32-bit product of index and stride wraps back onto record 0;
// a count is followed only as far as the block can hold records apart.
TEST_F(DefinitionBoundsTest, APlaySkipsTheLayerRecordsOutsideTheBlock) {
    put_definitions({{300, 1, {{1}, {2}, {3}}}});
    const std::uint32_t full_end = block_end();
    const std::uint32_t layers = layer_address(0, 0) - def::layer_records;
    const std::uint32_t r0 = layer_address(0, 0), r1 = layer_address(0, 1), r2 = layer_address(0, 2);
    struct Case {
        const char* name;
        std::uint32_t end;
        std::int32_t stride, count;
        std::vector<std::uint32_t> started;
    };
    const Case cases[] = {
        {"the whole block", full_end, layer_stride, 3, {r0, r1, r2}},
        {"record 1 ends at the block's end", r1 + layer_record_size, layer_stride, 3, {r0, r1}},
        {"record 1 one byte past the end", r1 + layer_record_size - 1, layer_stride, 3, {r0}},
        {"record 0 one byte past the end", r0 + layer_record_size - 1, layer_stride, 3, {}},
        {"a stride back before the block", full_end, -0x1000, 3, {r0}},
        {"a stride of 2^30: record 4 at 2^32", full_end, 0x40000000, 5, {r0}},
        {"a stride of -2^31: record 2 at -2^32", full_end, std::numeric_limits<std::int32_t>::min(), 3, {r0}},
        // A stride of 0 names record 0 for every k: it starts once, whatever the count.
        {"a stride of 0", full_end, 0, 3, {r0}},
        {"a stride of 0 and the largest count", full_end, 0, std::numeric_limits<std::int32_t>::max(), {r0}},
        {"the largest count", full_end, layer_stride, std::numeric_limits<std::int32_t>::max(), {r0, r1, r2}},
        {"a stride of 1", r0 + layer_record_size + 1, 1, std::numeric_limits<std::int32_t>::max(), {r0, r0 + 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        block(definitions, c.end);
        put_u32(layers + def::layer_stride, word(c.stride));
        put_u32(layers + def::layer_count, word(c.count));
        calls.clear();
        EXPECT_NE(play(300), -1);
        EXPECT_EQ(started_layers(), c.started);
        calls.clear();
        EXPECT_NE(play_index(0), -1);
        EXPECT_EQ(started_layers(), c.started);
    }
}

}  // namespace
}  // namespace sound_test
