# Run by CTest when it starts (through the test directory's TEST_INCLUDE_FILES): registers
# one test per GoogleTest suite of an executable, whose cases then run together in one
# process. The suites are listed again whenever the executable (or this script or the
# including file) is newer than the list.
#
# Set by the including file: VEXO_SUITES_EXECUTABLE, VEXO_SUITES_FILE, VEXO_SUITES_LABEL,
# VEXO_SUITES_WORKING_DIRECTORY; maybe VEXO_SUITES_OTHER_CASES (a GoogleTest filter of cases
# that carry VEXO_SUITES_OTHER_LABEL instead: they run together in one more process) and
# VEXO_SUITES_ISOLATED (suites whose cases each run in a process of their own) and
# VEXO_SUITES_PER_PROCESS (that many suites in a row run as one test, in one process, named by
# the suites it runs joined by "+": a start of a test program costs more than most suites of
# the game's code take to run).

if(NOT EXISTS "${VEXO_SUITES_EXECUTABLE}")
  # Not built: one test that fails and names the missing program.
  get_filename_component(missing "${VEXO_SUITES_EXECUTABLE}" NAME)
  add_test("${missing}_NOT_BUILT" "${VEXO_SUITES_EXECUTABLE}")
  return()
endif()

macro(vexo_suites_add name filter label)
  string(APPEND script
    "add_test([==[${name}]==] [==[${VEXO_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${label}]==]"
    " WORKING_DIRECTORY [==[${VEXO_SUITES_WORKING_DIRECTORY}]==])\n")
endmacro()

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
  # A suite line starts without indentation and ends its name with a dot, a case line is
  # indented; either may end in a comment naming a type or value parameter.
  string(REGEX REPLACE " *#[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  set(suite "")
  set(isolated FALSE)
  set(group_names "")
  set(group_filter "")
  set(group_size 0)
  if(NOT VEXO_SUITES_PER_PROCESS)
    set(VEXO_SUITES_PER_PROCESS 1)
  endif()
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      # CTest reads this file without the project's policies: no if(IN_LIST) here.
      list(FIND VEXO_SUITES_ISOLATED "${suite}" isolated_at)
      if(NOT isolated_at EQUAL -1)
        set(isolated TRUE)
      else()
        set(isolated FALSE)
        if(group_size EQUAL 0)
          set(group_names "${suite}")
          set(group_filter "${suite}.*")
        else()
          string(APPEND group_names "+${suite}")
          string(APPEND group_filter ":${suite}.*")
        endif()
        math(EXPR group_size "${group_size} + 1")
        if(NOT group_size LESS VEXO_SUITES_PER_PROCESS)
          vexo_suites_add("${group_names}" "${group_filter}${own_cases}" "${VEXO_SUITES_LABEL}")
          set(group_size 0)
        endif()
      endif()
    elseif(isolated AND line MATCHES "^  ([^ ]+)$")
      vexo_suites_add("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}" "${VEXO_SUITES_LABEL}")
    endif()
  endforeach()
  if(group_size GREATER 0)
    vexo_suites_add("${group_names}" "${group_filter}${own_cases}" "${VEXO_SUITES_LABEL}")
  endif()
  if(VEXO_SUITES_OTHER_CASES)
    get_filename_component(program "${VEXO_SUITES_EXECUTABLE}" NAME)
    vexo_suites_add("${program}.${VEXO_SUITES_OTHER_LABEL}" "${VEXO_SUITES_OTHER_CASES}" "${VEXO_SUITES_OTHER_LABEL}")
  endif()
  file(WRITE "${VEXO_SUITES_FILE}" "${script}")
endif()

include("${VEXO_SUITES_FILE}")
