// A large record's state set-up: a new life in and out of the one-player game, a new game,
// a stored snapshot, an equipment value (its table read at the bounds of the record), a
// character, a spawn and a level entry with a restored progress block.

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/controller_records.hpp"
#include "game/functions.hpp"
#include "state/game_state_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "world/large_records.hpp"
#include "world/object_records.hpp"
#include "world/player_slot_records.hpp"
#include "world/type_records.hpp"

namespace large_record_setup_test {

namespace br = game::bigrec;
namespace ps = game::player_slot;

constexpr std::uint32_t r = 0x80500000;
constexpr std::uint32_t contestant = ps::record(1);
constexpr std::uint32_t level_value = 0x8015AAD0;
constexpr std::uint32_t kind_slot_table = 0x8010BAC8;
constexpr std::uint32_t stored_snapshot = 0x8010A290;
constexpr std::uint32_t snapshot = 0x80600000;
constexpr std::uint32_t loadout_table = 0x800FD878;
constexpr std::uint32_t area_entry = 0x80610000;
constexpr std::uint32_t type_info = 0x80620000;
constexpr std::uint32_t roster_base = 0x80630000;  // roster record id at + 0x20 * id
constexpr std::uint32_t type_entry = 0x80640000;

class LargeRecordSetupTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        // Points the record's sel field at player slot 1 and its pad field at controller 0, so
        // every routine under test reads the contestant's marker, control flags and pending retype
        // from that slot.
        put_u32(r + br::sel, contestant);
        put_u32(r + br::pad, game::controller::record_of(0));
        put_f32(0x800FE170, 2.0f);  // the protection block's factor
        // Each listed routine is replaced by a logger, so it has no effect and leaves only its
        // first four register arguments in calls.
        for (MipsFunction f :
             {game::input_rumble_set, game::bigrec_reset_fields, game::bigrec_retype_heal, game::bigrec_start_kit,
              game::objb_record_init, game::util_empty_c, game::snd_req_stream_start, game::bigrec_clear_ccc,
              game::bigrec_bump_counter, game::scene_helper_b, game::ring_init, game::obj_spawn_placed,
              game::obj_start_entry_by_id, game::carry_switch, game::view_frame_draw, game::current_rec_run_359})
            log_calls(f);
        // game_mode_is_one always answers 1, so tests that want a match or another mode write
        // state_mode through mode() instead.
        fake(game::game_mode_is_one, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    }

    // Logs the function under its address with its first four arguments.
    void log_calls(MipsFunction f) {
        // The lambda captures f so args_of can pick out one routine's calls. Stack arguments are
        // not recorded.
        fake(f, [this, f](std::uint8_t*, MipsContext* c) {
            calls.push_back({f, {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)}});
        });
    }
    // Gathers the arguments of each logged call to f in call order, or nothing if f was never
    // called. Tests check the count with size() and use at() so that a missing call fails the test
    // instead of reading out of range.
    std::vector<std::vector<std::uint32_t>> args_of(MipsFunction f) const {
        std::vector<std::vector<std::uint32_t>> out;
        for (const auto& c : calls)
            if (c.first == f) out.push_back(c.second);
        return out;
    }
    void mode(std::uint32_t m) { put_u32(game::game_state::state_mode, m); }

    // This keeps growing across several calls in one test until a test clears it with
    // calls.clear().
    std::vector<std::pair<MipsFunction, std::vector<std::uint32_t>>> calls;
};

