// Object model resources: entry switches, the model data load and the after-load jobs.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../request_records.hpp"
#include "model_fixture.hpp"

namespace model_test {
namespace {

// Checks the model resource functions against the fixture's fake cache. Each test arranges
// resident blocks, calls one game function through call(), and then checks three things: the
// return in v0, the words written to memory, and the loads, frees and releases the fakes recorded.
// A switch reads the file head, then the entry table, then two ranges, and the tests check that
// order through the fixture's records. The job tests hand a request record to a job and check
// which pair it releases. `out` and `request` are scratch RDRAM addresses for output words and for
// that record.
constexpr std::uint32_t out = 0x80210000;
constexpr std::uint32_t request = 0x80220000;

class ModelEntriesTest : public ModelTest {
protected:
    // Both outputs are first filled with 0xEEEE, so a test can tell an output the function never
    // touched from one it cleared to zero. The function's return is read from v0.
    std::uint32_t switch_entry(std::int32_t entry) {
        put_u32(out, 0xEEEE);
        put_u32(out + 4, 0xEEEE);
        call(game::res_switch_entry, {obj, entry, out, out + 4});
        return v0();
    }
};

TEST_F(ModelEntriesTest, SwitchLoadsTheEntrysTwoRangesWrappingByTheCount) {
    struct Case {
        std::int32_t entry;
        std::uint32_t first, second;
    };
    // Entry 1 reaches ranges 2 and 3 and entry 0 reaches ranges 0 and 1. Entry 3 is expected to
    // land on the same pair as entry 1, which is the wrap the test name means. The cases run in
    // the order 1, 0, 3, so each one differs from the entry held before it and the head is read
    // every time.
    for (const Case& k : {Case{1, 2, 3}, Case{0, 0, 1}, Case{3, 2, 3}}) {
        SCOPED_TRACE(k.entry);
        // The record lists are cleared per case so the size and order checks below see only this
        // switch.
        loads.clear();
        freed.clear();
        EXPECT_EQ(switch_entry(k.entry), 1u);
        EXPECT_EQ(u32_at(out), range_blocks[k.first]);
        EXPECT_EQ(u32_at(out + 4), range_blocks[k.second]);
        EXPECT_EQ(u32_at(obj + o::entry), static_cast<std::uint32_t>(k.entry));
        EXPECT_EQ(u32_at(obj + o::first_range), range_address(k.first));
        EXPECT_EQ(u32_at(obj + o::first_range_size), range_size(k.first));
        EXPECT_EQ(u32_at(obj + o::second_range_size), range_size(k.second));
        // res_get is expected three times: the 32-byte file head synchronously, then the first
        // range with job_first_range, then the second range with job_second_range asynchronously.
        // The entry table comes through res_load_counted_b, so it never appears in `loads`.
        ASSERT_EQ(loads.size(), 3u);
        EXPECT_EQ(loads[0].key, file);
        EXPECT_EQ(loads[0].size, 32u);
        EXPECT_EQ(loads[0].synchronous, 1u);
        EXPECT_EQ(loads[1].job, game::model::job_first_range);
        EXPECT_EQ(loads[2].job, game::model::job_second_range);
        EXPECT_EQ(loads[2].synchronous, 0u);
        // Once both ranges are known, the head block and then the table block are expected to be
        // freed.
        EXPECT_EQ(freed, (std::vector<std::uint32_t>{head_block, table_block}));
    }
    // The object still holds entry 3 from the last case, so switching to 3 again records only the
    // two range loads.
    loads.clear();
    EXPECT_EQ(switch_entry(3), 1u);
    EXPECT_EQ(loads.size(), 2u) << "the same entry again: the file is not read";
}

TEST_F(ModelEntriesTest, MissingRangesLeaveNothingHeld) {
    // Entry 1's second range is range 3, so its load now returns 0 after the first range already
    // succeeded.
    resident.erase(range_address(3));
    EXPECT_EQ(switch_entry(1), 0u);
    EXPECT_EQ(u32_at(out), 0u);
    EXPECT_EQ(u32_at(out + 4), 0u);
    EXPECT_EQ(freed.back(), range_blocks[2]) << "the first range is given back";

    // With range 2 gone as well, the first load fails before anything is held, so nothing is
    // freed.
    resident.erase(range_address(2));
    freed.clear();
    EXPECT_EQ(switch_entry(1), 0u);
    EXPECT_EQ(u32_at(out), 0u);
    EXPECT_TRUE(freed.empty());
}

TEST_F(ModelEntriesTest, AnUnreadableFileKeepsTheOldEntry) {
    // With no resident head, the outputs keep 0xEEEE and the entry word keeps the fixture's
    // 0xFFFFFFFF.
    resident.erase(file);
    EXPECT_EQ(switch_entry(1), 0u);
    EXPECT_EQ(u32_at(out), 0xEEEEu) << "ranges never known: the outputs are not written";
    EXPECT_EQ(u32_at(obj + o::entry), 0xFFFFFFFFu);

    // The head is resident again but the table load now returns 0; the entry is still expected to
    // stay unchanged.
    resident[file] = head_block;
    table_loads = false;
    EXPECT_EQ(switch_entry(1), 0u);
    EXPECT_EQ(u32_at(obj + o::entry), 0xFFFFFFFFu);
}

// res_switch_entry_b takes one output address. The test expects only two loads: the head, then
// range 3, which is the second range of entry 1, under job_second_range.
TEST_F(ModelEntriesTest, SwitchBLoadsOnlyTheSecondRange) {
    put_u32(out, 0xEEEE);
    call(game::res_switch_entry_b, {obj, 1, out});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(out), range_blocks[3]);
    EXPECT_EQ(loads.back().key, range_address(3));
    EXPECT_EQ(loads.back().job, game::model::job_second_range);
    EXPECT_EQ(loads.size(), 2u);

