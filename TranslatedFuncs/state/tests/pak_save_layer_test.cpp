// The controller-pak save layer against a pak held in the test: port probing and the
// initialisation results, the directory mirror, pak character codes, free extensions,
// verified writes, reads, deletes, repair, and a heap without room.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "accessories.hpp"
#include "game/functions.hpp"
#include "state/pak_save_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace pak_save_layer_test {
namespace {

namespace ps = game::pak_save;

// Tests the controller-pak save layer on port 0 against a pak held in the test. Sixteen File slots
// stand in for the pak directory. The allocate, state, read/write and delete fakes match files by
// company, game, name and extension. SetUp writes a character table and installs a bump heap and
// counters for queue take/give, frees, repairs and init calls, then runs pak_save_init with those
// fakes in place. Tests probe the port with check_port, drive the layer's calls, and check the
// status returned, the File slots and that locks is back to 0. Flags switch the fakes onto failure
// paths.
constexpr std::uint32_t heap_base = 0x80400000;
constexpr std::uint32_t data = 0x80300000;
constexpr std::uint32_t name_text = 0x80301000;
constexpr std::uint32_t ext_text = 0x80301020;
constexpr std::uint32_t game_text = 0x80301030;
constexpr std::uint32_t outs = 0x80301100;
constexpr std::uint32_t loaded = 0x80310000;
// store makes pak_store_game write the new file's number here, at the start of outs.
constexpr std::uint32_t number_out = outs;

// One directory entry; an empty bytes vector marks the slot as free. The other four fields form
// the identity that duplicates and deletes are matched by.
struct File {
    std::uint32_t company = 0;
    std::uint32_t game = 0;
    std::array<std::uint8_t, 16> name{};
    std::array<std::uint8_t, 4> ext{};
    std::vector<std::uint8_t> bytes;
};

class PakSaveLayerTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The console's pak character set: 0x0F space, digits from 0x10, letters from 0x1A.
        put_u8(ps::character_table + 0x0F, ' ');
        for (int d = 0; d < 10; ++d) put_u8(ps::character_table + 0x10 + d, static_cast<std::uint8_t>('0' + d));
        for (int c = 0; c < 26; ++c) put_u8(ps::character_table + 0x1A + c, static_cast<std::uint8_t>('A' + c));
        put_u8(ps::character_table + 0x34, '!');
        put_text(ps::company_text, "01");
        put_text(game_text, "NVXE");

