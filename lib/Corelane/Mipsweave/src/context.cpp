/*
 * Keeps the registries a mod's symbols fill in: dependencies, their imports and events, callbacks
 * and exported events. Each registry is an append-only vector, and name-to-index maps give each
 * name its position in it. Maps that are kept per dependency are indexed by dependency position,
 * so add_dependency must come before add_import or add_dependency_event for that index.
 * resolve_call_target picks the function a call lands on, and hash_mod_code fingerprints the code
 * image and symbols together.
 */
#include "mipsweave/context.hpp"

namespace Mipsweave {

// A duplicate name returns false and changes nothing. Otherwise the two per-dependency maps are
// grown so that index dependencies.size() - 1 is valid.
bool Context::add_dependency(const std::string& name) {
    if (dependency_index_by_name.contains(name)) return false;
    dependency_index_by_name.emplace(name, dependencies.size());
    dependencies.push_back(name);
    dependency_event_index_by_name.resize(dependencies.size());
    import_index_by_name.resize(dependencies.size());
    return true;
}

void Context::add_import(const std::string& name, std::size_t dependency_index) {
    // .at throws std::out_of_range for a dependency index that was never added. A repeated name
    // repoints the map to the new entry, and another Import is still appended.
    import_index_by_name.at(dependency_index)[name] = imports.size();
    Import import;
    import.name = name;
    import.section_index = section_index_import;
    import.dependency_index = dependency_index;
    imports.push_back(std::move(import));
}

// Returns false only for an unknown dependency. A name already registered under that dependency
// returns its existing index instead of adding a duplicate.
bool Context::add_dependency_event(const std::string& name, std::size_t dependency_index, std::size_t& out_index) {
    if (dependency_index >= dependencies.size()) return false;
    auto& by_name = dependency_event_index_by_name[dependency_index];
    if (const auto found = by_name.find(name); found != by_name.end()) {
        out_index = found->second;
        return true;
    }
    out_index = dependency_events.size();
    dependency_events.push_back({dependency_index, name});
    by_name.emplace(name, out_index);
    return true;
}

bool Context::add_callback(std::size_t dependency_event_index, std::size_t function_index) {
    callbacks.push_back({function_index, dependency_event_index});
    return true;
}

void Context::add_event(const std::string& name) {
    Event event;
    event.name = name;
    event.section_index = section_index_event;
    events.push_back(std::move(event));
}

CallTargetResult Context::resolve_call_target(std::uint16_t section, std::uint32_t target,
                                              std::size_t& out_function) const {
    // With lookup_all_calls set, every call is reported as ambiguous without any search.
    if (lookup_all_calls) return CallTargetResult::Ambiguous;
    bool in_section = false;
    if (section < sections.size()) {
        const Section& s = sections[section];
        in_section = s.vram <= target && std::uint64_t{target} < std::uint64_t{s.vram} + s.size;
    }
    // Reused across calls on the same thread, so each lookup clears it instead of allocating a new
    // vector.
    thread_local std::vector<std::size_t> candidates;
    candidates.clear();
    if (const auto listed = function_indices_by_vram.find(target); listed != function_indices_by_vram.end()) {
        for (const std::size_t f : listed->second) {
            const Function& function = functions[f];
            // Functions with no words are skipped unless the top byte of their vram is 0x8F.
            if (function.words.empty() && (function.vram >> 24) != 0x8F) continue;
            // A function at the target in the caller's own section is taken at once. Otherwise
            // only functions in non-relocatable sections are candidates.
            if (function.section_index == section) {
                out_function = f;
                return CallTargetResult::Found;
            }
            if (function.section_index < sections.size() && !sections[function.section_index].relocatable) {
                candidates.push_back(f);
            }
        }
    }
    // A target inside the caller's section with no function starting there is reported as a static
    // function before any candidate is considered.
    if (in_section) return CallTargetResult::StaticFunction;
    if (candidates.empty()) return CallTargetResult::NotFound;
    if (candidates.size() > 1) return CallTargetResult::Ambiguous;
    out_function = candidates.front();
    return CallTargetResult::Found;
}

std::uint64_t hash_mod_code(std::span<const std::uint8_t> code_image, std::span<const std::uint8_t> symbols) {
    // 64-bit FNV-1a using its standard offset basis and prime, run over the image and then the
    // symbols. That is the same as hashing the two byte runs joined together.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto mix = [&hash](std::span<const std::uint8_t> bytes) {
        for (const std::uint8_t byte : bytes) {
            hash ^= byte;
            hash *= 0x100000001b3ull;
        }
    };
    mix(code_image);
    mix(symbols);
    return hash;
}

}  // namespace Mipsweave