    // With range 3 missing, the single output is cleared to 0 and the call returns 0.
    resident.erase(range_address(3));
    call(game::res_switch_entry_b, {obj, 1, out});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(out), 0u);
}

// For wanted entry 1, tex_setup_table is expected to get the block of range 3. The model data is
// then asked for under the object's data key, with its size 0x800, flags 8 and job_model, with the
// object as the job argument, asynchronously.
TEST_F(ModelEntriesTest, ReloadSetsUpTexturesAndAsksForTheModelData) {
    std::vector<std::uint32_t> textures;
    fake(game::tex_setup_table, [&](std::uint8_t*, MipsContext* ctx) { textures.push_back(arg(ctx, 0)); });
    put_u8(obj + o::wanted_entry, 1);
    call(game::obj_reload_model, {obj});
    EXPECT_EQ(textures, (std::vector<std::uint32_t>{range_blocks[3]}));
    const Load& data = loads.back();
    EXPECT_EQ(data.key, model_data);
    EXPECT_EQ(data.size, 0x800u);
    EXPECT_EQ(data.flags, 8u);
    EXPECT_EQ(data.job, game::model::job_model);
    EXPECT_EQ(data.job_argument, obj);
    EXPECT_EQ(data.synchronous, 0u);

    loads.clear();
    // Once the flags halfword carries flag_no_model, the test expects no load at all.
    put_u16(obj + o::flags, game::model::flag_no_model);
    call(game::obj_reload_model, {obj});
    EXPECT_TRUE(loads.empty());
}

TEST_F(ModelEntriesTest, ModelJobBuildsTheInstanceOnTheFirstRange) {
    const std::uint32_t loaded = new_block();
    // The job reads the loaded block's header from the request's header field.
    put_u32(request + game::res_request::header, loaded);
    std::vector<std::uint32_t> built_from;
    bool fetched = false;
    // While res_fetch reports 0, the job is expected to release nothing. The fake also checks that
    // the request address is passed through.
    fake(game::res_fetch, [&](std::uint8_t*, MipsContext* ctx) {
        EXPECT_EQ(arg(ctx, 0), request);
        vexo::return_s32(ctx, fetched ? 1 : 0);
    });
    fake(game::block_make_variant, [&](std::uint8_t*, MipsContext* ctx) {
        built_from = {arg(ctx, 0), arg(ctx, 1)};
        vexo::return_s32(ctx, 0x80301234);
    });
    put_u8(obj + o::wanted_entry, 1);
    call(game::obj_model_job, {obj, request});
    EXPECT_TRUE(released.empty()) << "nothing fetched: nothing done";

    fetched = true;
    call(game::obj_model_job, {obj, request});
    // block_make_variant is expected to get the first range block of entry 1 (range 2) and the
    // loaded header. The pair released is the request with the built variant, and the loaded
    // header is freed.
    EXPECT_EQ(built_from, (std::vector<std::uint32_t>{range_blocks[2], loaded}));
    EXPECT_EQ(released, (std::vector<std::uint32_t>{request, 0x80301234}));
    EXPECT_EQ(freed.back(), loaded);

    // With range 2 missing, the pair is released with 0 in place of a variant.
    resident.erase(range_address(2));
    call(game::obj_model_job, {obj, request});
    EXPECT_EQ(released, (std::vector<std::uint32_t>{request, 0}));
}