        auto nothing = [](std::uint8_t*, MipsContext*) {};
        // take adds one to locks and give subtracts one, so a nonzero locks after a call means a
        // take was left without its give.
        fake(game::input_queue_take, [this](std::uint8_t*, MipsContext* c) { ++locks; vexo::return_s32(c, 1); });
        fake(game::input_queue_give, [this](std::uint8_t*, MipsContext*) { --locks; });
        fake(game::input_read_pads, nothing);
        fake(game::mem_purge_all, nothing);
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext*) { ++frees; });
        // Each handle's first word points 16 bytes past it, and the next handle moves up by the
        // size plus 16, rounded up to 16. For 100 bytes: (100 + 16 + 15) & ~15 = 128. With
        // heap_full set it returns 0.
        fake(game::mem_alloc_block, [this](std::uint8_t* r, MipsContext* c) {
            if (heap_full) return vexo::return_s32(c, 0);
            const std::uint32_t handle = next_block;
            vexo::store_u32(r, handle, handle + 16);
            next_block += (vexo::arg_u32(c, 0) + 16 + 15) & ~15u;
            vexo::return_s32(c, static_cast<std::int32_t>(handle));
        });
        // Returns motor_result. It starts at 11, and the rumble test sets 0 to report a rumble
        // pak.
        fake(varkon::varkon_motor_init, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, motor_result); });
        fake(game::varkon_pak_stub_ok, [this](std::uint8_t*, MipsContext* c) { ++repairs; vexo::return_s32(c, 0); });
        // Results are taken from the front of init_results, but the last one is kept. A single 4
        // therefore answers every retry, and an empty queue answers 0.
        fake(game::varkon_pak_init, [this](std::uint8_t*, MipsContext* c) {
            ++init_calls;
            std::int32_t r = init_results.empty() ? 0 : init_results.front();
            if (init_results.size() > 1) init_results.pop_front();
            vexo::return_s32(c, r);
        });
        // Free bytes are capacity less the sizes of the used files, written through argument 1.
        // capacity is 123 pages of 256 bytes.
        fake(game::varkon_pak_free_blocks, [this](std::uint8_t* r, MipsContext* c) {
            if (free_blocks_fail) return vexo::return_s32(c, 4);
            std::uint32_t used = 0;
            for (const auto& f : files) if (!f.bytes.empty()) used += static_cast<std::uint32_t>(f.bytes.size());
            vexo::store_u32(r, vexo::arg_u32(c, 1), capacity - used);
            vexo::return_s32(c, 0);
        });
        fake(game::varkon_pak_file_state, [this](std::uint8_t* r, MipsContext* c) {
            const File& f = files.at(vexo::arg_u32(c, 1));
            if (f.bytes.empty()) return vexo::return_s32(c, 5);
            const std::uint32_t out = vexo::arg_u32(c, 2);
            vexo::store_u32(r, out + ps::file_size, static_cast<std::uint32_t>(f.bytes.size()));
            vexo::store_u32(r, out + ps::game_code, f.game);
            vexo::store_u16(r, out + ps::company_code, static_cast<std::uint16_t>(f.company));
            for (std::uint32_t k = 0; k < 4; ++k) vexo::store_u8(r, out + ps::extension + k, f.ext[k]);
            for (std::uint32_t k = 0; k < 16; ++k) vexo::store_u8(r, out + ps::name + k, f.name[k]);
            vexo::return_s32(c, 0);
        });
        // Returns 9 when a file with the same identity exists and 8 when all 16 slots are used.
        // Otherwise it sizes the first free slot from stack argument 1 and writes that slot's
        // index through stack argument 2.
        fake(game::varkon_pak_allocate_file, [this](std::uint8_t* r, MipsContext* c) {
            File f = key(r, vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0));
            const std::uint32_t size = vexo::stack_arg_u32(r, c, 1);
            for (const auto& g : files)
                if (!g.bytes.empty() && same(g, f)) return vexo::return_s32(c, 9);
            for (std::uint32_t i = 0; i < files.size(); ++i) {
                if (!files[i].bytes.empty()) continue;
                f.bytes.assign(size, 0);
                files[i] = f;
                vexo::store_u32(r, vexo::stack_arg_u32(r, c, 2), i);
                return vexo::return_s32(c, 0);
            }
            vexo::return_s32(c, 8);
        });
        // Argument 2 == 1 means write; any other value reads. A size larger than the file returns
        // 5. reads_garbled XORs every byte read, so a read-back never equals what was written.
        fake(game::varkon_pak_read_write_file, [this](std::uint8_t* r, MipsContext* c) {
            File& f = files.at(vexo::arg_u32(c, 1));
            const std::uint32_t size = vexo::stack_arg_u32(r, c, 0);
            const std::uint32_t buffer = vexo::stack_arg_u32(r, c, 1);
            if (f.bytes.size() < size) return vexo::return_s32(c, 5);
            if (vexo::arg_u32(c, 2) == 1) {
                if (writes_fail) return vexo::return_s32(c, 4);
                for (std::uint32_t k = 0; k < size; ++k) f.bytes[k] = vexo::load_u8(r, buffer + k);
            } else {
                for (std::uint32_t k = 0; k < size; ++k)
                    vexo::store_u8(r, buffer + k, static_cast<std::uint8_t>(f.bytes[k] ^ (reads_garbled ? 0x55 : 0)));
            }
            vexo::return_s32(c, 0);
        });
        fake(game::varkon_pak_delete_file, [this](std::uint8_t* r, MipsContext* c) {
            const File f = key(r, vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0));
            for (auto& g : files)
                if (!g.bytes.empty() && same(g, f)) {
                    g = File{};
                    return vexo::return_s32(c, 0);
                }
            vexo::return_s32(c, 5);
        });
        call(game::pak_save_init);
    }

    // The company is masked to 16 bits, so it matches the 16-bit code that the state fake reports.
    static File key(std::uint8_t* r, std::uint32_t company, std::uint32_t game, std::uint32_t name, std::uint32_t ext) {
        File f;
        f.company = company & 0xFFFF;
        f.game = game;
        for (std::uint32_t k = 0; k < 16; ++k) f.name[k] = vexo::load_u8(r, name + k);
        for (std::uint32_t k = 0; k < 4; ++k) f.ext[k] = vexo::load_u8(r, ext + k);
        return f;
    }
    static bool same(const File& a, const File& b) {
        return a.company == b.company && a.game == b.game && a.name == b.name && a.ext == b.ext;
    }

    void put_text(std::uint32_t addr, const std::string& text) {
        for (std::size_t k = 0; k <= text.size(); ++k)
            put_u8(addr + static_cast<std::uint32_t>(k), k < text.size() ? static_cast<std::uint8_t>(text[k]) : 0);
    }
    std::string text_at(std::uint32_t addr, std::uint32_t n) {
        std::string s;
        for (std::uint32_t k = 0; k < n && u8_at(addr + k) != 0; ++k) s.push_back(static_cast<char>(u8_at(addr + k)));
        return s;
    }
    std::int32_t result() { return static_cast<std::int32_t>(v0()); }
    std::int32_t check_port(std::uint32_t port = 0) {
        call(game::pak_check_port, {port});
        return result();
    }
    // The extension is always "A". number_out is preset to -1, so a test can tell whether a file
    // number was written.
    std::int32_t store(std::uint32_t length, const std::string& name) {
        put_text(name_text, name);
        put_text(ext_text, "A");
        put_u32(number_out, 0xFFFFFFFF);
        call(game::pak_store_game, {0, length, data, name_text, ext_text, game_text, number_out});
        return result();
    }
    std::size_t file_count() const {
        std::size_t n = 0;
        for (const auto& f : files) n += f.bytes.empty() ? 0 : 1;
        return n;
    }

    std::array<File, 16> files{};
    std::deque<std::int32_t> init_results;
    std::uint32_t capacity = 123 * 256;
    std::int32_t motor_result = 11;
    bool free_blocks_fail = false, writes_fail = false, reads_garbled = false, heap_full = false;
    int locks = 0, frees = 0, repairs = 0, init_calls = 0;
    std::uint32_t next_block = heap_base;
};