TEST_F(LargeRecordSetupTest, NewLifeInTheOnePlayerGame) {
    put_u16(r + br::lives, 3);
    put_u32(0x80104E70, 11);
    // The halfword written here comes back as the first argument of the one sound stream started
    // below.
    put_u16(0x8010A9A4 + 6, 0x1F);
    put_u32(r + br::ai_driven, 0);
    // The next three fields are seeded with non-zero words so the test can see that state init
    // clears them.
    put_u32(r + br::glow_time, 0x12345678);
    put_u32(r + br::kind_time + 12, 0x12345678);
    put_u32(r + br::notice_count, 5);
    call(game::bigrec_state_init, {r});
    // 0x6400 is 100 * 256, the same 256ths in which the character test expects 90 * 256.
    EXPECT_EQ(u32_at(r + br::value), 0x6400u);
    EXPECT_EQ(u32_at(r + br::mp_health), 0x6400u);
    EXPECT_EQ(f32_at(r + br::protect_time), 8.0f) << "the protection time survives the clearing";
    EXPECT_EQ(u32_at(r + br::glow_time), 0u);
    EXPECT_EQ(u32_at(r + br::kind_time + 12), 0u);
    EXPECT_EQ(u32_at(r + br::notice_count), 0u);
    // Exactly one stream is started on a new life in the one-player game.
    ASSERT_EQ(args_of(game::snd_req_stream_start).size(), 1u);
    const std::vector<std::uint32_t> sound = args_of(game::snd_req_stream_start)[0];
    EXPECT_EQ(sound[0], 0x1Fu);
    // The logger records raw registers, so the float argument 1.0 is compared by its bit pattern.
    EXPECT_EQ(sound[1], std::bit_cast<std::uint32_t>(1.0f));
    EXPECT_EQ(sound[2], 0xFFFFFFFFu);
    // Unlike a match, the one-player life starts neither the kit nor the computer player.
    EXPECT_TRUE(args_of(game::bigrec_start_kit).empty());
    EXPECT_TRUE(args_of(game::objb_record_init).empty());
    // Three globals are reset: one float to 0 and two words to all ones.
    EXPECT_EQ(f32_at(0x8015B078), 0.0f);
    EXPECT_EQ(u32_at(0x8015B07C), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(0x8015B080), 0xFFFFFFFFu);
}

TEST_F(LargeRecordSetupTest, NewLifeInAMatchStartsTheKitAndTheComputerPlayer) {
    mode(2);
    put_u32(0x80104E70, 100);
    // ai_driven set together with an ai pointer makes the computer player start, and
    // objb_record_init gets that pointer as its first argument.
    put_u32(r + br::ai_driven, 1);
    put_u32(r + br::ai, 0x80700000);
    // In a match the preset value is kept rather than replaced by the 0x6400 of the one-player
    // game.
    put_u32(r + br::value, 0x1000);
    call(game::bigrec_state_init, {r});
    EXPECT_EQ(u32_at(r + br::value), 0x1000u);
    // In a match the protection time is 2.0, not the 8.0 seen in the one-player game.
    EXPECT_EQ(f32_at(r + br::protect_time), 2.0f);
    EXPECT_EQ(args_of(game::bigrec_retype_heal).size(), 1u);
    EXPECT_EQ(args_of(game::bigrec_start_kit).size(), 1u);
    EXPECT_TRUE(args_of(game::snd_req_stream_start).empty());
    EXPECT_EQ(args_of(game::objb_record_init).at(0).at(0), 0x80700000u);
    // Rumble is set on the controller record that SetUp put in the pad field.
    EXPECT_EQ(args_of(game::input_rumble_set).at(0).at(0), game::controller::record_of(0));
}

