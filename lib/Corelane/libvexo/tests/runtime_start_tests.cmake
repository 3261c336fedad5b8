vexo_add_test(vexo_lifecycle_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lifecycle_test.cpp
  LIBS vexo)

vexo_add_test(vexo_runtime_options_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_options_test.cpp
  LIBS vexo)

add_library(vexo_start_test_game STATIC
  ${CMAKE_CURRENT_LIST_DIR}/start_test_game.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scratch_folder.cpp)
target_link_libraries(vexo_start_test_game PUBLIC vexo testkit PRIVATE xxhash)

vexo_add_test(vexo_game_start_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_start_test.cpp
  LIBS vexo_start_test_game)

# Starts the whole runtime; the recording renderer stands in for the port's.
vexo_add_test(vexo_runtime_start_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_start_test.cpp
  LIBS vexo_start_test_game ostrel_event_test_support)
target_include_directories(vexo_runtime_start_test PRIVATE ${PROJECT_SOURCE_DIR}/lib/Corelane/ostrel/tests)
