/*
 * Tests vexo's crash-safe file writes. open_temp_for_writing opens a ".temp" beside the target.
 * finalize_temp_file then, in order, syncs the temp, copies the current file to ".bak", replaces
 * the file and syncs the folder. A file the validator rejects is kept aside as ".damaged" or
 * ".damaged-N" and never becomes the backup. set_safe_write_hook installs a function called at
 * each SafeWriteStep: returning false makes that step fail, and raising SIGKILL inside a child
 * process simulates a crash there. After each failure or kill, the tests check that the
 * backup-aware readers still find the last good content; symlinked targets and link limits are
 * covered as well.
 */
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.hpp"
#include "testkit/child_process.hpp"
#include "vexo/safe_file.hpp"
#include "vexo/safe_file_steps.hpp"

namespace {

namespace fs = std::filesystem;
using vexo::SafeWriteStep;

// The readers of these tests refuse a missing file and one that starts with "torn".
bool reads_as_good(const fs::path& path) {
    // Serves as the validator for finalize_temp_file and for the backup reader: a missing file, or
    // one starting with "torn", counts as bad.
    const std::string content = read_file(path);
    return content != "<missing>" && content.rfind("torn", 0) != 0;
}

// Writes the content to the temp file and returns finalize_temp_file's report, which also reflects
// a failed write, as the badbit test shows.
bool save(const fs::path& path, std::string_view content) {
    std::ofstream stream = vexo::open_temp_for_writing(path, std::ios::binary);
    stream.write(content.data(), static_cast<std::streamsize>(content.size()));
    return vexo::finalize_temp_file(path, stream, reads_as_good);
}

// Takes the stream by value so the reader's result can be passed straight in; a stream that failed
// to open reads as "<missing>", the same marker reads_as_good rejects.
std::string read_stream(std::ifstream stream) {
    if (!stream) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

std::string read_with_backup(const fs::path& path) {
    return read_stream(vexo::open_for_reading_with_backup(path, std::ios::binary));
}

std::string read_good_with_backup(const fs::path& path) {
    return read_stream(vexo::open_for_reading_with_backup(path, std::ios::binary, reads_as_good));
}

// The step the two hooks below act on; each test sets it before saving.
SafeWriteStep target_step;

// Fails only the target step; every other step runs normally.
bool fail_at_target(SafeWriteStep step) { return step != target_step; }

// SIGKILL cannot be caught, so the process ends at that step with no cleanup, as in a crash; this
// hook is only installed inside run_in_child.
bool kill_at_target(SafeWriteStep step) {
    if (step == target_step) raise(SIGKILL);
    return true;
}

class SafeFile : public ::testing::Test {
protected:
    // The hook is process-wide, so it is cleared after every test.
    void TearDown() override { vexo::set_safe_write_hook(nullptr); }

    ScratchFolder folder;
    fs::path file = folder / "settings.json";
};

TEST_F(SafeFile, FirstSaveMakesNoBackupAndLaterSavesKeepThePreviousVersion) {
    ASSERT_TRUE(save(file, "one"));
    EXPECT_EQ(read_file(file), "one");
    // On the first save there is no earlier file to back up, and a successful save leaves no temp
    // behind.
    EXPECT_FALSE(fs::exists(folder / "settings.json.bak"));
    EXPECT_FALSE(fs::exists(folder / "settings.json.temp"));

    ASSERT_TRUE(save(file, "two"));
    ASSERT_TRUE(save(file, "three"));
    EXPECT_EQ(read_file(file), "three");
    // Each save moves the version it replaces into ".bak", so after "three" the backup holds
    // "two".
    EXPECT_EQ(read_file(folder / "settings.json.bak"), "two");
    EXPECT_FALSE(fs::exists(folder / "settings.json.temp"));
}

TEST_F(SafeFile, AFailedWriteReportsFailureAndKeepsTheOldFile) {
    ASSERT_TRUE(save(file, "good"));
    std::ofstream stream = vexo::open_temp_for_writing(file, std::ios::binary);
    stream << "half";
    // badbit marks the stream as failed, so finalize must stop before it touches the file or makes
    // a backup.
    stream.setstate(std::ios::badbit);
    EXPECT_FALSE(vexo::finalize_temp_file(file, stream, reads_as_good));
    EXPECT_EQ(read_file(file), "good");
    EXPECT_FALSE(fs::exists(folder / "settings.json.bak"));
}

TEST_F(SafeFile, AMissingFolderFailsWithoutCreatingIt) {
    const fs::path nested = folder / "absent" / "file.json";
    EXPECT_FALSE(save(nested, "x"));
    // The save must not create missing parent folders.
    EXPECT_FALSE(fs::exists(folder / "absent"));
}

TEST_F(SafeFile, AFailedBackupCopyLeavesFileAndTemp) {
    ASSERT_TRUE(save(file, "old"));
    // A folder under the backup's name makes the backup copy fail.
    fs::create_directory(folder / "settings.json.bak");
    EXPECT_FALSE(save(file, "new"));
    EXPECT_EQ(read_file(file), "old");
    // The temp with the new content is left in place; the old file is not replaced.
    EXPECT_EQ(read_file(folder / "settings.json.temp"), "new");
}

TEST_F(SafeFile, ReaderFallsBackToTheBackupOnlyWhenTheFileCannotBeOpened) {
    write_file(folder / "settings.json.bak", "backup");
    // The backup is used only while the main file cannot be opened; when neither exists, the
    // reader reports a failed stream.
    EXPECT_EQ(read_with_backup(file), "backup");
    write_file(file, "main");
    EXPECT_EQ(read_with_backup(file), "main");
    EXPECT_EQ(read_with_backup(folder / "nothing"), "<missing>");
}

class DamagedFile : public SafeFile {
protected:
    // The file is torn; only its ".bak" holds the last good content.
    void SetUp() override {
        write_file(file, "torn v2");
        write_file(folder / "settings.json.bak", "v1");
    }
};

TEST_F(DamagedFile, IsReadPastAndKeptAsideWhileTheGoodBackupStays) {
    // With the validator, the reader skips the torn file and returns the backup.
    EXPECT_EQ(read_good_with_backup(file), "v1");

    testing::internal::CaptureStderr();
    ASSERT_TRUE(save(file, "v3"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(file), "v3");
    // The torn content moves to ".damaged" and that name appears on stderr; the backup keeps v1
    // instead of becoming the torn file.
    EXPECT_EQ(read_file(folder / "settings.json.bak"), "v1");
    EXPECT_EQ(read_file(folder / "settings.json.damaged"), "torn v2");
    EXPECT_NE(err.find((folder / "settings.json.damaged").string()), std::string::npos) << err;

    // A later damaged file gets a name of its own.
    write_file(file, "torn v3");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(save(file, "v4"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(folder / "settings.json.damaged"), "torn v2");
    EXPECT_EQ(read_file(folder / "settings.json.damaged-2"), "torn v3");
    EXPECT_EQ(read_file(folder / "settings.json.bak"), "v1");
}

TEST_F(DamagedFile, AWriteCutShortAtAnyStepLeavesTheLastGoodContentReadable) {
    // State carries over between rounds: each kill leaves whatever that step left, and the next
    // round starts from there.
    for (const SafeWriteStep step :
         {SafeWriteStep::SyncTemp, SafeWriteStep::KeepDamagedAside, SafeWriteStep::Replace}) {
        target_step = step;
        const fs::path path = file;
        // The path is captured by value because the lambda runs in the child; the kill ends only
        // the child.
        const testkit::ChildResult killed = testkit::run_in_child([path] {
            vexo::set_safe_write_hook(kill_at_target);
            save(path, "v3");
        });
        ASSERT_FALSE(killed.exited) << static_cast<int>(step);
        EXPECT_EQ(read_good_with_backup(file), "v1") << static_cast<int>(step);
        EXPECT_EQ(read_file(folder / "settings.json.bak"), "v1") << static_cast<int>(step);
    }
}

TEST_F(DamagedFile, ThatCannotBeKeptAsideIsNotReplaced) {
    fs::create_directory(folder / "settings.json.damaged");
    // Folders now occupy ".damaged" and ".damaged-2" through ".damaged-100", so no aside name up
    // to 100 is free; the save is expected to refuse rather than replace the only copy of the torn
    // content.
    for (int n = 2; n <= 100; ++n) fs::create_directory(folder / ("settings.json.damaged-" + std::to_string(n)));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save(file, "v3"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be kept aside"), std::string::npos);
    EXPECT_EQ(read_file(file), "torn v2");
    EXPECT_EQ(read_file(folder / "settings.json.bak"), "v1");
}

TEST_F(DamagedFile, WithoutAGoodCopyTheReaderStillOpensTheFile) {
    // When both copies are torn, the validating reader still returns the main file if it opens,
    // and otherwise the backup.
    write_file(folder / "settings.json.bak", "torn v1");
    EXPECT_EQ(read_good_with_backup(file), "torn v2");
    fs::remove(file);
    EXPECT_EQ(read_good_with_backup(file), "torn v1");
}

// Without a good ".bak", the damaged file is what its readers fall back to: its name keeps
// it until the new file takes that name in one step.
class DamagedFileWithoutBackup : public SafeFile {
protected:
    void SetUp() override { restart(); }

    // Empties the folder, so each attempt starts with nothing but the torn file.
    void restart() {
        for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry.path());
        write_file(file, "torn v2");
    }

    std::vector<std::string> names_in_folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Which steps refuse and which one ends the writer, for one attempt.
std::uint32_t refused_damaged_steps = 0;
// -1 means that no step kills the writer.
int killing_damaged_step = -1;

// Sets one bit per step, bit n for a step whose value is n; being constexpr, it can fill the
// attempt table below.
constexpr std::uint32_t refusing(std::initializer_list<SafeWriteStep> steps) {
    std::uint32_t bits = 0;
    for (const SafeWriteStep step : steps) bits |= 1u << static_cast<std::uint32_t>(step);
    return bits;
}

bool refuse_or_kill_damaged_step(SafeWriteStep step) {
    // The kill is checked before the refusal, so a step that is both refused and chosen to kill
    // ends the process.
    if (killing_damaged_step == static_cast<int>(step)) raise(SIGKILL);
    return (refused_damaged_steps >> static_cast<std::uint32_t>(step) & 1u) == 0;
}

TEST_F(DamagedFileWithoutBackup, IsKeptAsideAndNeverBecomesTheBackup) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(save(file, "v3"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find((folder / "settings.json.damaged").string()),
              std::string::npos);
    EXPECT_EQ(read_file(file), "v3");
    EXPECT_EQ(read_file(folder / "settings.json.damaged"), "torn v2");
    // Exactly two names remain: no ".bak" and no leftover ".temp".
    EXPECT_EQ(names_in_folder(), (std::vector<std::string>{"settings.json", "settings.json.damaged"}));
}

TEST_F(DamagedFileWithoutBackup, ACopyKeepsItWhereNoSecondNameCanBeLinked) {
    // With the link refused, the damaged file is copied aside instead; the refused Replace then
    // makes the save fail.
    refused_damaged_steps = refusing({SafeWriteStep::KeepDamagedAside, SafeWriteStep::Replace});
    vexo::set_safe_write_hook(refuse_or_kill_damaged_step);
    testing::internal::CaptureStderr();
    ASSERT_FALSE(save(file, "v3"));
    EXPECT_EQ(read_file(folder / "settings.json.damaged"), "torn v2");
    // fs::equivalent is false, so ".damaged" is a separate copy, not a hard link to the file.
    EXPECT_FALSE(fs::equivalent(file, folder / "settings.json.damaged")) << "a copy, not a second link";

    // The second save, with only the link refused, finds the existing copy and reuses it.
    refused_damaged_steps = refusing({SafeWriteStep::KeepDamagedAside});
    ASSERT_TRUE(save(file, "v3"));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(folder / "settings.json.damaged-2")) << "the same copy is not made twice";
    EXPECT_EQ(read_file(file), "v3");
    EXPECT_EQ(read_file(folder / "settings.json.damaged"), "torn v2");
    EXPECT_FALSE(fs::exists(folder / "settings.json.bak"));
}

TEST_F(DamagedFileWithoutBackup, AFailedOrCutShortWriteLeavesItWhereItsReadersFindIt) {
    struct Attempt {
        const char* what;
        std::uint32_t refused;
        int killed_at;
    };
    const auto at = [](SafeWriteStep step) { return static_cast<int>(step); };
    const Attempt attempts[] = {
        {"sync refused", refusing({SafeWriteStep::SyncTemp}), -1},
        {"link and copy refused", refusing({SafeWriteStep::KeepDamagedAside, SafeWriteStep::CopyDamaged}), -1},
        {"replace refused", refusing({SafeWriteStep::Replace}), -1},
        {"replace refused after a copy", refusing({SafeWriteStep::KeepDamagedAside, SafeWriteStep::Replace}), -1},
        {"killed at the sync", 0, at(SafeWriteStep::SyncTemp)},
        {"killed at the link", 0, at(SafeWriteStep::KeepDamagedAside)},
        {"killed at the copy", refusing({SafeWriteStep::KeepDamagedAside}), at(SafeWriteStep::CopyDamaged)},
        {"killed at the replace", 0, at(SafeWriteStep::Replace)},
        {"killed at the replace after a copy", refusing({SafeWriteStep::KeepDamagedAside}), at(SafeWriteStep::Replace)},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.what);
        restart();
        refused_damaged_steps = attempt.refused;
        killing_damaged_step = attempt.killed_at;
        const fs::path path = file;
        const testkit::ChildResult child = testkit::run_in_child([path] {
            vexo::set_safe_write_hook(refuse_or_kill_damaged_step);
            // The child exits 0 when the save fails and 2 when it claims success; _Exit skips
            // gtest's and the statics' cleanup in the child.
            std::_Exit(save(path, "v3") ? 2 : 0);
        });
        // Only attempts with no kill step should exit normally.
        EXPECT_EQ(child.exited, attempt.killed_at < 0);
        if (child.exited) {
            EXPECT_EQ(child.exit_status, 0) << "the failed write was reported as done";
        }
        // The next start reads what the last run saw.
        EXPECT_EQ(read_file(file), "torn v2");
        EXPECT_EQ(read_good_with_backup(file), "torn v2");
        EXPECT_FALSE(fs::exists(folder / "settings.json.bak"));

        // The next write completes, and keeps the damaged file aside under one name only.
        refused_damaged_steps = attempt.refused & refusing({SafeWriteStep::KeepDamagedAside});
        killing_damaged_step = -1;
        vexo::set_safe_write_hook(refuse_or_kill_damaged_step);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(save(file, "v3"));
        testing::internal::GetCapturedStderr();
        // The hook is cleared before the checks below read the files.
        vexo::set_safe_write_hook(nullptr);
        EXPECT_EQ(read_file(file), "v3");
        EXPECT_EQ(read_file(folder / "settings.json.damaged"), "torn v2");
        EXPECT_FALSE(fs::exists(folder / "settings.json.damaged-2"));
    }
}

class LinkedFile : public SafeFile {
protected:
    // settings.json -> link_1 -> ... -> link_<count> -> real/settings.json, each link
    // relative to its own folder.
    void chain_links(int count) {
        fs::create_directory(folder / "real");
        fs::path next = "real/settings.json";
        // The chain is built from the far end: link_<count> points at real/settings.json, each
        // lower link points at the next one, and the file points at link_1. With count 2 this
        // gives settings.json → link_1 → link_2 → real/settings.json.
        for (int n = count; n >= 1; --n) {
            const fs::path link = folder / ("link_" + std::to_string(n));
            fs::create_symlink(next, link);
            next = link.filename();
        }
        fs::create_symlink(next, file);
    }

    fs::path real = folder / "real" / "settings.json";
};

TEST_F(LinkedFile, IsWrittenThroughItsLinksWhichStayLinks) {
    chain_links(39);  // 40 links with the file itself
    ASSERT_TRUE(save(file, "v1"));
    ASSERT_TRUE(save(file, "v2"));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(read_file(real), "v2");
    // The backup is made beside the real target, not beside the link.
    EXPECT_EQ(read_file(folder / "real" / "settings.json.bak"), "v1");
    EXPECT_FALSE(fs::exists(folder / "settings.json.bak"));
    EXPECT_EQ(read_with_backup(file), "v2");

    fs::remove(real);
    EXPECT_EQ(read_with_backup(file), "v1") << "the backup beside the target is found through the link";
}

TEST_F(LinkedFile, AnAbsoluteTargetIsFollowed) {
    fs::create_directory(folder / "real");
    fs::create_symlink(real, file);
    ASSERT_TRUE(save(file, "v1"));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(read_file(real), "v1");
    EXPECT_EQ(vexo::resolve_write_target(file).file, real);
}

TEST_F(LinkedFile, ALoopOrMoreThanFortyLinksIsReportedAndNothingIsWritten) {
    // A chain of 40 plus the file makes 41 links, one more than the 40 the previous test accepts;
    // loop_a and loop_b point at each other.
    chain_links(40);
    fs::create_symlink("loop_b", folder / "loop_a");
    fs::create_symlink("loop_a", folder / "loop_b");
    for (const fs::path& path : {file, folder / "loop_a"}) {
        EXPECT_FALSE(vexo::resolve_write_target(path).problem.empty()) << path;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(save(path, "v1")) << path;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Not writing " + path.string()), std::string::npos);
    }
    // No regular file exists anywhere, so neither a temp nor a target was created.
    std::vector<fs::path> regular_files;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        if (!entry.is_symlink() && !entry.is_directory()) regular_files.push_back(entry.path());
    }
    EXPECT_TRUE(regular_files.empty()) << regular_files.front();
    // The overload without a stream also refuses the over-long chain.
    EXPECT_FALSE(vexo::finalize_temp_file(file, reads_as_good));
}

struct StepCase {
    SafeWriteStep step;
    const char* file_after;    // content of the file after the failed attempt
    const char* backup_after;  // content of the ".bak" file
};

class SafeFileStep : public SafeFile, public ::testing::WithParamInterface<StepCase> {
protected:
    // "v1" is the backup of the current "v2"; the attempt writes "v3".
    void SetUp() override {
        ASSERT_TRUE(save(file, "v1"));
        ASSERT_TRUE(save(file, "v2"));
        target_step = GetParam().step;
    }
};

// The table implies the step order. A failure at SyncTemp or CopyBackup leaves v2 and v1. A failed
// Replace comes after the backup copy, so ".bak" already holds v2. By SyncFolder the file is
// already v3.
TEST_P(SafeFileStep, AFailureAtTheStepIsReportedAndLosesNothing) {
    vexo::set_safe_write_hook(fail_at_target);
    EXPECT_FALSE(save(file, "v3"));
    EXPECT_EQ(read_file(file), GetParam().file_after);
    EXPECT_EQ(read_file(folder / "settings.json.bak"), GetParam().backup_after);
}

TEST_P(SafeFileStep, AKillAtTheStepLeavesACompleteFile) {
    const fs::path path = file;
    const testkit::ChildResult killed = testkit::run_in_child([path] {
        vexo::set_safe_write_hook(kill_at_target);
        save(path, "v3");
    });
    EXPECT_FALSE(killed.exited);
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(read_file(file), GetParam().file_after);
    // The file exists, so the backup reader returns the same content as the file.
    EXPECT_EQ(read_with_backup(file), GetParam().file_after);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, SafeFileStep,
                         ::testing::Values(StepCase{SafeWriteStep::SyncTemp, "v2", "v1"},
                                           StepCase{SafeWriteStep::CopyBackup, "v2", "v1"},
                                           StepCase{SafeWriteStep::Replace, "v2", "v2"},
                                           StepCase{SafeWriteStep::SyncFolder, "v3", "v2"}));

// A version is a block of one repeated letter; a torn file would be short or mixed.
std::string version(int n) { return std::string(256 * 1024, static_cast<char>('a' + n % 26)); }

bool is_complete_version(const std::string& content) {
    // A version is complete only at the full 256 KiB and made of a single letter; a short or mixed
    // file fails this check.
    return content.size() == 256 * 1024 && content.find_first_not_of(content[0]) == std::string::npos;
}

TEST_F(SafeFile, AWriterKilledAtAnyMomentLeavesTheLastGoodContentReadable) {
    ASSERT_TRUE(save(file, version(0)));
    for (int round = 0; round < 24; ++round) {
        // The delay grows from 500 µs in round 0 to 500 + 1700 × 23 = 39,600 µs in round 23, so
        // the kills land at different points in the endless saves.
        const auto delay = std::chrono::microseconds(500 + 1700 * round);
        const fs::path path = file;
        const testkit::ChildResult child = testkit::run_in_child([path, delay] {
            // A detached thread kills the whole child after the delay while the main thread keeps
            // saving new versions.
            std::thread([delay] {
                std::this_thread::sleep_for(delay);
                raise(SIGKILL);
            }).detach();
            for (int n = 1;; ++n) save(path, version(n));
        });
        ASSERT_FALSE(child.exited);
        // Both the backup-aware reader and the file itself must hold one whole version.
        const std::string content = read_with_backup(file);
        ASSERT_TRUE(is_complete_version(content)) << "round " << round << ", size " << content.size();
        ASSERT_TRUE(is_complete_version(read_file(file))) << "round " << round;
    }
}

TEST_F(SafeFile, AWriteRefusedByTheSystemReportsFailure) {
    ASSERT_TRUE(save(file, "old"));
    const fs::path path = file;
    const testkit::ChildResult child = testkit::run_in_child([path] {
        // Files may not grow past 4 KiB: the buffered writes fail at flush or close.
        signal(SIGXFSZ, SIG_IGN);
        // Sets a 4 KiB soft and hard file-size limit; with SIGXFSZ ignored, an oversized write
        // fails instead of ending the child.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child exits with 3 only if the save claims success.
        if (save(path, std::string(64 * 1024, 'x'))) std::_Exit(3);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.exit_status, 0) << "a short write was reported as success";
    EXPECT_EQ(read_file(file), "old");
}

}  // namespace
