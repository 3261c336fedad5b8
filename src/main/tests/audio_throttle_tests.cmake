vexo_add_test(port_audio_throttle_test LABEL port
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_throttle_test.cpp
  LIBS varkon testkit)
