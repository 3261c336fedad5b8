/*
 * Lets tests replace game functions with C++ callables. A file-wide pool of fake_slots slots pairs
 * each stored Fake with a trampoline whose address is fixed at compile time. replace writes a
 * redirect from the game function to a slot's trampoline, and replace_at registers a trampoline at
 * an address that has no function. restore undoes a set's installs in reverse order and frees
 * their slots. All FakeSet objects share the pool.
 */
#include "testkit/fakes.hpp"

#include <array>
#include <utility>

#include <gtest/gtest.h>

#include "vexo/game_function.hpp"
#include "vexo/overlays.hpp"

namespace testkit {

namespace {

std::array<Fake, fake_slots> slot_fakes;
std::array<bool, fake_slots> slot_in_use{};

// Trampolines may themselves be entered in the function map and faked again, so they
// are built like game functions.
template <std::size_t slot>
VEXO_GAME_FUNCTION_ATTRIBUTES void trampoline(std::uint8_t* rdram, MipsContext* ctx) {
    // A freed slot holds no callable, so a call that still reaches its trampoline is reported
    // instead of calling an empty function.
    if (!slot_fakes[slot]) {
        ADD_FAILURE() << "a fake was called after it was removed";
        return;
    }
    slot_fakes[slot](rdram, ctx);
}

// Each slot index instantiates its own trampoline, so each slot has a distinct function address to
// redirect to.
template <std::size_t... slots>
constexpr std::array<MipsFunction, sizeof...(slots)> make_trampolines(std::index_sequence<slots...>) {
    return {&trampoline<slots>...};
}

constexpr auto trampolines = make_trampolines(std::make_index_sequence<fake_slots>{});

// A free slot holding `fake`, or fake_slots when every slot is taken.
std::size_t take_slot(Fake fake) {
    // Slots are searched from the lowest index, and the first free one is taken.
    for (std::size_t slot = 0; slot < fake_slots; ++slot) {
        if (!slot_in_use[slot]) {
            slot_in_use[slot] = true;
            slot_fakes[slot] = std::move(fake);
            return slot;
        }
    }
    return fake_slots;
}

void free_slot(std::size_t slot) {
    slot_fakes[slot] = nullptr;
    slot_in_use[slot] = false;
}

}  // namespace

FakeSet::~FakeSet() { restore(); }

void FakeSet::replace(MipsFunction function, Fake fake) {
    if (function == nullptr) {
        ADD_FAILURE() << "cannot fake a null function";
        return;
    }
    const std::size_t slot = take_slot(std::move(fake));
    if (slot == fake_slots) {
        ADD_FAILURE() << "more than " << fake_slots << " fakes at once";
        return;
    }
    vexo::SavedEntry saved = vexo::redirect_function(reinterpret_cast<void*>(function),
                                                     reinterpret_cast<const void*>(trampolines[slot]));
    // A null saved entry means the redirect was not written. The slot is released so it is not
    // lost.
    if (saved.function == nullptr) {
        free_slot(slot);
        ADD_FAILURE() << "could not write the redirect over a function entry";
        return;
    }
    installed_.push_back({slot, saved});
}

void FakeSet::replace_at(std::uint32_t addr, Fake fake) {
    // An address that already has a function is faked by redirecting that function. Otherwise the
    // trampoline itself is registered at the address.
    if (MipsFunction existing = vexo::overlays::find_function(addr)) {
        replace(existing, std::move(fake));
        return;
    }
    const std::size_t slot = take_slot(std::move(fake));
    if (slot == fake_slots) {
        ADD_FAILURE() << "more than " << fake_slots << " fakes at once";
        return;
    }
    vexo::overlays::register_function(addr, trampolines[slot]);
    // The saved entry is empty, so restore only frees this slot and leaves the registration as it
    // is.
    installed_.push_back({slot, {}});
}

void FakeSet::restore() {
    while (!installed_.empty()) {
        const Installed& last = installed_.back();
        // Entries are undone last-in first-out. If one function is faked twice, the second saved
        // entry holds the first redirect, so the original entry is written back last.
        if (last.saved.function != nullptr && !vexo::restore_function(last.saved)) {
            ADD_FAILURE() << "could not restore a faked function's entry";
        }
        free_slot(last.slot);
        installed_.pop_back();
    }
}

}  // namespace testkit
