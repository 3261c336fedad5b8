vexo_add_test(port_controller_reads_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_reads_test.cpp
  LIBS varkon testkit SDL2::SDL2)
