vexo_add_test(vexo_games_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/games_test.cpp ${CMAKE_CURRENT_LIST_DIR}/version_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/scratch_folder.cpp
  LIBS vexo testkit xxhash)
