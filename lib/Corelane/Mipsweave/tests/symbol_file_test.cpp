/*
 * Tests parse_mod_symbols against files built with SymbolFile, patching bytes where a file must be
 * broken in a way the builder cannot express. Every case goes through parse(), which captures
 * standard output so the exact diagnostic can be compared. Most failing cases also check that the
 * context holds nothing afterwards. Game sections are fixed at two ROM addresses, code sections
 * default to one 8-byte function at VRAM 0x80000000, and the code image defaults to 0x100 zero
 * bytes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mipsweave/mod_symbols.hpp"
#include "symbol_file_builder.hpp"

namespace {

using namespace Mipsweave;
using mipsweave_test::put_u32_le;
using mipsweave_test::SymbolFile;
using mipsweave_test::SymbolSection;

// Maps game ROM addresses to section indices: a relocation naming ROM 0x2000 resolves to section
// 9, and a ROM missing from this map, such as 0x3000, is refused.
const SectionsByRom game_sections = {{0x1000, 7}, {0x2000, 9}};

struct Parsed {
    ModSymbolsError result;
    std::string out;
    Context context;
};

// Stdout is captured only around the parse call, so out holds exactly what the parser printed, and
// an empty string means it printed nothing.
Parsed parse(const std::vector<std::uint8_t>& symbols,
             const std::vector<std::uint8_t>& code = std::vector<std::uint8_t>(0x100)) {
    Parsed parsed;
    testing::internal::CaptureStdout();
    parsed.result = parse_mod_symbols(symbols, code, game_sections, parsed.context);
    parsed.out = testing::internal::GetCapturedStdout();
    return parsed;
}

// Flags and ROM stay 0 and the section spans 0x40 bytes from VRAM 0x80000000; each case sets rom,
// flags or relocations as it needs.
SymbolSection code_section(std::vector<SymbolSection::Func> funcs = {{0, 8}}) {
    SymbolSection section;
    section.vram = 0x80000000;
    section.size = 0x40;
    section.funcs = std::move(funcs);
    return section;
}

// Lists the tables that a failed parse must leave empty.
void expect_empty(const Context& context) {
    EXPECT_TRUE(context.sections.empty());
    EXPECT_TRUE(context.functions.empty());
    EXPECT_TRUE(context.function_indices_by_vram.empty());
    EXPECT_TRUE(context.dependencies.empty());
    EXPECT_TRUE(context.imports.empty());
    EXPECT_TRUE(context.exports.empty());
    EXPECT_TRUE(context.events.empty());
}

TEST(SymbolFile, HeaderDecidesTheKindOfFailure) {
    // A file with no records is just the 52-byte header over an empty string pool.
    std::vector<std::uint8_t> good = SymbolFile{}.build();
    ASSERT_EQ(good.size(), 52u);
    std::vector<std::uint8_t> other_magic = good;
    other_magic[0] = 'X';
    std::vector<std::uint8_t> version_2 = good;
    put_u32_le(version_2, mipsweave_test::header_version, 2);
    // Files under 12 bytes, or with the wrong magic even when the 12 bytes are there, are not
    // symbol files, so the magic is judged before the header's length. A wrong version is unknown.
    // A right magic and version with the header cut to 40 bytes is malformed. None of these prints
    // anything.
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
        ModSymbolsError result;
    } cases[] = {
        {"empty", {}, ModSymbolsError::NotSymbolFile},
        {"11 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 11), ModSymbolsError::NotSymbolFile},
        {"other magic", std::vector<std::uint8_t>(other_magic.begin(), other_magic.begin() + 12),
         ModSymbolsError::NotSymbolFile},
        {"version 2", version_2, ModSymbolsError::UnknownVersion},
        {"short header", std::vector<std::uint8_t>(good.begin(), good.begin() + 40), ModSymbolsError::Malformed},
        {"all counts zero", good, ModSymbolsError::Good},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.file);
        EXPECT_EQ(parsed.result, c.result) << c.what;
        EXPECT_EQ(parsed.out, "") << c.what;
        expect_empty(parsed.context);
    }
}

TEST(SymbolFile, FileMustEndAfterTheLastTableAndStringDataMustBeWords) {
    std::vector<std::uint8_t> trailing = SymbolFile{}.build();
    // A single byte past the last table is enough to fail, and it fails silently.
    trailing.push_back(0);
    Parsed parsed = parse(trailing);
    EXPECT_EQ(parsed.result, ModSymbolsError::Malformed);
    EXPECT_EQ(parsed.out, "");

    std::vector<std::uint8_t> odd_strings = SymbolFile{}.build();
    // Eight bytes after the header leave room for the 6 declared string bytes, and the message
    // shows the failure comes from 6 not being a multiple of 4.
    odd_strings.resize(52 + 8);
    put_u32_le(odd_strings, mipsweave_test::header_string_data_size, 6);
    parsed = parse(odd_strings);
    EXPECT_EQ(parsed.result, ModSymbolsError::Malformed);
    EXPECT_EQ(parsed.out, "String data size of 6 is not a multiple of 4\n");

    std::vector<std::uint8_t> strings_past_end = SymbolFile{}.build();
    // Here the 4 declared string bytes do not exist at all, which fails with no message.
    put_u32_le(strings_past_end, mipsweave_test::header_string_data_size, 4);
    parsed = parse(strings_past_end);
    EXPECT_EQ(parsed.result, ModSymbolsError::Malformed);
    EXPECT_EQ(parsed.out, "");
}

TEST(SymbolFile, EveryTableReachesTheContext) {
    SymbolFile file;
    // Function 2 has size 0 and shares offset 8 with function 1, so both sit at VRAM 0x80000008.
    SymbolSection section = code_section({{0, 8}, {8, 4}, {8, 0}});
    section.rom = 0x10;
    section.bss_size = 0x20;
    // The target section word picks the kind of target: 0xFFFFFFFD an event of this file,
    // 0xFFFFFFFE an import, 0x80000000 plus an index a section of this file, and any other value a
    // game section by ROM.
    section.relocs = {
        {0x0, 4, 1, 0xFFFFFFFD},     // own event 1
        {0x4, 4, 0, 0xFFFFFFFE},     // import 0
        {0x8, 5, 0x30, 0x80000001},  // section 1
        {0xC, 0x106, 0x44, 0x2000},  // game section at ROM 0x2000; only the low byte of the type counts
    };
    SymbolSection fixed;
    // Flags 3 make this section fixed-address; it has no functions, and its 4 bytes at ROM 0x40
    // end exactly where the 0x44-byte code image ends.
    fixed.flags = 3;
    fixed.rom = 0x40;
    fixed.vram = 0xA0000000;
    fixed.size = 4;
    file.sections = {section, fixed};
    file.dependencies = {"*", ".", "other_mod"};
    file.imports = {{"imported", 2}};
    file.dependency_events = {{"on_frame", 2}, {"on_load", 0}};
    file.replacements = {{1, 0x1000, 0x80123450, 1}};
    file.exports = {{"exported_fn", 0}, {"", 1}};
    file.callbacks = {{1, 2}};
    file.events = {"first", "second"};
    file.hooks = {{2, 0x2000, 0x80200000, 1}};
    std::vector<std::uint8_t> code(0x44);
    // Each byte of the image holds its own offset, so copied words show which ROM bytes they came
    // from.
    for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<std::uint8_t>(i);

    const Parsed parsed = parse(file.build(), code);
    ASSERT_EQ(parsed.result, ModSymbolsError::Good) << parsed.out;
    EXPECT_EQ(parsed.out, "");
    const Context& c = parsed.context;
    ASSERT_EQ(c.sections.size(), 2u);
    EXPECT_EQ(c.sections[0].name, "mod_section_0");
    EXPECT_EQ(c.sections[1].name, "mod_section_1");
    EXPECT_EQ(c.sections[0].bss_size, 0x20u);
    EXPECT_TRUE(c.sections[0].relocatable);
    EXPECT_TRUE(c.sections[1].relocatable);
    EXPECT_FALSE(c.sections[0].fixed_address);
    EXPECT_TRUE(c.sections[1].fixed_address);

    ASSERT_EQ(c.functions.size(), 3u);
    // Function 1 is section VRAM 0x80000000 plus offset 8, and section ROM 0x10 plus offset 8
    // gives 0x18.
    EXPECT_EQ(c.functions[1].vram, 0x80000008u);
    EXPECT_EQ(c.functions[1].rom_offset, 0x18u);
    ASSERT_EQ(c.functions[1].words.size(), 1u);
    // Words are copied unchanged: the bytes 0x18..0x1B in the code image's order.
    const std::uint8_t* word = reinterpret_cast<const std::uint8_t*>(c.functions[1].words.data());
    EXPECT_EQ(std::vector<std::uint8_t>(word, word + 4), (std::vector<std::uint8_t>{0x18, 0x19, 0x1A, 0x1B}));
    EXPECT_TRUE(c.functions[2].words.empty());
    // Functions that share a VRAM are listed under it in index order.
    EXPECT_EQ(c.function_indices_by_vram.at(0x80000008), (std::vector<std::size_t>{1, 2}));
    // An export names its function; the export with an empty name is still kept in the export
    // list.
    EXPECT_EQ(c.functions[0].name, "exported_fn");
    EXPECT_EQ(c.exports, (std::vector<std::uint32_t>{0, 1}));

    const auto& r = c.sections[0].relocs;
    ASSERT_EQ(r.size(), 4u);
    // The address is the section's VRAM plus the relocation's section offset. For events and
    // imports the file's target value becomes symbol_index and target_offset is 0.
    EXPECT_EQ(r[0].address, 0x80000000u);
    EXPECT_EQ(r[0].target_section, section_index_event);
    EXPECT_EQ(r[0].symbol_index, 1u);
    EXPECT_TRUE(r[0].is_reference);
    EXPECT_EQ(r[1].target_section, section_index_import);
    EXPECT_EQ(r[1].target_offset, 0u);
    EXPECT_EQ(r[2].target_section, 1);
    EXPECT_EQ(r[2].target_offset, 0x30u);
    EXPECT_FALSE(r[2].is_reference);
    EXPECT_EQ(r[2].type, reloc_mips_hi16);
    // Game ROM 0x2000 resolves through game_sections to section index 9.
    EXPECT_EQ(r[3].target_section, 9);
    EXPECT_EQ(r[3].target_offset, 0x44u);
    EXPECT_EQ(r[3].type, reloc_mips_lo16);
    EXPECT_TRUE(r[3].is_reference);

    EXPECT_EQ(c.dependencies, (std::vector<std::string>{"*", ".", "other_mod"}));
    ASSERT_EQ(c.imports.size(), 1u);
    EXPECT_EQ(c.imports[0].name, "imported");
    EXPECT_EQ(c.imports[0].dependency_index, 2u);
    ASSERT_EQ(c.dependency_events.size(), 2u);
    EXPECT_EQ(c.dependency_events[1].event_name, "on_load");
    ASSERT_EQ(c.callbacks.size(), 1u);
    EXPECT_EQ(c.callbacks[0].dependency_event_index, 1u);
    EXPECT_EQ(c.callbacks[0].function_index, 2u);
    ASSERT_EQ(c.events.size(), 2u);
    EXPECT_EQ(c.events[1].name, "second");
    // Events defined by the file itself carry section_index_event as their section.
    EXPECT_EQ(c.events[1].section_index, section_index_event);
    ASSERT_EQ(c.replacements.size(), 1u);
    EXPECT_EQ(c.replacements[0].original_vram, 0x80123450u);
    EXPECT_EQ(c.replacements[0].flags, 1u);
    ASSERT_EQ(c.hooks.size(), 1u);
    EXPECT_EQ(c.hooks[0].original_section_rom, 0x2000u);
}

TEST(SymbolFile, SectionFlags) {
    // As the messages show, flags 1 alone asks for a fixed address and 2 alone for global loading,
    // and neither is allowed without the other. Flags 3 give a fixed-address section, and 4 is
    // accepted without one.
    const struct {
        std::uint32_t flags;
        ModSymbolsError result;
        const char* out;
        bool fixed;
    } cases[] = {
        {1, ModSymbolsError::Malformed,
         "Fixed address sections that aren't globally loaded aren't currently supported\n", false},
        {2, ModSymbolsError::Malformed, "A globally loaded section must have a fixed address\n", false},
        {3, ModSymbolsError::Good, "", true},
        {4, ModSymbolsError::Good, "", false},
    };
    for (const auto& c : cases) {
        SymbolFile file;
        file.sections = {code_section()};
        file.sections[0].flags = c.flags;
        const Parsed parsed = parse(file.build());
        EXPECT_EQ(parsed.result, c.result) << c.flags;
        EXPECT_EQ(parsed.out, c.out) << c.flags;
        // Sections are inspected only on success, since a failed parse leaves none.
        if (c.result == ModSymbolsError::Good) {
            EXPECT_EQ(parsed.context.sections[0].fixed_address, c.fixed);
        }
    }
}

TEST(SymbolFile, FunctionAlignmentCountsSectionRomAndOffsetTogether) {
    // Alignment is checked on section ROM plus function offset: ROM 2 with offset 2 gives 4 and
    // passes, but offset 2 from ROM 0 fails. The size must be a multiple of 4 too.
    const struct {
        std::uint32_t rom, offset, size;
        const char* out;
    } cases[] = {
        {2, 2, 4, ""},
        {0, 2, 4, "Function 0 in section 0 file offset is not a multiple of 4\n"},
        {0, 0, 6, "Function 0 in section 0 size is not a multiple of 4\n"},
    };
    for (const auto& c : cases) {
        SymbolFile file;
        file.sections = {code_section({{c.offset, c.size}})};
        file.sections[0].rom = c.rom;
        const Parsed parsed = parse(file.build());
        EXPECT_EQ(parsed.result, *c.out == '\0' ? ModSymbolsError::Good : ModSymbolsError::Malformed);
        EXPECT_EQ(parsed.out, c.out);
    }
}

TEST(SymbolFile, RelocationTargets) {
    // 0x80000001 names a second section of this file, which does not exist, while 0x80000000 names
    // the only one. 0x3000 matches no game section ROM, while 0x1000 does.
    const struct {
        std::uint32_t target_section;
        const char* out;
    } cases[] = {
        {0x80000001, "Reloc 0 in section 0 references local section 1, but only 1 exist\n"},
        {0x80000000, ""},
        {0x3000, "Reloc 0 in section 0 has a target section vrom (00003000) that doesn't match any original section\n"},
        {0x1000, ""},
    };
    for (const auto& c : cases) {
        SymbolFile file;
        file.sections = {code_section()};
        file.sections[0].relocs = {{0, 6, 0x10, c.target_section}};
        const Parsed parsed = parse(file.build());
        EXPECT_EQ(parsed.out, c.out);
        EXPECT_EQ(parsed.result, *c.out == '\0' ? ModSymbolsError::Good : ModSymbolsError::Malformed);
    }
}

TEST(SymbolFile, ImportAndEventRelocationsMustNameExistingSymbols) {
    // Each relocation names symbol 3, so four imports or events (indices 0 to 3) pass and fewer
    // fail. The single dependency gives the imports' index 0 something to belong to.
    const struct {
        std::uint32_t target_section;
        std::size_t imports, events;
        const char* out;
    } cases[] = {
        {0xFFFFFFFE, 4, 0, ""},
        {0xFFFFFFFE, 3, 0, "Reloc 0 in section 0 references import 3, but only 3 imports were specified\n"},
        {0xFFFFFFFD, 0, 4, ""},
        {0xFFFFFFFD, 0, 2, "Reloc 0 in section 0 references event 3, but only 2 events were specified\n"},
    };
    for (const auto& c : cases) {
        SymbolFile file;
        file.sections = {code_section()};
        file.sections[0].relocs = {{0, 4, 3, c.target_section}};
        file.dependencies = {"dep"};
        for (std::size_t i = 0; i < c.imports; ++i) file.imports.push_back({"import" + std::to_string(i), 0});
        for (std::size_t i = 0; i < c.events; ++i) file.events.push_back("event" + std::to_string(i));
        const Parsed parsed = parse(file.build());
        EXPECT_EQ(parsed.out, c.out);
        if (*c.out != '\0') {
            EXPECT_EQ(parsed.result, ModSymbolsError::Malformed);
            continue;
        }
        ASSERT_EQ(parsed.result, ModSymbolsError::Good);
        const Reloc& reloc = parsed.context.sections[0].relocs[0];
        EXPECT_EQ(reloc.symbol_index, 3u);
        EXPECT_EQ(reloc.target_offset, 0u);
    }
}

TEST(SymbolFile, RelocationsAreSortedByAddressKeepingTheFileOrderOfEqualOnes) {
    SymbolFile file;
    file.sections = {code_section()};
    // Offsets 8, 0, 8 and 4 carry target offsets 1, 2, 3 and 4. Sorting by address gives 2, then
    // 4, then the two at offset 8 in file order, 1 before 3.
    file.sections[0].relocs = {
        {8, 6, 1, 0x80000000}, {0, 5, 2, 0x80000000}, {8, 6, 3, 0x80000000}, {4, 2, 4, 0x80000000}};
    const Parsed parsed = parse(file.build());
    ASSERT_EQ(parsed.result, ModSymbolsError::Good);
    std::vector<std::uint32_t> order;
    for (const Reloc& reloc : parsed.context.sections[0].relocs) order.push_back(reloc.target_offset);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 4, 1, 3}));
}

TEST(SymbolFile, ExportingAFunctionTwiceFails) {
    SymbolFile file;
    // Six functions make index 5 valid, so only the repeated export can cause the failure.
    file.sections = {code_section({{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 4}, {20, 4}})};
    file.exports = {{"a", 5}, {"b", 5}};
    const Parsed parsed = parse(file.build());
    EXPECT_EQ(parsed.result, ModSymbolsError::Malformed);
    EXPECT_EQ(parsed.out, "Function 5 is exported twice (a and b)\n");
    expect_empty(parsed.context);
}

TEST(SymbolFile, FunctionsMustLieInsideTheCodeImage) {
    SymbolFile file;
    file.sections = {code_section({{0, 8}})};
    // ROM 0x18 plus the 8-byte function ends at 0x20: an image of 0x20 bytes holds it, but one of
    // 0x1C does not.
    file.sections[0].rom = 0x18;
    EXPECT_EQ(parse(file.build(), std::vector<std::uint8_t>(0x20)).result, ModSymbolsError::Good);
    EXPECT_EQ(parse(file.build(), std::vector<std::uint8_t>(0x1C)).result, ModSymbolsError::FunctionOutsideBinary);

    // A function as large as the address space is refused before any word is reserved.
    file.sections[0].funcs = {{0, 0xFFFFFFFC}};
    // 0x18 + 0xFFFFFFFC does not fit in 32 bits, yet the parse must still report
    // FunctionOutsideBinary and leave the context empty.
    const Parsed huge = parse(file.build(), std::vector<std::uint8_t>(0x20));
    EXPECT_EQ(huge.result, ModSymbolsError::FunctionOutsideBinary);
    expect_empty(huge.context);
}

TEST(SymbolFile, CountsBeyondTheFileFailBeforeAnythingIsSized) {
    const std::vector<std::uint8_t> empty = SymbolFile{}.build();
    // Each count in turn is set to 0xFFFFFFFF in a header-only file, far more records than the
    // file could hold.
    for (const std::size_t field : {mipsweave_test::header_num_sections, mipsweave_test::header_num_dependencies,
                                    mipsweave_test::header_num_imports, mipsweave_test::header_num_exports}) {
        std::vector<std::uint8_t> file = empty;
        put_u32_le(file, field, 0xFFFFFFFF);
        const Parsed parsed = parse(file);
        EXPECT_EQ(parsed.result, ModSymbolsError::Malformed) << field;
        expect_empty(parsed.context);
    }
    std::vector<std::uint8_t> file = empty;
    put_u32_le(file, mipsweave_test::header_num_dependencies, 0xFFFFFFFF);
    EXPECT_EQ(parse(file).out, "Failed to read dependencies (count: 4294967295)\n");

    SymbolFile funcs;
    funcs.sections = {code_section({})};
    std::vector<std::uint8_t> bytes = funcs.build();
    // With no names the pool is empty, so the section record starts at 52, with its function count
    // at 52 + 20 and its relocation count at 52 + 24.
    put_u32_le(bytes, 52 + 20, 0x7FFFFFFF);
    EXPECT_EQ(parse(bytes).out, "Failed to read funcs (count: 2147483647)\n");
    put_u32_le(bytes, 52 + 20, 0);
    // The file ends right after the 28-byte section record, so even one relocation cannot be read.
    put_u32_le(bytes, 52 + 24, 1);
    EXPECT_EQ(parse(bytes).out, "Failed to read relocs (count: 1)\n");
}

TEST(SymbolFile, NamesMustLieInsideTheStringData) {
    SymbolFile file;
    file.dependencies = {"dep"};
    file.imports = {{"", 0}};  // a name of size 0 is an empty name
    std::vector<std::uint8_t> good = file.build();
    const Parsed parsed = parse(good);
    ASSERT_EQ(parsed.result, ModSymbolsError::Good);
    EXPECT_EQ(parsed.context.imports[0].name, "");

    // The pool holds "dep" with the empty import name at 3, padded to 4 bytes, so the dependency
    // record starts at 52 + 4. Its second and third words are the name's start and size.
    const std::size_t dependency_record = 52 + 4;
    // Each case ends past the 4 string bytes: 2 + 3 = 5; a start of 0xFFFFFFFF, whose end wraps to
    // 1 in 32 bits; and 4 + 1 = 5.
    const struct { std::uint32_t start, size; } cases[] = {{2, 3}, {0xFFFFFFFF, 2}, {4, 1}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bad = good;
        put_u32_le(bad, dependency_record + 4, c.start);
        put_u32_le(bad, dependency_record + 8, c.size);
        const Parsed failed = parse(bad);
        EXPECT_EQ(failed.result, ModSymbolsError::Malformed);
        EXPECT_EQ(failed.out, "Dependency 0 has a name start of " + std::to_string(c.start) + " and size of " +
                                  std::to_string(c.size) + ", which extend beyond the string data's total size of 4\n");
    }
}

TEST(SymbolFile, IndicesIntoOtherTablesAreChecked) {
    // Each case changes one table of a base file that has two functions, one dependency and one
    // dependency event, so exactly one index or name is out of place.
    const auto with = [](auto change) {
        SymbolFile file;
        file.sections = {code_section({{0, 4}, {4, 4}})};
        file.dependencies = {"dep"};
        file.dependency_events = {{"on_frame", 0}};
        change(file);
        return parse(file.build());
    };
    const struct {
        const char* what;
        std::function<void(SymbolFile&)> change;
        const char* out;
    } cases[] = {
        {"import dependency",
         [](SymbolFile& f) {
             f.imports = {{"fn", 1}};
         },
         "Import 0 belongs to dependency 1, but only 1 dependencies were specified\n"},
        {"export function",
         [](SymbolFile& f) {
             f.exports = {{"fn", 2}};
         },
         "Export 0 has a function index of 2, but the symbol file only has 2 functions\n"},
        {"callback event",
         [](SymbolFile& f) {
             f.callbacks = {{1, 0}};
         },
         "Callback 0 is connected to dependency event 1, but only 1 dependency events were specified\n"},
        {"callback function",
         [](SymbolFile& f) {
             f.callbacks = {{0, 2}};
         },
         "Callback 0 uses function 2, but only 2 functions were specified\n"},
        {"replacement function",
         [](SymbolFile& f) {
             f.replacements = {{2, 0x1000, 0x80000000, 0}};
         },
         "Replacement 0 uses function 2, but only 2 functions were specified\n"},
        {"hook function",
         [](SymbolFile& f) {
             f.hooks = {{0, 0x1000, 0x80000000, 0}, {7, 0x1000, 0x80000000, 0}};
         },
         "Hook 1 uses function 7, but only 2 functions were specified\n"},
        {"repeated dependency",
         [](SymbolFile& f) {
             f.dependencies = {"dep", "dep"};
         },
         "Dependency 1 repeats the name of an earlier dependency (dep)\n"},
        {"repeated dependency event",
         [](SymbolFile& f) {
             f.dependency_events = {{"on_frame", 0}, {"on_frame", 0}};
         },
         "Dependency event 1 repeats the event on_frame of dependency 0\n"},
        {"dependency event dependency",
         [](SymbolFile& f) {
             f.dependency_events = {{"on_frame", 1}};
         },
         "Dependency event 0 belongs to dependency 1, but only 1 dependencies were specified\n"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = with(c.change);
        EXPECT_EQ(parsed.result, ModSymbolsError::Malformed) << c.what;
        EXPECT_EQ(parsed.out, c.out) << c.what;
        expect_empty(parsed.context);
    }
    // The same event name under two dependencies is two events.
    const Parsed two = with([](SymbolFile& f) {
        f.dependencies = {"dep", "other"};
        f.dependency_events = {{"on_frame", 0}, {"on_frame", 1}};
    });
    ASSERT_EQ(two.result, ModSymbolsError::Good);
    EXPECT_EQ(two.context.dependency_events.size(), 2u);
}

TEST(SymbolFile, AFailedReadLeavesNothingOfAnEarlierContext) {
    SymbolFile file;
    file.sections = {code_section()};
    file.dependencies = {"dep"};
    Parsed parsed = parse(file.build());
    ASSERT_EQ(parsed.result, ModSymbolsError::Good);
    // The second parse writes into the context the first one filled; its output is captured and
    // dropped so that only the emptied context is checked.
    testing::internal::CaptureStdout();
    std::vector<std::uint8_t> trailing = file.build();
    // Four trailing bytes keep the file word-sized but still leave data after the last table.
    trailing.resize(trailing.size() + 4);
    const std::vector<std::uint8_t> code(0x100);
    EXPECT_EQ(parse_mod_symbols(trailing, code, game_sections, parsed.context), ModSymbolsError::Malformed);
    testing::internal::GetCapturedStdout();
    expect_empty(parsed.context);
}

}  // namespace
