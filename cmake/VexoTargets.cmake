# Helpers shared by every component's CMakeLists.

# Code that holds game functions (translated or native replacements entered in the
# section tables). The mod system redirects a game function by writing a 12-byte
# absolute jump over its entry, so no caller may depend on a function's body:
# functions are 16-byte aligned (the attributes in vexo/game_function.hpp do the
# same per function), hot/cold splitting is off so no fragment lands between two
# entries, and link-time optimisation stays off.
function(vexo_game_code target)
  target_compile_options(${target} PRIVATE -falign-functions=16 -fno-reorder-blocks-and-partition)
  set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
endfunction()

# vexo_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>])
# One executable per component; every test case runs in its own process under CTest.
function(vexo_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL})
endfunction()
