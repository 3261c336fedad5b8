#pragma once
// Extension sets: which required names are missing and which optional ones are present.

#include <volk.h>

#include <set>
#include <string>
#include <vector>

namespace tessel {

struct ExtensionSearch {
    std::set<std::string> missingRequired;
    std::set<std::string> presentOptional;
};

ExtensionSearch searchExtensions(const std::vector<VkExtensionProperties>& available,
                                 const std::vector<std::string>& required, const std::vector<std::string>& optional);

// Prints one line per missing name, then "Unable to create <what>. Required extensions are missing."
void reportMissingExtensions(const std::set<std::string>& missing, const char* what);

}  // namespace tessel