// With the controller reporting an error, the probe reports nothing and never calls pak init.
// Every later call answers status_absent without taking the queue.
TEST_F(PakSaveLayerTest, WithoutAControllerEveryPakCallAnswersNoPak) {
    put_u8(0x80131EC3, 1);  // the controller status's error byte of port 0
    EXPECT_EQ(check_port(), ps::state_nothing);
    EXPECT_EQ(init_calls, 0);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(ps::pak_status(0))), ps::status_absent);
    EXPECT_EQ(u8_at(ps::rumble_record(0) + ps::rumble_flag), 0);
    EXPECT_EQ(store(100, "SAVE"), ps::status_absent);
    call(game::pak_load_game, {0, 0, data, 100});
    EXPECT_EQ(result(), ps::status_absent);
    call(game::pak_delete_file, {0, 0});
    EXPECT_EQ(result(), ps::status_absent);
    call(game::pak_free_pages, {0, outs});
    EXPECT_EQ(result(), ps::status_absent);
    EXPECT_EQ(locks, 0);
}

TEST_F(PakSaveLayerTest, ARumblePakIsNoControllerPak) {
    // A motor init result of 0 makes the probe report a rumble pak, and the port is then treated
    // as having no controller pak.
    motor_result = 0;
    EXPECT_EQ(check_port(), ps::state_rumble);
    call(game::pak_port_has_rumble, {0});
    EXPECT_EQ(result(), 1);
    call(game::pak_port_status, {0});
    EXPECT_EQ(result(), ps::status_absent);
    EXPECT_EQ(init_calls, 0);
}

