vexo_add_test(vexo_rsp_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rsp_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rsp_tables_test.cpp
  LIBS vexo testkit)
