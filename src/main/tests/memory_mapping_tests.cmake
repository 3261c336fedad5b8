vexo_add_test(port_memory_mapping_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_mapping_test.cpp
  LIBS varkon testkit)