TEST_F(PakSaveLayerTest, InitialisationResultsMapToStatusesWithRetries) {
    // Each case gives the queued init results, the status before, the expected status, the number
    // of init calls and the return value of pak_init_port.
    struct Case {
        std::vector<std::int32_t> results;
        std::int32_t before, status, calls, ready;
    };
    // Results 4, 11 and 10 are retried to four calls. 10 leaves the pak damaged but still returns
    // 1. Result 3 leaves the earlier status as it was, and {4, 4, 0} reaches ready on the third
    // call.
    const Case cases[] = {
        {{0}, 0, ps::status_ready, 1, 1},
        {{2}, 0, ps::status_ready, 1, 1},  // a new pak
        {{1}, 0, ps::status_absent, 1, 0},
        {{4}, 0, ps::status_failing, 4, 0},
        {{11}, 0, ps::status_failing, 4, 0},
        {{10}, 0, ps::status_damaged, 4, 1},
        {{3}, ps::status_absent, ps::status_absent, 1, 0},  // an undecided result keeps the status
        {{3}, ps::status_ready, ps::status_ready, 4, 1},
        {{4, 4, 0}, 0, ps::status_ready, 3, 1},
    };
    for (const Case& c : cases) {
        init_results.assign(c.results.begin(), c.results.end());
        init_calls = 0;
        put_u32(ps::pak_status(0), static_cast<std::uint32_t>(c.before));
        call(game::pak_init_port, {0});
        EXPECT_EQ(result(), c.ready) << c.results.front();
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(ps::pak_status(0))), c.status) << c.results.front();
        EXPECT_EQ(init_calls, c.calls) << c.results.front();
    }
}

TEST_F(PakSaveLayerTest, AFailedDirectoryQueryMarksThePakDamaged) {
    // The port still probes as a pak, but a failed free-block query marks it damaged.
    free_blocks_fail = true;
    EXPECT_EQ(check_port(), ps::state_pak);
    call(game::pak_port_is_damaged, {0});
    EXPECT_EQ(result(), 1);
}

TEST_F(PakSaveLayerTest, ADamagedPakRefusesTransfersUntilRepaired) {
    init_results = {10};
    EXPECT_EQ(check_port(), ps::state_pak);
    EXPECT_EQ(store(100, "SAVE"), ps::status_damaged);
    call(game::pak_load_game, {0, 0, data, 100});
    EXPECT_EQ(result(), ps::status_damaged);
    call(game::pak_delete_file, {0, 0});
    EXPECT_EQ(result(), ps::status_damaged);
    // Repair calls the repair fake and then re-initialises; the queued 0 brings the port back to
    // ready.
    init_results = {0};
    call(game::pak_repair_if_damaged, {0});
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(repairs, 1);
    call(game::pak_port_status, {0});
    EXPECT_EQ(result(), ps::status_ready);
    call(game::pak_repair_if_damaged, {0});  // a ready pak is left alone
    EXPECT_EQ(result(), ps::status_ready);
    EXPECT_EQ(repairs, 1);
    EXPECT_EQ(locks, 0);
}

