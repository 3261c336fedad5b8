/*
 * Tests the save buffer and its file: loading a save into the buffer, copying game data in and out
 * through RDRAM, batching writes on the saving thread, switching to a mod's save file, and keeping
 * a whole good version on disk when a write fails or its process is killed at a chosen step. Each
 * test gets its own scratch data folder and an SRAM-sized buffer. A hook set through
 * set_safe_write_hook, together with the global chosen_step, decides which write step fails or
 * kills. Tests that kill run the write in a child process, then check the disk and reload from the
 * parent.
 */
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.hpp"
#include "testkit/child_process.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/pi.hpp"
#include "vexo/safe_file_steps.hpp"
#include "vexo/save.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* game_id = "varkon3.n64.us";
constexpr std::uint32_t sram_size = 32768;
// RDRAM address for bytes on their way into the save buffer; readback is a separate address, so
// reading the buffer back never overwrites staged bytes.
constexpr std::uint32_t staging = 0x80400000;
constexpr std::uint32_t readback = 0x80500000;
constexpr const char* write_failed_message = "Failed to write to the save file.";

Bytes read_bytes(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    // Gives an empty vector for a missing file, since the unopened stream yields no characters.
    return Bytes(std::istreambuf_iterator<char>(stream), {});
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
    // Creates the parent folders first, so tests can seed saves in subfolders that do not exist
    // yet.
    fs::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes filled(std::uint8_t value, std::size_t size = sram_size) { return Bytes(size, value); }

// Counts the times a file in the folder was renamed away: each save-file write moves its
// ".temp" file over the save file once. (Close-after-write events would not do: the
// kernel merges identical events that follow each other.)
class WriteCounter {
public:
    WriteCounter(const fs::path& folder, std::string name) : name_(std::move(name)) {
        // Non-blocking, so count() can drain the pending events and return without waiting.
        fd_ = inotify_init1(IN_NONBLOCK);
        // IN_MOVED_FROM reports the old name of a renamed file, here the ".temp" name.
        if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM) < 0) ADD_FAILURE() << "inotify failed";
    }
    ~WriteCounter() { close(fd_); }

    // The total is cumulative: each call adds only the events queued since the last call, so
    // repeated calls in a polling loop never count an event twice.
    int count() {
        // Aligned so that the start of the buffer can be read as an inotify_event.
        alignas(inotify_event) char events[4096];
        ssize_t length;
        // read returns -1 once the queue is empty, which ends the loop.
        while ((length = read(fd_, events, sizeof events)) > 0) {
            for (char* cursor = events; cursor < events + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(cursor);
                // len is 0 for events without a name; the name is NUL-padded within len bytes, so
                // comparing it as a C string works.
                if (event->len > 0 && name_ == event->name) ++count_;
                // Each record is the fixed header followed by len bytes of name.
                cursor += sizeof(inotify_event) + event->len;
            }
        }
        return count_;
    }

private:
    int fd_ = -1;
    std::string name_;
    int count_ = 0;
};

class SaveFiles : public testkit::RdramTest {
protected:
    void SetUp() override {
        RdramTest::SetUp();
        // TearDown leaves an exit requested, so the lifecycle is reset before this test starts any
        // saving thread.
        vexo::reset_lifecycle();
        vexo::set_data_folder(folder.path());
        vexo::set_current_game(game_id, "");
        vexo::set_save_kind(vexo::SaveKind::sram);
    }

    void TearDown() override {
        // Cleared before the thread is joined, so a hook left by a test cannot fail the write done
        // at shutdown.
        vexo::set_safe_write_hook(nullptr);
        stop_saving_thread();
        RdramTest::TearDown();
    }

    void stop_saving_thread() {
        // The exit request must come before the join; join_saving_thread also writes any changes
        // still pending, as ChangesAfterTheLastRoundAreWrittenAtShutdown checks.
        vexo::request_exit();
        vexo::save::join_saving_thread();
    }

    fs::path game_save() const { return folder / "saves" / (std::string(game_id) + ".bin"); }

