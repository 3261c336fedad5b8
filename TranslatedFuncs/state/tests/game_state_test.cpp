// The game-state block: code bits, mode selection with the values each mode keeps, a fresh
// set-up, and the snapshot taken once and restored once.

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "gfx/front_records.hpp"
#include "state/game_state_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "world/player_slot_records.hpp"

namespace game_state_test {

namespace gs = game::game_state;
namespace ps = game::player_slot;
namespace fr = game::front_records;

// Fixture that places mode records 1 to 8 in their slots of table48 and wraps s1_select_record48.
class GameStateTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Mode records in their home slots: mode id's default limit 10*id, minutes id.
        for (std::uint32_t id = 1; id <= 8; ++id)
            mode_record(id, static_cast<std::uint16_t>(10 * id), static_cast<std::uint8_t>(id));
    }
    // Slot address = first_slot + slot_size × (id − 1), so mode 3 sits two slots in. The id is
    // expected to be 1 or more.
    void mode_record(std::uint32_t id, std::uint16_t limit, std::uint8_t minutes) {
        const std::uint32_t slot = fr::table48.first_slot + fr::table48.slot_size * (id - 1);
        put_u32(slot, id);
        put_u16(slot + fr::body + gs::mode_data::default_limit, limit);
        put_u8(slot + fr::body + gs::mode_data::default_minutes, minutes);
    }
    // Reads a word as signed so that negative values compare directly.
    std::int32_t s32(std::uint32_t addr) const { return static_cast<std::int32_t>(u32_at(addr)); }
    // With restore set to 1, the mode's saved limit and minutes are loaded when present; with 0,
    // its defaults are loaded.
    void select(std::uint32_t id, std::uint32_t restore) { call(game::s1_select_record48, {id, restore}); }
};

// Set and clear apply to both words and return granted in v0 and active in v1: 0x101|0x10 = 0x111
// and 0x202|0x10 = 0x212. state_or_bits_659c4 ORs into the granted word only, giving 0x80000101
// and leaving active at 0x202.
TEST_F(GameStateTest, BitWordsSetAndClearTogetherButGrantingTouchesOnlyTheGrantedWord) {
    put_u32(gs::state_granted_bits, 0x101);
    put_u32(gs::state_active_bits, 0x202);
    call(game::state_set_bits, {0x10});
    EXPECT_EQ(v0(), 0x111u);
    EXPECT_EQ(v1(), 0x212u);
    call(game::state_clear_bits, {0x10});
    EXPECT_EQ(v0(), 0x101u);
    EXPECT_EQ(v1(), 0x202u);
    EXPECT_EQ(u32_at(gs::state_granted_bits), 0x101u);
    EXPECT_EQ(u32_at(gs::state_active_bits), 0x202u);
    call(game::state_or_bits_659c4, {0x80000000});
    EXPECT_EQ(v0(), 0x80000101u);
    EXPECT_EQ(u32_at(gs::state_active_bits), 0x202u);
}

// Selecting a new mode saves the current limit and minutes in the old mode's slot (index id − 1, 4
// bytes apart). Mode 1's 5 and 7 land in slot 0, and mode 3's 30 lands in slot 2 at +8.
TEST_F(GameStateTest, ModeSelectionKeepsEachModesLimitAndMinutes) {
    select(1, 0);
    EXPECT_EQ(s32(gs::state_selected_mode), 1);
    EXPECT_EQ(s32(gs::state_mode), 1);
    EXPECT_EQ(s32(gs::state_mode_limit), 10);
    put_u32(gs::state_mode_limit, 5);
    put_u32(gs::state_mode_minutes, 7);
    select(3, 1);  // nothing saved for mode 3: its defaults
    EXPECT_EQ(s32(gs::state_saved_limit), 5);
    EXPECT_EQ(s32(gs::state_saved_minutes), 7);
    EXPECT_EQ(s32(gs::state_mode_limit), 30);
    EXPECT_EQ(s32(gs::state_mode_minutes), 3);
    EXPECT_EQ(s32(gs::state_mode), 3);
    // Restoring mode 1 brings back the 5 and 7 saved for it, instead of its defaults of 10 and 1.
    select(1, 1);
    EXPECT_EQ(s32(gs::state_mode_limit), 5);
    EXPECT_EQ(s32(gs::state_mode_minutes), 7);
    EXPECT_EQ(s32(gs::state_saved_limit + 8), 30);  // mode 3's values kept in turn
    // Without restore, mode 1 gets its defaults again even though values were saved for it.
    select(1, 0);
    EXPECT_EQ(s32(gs::state_mode_limit), 10);
    EXPECT_EQ(s32(gs::state_mode_minutes), 1);
}

