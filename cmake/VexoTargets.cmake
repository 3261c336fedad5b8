# Helpers shared by every component's CMakeLists.

# Code that holds game functions (translated or native replacements entered in the
# section tables). The mod system redirects a game function by writing a 12-byte
# absolute jump over its entry, so no caller may depend on a function's body:
# functions are 16-byte aligned (the attributes in vexo/game_function.hpp do the
# same per function), hot/cold splitting is off so no fragment lands between two
# entries, and link-time optimisation stays off.
function(vexo_game_code target)
  target_compile_options(${target} PRIVATE -falign-functions=16 $<$<CXX_COMPILER_ID:GNU>:-fno-reorder-blocks-and-partition>)
  set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
endfunction()

# Libraries whose sources share heavy headers (JSON, the graphics layer, the UI engine) are
# compiled eight sources to a unit, which parses those headers and instantiates their
# templates once per batch. The names a source keeps to itself must then differ from those of
# the library's other sources; SKIP lists sources that must stay alone (a system header that
# defines macros over common names). Game functions keep their own bodies either way: their
# attributes forbid inlining them into callers.
function(vexo_batched_library target)
  cmake_parse_arguments(arg "" "" "SKIP" ${ARGN})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${VEXO_LIBRARY_BATCHES} UNITY_BUILD_BATCH_SIZE 8)
  # A batch includes its sources as GCC includes headers, so a class of one source holding a
  # type of that source's unnamed namespace draws a warning that means nothing here.
  if(VEXO_LIBRARY_BATCHES)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(arg_SKIP)
    set_source_files_properties(${arg_SKIP} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# With VEXO_SANITIZE, the code that handles outside input, threads and memory runs under
# AddressSanitizer and UndefinedBehaviorSanitizer; the rest of the build is left as it is.
# Every program links the sanitizer runtimes (see the top-level CMakeLists). GCC leaves
# float-to-integer conversions out of range of their type out of `undefined`: they are
# asked for by name, and like the rest they stop the program at the first report. Outside
# Debug builds the sanitized code is optimised at -O1, the level the sanitizers are meant to
# run at: their instrumentation nearly doubles the compile time of -O2 for little speed.
set(vexo_sanitize_options -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
  -fno-sanitize-recover=undefined,float-cast-overflow $<$<NOT:$<CONFIG:Debug>>:-O1>)

function(vexo_sanitized target)
  if(VEXO_SANITIZE)
    target_compile_options(${target} PRIVATE ${vexo_sanitize_options})
  endif()
endfunction()

# The same for single sources of a target that is otherwise not sanitized. A source with
# options of its own cannot join a batch, so these sources stay out of their target's batches
# in every build, sanitized or not: every build then compiles the same batches, and a clash of
# names between batch-mates that one build would meet, the test build meets too.
function(vexo_sanitized_sources)
  set_property(SOURCE ${ARGN} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  if(VEXO_SANITIZE)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${vexo_sanitize_options})
  endif()
endfunction()

# Test sources are mostly GoogleTest macro expansions: outside Debug builds they are
# compiled without optimisation and with line-table debug information, which takes about
# half the compile time of the build type's options and a fifth less than -O1; the code they
# test keeps the build type's options.
set(vexo_test_compile_options $<$<NOT:$<CONFIG:Debug>>:-O0 -g1>)

# Precompiled GoogleTest, GoogleMock and test-kit headers, built once and reused by every
# test target (the same compile options, so the precompiled headers stay valid).
function(vexo_add_test_pch name)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${name}.cpp CONTENT "// Holds the precompiled test headers.\n")
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE testkit GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${vexo_test_compile_options})
  target_precompile_headers(${name} PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <cstdint> <cstring> <filesystem> <functional> <memory> <string> <vector>
    [["testkit/game_test.hpp"]] [["testkit/child_process.hpp"]] [["testkit/cartridge.hpp"]])
endfunction()