TEST_F(LargeRecordSetupTest, NewGameTakesAViewAndTheEnabledSlotKinds) {
    mode(2);
    put_u8(contestant + ps::marker, 7);
    // A slot that may be controlled gets a view from viewset_take_view. The second call below,
    // with this flag clear, leaves the view at 0.
    put_u8(contestant + ps::may_be_controlled, 1);
    // All ones here, so that the later check shows player init cleared the slot's first word.
    put_u32(contestant, 0xFFFFFFFF);
    put_u32(level_value, 1234);
    // Kind 0 names slot 0 and kind 2 slot 2; kind 1's pointer names another slot; kind 3 has none.
    put_u32(kind_slot_table + 0, 0x80110000);
    put_u32(0x80110000, 0);
    put_u32(kind_slot_table + 4, 0x80110004);
    put_u32(0x80110004, 5);
    put_u32(kind_slot_table + 8, 0x80110008);
    put_u32(0x80110008, 2);
    fake(game::viewset_take_view, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x80650000); });
    log_calls(game::bigrec_apply_snapshot);
    log_calls(game::bigrec_state_init);
    // The next-id lookup gives -1 when its second argument is 2 and 20 otherwise, so exactly one
    // searched slot stays empty.
    fake(game::obj_next_enabled_id,
         [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, vexo::arg_u32(c, 1) == 2 ? -1 : 20); });
    // Snapshot apply and state init are only logged here, so the test can check that player init
    // calls each of them exactly once.
    call(game::bigrec_player_init, {r});
    EXPECT_EQ(u32_at(r + br::view_mode), 1u);
    EXPECT_EQ(u8_at(r + br::char_type), 7);
    EXPECT_EQ(u32_at(r + br::view), 0x80650000u);
    EXPECT_EQ(u32_at(r + br::area_code), 1234u);
    // Slot kinds are bytes 4 apart. Slot 0 takes the lookup's 20. Slot 1 stays 0xFF because kind
    // 1's pointer names slot 5.
    EXPECT_EQ(u8_at(r + br::slot_kind), 20);
    EXPECT_EQ(u8_at(r + br::slot_kind + 4), 0xFF);
    EXPECT_EQ(u8_at(r + br::slot_kind + 8), 0xFF) << "no next id leaves the slot empty";
    // The lives halfword is read as signed, so 0xFFFF shows as -1.
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(r + br::lives)), -1);
    EXPECT_EQ(u16_at(r + br::max_health_single), 100);
    EXPECT_EQ(u32_at(contestant), 0u);
    EXPECT_EQ(u32_at(r + br::ids_bf0 + 16), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(r + br::sub_mode), 0xFFFFFFFFu);
    // ring_init receives the address of the ring embedded in the record.
    EXPECT_EQ(args_of(game::ring_init).at(0).at(0), r + br::ring);
    EXPECT_EQ(args_of(game::bigrec_state_init).size(), 1u);
    EXPECT_EQ(args_of(game::bigrec_apply_snapshot).size(), 1u);

    put_u8(contestant + ps::may_be_controlled, 0);
    call(game::bigrec_player_init, {r});
    EXPECT_EQ(u32_at(r + br::view), 0u) << "a computer player has no view";
}

TEST_F(LargeRecordSetupTest, StoredSnapshotReplacesThePlayerPartButTheLevelValue) {
    std::vector<std::uint32_t> freed, loadouts;
    fake(game::mem_free, [&](std::uint8_t*, MipsContext* c) { freed.push_back(vexo::arg_u32(c, 0)); });
    fake(game::bigrec_set_loadout, [&](std::uint8_t*, MipsContext* c) { loadouts.push_back(vexo::arg_u32(c, 1)); });
    // Each word gets a distinct non-zero value with four equal bytes, repeating every 200 words,
    // so any copied word can be matched to its source.
    for (std::uint32_t i = 0; i < br::snapshot_size; i += 4) put_u32(snapshot + i, 0x01010101 * ((i / 4) % 200 + 1));
    // The snapshot image begins at char_type, so the cur_kind word sits at cur_kind - char_type
    // inside it. Its 6 must come back as restored_type.
    put_u32(snapshot + (br::cur_kind - br::char_type), 6);
    put_u32(stored_snapshot, snapshot);
    // The area code is set outside the snapshot image and must survive the copy.
    put_u32(r + br::area_code, 55);
    // A sentinel on the first word past the snapshot image shows that the copy stops at
    // snapshot_size.
    put_u32(r + br::char_type + br::snapshot_size, 0xABCDEF01);
    // With the word at 0x80166108 set, bigrec_set_loadout is called once with the word at
    // 0x80166100, which is 4200 here.
    put_u32(0x80166108, 1);
    put_u32(0x80166100, 4200);
    call(game::bigrec_apply_snapshot, {r});
    EXPECT_EQ(u32_at(r + br::char_type + 4), u32_at(snapshot + 4));
    EXPECT_EQ(u32_at(r + br::area_code), 55u);
    EXPECT_EQ(u32_at(r + br::restored_type), 6u);
    EXPECT_EQ(u32_at(r + br::pending_ids + 4), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(r + br::char_type + br::snapshot_size), 0xABCDEF01u) << "nothing past the snapshot";
    EXPECT_EQ(loadouts, (std::vector<std::uint32_t>{4200}));
    // The stored snapshot is freed once and its pointer cleared, so the next call finds none.
    EXPECT_EQ(freed, (std::vector<std::uint32_t>{snapshot}));
    EXPECT_EQ(u32_at(stored_snapshot), 0u);

    // Without a stored or requested snapshot the record stays as it is.
    put_u32(0x80166108, 0);
    // A marker that a copy would overwrite; the free count staying at 1 shows that nothing was
    // freed either.
    put_u32(r + br::char_type + 4, 0x99);
    call(game::bigrec_apply_snapshot, {r});
    EXPECT_EQ(u32_at(r + br::char_type + 4), 0x99u);
    EXPECT_EQ(freed.size(), 1u);
}

