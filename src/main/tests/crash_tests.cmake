vexo_add_test(port_crash_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/crash_test.cpp
  LIBS varkon testkit)
# Exported symbols let the traces name the test's own functions.
set_target_properties(port_crash_test PROPERTIES ENABLE_EXPORTS ON)
