vexo_add_test(ostrel_replacements_test LABEL osrt
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/replacements_test.cpp
  LIBS ostrel testkit)
