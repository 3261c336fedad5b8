# Run by CTest when it starts (through the test directory's TEST_INCLUDE_FILES): registers
# one test per GoogleTest suite of an executable, whose cases then run together in one
# process. The suites are listed again whenever the executable (or this script or the
# including file) is newer than the list.
#
# Set by the including file: VEXO_SUITES_EXECUTABLE, VEXO_SUITES_FILE, VEXO_SUITES_LABEL,
# VEXO_SUITES_WORKING_DIRECTORY, and maybe VEXO_SUITES_OTHER_CASES (a GoogleTest filter of
# cases that carry VEXO_SUITES_OTHER_LABEL instead: they run together in one more process).

if(NOT EXISTS "${VEXO_SUITES_EXECUTABLE}")
  # Not built: one test that fails and names the missing program.
  get_filename_component(missing "${VEXO_SUITES_EXECUTABLE}" NAME)
  add_test("${missing}_NOT_BUILT" "${VEXO_SUITES_EXECUTABLE}")
  return()
endif()

if(NOT EXISTS "${VEXO_SUITES_FILE}"
   OR "${VEXO_SUITES_EXECUTABLE}" IS_NEWER_THAN "${VEXO_SUITES_FILE}"
   OR "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${VEXO_SUITES_FILE}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${VEXO_SUITES_FILE}")
  set(own_cases "")
  if(VEXO_SUITES_OTHER_CASES)
    set(own_cases "-${VEXO_SUITES_OTHER_CASES}")
  endif()
  execute_process(COMMAND "${VEXO_SUITES_EXECUTABLE}" --gtest_list_tests "--gtest_filter=*${own_cases}"
    WORKING_DIRECTORY "${VEXO_SUITES_WORKING_DIRECTORY}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 120)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${VEXO_SUITES_EXECUTABLE} failed (${listed}):\n${listing}")
  endif()
  # A suite line starts without indentation and ends its name with a dot, maybe followed by
  # a comment naming a type or value parameter; case lines are indented.
  string(REGEX MATCHALL "\n[^ \n#]+\\." suites "\n${listing}")
  set(script "")
  foreach(suite IN LISTS suites)
    string(REGEX REPLACE "^\n(.*)\\.$" "\\1" suite "${suite}")
    string(APPEND script
      "add_test([==[${suite}]==] [==[${VEXO_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*${own_cases}]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES LABELS [==[${VEXO_SUITES_LABEL}]==]"
      " WORKING_DIRECTORY [==[${VEXO_SUITES_WORKING_DIRECTORY}]==])\n")
  endforeach()
  if(VEXO_SUITES_OTHER_CASES)
    get_filename_component(program "${VEXO_SUITES_EXECUTABLE}" NAME)
    set(other "${program}.${VEXO_SUITES_OTHER_LABEL}")
    string(APPEND script
      "add_test([==[${other}]==] [==[${VEXO_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${VEXO_SUITES_OTHER_CASES}]==])\n"
      "set_tests_properties([==[${other}]==] PROPERTIES LABELS [==[${VEXO_SUITES_OTHER_LABEL}]==]"
      " WORKING_DIRECTORY [==[${VEXO_SUITES_WORKING_DIRECTORY}]==])\n")
  endif()
  file(WRITE "${VEXO_SUITES_FILE}" "${script}")
endif()

include("${VEXO_SUITES_FILE}")
