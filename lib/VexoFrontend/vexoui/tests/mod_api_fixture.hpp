#pragma once
// Calls the UI's exports for mods the way mod code does: looked up by name in the runtime's export
// registry and run as native functions on a context and RDRAM, arguments in a0 to a3 and in the
// stack words from sp + 0x10, results read back from v0 and f0.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "testkit/rdram_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/overlays.hpp"
#include "vexoui/mod_exports.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

class ModApiTest : public testkit::RdramTest {
protected:
    static constexpr std::uint32_t kStackPointer = 0x80300000;
    static constexpr std::uint32_t kTextArea = 0x80200000;

    void SetUp() override {
        RdramTest::SetUp();
        programconfig::set_program_name("Vexo test");
        vexo::overlays::reset_registrations();
        register_mod_ui_exports();
        vexo::reset_context(ctx);
        ctx.gpr[vexo::reg::sp] = vexo::sign_extend(kStackPointer);
    }
    void TearDown() override {
        close_current_context_if_open();
        RdramTest::TearDown();
    }

    // Runs the export with the argument words; v0 afterwards.
    std::uint64_t call(const char* name, std::initializer_list<std::uint32_t> args = {}) {
        const MipsFunction function = vexo::overlays::find_base_export(name);
        if (function == nullptr) {
            ADD_FAILURE() << name << " is not registered";
            return 0;
        }
        unsigned n = 0;
        for (const std::uint32_t word : args) {
            if (n < 4) {
                ctx.gpr[vexo::reg::a0 + n] = vexo::sign_extend(word);
            } else {
                put_u32(kStackPointer + 0x10 + 4 * (n - 4), word);
            }
            ++n;
        }
        function(rdram, &ctx);
        return ctx.gpr[vexo::reg::v0];
    }
    std::uint32_t call32(const char* name, std::initializer_list<std::uint32_t> args = {}) {
        return static_cast<std::uint32_t>(call(name, args));
    }

    // The text and its terminator at the address, in game byte order; the address.
    std::uint32_t put_string(std::uint32_t address, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            put_u8(address + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
        put_u8(address + static_cast<std::uint32_t>(text.size()), 0);
        return address;
    }

    // A context made and opened through the exports.
    ContextId open_new_context() {
        const ContextId context{call32("vexoui_create_context")};
        call("vexoui_open_context", {context.id});
        return context;
    }

    MipsContext ctx{};
};

}  // namespace vexoui
