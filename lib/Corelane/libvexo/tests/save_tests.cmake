vexo_add_test(vexo_save_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_test.cpp ${CMAKE_CURRENT_LIST_DIR}/scratch_folder.cpp
  LIBS vexo testkit)
