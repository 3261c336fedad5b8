vexo_add_test(port_input_script_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_script_test.cpp
  LIBS varkon testkit)
