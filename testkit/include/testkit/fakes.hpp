#pragma once
// Replacing game functions with test fakes for the duration of one test.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "vexo/function_patch.hpp"
#include "vexo/mips_context.hpp"

namespace testkit {

using Fake = std::function<void(std::uint8_t* rdram, MipsContext* ctx)>;

// How many fakes can be installed at once.
inline constexpr std::size_t fake_slots = 64;

class FakeSet {
public:
    FakeSet() = default;
    FakeSet(const FakeSet&) = delete;
    FakeSet& operator=(const FakeSet&) = delete;
    ~FakeSet();

    // Redirects the native function (the mod system's 12-byte redirect) to a trampoline
    // that calls `fake`: direct calls and the function lookup both reach the fake.
    void replace(MipsFunction function, Fake fake);

    // The function registered at the game address is redirected as above; when there is
    // none, the trampoline itself is registered there. Such a registration stays in the
    // function map until the map is rebuilt (the next test's set-up); its trampoline then
    // reports a test failure if it is still called.
    void replace_at(std::uint32_t addr, Fake fake);

    // Puts every redirected entry back byte for byte (latest first) and frees the slots.
    void restore();

private:
    struct Installed {
        std::size_t slot;
        vexo::SavedEntry saved;  // empty for a registered trampoline
    };
    std::vector<Installed> installed_;
};

}  // namespace testkit
