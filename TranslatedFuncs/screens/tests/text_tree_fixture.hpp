#pragma once
// An object tree fixture that also reads and writes zero-ended texts in RDRAM and fills the tab
// of a text template the way the game's text composition does, for screens that build their
// texts from templates.

#include <cstddef>
#include <cstdint>
#include <string>

#include "frontend/tests/object_tree_fixture.hpp"

namespace text_tree_fixture {

class TextTreeTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void put_text(std::uint32_t addr, const std::string& s) {
        for (std::size_t i = 0; i <= s.size(); ++i)
            put_u8(addr + static_cast<std::uint32_t>(i), i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }
    std::string text_at(std::uint32_t addr) const {
        std::string s;
        for (std::uint8_t ch; (ch = u8_at(addr)) != 0; ++addr) s.push_back(static_cast<char>(ch));
        return s;
    }
    // The template at `templ` with its first tab replaced by `value`, written back in place.
    void fill_tab(std::uint32_t templ, const std::string& value) {
        std::string s = text_at(templ);
        if (const auto tab = s.find('\t'); tab != std::string::npos) s.replace(tab, 1, value);
        put_text(templ, s);
    }
};

}  // namespace text_tree_fixture
