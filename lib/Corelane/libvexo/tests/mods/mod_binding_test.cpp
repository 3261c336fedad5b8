// Binding loaded mods to each other and to the game: exports and imports between mods,
// calls into game functions, events with their callbacks, stubs for mod-bound exports and
// for unmet optional dependencies.
#include <gtest/gtest.h>

#include "mod_game.hpp"
#include "testkit/child_process.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_events.hpp"
#include "vexo/overlays.hpp"

namespace {

using mod_game::CodeMod;
using vexo::mods::CodeModLoadError;

// Calls what its jal names, keeping ra on the stack.
constexpr const char* calling =
    "addiu $sp, $sp, -0x18; sw $ra, 0x14($sp); jal 0; nop; lw $ra, 0x14($sp); addiu $sp, $sp, 0x18; jr $ra; nop";
// The jal is the third instruction of `calling` (addiu, sw, jal), index 2. The add_function
// entries at this position choose what that jal reaches.
constexpr std::uint32_t jal_position = 2;

// Joins the errors as "mod_id: details" lines for assertion messages.
std::string error_text(const std::vector<vexo::mods::ModLoadErrorEntry>& errors) {
    std::string text;
    for (const auto& error : errors) text += error.mod_id + ": " + error.details + "\n";
    return text;
}

// bound_export is a plain function with no capture, so its calls are recorded in this global, in
// call order. ModBinding's destructor empties it after each test.
std::vector<std::uint64_t> bound_callers;
// The stub passes the index of the calling mod as mod_index. Setting v0 to 0xB0 lets a test see
// that the call reached this function.
void bound_export(std::uint8_t*, MipsContext* ctx, std::size_t mod_index) {
    bound_callers.push_back(mod_index);
    ctx->gpr[vexo::reg::v0] = 0xB0;
}

class ModBinding : public ModLoadTest {
protected:
    ~ModBinding() override { bound_callers.clear(); }