TEST_F(LargeRecordSetupTest, EquipmentLevelsAndTheTableReadAtTheRecordsBounds) {
    fake(game::s1_table16_lookup, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, area_entry); });
    // Only id 9 is reported as not enabled.
    fake(game::obj_id_enabled, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, vexo::arg_u32(c, 1) != 9); });
    // Each id's type info is 4 bytes apart, starting at type_info, and the entries loop puts the
    // id's kind in its first byte.
    fake(game::obj_type_info, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(type_info + 4 * vexo::arg_u32(c, 0)));
    });
    // The cap is 40 plus the kind, so owning an item of kind 4 sets counts[4] to 44 and kind 12
    // sets counts[12] to 52.
    fake(game::rec_kind_cap, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(40 + vexo::arg_u32(c, 1)));
    });
    const struct {
        std::int8_t id;
        std::uint8_t minimum;
        std::int8_t kind;
    } entries[] = {{2, 1, 4}, {5, 4, 1}, {9, 0, 2}, {26, 0, 12}, {27, 0, -1}, {3, 0, 13}, {-1, 0, -1}};
    for (std::uint32_t i = 0; i < 21; ++i) put_u8(loadout_table + 4 * i, 0x7F);  // far outside: skipped
    for (std::uint32_t i = 0; i < std::size(entries); ++i) {
        put_u8(loadout_table + 4 * i, static_cast<std::uint8_t>(entries[i].id));
        put_u8(loadout_table + 4 * i + 1, entries[i].minimum);
        // Negative ids get no type info entry.
        if (entries[i].id >= 0)
            put_u8(type_info + 4 * static_cast<std::uint32_t>(entries[i].id),
                   static_cast<std::uint8_t>(entries[i].kind));
    }
    put_u8(contestant + ps::marker, 3);
    // past_owned is the first byte after the owned array, and its sentinel must never change.
    const std::uint32_t past_owned = r + br::owned + br::owned_count;
    put_u8(past_owned, 0x5C);

    put_u8(area_entry + 1, 0);  // 3500 is band 3; without the flag the level is 2
    // A non-zero word here shows that set_loadout clears it.
    put_u32(r + br::id_counters + 0x3FC, 0x77);
    call(game::bigrec_set_loadout, {r, 3500});
    EXPECT_EQ(u8_at(r + br::owned + 2), 1);
    EXPECT_EQ(u16_at(r + br::counts + 2 * 4), 44);
    EXPECT_EQ(u8_at(r + br::owned + 5), 0) << "below its minimum level";
    EXPECT_EQ(u8_at(r + br::owned + 9), 0) << "not enabled";
    EXPECT_EQ(u8_at(r + br::owned + 26), 1);
    EXPECT_EQ(u16_at(r + br::counts + 2 * 12), 52);
    EXPECT_EQ(u8_at(past_owned), 0x5C) << "id 27 lies past the owned bytes";
    EXPECT_EQ(u8_at(r + br::owned + 3), 1);
    EXPECT_EQ(u8_at(r + br::owned), 0) << "kind 13 lies past the counts";
    EXPECT_EQ(u8_at(r + br::band_bits), 0x07);
    EXPECT_EQ(u32_at(r + br::id_counters + 0x3FC), 0u);
    // Id 26's slot kind byte is reset to 0xFF.
    EXPECT_EQ(u8_at(r + br::slot_kind + 4 * 26), 0xFF);
    ASSERT_EQ(args_of(game::bigrec_bump_counter).size(), 1u);
    EXPECT_EQ(args_of(game::bigrec_bump_counter)[0][1], 0x70Fu);

    // The log is cleared so that the bump_counter checks count only the second call. Owned bytes
    // are not reset, so id 5 turning 1 comes from level 4 meeting its minimum of 4.
    calls.clear();
    put_u8(area_entry + 1, 1);  // 4500 is band 4, with the flag level 4
    put_u8(contestant + ps::marker, 5);
    call(game::bigrec_set_loadout, {r, 4500});
    EXPECT_EQ(u8_at(r + br::band_bits), 0x1F);
    EXPECT_EQ(u8_at(r + br::owned + 5), 1);
    ASSERT_EQ(args_of(game::bigrec_bump_counter).size(), 1u);
    EXPECT_EQ(args_of(game::bigrec_bump_counter)[0][1], 0x7ACu);

    put_u8(area_entry + 1, 0);
    // The log is not cleared here, and id 2's owned byte going back to 0 shows that each call
    // rewrites the owned bytes, not only sets them.
    call(game::bigrec_set_loadout, {r, 1000});  // band 1 without the flag: level 0
    EXPECT_EQ(u8_at(r + br::band_bits), 0);
    EXPECT_EQ(u8_at(r + br::owned + 2), 0);
}

