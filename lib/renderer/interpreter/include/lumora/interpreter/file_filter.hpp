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

}  // namespace Lumora
