#pragma once
// A generational slot table: values stored in place in pages of 4096 that never move, named by
// ids that stop resolving once their entry is removed. A freed slot is reused only while more
// than 64 freed ids wait, oldest first, so each slot's generation advances slowly; a slot whose
// generation is spent is retired for good, so every id handed out resolves.

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "vexoui/ids.hpp"

namespace vexoui {

template <typename T>
class SlotTable {
public:
    static constexpr std::size_t kReuseThreshold = 64;

    SlotTable() = default;
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;
    ~SlotTable() { clear(); }

    // Stores a value made from the arguments; the id, or kNone when every slot of all 256 pages is
    // in use or spent. Once the pages are full, freed slots are reused without waiting.
    template <typename... Args>
    std::uint32_t insert(Args&&... args) {
        std::uint32_t id;
        const bool pages_full = pages_.size() == id_bits::kMaxPages && last_page_used_ == id_bits::kSlotsPerPage;
        if (freed_.size() > kReuseThreshold || (pages_full && !freed_.empty())) {
            id = freed_.front();
            freed_.pop_front();
            entry(id_bits::index_of(id)).free = false;
        } else {
            if (pages_full) return id_bits::kNone;
            if (pages_.empty() || last_page_used_ == id_bits::kSlotsPerPage) {
                pages_.push_back(std::make_unique<Page>());
                last_page_used_ = 0;
            }
            const std::uint32_t index =
                static_cast<std::uint32_t>(pages_.size() - 1) * id_bits::kSlotsPerPage + last_page_used_++;
            entry(index) = Entry{1, false};
            high_water_ = std::max(high_water_, index);
            id = id_bits::make(index, 1);
        }
        value(id_bits::index_of(id)).emplace(std::forward<Args>(args)...);
        ++live_;
        return id;
    }

    // The stored value, or null when the id does not resolve.
    T* get(std::uint32_t id) {
        if (!resolves(id)) return nullptr;
        std::optional<T>& slot = value(id_bits::index_of(id));
        return slot ? &*slot : nullptr;
    }

    // The value at an index, whatever its generation; null past the slots handed out.
    T* slot_at_index(std::uint32_t index) {
        if (pages_.empty() || index > high_water_ || index / id_bits::kSlotsPerPage >= pages_.size()) return nullptr;
        std::optional<T>& slot = value(index);
        return slot ? &*slot : nullptr;
    }

    bool resolves(std::uint32_t id) const {
        const std::uint32_t index = id_bits::index_of(id);
        if (pages_.empty() || index > high_water_ || index / id_bits::kSlotsPerPage >= pages_.size()) return false;
        const std::uint32_t generation = id_bits::generation_of(id);
        return generation != 0 && entry(index).generation == generation;
    }

    // Takes the value out; nothing when the id does not resolve.
    std::optional<T> remove(std::uint32_t id) {
        if (!resolves(id)) return std::nullopt;
        const std::uint32_t index = id_bits::index_of(id);
        std::optional<T> taken = std::move(value(index));
        value(index).reset();
        Entry& slot = entry(index);
        if (!slot.free && slot.generation != 0) {
            --live_;
            slot.free = true;
            const std::uint32_t generation = id_bits::generation_of(id);
            if (generation == id_bits::kLastGeneration) {
                slot.generation = 0;  // spent: never handed out again
            } else {
                slot.generation = static_cast<std::uint16_t>(generation + 1);
                freed_.push_back(id_bits::make(index, generation + 1));
            }
        }
        return taken;
    }

    std::size_t live_count() const { return live_; }

    // Destroys the stored values in index order and starts again empty: the next id is the first.
    void clear() {
        for (std::uint32_t index = 0; index < pages_.size() * id_bits::kSlotsPerPage; ++index) value(index).reset();
        pages_.clear();
        last_page_used_ = 0;
        freed_.clear();
        live_ = 0;
        high_water_ = 0;
    }

    // Calls f(id, value) for every stored value, in index order.
    template <typename F>
    void for_each(F&& f) {
        if (pages_.empty()) return;
        for (std::uint32_t index = 0; index <= high_water_; ++index) {
            if (index / id_bits::kSlotsPerPage >= pages_.size()) break;
            const Entry& slot = entry(index);
            std::optional<T>& stored = value(index);
            if (slot.free || !stored) continue;
            f(id_bits::make(index, slot.generation), *stored);
        }
    }

private:
    struct Entry {
        std::uint16_t generation = 0;
        bool free = false;
    };
    struct Page {
        std::array<std::optional<T>, id_bits::kSlotsPerPage> values;
        std::array<Entry, id_bits::kSlotsPerPage> entries;
    };

    Entry& entry(std::uint32_t index) { return page(index).entries[index % id_bits::kSlotsPerPage]; }
    const Entry& entry(std::uint32_t index) const {
        return pages_[index / id_bits::kSlotsPerPage]->entries[index % id_bits::kSlotsPerPage];
    }
    std::optional<T>& value(std::uint32_t index) { return page(index).values[index % id_bits::kSlotsPerPage]; }
    Page& page(std::uint32_t index) { return *pages_[index / id_bits::kSlotsPerPage]; }

    std::vector<std::unique_ptr<Page>> pages_;
    std::uint32_t last_page_used_ = 0;
    std::deque<std::uint32_t> freed_;
    std::size_t live_ = 0;
    std::uint32_t high_water_ = 0;
};

}  // namespace vexoui
