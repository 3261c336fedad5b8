vexo_add_test(port_small_glue_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/small_glue_test.cpp
  LIBS varkon testkit)
