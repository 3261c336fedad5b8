vexo_add_test(port_game_sections_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_sections_test.cpp
  LIBS varkon testkit)