# gtest filter naming every test case defined in `files`. A case whose names are not on
# its macro's first line cannot be named, so it stops the configuration.
function(vexo_test_cases_filter out)
  set(cases)
  foreach(file IN LISTS ARGN)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)\\([ \t]*([A-Za-z0-9_]+)[ \t]*,[ \t]*([A-Za-z0-9_]+)")
        if(CMAKE_MATCH_1 STREQUAL "TEST_P")
          list(APPEND cases "*/${CMAKE_MATCH_2}.${CMAKE_MATCH_3}/*")
        elseif(CMAKE_MATCH_1 STREQUAL "TYPED_TEST")
          list(APPEND cases "${CMAKE_MATCH_2}/*.${CMAKE_MATCH_3}")
        else()
          list(APPEND cases "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
        endif()
      else()
        message(FATAL_ERROR "${file}: write the suite and test names on the line of \"${line}\" so the test gets its label")
      endif()
    endforeach()
  endforeach()
  list(JOIN cases ":" filter)
  set(${out} "${filter}" PARENT_SCOPE)
endfunction()

function(vexo_test_build_rules target game_code)
  if(game_code)
    vexo_game_code(${target})
  endif()
  target_compile_options(${target} PRIVATE ${vexo_test_compile_options})
  target_precompile_headers(${target} REUSE_FROM vexo_test_pch)
  # Test sources are compiled eight to a unit, which parses the shared headers and
  # instantiates GoogleTest's templates once per batch instead of once per file: the names a
  # test file keeps to itself must therefore differ from those of the folder's other files.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${VEXO_TEST_BATCHES} UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# vexo_add_test_folder(<name> LABEL <label> [LIBS <targets...>] [FOLDER <dir>]
#                      [LABELED <label> <files...>] [SEPARATE <files...> [SEPARATE_LIBS <targets...>]]
#                      [GAME_CODE] [PER_SUITE [ISOLATED <suites...>]])
#
# One test executable for a component's tests/ folder (FOLDER, by default the calling
# folder): every *_test.cpp in it, found again whenever the build runs, so a new test
# file needs no list. Every other .cpp of the folder is a helper (fixtures, fakes,
# reference models, no test cases): the helpers form the library <name>_support, which other
# folders' tests may link too. Under CTest every test case runs in its own process and
# carries LABEL; the cases defined in the LABELED files carry that label instead.
# PER_SUITE: CTest runs each test suite of the folder's executable in one process instead
# (and the LABELED files' cases together in one more), for folders whose cases leave no
# state behind (their fixtures reset what they use), where starting a process per case
# would cost far more than the cases themselves; the cases of the ISOLATED suites (which
# start threads of the whole runtime) still run one per process.
# SEPARATE files are built into an executable each, <name>_<file name>, linking
# SEPARATE_LIBS too: files that stand in for parts of the libraries they test by
# defining them, or that need more than the folder's other tests (the game's tables).
# GAME_CODE: built under the rules of game code (the tests redirect functions they
# define). The tests themselves are never sanitized: the sanitizers watch the libraries
# they test (vexo_sanitized).
function(vexo_add_test_folder name)
  cmake_parse_arguments(ARG "GAME_CODE;PER_SUITE" "LABEL;FOLDER;SUITES_PER_PROCESS" "LIBS;LABELED;SEPARATE;SEPARATE_LIBS;ISOLATED" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${ARG_FOLDER}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${ARG_FOLDER}/*.cpp)
  if(tests)
    list(REMOVE_ITEM helpers ${tests})
  endif()
  set(libs ${ARG_LIBS})
  if(helpers)
    add_library(${name}_support STATIC ${helpers})
    target_include_directories(${name}_support PUBLIC ${ARG_FOLDER})
    target_link_libraries(${name}_support PUBLIC ${ARG_LIBS} GTest::gtest GTest::gmock)
    vexo_test_build_rules(${name}_support "${ARG_GAME_CODE}")
    list(APPEND libs ${name}_support)
  endif()

  list(TRANSFORM ARG_SEPARATE PREPEND ${ARG_FOLDER}/)
  # The cases that CTest runs one per process (see vexo_test_executable).
  set(own_process_cases "*")
  foreach(separate IN LISTS ARG_SEPARATE)
    list(REMOVE_ITEM tests ${separate})
    get_filename_component(stem ${separate} NAME_WE)
    vexo_test_executable(${name}_${stem} ${separate})
    target_link_libraries(${name}_${stem} PRIVATE ${ARG_SEPARATE_LIBS})
    gtest_discover_tests(${name}_${stem} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${ARG_LABEL})
  endforeach()

  if(ARG_PER_SUITE)
    list(TRANSFORM ARG_ISOLATED APPEND ".*" OUTPUT_VARIABLE own_process_cases)
    list(JOIN own_process_cases ":" own_process_cases)
  endif()
  vexo_test_executable(${name} ${tests})
  set(other_label "")
  set(other_cases "")
  if(ARG_LABELED)
    list(POP_FRONT ARG_LABELED other_label)
    list(TRANSFORM ARG_LABELED PREPEND ${ARG_FOLDER}/)
    vexo_test_cases_filter(other_cases ${ARG_LABELED})
  endif()
  if(ARG_PER_SUITE)
    vexo_discover_test_suites(${name} ${ARG_LABEL} "${other_cases}" "${other_label}" "${ARG_ISOLATED}"
      "${ARG_SUITES_PER_PROCESS}")
  elseif(ARG_LABELED)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "-${other_cases}"
      PROPERTIES LABELS ${ARG_LABEL})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${other_cases}"
      PROPERTIES LABELS ${other_label})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${ARG_LABEL})
  endif()
endfunction()

# One CTest test per GoogleTest suite of <target>, labelled <label>, one per case of the
# <isolated> suites, and one for the cases of the filter <other_cases>, labelled
# <other_label>; the suites are listed when CTest starts (see VexoTestSuites.cmake). With
# <per_process> set, that many suites in a row share one test and so one process.
set(vexo_test_suites_script ${CMAKE_CURRENT_LIST_DIR}/VexoTestSuites.cmake)
function(vexo_discover_test_suites target label other_cases other_label isolated per_process)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(VEXO_SUITES_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(VEXO_SUITES_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(VEXO_SUITES_LABEL [==[${label}]==])
set(VEXO_SUITES_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(VEXO_SUITES_OTHER_CASES [==[${other_cases}]==])
set(VEXO_SUITES_OTHER_LABEL [==[${other_label}]==])
set(VEXO_SUITES_ISOLATED [==[${isolated}]==])
set(VEXO_SUITES_PER_PROCESS [==[${per_process}]==])
include([==[${vexo_test_suites_script}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# One test executable of vexo_add_test_folder (reads its variables). Its main function
# (testkit/src/test_main.cpp) runs the cases matching `own_process_cases` (GoogleTest
# patterns split by ':'), which CTest runs one per process, each in a process of its own when
# the program runs more than one case, so that it passes run whole as well.
macro(vexo_test_executable target)
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_own_process_cases.cpp
    CONTENT "extern \"C\" const char testkit_own_process_cases[] = \"${own_process_cases}\";\n")
  add_executable(${target} ${ARGN} ${CMAKE_CURRENT_BINARY_DIR}/${target}_own_process_cases.cpp)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_own_process_cases.cpp TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  target_include_directories(${target} PRIVATE ${ARG_FOLDER})
  target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock testkit_main)
  vexo_test_build_rules(${target} "${ARG_GAME_CODE}")
  # CTest starts a test executable once per case or suite, well over a thousand times in all:
  # linked at a fixed address, it starts without the dynamic loader patching its hundreds of
  # thousands of data pointers first (about a quarter of an empty run's start-up).
  target_link_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-no-pie>)
endmacro()

# Fails the build when a layer library reaches a layer above it: every object of the
# library is linked into a program together with only the libraries it declares, so a
# symbol it takes from anywhere else is left undefined.
function(vexo_check_layer library)
  if(NOT TARGET vexo_layer_check_main)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/layer_check_main.cpp CONTENT "int main() { return 0; }\n")
    add_library(vexo_layer_check_main OBJECT ${CMAKE_BINARY_DIR}/layer_check_main.cpp)
  endif()
  add_executable(${library}_layer_check $<TARGET_OBJECTS:vexo_layer_check_main>)
  target_link_libraries(${library}_layer_check PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>)
endfunction()

# With VEXO_SANITIZE, every program of the build carries the sanitizer settings of
# sanitizer_defaults.cpp (leak reports for our own code, none for the system's libraries, the
# allocator's speed settings), so that a test run by CTest or by hand, and the program itself,
# need nothing in the environment. Called once at the end of the top-level folder: it gives the
# settings to every executable defined anywhere in the build.
function(vexo_add_sanitizer_defaults)
  add_library(vexo_sanitizer_defaults OBJECT ${vexo_sanitizer_defaults_source})
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:vexo_sanitizer_defaults>)
      endif()
    endforeach()
  endwhile()
endfunction()
set(vexo_sanitizer_defaults_source ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)

# vexo_check_headers(<target> [EVERY_BUILD] <folders...> [DEPENDS <generated headers...>])
#
# Compiles every header under the folders (relative to the project's folder; their tests/ and
# fuzz/ folders left out, which belong to other targets) on its own: a translation unit that
# includes only that header, with the include directories and definitions of <target>, the
# library the headers belong to, parsed and checked without generating code (no precompiled
# header, no sanitizer, no optimisation). Each header gets a stamp of its own, so the
# build checks headers in parallel and checks again only those that changed or whose includes
# did. The target check_all_headers checks them all; with EVERY_BUILD they are part of
# check_headers, which the default build makes. DEPENDS names generated headers that the
# checked ones may include, made before any of them is checked.
function(vexo_check_headers target)
  cmake_parse_arguments(arg "EVERY_BUILD" "" "DEPENDS" ${ARGN})
  set(check_dir ${CMAKE_BINARY_DIR}/header_check)
  set(empty_source ${check_dir}/empty.cpp)
  if(NOT TARGET check_headers)
    file(CONFIGURE OUTPUT ${empty_source} CONTENT "// Each checked header is compiled as the sole include of this file.\n")
    add_custom_target(check_headers ALL)
    add_custom_target(check_all_headers)
    add_dependencies(check_all_headers check_headers)
  endif()
  # The system's own include folders stay last in the search order (libstdc++ finds the C
  # headers after them), so they are never named again.
  set(includes "$<REMOVE_DUPLICATES:$<FILTER:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,EXCLUDE,^/usr(/local)?/include/?$>>")
  set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  set(stamps)
  foreach(folder IN LISTS arg_UNPARSED_ARGUMENTS)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${folder}
      ${PROJECT_SOURCE_DIR}/${folder}/*.hpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(FILTER headers EXCLUDE REGEX "(^|/)(tests|fuzz)/")
    list(TRANSFORM headers PREPEND ${PROJECT_SOURCE_DIR}/${folder}/)
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${header})
      set(stamp ${check_dir}/${name}.checked)
      add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_CXX_COMPILER} ${CMAKE_CXX20_STANDARD_COMPILE_OPTION} -fsyntax-only
          "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
          "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>"
          -MD -MT ${stamp} -MF ${stamp}.d -include ${header} ${empty_source}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${header} ${empty_source} ${arg_DEPENDS}
        DEPFILE ${stamp}.d
        COMMENT "Compiling ${name} on its own"
        COMMAND_EXPAND_LISTS VERBATIM)
      list(APPEND stamps ${stamp})
    endforeach()
  endforeach()
  list(GET arg_UNPARSED_ARGUMENTS 0 first_folder)
  string(MAKE_C_IDENTIFIER "check_headers_${first_folder}" folder_check)
  add_custom_target(${folder_check} DEPENDS ${stamps})
  if(arg_EVERY_BUILD)
    add_dependencies(check_headers ${folder_check})
  else()
    add_dependencies(check_all_headers ${folder_check})
  endif()
endfunction()
