# The mod system and the save file are stood in for by the test itself.
vexo_add_test(vexo_config_exports_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_exports_test.cpp ${CMAKE_CURRENT_LIST_DIR}/scratch_folder.cpp
  LIBS vexo testkit)
