#pragma once
// The steps of vexo::finalize_temp_file and vexo::keep_damaged_aside, and a hook that
// runs before each of them, so tests can make any step fail or end the process exactly
// there.

#include <cstdint>

namespace vexo {

enum class SafeWriteStep : std::uint32_t {
    SyncTemp,          // the temporary file's data reaches the disk
    CopyBackup,        // the existing, good file is copied to ".bak"
    Replace,           // the temporary file is renamed over the file
    SyncFolder,        // the folder's new entries reach the disk
    KeepDamagedAside,  // the existing, damaged file is linked to ".damaged" (failing: as
                       // where no hard links can be made, it is copied instead)
    CopyDamaged,       // the existing, damaged file is copied to ".damaged"
};

// Called before each step; returning false makes that step fail. Null (the default)
// runs every step.
using SafeWriteHook = bool (*)(SafeWriteStep step);
void set_safe_write_hook(SafeWriteHook hook);

}  // namespace vexo
