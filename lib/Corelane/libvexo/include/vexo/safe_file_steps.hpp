#pragma once
// The steps of vexo::finalize_temp_file, and a hook that runs before each of them, so
// tests can make any step fail or end the process exactly there.

#include <cstdint>

namespace vexo {

enum class SafeWriteStep : std::uint32_t {
    SyncTemp,    // the ".temp" file's data reaches the disk
    CopyBackup,  // the existing file is copied to ".bak"
    Replace,     // the ".temp" file is renamed over the file
    SyncFolder,  // the folder's new entry reaches the disk
};

// Called before each step; returning false makes that step fail. Null (the default)
// runs every step.
using SafeWriteHook = bool (*)(SafeWriteStep step);
void set_safe_write_hook(SafeWriteHook hook);

}  // namespace vexo