// Mode 5's slot (index 4) holds a limit of 0 and minutes of 4. Because the minutes are set, both
// values are taken, the zero limit included, instead of the defaults 50 and 5.
TEST_F(GameStateTest, RestoreTakesBothSlotsWhenEitherIsSet) {
    put_u32(gs::state_saved_limit + 4 * 4, 0);
    put_u32(gs::state_saved_minutes + 4 * 4, 4);
    select(5, 1);
    EXPECT_EQ(s32(gs::state_mode_limit), 0);
    EXPECT_EQ(s32(gs::state_mode_minutes), 4);
}

// A 16-bit limit of 0xFFFE sign-extends to −2, and a minutes byte of 0xFF sign-extends to −1.
TEST_F(GameStateTest, NegativeDefaultsAreSignExtended) {
    mode_record(2, 0xFFFE, 0xFF);
    select(2, 0);
    EXPECT_EQ(s32(gs::state_mode_limit), -2);
    EXPECT_EQ(s32(gs::state_mode_minutes), -1);
}

// A selected mode of 9 would save into index 8, just past the slots. The word there keeps
// 0x5A5A5A5A, and mode 4 still gets its default of 40.
TEST_F(GameStateTest, ASelectedModeOutsideTheSlotsSavesNothing) {
    put_u32(gs::state_selected_mode, 9);
    put_u32(gs::state_mode_limit, 77);
    put_u32(gs::state_saved_minutes + 4 * 8, 0x5A5A5A5A);  // the word after the last slot
    select(4, 0);
    EXPECT_EQ(u32_at(gs::state_saved_minutes + 4 * 8), 0x5A5A5A5Au);
    EXPECT_EQ(s32(gs::state_mode_limit), 40);
}

// The fake restart logs its argument and sets the current entry to 12. That 12 is still there at
// the end, so nothing later overwrites it.
TEST_F(GameStateTest, FreshSetUpSelectsModeOneWithNothingActive) {
    std::vector<std::uint32_t> picks;
    fake(game::state_playlist_restart, [&](std::uint8_t* ram, MipsContext* c) {
        picks.push_back(vexo::arg_u32(c, 0));
        vexo::store_u32(ram, gs::state_entry_current, 12);
    });
    // The word placed here shows up as the first float of the saved mode options, so the set-up
    // copies it from this address.
    put_u32(0x800F313C, 0x3F800000);
    // The set-up block is filled with 0xCC and the contestant records with 0x11, so zeroed and
    // rewritten fields stand out.
    for (std::uint32_t a = gs::setup; a < gs::setup + gs::setup_bytes; a += 4) put_u32(a, 0xCCCCCCCC);
    for (std::uint32_t k = 0; k <= 4; ++k)
        for (std::uint32_t i = 0; i < ps::size; i += 4) put_u32(ps::record(k) + i, 0x11111111);
    put_u32(gs::state_mode, 6);
    call(game::state_new_setup);

    EXPECT_EQ(s32(gs::state_selected_mode), 1);
    EXPECT_EQ(s32(gs::state_mode), 0);
    EXPECT_EQ(s32(gs::state_mode_limit), 10);
    EXPECT_EQ(s32(gs::state_mode_minutes), 1);
    EXPECT_EQ(picks, std::vector<std::uint32_t>{0});
    EXPECT_EQ(s32(gs::state_entry_current), 12);
    EXPECT_EQ(s32(gs::state_entry_chosen), 1);
    EXPECT_EQ(s32(gs::state_percent_switch), 100);
    EXPECT_EQ(s32(gs::setup_word_b10), -1);
    EXPECT_EQ(u8_at(gs::setup_byte_b14), 0);
    EXPECT_EQ(u8_at(gs::setup_byte_b15), 1);
    EXPECT_EQ(s32(gs::state_saved_limit), 0);  // the set-up was zeroed before mode 1
    EXPECT_EQ(s32(gs::state_item_settings), 1);
    EXPECT_EQ(s32(gs::state_item_settings + 4 * 4), 2);  // kind 1: item 4 on its second setting
    EXPECT_EQ(s32(gs::state_item_settings_saved + 4 * 4), 2);
    EXPECT_EQ(s32(gs::state_mode_options_saved + gs::mode_options::int_first), 100);
    EXPECT_EQ(u32_at(gs::state_mode_options_saved + gs::mode_options::floats), 0x3F800000u);
    // Contestants 1 to 4 get their own index, are inactive, have control entry 0xFF and have
    // second group 0. Their first word and stats keep the filler, so only header fields are
    // written.
    for (std::uint32_t k = 1; k <= 4; ++k) {
        const std::uint32_t r = ps::record(k);
        EXPECT_EQ(u8_at(r + ps::player_index), k);
        EXPECT_EQ(u8_at(r + ps::active), 0);
        EXPECT_EQ(u8_at(r + ps::control_entry), 0xFF);
        EXPECT_EQ(u8_at(r + ps::second_group), 0);
        EXPECT_EQ(u32_at(r), 0x11111111u);  // outside the header
        EXPECT_EQ(u32_at(r + ps::stats), 0x11111111u);
    }
    EXPECT_EQ(u32_at(ps::profile + ps::header), 0x11111111u);  // the profile is not a contestant
}

