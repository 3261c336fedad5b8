vexo_add_test(port_display_list_glue_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_list_glue_test.cpp
  LIBS varkon testkit)
