vexo_add_test(port_aim_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/aim_test.cpp
  LIBS varkon testkit)
