/*
 * Stores input profiles in fixed-size chunks that are allocated on first use and never moved, so a
 * profile keeps its address once added. The writer mutex serializes adds, key lookups and the
 * custom lists, while count is stored with release ordering so at() can check an index with an
 * acquire load and read a profile without the lock. Each binding is packed into one 64-bit word,
 * with the input type in the high half and the id in the low half.
 */
#include "profile_table.hpp"

#include <stdexcept>

namespace vexoinput::detail {

// The id passes through uint32 so that a negative id such as -1 fills only the low 32 bits and
// leaves the type half untouched; a type of value 2 with id 5 packs to 0x0000000200000005.
std::uint64_t pack_binding(InputBinding binding) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(binding.input_type)) << 32 |
           static_cast<std::uint32_t>(binding.input_id);
}

InputBinding unpack_binding(std::uint64_t word) {
    // The low half is read back as a signed int, so 0xFFFFFFFF returns as -1, which reverses
    // pack_binding.
    return {static_cast<InputType>(static_cast<std::uint32_t>(word >> 32)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(word))};
}

std::int32_t ProfileTable::add(const std::string& key, const std::string& name, DeviceKind kind, bool custom) {
    const std::int32_t index = try_add(key, name, kind, custom);
    if (index < 0) throw std::length_error("too many input profiles");
    return index;
}

std::int32_t ProfileTable::try_add(const std::string& key, const std::string& name, DeviceKind kind, bool custom) {
    std::lock_guard lock(writer_mutex);
    // A key that is already present returns its first index, and the new name, kind and custom
    // flag are ignored, so adding the same key twice is harmless.
    if (const auto found = index_by_key.find(key); found != index_by_key.end()) return found->second;
    // A relaxed load is enough here because count is only stored by writers that hold this mutex.
    const std::int32_t index = count.load(std::memory_order_relaxed);
    if (index >= capacity) return -1;
    const auto slot = static_cast<std::size_t>(index);
    // With 64 profiles per chunk, index 130 lands in chunk 2 at position 2.
    std::unique_ptr<Chunk>& chunk = chunks[slot / chunk_size];
    if (!chunk) chunk = std::make_unique<Chunk>();
    StoredProfile& profile = (*chunk)[slot % chunk_size];
    profile.key = key;
    profile.name = name;
    profile.kind = kind;
    profile.custom = custom;
    index_by_key.emplace(key, index);
    if (custom && kind == DeviceKind::Keyboard) custom_keyboard.push_back(index);
    if (custom && kind == DeviceKind::Controller) custom_controller.push_back(index);
    // Count is published last, so a reader that acquires it sees every field and chunk pointer
    // written above.
    count.store(index + 1, std::memory_order_release);
    return index;
}

std::int32_t ProfileTable::find(const std::string& key) const {
    std::lock_guard lock(writer_mutex);
    const auto found = index_by_key.find(key);
    return found != index_by_key.end() ? found->second : -1;
}

std::vector<std::int32_t> ProfileTable::custom_profiles(DeviceKind kind) const {
    std::lock_guard lock(writer_mutex);
    // Returns a copy made under the lock, so the caller can iterate while other threads add
    // profiles; any other kind gets an empty list.
    if (kind == DeviceKind::Keyboard) return custom_keyboard;
    if (kind == DeviceKind::Controller) return custom_controller;
    return {};
}

StoredProfile& ProfileTable::at(std::int32_t index) {
    // There is no lock here, because any index below the acquired count already has its chunk
    // allocated and its fields written.
    if (index < 0 || index >= count.load(std::memory_order_acquire)) {
        throw std::out_of_range("input profile " + std::to_string(index) + " does not exist");
    }
    const auto slot = static_cast<std::size_t>(index);
    return (*chunks[slot / chunk_size])[slot % chunk_size];
}

ProfileTable& profile_table() {
    // The function-local static is built on the first call and is shared by every caller
    // afterwards.
    static ProfileTable table;
    return table;
}

}  // namespace vexoinput::detail
