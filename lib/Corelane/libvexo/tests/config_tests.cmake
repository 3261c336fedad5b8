vexo_add_test(vexo_config_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_model_test.cpp ${CMAKE_CURRENT_LIST_DIR}/config_file_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/scratch_folder.cpp
  LIBS vexo)