TEST_F(PakSaveLayerTest, TextBecomesUpperCaseCodesInPlace) {
    put_text(name_text, "ab?1");
    // Upper-cases the text in place and writes one code per character. '?' has no code in the
    // table and becomes 0.
    call(game::pak_text_to_codes, {name_text, outs, 4});
    EXPECT_EQ(text_at(name_text, 4), "AB?1");
    const std::uint8_t expected[4] = {0x1A, 0x1B, 0, 0x11};
    for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(u8_at(outs + k), expected[k]) << k;
}

TEST_F(PakSaveLayerTest, CodesReadBackWithLeadingSpacesTildesAndNoTrailingSpaces) {
    // A leading code 0 reads as a space, codes 66 and 0xFF read as '~', and the three trailing
    // space codes become NULs.
    const std::uint8_t codes[8] = {0, 0x1A, 66, 0xFF, 0x10, 0x0F, 0x0F, 0x0F};
    for (std::uint32_t k = 0; k < 8; ++k) put_u8(data + k, codes[k]);
    for (std::uint32_t k = 0; k < 9; ++k) put_u8(outs + k, 'x');
    call(game::pak_codes_to_text, {data, outs, 8});
    EXPECT_EQ(text_at(outs, 8), " A~~0");
    for (std::uint32_t k = 5; k < 8; ++k) EXPECT_EQ(u8_at(outs + k), 0) << k;
    EXPECT_EQ(u8_at(outs + 8), 'x');  // a full-length text is not terminated
}

TEST_F(PakSaveLayerTest, PagesRoundUp) {
    // Pages are bytes / 256 rounded up: 257 bytes take 2 pages and 0 bytes take 0.
    for (auto [bytes, pages] : {std::pair{0u, 0}, {1u, 1}, {256u, 1}, {257u, 2}}) {
        call(game::pak_bytes_to_pages, {bytes});
        EXPECT_EQ(result(), pages) << bytes;
    }
}

TEST_F(PakSaveLayerTest, TildeSearchSeesTheTerminatorPlace) {
    // The '~' sits at index 16. A search with length 16 finds it and one with length 15 does not,
    // so the search also looks at the byte at index n.
    put_text(name_text, "ABCDEFGHIJKLMNOP~");
    call(game::pak_text_has_tilde, {name_text, 16});
    EXPECT_EQ(result(), 1);
    call(game::pak_text_has_tilde, {name_text, 15});
    EXPECT_EQ(result(), 0);
}

TEST_F(PakSaveLayerTest, AStoredFileIsVerifiedListedFoundAndDeleted) {
    check_port();
    for (std::uint32_t k = 0; k < 300; ++k) put_u8(data + k, static_cast<std::uint8_t>(k * 7));
    // The 300 bytes are stored as a 512-byte file of 2 pages, and the name is converted in place
    // to "SAVE ONE".
    EXPECT_EQ(store(300, "Save one"), 0);
    EXPECT_EQ(u32_at(number_out), 0u);
    EXPECT_EQ(text_at(name_text, 16), "SAVE ONE");
    ASSERT_EQ(file_count(), 1u);
    EXPECT_EQ(files[0].bytes.size(), 512u);

    call(game::pak_free_pages, {0, outs});
    // 123 - 2 = 121 free pages, and 15 of the 16 directory entries are left.
    EXPECT_EQ(u32_at(outs), 121u);
    call(game::pak_count_free_entries, {0, outs});
    EXPECT_EQ(u32_at(outs), 15u);
    const std::uint32_t info = outs + 0x40;
    call(game::pak_file_info, {0, 0, info, info + 4, info + 0x20, info + 0x24, info + 0x28, info + 0x2C});
    EXPECT_EQ(u32_at(info), 1u);
    EXPECT_EQ(text_at(info + 4, 16), "SAVE ONE");
    EXPECT_EQ(text_at(info + 0x20, 4), "A");
    // The file's size in pages, 2, is reported at info + 0x24. The company and game codes come
    // back as the texts that SetUp wrote.
    EXPECT_EQ(u32_at(info + 0x24), 2u);
    EXPECT_EQ(text_at(info + 0x28, 3), "01");
    EXPECT_EQ(text_at(info + 0x2C, 5), "NVXE");

    put_text(outs, "SAVE ONE");
    call(game::pak_find_name, {outs, 0, outs + 0x20});
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(u32_at(outs + 0x20), 0u);

    call(game::pak_load_game, {0, 0, loaded, 300});
    EXPECT_EQ(result(), 0);
    for (std::uint32_t k = 0; k < 300; ++k) ASSERT_EQ(u8_at(loaded + k), u8_at(data + k)) << k;

    // The allocation fake refuses a second file with the same identity, and the layer answers
    // ps::failed.
    EXPECT_EQ(store(300, "SAVE ONE"), ps::failed);  // the same identity exists already
    call(game::pak_delete_file, {0, 0});
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(file_count(), 0u);
    call(game::pak_count_free_entries, {0, outs});
    EXPECT_EQ(u32_at(outs), 16u);
    EXPECT_EQ(locks, 0);
}

