// The hook slot table and the hook runner.

#include "vexo/hooks.hpp"

#include <algorithm>
#include <cstdio>

#include "ostrel/errors.hpp"

namespace vexo::hooks {

namespace {

std::vector<HookSlot> slots;

// Per thread: the contexts saved by the running run_hook calls, innermost last, above an
// all-zero bottom entry. Storage is kept between calls.
std::vector<MipsContext>& saved_contexts() {
    thread_local std::vector<MipsContext> stack(1, MipsContext{});
    return stack;
}

// Pushes a copy of the context for the length of one run_hook; pops it also when a
// hook throws.
class SavedContext {
public:
    explicit SavedContext(const MipsContext& ctx) : stack_(saved_contexts()), index_(stack_.size()) {
        stack_.push_back(ctx);
    }
    ~SavedContext() { stack_.pop_back(); }
    SavedContext(const SavedContext&) = delete;
    SavedContext& operator=(const SavedContext&) = delete;

    // Indexed afresh each time: nested hooks may grow the stack and move it.
    const MipsContext& get() const { return stack_[index_]; }

private:
    std::vector<MipsContext>& stack_;
    std::size_t index_;
};

[[noreturn]] void slot_out_of_bounds(std::uint64_t slot) {
    std::printf("Hook slot %zu triggered, but only %zu hook slots have been registered!\n",
                static_cast<std::size_t>(slot), slots.size());
    ostrel::show_error("Encountered an error with loaded mods: hook slot out of bounds");
    ostrel::fatal_exit("libvexo/src/mod_hooks", 34, "run_hook", 1);
}

}  // namespace

void resize_hook_slots(std::uint64_t count) { slots.resize(count, HookSlot{{}, 0}); }

void set_hook_slot_flag(std::uint64_t slot, std::uint8_t flag) { slots[slot].order_flag = flag; }

void add_hook(std::uint64_t slot, std::uint64_t mod_index, HookFunction function) {
    slots[slot].hooks.push_back({mod_index, function});
}

void clear_hooks() {
    slots.clear();
    slots.shrink_to_fit();
}

std::uint64_t hook_slot_count() { return slots.size(); }

void sort_hooks_by_position(const ModPosition& position_of) {
    for (HookSlot& slot : slots) {
        const bool descending = slot.order_flag == 1;
        std::stable_sort(slot.hooks.begin(), slot.hooks.end(), [&](const HookEntry& a, const HookEntry& b) {
            const std::uint64_t pa = position_of(a.mod_index);
            const std::uint64_t pb = position_of(b.mod_index);
            return descending ? pa > pb : pa < pb;
        });
    }
}

const MipsContext& saved_hook_context() { return saved_contexts().back(); }

}  // namespace vexo::hooks

void run_hook(std::uint8_t* rdram, MipsContext* ctx, std::uint64_t slot) {
    using namespace vexo::hooks;
    if (slot >= slots.size()) slot_out_of_bounds(slot);
    const SavedContext saved(*ctx);
    for (const HookEntry& entry : slots[slot].hooks) {
        std::get<MipsFunction>(entry.function)(rdram, ctx);
        *ctx = saved.get();
    }
}