    // Searches the opened mods in order. If the id is not found, it returns num_opened_mods(), one
    // past the last index.
    std::size_t index_of(const std::string& id) const {
        for (std::size_t i = 0; i < context.num_opened_mods(); ++i) {
            if (context.get_mod_id(i) == id) return i;
        }
        return context.num_opened_mods();
    }
    // std::get throws std::bad_variant_access if the handle does not hold a MipsFunction.
    MipsFunction function_of(const std::string& id, std::size_t function) {
        return std::get<MipsFunction>(context.opened_mod(index_of(id)).code->get_function_handle(function));
    }
};

// Mod "a" exports add_fifty and declares two events; its function "fire" triggers the
// first. Mod "b" calls add_fifty and the game's add_one, declares an event and listens
// to a's first event.
TEST_F(ModBinding, ModsCallEachOtherAndTheGameAndListenToEvents) {
    // Five base events, ended by nullptr, so mod events start at global index 5.
    static const char* const base_events[] = {"e0", "e1", "e2", "e3", "e4", nullptr};
    vexo::overlays::register_base_events(base_events);
    CodeMod a;
    const std::uint32_t add_fifty = a.add_function("addiu $v0, $a0, 50; jr $ra; nop");
    // This function's jal targets a's own event 0, "ping", so calling it fires ping.
    a.add_function(calling, {{jal_position, 0, CodeMod::own_event_target}});
    a.symbols.exports.push_back({"add_fifty", add_fifty});
    a.symbols.events = {"ping", "pong"};
    CodeMod b;
    b.symbols.dependencies = {"a"};
    b.symbols.imports.push_back({"add_fifty", 0});
    b.symbols.dependency_events.push_back({"ping", 0});
    b.symbols.events = {"own"};
    b.add_function(calling, {{jal_position, 0, CodeMod::import_target}});
    // The target is add_one's offset within the game section at section_rom, so the jal reaches
    // the game's add_one.
    b.add_function(calling, {{jal_position, mod_game::add_one_vram - mod_game::section_vram, mod_game::section_rom}});
    // lui 0x8050 gives 0x80500000, and offset 0xC stores 0x55 at 0x8050000C.
    const std::uint32_t listener = b.add_function("lui $t0, 0x8050; addiu $t1, $zero, 0x55; sw $t1, 0xC($t0); jr $ra; nop");
    // Links dependency event 0, which is a's "ping", to the listener.
    b.symbols.callbacks.push_back({0, listener});
    add_code_mod("a", a);
    add_code_mod("b", b, {{"dependencies", {"a"}}});
    const auto errors = load();
    ASSERT_TRUE(errors.empty()) << error_text(errors);

    // With argument 1, b's function 0 reaches add_fifty, giving 1 + 50 = 51. b's function 1
    // reaches add_one, giving 1 + 1 = 2.
    EXPECT_EQ(call(function_of("b", 0), 1), 51u) << "b reaches a's export";
    EXPECT_EQ(call(function_of("b", 1), 1), 2u) << "b reaches the game function by reference";
    // The word is still 0 before ping fires, so the 0x55 checked below can only come from the
    // callback.
    EXPECT_EQ(word_at(0x8050000C), 0u);
    call(function_of("a", 1), 1);
    EXPECT_EQ(word_at(0x8050000C), 0x55u) << "b's callback ran on a's event";
    // Each mod's events follow the base events in load order, which the scan decides.
    const bool a_first = index_of("a") < index_of("b");
    std::uint64_t index = 0;
    ASSERT_TRUE(context.opened_mod(index_of("a")).get_global_event_index("pong", index));
    EXPECT_EQ(index, a_first ? 6u : 7u);
    ASSERT_TRUE(context.opened_mod(index_of("b")).get_global_event_index("own", index));
    EXPECT_EQ(index, a_first ? 7u : 5u);
    EXPECT_EQ(vexo::mods::event_count(), 8u);
}

// Both mods import bound_probe through "*". Each mod's call goes through its own stub, so calling
// m2 and then m1 records their two indices in that order.
TEST_F(ModBinding, EachModCallingAModBoundExportGetsAStubWithItsIndex) {
    vexo::overlays::register_mod_bound_export("bound_probe", &bound_export);
    for (const char* id : {"m1", "m2"}) {
        CodeMod code;
        code.symbols.dependencies = {"*"};
        code.symbols.imports.push_back({"bound_probe", 0});
        code.add_function(calling, {{jal_position, 0, CodeMod::import_target}});
        add_code_mod(id, code);
    }
    ASSERT_TRUE(load().empty());
    EXPECT_EQ(call(function_of("m2", 0), 0), 0xB0u);
    EXPECT_EQ(call(function_of("m1", 0), 0), 0xB0u);
    EXPECT_EQ(bound_callers, (std::vector<std::uint64_t>{index_of("m2"), index_of("m1")}));
}

// Each case builds one mod "m" whose dependency 0 is c.dependencies[0]. The expected details join
// the error text and its parameters with ":". The last case has a callback on an event of an unmet
// optional dependency; it loads cleanly and registers no events.
TEST_F(ModBinding, ImportsAndCallbacksThatCannotBeBoundAreReported) {
    struct Case {
        const char* name;
        std::vector<std::string> dependencies;  // of the symbol file
        std::string import_name;                // from dependency 0; empty: none
        std::string callback_event;             // of dependency 0; empty: none
        nlohmann::json manifest;
        std::string details;                    // empty: loads
    };
    const Case cases[] = {
        {"undeclared", {"qux"}, "f", "", nlohmann::json::object(),
         vexo::mods::error_to_string(CodeModLoadError::DependencyNotInManifest)},
        {"self", {"."}, "f", "", nlohmann::json::object(),
         vexo::mods::error_to_string(CodeModLoadError::ImportedFunctionNotFound) + ":.:f"},
        {"runtime", {"*"}, "no_such_export", "", nlohmann::json::object(),
         vexo::mods::error_to_string(CodeModLoadError::ImportedFunctionNotFound) + ":*:no_such_export"},
        {"base event", {"*"}, "", "no_such_event", nlohmann::json::object(),
         vexo::mods::error_to_string(CodeModLoadError::CallbackEventNotFound) + ":*:no_such_event"},
        {"optional event", {"opt"}, "", "tick", {{"optional_dependencies", {"opt"}}}, ""},
    };
    for (const Case& c : cases) {
        // Rebuilding the mods folder, and unloading mods at the end of each pass, keeps the
        // previous case's mod from being scanned or kept.
        std::filesystem::remove_all(mods_folder());
        std::filesystem::create_directories(mods_folder());
        CodeMod code;
        code.symbols.dependencies = c.dependencies;
        const std::uint32_t function = code.add_function("jr $ra; nop");
        if (!c.import_name.empty()) code.symbols.imports.push_back({c.import_name, 0});
        if (!c.callback_event.empty()) {
            code.symbols.dependency_events.push_back({c.callback_event, 0});
            code.symbols.callbacks.push_back({0, function});
        }
        add_code_mod("m", code, c.manifest);
        const auto errors = load();
        if (c.details.empty()) {
            EXPECT_TRUE(errors.empty()) << c.name << "\n" << error_text(errors);
            EXPECT_EQ(vexo::mods::event_count(), 0u);
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.name << "\n" << error_text(errors);
            EXPECT_EQ(errors[0].details, c.details) << c.name;
        }
        context.unload_mods();
    }
}

// Calling into the unmet optional dependency ends the process with status 1, so the load and the
// call run in a child process. The message names the mod by its display_name, "Foo".
TEST_F(ModBinding, CallingAFunctionOfAnUnmetOptionalDependencyEndsTheProgram) {
    CodeMod code;
    code.symbols.dependencies = {"baz"};
    code.symbols.imports.push_back({"bar", 0});
    code.add_function(calling, {{jal_position, 0, CodeMod::import_target}});
    add_code_mod("foo", code, {{"display_name", "Foo"}, {"optional_dependencies", {"baz"}}});
    const testkit::ChildResult result = testkit::run_in_child([&] {
        vexo::mods::ModContext& global = vexo::mods::mod_context();
        {
            // The lock is held only while scanning and loading, and is released before the mod's
            // code runs.
            std::lock_guard lock(vexo::mods::mods_mutex());
            global.register_game("varkon3");
            global.scan_mod_folder(mods_folder());
            global.apply_mod_list_config();
            vexo::GameRegistration game{};
            game.mod_game_id = "varkon3";
            std::uint32_t used = 0;
            // If loading reports errors, the child returns without making the call.
            if (!global.load_mods(game, "", rdram, mod_game::load_address, used).empty()) return;
        }
        MipsContext ctx{};
        // sp is the sign-extended 64-bit form of 0x80400000, giving `calling` a stack to save ra
        // on.
        ctx.gpr[vexo::reg::sp] = 0xFFFFFFFF80400000ull;
        std::get<MipsFunction>(global.opened_mod(0).code->get_function_handle(0))(rdram, &ctx);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("Fatal error in mod \"Foo\": Called function \"bar\" in unmet optional dependency "
                              "\"baz\".\n"),
              std::string::npos)
        << result.err;
}

}  // namespace
