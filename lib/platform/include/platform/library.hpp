#pragma once
// Dynamic libraries.

#include <filesystem>
#include <string>

namespace platform {

// File suffix of a dynamic library on this host.
inline constexpr const char* library_suffix = ".so";

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library at `path`. On failure returns false and error() says why.
    bool open(const std::filesystem::path& path);
    void close();
    bool is_open() const { return handle_ != nullptr; }

    // Address of an exported symbol, or null.
    void* symbol(const char* name) const;
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace platform