// The grid's first two words are 3 and 2. The test expects an allocation of 3*2+8 = 14 bytes, a
// 14-byte copy from the grid into the new block's memory, and then a release of the request with
// the new block's header.
TEST_F(ModelEntriesTest, CopyJobsGiveTheRequestAPrivateBlock) {
    const std::uint32_t source = new_block();
    put_u32(request + game::res_request::header, source);
    const std::uint32_t grid = mem_of(source) + 0x10;  // where the fake variant lies
    put_words(grid, {3, 2, 0x01020304, 0x05060000});
    const std::uint32_t copy = new_block();
    std::uint32_t next_alloc = copy;
    std::vector<std::uint32_t> copied;
    fake(game::mem_alloc_block, [&](std::uint8_t*, MipsContext* ctx) {
        copied.push_back(arg(ctx, 0));
        vexo::return_s32(ctx, static_cast<std::int32_t>(next_alloc));
    });
    fake(game::memcpy, [&](std::uint8_t*, MipsContext* ctx) {
        copied.insert(copied.end(), {arg(ctx, 0), arg(ctx, 1), arg(ctx, 2)});
    });
    call(game::res_job_copy_grid, {0, request});
    EXPECT_EQ(copied, (std::vector<std::uint32_t>{3 * 2 + 8, mem_of(copy), grid, 3 * 2 + 8}));
    EXPECT_EQ(released, (std::vector<std::uint32_t>{request, copy}));

    // Entry 0 of the loaded offset table: offsets 12 to 20.
    put_words(mem_of(source), {2, 12, 20, 40});
    copied.clear();
    // A zero from the allocation fake makes the allocation fail.
    next_alloc = 0;
    call(game::res_job_copy_entry0, {0, request});
    // The expected size 8 is 20 - 12 from the offset table above. No memcpy is recorded because
    // the allocation failed.
    EXPECT_EQ(copied, (std::vector<std::uint32_t>{8})) << "no memory: nothing copied";
    EXPECT_EQ(released, (std::vector<std::uint32_t>{request, 0}));
}

TEST_F(ModelEntriesTest, GridIsBuiltOnceUnderTheDerivedKey) {
    const std::uint32_t source = new_block();
    const std::uint32_t grid_block = new_block();
    // The expected derived key 0x01390080 holds the bits of both this grid key and the
    // derived_key_bits word.
    put_u32(obj + o::grid_key, 0x00390000);
    put_u32(obj + o::grid_second_input, 0x80305555);
    put_u32(game::model::derived_key_bits, 0x01000000);
    std::vector<std::uint32_t> derived;
    std::uint32_t answer = grid_block;
    fake(game::res_get_derived, [&](std::uint8_t* mem, MipsContext* ctx) {
        const std::uint32_t sp = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]);
        derived = {arg(ctx, 0), arg(ctx, 1), arg(ctx, 2), arg(ctx, 3), vexo::load_u32(mem, sp + 0x10),
                   vexo::load_u32(mem, sp + 0x14), vexo::load_u32(mem, sp + 0x1C)};
        vexo::return_s32(ctx, static_cast<std::int32_t>(answer));
    });
    // The three outputs are consecutive words starting at `out`.
    const std::uint32_t variant = out, data = out + 4, header = out + 8;
    put_u32(data, 0);
    call(game::obj_grid_get, {obj, variant, data, source, header});
    // Besides the key, the fake records the source, the second input and 8 from registers. From
    // the stack it records the object, job_copy_grid and 1.
    EXPECT_EQ(derived, (std::vector<std::uint32_t>{0x01390080, source, 0x80305555, 8, obj, game::model::job_copy_grid, 1}));
    EXPECT_EQ(u32_at(header), grid_block);
    EXPECT_EQ(u32_at(data), mem_of(grid_block));
    EXPECT_EQ(u32_at(variant), mem_of(source) + 0x10);

    derived.clear();
    // The data word is still non-zero from the first call, so res_get_derived is not asked again.
    call(game::obj_grid_get, {obj, variant, data, source, header});
    EXPECT_TRUE(derived.empty()) << "already built";

    // The data word is cleared to force a new build. With the cache answering 0, both the header
    // and data outputs are expected to be 0.
    put_u32(data, 0);
    answer = 0;
    call(game::obj_grid_get, {obj, variant, data, source, header});
    EXPECT_EQ(u32_at(header), 0u);
    EXPECT_EQ(u32_at(data), 0u);
}

