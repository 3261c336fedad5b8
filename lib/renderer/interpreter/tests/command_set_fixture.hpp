#pragma once
// A command set's table on the device-free State: commands are written into the sandbox and
// run through the table's handler for their byte, as the walk would run them.

#include <algorithm>
#include <vector>

#include "lumora/interpreter/gbi.hpp"
#include "state_fixture.hpp"
#include "testkit/console_records.hpp"
#include "testkit/gbi_commands.hpp"

namespace lumora_interpreter_testing {

class CommandSetFixture : public StateFixture {
protected:
    static constexpr std::uint32_t commandAddress = 0x100;
    static constexpr std::uint32_t vertexAddress = 0x1000;

    // Fills the table and binds the family's constants to the RSP.
    void install(void (*setup)(Lumora::GBI&)) {
        gbi = Lumora::GBI{};
        setup(gbi);
        state.rsp.setGBI(gbi);
    }
    // Runs the command at commandAddress (or `at`) and returns the command address the handler
    // leaves; a command without a handler leaves it alone.
    std::uint32_t run(const testkit::DisplayListCommand& command, std::uint32_t at = commandAddress) {
        testkit::write_command(sandbox.data(), at, command);
        std::uint32_t address = at;
        const Lumora::GBIHandler handler = gbi.handlers[command.w0 >> 24];
        if (handler != nullptr) handler(state, address);
        return address;
    }
    // Loads `count` vertices into slots 0 to count - 1; vertex i lies at (i, i², 1), so no
    // three are on a line.
    void loadVertices(std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            testkit::ConsoleVertex v;
            v.x = static_cast<std::int16_t>(i);
            v.y = static_cast<std::int16_t>(i * i);
            v.z = 1;
            v.s = static_cast<std::int16_t>(100 + i);
            testkit::write_vertex(sandbox.data(), vertexAddress + 16 * i, v);
        }
        state.rsp.setVertex(vertexAddress, count, 0);
        workload().drawData.faceIndices.clear();
    }
    // The slots of the triangles drawn since the vertices were loaded, three per triangle.
    std::vector<std::uint32_t> drawnSlots() {
        std::vector<std::uint32_t> slots;
        for (const std::uint32_t index : workload().drawData.faceIndices) {
            const auto& indices = state.rsp.vertexIndices;
            slots.push_back(static_cast<std::uint32_t>(std::find(indices.begin(), indices.end(), index) - indices.begin()));
        }
        return slots;
    }

    Lumora::GBI gbi;
};

}  // namespace lumora_interpreter_testing
