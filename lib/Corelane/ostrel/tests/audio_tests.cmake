vexo_add_test(ostrel_audio_test LABEL osrt
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp
  LIBS ostrel testkit)