    // Puts bytes into the save buffer from RDRAM, as the game's save-memory DMA does.
    void change(std::uint32_t offset, const Bytes& bytes) {
        put_bytes(staging, bytes);
        vexo::save::write_save_data(rdram, static_cast<std::int32_t>(staging), offset,
                                    static_cast<std::uint32_t>(bytes.size()));
    }

    Bytes buffer(std::uint32_t offset = 0, std::uint32_t size = sram_size) {
        // read_save_data copies size bytes from the buffer offset into RDRAM at readback, and the
        // bytes are then read back one at a time.
        vexo::save::read_save_data(rdram, static_cast<std::int32_t>(readback), offset, size);
        Bytes bytes(size);
        for (std::uint32_t i = 0; i < size; ++i) bytes[i] = u8_at(readback + i);
        return bytes;
    }

    ScratchFolder folder;
};

TEST_F(SaveFiles, TheGamesSaveIsLoadedAndWhatTheFileLacksReadsZero) {
    // 100 bytes, far short of the 32768-byte buffer.
    write_bytes(game_save(), filled(0x11, 100));
    vexo::save::init_saving(rdram);

    EXPECT_EQ(vexo::save::get_save_file_path(), game_save());
    Bytes expected = filled(0x11, 100);
    expected.resize(sram_size, 0);
    EXPECT_EQ(buffer(), expected);
}

TEST_F(SaveFiles, ABurstOfChangesBecomesFewWrites) {
    write_bytes(game_save(), filled(0x66));
    // Watches the temporary name, whose rename marks one finished write.
    WriteCounter writes(folder / "saves", std::string(game_id) + ".bin.temp");
    // The burst is posted before the saving thread starts, so its timing cannot depend
    // on this thread being paused in the middle of it.
    for (std::uint32_t i = 0; i < 200; ++i) vexo::save::write_save_data(rdram, static_cast<std::int32_t>(staging), i, 1);
    vexo::save::init_saving(rdram);

    // Polls until two writes are seen or 10 seconds pass, then waits 100 ms more, so that a third
    // write, if any, would also be counted.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (writes.count() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(100ms);

    EXPECT_EQ(writes.count(), 2) << "one write after 129 changes, one for the rest";
    // The content is the loaded file's own, so only the rename count shows that writes happened.
    EXPECT_EQ(read_bytes(game_save()), filled(0x66));
}

TEST_F(SaveFiles, WithoutChangesNothingIsWritten) {
    vexo::save::init_saving(rdram);
    // Created after init_saving; with no changes, no write is seen and the file is never created.
    WriteCounter writes(folder / "saves", std::string(game_id) + ".bin.temp");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(writes.count(), 0);
    EXPECT_FALSE(fs::exists(game_save()));
}

TEST_F(SaveFiles, SwitchingWritesPendingChangesToTheOldFileFirst) {
    const fs::path mod_save = folder / "saves" / "mod_a" / "slot1.bin";
    write_bytes(mod_save, filled(0x22, 16));
    vexo::save::init_saving(rdram);

    change(0, filled(0x33, 64));
    // The switch must first write the 64 changed bytes into game_save, which did not exist before,
    // and only then load slot1.bin.
    ASSERT_TRUE(vexo::save::change_save_file("mod_a", "slot1"));

    const Bytes old_file = read_bytes(game_save());
    // The old file is written whole, all 32768 bytes, not just the changed range.
    ASSERT_EQ(old_file.size(), sram_size);
    EXPECT_EQ(Bytes(old_file.begin(), old_file.begin() + 64), filled(0x33, 64));
    EXPECT_EQ(vexo::save::get_save_file_path(), mod_save);
    // The new file is shorter than the buffer: nothing of the previous save stays.
    Bytes expected = filled(0x22, 16);
    expected.resize(sram_size, 0);
    EXPECT_EQ(buffer(), expected);
}