TEST_F(PakSaveLayerTest, AReadBackThatNeverMatchesLeavesNoFile) {
    check_port();
    reads_garbled = true;
    // The store returns 0, but the unverified file is deleted and no number is written.
    EXPECT_EQ(store(100, "SAVE"), 0);
    EXPECT_EQ(u32_at(number_out), 0xFFFFFFFFu);
    EXPECT_EQ(file_count(), 0u);
    EXPECT_EQ(locks, 0);
}

TEST_F(PakSaveLayerTest, AFailedWriteLeavesNoFile) {
    check_port();
    writes_fail = true;
    EXPECT_EQ(store(100, "SAVE"), ps::failed);
    EXPECT_EQ(file_count(), 0u);
}

TEST_F(PakSaveLayerTest, FreeExtensionsRunFromAToP) {
    check_port();
    // Each pass reports the next unused letter. It then fills that slot with the matching code and
    // calls pak_query_files to refresh the mirror, so after 16 passes no letter is left.
    for (int used = 0; used < 16; ++used) {
        call(game::pak_free_extension, {0, outs});
        EXPECT_EQ(result(), 0);
        EXPECT_EQ(text_at(outs, 4), std::string(1, static_cast<char>('A' + used)));
        files[used].bytes.assign(256, 0);
        files[used].ext[0] = static_cast<std::uint8_t>(0x1A + used);
        call(game::pak_query_files, {0});
    }
    call(game::pak_free_extension, {0, outs});
    EXPECT_EQ(result(), ps::failed);
}

TEST_F(PakSaveLayerTest, WithoutHeapRoomTransfersFailAndStartUpStops) {
    check_port();
    heap_full = true;
    EXPECT_EQ(store(100, "SAVE"), ps::failed);
    call(game::pak_load_game, {0, 0, data, 100});
    EXPECT_EQ(result(), ps::failed);
    EXPECT_EQ(file_count(), 0u);
    // Start-up without heap room exits the process with code 1 and the "heap is exhausted"
    // message.
    EXPECT_EXIT(call(game::pak_save_init), ::testing::ExitedWithCode(1), "heap is exhausted");
}

TEST_F(PakSaveLayerTest, ReadBackWithoutHeapRoomRemovesTheUnverifiedFile) {
    check_port();
    // The store's data copy has already been allocated when this fake runs. Setting heap_full here
    // makes only the later read-back buffer fail.
    fake(game::res_get_sync_frames, [this](std::uint8_t*, MipsContext* c) {
        heap_full = true;  // the copy exists; the read buffer after the write does not
        vexo::return_s32(c, 1);
    });
    EXPECT_EQ(store(100, "SAVE"), ps::failed);
    EXPECT_EQ(file_count(), 0u);
    EXPECT_EQ(locks, 0);
}

}  // namespace
}  // namespace pak_save_layer_test
