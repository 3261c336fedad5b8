#pragma once
// One entry of a file dialog's filter list.

#include <string>
#include <utility>

namespace Lumora {

struct FileFilter {
    FileFilter(std::string description, std::string pattern)
        : description(std::move(description)), pattern(std::move(pattern)) {}

    std::string description;  // UTF-8, shown to the user
    std::string pattern;      // comma-separated extensions without dots, e.g. "dds,png"
};

// A filter item of the native file dialog. The dialog takes UTF-8 here, so both strings are
// kept as given.
inline FileFilter fileDialogFilter(std::string name, std::string pattern) {
    return FileFilter(std::move(name), std::move(pattern));
}

}  // namespace Lumora
