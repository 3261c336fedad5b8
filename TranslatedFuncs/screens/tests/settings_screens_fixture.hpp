#pragma once
// Fixture for the settings screens' tests: objects as bare records in RDRAM, fakes that write
// down each call (name and arguments) in order, and texts put into and read out of RDRAM.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace settings_screens_fixture {

struct Call {
    std::string name;
    std::vector<std::uint32_t> args;
};

class SettingsScreensTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t objects = 0x80600000;

    // Replaces a function by one that writes down its first `arg_count` arguments and returns
    // `result`.
    void record(MipsFunction f, const char* name, unsigned arg_count = 4, std::uint32_t result = 0) {
        fake(f, [this, name, arg_count, result](std::uint8_t* rdram, MipsContext* c) {
            Call k{name, {}};
            for (unsigned i = 0; i < arg_count; ++i)
                k.args.push_back(i < 4 ? vexo::arg_u32(c, i) : vexo::stack_arg_u32(rdram, c, i - 4));
            calls.push_back(k);
            vexo::return_s32(c, static_cast<std::int32_t>(result));
        });
    }
    std::vector<Call> named(const std::string& name) const {
        std::vector<Call> list;
        for (const Call& c : calls)
            if (c.name == name) list.push_back(c);
        return list;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const Call& c : calls) list.push_back(c.name);
        return list;
    }

    // A zeroed object record with the id.
    std::uint32_t object(std::uint32_t id) {
        const std::uint32_t obj = next_object;
        next_object += game::uiobj::size + 4;
        put_u32(obj + game::uiobj::id, id);
        return obj;
    }

    std::uint32_t handle(MipsFunction f, std::uint32_t obj, std::uint32_t msg, std::uint32_t a2 = 0,
                         std::uint32_t a3 = 0) {
        call(f, {obj, msg, a2, a3});
        return v0();
    }

    void put_text(std::uint32_t addr, const std::string& s) {
        for (std::size_t i = 0; i <= s.size(); ++i)
            put_u8(addr + static_cast<std::uint32_t>(i), i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }
    std::string text_at(std::uint32_t addr) const {
        std::string s;
        for (; addr != 0 && u8_at(addr) != 0 && s.size() < 1000; ++addr) s += static_cast<char>(u8_at(addr));
        return s;
    }

    std::vector<Call> calls;
    std::uint32_t next_object = objects;
};

}  // namespace settings_screens_fixture
