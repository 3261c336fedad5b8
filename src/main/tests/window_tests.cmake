vexo_add_test(port_window_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  LIBS varkon testkit SDL2::SDL2)
