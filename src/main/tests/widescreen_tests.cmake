vexo_add_test(port_widescreen_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/widescreen_test.cpp
  LIBS varkon testkit SDL2::SDL2)
