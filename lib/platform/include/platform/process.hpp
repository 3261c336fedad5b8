#pragma once
// Ending the process.

namespace platform {

// Flushes stdout and stderr (C and C++ streams) and ends the process at once with
// `status`: no static destructors run and no thread is joined.
[[noreturn]] void exit_now(int status);

}  // namespace platform
