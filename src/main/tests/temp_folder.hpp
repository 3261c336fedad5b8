/*
 * Recreates an empty folder under the system temp directory at construction and deletes it at
 * destruction.
 */
#pragma once
// A fresh folder for one test case, removed afterwards.

#include <filesystem>
#include <string>

#include <unistd.h>

namespace port_test {

class TempFolder {
public:
    explicit TempFolder(const std::string& name = "folder") {
        // Two folders with the same name in one process share this path.
        path_ = std::filesystem::temp_directory_path() / ("varkon_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace port_test
