vexo_add_test(ostrel_threads_test LABEL osrt
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp
  LIBS ostrel testkit)
