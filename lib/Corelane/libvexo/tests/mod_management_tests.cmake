vexo_add_test(vexo_mod_management_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_management_test.cpp ${CMAKE_CURRENT_LIST_DIR}/scratch_folder.cpp
  LIBS vexo)
