vexo_add_test(vexo_safe_file_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/safe_file_test.cpp ${CMAKE_CURRENT_LIST_DIR}/scratch_folder.cpp
  LIBS vexo testkit)
