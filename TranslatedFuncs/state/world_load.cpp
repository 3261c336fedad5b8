// The level load into the world record: the level's numbered entries, their counted tables
// and data, the two fixed level buffers, three 28-byte records found by resource id, and
// the world's phase words. The level resource is cartridge data: an entry the level's
// offset table does not hold is not loaded (its field reads as a load that gave nothing),
// and a loaded record is read only inside the block that holds it.

#include <cstdint>
#include <initializer_list>

#include "../core/game_records.hpp"
#include "../core/heap_records.hpp"
#include "../scene/level_chunks.hpp"
#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace ll = world::level_load;
namespace gs = game_state;
using abi::call;

// Name tags of the loads: texts in the cartridge's data, passed on for the loader's records.
constexpr std::uint32_t tag_level_table = 0x800FAB34;
constexpr std::uint32_t tag_entry5 = 0x800FAB44;
constexpr std::uint32_t tag_entry3 = 0x800FAB54;
constexpr std::uint32_t tag_unpacked = 0x800FAB68;
constexpr std::uint32_t tag_entry0 = 0x800FAB78;
constexpr std::uint32_t tag_entry1 = 0x800FAB88;
constexpr std::uint32_t tag_entry4 = 0x800FAB98;
constexpr std::uint32_t tag_entry9 = 0x800FABAC;
constexpr std::uint32_t tag_entry11 = 0x800FABBC;
constexpr std::uint32_t tag_entry12 = 0x800FABD0;
constexpr std::uint32_t tag_entry13 = 0x800FABE0;
constexpr std::uint32_t tag_entry14 = 0x800FABE8;
constexpr std::uint32_t tag_entry15 = 0x800FABF0;
constexpr std::uint32_t tag_entry17 = 0x800FAC00;
constexpr std::uint32_t tag_entry16 = 0x800FAC10;
constexpr std::uint32_t tag_entry18 = 0x800FAC24;
constexpr std::uint32_t tag_entry19 = 0x800FAC34;
constexpr std::uint32_t tag_buffer_a = 0x800FAC48;
constexpr std::uint32_t tag_buffer_b = 0x800FAC64;
constexpr std::uint32_t tag_record_head = 0x800FAAC0;
constexpr std::uint32_t tag_record_table = 0x800FAAE4;
constexpr std::uint32_t tag_record_data = 0x800FAB0C;

// Completion routines named by game address.
constexpr std::uint32_t unpack_routine = 0x00276250;      // res_callback
constexpr std::uint32_t type_table_fixup = 0x0044B77C;    // world_fix_entry1
constexpr std::uint32_t effect_table_fixup = 0x0044B64C;  // world_fix_entry4
constexpr std::uint32_t model_routine = 0x0025DC50;       // gfx_res_cb_model

// A buffer reload runs the progress apply while this word of the game record is set.
constexpr std::uint32_t apply_progress_word = game_record::address + game_record::cleared_b;
constexpr std::uint32_t level_started_word = 0x80104EAC;

constexpr std::uint32_t kind_plain = 0;
constexpr std::uint32_t wait = 1;
constexpr std::uint32_t record_head_size = 0x20;
constexpr std::uint32_t record_words = ll::record28_size / 4;
constexpr std::uint32_t record_entry_break = 0x00448F50;  // world_load_rec28_by_id, whose division it is

constexpr std::uint32_t rec28_3500 = 3500, rec28_3504 = 3504, rec28_3505 = 3505;
constexpr std::int32_t none = -1;

using screen_helpers::put;
using screen_helpers::u32;

// The level's offset table (count word, then count + 1 offsets) as res_load_counted laid it.
struct LevelTable {
    std::uint32_t table = 0;
    std::uint32_t key = 0;

    bool holds(const std::uint8_t* rdram, std::uint32_t index) const {
        return table != 0 && static_cast<std::int64_t>(index) < vexo::load_s32(rdram, table);
    }
    std::uint32_t address(const std::uint8_t* rdram, std::uint32_t index) const {
        return key + u32(rdram, table + 4 + 4 * index);
    }
    std::uint32_t size(const std::uint8_t* rdram, std::uint32_t index) const {
        return u32(rdram, table + 8 + 4 * index) - u32(rdram, table + 4 + 4 * index);
    }
};

// A handle's data, or 0 for no handle.
std::uint32_t data_of(const std::uint8_t* rdram, std::uint32_t handle) {
    return handle != 0 ? u32(rdram, handle + heap::block::mem) : 0;
}

