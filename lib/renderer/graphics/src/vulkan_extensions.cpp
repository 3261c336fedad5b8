/*
 * searchExtensions starts with every required name marked missing and removes each one found in
 * the available list, while collecting available names that also appear in the optional list. Sets
 * collapse duplicate names. reportMissingExtensions writes the missing names to stderr.
 */
#include "vulkan_extensions.hpp"

#include <algorithm>
#include <cstdio>

namespace tessel {

ExtensionSearch searchExtensions(const std::vector<VkExtensionProperties>& available,
                                 const std::vector<std::string>& required, const std::vector<std::string>& optional) {
    ExtensionSearch search;
    search.missingRequired.insert(required.begin(), required.end());
    for (const VkExtensionProperties& extension : available) {
        const std::string name = extension.extensionName;
        search.missingRequired.erase(name);
        if (std::find(optional.begin(), optional.end(), name) != optional.end()) search.presentOptional.insert(name);
    }
    return search;
}

void reportMissingExtensions(const std::set<std::string>& missing, const char* what) {
    for (const std::string& name : missing) std::fprintf(stderr, "Missing required extension: %s.\n", name.c_str());
    std::fprintf(stderr, "Unable to create %s. Required extensions are missing.\n", what);
}

}  // namespace tessel
