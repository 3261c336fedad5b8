#pragma once
// Where a graphics task enters the renderer: the command set is chosen from the task's
// microcode, then the display list is walked command by command through the set's handlers.
// Raw RDP lists arrive as byte ranges whose last command may be finished by the next range.
//
// Display lists are outside input. Each walk runs at most `commandBudget` commands, and ends
// (with a developer message) when its command address leaves RDRAM.

#include <cstdint>

#include "lumora/interpreter/gbi.hpp"
#include "lumora/interpreter/gbi_manager.hpp"
#include "lumora/interpreter/rdram_view.hpp"

namespace Lumora {

class State;

class Interpreter {
public:
    // Far above the commands of any real frame.
    static constexpr std::uint64_t defaultCommandBudget = std::uint64_t{1} << 24;

    Interpreter();
    explicit Interpreter(GBIDatabase database);

    void setup(State* state);
    State* state() const { return state_; }

    // Selects the command set of the microcode at these RDRAM addresses (masked to 24 bits
    // and 8 bytes); detection runs only when the pair differs from the last one. Then runs the
    // set's reset function (reset) or load function.
    void loadUCodeGBI(std::uint32_t textAddress, std::uint32_t dataAddress, bool reset);
    // Walks the display list at startAddress.
    void processDisplayLists(std::uint8_t* memory, std::uint32_t startAddress);
    // Runs the raw RDP commands in [startAddress, end); no end runs nothing.
    void processRDPLists(std::uint8_t* memory, std::uint32_t startAddress, const std::uint32_t* endPointer);

    const GBI* currentGBI() const { return currentGBI_; }
    GBIManager& gbiManager() { return gbiManager_; }
    // The memory command words are read from: RDRAM, or a cut raw command's held bytes.
    const RDRAMView& commandSource() const { return commandSource_; }

    // The command byte that carries the extended commands; 0 while they are off.
    std::uint8_t extendedOpcode = 0;
    GBIHandler extendedHandler = nullptr;
    // Set by the host when it wants each top-level full sync to end the list it closes; the
    // full-sync command only tests whether it is set.
    void (*fullSyncCallback)() = nullptr;
    // Commands one walk or one raw range may run.
    std::uint64_t commandBudget = defaultCommandBudget;

private:
    void beginList(std::uint32_t address);
    // Runs the raw command held from the last range once the rest has arrived; false while
    // bytes are still missing.
    bool finishHeldCommand(std::uint32_t& start, std::uint32_t end);
    void runRawCommand(const GBI& rdpGBI, std::uint32_t address);

    State* state_ = nullptr;
    GBIManager gbiManager_;
    GBI* currentGBI_ = nullptr;
    std::uint32_t cachedTextAddress_ = 0;
    std::uint32_t cachedDataAddress_ = 0;
    bool detected_ = false;
    RDRAMView commandSource_;
};

}  // namespace Lumora