class LevelLoad {
public:
    LevelLoad(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world, LevelTable level)
        : rdram_(rdram), ctx_(ctx), w_(world), level_(level) {}

    // An entry that is itself a counted table: its address, then its table.
    void counted(std::uint32_t index, std::uint32_t address_field, std::uint32_t table_field, std::uint32_t tag) {
        if (!level_.holds(rdram_, index)) {
            put(rdram_, w_ + address_field, 0);
            put(rdram_, w_ + table_field, 0);
            return;
        }
        put(rdram_, w_ + address_field, level_.address(rdram_, index));
        call(rdram_, ctx_, res_load_counted, {w_ + table_field, u32(rdram_, w_ + address_field), tag});
    }

    // An entry loaded whole with its completion routine; v0 = its handle, 0 when the
    // level does not hold it or the load gave nothing.
    std::uint32_t entry(std::uint32_t index, std::uint32_t routine, std::uint32_t tag) {
        if (!level_.holds(rdram_, index)) return 0;
        return call(rdram_, ctx_, res_load_table_entry, {level_.table, index, level_.key, w_, routine, tag});
    }
    void entry_data(std::uint32_t index, std::uint32_t field, std::uint32_t routine, std::uint32_t tag) {
        put(rdram_, w_ + field, data_of(rdram_, entry(index, routine, tag)));
    }

    // An entry that a fixed buffer takes later: its address and size.
    void source(std::uint32_t index, std::uint32_t address_field, std::uint32_t size_field) {
        const bool held = level_.holds(rdram_, index);
        put(rdram_, w_ + address_field, held ? level_.address(rdram_, index) : 0);
        put(rdram_, w_ + size_field, held ? level_.size(rdram_, index) : 0);
    }

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t w_;
    LevelTable level_;
};

void clear(std::uint8_t* rdram, std::uint32_t w, std::initializer_list<std::uint32_t> fields) {
    for (std::uint32_t f : fields) put(rdram, w + f, 0);
}

// Loads a level entry into a fixed buffer: exactly `size` bytes of its data, whatever the
// entry's own size. false when the block could not be had.
bool load_buffer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w, std::uint32_t source_field,
                 std::uint32_t size_field, std::uint32_t tag, std::uint32_t buffer, std::uint32_t size) {
    if (call(rdram, ctx, input_stub, {}) != 0) return false;
    // A level without the entry recorded no source to load from.
    const std::uint32_t source = u32(rdram, w + source_field);
    if (source == 0) return false;
    const std::uint32_t h = call(
        rdram, ctx, res_get, {source, source, u32(rdram, w + size_field), kind_plain, 0, unpack_routine, tag, wait});
    if (h == 0) return false;
    const std::uint32_t data = data_of(rdram, h);
    if (data != 0) call(rdram, ctx, memcpy, {buffer, data, size});
    call(rdram, ctx, mem_free_block, {h});
    return data != 0;
}

// Copies the seven words of the record at entry 0 of entry 0 of a loaded record block,
// when the block holds them.
void copy_record(std::uint8_t* rdram, std::uint32_t handle, std::uint32_t dest) {
    const level::Extent block{data_of(rdram, handle), u32(rdram, handle + heap::block::size)};
    const level::Extent outer = level::chunk(rdram, block, 0);
    const level::Extent record = level::chunk(rdram, outer, 0);
    if (!record.holds(0, ll::record28_size)) return;
    for (std::uint32_t k = 0; k < record_words; ++k) put(rdram, dest + 4 * k, u32(rdram, record.at + 4 * k));
}

}  // namespace

// a0 world record: phase 2 and the phase words cleared.
GAME_FUNCTION(world_phase_reset) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    put(rdram, w + ll::phase, ll::phase_after_reset);
    clear(rdram, w,
          {ll::phase_kind, ll::phase_word_44, ll::start_entry_known, ll::start_code, ll::phase_value,
           ll::phase_word_68, ll::phase_word_6c});
}

// a0 world record, a1 value, a2 phase.
GAME_FUNCTION(world_set_state_1ce3c) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t value = vexo::arg_u32(ctx, 1);
    const std::uint32_t phase = vexo::arg_u32(ctx, 2);
    constexpr std::uint32_t phase_3 = 3;
    if (phase == phase_3 && u32(rdram, w + ll::phase3_switch) == 1) {
        put(rdram, w + ll::phase_word_44, 0);
        put(rdram, w + ll::phase_kind, phase_3);
    } else {
        put(rdram, w + ll::phase_kind, 1);
    }
    put(rdram, w + ll::phase, phase);
    put(rdram, w + ll::phase_value, value);
}