TEST_F(SaveFiles, SaveNamesFromModsMustBePlainFileNames) {
    vexo::save::init_saving(rdram);
    struct Case {
        const char* sub_folder;
        const char* name;
    };
    // Names with separators, names made only of dots, absolute paths, an empty name or a space are
    // refused in either part.
    const Case refused[] = {{"mod_a", "../../escape"}, {"mod_a", "a/b"}, {"mod_a", ""},   {"mod_a", ".."},
                            {"mod_a", "."},            {"mod_a", "/tmp/x"}, {"..", "slot"}, {"a/b", "slot"},
                            {"/abs", "slot"},          {"mod_a", "a b"}};
    for (const Case& c : refused) {
        EXPECT_FALSE(vexo::save::change_save_file(c.sub_folder, c.name)) << c.sub_folder << " / " << c.name;
        // After each refusal the current save file is still the game's own.
        EXPECT_EQ(vexo::save::get_save_file_path(), game_save());
    }
    // A refused name creates nothing, neither outside saves nor the mod_a folder.
    EXPECT_FALSE(fs::exists(folder / "escape.bin"));
    EXPECT_FALSE(fs::exists(folder / "saves" / "mod_a"));

    // An empty sub folder puts the save straight into saves, with ".bin" appended; dots, dashes
    // and underscores are accepted.
    ASSERT_TRUE(vexo::save::change_save_file("", "slot-2_b.v1"));
    EXPECT_EQ(vexo::save::get_save_file_path(), folder / "saves" / "slot-2_b.v1.bin");
}

TEST_F(SaveFiles, ChangesAfterTheLastRoundAreWrittenAtShutdown) {
    vexo::save::init_saving(rdram);
    vexo::request_exit();
    std::this_thread::sleep_for(100ms);  // the saving thread has ended its last round

    // This change comes after the last round, so only the shutdown write in join_saving_thread can
    // put it into the file.
    change(5, {0x5E});
    vexo::save::join_saving_thread();

    const Bytes file = read_bytes(game_save());
    ASSERT_EQ(file.size(), sram_size);
    EXPECT_EQ(file[5], 0x5E);
}

TEST_F(SaveFiles, SaveMemoryDmaStaysInsideTheBuffer) {
    vexo::save::init_saving(rdram);
    put_bytes(0x80600000, filled(0x44, 8));
    // Direction 1 copies 8 bytes from RDRAM into the save memory at offset 0x10, as the final
    // check shows.
    vexo::do_dma(rdram, 0x80700000, static_cast<std::int32_t>(0x80600000), 0x08000010, 8, 1);
    // Starts 2 bytes before the end: only bytes 32766 and 32767 are written, and the other 6 are
    // dropped.
    vexo::do_dma(rdram, 0x80700000, static_cast<std::int32_t>(0x80600000), 0x08000000 + sram_size - 2, 8, 1);

    // Prefilled with 0xEE so the read shows which bytes it overwrote.
    for (std::uint32_t i = 0; i < 8; ++i) put_u8(0x80610000 + i, 0xEE);
    // Direction 0 reads 8 bytes from offset 32764: bytes 32764 and 32765 are 0, bytes 32766 and
    // 32767 are 0x44, and the 4 bytes past the end come back as 0 rather than staying 0xEE.
    vexo::do_dma(rdram, 0x80700000, static_cast<std::int32_t>(0x80610000), 0x08000000 + sram_size - 4, 8, 0);
    const std::uint8_t expected[8] = {0, 0, 0x44, 0x44, 0, 0, 0, 0};
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(u8_at(0x80610000 + i), expected[i]) << i;
    EXPECT_EQ(buffer(0x10, 8), filled(0x44, 8));
}

// The step the hooks act on; it is a global because the hooks are plain functions that receive
// only the step.
vexo::SafeWriteStep chosen_step;
// Returning false makes the chosen step fail, while every other step goes on.
bool fail_at_chosen_step(vexo::SafeWriteStep step) { return step != chosen_step; }
// Kills the whole process at the chosen step, so it is only set inside child processes.
bool kill_at_chosen_step(vexo::SafeWriteStep step) {
    if (step == chosen_step) raise(SIGKILL);
    return true;
}

// KeepDamagedAside is left out; only the damaged-file test uses it.
constexpr vexo::SafeWriteStep every_step[] = {vexo::SafeWriteStep::SyncTemp, vexo::SafeWriteStep::CopyBackup,
                                              vexo::SafeWriteStep::Replace, vexo::SafeWriteStep::SyncFolder};