// mem_alloc is faked to log the requested size and return `block`, and mem_free logs the address
// it frees. Setting `block` to 0 makes the allocation fail.
class SnapshotTest : public GameStateTest {
protected:
    void SetUp() override {
        GameStateTest::SetUp();
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* c) {
            sizes.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, static_cast<std::int32_t>(block));
        });
        fake(game::mem_free, [this](std::uint8_t*, MipsContext* c) { freed.push_back(vexo::arg_u32(c, 0)); });
    }
    std::uint32_t block = 0x80400000;
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> freed;
};

// In the snapshot, the profile is at offset 0, the last contestant word at 0x524, the selected
// mode at 0x528 and the set-up's last word at 0x6A4.
TEST_F(SnapshotTest, TakenIntoOneBlockAndRestoredOnce) {
    put_u32(gs::state_selected_mode, 3);
    put_u32(gs::state_saved_minutes + 4 * 7, 0xABCD);  // the set-up's last word
    put_u32(ps::profile, 0x1234);
    put_u32(ps::record(4) + ps::size - 4, 0x5678);  // the last contestant word
    put_u32(0x80166080, 0x99);                      // the per-port settings after the records
    call(game::state_snapshot_take);
    put_u32(gs::state_selected_mode, 6);
    call(game::state_snapshot_take);  // a second one reuses the block
    // Only one allocation, of snapshot_bytes, is made across both takes, and the second take's
    // selected mode of 6 overwrites the first's 3.
    EXPECT_EQ(sizes, std::vector<std::uint32_t>{gs::snapshot_bytes});
    EXPECT_EQ(u32_at(gs::state_snapshot), block);
    EXPECT_EQ(u32_at(block), 0x1234u);
    EXPECT_EQ(u32_at(block + 0x524), 0x5678u);
    EXPECT_EQ(u32_at(block + 0x528), 6u);
    EXPECT_EQ(u32_at(block + 0x6A4), 0xABCDu);

    for (std::uint32_t a = gs::setup; a < gs::setup + gs::setup_bytes; a += 4) put_u32(a, 0);
    put_u32(ps::profile, 0);
    put_u32(ps::record(4) + ps::size - 4, 0);
    // 0x77 is written after the snapshot and survives the restore, so the per-port settings are
    // not part of it.
    put_u32(0x80166080, 0x77);
    put_u32(gs::state_mode, 0);
    // The restore copies everything back, frees the block once and clears the snapshot pointer.
    // The current mode also returns as 6.
    call(game::state_snapshot_restore);
    EXPECT_EQ(s32(gs::state_mode), 6);
    EXPECT_EQ(s32(gs::state_selected_mode), 6);
    EXPECT_EQ(u32_at(gs::state_saved_minutes + 4 * 7), 0xABCDu);
    EXPECT_EQ(u32_at(ps::profile), 0x1234u);
    EXPECT_EQ(u32_at(ps::record(4) + ps::size - 4), 0x5678u);
    EXPECT_EQ(u32_at(0x80166080), 0x77u);
    EXPECT_EQ(freed, std::vector<std::uint32_t>{block});
    EXPECT_EQ(u32_at(gs::state_snapshot), 0u);

    put_u32(gs::state_mode, 0);
    call(game::state_snapshot_restore);  // nothing left to restore
    EXPECT_EQ(s32(gs::state_mode), 0);
    EXPECT_EQ(freed.size(), 1u);
}

// With `block` at 0 the allocation returns null, and taking a snapshot exits with status 1 and the
// heap message.
TEST_F(SnapshotTest, AnExhaustedHeapStopsWithTheHeapMessage) {
    block = 0;
    EXPECT_EXIT(call(game::state_snapshot_take), testing::ExitedWithCode(1),
                "state_snapshot_take: the game heap is exhausted; no room for the set-up snapshot");
}

}  // namespace game_state_test