// a0 world record, a1 selection: a selection other than the current one starts phase 0
// with its complement as the value.
GAME_FUNCTION(world_phase_select) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t selection = vexo::arg_u32(ctx, 1);
    if (selection == u32(rdram, w + world::current_area)) return;
    put(rdram, w + ll::start_entry_known, 0);
    call(rdram, ctx, world_set_state_1ce3c, {w, ~selection, 0});
}

// a0 world record: buffer A from the level entry recorded at +0x3C.
GAME_FUNCTION(world_load_buffer_a) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    if (load_buffer(rdram, ctx, w, ll::buffer_a_source, ll::buffer_a_source_size, tag_buffer_a, ll::buffer_a_address,
                    ll::buffer_a_size))
        put(rdram, w + ll::loaded_flag_a, 1);
}

// a0 world record: buffer B from the level entry recorded at +0x40.
GAME_FUNCTION(world_load_buffer_b) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    load_buffer(rdram, ctx, w, ll::buffer_b_source, ll::buffer_b_source_size, tag_buffer_b, ll::buffer_b_address,
                ll::buffer_b_size);
}

// a0 world record (a1 the level key, unused): both buffers afresh and the feature bits
// copied; a pending progress apply runs now.
GAME_FUNCTION(world_reload_buffers) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    constexpr std::uint32_t reload_count = 26;
    call(rdram, ctx, world_load_buffer_a, {w});
    call(rdram, ctx, world_load_buffer_b, {w});
    put(rdram, w + ll::reload_word_74, reload_count);
    put(rdram, w + ll::reload_word_70, 0);
    put(rdram, w + ll::granted_copy, u32(rdram, gs::state_granted_bits));
    put(rdram, w + ll::active_copy, u32(rdram, gs::state_active_bits));
    if (u32(rdram, apply_progress_word) != 0) call(rdram, ctx, progress_apply, {});
}

// a0 world record, a1 28-byte destination, a2 resource id.
GAME_FUNCTION(world_load_rec28_by_id) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t dest = vexo::arg_u32(ctx, 1);
    const std::uint32_t id = vexo::arg_u32(ctx, 2);
    const auto index = static_cast<std::int32_t>(call(rdram, ctx, scene_find_id, {w, id}));
    if (index == none) {
        put(rdram, dest + 8, 0);
        return;
    }
    const std::uint32_t item = call(rdram, ctx, scene_table58_entry, {w, static_cast<std::uint32_t>(index)});
    const std::uint32_t h1 =
        call(rdram, ctx, res_get, {item, item, record_head_size, kind_plain, 0, 0, tag_record_head, wait});
    if (h1 == 0) return;
    // The head is an offset table: its entry 1 is the item's table of data entries.
    const level::Extent head{data_of(rdram, h1), u32(rdram, h1 + heap::block::size)};
    if (head.holds(0, 12)) {
        const std::uint32_t sub = item + u32(rdram, head.at + 8);
        abi::StackFrame frame(ctx, 8);
        const std::uint32_t table_out = frame.at(0);
        put(rdram, table_out, 0);
        const std::uint32_t h2 = call(rdram, ctx, res_load_counted_b, {table_out, sub, tag_record_table, wait});
        if (h2 != 0) {
            const std::uint32_t table = u32(rdram, table_out);
            const auto count = static_cast<std::int32_t>(u32(rdram, table));
            const auto k = static_cast<std::uint32_t>(abi::div_s32(1, count, record_entry_break).remainder);
            const LevelTable entries{table, sub};
            if (entries.holds(rdram, k)) {
                const std::uint32_t p = entries.address(rdram, k);
                const std::uint32_t h3 = call(rdram, ctx, res_get,
                                              {p, p, entries.size(rdram, k), kind_plain, 0, model_routine,
                                               tag_record_data, wait});
                if (h3 != 0) {
                    copy_record(rdram, h3, dest);
                    call(rdram, ctx, mem_free_block, {h3});
                }
            }
            call(rdram, ctx, mem_free_block, {h2});
        }
    }
    call(rdram, ctx, mem_free_block, {h1});
}