class FailingSaveWrites : public SaveFiles {
protected:
    // Two good versions on disk (the file and its ".bak"), the saving thread stopped so
    // that only the test writes.
    void SetUp() override {
        SaveFiles::SetUp();
        vexo::save::init_saving(rdram);
        // Stopped before any change, so no background round writes first, second or third out of
        // turn.
        stop_saving_thread();
        change(0, first);
        ASSERT_TRUE(vexo::save::write_save_file());
        change(0, second);
        ASSERT_TRUE(vexo::save::write_save_file());
        // third stays pending in the buffer for the tests to try to write.
        change(0, third);
    }

    const Bytes first = filled(0xA1);
    const Bytes second = filled(0xB2);
    const Bytes third = filled(0xC3);
};

TEST_F(FailingSaveWrites, AFailedStepKeepsTheFileAndTellsTheUser) {
    for (vexo::SafeWriteStep step : every_step) {
        if (step == vexo::SafeWriteStep::SyncFolder) continue;  // the file is replaced by then
        chosen_step = step;
        vexo::set_safe_write_hook(fail_at_chosen_step);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(vexo::save::write_save_file()) << static_cast<int>(step);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(write_failed_message), std::string::npos) << err;
        // Every failing step before SyncFolder leaves the file at second.
        EXPECT_EQ(read_bytes(game_save()), second) << static_cast<int>(step);
    }
    vexo::set_safe_write_hook(nullptr);

    const fs::path temp = folder / "saves" / (std::string(game_id) + ".bin.temp");
    // Removes any temp file a failed step left, then puts a folder in its place so the temp file
    // cannot be opened, a failure that does not come from the hook.
    fs::remove(temp);
    fs::create_directory(temp);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vexo::save::write_save_file());
    EXPECT_NE(testing::internal::GetCapturedStderr().find(write_failed_message), std::string::npos);
    EXPECT_EQ(read_bytes(game_save()), second);
}

TEST_F(SaveFiles, ADamagedSaveFileNeverReplacesTheGoodBackup) {
    const Bytes torn = filled(0xD0, 100);
    write_bytes(game_save(), torn);
    write_bytes(folder / "saves" / (std::string(game_id) + ".bin.bak"), filled(0xB2));
    vexo::save::init_saving(rdram);
    stop_saving_thread();
    EXPECT_EQ(buffer(), filled(0xB2)) << "a save file of the wrong size is not loaded over its good backup";

    // A write cut short right before its new file is installed ...
    change(0, filled(0xC3, 16));
    // The hook fails Replace, so the new file is never installed.
    chosen_step = vexo::SafeWriteStep::Replace;
    vexo::set_safe_write_hook(fail_at_chosen_step);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vexo::save::write_save_file());
    vexo::set_safe_write_hook(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();

    // ... leaves the good backup to load, and the damaged file kept aside.
    vexo::save::load_save_file();
    // Still the backup, because the failed write installed nothing.
    EXPECT_EQ(buffer(), filled(0xB2));
    EXPECT_EQ(read_bytes(folder / "saves" / (std::string(game_id) + ".bin.damaged")), torn);
    // The failed write's stderr already names the .damaged file, so the torn file was set aside
    // during that write, before Replace.
    EXPECT_NE(err.find(".bin.damaged"), std::string::npos) << err;
}

