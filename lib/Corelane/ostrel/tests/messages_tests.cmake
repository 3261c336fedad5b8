vexo_add_test(ostrel_messages_test LABEL osrt
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages_test.cpp
  LIBS ostrel testkit)
