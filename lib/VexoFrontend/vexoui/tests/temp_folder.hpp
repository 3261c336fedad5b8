/*
 * Gives the test process a folder under the system temp directory named by its process id, emptied
 * before use and removed on destruction.
 */
#pragma once
// A fresh folder for one test, removed afterwards.

#include <filesystem>
#include <string>

#include <unistd.h>

namespace vexoui_test {

class TempFolder {
public:
    TempFolder() {
        path_ = std::filesystem::temp_directory_path() / ("vexoui_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code error;
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vexoui_test
