// Mod events: running an event's callbacks on the trigger's register context, their order
// by the mod order, and an index past the events.
#include <gtest/gtest.h>

#include <vector>

#include "mod_context_fixture.hpp"
#include "testkit/child_process.hpp"
#include "vexo/mods/mod_events.hpp"

namespace {

using vexo::reg::a0;
using vexo::reg::v0;

// One record per callback call, holding a0, v0 and memory[0] as the callback found them on entry.
struct Seen {
    std::uint64_t a0;
    std::uint64_t v0;
    std::uint8_t shared;
};
std::vector<Seen> seen_by_callbacks;

// Each callback records what it found, then changes the registers and the shared byte.
void recording_callback(std::uint8_t* memory, MipsContext* ctx) {
    seen_by_callbacks.push_back({ctx->gpr[a0], ctx->gpr[v0], memory[0]});
    ctx->gpr[a0] = 0xBAD;
    ctx->gpr[v0] = 0xBAD;
    ctx->fpr[0] = 0xBAD;
    memory[0] += 1;
}

// Each mark appends one decimal digit to memory[1], which starts at 0, so the byte records the run
// order. Second then first gives 0*10+2 = 2, then 2*10+1 = 21; first then second would give 12.
void mark_first(std::uint8_t* memory, MipsContext*) { memory[1] = memory[1] * 10 + 1; }
void mark_second(std::uint8_t* memory, MipsContext*) { memory[1] = memory[1] * 10 + 2; }

class ModEvents : public ModContextTest {
protected:
    // The callback table and the records are globals, so every test empties both on teardown;
    // otherwise registrations would pile up across tests.
    ~ModEvents() override {
        vexo::mods::clear_event_callbacks();
        seen_by_callbacks.clear();
    }
};

TEST_F(ModEvents, EveryCallbackStartsFromTheTriggersRegistersAndSeesEarlierWrites) {
    vexo::mods::resize_event_callbacks(3);
    // Binds the same function three times to event 2 with mod index 0, while events 0 and 1 stay
    // empty.
    for (int i = 0; i < 3; ++i) vexo::mods::register_event_callback(2, 0, &recording_callback);
    MipsContext ctx{};
    ctx.gpr[a0] = 0x11;
    ctx.gpr[v0] = 0x22;
    const MipsContext before = ctx;
    std::uint8_t memory[2] = {};
    vexo_trigger_event(memory, &ctx, 2);
    ASSERT_EQ(seen_by_callbacks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen_by_callbacks[i].a0, 0x11u);
        EXPECT_EQ(seen_by_callbacks[i].v0, 0x22u);
        // shared is memory[0] at entry, and it reads 0, 1, 2 because each earlier callback added
        // one.
        EXPECT_EQ(seen_by_callbacks[i].shared, i) << "memory writes of earlier callbacks stay";
    }
    EXPECT_EQ(std::memcmp(&ctx, &before, sizeof(MipsContext)), 0) << "the trigger's registers come back whole";
    EXPECT_EQ(memory[0], 3);
    vexo_trigger_event(memory, &ctx, 0);
    EXPECT_EQ(seen_by_callbacks.size(), 3u) << "an event without callbacks does nothing";
}

TEST_F(ModEvents, CallbacksRunInTheModOrderWhateverTheOrderOfBinding) {
    add_folder_mod("first", "first");
    add_folder_mod("second", "second");
    scan();
    // get_mod_id(0) names whichever mod the scan put first, so first_index is the scan position of
    // "first" whatever the folder order.
    const std::size_t first_index = context.get_mod_id(0) == "first" ? 0 : 1;
    // After this, "second" stands at position 0, so sort_event_callbacks must put mark_second
    // ahead of mark_first for memory[1] to read 21.
    context.set_mod_index("", "second", 0);
    vexo::mods::resize_event_callbacks(1);
    vexo::mods::register_event_callback(0, first_index, &mark_first);
    vexo::mods::register_event_callback(0, 1 - first_index, &mark_second);
    vexo::mods::sort_event_callbacks(context);
    MipsContext ctx{};
    std::uint8_t memory[2] = {};
    vexo_trigger_event(memory, &ctx, 0);
    EXPECT_EQ(memory[1], 21) << "the mod placed first runs first";
}

// With 7 events the valid indices are 0 to 6. Index 7 is the first one past the end, and it makes
// the process exit with status 1 after printing to both stdout and stderr.
TEST(ModEventsFatal, AnIndexPastTheEventsEndsTheProgram) {
    const testkit::ChildResult result = testkit::run_in_child([] {
        vexo::mods::resize_event_callbacks(7);
        MipsContext ctx{};
        vexo_trigger_event(nullptr, &ctx, 7);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.out.find("Event 7 triggered, but only 7 events have been registered!\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("Encountered an error with loaded mods: event index out of bounds"), std::string::npos)
        << result.err;
}

}  // namespace
