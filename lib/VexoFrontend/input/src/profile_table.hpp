#pragma once
// The storage behind the profile table: profiles at fixed addresses, published by count, with
// each binding one atomic word so that a reader never sees half of a change.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexoinput/default_mappings.hpp"

namespace vexoinput::detail {

inline constexpr std::size_t bindings_per_input = 2;

struct StoredProfile {
    std::string key;
    std::string name;
    DeviceKind kind = DeviceKind::Controller;
    bool custom = false;
    std::array<std::atomic<std::uint64_t>, game_input_count * bindings_per_input> bindings{};
};

std::uint64_t pack_binding(InputBinding binding);
InputBinding unpack_binding(std::uint64_t word);

class ProfileTable {
    static constexpr std::size_t chunk_size = 64;
    static constexpr std::size_t max_chunks = 1024;

public:
    static constexpr std::int32_t capacity = static_cast<std::int32_t>(chunk_size * max_chunks);

    // The profile of the key, added when it is new. Throws std::length_error for a new key
    // when the table holds `capacity` profiles.
    std::int32_t add(const std::string& key, const std::string& name, DeviceKind kind, bool custom);
    // As add, but -1 where add throws.
    std::int32_t try_add(const std::string& key, const std::string& name, DeviceKind kind, bool custom);
    std::int32_t find(const std::string& key) const;
    std::vector<std::int32_t> custom_profiles(DeviceKind kind) const;
    std::int32_t size() const { return count.load(std::memory_order_acquire); }
    // Throws std::out_of_range for an index that names no profile.
    StoredProfile& at(std::int32_t index);

private:
    using Chunk = std::array<StoredProfile, chunk_size>;

    mutable std::mutex writer_mutex;  // between threads that add profiles
    std::atomic<std::int32_t> count{0};
    std::array<std::unique_ptr<Chunk>, max_chunks> chunks;
    std::unordered_map<std::string, std::int32_t> index_by_key;
    std::vector<std::int32_t> custom_keyboard;
    std::vector<std::int32_t> custom_controller;
};

ProfileTable& profile_table();

}  // namespace vexoinput::detail
