/*
 * Walks two kinds of command streams against a shared State. High-level display lists are read as
 * 8-byte commands whose top byte picks a handler from the command set that loadUCodeGBI detected
 * for the current microcode. Raw RDP streams run from a start address to an end pointer; a
 * multi-word command cut off at the end is held in the RDP state and finished at the start of the
 * next call. Handlers take the walk address and may move it or set it to endOfWalk to stop. setup
 * must come first, since every other method dereferences state_.
 */
#include "lumora/interpreter/interpreter.hpp"

#include <algorithm>
#include <cstring>

#include "lumora/interpreter/display_list.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {

namespace {

// Keeps bits 3 to 23, so an address is cut to 16 MiB and aligned to 8; for example 0x80123457
// becomes 0x123450.
constexpr std::uint32_t microcodeAddressMask = 0xFFFFF8;

// A command set of family None has no command that ends a list.
bool walkable(const GBI* gbi) { return gbi != nullptr && gbi->family != GBIFamily::None; }

// Pops until popReturnAddress reports nothing left.
void clearReturnStack(State& state) {
    while (state.popReturnAddress()) {
    }
}

}  // namespace

// Delegates to the database constructor with the built-in command sets.
Interpreter::Interpreter() : Interpreter(GBIDatabase::builtIn()) {}

// The database is moved into the manager, which owns the command sets that currentGBI_ points
// into.
Interpreter::Interpreter(GBIDatabase database)
    : extendedHandler(GBIManager::getExtendedHandler()), gbiManager_(std::move(database)) {}

// A null state leaves commandSource_ as an empty view; state_ must be set again before any walk or
// microcode load.
void Interpreter::setup(State* state) {
    state_ = state;
    commandSource_ = state != nullptr ? state->rdram() : RDRAMView();
}

// Unless this is a reset, pending work is flushed before the microcode changes. Detection is
// cached by masked address pair, so reloading the same microcode skips the lookup but still runs
// its load or reset function.
void Interpreter::loadUCodeGBI(std::uint32_t textAddress, std::uint32_t dataAddress, bool reset) {
    if (!reset) state_->flush();
    textAddress &= microcodeAddressMask;
    dataAddress &= microcodeAddressMask;
    // A failed detection is cached too: the same addresses return with currentGBI_ still null and
    // are not looked up again.
    if (!detected_ || textAddress != cachedTextAddress_ || dataAddress != cachedDataAddress_) {
        currentGBI_ = gbiManager_.getGBIForUcode(state_->rdram(), textAddress, dataAddress);
        if (currentGBI_ != nullptr) state_->rsp.setGBI(*currentGBI_);
        cachedTextAddress_ = textAddress;
        cachedDataAddress_ = dataAddress;
        detected_ = true;
    }
    if (currentGBI_ == nullptr) return;
    const GBIFunction function = reset ? currentGBI_->resetFunction : currentGBI_->loadFunction;
    if (function != nullptr) function(*state_);
}

// The address and counter are set before beginDisplayList, so it sees the new list.
void Interpreter::beginList(std::uint32_t address) {
    state_->currentDisplayListAddress = address;
    ++state_->displayListCounter;
    state_->beginDisplayList();
}

// The memory pointer is unused; commands are read through the state's RDRAM view.
void Interpreter::processDisplayLists(std::uint8_t*, std::uint32_t startAddress) {
    beginList(startAddress);
    // Without a command set that can end a list there is nothing to walk: detection has
    // reported the microcode already.
    if (!walkable(currentGBI_)) return;

    const GBI* gbi = currentGBI_;
    const RDRAMView& rdram = state_->rdram();
    std::uint32_t address = startAddress;
    // The budget is checked after the read, so an address outside RDRAM is reported as such even
    // on the last step.
    for (std::uint64_t budget = commandBudget;; --budget) {
        std::uint32_t w0 = 0;
        std::uint32_t w1 = 0;
        if (!rdram.readCommand(address, w0, w1)) {
            DisplayList::reportEnd(*state_, "the command address left RDRAM", address);
            break;
        }
        if (budget == 0) {
            DisplayList::reportEnd(*state_, "the task ran out of its command budget", address);
            break;
        }
        const auto command = static_cast<std::uint8_t>(w0 >> 24);
        // An extendedOpcode of zero turns extended dispatch off; opcodes with no handler are
        // skipped without a report.
        if (extendedOpcode != 0 && command == extendedOpcode) {
            extendedHandler(*state_, address);
        } else if (const GBIHandler handler = gbi->handlers[command]) {
            handler(*state_, address);
        }
        if (address == endOfWalk) break;
        // A handler may have called loadUCodeGBI, so the table is re-read before the next command.
        if (currentGBI_ != gbi) {
            // The list loaded another microcode.
            gbi = currentGBI_;
            if (!walkable(gbi)) {
                DisplayList::reportEnd(*state_, "the loaded microcode has no command set", address);
                break;
            }
        }
        // Advancing after the handler means a handler that sets address continues from the command
        // after its new value.
        address += 8;
    }
    // A walk ended early leaves no return address for the next task's lists.
    clearReturnStack(*state_);
}