TEST_F(ModelEntriesTest, PreloadKeepsTheEntryTexturesAndData) {
    const std::uint32_t data_block = block_for(model_data);
    // The fake checks that 0x77 is passed through and writes one header at the cursor it was
    // given. It returns the cursor moved by one word, which is how the preload advances through
    // `out`.
    fake(game::tex_setup_table_collect, [&](std::uint8_t* mem, MipsContext* ctx) {
        EXPECT_EQ(arg(ctx, 1), 0x77u);
        vexo::store_u32(mem, arg(ctx, 2), 0xAAAA);  // one texture header stored
        vexo::return_s32(ctx, static_cast<std::int32_t>(arg(ctx, 2) + 4));
    });
    call(game::obj_model_preload, {obj, 0x77, 1, out});
    // Three words are expected: the range 3 block, the one texture header, and the model data
    // block. The returned cursor sits past them at out + 12.
    EXPECT_EQ(v0(), out + 12);
    EXPECT_EQ(u32_at(out), range_blocks[3]);
    EXPECT_EQ(u32_at(out + 4), 0xAAAAu);
    EXPECT_EQ(u32_at(out + 8), data_block);
    EXPECT_EQ(u32_at(obj + o::preloaded_first), range_blocks[2]);
    // Both kept blocks are expected to have the low two bits of their flags word set.
    EXPECT_EQ(u32_at(range_blocks[3] + game::heap::block::flags) & 3, 3u);
    EXPECT_EQ(u32_at(data_block + game::heap::block::flags) & 3, 3u);
    // 0xB is the reload's flags value 8 with the same two low bits also set.
    EXPECT_EQ(loads.back().flags, 0xBu);

    resident.erase(model_data);
    call(game::obj_model_preload, {obj, 0x77, 1, out});
    // Without model data the cursor stops after the range block and the texture header. Without
    // range 3 it stays at `out`.
    EXPECT_EQ(v0(), out + 8) << "no model data yet";
    resident.erase(range_address(3));
    call(game::obj_model_preload, {obj, 0x77, 1, out});
    EXPECT_EQ(v0(), out);
}

TEST_F(ModelEntriesTest, TableEntryIndexAndTemporaryKeys) {
    const std::uint32_t block = mem_of(new_block());
    put_words(block, {1, 8, 100});
    put_u32(block + 8 + 4, 3);  // three 312-byte entries from block + 8 + 8
    const std::uint32_t base = block + 16;
    // Entries start at block + 16. An address is expected to map to its 312-byte index only when
    // it is inside the three entries and on an entry boundary. base + 3*312 is past the count, and
    // base + 4 is off a boundary, so both give -1.
    for (const auto& [entry, index] : std::vector<std::pair<std::uint32_t, std::int32_t>>{
             {base, 0}, {base + 2 * 312, 2}, {base + 3 * 312, -1}, {base + 4, -1}}) {
        call(game::table_entry_index, {entry, block});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), index);
    }

    // From 0x3FFFFD the next key is 0x3FFFFE. The call after that is expected to give 0x380000
    // rather than 0x3FFFFF and to store it back into the counter word.
    put_u32(0x80102E40, 0x3FFFFD);
    call(game::res_next_temp_key);
    EXPECT_EQ(v0(), 0x3FFFFEu);
    call(game::res_next_temp_key);
    EXPECT_EQ(v0(), 0x380000u);
    EXPECT_EQ(u32_at(0x80102E40), 0x380000u);
}

}  // namespace
}  // namespace model_test
