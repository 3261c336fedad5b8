vexo_add_test(ostrel_errors_test LABEL osrt
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/errors_test.cpp
  LIBS ostrel)
