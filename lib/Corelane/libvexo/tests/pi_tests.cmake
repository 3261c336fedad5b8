vexo_add_test(vexo_pi_test LABEL runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pi_test.cpp
  LIBS vexo testkit)
