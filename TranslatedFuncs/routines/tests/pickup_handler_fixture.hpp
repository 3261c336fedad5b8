#pragma once
// A taker (a player's large record with a HUD and a slot record), pickup entries of the
// tables the handlers read, and fakes that write down the feedback, the messages and the
// calls into the record's counts, in the order they came.

#include <bit>
#include <map>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {

using PickupCalls = std::vector<std::vector<std::uint32_t>>;

class PickupHandlerTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t taker = 0x80500000;
    static constexpr std::uint32_t slot = 0x80510000;
    static constexpr std::uint32_t hud = 0x80512000;
    static constexpr std::uint32_t entry = 0x80520000;
    static constexpr std::uint32_t text_array = 0x80521000;
    static constexpr std::uint32_t text = 0x80521100;
    static constexpr std::uint32_t mode_word = 0x801659C0;
    static constexpr std::uint32_t state_word = 0x801660F4;

    void SetUp() override {
        GameTest::SetUp();
        put_f32(taker + 0x08, 1.0f);
        put_f32(taker + 0x0C, 2.0f);
        put_f32(taker + 0x10, 3.0f);
        put_u32(taker + 0x6D8, slot);
        put_u32(taker + 0x6DC, hud);
        put_u8(taker + 0x6E0, 1);
        put_u32(taker + 0x6E8, 100 * 256);
        put_u32(0x800FFE00, 1);  // the second language
        put_u32(text_array + 4, text);
        put_u32(entry + 0x0, text_array);
        put_u16(entry + 0x6, 40);
        put_u16(entry + 0x8, 0);
        put_u8(slot + 0x4, 2);  // player index

        record(game::hud_helper_a, "flash", 1);
        record(game::hud_msg_post, "text", 3);
        record(game::snd_req_server_a, "sound", 1);
        record(game::snd_req_stream_start, "sound2", 1);
        record(game::hud_show_number, "number", 4);
        fake(game::hud_show_message, [this](std::uint8_t*, MipsContext* c) {
            order.push_back("message");
            messages.push_back(string_at(vexo::arg_u32(c, 1)));
            calls["message"].push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 2)});
        });
        // The number goes in place of the first TAB run.
        fake(game::text_compose_fmt, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t buffer = vexo::arg_u32(c, 0);
            std::string s = string_at(buffer);
            const auto tab = s.find('\t');
            if (tab != std::string::npos)
                s.replace(tab, s.find_first_not_of('\t', tab) - tab,
                          std::to_string(static_cast<std::int32_t>(vexo::arg_u32(c, 1))));
            put_string(buffer, s);
        });
    }

    // A fake that writes down its first `registers` arguments and returns `result`.
    void record(MipsFunction function, const std::string& name, unsigned registers, std::int32_t result = 0) {
        fake(function, [this, name, registers, result](std::uint8_t*, MipsContext* c) {
            std::vector<std::uint32_t> args;
            for (unsigned i = 0; i < registers; ++i) args.push_back(vexo::arg_u32(c, i));
            calls[name].push_back(args);
            order.push_back(name);
            vexo::return_s32(c, result);
        });
    }

    void put_string(std::uint32_t at, const std::string& s) {
        for (std::size_t i = 0; i <= s.size(); ++i) put_u8(at + static_cast<std::uint32_t>(i), i < s.size() ? s[i] : 0);
    }
    std::string string_at(std::uint32_t at) const {
        std::string s;
        for (char ch = static_cast<char>(u8_at(at)); ch != 0; ch = static_cast<char>(u8_at(++at))) s += ch;
        return s;
    }
    static std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
    static std::uint32_t word(std::int32_t v) { return static_cast<std::uint32_t>(v); }

    bool fed_back() const { return calls.count("flash") != 0 || calls.count("sound") != 0; }
    void clear_log() {
        calls.clear();
        order.clear();
        messages.clear();
    }
    // The taker record's bytes, to show that nothing was written.
    std::vector<std::uint8_t> taker_bytes() const {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < 0x15F8; ++i) bytes.push_back(u8_at(taker + i));
        return bytes;
    }

    std::map<std::string, PickupCalls> calls;
    std::vector<std::string> order;
    std::vector<std::string> messages;
};

}  // namespace routines_test
