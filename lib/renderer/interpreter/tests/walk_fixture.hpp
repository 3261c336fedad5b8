#pragma once
// An interpreter over the State's sandbox: synthetic microcode segments with database rows
// made from their digests, command words written into RDRAM, and handlers that record what
// ran.

#include <memory>
#include <vector>

#include <xxhash.h>

#include "lumora/app/user_configuration.hpp"
#include "lumora/interpreter/display_list.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "state_fixture.hpp"

namespace lumora_interpreter_testing {

class WalkFixture : public StateFixture {
protected:
    static constexpr std::uint32_t textAddress = 0x10000;
    static constexpr std::uint32_t dataAddress = 0x20000;
    static constexpr std::uint32_t segmentBytes = 0x1000;

    void SetUp() override {
        StateFixture::SetUp();
        userConfig.developerMode = true;
        ran().clear();
    }

    // Fills the microcode segments at these addresses with bytes of the seed.
    void writeMicrocode(std::uint32_t text, std::uint32_t data, std::uint32_t seed) {
        for (std::uint32_t i = 0; i < segmentBytes; i += 4) {
            state.rdram().writeU32(text + i, seed * 0x9E3779B9u + i);
            state.rdram().writeU32(data + i, seed * 0x85EBCA6Bu + i * 3);
        }
    }
    // A database row of the first `size` bytes at address as they lie now.
    Lumora::GBISegmentEntry row(std::uint32_t address, std::uint32_t size,
                                std::vector<const Lumora::GBIDescriptor*> descriptors) {
        return {size, XXH3_64bits(sandbox.data() + address, size), std::move(descriptors)};
    }
    // An interpreter bound to the State, knowing the microcode at the fixture's addresses as
    // `descriptor`.
    Lumora::Interpreter& makeInterpreter(const Lumora::GBIDescriptor* descriptor) {
        writeMicrocode(textAddress, dataAddress, 1);
        Lumora::GBIDatabase database;
        database.text = {row(textAddress, 0x100, {descriptor})};
        database.data = {row(dataAddress, 0x100, {descriptor})};
        return makeInterpreter(std::move(database));
    }
    Lumora::Interpreter& makeInterpreter(Lumora::GBIDatabase database) {
        interpreter = std::make_unique<Lumora::Interpreter>(std::move(database));
        Lumora::StateSetup setup = state.ext();
        setup.interpreter = interpreter.get();
        setup.userConfig = &userConfig;
        state.setup(setup);
        interpreter->setup(&state);
        return *interpreter;
    }
    // The interpreter of a known F3DEX2 microcode with the fixture's flow handlers installed:
    // 0x01 records w1, 0xDE calls (w0 bit 16 clear) or branches to w1, 0xDF ends the list.
    Lumora::GBI& loadFlowCommandSet() {
        makeInterpreter(Lumora::GBIDatabase::descriptor("F3DEX2.fifo 2.08"));
        interpreter->loadUCodeGBI(textAddress, dataAddress, true);
        Lumora::GBI& gbi = interpreter->gbiManager().record(Lumora::GBIFamily::F3DEX2);
        gbi.handlers[0x01] = [](Lumora::State& s, std::uint32_t& address) {
            ran().push_back(Lumora::readCommand(s, address).w1);
        };
        gbi.handlers[0xDE] = [](Lumora::State& s, std::uint32_t& address) {
            const Lumora::CommandWords c = Lumora::readCommand(s, address);
            if ((c.w0 >> 16 & 0xFF) == 0) {
                Lumora::DisplayList::call(s, address, c.w1);
            } else {
                Lumora::DisplayList::branch(s, address, c.w1);
            }
        };
        gbi.handlers[0xDF] = Lumora::GBIHandlers::endDisplayList;
        return gbi;
    }
    void write(std::uint32_t address, std::uint32_t w0, std::uint32_t w1) {
        state.rdram().writeU32(address, w0);
        state.rdram().writeU32(address + 4, w1);
    }
    // Writes the commands one after another from address on and returns the address after.
    std::uint32_t writeList(std::uint32_t address, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> words) {
        for (const auto& [w0, w1] : words) {
            write(address, w0, w1);
            address += 8;
        }
        return address;
    }
    void walk(std::uint32_t address) { interpreter->processDisplayLists(sandbox.data(), address); }
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const Lumora::WorkloadMessage& m : workload().messages) {
            if (m.kind == Lumora::WorkloadMessage::DisplayList) texts.push_back(m.text);
        }
        return texts;
    }
    // The w1 of every recording command that ran, in order.
    static std::vector<std::uint32_t>& ran() {
        static std::vector<std::uint32_t> values;
        return values;
    }

    Lumora::UserConfiguration userConfig;
    std::unique_ptr<Lumora::Interpreter> interpreter;
};

}  // namespace lumora_interpreter_testing