TEST_F(LargeRecordSetupTest, CharacterTypeAndModel) {
    // Roster record id is found at roster_base + 0x20 * id, so record 4's words at 0x10 and 0x14
    // are the ones seeded below.
    fake(game::find_record28, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(roster_base + 0x20 * vexo::arg_u32(c, 0)));
    });
    std::vector<std::vector<std::uint32_t>> lookups;
    // The lookup fails for any key but all ones, so the expected lookup list shows a first try
    // with the roster's 0x44 and then a retry with all ones.
    fake(game::scene_find_entry7c, [&](std::uint8_t*, MipsContext* c) {
        lookups.push_back({vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        vexo::return_s32(c, vexo::arg_u32(c, 2) == 0xFFFFFFFF ? static_cast<std::int32_t>(type_entry) : 0);
    });
    // The scaled value 90 is stored as 90 * 256.
    fake(game::obj_scaled_value, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 90); });
    put_u32(roster_base + 0x20 * 4 + 0x10, 0x44);
    // The word at 0x14 becomes the model argument in a match, while the one-player game uses 0x66.
    put_u32(roster_base + 0x20 * 4 + 0x14, 0x31);
    put_u8(type_entry + game::type_record::model_near, 3);
    put_u8(type_entry + game::type_record::byte_14, 8);
    put_f32(type_entry + game::type_record::kind11_triple + 8, 2.5f);

    call(game::bigrec_set_character, {r, 4});
    EXPECT_EQ(lookups, (std::vector<std::vector<std::uint32_t>>{{11, 0x44}, {11, 0xFFFFFFFF}}));
    EXPECT_EQ(u32_at(r + br::type_rec), type_entry);
    EXPECT_EQ(u8_at(r + br::model_variant), 3);
    EXPECT_EQ(u8_at(r + br::type_byte_14), 8);
    EXPECT_EQ(f32_at(r + br::type_copy + 8), 2.5f);
    EXPECT_EQ(u32_at(r + br::value), 90u * 256);
    EXPECT_EQ(u8_at(r + br::held_variant), 0xFF);
    EXPECT_EQ(args_of(game::scene_helper_b).at(0).at(2), 0x66u) << "the one-player model";

    calls.clear();
    // In a match with marker 0x11, the model comes from the roster word and held_variant takes the
    // character id 4 passed in.
    mode(2);
    put_u8(contestant + ps::marker, 0x11);
    call(game::bigrec_set_character, {r, 4});
    EXPECT_EQ(args_of(game::scene_helper_b).at(0).at(2), 0x31u);
    EXPECT_EQ(u8_at(r + br::held_variant), 4);

    calls.clear();
    lookups.clear();
    mode(5);
    // With a pending retype in mode 5, char_type becomes the character id, and the model comes
    // from roster record 0x12 instead of record 4.
    put_u8(contestant + ps::pending_retype, 1);
    put_u32(roster_base + 0x20 * 0x12 + 0x14, 0x52);
    call(game::bigrec_set_character, {r, 4});
    EXPECT_EQ(u8_at(r + br::char_type), 4);
    EXPECT_EQ(args_of(game::scene_helper_b).at(0).at(2), 0x52u) << "mode 5 shows roster record 0x12";
}

