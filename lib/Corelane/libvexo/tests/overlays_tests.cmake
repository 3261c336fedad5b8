vexo_add_test(vexo_overlays_test LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlays_test.cpp
  LIBS vexo)
