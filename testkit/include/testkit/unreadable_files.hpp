#pragma once
// Regular files of a nonzero size that no process can read, root included, so a test of how
// an unreadable file is refused holds whoever runs it. They are kernel attributes; each is
// empty when the system has none that behaves so.

#include <filesystem>

namespace testkit {

// Opening it for reading fails.
std::filesystem::path file_that_cannot_be_opened();

// It opens, but reading its first bytes fails.
std::filesystem::path file_whose_read_fails();

}  // namespace testkit