TEST_F(LargeRecordSetupTest, SpawnSetsTheHandlersOfBothObjects) {
    put_f32(0x800FD85C, 1.25f);
    put_f32(0x800FD858, 0.5f);
    put_u32(r + br::type_rec, type_entry);
    // Flags 0xF come out as 0xB: spawn clears bit 0x4 of the type record's flags.
    put_u32(type_entry + game::type_record::flags, 0xF);
    put_f32(type_entry + game::type_record::kind11_triple, 6.0f);
    put_u32(r + br::view, 0x80650000);
    // Seeded with 0x10000, which spawn replaces with 0x200000 rather than combining.
    put_u32(r + br::companion_flags, 0x10000);
    // Both obj_spawn_placed calls, for the record and for its companion, get 0 as their last
    // argument and not the 3 passed here.
    call(game::bigrec_spawn, {r, 0x80660000, 0x80670000, 3});
    // The record's flags were not pre-set for this call. The second call starts them at 0 and gets
    // 0x03110000 in mode 3.
    EXPECT_EQ(u32_at(r + br::obj_flags), 0x13110000u);
    EXPECT_EQ(u32_at(r + game::object::matrix_routine), 0x00238B60u);
    EXPECT_EQ(u32_at(r + game::object::node_routine), 0x002D8D98u);
    EXPECT_EQ(u32_at(r + game::object::hook_routine), 0x002C62A0u);
    EXPECT_EQ(u32_at(r + br::routine_2d0), 0x002D8E74u);
    EXPECT_EQ(u32_at(r + game::object::routine), 0u) << "the one-player game keeps its own routine";
    // The companion points back at its owning record.
    EXPECT_EQ(u32_at(r + br::companion_self), r);
    EXPECT_EQ(u32_at(r + br::companion_flags), 0x200000u);
    EXPECT_EQ(f32_at(r + br::companion_scale + 8), 1.25f);
    EXPECT_EQ(u32_at(r + br::companion_matrix_routine), 0x002DA2D0u);
    EXPECT_EQ(u8_at(r + br::companion_state_code), 0xFF);
    EXPECT_EQ(u32_at(r + br::cur_kind), 0xFFFFFFFFu);
    EXPECT_EQ(f32_at(r + br::type_copy), 6.0f);
    EXPECT_EQ(u32_at(type_entry + game::type_record::flags), 0xBu);
    // The record itself is placed first, then the companion embedded at br::companion, with the
    // same two placement arguments.
    EXPECT_EQ(args_of(game::obj_spawn_placed),
              (std::vector<std::vector<std::uint32_t>>{{r, 0x80660000, 0x80670000, 0},
                                                       {r + br::companion, 0x80660000, 0x80670000, 0}}));
    EXPECT_EQ(args_of(game::obj_start_entry_by_id).size(), 1u);
    EXPECT_EQ(args_of(game::current_rec_run_359).size(), 1u);

    calls.clear();
    mode(3);
    // In mode 3, with this word set, spawn sets the object routine and writes the scale at
    // companion_scale instead of companion_scale + 8, and it does not start an entry by id.
    put_u32(0x8015AD20, 1);
    put_u32(r + br::obj_flags, 0);
    call(game::bigrec_spawn, {r, 0x80660000, 0x80670000, 3});
    EXPECT_EQ(u32_at(r + br::obj_flags), 0x03110000u);
    EXPECT_EQ(u32_at(r + game::object::routine), 0x002C696Cu);
    EXPECT_EQ(f32_at(r + br::companion_scale), 0.5f);
    EXPECT_TRUE(args_of(game::obj_start_entry_by_id).empty());
}