// a0 world record, a1 level key: the whole level into the world record, then the scene
// set-up of its current sub-level.
GAME_FUNCTION(world_load_level) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t key = vexo::arg_u32(ctx, 1);

    call(rdram, ctx, scene_lists_clear, {w});
    put(rdram, w + world::play_state, 0);
    call(rdram, ctx, world_phase_reset, {w});
    clear(rdram, w, {ll::loaded_flag_a, ll::word_08});
    put(rdram, w + world::current_area, static_cast<std::uint32_t>(none));
    clear(rdram, w, {ll::word_1cd08, ll::word_1d0fc, ll::word_1d140, ll::word_1d160, ll::word_1d418, ll::word_1d420});
    for (std::uint32_t k = 0; k < ll::words_1d0a0_count; ++k) put(rdram, w + ll::start_offset + 4 * k, 0);
    call(rdram, ctx, bigrec_list_refresh, {bigrec::holder});
    clear(rdram, w, {ll::word_1d414, ll::word_1d424, ll::word_1d428});
    call(rdram, ctx, mem_purge_all, {});

    LevelTable level{0, key};
    {
        abi::StackFrame frame(ctx, 8);
        put(rdram, frame.at(0), 0);
        if (call(rdram, ctx, res_load_counted, {frame.at(0), key, tag_level_table}) != 0)
            level.table = u32(rdram, frame.at(0));
    }
    LevelLoad load(rdram, ctx, w, level);
    load.counted(5, ll::entry5_address, ll::entry5_table, tag_entry5);
    load.counted(3, ll::entry3_address, ll::entry3_table, tag_entry3);
    load.entry_data(2, ll::entry2_data, unpack_routine, tag_unpacked);
    load.counted(0, ll::entry0_address, ll::entry0_table, tag_entry0);
    load.entry_data(1, ll::entry1_data, type_table_fixup, tag_entry1);
    put(rdram, w + ll::entry4_handle, load.entry(4, effect_table_fixup, tag_entry4));
    load.entry_data(10, ll::entry10_data, unpack_routine, tag_unpacked);
    load.counted(9, ll::entry9_address, ll::entry9_table, tag_entry9);
    load.entry_data(11, ll::entry11_data, unpack_routine, tag_entry11);
    load.entry_data(12, ll::entry12_data, unpack_routine, tag_entry12);
    put(rdram, w + ll::buffer_a, ll::buffer_a_address);
    load.source(6, ll::buffer_a_source, ll::buffer_a_source_size);
    put(rdram, w + ll::buffer_b, ll::buffer_b_address);
    load.source(7, ll::buffer_b_source, ll::buffer_b_source_size);
    load.entry_data(13, ll::entry13_data, unpack_routine, tag_entry13);
    load.entry_data(14, ll::entry14_data, unpack_routine, tag_entry14);
    load.entry_data(15, ll::entry15_data, unpack_routine, tag_entry15);
    load.entry_data(17, ll::entry17_data, unpack_routine, tag_entry17);
    load.counted(16, ll::entry16_address, ll::entry16_table, tag_entry16);
    load.counted(18, ll::entry18_address, ll::entry18_table, tag_entry18);
    call(rdram, ctx, current_rec_list_load, {});
    load.entry_data(19, ll::entry19_data, unpack_routine, tag_entry19);
    clear(rdram, w, {ll::word_0c, ll::word_10, ll::word_14});
    put(rdram, w + ll::word_18, static_cast<std::uint32_t>(none));
    call(rdram, ctx, gfx_silhouette_init, {w});
    call(rdram, ctx, world_reload_buffers, {w, key});
    put(rdram, level_started_word, 1);
    call(rdram, ctx, world_load_rec28_by_id, {w, w + ll::record_3500, rec28_3500});
    call(rdram, ctx, world_load_rec28_by_id, {w, w + ll::record_3505, rec28_3505});
    call(rdram, ctx, world_load_rec28_by_id, {w, w + ll::record_3504, rec28_3504});
    clear(rdram, w, {ll::word_f0, ll::word_f4, ll::word_fc, ll::word_f8, ll::word_8c, ll::word_120, ll::word_124,
                     ll::word_1d408});
    put(rdram, w + ll::word_1d40c, static_cast<std::uint32_t>(none));
    put(rdram, w + ll::word_1d410, static_cast<std::uint32_t>(none));
    call(rdram, ctx, scene_setup, {w, 0, 0});
}

}  // namespace game