// Without a good backup, a save file of the wrong size is what the game reads; a write
// that fails or is cut short before its new file is in place leaves it there.
TEST_F(SaveFiles, ADamagedSaveFileWithoutBackupStaysUntilItIsReplaced) {
    const Bytes torn = filled(0xD0, 100);
    // What loading the torn file gives: its 100 bytes, then zeros up to 32768.
    Bytes loaded_torn = filled(0, sram_size);
    std::copy(torn.begin(), torn.end(), loaded_torn.begin());
    vexo::save::init_saving(rdram);
    stop_saving_thread();
    // Each pair is a step and whether the child is killed there or only fails it; KeepDamagedAside
    // is tried only as a kill.
    const std::pair<vexo::SafeWriteStep, bool> attempts[] = {
        {vexo::SafeWriteStep::SyncTemp, false}, {vexo::SafeWriteStep::Replace, false},
        {vexo::SafeWriteStep::SyncTemp, true},  {vexo::SafeWriteStep::KeepDamagedAside, true},
        {vexo::SafeWriteStep::Replace, true},
    };
    for (const auto& [step, killed] : attempts) {
        SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(step) << (killed ? ", killed" : ", failed"));
        // Each attempt starts from a saves folder holding just the torn file, so there is never a
        // backup.
        fs::remove_all(folder / "saves");
        write_bytes(game_save(), torn);
        vexo::save::load_save_file();
        ASSERT_EQ(buffer(), loaded_torn);
        change(0, filled(0xC3, 16));
        chosen_step = step;
        // Structured bindings cannot be captured directly before C++20, hence killed = killed. The
        // child exits with 2 if the write claims success and with 0 if it reports failure, and it
        // never touches the parent's buffer.
        const testkit::ChildResult result = testkit::run_in_child([killed = killed] {
            vexo::set_safe_write_hook(killed ? kill_at_chosen_step : fail_at_chosen_step);
            _exit(vexo::save::write_save_file() ? 2 : 0);
        });
        // A killed child does not exit normally; a failing one does.
        EXPECT_EQ(result.exited, !killed);
        if (!killed) {
            EXPECT_EQ(result.exit_status, 0) << "the failed write was reported as done";
        }

        // Reloads from disk in the parent, as the next start would.
        vexo::save::load_save_file();
        EXPECT_EQ(buffer(), loaded_torn) << "the next start reads what the game last read";
    }
}

TEST_F(FailingSaveWrites, AWriteCutShortAnywhereLeavesTheLastGoodSave) {
    for (vexo::SafeWriteStep step : every_step) {
        chosen_step = step;
        // The child inherits the pending third; killing it at the step leaves the disk as that
        // step reached it.
        const testkit::ChildResult result = testkit::run_in_child([] {
            vexo::set_safe_write_hook(kill_at_chosen_step);
            vexo::save::write_save_file();
        });
        EXPECT_FALSE(result.exited) << static_cast<int>(step);

        const Bytes file = read_bytes(game_save());
        // Before Replace the file is still second; after it, the file is third.
        EXPECT_TRUE(file == second || file == third) << "step " << static_cast<int>(step);
        // Loading gives a whole version, never a mix.
        vexo::save::load_save_file();
        const Bytes loaded = buffer();
        EXPECT_TRUE(loaded == second || loaded == third) << "step " << static_cast<int>(step);
        // Loading replaced the buffer with the disk version, so third is changed again to be
        // pending for the next step.
        change(0, third);
    }
}

TEST_F(FailingSaveWrites, AnIncompleteTemporaryFileIsNeverInstalled) {
    // With no file and no backup, the first round checks that a failed write creates nothing.
    fs::remove(game_save());
    fs::remove(folder / "saves" / (std::string(game_id) + ".bin.bak"));
    for (bool had_file : {false, true}) {
        if (had_file) write_bytes(game_save(), second);
        const testkit::ChildResult result = testkit::run_in_child([] {
            // Writes past the first 1000 bytes of any file fail.
            signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
            // the process; 1000 bytes is less than the 32768 the save needs, so the temp file can
            // never be complete.
            const rlimit limit{1000, 1000};
            setrlimit(RLIMIT_FSIZE, &limit);
            _exit(vexo::save::write_save_file() ? 2 : 0);
        });
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exit_status, 0) << "the failed write was reported as done";
        // result.err holds the child's stderr.
        EXPECT_NE(result.err.find(write_failed_message), std::string::npos) << result.err;
        if (had_file) {
            // The earlier file survives untouched; with none before, none appears.
            EXPECT_EQ(read_bytes(game_save()), second);
        } else {
            EXPECT_FALSE(fs::exists(game_save()));
        }
    }
}

}  // namespace