TEST_F(LargeRecordSetupTest, LevelEntryRaisesARestoredPlayerAndChecksTheRestoredKind) {
    mode(2);
    for (MipsFunction f : {game::bigrec_retype_plain, game::bigrec_attach_model, game::gfx2d_item_init,
                           game::gfx2d_item_start, game::hud_anim_icon_init, game::current_rec_select_off,
                           game::current_rec_select_on, game::progress_apply_obj, game::progress_update_obj})
        log_calls(f);
    fake(game::scene_helper_a, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    // The kind cap is 200 everywhere, but counts[0] reaches 60, so the raised count does not come
    // from the cap alone.
    fake(game::rec_kind_cap, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 200); });
    // This word and the one at 0x80100400 are both set here and are both back to 0 after the
    // refresh.
    put_u32(0x801660FC, 1);
    put_u32(0x801027B4, 0xFFFFFFFF);
    put_u32(0x80100400, 1);
    // Value 10 in 256ths rises to 50; counts[3], already at 100, is left alone.
    put_u32(r + br::value, 256 * 10);
    put_u16(r + br::counts + 2 * 3, 100);
    put_u32(r + br::cur_kind, 4);
    // Kind 4's slot pointer is at kind_slot_table + 16, and it names slot 27, one past the 27 slot
    // bytes at slot_kind + 4 * n.
    put_u32(kind_slot_table + 16, 0x80110000);
    put_u32(0x80110000, 27);  // a slot past the record's slots
    // The control entry 2 is cleared to 0 and the level value 8 is copied into area_code.
    put_u8(contestant + ps::control_entry, 2);
    put_u32(level_value, 8);
    call(game::bigrec_level_refresh, {r});
    EXPECT_EQ(u32_at(r + br::value), 256u * 50);
    EXPECT_EQ(u16_at(r + br::counts), 60);
    EXPECT_EQ(u16_at(r + br::counts + 2 * 3), 100) << "only raised";
    EXPECT_EQ(u16_at(r + br::point_entry_total), 1);
    EXPECT_EQ(u32_at(0x80100400), 0u);
    EXPECT_EQ(u32_at(0x801660FC), 0u);
    EXPECT_EQ(u32_at(r + br::restored_type), 4u);
    // Slot 27 would be the kind word itself.
    EXPECT_EQ(u32_at(r + br::cur_kind), 4u) << "the slot past the record's slots is not written";
    EXPECT_EQ(u8_at(contestant + ps::control_entry), 0);
    EXPECT_EQ(u32_at(r + br::area_code), 8u);
    EXPECT_EQ(u32_at(r + br::overlay_ids), 0xFFFFFFFFu);
    // Three 2D items are started; the first is set up at items_2d with 60 and 96.
    EXPECT_EQ(args_of(game::gfx2d_item_start).size(), 3u);
    const std::vector<std::uint32_t> first_item = args_of(game::gfx2d_item_init).at(0);
    EXPECT_EQ(first_item[0], r + br::items_2d);
    EXPECT_EQ(first_item[1], 60u);
    EXPECT_EQ(first_item[2], 96u);
    EXPECT_EQ(args_of(game::progress_update_obj).size(), 1u);
    EXPECT_EQ(u32_at(r + br::effect_end_flag), 1u);

    put_u32(0x80110000, 26);  // the last slot
    // Set again because the first refresh cleared it, so the restore runs once more, this time
    // with slot 26, which takes kind 4.
    put_u32(0x801660FC, 1);
    call(game::bigrec_level_refresh, {r});
    EXPECT_EQ(u8_at(r + br::slot_kind + 4 * 26), 4);
}

}  // namespace large_record_setup_test