// Copies up to the missing bytes from the range into the held buffer. If the range is still short
// it records progress and returns false; for example 8 held and 24 missing with 16 available
// leaves 24 held and 8 missing. Otherwise it runs the completed command and advances start past
// the bytes it took.
bool Interpreter::finishHeldCommand(std::uint32_t& start, std::uint32_t end) {
    PartialRawCommand& held = state_->rdp.partialCommand;
    const auto missing = static_cast<std::uint32_t>(held.missingBytes);
    const std::uint32_t available = end - start;
    const std::uint32_t taken = std::min(available, missing);
    state_->rdram().copyStoredBytes(start, held.bytes.data() + held.heldBytes, taken);
    start += taken;
    if (available < missing) {
        held.heldBytes += static_cast<std::int32_t>(taken);
        held.missingBytes -= static_cast<std::int32_t>(taken);
        return false;
    }
    // commandSource_ points at the held bytes while the command runs at address 0, then goes back
    // to RDRAM.
    commandSource_ = RDRAMView(held.bytes.data(), held.bytes.size());
    runRawCommand(gbiManager_.getRDPGBI(), 0);
    commandSource_ = state_->rdram();
    // Zero missing bytes is what tells processRDPLists that nothing is held.
    held.heldBytes = 0;
    held.missingBytes = 0;
    return true;
}

void Interpreter::runRawCommand(const GBI& rdpGBI, std::uint32_t address) {
    const auto command = static_cast<std::uint8_t>(readCommand(*state_, address).w0 >> 24);
    // A copy of the address: a raw command cannot move the raw walk.
    if (const GBIHandler handler = rdpGBI.handlers[command & 0x3F]) handler(*state_, address);
}

// The end is the byte offset of endPointer from memory, clamped to [0, RDRAM size]. A null
// endPointer begins the list but runs nothing.
void Interpreter::processRDPLists(std::uint8_t* memory, std::uint32_t startAddress, const std::uint32_t* endPointer) {
    beginList(startAddress);
    if (endPointer == nullptr) return;
    // A range past RDRAM is cut at its end.
    const std::ptrdiff_t endOffset = reinterpret_cast<const std::uint8_t*>(endPointer) - memory;
    const auto end = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(endOffset, 0, static_cast<std::int64_t>(state_->rdram().size())));
    std::uint32_t address = startAddress;
    // An empty or inverted range runs nothing; a held command is finished first, and if it is
    // still incomplete the call ends.
    if (address >= end || (state_->rdp.partialCommand.missingBytes > 0 && !finishHeldCommand(address, end))) {
        return;
    }

    const GBI& rdpGBI = gbiManager_.getRDPGBI();
    for (std::uint64_t budget = commandBudget; address < end; --budget) {
        if (budget == 0) {
            DisplayList::reportEnd(*state_, "the task ran out of its command budget", address);
            break;
        }
        // Raw command numbers use six bits.
        const auto command = static_cast<std::uint8_t>(readCommand(*state_, address).w0 >> 24 & 0x3F);
        std::uint32_t length = 1;
        if (extendedOpcode != 0 && extendedOpcode == command) {
            extendedHandler(*state_, address);
            if (address == endOfWalk) break;
        } else {
            length = state_->rdp.commandLength(command);
            const std::uint32_t bytes = 8 * length;
            // A command longer than what remains is stored for the next call; for example 0x0C
            // needs 12 words, 96 bytes, so with 40 present 40 are held and 56 missing.
            if (bytes > end - address) {
                PartialRawCommand& held = state_->rdp.partialCommand;
                const std::uint32_t present = end - address;
                state_->rdram().copyStoredBytes(address, held.bytes.data(), present);
                held.heldBytes = static_cast<std::int32_t>(present);
                held.missingBytes = static_cast<std::int32_t>(bytes - present);
                break;
            }
            runRawCommand(rdpGBI, address);
        }
        // The sum is widened so an address near 2^32 cannot wrap past end.
        if (std::uint64_t{address} + 8 * length >= end) break;
        address += 8 * length;
    }
}

}  // namespace Lumora
