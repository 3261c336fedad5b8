/*
 * Tests loadCompilerLibraries against a temporary program folder. Each case copies small test
 * libraries into the folder under chosen names, then checks through dlopen with RTLD_NOLOAD which
 * of them ended up loaded and what was written to stderr.
 */
#include "lumora/compiler_libraries.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace Lumora {
namespace {

namespace fs = std::filesystem;

bool isLoaded(const fs::path& path) {
    // With RTLD_NOLOAD, dlopen returns a handle only for a library already in the process and
    // never loads one. The dlclose drops the reference that the successful dlopen added.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// A program folder holding copies of the small test libraries under chosen names. Loaded
// libraries stay loaded, so each case has a folder of its own when the cases share a process.
class CompilerLibraryFolder : public testing::Test {
protected:
    void SetUp() override {
        const std::string caseName = testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id and case name keep folders apart across processes and cases. TearDown
        // removes the parent, so the bin level goes with it.
        folder_ = fs::temp_directory_path() /
                  ("lumora_compiler_libraries_" + std::to_string(getpid()) + "_" + caseName) / "bin";
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_.parent_path()); }

    fs::path place(const char* library, const char* name) {
        fs::copy_file(library, folder_ / name);
        return folder_ / name;
    }
    // This file is never created: the cases pass it as the program's path and place the libraries
    // in its folder.
    fs::path programPath() const { return folder_ / "program"; }

    fs::path folder_;
};

TEST_F(CompilerLibraryFolder, LoadsEveryLibraryFromTheProgramFolder) {
    const fs::path first = place(LUMORA_SMALL_LIBRARY_FIRST, "first.so");
    const fs::path second = place(LUMORA_SMALL_LIBRARY_SECOND, "second.so");
    const CompilerLibrary libraries[] = {{"first.so", true}, {"second.so", true}};
    EXPECT_TRUE(loadCompilerLibraries(programPath(), libraries));
    EXPECT_TRUE(isLoaded(first));
    EXPECT_TRUE(isLoaded(second));
}

TEST_F(CompilerLibraryFolder, AMissingRequiredLibraryStopsWithItsFullPath) {
    const fs::path first = place(LUMORA_SMALL_LIBRARY_FIRST, "first.so");
    const CompilerLibrary libraries[] = {{"first.so", true}, {"second.so", true}};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadCompilerLibraries(programPath(), libraries));
    const std::string message = testing::internal::GetCapturedStderr();
    const std::string expected = "dlopen with path " + (folder_ / "second.so").string() + " failed: ";
    // rfind at position 0 is a starts-with test, so the message must begin with the full path of
    // the missing library and be exactly one line.
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    // The library loaded before the failure stays loaded.
    EXPECT_TRUE(isLoaded(first));
}

TEST_F(CompilerLibraryFolder, AMissingFirstLibraryIsTheLastAttempt) {
    const fs::path second = place(LUMORA_SMALL_LIBRARY_SECOND, "second.so");
    const CompilerLibrary libraries[] = {{"first.so", true}, {"second.so", true}};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadCompilerLibraries(programPath(), libraries));
    testing::internal::GetCapturedStderr();
    // Loading stops at the first missing required library, so second.so is never tried even though
    // it is present.
    EXPECT_FALSE(isLoaded(second));
}

TEST_F(CompilerLibraryFolder, AMissingOptionalLibraryIsPassedOver) {
    const fs::path second = place(LUMORA_SMALL_LIBRARY_SECOND, "second.so");
    const CompilerLibrary libraries[] = {{"first.so", false}, {"second.so", true}};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(loadCompilerLibraries(programPath(), libraries));
    // A missing optional library prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(isLoaded(second));
}

// A bare file name would send the loader to the system's library path, where this one is found.
TEST(CompilerLibraries, AProgramPathWithoutAFolderLoadsNothing) {
    const CompilerLibrary libraries[] = {{"libm.so.6", true}};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadCompilerLibraries("program", libraries));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The program path program has no folder.\n");
}

TEST(CompilerLibraries, NothingToLoadBesideThisProgram) {
    // The library list is expected to be empty in this build, so loading has nothing to do and
    // succeeds.
    EXPECT_TRUE(compilerLibraries.empty());
    EXPECT_TRUE(loadDXCompilerLibraries());
}

}  // namespace
}  // namespace Lumora
